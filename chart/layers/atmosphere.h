// The sky's colour: palettes by the Sun's height, the glows of the Sun and the Moon, light pollution and
// the eclipsed sky, added to the frame buffer under the chart's objects.
//
// When the background's option "Simula crepuscolo" is on the sky is not a flat colour. Each point of it
// gets the colour of its altitude from a palette chosen by the Sun's altitude, plus the glow around the Sun
// and, at night on the Earth, around the Moon, plus the glow of street lamps, blended towards the eclipse
// palette as the Moon covers the Sun. The palettes come from files, one set per kind of observer planet
// (the Earth; Mars and Titan; every other body), scaled by how much air lies above the observer.
//
// Palette file (".raw"): exactly 768 bytes, 256 entries of red, green, blue; no header. Entry i is the sky
// at the altitude whose sine is 1 - i / 255.5: entry 0 at the zenith, 255 at the horizon and below it.
// In memory an entry is a frame-buffer pixel (blue lowest, fourth byte 0).
//
// Per-frame tables have 512 entries indexed by j = (cos + 1) x 255.5, cos being the cosine of the angle
// between a view direction and the table's reference direction (the Sun, the Moon, the zenith).
//
// Everything runs on the user-interface thread.
#pragma once

#include <cstdint>

// One palette: 256 colours and the sine of the Sun's altitude from which it applies.
struct Tskypalette {
  std::uint32_t colour[256] = {};
  float threshold = 0.0f;
};

inline constexpr int skypalettesteps = 7;  // palettes by the Sun's height
inline constexpr int skypalettesets = 3;   // the Earth; Mars and Titan; any other body

// The data names of the palettes: [set][step] and the eclipse palette.
extern const char* const skypalettefiles[skypalettesets][skypalettesteps];
extern const char* const eclipsepalettefile;
// The thresholds of the steps (sines of the Sun's altitude).
extern const float skypalettethresholds[skypalettesteps];

struct Tatmospherestate {
  Tskypalette source[skypalettesets][skypalettesteps];  // as loaded (black when a file is missing)
  Tskypalette sourceeclipse;
  Tskypalette working[skypalettesteps];  // the observer body's set scaled by its air
  Tskypalette workingeclipse;
  std::uint32_t sodiumramp[256] = {};    // street-lamp colours by palette index, pixels
  std::uint32_t mercuryramp[256] = {};
  // Per-frame tables: colours as pixels (blue lowest) and one intensity byte.
  std::uint32_t sunglow[512] = {};
  std::uint8_t moonglow[512] = {};
  std::uint32_t skyramp[512] = {};
  int loaded = 0;  // palettes read by the last loadskypalettes

  void reset();
};
extern Tatmospherestate atmospherestate;

// ---- Palettes ---------------------------------------------------------------------------------------------------

// Reads one palette file through the data-file locator. The threshold is stored whatever happens; the
// colours only when the file holds exactly 768 bytes (a missing, short or long file leaves them as they
// were). 0 when read, -1 otherwise.
int loadskypalette(Tskypalette& palette, const char* name, float threshold);
// Decodes the 768 bytes of a palette file into a palette's colours.
void decodeskypalette(const std::uint8_t bytes[768], Tskypalette& palette);
// dst = src with every channel times factor (truncated; 0 gives black, 1 an exact copy), and src's threshold.
void scaleskypalette(Tskypalette& dst, const Tskypalette& src, double factor);
// Loads the 22 palettes, builds the two street-lamp ramps and blends the working palettes. Returns the
// number of palette files read.
int loadskypalettes();
// Rebuilds the working palettes for the observer's body and air pressure.
void blendskypalettes();
// The set of palettes an observer on `body` sees: 0 the Earth, 1 Mars and Titan, 2 any other body.
int skypaletteset(int body);

// ---- Per-frame tables and the layer ------------------------------------------------------------------------------

void buildsunglow();
void buildmoonglow();
void buildskyramp();
// The colour under a unit view direction d (view coordinates), in 8.8 fixed point per channel after the
// background is taken off: red, green, blue each 127..65407. The tables must be built.
void skysample(const float d[3], int out[3]);
// Adds a run of interpolated colours to `count` pixels (blue, green, red, fourth byte) from `pixels` on: pixel k
// gets (value[c] + k x step[c]) >> 8 added to channel c (0 blue, 1 green, 2 red), each value in 8.8 fixed point
// (the fill's values lie in 0..65535); a sum over 255 gives 255, and the fourth byte stays.
void addskyrun(std::uint8_t* pixels, int count, const int value[3], const int step[3]);
// The layer: builds the tables and adds the sky's colour to the frame buffer.
void drawatmosphere();
void atmospherestage(int pass);
