// The loaded name tables of stars and deep-sky objects (file layout in sky/nametables.h): looked up by
// sector and record offset when a designation is built.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "sky/nametables.h"

// One loaded table: the 6820 header spans and the blob they point into.
struct Tnametable {
  std::vector<Tnamespan> spans;     // empty: no table loaded
  std::vector<std::uint8_t> blob;

  // The names of the record at byte `key` of sector `sector` (names separated by '@'), or an empty view when
  // the sector has no entry with that key or the table is not loaded. The view lies in `blob`.
  std::string_view find(int sector, std::uint32_t key) const;
  bool loaded() const { return !spans.empty(); }
};

// The two tables; reset() unloads them.
struct Tskynames {
  Tnametable stars;
  Tnametable deepsky;
  void reset() { *this = Tskynames{}; }
};
extern Tskynames skynames;

// Builds a table from the two file images, checking the header and every span against the blob. An error
// status (table untouched) when the header is short or a span lies outside the blob or cuts an entry short.
Tstatus makenametable(std::vector<std::uint8_t> header, std::vector<std::uint8_t> blob, Tnametable& out);
// Loads both tables from the data folder ("dati\sectname.*", "dati\sectdsna.*"). A table whose files are
// missing or broken stays unloaded; the status names the first such file.
Tstatus loadnametables();

// The first name of a '@'-separated list and every name of it.
std::string_view firstname(std::string_view names);
std::vector<std::string_view> splitnames(std::string_view names);
