// Galaxy morphology table ("dati\galaxy.dat"), the whole-file helpers and the string duplicators.
//
// "dati\galaxy.dat" is an array of 16-byte records sorted by ascending PGC number (little-endian):
//   0 uint32 PGC number | 4 char[4] classification, NUL-padded | 8 uint16 surface brightness, 0.01 mag per
//   square arc second (0 = none) | 10 uint8 peculiarity flags | 11 uint8 luminosity class in bits 0-3
//   (1..11, 0 = none) | 12 4 bytes not read.
// The record count is the file size divided by 16, rounded down.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/base/cbuffer.h"

constexpr int galaxyrecordsize = 16;
extern const char* const galaxydatafile;  // "dati\\galaxy.dat"

// Peculiarity flags (byte 10), in the order the information texts list them.
enum : std::uint8_t {
  galaxy_multiple = 0x08,  // "multipla" (UI 40591)
  galaxy_compact = 0x02,   // "compatta" (UI 40590)
  galaxy_diffuse = 0x04,   // "diffusa" (UI 40589)
  galaxy_barred = 0x10,    // "barrata" (UI 40588)
  galaxy_ring = 0x01,      // "con anello" (UI 40587)
};

struct Tgalaxyinfo {
  std::uint32_t pgc = 0;
  std::array<char, 4> classification{};  // up to 4 characters, NUL-padded; none when the first is 0
  std::uint16_t surfacebrightness = 0;   // 0.01 mag per square arc second, 0 = none
  std::uint8_t peculiarity = 0;          // galaxy_* flags
  std::uint8_t luminosityclass = 0;      // bits 0-3: 1..11 (UI 43251..43261), 0 = none; bits 4-7 not read
  std::array<std::uint8_t, 4> spare{};   // not read; kept so that a record round-trips
  bool operator==(const Tgalaxyinfo&) const = default;
};

void decodegalaxyinfo(const std::uint8_t* bytes, Tgalaxyinfo& out);
void encodegalaxyinfo(const Tgalaxyinfo& info, std::uint8_t* bytes);

// The table in memory: loaded on first use; a failed load is remembered and not tried again.
struct Tgalaxyindex {
  bool loaded = false;
  bool failed = false;
  std::vector<Tgalaxyinfo> records;  // ascending PGC numbers
};
extern Tgalaxyindex galaxyindex;

// True when the table is in memory; loads it on the first call.
bool loadgalaxyindex();
// Forgets the table (loaded and failed flags too), so that the next call loads it again.
void resetgalaxyindex();
// The table record for the PGC number (deep-sky field 5) of the deep-sky record at `record` (bounded by
// `end`); null when the table is not available, the record has no PGC number or the number is not listed.
const Tgalaxyinfo* galaxyinfo(const std::uint8_t* record, const std::uint8_t* end);

// ---- Whole-file helpers (plain paths, not the data-file locator; failures only in the result) ----

// Writes the file at `path` to `out` as int32 length n (little-endian) followed by its n bytes. False when
// it cannot be opened or read, is 2 GiB or larger, or a write falls short.
bool embedfile(const char* path, std::FILE* out);
// Reads one embedded file from `in` into a new file at `path`. Never overwrites: false at once, without
// reading `in`, when `path` exists. The file appears whole or not at all (createfileatomically): false on a
// negative length, a short stream or a short write, and a kill half-way leaves no file under that name.
bool extractfile(std::FILE* in, const char* path);
// Copies `source` to a new file `target`, whole or not at all; false, changing nothing, when the target
// exists.
bool copyfilenew(const char* source, const char* target);
// True when the file can be opened for reading.
bool fileexists(const char* path);

// ---- String duplicators ----

// A copy of text with its NUL from the C heap; null for a null text or when the memory is not available.
Tcbuffer<char[]> dupstring(const char* text);
// A copy of text with its NUL as a character array; null for a null text.
std::unique_ptr<char[]> dupstringcrt(const char* text);
