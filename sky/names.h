// The loaded name tables of stars and deep-sky objects (file layout in sky/nametables.h): looked up by
// sector and record offset when a designation is built.
#pragma once

#include <cstdint>
#include <span>
#include <string>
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
  // The entries of one sector as they lie in the blob ({int32 key, NUL-terminated text} ascending by key);
  // empty when the sector has none, is outside 0..6819 or the table is not loaded.
  std::span<const std::uint8_t> entries(int sector) const;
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
// Loads both tables ("dati\sectname.*", "dati\sectdsna.*"): the user's edited tables of the data the sector
// store read (usernametablename), else the installed ones (program folder, then the discs). The keys of the
// entries are record offsets of those data, so the user's tables of other data (another data folder, or this
// one before it was rebuilt) are never read, and the installed tables are never taken from the per-user
// folder. A table whose files are missing or broken stays unloaded (an empty, editable table); the status
// names the first such file.
Tstatus loadnametables();

// Edits. setname sets the text of the entry with that key (replacing one there is), keeping the sector's
// entries sorted and moving the later sectors' spans; it builds the new blob before it drops anything, so
// that a text that cannot be stored (a NUL in it, a blob that would pass 2^31 bytes, no memory) returns false
// and leaves the table as it was. deletename removes the entry when there is one (a sector left without
// entries gets the span {0, 0}). Both need a sector 0..6819; a table that is not loaded (its files missing)
// counts as an empty table of every sector, which the first setname makes.
bool setname(Tnametable& table, int sector, std::uint32_t key, std::string_view text);
void deletename(Tnametable& table, int sector, std::uint32_t key);
// Writes the table's two files into the per-user data folder under the names of the data the store read
// (usernametablename), each whole or not at all (temporary file renamed over the old one); the installed ones
// stay untouched.
Tstatus savenametable(const Tnametable& table, const char* headername, const char* blobname);
inline Tstatus savestarnames() { return savenametable(skynames.stars, starnameheaderfile, starnameblobfile); }
inline Tstatus savedeepskynames() {
  return savenametable(skynames.deepsky, deepskynameheaderfile, deepskynameblobfile);
}

// Where the user's copy of a table file lies in the per-user data folder for the data the store read:
// "dati\sectname.hdr" -> "dati\nomi-<contentkey>\sectname.hdr" (the store's content key, 16 hexadecimal
// digits, sky/sectors.h).
std::string usernametablename(const char* name);

// The first name of a '@'-separated list and every name of it.
std::string_view firstname(std::string_view names);
std::vector<std::string_view> splitnames(std::string_view names);
