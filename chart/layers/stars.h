// The stars layer: every catalogue star in view and brighter than the limiting magnitude, as an anti-aliased
// sprite in the frame buffer or a filled disc in print, with the orbit ellipses of double stars and one label
// per star (proper name, Bayer letter or Flamsteed number).
//
// The layer reads the star records of the sector store in place, sector by sector, and never copies them. A
// sector's block is sorted brightest first and loaded only down to the level the limit needs, so the walk
// of a sector ends at its first record fainter than the limit. The sky-object drawer `drawskyobjects` is
// also the entry of the deep-sky layer: the painter calls it twice per frame (the picture pass, then the
// symbols and the stars) and it calls the deep-sky layer's drawer (chart/layers/deepsky.h).
//
// Rows: a sector index 0..6819, -1 the USNO-A field, -2 the star correction records.
//
// Names and corrections come from the sky's name table (sky/names.h) and star correction overlay
// (sky/corrections.h), the USNO-A row from chart/layers/usnoview.h; while one is empty the layer goes without it.
//
// Colour entries used: 0 background, 1 "Stelle" (its option word: natural star colours when non-zero, the
// entry's own colour when zero), 2 "Nomi stelle", 3 "Lettere di Bayer e numeri di Flamsteed", 37 "Orbite dei
// pianeti" (double-star orbits).
//
// Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// ---- Star colours ---------------------------------------------------------------------------------------------

// One entry of the star colour table: red, green, blue weights (1000 = white) and the sprite colour class.
struct Tspectralcolour {
  float red = 1000, green = 1000, blue = 1000;
  int colourclass = 6;
};
// The star colour table by spectrum code (sky/records.h's spectraltypes, 122 entries before the end entry)
// with every weight made more saturated for the screen: w -> (w - 1000) x 1.5 + 1000. Built on first use (and
// by the start-up step, buildspectraltable). Codes at or beyond the end entry read the "?" entry (121).
const Tspectralcolour& spectraltable(unsigned code);
// The start-up step: builds the table. 0.
int buildspectraltable();

// Sprite colour class of a B-V colour index (1/100 mag): ci <= 20: floor((6829 ci + 243007) / 65536), at least
// 0; ci > 20: floor((2850 ci + 323970) / 65536), at most 18.
int colourclassofindex(int ci);
// Index into the star colour table of a B-V colour index, for print: ci <= 20: floor((34145 ci + 1215035) /
// 65536), at least 0; ci > 20: floor((14250 ci + 1619850) / 65536), plus 10 from 70 on, at most 89.
int spectralindexofindex(int ci);

// ---- Twinkling ----------------------------------------------------------------------------------------------------

// twinklerand: state = state x 1812433253 + 12345 (32-bit wrap), returns (state >> 16) & 32767.
int twinklerand();
// The jitter of twinkling stars and minor bodies, 0..32767: the classic C library generator on
// starlayerstate.jitterstate (std::rand's range is the platform's, up to 2^31 - 1 here).
int twinklejitter();
// Fills the lattice of the noise: entry i = 2 r / 32767 - 1 with r successive values of twinklerand.
void inittwinkletable();
// Value noise of time t (seconds) for a seed: the sum over octaves j = 0, 1, 2 of 0.8^j times the linear
// interpolation of the lattice at t 2^j (entries (n + seed) & 255). About -2.44..2.44. Also used by the
// minor-bodies layer.
double twinklenoise(double t, int seed);

// The twinkle of a star at a Julian date: w = min(n^2, 2.5), n the noise of t = jd x 86400 s with the seed row x
// 65536 + offset.
double twinkleweight(int row, int offset, double jd);
// A magnitude moved by twinkling: m + (15 - 30 r / 32767) w, truncated (r = 0..32767): at most 0.375 mag.
int twinklemagnitude(int m, double w, int r);
// A sprite class moved by twinkling (classes 0..19 only): + (r & 2) when w > 1.2, + (r & 1) when w > 0.5,
// limited to 0..19.
int twinkleclass(int k, double w, int r);

// The store level a limiting magnitude needs: limit / 100, limited to 1..19.
int starlevelforlimit(int limit);

// ---- State ----------------------------------------------------------------------------------------------------

// A star of the store by place: its sector (or -2 for the correction records) and the byte offset of its
// record in that sector's block. A value, so nothing dangles when the sector's data are freed.
struct Tstarref {
  int sector = -1;  // -1: none
  int offset = -1;
  bool operator==(const Tstarref&) const = default;
};

// One star a frame drew: its row, record offset, screen position and the magnitude it was drawn with.
struct Tdrawnstar {
  int row, offset;
  double x, y;
  int magnitude;
};

struct Tstarlayerstate {
  int starsdrawn = 0;        // stars that passed the limit and clip tests in the current frame
  int maxstars = 50000;      // the "MaxStars" preference: above this many stars the chart asks
  // The star under the mouse, set by the status text; cleared at the start of every frame.
  Tstarref hoverstar;
  float twinkletable[256] = {};
  std::uint32_t twinkleseed = 1;
  bool twinkleready = false;  // twinkletable filled
  // The generator of the twinkle jitter (0..32767).
  std::uint32_t jitterstate = 1;
  // When set, every star the layer draws is appended here (tests and tools look at what a frame drew).
  std::vector<Tdrawnstar>* drawnstars = nullptr;

  void reset();
};
extern Tstarlayerstate starlayerstate;
inline int& starsdrawn = starlayerstate.starsdrawn;
inline int& maxstars = starlayerstate.maxstars;
inline Tstarref& hoverstar = starlayerstate.hoverstar;

// The sprite brightness of a star of magnitude m (1/100 mag) on the screen at the limit `limit`: with
// d = 0.006 (limit - m), 2.5 d^2 + 10 d + 1 truncated (1 at the limit).
int starbrightness(int limit, int m);

// Brightness of printed discs (0.01; times 20 in print) and their fall-off per 1/100 mag.
inline constexpr double discbrightness = 0.01;
inline constexpr double discfalloff = -0.0075;

// The weight of a printed star of magnitude m (1/100 mag; brighter than -10 mag counts as -10) at the limit
// `limit`: 20 x discbrightness x exp((m - limit) x discfalloff), 0.2 at the limit. Its disc's brightness is
// 1000 times the weight (chart/layers/stardiscs.h).
double printstarweight(int magnitude, int limit);
// A star of magnitude m printed in one colour at the limit, as the layer prints a star drawn in the entry
// colour: the disc of drawstardisc through the print canvas. Returns its radius (device units, at least 1).
int drawprintstardisc(int x, int y, int magnitude, int limit, int red, int green, int blue);

// The record of a star reference, bounded by the end of the bytes that hold it: null when the sector (or the
// correction records) no longer hold a record starting at that offset.
struct Tstarrecordview {
  const std::uint8_t* record = nullptr;
  const std::uint8_t* end = nullptr;
};
Tstarrecordview resolvestar(const Tstarref& ref);

// ---- The layer ---------------------------------------------------------------------------------------------------

// The sky-object drawer: ages every loaded sector, draws the deep-sky objects (chart/layers/deepsky.h) and then
// every sector's stars, the USNO field in narrow deep fields and the correction records; re-arms the
// too-many-stars question once a frame draws fewer than half of maxstars. The stars read their names and the
// correction overlay from the sky's tables (sky/names.h, sky/corrections.h).
void drawskyobjects();
// Whether the frame shows the faint stars of the USNO field: asked for, a limit of magnitude 12 or fainter and a
// field narrow enough (twice as wide while debugging).
bool usnofieldshown();
// The stars of one row.
void drawstarsector(int row);
// The label of a star record (bounded by end), by the precedence of the layer's switches: the name-table
// name when given (name may be null), the first proper name of the record, the Bayer letter (Greek letters
// as the label font's characters 177..200, or `greek` set for the print symbol font), the Flamsteed number;
// empty when the star gets none. `isname` tells whether the text is a name (colour entry 2) or a letter or
// number (entry 3).
std::string starlabel(const std::uint8_t* record, const std::uint8_t* end, const char* name, bool& isname,
                      bool& greek);

// Back to the start-up state.
void resetstarlayer();
