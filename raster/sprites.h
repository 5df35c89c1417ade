// Star sprites and the bright-object flare.
//
// Stars are drawn as small precomputed light profiles rather than discs: a star's brightness (0..255)
// selects one of 128 sprite rows and its colour index one of 21 colour classes. The sprite is resampled at
// the star's sub-pixel position in linear light (the gamma tables of additive.h) and merged into the frame
// buffer by the per-channel maximum, so that overlapping stars never add up to white blobs.
//
// A sprite is one octant of a radially symmetric profile: for each row b = 0..R and column a = 0..b one
// pixel {blue, green, red, 0}, stored row by row, so the pixel at the offsets (u, v) from the centre is
// entry b (b + 1) / 2 + a with a = min(|u|, |v|), b = max(|u|, |v|); offsets with b > R read as 0.
//
// Sprite file "dati\star%02d.dat" (%02d the star style), little-endian, no header: for each class 0..20,
// for each row 0..127: int32 radius, int32 core radius, then (radius + 1)(radius + 2) / 2 pixels of four
// bytes blue, green, red, 0; last the u64 checksum of every byte before it (core/base/bytes.h), so that damaged
// pixels make the file refused and the table built again. The file is class-major while the table is
// row-major. Files are read from the installed data folders (without asking for a disc) or the per-user cache
// folder; built tables are saved to the cache folder.
//
// Flare: "dati\flare.png", a 256 x 256 sprite added around the Sun or a bright planet with a brightness
// level.
//
// Sections: the sprite table and the settings it reads; pixels; stars; building and loading; flare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pages.h"
#include "raster/texture.h"

// ---- The sprite table --------------------------------------------------------------------------------------

constexpr int starspriterows = 128;
constexpr int starspriteclasses = 21;
// Largest sprite radius (the builder's 64 x 64 scratch image); files with larger radii are refused.
constexpr int maxstarspriteradius = 63;

struct Tstarsprite {
  std::int32_t radius = 0;                // R >= 0: the profile reaches R pixels from the centre
  std::int32_t core = 1;                  // >= 1: the radius within which the star looks bright (labels)
  const std::uint8_t* profile = nullptr;  // (R + 1)(R + 2) / 2 pixels, inside the table's pool
};

// The bytes that hold every profile: several megabytes read whole from the sprite file at start-up.
using Tspritepool = platform::Tlargebytes;

// 128 rows x 21 classes, entry of row r and class c at r * 21 + c, and the pool that holds every profile.
struct Tstarbitmaps {
  Tstarsprite entries[starspriterows * starspriteclasses];
  Tspritepool pool;
  int style = 0;        // the star style the table holds
  bool loaded = false;  // false until a table is read or built
  const Tstarsprite& at(int row, int cls) const { return entries[row * starspriteclasses + cls]; }
};
extern Tstarbitmaps starbitmaps;

// Pixels of a sprite of radius R.
constexpr std::size_t starspritepixels(int radius) {
  return static_cast<std::size_t>(radius + 1) * static_cast<std::size_t>(radius + 2) / 2;
}

// Settings the sprites read. show_star_colours and star_style are configuration words (set by the star
// settings and by situation loading); the brightness scale and offset are the registry values
// "StarBrightnessCorrectionA" and "StarBrightnessCorrectionB" (set by the advanced configuration).
// One record with the start-up values (reset() puts them back); the names below it are references into it.
struct Tstarsettings {
  int show_star_colours = 0;           // 0: every star is drawn with colour class 5
  int star_style = 0;                  // 0 "Diffuse", 1 "Nette", 2 "A croce"
  float starbrightnessscale = 1.0f;    // A
  float starbrightnessoffset = 0.0f;   // B

  void reset() { *this = Tstarsettings{}; }
};
extern Tstarsettings starsettings;
inline int& show_star_colours = starsettings.show_star_colours;
inline int& star_style = starsettings.star_style;
inline float& starbrightnessscale = starsettings.starbrightnessscale;
inline float& starbrightnessoffset = starsettings.starbrightnessoffset;

// Colour factors red, green, blue of the 21 classes; class 5 is the colourless class.
extern const float spriteclasscolours[starspriteclasses][3];

// Row of a brightness: clamp(trunc(brightness * A + B), 0, 255) / 2.
int starspriterow(int brightness);
// Class drawn for a class argument: the argument (clamped to 0..20) while show_star_colours is set, else 5.
int starspriteclass(int cls);

// ---- Pixels -----------------------------------------------------------------------------------------------------

// Clipped to the clip rectangle and the band; the fourth byte is left as it was.
// Each of blue, green, red := max(destination, colour channel).
void maxpixel(int x, int y, std::uint32_t colour);
// Each channel := max(destination, intensity * channel / 255), intensity 0..255.
void maxpixelscaled(int x, int y, int intensity, std::uint32_t colour);

// ---- Stars -----------------------------------------------------------------------------------------------------------

// Draws the sprite of the brightness and class with its profile centre at (x, y): at x = p exactly the
// centre falls on pixel p. Bilinear in linear light, merged by maxpixel, clipped to xmin..xmax,
// ymin..ymax. Returns the sprite's core radius, also when nothing is drawn.
int drawstarf(float x, float y, int brightness, int cls);
// The same sampling of the sprite's blue channel v; the pixel is (red * v >> 8, green * v >> 8,
// blue * v >> 8).
int drawstarftinted(float x, float y, int brightness, int cls, int red, int green, int blue);
// The radius of the sprite drawn for the brightness (clamped to 0..255, no scale and offset) and class.
int starbitmapsize(int brightness, int cls);
// How far from (x, y), in pixels each way, drawstarf and drawstarftinted may draw a sprite of the row
// (starspriterow of the brightness), whatever the class.
int starspritereach(int row);

// A run of stars: between beginstarrun and endstarrun the sprites of drawstarf and drawstarftinted are drawn a
// few stars after the call, their frame rows asked of the memory at the call, so that the walk that places the
// next stars runs while they come (the rows of stars far apart on a frame larger than the caches). Every sprite
// merges by the maximum, so the frame is the same as when each is drawn at once. Anything else that draws
// during a run calls flushstarrun first; endstarrun draws the last.
void beginstarrun();
void flushstarrun();
void endstarrun();

// ---- Building and loading -----------------------------------------------------------------------------------------

// One sprite of a style (1 sharp, 2 cross, any other diffuse), row 0..127, with the colour factors of a
// class. Fills pixels with (radius + 1)(radius + 2) / 2 pixels and returns the radius and core radius.
// Reads the profile tables of the style (buildstarprofiles).
struct Tbuiltsprite {
  int radius = 0;
  int core = 1;
  std::vector<std::uint8_t> pixels;
};
void buildstarprofiles(int style);
Tbuiltsprite buildstarsprite(int style, int row, const float factors[3]);

// Builds the whole table in the style. 0, or -2 when memory runs out, with *error (may be null) set to
// "Memoria insufficiente (createstarbitmaps 1)" or "(createstarbitmaps 2)"; the table is left as it was.
int createstarbitmaps(int style, std::string* error = nullptr);
// Makes the table match star_style: nothing when it already does; else reads the style's file, or builds
// the table and saves the file to the cache folder (a cache that cannot be written is skipped). 0, or -2
// when memory runs out, with *error set to the message ("Memoria insufficiente (loadstarbitmaps 1)" or
// one of createstarbitmaps).
int loadstarbitmaps(std::string* error = nullptr);
// The file's bytes for the table as it stands (class-major).
std::string encodestarbitmaps();
// Reads a sprite file's bytes into the table (style set to `style`). 0; -1 when the bytes are not a sprite
// file (a radius out of range, too short), the table then left as it was; -2 when memory runs out.
int readstarbitmaps(const std::uint8_t* data, std::size_t size, int style);
// The file name of a style: "dati\star%02d.dat".
std::string starbitmapfile(int style);
// Frees the table (exit); the next loadstarbitmaps reads or builds it again.
void freestarbitmaps();

// ---- Flare --------------------------------------------------------------------------------------------------------

// "dati\flare.png" as 32-bit pixels.
extern Ttexture flaresprite;
// Loads the flare. 0, or -1 when the file is missing or unreadable: the flare is then empty (drawflare
// draws nothing).
int loadflare();
// Frees the flare (and forgets a deferred reading).
void freeflare();
// Frees the flare and has the file read at the next ensureflare (drawflare calls it): the frames before the
// first flare do not wait for the file. ensureflare returns what loadflare returns, 0 when nothing waits; a file
// it cannot read is told once as damaged (it was there when the reading was deferred).
void deferflare();
int ensureflare();
bool flaredeferred();
// blitspritelevel of the flare with its top-left corner at (x - 128, y - 128); level 0..255.
void drawflare(int x, int y, int level);
// Adds a 32-bit sprite with its top-left pixel at (x, y), each channel first reduced by 255 - level:
// d := min(255, d + max(0, s - (255 - level))). Clipped to xmin..xmax, ymin..ymax; the fourth byte of the
// destination is left as it was.
void blitspritelevel(const Ttexture& sprite, int x, int y, int level);
