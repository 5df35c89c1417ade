// USNO-A star fields: the faint stars of the USNO-A catalogue around the current view, read from its discs
// or from a folder that holds its files, into one buffer of 18-byte star heads (row -1 of the chart).
//
// Catalogue files, one pair per declination zone z = 0..23 (bands of 7.5 degrees of south polar distance,
// zone 0 at the south pole), base names "zone0000", "zone0075", ... "zone1725" (south polar distance of the
// zone's lower edge in 1/10 degree):
//   "<base>.acc"  text lines of exactly 30 bytes, line k (0..95) for the right-ascension slice k of 3.75
//                 degrees: blank-separated tokens, the slice's right ascension (not read), the 1-based number of
//                 the slice's first record and the number of its records;
//   "<base>.cat"  12-byte records, three big-endian uint32: right ascension in 0.01 arcsec, south polar
//                 distance in 0.01 arcsec, and the magnitude word, whose last three decimal digits are the red
//                 magnitude x 10 and the three before them the blue magnitude x 10.
// A zone is looked for in the USNO folder first, then in the root folders of the mounted media (the
// locator's CD folders). A zone in neither stops the load and is reported with its disc number, which the
// window asks the user to insert; the load never asks anything itself.
//
// The field covers the view's rectangle in right ascension and declination with a margin of 0.3 of its
// extent on each side, and is reloaded only when the view leaves it. Right ascensions are compared modulo
// 2 pi, so a field that spans 0h keeps the stars on both sides.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>

#include "sky/records.h"
#include "sky/sectors.h"

constexpr int usnozonecount = 24;
constexpr int usnoslicecount = 96;
constexpr int usnorecordsize = 12;
constexpr int usnoindexlinesize = 30;

// The base name of zone z ("zone0000" .. "zone1725").
std::string usnozonename(int zone);

// The progress of a load, told every 4096 records read: percent 0..100 of the load (when zones must come
// from the discs, of the zones on the discs, the zones needing a disc counted in disc order); false stops the
// load (the user closed the progress window).
using Tusnoprogress = std::function<bool(int percent)>;

// Results of loadusnofield.
inline constexpr int usno_ok = 0;
inline constexpr int usno_stopped = -1;     // the progress function said stop, or the buffer could not grow
inline constexpr int usno_discneeded = -2;  // a zone is in neither the folder nor the media: neededdisc, neededpath

// One corner of the view: right ascension and declination, radians, J2000.
struct Tradec {
  double ra = 0, dec = 0;
};

struct Tusnofield {
  Tsectorbuffer buffer;    // 18-byte star heads; `used` bytes of it hold stars
  std::size_t used = 0;
  // Field bounds, radians (J2000): right ascension raLo..raHi (raLo may be negative or raHi above 2 pi: the
  // interval is read modulo 2 pi), declination decLo..decHi. All -1 when no field is loaded.
  double raLo = -1, raHi = -1, decLo = -1, decHi = -1;
  std::string folder;              // the USNO folder ("USNOFolder")
  int discs[usnozonecount] = {1, 1, 9, 7, 5, 4, 3, 2, 1, 6, 7, 10, 9, 8, 8, 11, 10, 11, 6, 4, 2, 3, 3, 2};
  // Records read from the zone files by the last load (kept or not).
  std::int64_t recordsread = 0;
  // The zone the last load could not find (usno_discneeded): its disc number and the file looked for.
  int neededdisc = 0;
  std::string neededpath;
  // A frame of the window found the view outside the field: the corners of that view, for the window to load
  // after the frame (usnofieldforview of the chart). Cleared by whoever loads it.
  bool loadwanted = false;
  Tradec wanted[4];

  void reset();
};
extern Tusnofield usnofield;

// Chooses the disc numbers of the catalogue version: 1 USNO-A1.0, 2 USNO-A2.0, any other a single disc.
void selectusnodiscs(int version);

// True when the loaded field covers the view whose four screen corners (top left, top right, bottom left,
// bottom right) have these directions, or when they give no view (not finite): nothing to load.
bool usnofieldcovers(const Tradec corners[4]);
// Makes the field cover that view (a view inside the loaded bounds loads nothing); with a celestial pole
// inside the view the field takes every right ascension up to the pole. `progress` (may be empty) is told how
// far the load has come. usno_ok, or usno_stopped / usno_discneeded when the load was given up: the stars
// read so far stay, the bounds are reset and the USNO option (use_usno_stars) is switched off, so that the
// chart does not load again until the option is switched on (after the disc is inserted).
int loadusnofield(const Tradec corners[4], const Tusnoprogress& progress = {});

// Decodes one 12-byte record into an 18-byte star head at `head`: the direction times usnodistance, the red
// magnitude (1/100 mag) when its digits are 1..249, else the blue one with mask bit 27, else 2599. Returns
// false (nothing written) when the star lies outside the field's bounds.
bool decodeusnorecord(const std::uint8_t record[usnorecordsize], std::uint8_t head[starheadsize]);
// The magnitude and mask of a magnitude word (the word as a signed int32).
void usnomagnitude(std::int32_t word, std::int16_t& magnitude, std::uint32_t& mask);
// True when `ra` lies in raLo..raHi modulo 2 pi.
bool usnoracovered(double ra, double raLo, double raHi);

// The pieces of one zone's load, each reading through a file it is given:
// The record number (1-based) and count of line `slice` of an index file; false when the line cannot be
// read or does not hold three numbers (a first record below 1 or a negative count included).
bool usnosliceline(std::FILE* acc, int slice, long long& first, long long& count);
// The record range of slices firstslice..lastslice: first = the first slice's record number - 1, last =
// the last slice's record number + count - 1 (last < first: the range wraps past 24h). False when a line
// cannot be read.
bool usnozonerange(std::FILE* acc, int firstslice, int lastslice, long long& first, long long& last);
// Appends the stars of records first..last of a record file that lie inside the field's bounds, both ends
// clamped to the file; when the slices wrap past 24h (`wraps`: the first slice after the last) or last <
// first, records 0..last and first..the end. `step` (may be empty) is told
// the records read so far and in all every 4096 records; false from it stops the read. 0, or -1 when
// stopped or the buffer could not grow.
int readusnorecords(std::FILE* cat, long long first, long long last, bool wraps,
                    const std::function<bool(long long done, long long total)>& step);

// Frees the buffer (the bounds stay).
void freeusnobuffer();
// Frees the buffer and resets the bounds: the memory-pressure hook of the sector store.
void freeusnofield();

// The stars held: 18-byte heads one after the other.
std::span<const std::uint8_t> usnostars();
