// Designation texts of stars and deep-sky objects: what every label, status line and list shows. A text is
// assembled from the sector name tables (sky/names.h) and the record's own catalogue fields in a fixed
// order; the mode chooses how much of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum Tdesignationmode : int {
  designation_all = 0,        // every name and designation, each followed by the separator
  designation_first = 1,      // the first found; a name is followed by the separator, a catalogue number not
  designation_allnames = 2,   // as 0; deep-sky names whatever the label setting
  designation_catalogue = 3,  // the first catalogue designation only (names skipped)
  designation_label = 4,      // chart label: the first found, deep-sky catalogues in their short forms
};

// Bits of the deep-sky label setting (the chart's deepsky_labels word).
constexpr int deepskylabel_numbers = 1;  // catalogue numbers under the symbols
constexpr int deepskylabel_names = 2;    // names under the symbols

// The designation of the star record at `record` (its block or copy ends at `end`), Windows-1252. `sector`
// and `offset` say where the record lives (its key in the name tables); both -1 take them from the
// (sector, offset) pair that a record copy carries right behind the record. A record that runs past `end`
// gives the empty text.
std::string stardesignation(const std::uint8_t* record, const std::uint8_t* end, int mode,
                            std::string_view separator, int sector, int offset);
// The same for a deep-sky record; `labels` is the deep-sky label setting (deepskylabel_* bits).
std::string deepskydesignation(const std::uint8_t* record, const std::uint8_t* end, int mode,
                               std::string_view separator, int sector, int offset, int labels);

// Number and name of an asteroid or comet ("%s %s", or the one present, or "Senza nome").
std::string minorbodyname(std::string_view number, std::string_view name);
// A constellation (0..87) by mode: mode 4 by the name setting (2 abbreviation, 3 Italian, else Latin),
// modes 1 and 3 the Latin name, other modes Italian, separator, Latin, separator, abbreviation.
std::string constellationname(int constellation, int mode, std::string_view separator, int namesetting);
