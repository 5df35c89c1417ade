// Situation files: the complete state of a chart (time, observer, view, annotations, lock, horizon, colours,
// shown minor bodies, marks and every display setting) in one little-endian binary file. The same format
// serves for the files the user saves and opens, "default.sit" of the program folder, the quick situations
// and undo snapshots (shell/undo.h) and partial files such as saved field-of-view sets (".vfov").
//
// Layout: a 10-byte tag ("SITUAZIONE" version 0, "SITUFILE01" .. "SITUFILE14"), for version 14 a partial
// flag byte and, when it is set, a uint32 block mask; then the blocks below in this order (a block is present
// when the file is complete or its mask bit is set, and the version is at least its minimum):
//
//   #   block                         mask      min version
//   1   time, observer and view       0x1       0
//   2   user horizon points           0x2       0   int32 n, n x (int32, int32)
//   3   animation texts               0x20000   1   step text, wait text, each ending in NUL
//   4   field-of-view frames          0x4       2   int32 n, n x (44 bytes + label with NUL) (sky/fovframes.h)
//   5   text labels                   0x8       2   int32 n, n x (12 + 4 + 4 + 60 bytes + text with NUL)
//   6   tracks                        0x10      2   int32 n, n x (int32 p, int32 flags, p x 68 bytes, v5+: name)
//   7   locked object                 0x1       2   int32 kind (-1 none); kind 2: int32 body; else int32 s, s bytes
//   8   horizon panorama              0x20      8   int32 mode; 1: int32 length + image bytes; 2: name with NUL
//   9   colours                       0x40      9   int32 n, n x 9-byte screen colour entries (48 written)
//   10  asteroid count                0x80      11  int32
//   11  comet count                   0x100     11  int32
//   12  asteroid records              0x80      11  count x 272 bytes
//   13  comet records                 0x100     11  count x 272 bytes
//   14  object marks                  0x10000   13  int32 n, n x (object, int32 shape, int32 colour, text) (sky/marks.h)
//   15  display settings              0x20000   0   the configuration words in table order, to the end
//
// Reading is done in two steps: the whole file is decoded and checked first (every count, size, string
// length, body index and zoom step against the bytes left and its range; the view's axes must be a rotation),
// and only a file that passes is applied. A damaged file is refused with "Questo non è un file situazione
// valido", one with more horizon points or field-of-view frames than any file holds with the notice that it is
// too large, and the chart stays exactly as it was. The user horizon's points are brought into the horizon
// editor's range as a horizon file's are (annotations/horizonfile.h). The field-of-view frames, the text labels, the user horizon's points, the object tracks and the
// object marks are read into and written from their lists (chart/layers/fovframes.h, annotations/textlabels.h,
// chart/layers/horizon.h, annotations/tracks.h, sky/marks.h).
//
// The horizon panorama (block 8) is written only while the panorama is shown: embedded (mode 1, the bytes of
// "dati\horizon.png" in use) by the save dialog, by the name of the picture it was made from (mode 2,
// horizonpanoramasource of annotations/horizonfile.h, Windows-1252) when `situation_quicksave` is set. A mode 2
// write with no name known keeps the picture in use aside as "dati\horizon.png.orig" in the per-user data folder
// and stores the name "dati\horizon_start.png"; a read that cannot use the named picture falls back to that copy
// (the name then becomes "dati\horizon.png.orig") or forgets the name. Reading puts the embedded or named picture
// into the per-user "dati\horizon.png" and reloads the panorama; only a readable PNG is taken, so a situation file
// from elsewhere cannot have another file of the user's copied into the panorama.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

// ---- The decoded file ------------------------------------------------------------------------------------------
inline constexpr int situationversionmax = 14;
inline constexpr int situationsitenamemax = 1023;  // characters of the site name
inline constexpr int situationtextmax = 255;       // characters of an animation text
inline constexpr int situationbodycount = 34;      // valid body indices of a lock: 0..33
inline constexpr int situationcolourswritten = 48;
// The most field-of-view frames a file may hold, members of composites included (each is a frame the user put
// on the chart). The user horizon's points are bounded as in a horizon file (annotations/horizonfile.h).
inline constexpr std::int32_t situationfieldsmax = 4096;

enum : std::uint32_t {
  sitblock_view = 0x1,
  sitblock_horizonpoints = 0x2,
  sitblock_fields = 0x4,
  sitblock_labels = 0x8,
  sitblock_tracks = 0x10,
  sitblock_panorama = 0x20,
  sitblock_colours = 0x40,
  sitblock_asteroids = 0x80,
  sitblock_comets = 0x100,
  sitblock_marks = 0x10000,
  sitblock_settings = 0x20000,
};

struct Tsituationview {
  Tsystemtime utc, tt, local;
  std::int32_t dst = 0;
  double jd = 0, days = 0, centuries = 0;
  std::int32_t zoomstep = 0;
  std::string sitename;  // Windows-1252
  double latitude = 0, longitude = 0, height = 0;
  std::int32_t body = 3, absolute = 0;
  double camera[3] = {0, 0, 0};
  double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double j2000[9] = {}, equator[9] = {}, horizon[9] = {};
};

// A locked object: kind -1 none, 2 a body of the body table (index), other kinds the record's bytes.
struct Tsituationlock {
  std::int32_t kind = -1;
  std::int32_t body = 0;
  std::vector<std::uint8_t> record;
};

struct Tsituation {
  int version = 10;
  bool partial = false;
  std::uint32_t mask = 0;  // the blocks present (all bits set for a complete file)

  Tsituationview view;
  std::vector<std::uint8_t> horizonpoints;  // the block's bytes after the count
  std::int32_t horizonpointcount = 0;
  std::string animsteptext, animwaittext;
  // Blocks 4 to 6, 8 and 14 as their bytes (count included).
  std::vector<std::uint8_t> fields, labels, tracks, panorama, marks;
  Tsituationlock lock;
  std::int32_t colourcount = 0;
  std::vector<std::uint8_t> colours;  // colourcount x 9 bytes
  std::int32_t asteroidcount = 0, cometcount = 0;
  std::vector<std::uint8_t> asteroids, comets;  // count x 272 bytes
  std::vector<std::uint8_t> settings;           // whole words only

  bool has(std::uint32_t block) const { return (mask & block) != 0; }
};

// Whether a block is in a file of that version with that mask (minimum versions as in the table above).
bool situationblockpresent(int block, int version, std::uint32_t mask);

// What decoding a file found.
enum class Tsituationerror {
  none,
  newerversion,  // "SITUFILE" with another number: 40229
  nottag,        // not a situation file: 40230
  damaged,       // a count, size, text or value that the file cannot hold: 40230
  toolarge,      // more horizon points or field-of-view frames than any file holds: 43802 with the file's name
};

// The tag's version: 0..14, -1 for "SITUFILE" with another number, -2 for anything else. Case-insensitive.
int situationtagversion(const std::uint8_t* bytes, std::size_t size);

// Decodes and checks a whole file. Nothing is applied.
Tsituationerror decodesituation(const std::uint8_t* bytes, std::size_t size, Tsituation& out);
// Encodes a situation (its version, partial flag and mask decide what is written).
std::vector<std::uint8_t> encodesituation(const Tsituation& s);

// ---- The chart state and the files -----------------------------------------------------------------------------
struct Tsituationstate {
  std::string path;                  // the current situation file
  bool pathnotchosen = true;         // the path was not chosen by the user
  int quicksave = 0;                 // `situation_quicksave`: 1 the panorama goes by reference
  // The blocks kept for their owners (see the top of this file), as the last load left them.
  Tsituation carried;
  bool carriedvalid = false;
  void reset() { *this = Tsituationstate{}; }
};
extern Tsituationstate situationstate;
inline int& situation_quicksave = situationstate.quicksave;

// The present chart state as a situation of the version the writer chooses (10, or 14 when partial).
Tsituation capturesituation(bool partial, std::uint32_t mask);
// Applies a decoded situation to the chart (the blocks it holds), then the closing steps of a load.
void applysituation(const Tsituation& s);

// Writes the present state: 0, or -1 when the file cannot be written (an old file stays as it was).
int writesituation(const std::string& path, bool partial, std::uint32_t mask);
int savesituation(const std::string& path);
// Reads and applies a file. A file that cannot be opened, is not a regular file (a FIFO, a device, a folder) or
// is larger than maxsituationbytes changes nothing and says nothing (returns -1); a refused file shows its
// message (returns -2); 0 when applied.
inline constexpr std::size_t maxsituationbytes = std::size_t{256} << 20;
int loadsituationfile(const std::string& path);
// The same reading and checking without applying or showing anything: 0 with `out` filled; -1 as above; -2 for
// a refused file, with `error` saying why.
int readsituationfile(const std::string& path, Tsituation& out, Tsituationerror& error);
// The notice of a refused file: "Questo non è un file situazione valido", the one of a newer version, or for a
// file beyond the bounds the one that names it as too large.
std::string situationrefusal(Tsituationerror error, const std::string& path);

// The default situation. The user's own is "default.sit" in the per-user data folder: "Salva come default" writes
// it there (userdefaultsituation makes the folder). The program loads it at start-up and with F12, or, when the
// user has none, one installed in the data folder; defaultsituationfile is empty when there is neither.
std::string userdefaultsituation();
std::string defaultsituationfile();
