// The chart's colour tables, the negative mode for bright backgrounds and the colour-set files.
//
// Every colour a chart layer draws with comes from one of 48 numbered colour items (index = UI caption id
// 40800 + index). Two tables hold them: `screencolours` for the frame buffer and `printcolours` for print,
// preview and export canvases. The painter points `chartcolours` at the table in use at the start of every
// frame.
//
// Negative mode: when the screen background (item 0) is bright (blue + green + red >= 384), a screen frame is
// drawn with `negativecolours`, a transformed copy of the screen table, on a dark background, and the finished
// frame buffer goes through the colour-preserving negative filter: the bright chart then shows the user's own
// colours, and light the layers add turns into the matching darkening. The two transforms are matched:
// negateframebuffer(negative(c)) gives c back up to the rounding of the halves.
//
// Colour-set file (".clr", "dati\default.clr"): a 6-byte tag, then N screen entries and N print entries of
// 9 bytes each, no other header or trailer. The tag gives N (compared without regard to case):
//   "COLORI" 37, "COLOR1" 38, "COLOR2" 40, "COLOR3" 41, "COLOR4" 42, "COLOR5" 43, "COLOR6" 44, "COLOR" with any
//   other sixth character ("COLOR7") 47; anything else is not a colour-set file.
// Entries N..47 of both tables keep their values on a load; writers write "COLOR7" and 47 entries of each
// table (852 bytes), so item 47 never travels in a file.
//
// Entry (9 bytes in files, little-endian): blue, green, red, a fourth byte (0 in every default; with the three
// channels it forms a frame-buffer pixel), a spare byte (the nearest main-palette index; carried, never
// interpreted here) and an int32 option word.
//
// All state is global and used from the user-interface thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// ---- Entries and tables ----------------------------------------------------------------------------------

struct Tcolourentry {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t fourth = 0;
  std::uint8_t spare = 0;
  std::int32_t option = 0;  // 0 or 1; meaning per item (below)

  // The first four bytes as one frame-buffer pixel (blue lowest): the clear value and the colour word of the
  // raster primitives.
  std::uint32_t pixel() const {
    return static_cast<std::uint32_t>(blue) | (static_cast<std::uint32_t>(green) << 8) |
           (static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(fourth) << 24);
  }
  // 0xRRGGBB without the fourth byte.
  std::uint32_t rgb() const { return pixel() & 0xFFFFFFu; }
};
bool operator==(const Tcolourentry& a, const Tcolourentry& b);

inline constexpr int colouritemcount = 48;
inline constexpr std::size_t colourentrybytes = 9;
inline constexpr int colourfileentries = 47;  // entries per table that the writers put in a file
inline constexpr std::size_t colourfilebytes = 6 + 2 * colourfileentries * colourentrybytes;  // 852
using Tcolourtable = std::array<Tcolourentry, colouritemcount>;

// Colour items the chart code names.
enum : int {
  colour_background = 0,   // "Sfondo"; option "Simula crepuscolo" (twilight and daylight on the sky)
  colour_stars = 1,        // "Stelle"; option "Usa i colori reali" (spectral colours)
  colour_starnames = 2,    // "Nomi stelle"
  colour_starletters = 3,  // "Lettere di Bayer e numeri di Flamsteed"
  colour_planets = 4,      // "Pianeti"; option "Usa i colori reali"
  colour_equatorialgrid = 16,  // "Coordinate equatoriali"
  colour_altazgrid = 17,       // "Coordinate altazimutali"
  colour_eclipticgrid = 18,    // "Eclittica e coord. eclittiche"
  colour_centrecross = 19, // "Croce centro schermo"
  colour_telescope = 20,   // "Croce puntamento telescopio"
  colour_fieldofview = 21, // "Campo oculare/fotocamera/CCD"
  colour_vistane = 22,     // "Vistane"; option "Usa i colori reali" (pictures in their own colours)
  colour_horizon = 23,     // "Orizzonte"; option "Orizzonte trasparente"
  colour_planetsurface = 36,  // "Superficie dei pianeti"; option "Usa i colori reali"
  colour_galacticgrid = 44,   // "Coordinate galattiche"
  colour_zodiacallight = 47,  // "Luce zodiacale" (never in a file)
};

// The built-in defaults.
extern const Tcolourtable defaultscreencolours;
extern const Tcolourtable defaultprintcolours;

// The colour state of the chart.
struct Tchartcolourstate {
  Tcolourtable screen = defaultscreencolours;  // `screencolours`
  Tcolourtable print = defaultprintcolours;    // `printcolours`
  Tcolourtable negative = {};                  // `negativecolours`: rebuilt in every negative-mode frame
  // `chartcolours`: the table in use. Left at the screen or print table after a paint.
  Tcolourentry* current = screen.data();
  // `negativemode`: the current screen frame is drawn in negative mode.
  std::uint8_t negativemode = 0;

  Tchartcolourstate() = default;
  Tchartcolourstate(const Tchartcolourstate&) = delete;  // `current` points into the object
  Tchartcolourstate& operator=(const Tchartcolourstate&) = delete;
  // Built-in defaults, the screen table in use, negative mode off.
  void reset();
};
extern Tchartcolourstate chartcolourstate;

inline Tcolourtable& screencolours = chartcolourstate.screen;
inline Tcolourtable& printcolours = chartcolourstate.print;
inline Tcolourtable& negativecolours = chartcolourstate.negative;
inline Tcolourentry*& chartcolours = chartcolourstate.current;
inline std::uint8_t& negativemode = chartcolourstate.negativemode;
// Configuration words 133, 137 and 138: the option words of screen items 0, 23 and 22. They always name the
// screen table, whichever table a frame paints with.
inline std::int32_t& atmospheric_effects = chartcolourstate.screen[colour_background].option;
inline std::int32_t& transparent_horizon = chartcolourstate.screen[colour_horizon].option;
inline std::int32_t& vistane_real_colours = chartcolourstate.screen[colour_vistane].option;

// ---- Negative mode ----------------------------------------------------------------------------------------

// True when the entry is a bright background: blue + green + red >= 384 (0x808080 is, 0x7F8080 is not).
bool isbrightbackground(const Tcolourentry& entry);
// The negative-mode twin of an entry: blue' = 255 - (R + G) / 2, green' = 255 - (B + R) / 2,
// red' = 255 - (G + B) / 2 (integer halves); fourth byte, spare byte and option copied.
Tcolourentry negativeentry(const Tcolourentry& entry);
// negativecolours := the twin of every screen entry.
void buildnegativecolours();
// The colour-preserving negative of a buffer of 32-bit pixels (blue, green, red, fourth byte), in place:
// blue' = clamp(255 + B - G - R), green' = clamp(255 + G - B - R), red' = clamp(255 + R - G - B), each to
// 0..255, fourth byte 0. `bytes` is rounded down to whole pixels.
void negateframebuffer(std::uint8_t* pixels, std::size_t bytes);

// ---- Colour-set files -------------------------------------------------------------------------------------

// One 9-byte entry of a file (colour-set files and situation files) at p.
Tcolourentry decodecolourentry(const std::uint8_t* p);
void encodecolourentry(const Tcolourentry& entry, std::uint8_t* p);

// Entries per table that a tag announces, or -1 when the 6 bytes are not a colour-set tag.
int colourtagentries(const char* tag);
// Results of the readers.
enum : int {
  colourset_ok = 0,
  colourset_notcolourset = -1,  // the tag is not a colour-set tag: nothing read
  colourset_short = -2,         // fewer bytes than the tag announces: nothing changed
  colourset_nofile = -3,        // the file cannot be opened
};
// Reads a colour set from the bytes of a whole file into the two tables (entries 0..N-1 of each; the others
// keep their values). The tables change only when the whole set is there; bytes after the set are ignored.
int decodecolorset(const std::uint8_t* data, std::size_t size, Tcolourtable& screen, Tcolourtable& print);
// The same from an open binary stream positioned at the tag (reads at most the largest set's size plus one
// byte; the caller closes the stream), into screencolours and printcolours.
int loadcolorset(std::FILE* stream);
// The 852 bytes of a "COLOR7" file holding entries 0..46 of each table.
std::string encodecolorset(const Tcolourtable& screen, const Tcolourtable& print);
// Writes encodecolorset(screencolours, printcolours) to `path` (a full path) whole or not at all. 0, or -1.
int savecolorset(const std::string& path);
// The start-up step: reads "dati\default.clr" through the data-file locator (without asking for a disc) into
// both tables. A missing or unreadable file keeps the tables as they are; the result says which
// (colourset_ok, colourset_nofile, colourset_notcolourset, colourset_short).
int loaddefaultcolours();
// The data name of the default colour set.
inline constexpr const char* defaultcolourfile = "dati\\default.clr";

// ---- Helpers ----------------------------------------------------------------------------------------------

// The truncated mean (a + b) / 2 of each of the four bytes of two packed colours.
std::uint32_t averagecolor(std::uint32_t a, std::uint32_t b);
