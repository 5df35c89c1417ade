// Constellations on the chart: the name table of the 88 constellations, and the three layers that show
// them: the figures (lines between catalogue stars), the names (one label per constellation, two for
// Serpens) and the official boundaries.
//
// Name table: row k (0..87) is the k-th constellation in the alphabetical order of the Latin names, from
// Andromeda to Vulpecula; its four texts are UI texts: Italian name 41001 + k, Latin name 41101 + k, Latin
// genitive 41201 + k and abbreviation 41301 + k.
//
// Data files (little-endian; read through the data-file locator, never asking for a disc):
//   "dati\conlines.tab"  int32 n, then n pairs of int32 SAO numbers: the figure segments;
//   "dati\SAO.SCH"       the SAO index (sky/indexfiles.h), which turns a number into sector and offset;
//   "dati\connames.tab"  int32 n, then n labels of 20 bytes: float32 x, y, z (unit direction, J2000 scene
//                        frame), int32 sector (depth 0) holding it, int32 constellation 0..87;
//   "dati\bounds.dat"    int32 n, then n boundary segments of 48 bytes: float64 x, y, z of each end (J2000).
// The figures are resolved once into sector and byte offset of each star, as "dati\conlines.dat": int32 n,
// n segments of 16 bytes (int32 sector A, offset A, sector B, offset B), then a stamp of the files they were
// resolved from (the source list, the SAO index and the sector headers: for each its size and modification
// time as two int64), last the u64 checksum of every byte before it (core/base/bytes.h). The data folder is
// built with this file (datagen); without it, or when its stamp differs, the figures are resolved at the start
// and kept in the per-user cache folder under the same name. A file whose checksum or stamp differs or whose
// segments point outside the star blocks is not used.
//
// Counts read from the files are checked against the file size and a limit per table; a record that does
// not make sense (a star missing from the index, a sector out of range, a direction that is not finite)
// is left out, never drawn to a made-up place.
//
// The three layers are stages of the frame painter (chart/frame/painter.h); they read the display words of
// chart/view/display.h and colour items 6, 7 and 8 of the chart colour table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/uistrings.h"
#include "core/base/vecmath.h"

// ---- Name table -----------------------------------------------------------------------------------------

inline constexpr int constellationcount = 88;
// Columns of a row.
enum : int { conname_italian = 0, conname_latin = 1, conname_genitive = 2, conname_abbreviation = 3 };
// The UI text of the first row of each column.
inline constexpr Tuitext connametextbase[4] = {ui::constellationitaliannames, ui::constellationlatinnames,
                                                ui::constellationgenitives, ui::constellationabbreviations};

using Tconstellationrow = std::array<const char*, 4>;
// The 88 rows, filled from the UI table on first use (the texts belong to the UI table and live as long).
const std::array<Tconstellationrow, constellationcount>& constellationnames();
// Fills the table (the first call of constellationnames does it too).
void initconstellationnames();
// One text of the table; the empty text for a row or column out of range.
const char* constellationname(int row, int column);

// ---- Records ------------------------------------------------------------------------------------------------

// One figure segment: each end as the sector (0..6819) and byte offset of the star's record in that
// sector's star data.
struct Tconline {
  std::int32_t sectora = 0, offseta = 0, sectorb = 0, offsetb = 0;
};
inline constexpr std::size_t conlinebytes = 16;
// One name label: its point (unit direction, J2000 scene frame), the depth-0 sector holding it and the
// constellation row.
struct Tconlabel {
  T3fvector direction{0, 0, 0};
  std::int32_t sector = 0;
  std::int32_t constellation = 0;
};
inline constexpr std::size_t conlabelbytes = 20;
// One boundary segment: both ends as unit directions in the J2000 frame.
struct Tconbound {
  T3dvector a{0, 0, 0}, b{0, 0, 0};
};
inline constexpr std::size_t conboundbytes = 48;

// Limits of the tables (the files of the data folder hold 676 segments, 89 labels and 6,480 boundaries).
inline constexpr std::int32_t maxconlines = 65536;
inline constexpr std::int32_t maxconlabels = 4096;
inline constexpr std::int32_t maxconbounds = 1 << 20;

// Data names.
inline constexpr const char* conlinesourcefile = "dati\\conlines.tab";
inline constexpr const char* conlinecachefile = "dati\\conlines.dat";
inline constexpr const char* conlabelfile = "dati\\connames.tab";
inline constexpr const char* conboundfile = "dati\\bounds.dat";

// The tables, filled at start-up.
struct Tconstellationdata {
  std::vector<Tconline> conlines;             // `conlines`
  std::vector<Tconlabel> constellationlabels; // `constellationlabels`
  std::vector<Tconbound> constellationbounds; // `constellationbounds`
  void reset() { *this = Tconstellationdata{}; }
};
extern Tconstellationdata constellationdata;
inline std::vector<Tconline>& conlines = constellationdata.conlines;
inline std::vector<Tconlabel>& constellationlabels = constellationdata.constellationlabels;
inline std::vector<Tconbound>& constellationbounds = constellationdata.constellationbounds;

// ---- Loading -------------------------------------------------------------------------------------------------

// Each returns 0 when its table was read, 1 when its file is missing or unusable (the table is then empty
// or keeps what could be read; `note`, when given, says why). None shows anything.
//
// loadconlines: the resolved figures of the data folder or else of the cache, the first whose stamp matches
// the files found now; else the source list through the SAO index, then the cache is written (a cache that
// cannot be written is no failure). A segment whose star is not in the index is left out and named in the
// note.
int loadconlines(std::string* note = nullptr);
// Writes the figures resolved from the data folder's files (the sector store loaded) to `path`, whole or not
// at all: the file the data folder is built with. False when a file is missing or unusable, no segment could
// be resolved or the file cannot be written; `note`, when given, says what was left out or why.
bool writeconlinedata(const std::string& path, std::string* note = nullptr);
int loadconnames(std::string* note = nullptr);
int loadconbounds(std::string* note = nullptr);
void freeconbounds();
// The loader's two steps (chart/startup/loader.h): figures and names; boundaries.
int loadconstellationstep(std::string& note);
int loadconboundsstep(std::string& note);

// Decoders of the file images, for the loaders and the tests: the records of a whole file, or -1 when the
// image is short or its count is negative, beyond the limit or larger than the bytes hold. Records whose
// values are out of range are dropped (labels: direction not finite or zero, sector outside 0..19 at depth
// 0 (0..6819 accepted), constellation outside 0..87; boundaries: a coordinate not finite or an end of zero
// length); `dropped` counts them.
int decodeconlabels(const std::uint8_t* bytes, std::size_t size, std::vector<Tconlabel>& out, int& dropped);
int decodeconbounds(const std::uint8_t* bytes, std::size_t size, std::vector<Tconbound>& out, int& dropped);

// ---- Layers -----------------------------------------------------------------------------------------------------

// The figures: each segment whose stars' depth-0 sectors are not both out of view; each end at its star's
// apparent place (proper motion to the frame's date, aberration), drawn when both ends lie in front and the
// segment can reach the screen. With detach_conlines each end is pulled back by 4 pixels (4 + 2 (w - 1) for
// a line width w above 1) and a segment shorter than twice that is left out. Colour item 6.
void drawconlines();
// The names: each label whose sector is in view and whose point lies in front, by constellation_names
// (1 Latin, 2 abbreviation, 3 Italian), centred on its point, queued for the end-of-frame placement in the
// medium chart font (print: the large print font). Colour item 7.
void drawconstellationnames();
// The boundaries: each segment at its apparent place (aberration), drawn when both ends lie in front and
// it can reach the screen. Colour item 8.
void drawconstellationbounds();

// The pull-back of detached figure lines for a line width (pixels).
double conlinegap(int linethickness);
