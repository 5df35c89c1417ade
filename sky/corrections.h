// Correction overlays and user names: records of the sector files replaced, deleted or added without
// rewriting the files, and the table of names the user has given to objects.
//
// An overlay (one for stars, one for deep-sky objects) is three files of the data folder, little-endian:
//   header  "dati\STARCORR.HDR" / "dati\DSKYCORR.HDR": 6820 entries of 8 bytes, int32 not read, int32 number
//           of correction pairs of the sector;
//   pairs   "dati\STARCORR.CRR" / "dati\DSKYCORR.CRR": for each sector in index order its pairs of int32
//           {offset of the corrected record in the sector's data block, offset of its replacement in the
//           record file or -1 when the record is deleted}, ascending by the first;
//   records "dati\STARCORR.TAB" / "dati\DSKYCORR.TAB": star (deep-sky) records one after the other, the
//           replacements and the added records. A record of this file is addressed as sector -2 with its
//           byte offset in the file.
// The overlays are produced outside the program and only read: an overlay whose files do not agree (a
// count past the pair file, pairs out of order, a replacement that is not a whole record of the record file)
// is refused whole and every sector gets an empty list, as when its files are missing.
//
// User names: "dati\USERNAME.DAT", int32 count n, then n entries {int32 key, int32 length L, L bytes of
// Windows-1252 text}; at most 2048 entries are kept. A file whose count or lengths run past its end is
// refused whole (no names).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/status.h"

extern const char* const starcorrectionfiles[3];     // "dati\STARCORR.HDR", ".CRR", ".TAB"
extern const char* const deepskycorrectionfiles[3];  // "dati\DSKYCORR.HDR", ".CRR", ".TAB"
extern const char* const usernamefile;               // "dati\USERNAME.DAT"
constexpr int usernamemax = 2048;

// One overlay in memory.
struct Tcorrections {
  // For each sector, the index in `pairs` of its first pair; its pairs end with the terminator {-1, -1}.
  std::vector<std::size_t> first;
  std::vector<std::int32_t> pairs;  // flattened {offset, replacement} pairs with the terminators
  std::vector<std::uint8_t> records;

  // The pairs of sector s (ending with -1, -1), or null when the overlay is not loaded or s is outside it.
  const std::int32_t* sectorpairs(int s) const;
  bool loaded() const { return !first.empty(); }
};

struct Tusername {
  std::int32_t key = 0;
  std::string text;
  bool operator==(const Tusername&) const = default;
};

struct Tcorrectionstate {
  Tcorrections stars, deepsky;
  std::vector<Tusername> usernames;
  void reset() { *this = Tcorrectionstate{}; }
};
extern Tcorrectionstate correctionstate;
inline Tcorrections& starcorrections = correctionstate.stars;
inline Tcorrections& deepskycorrections = correctionstate.deepsky;
inline std::vector<Tusername>& usernames = correctionstate.usernames;

// Builds an overlay from the three file images (`star` chooses the record walk). An error status (out
// emptied: every sector without pairs) when the images do not agree; an empty header or pair image gives
// empty lists and success.
Tstatus makecorrections(bool star, std::span<const std::uint8_t> header, std::span<const std::uint8_t> pairs,
                        std::span<const std::uint8_t> records, Tcorrections& out);
// Reads both overlays from the data folder (missing files: empty lists). The status names the first overlay
// refused.
Tstatus loadcorrections();

// The user names of a file image; false (out emptied) when the image is cut short or a count is negative.
bool decodeusernames(std::span<const std::uint8_t> bytes, std::vector<Tusername>& out);
void encodeusernames(const std::vector<Tusername>& names, std::vector<std::uint8_t>& out);
// Reads "dati\USERNAME.DAT" (missing: no names) into usernames.
Tstatus loadusernames();
// Writes usernames whole into the per-user data folder (a temporary file renamed over the old one).
Tstatus saveusernames();
