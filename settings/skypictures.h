// The pictures of the settings windows, drawn by the chart's own raster library and painter code: the previews
// of the projection dialog, the whole-sky overview map and its geometry, the legend's symbols and star scale,
// and the about box's picture.
//
// Each picture is drawn into a private 32-bit buffer: drawskypicture points the raster library (whose frame
// buffer is library-wide state, raster/framebuffer.h) at the picture for the duration of one drawing and then
// gives the chart's frame buffer, clip record and pixel writers back, so a picture can be drawn between two
// chart frames at any time. The projection state (core/base/projection.h) and the line style are kept and put
// back the same way. Pixels are 0x00RRGGBB words (blue in the lowest byte, as the frame buffer stores them).
//
// Everything runs on the user-interface thread, never inside a chart frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/uistrings.h"
#include "core/base/vecmath.h"

struct Tskypicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // row after row, top row first; 0x00RRGGBB
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFu; }
  bool empty() const { return pixels.empty(); }
};

// Runs `draw` with the raster library drawing into a new picture of width x height pixels cleared to
// `background`. An empty picture (nothing drawn) when a side is below 1 or above 4096 or memory is short.
Tskypicture drawskypicture(int width, int height, std::uint32_t background, const std::function<void()>& draw);

// ---- Projection previews -------------------------------------------------------------------------------------------

// Choices of the projection dialog: 0 gnomonic, 1 stereographic, 2 azimuthal equidistant, 3 orthographic,
// 4 automatic.
inline constexpr int projectionchoices = 5;
// The preview of a choice: the celestial sphere's parallels and meridians and a few bright stars seen 140
// degrees wide through that projection (the automatic choice: the azimuthal equidistant picture with the
// 0.25 radian field inside which the chart turns gnomonic). Night vision draws it in red only.
Tskypicture projectionpreview(int choice, bool night, int width, int height);

// ---- Whole-sky overview ----------------------------------------------------------------------------------------------

// The overview is a plate carree of the whole sky, right ascension increasing to the left: x = (2 pi - alpha)
// W / (2 pi), y = (pi/2 - delta) H / pi in a client area of W x H pixels.
inline constexpr int overviewwidth = 297;
inline constexpr int overviewheight = 171;

// Right ascension and declination (J2000) of a scene direction: alpha = atan2(z, x), plus 2 pi when negative,
// pi when x and z are both 0; delta = asin(y / |v|) (0 for the zero vector).
void directionradec(const T3dvector& v, double& ra, double& dec);
// The point of the overview of a direction, as fractional client pixels.
void overviewpoint(const T3dvector& v, int width, int height, double& x, double& y);
// The right ascension and declination under a client point: alpha = 2 pi - x 2 pi / W held within 0..2 pi,
// delta = pi/2 - y pi / H held within -pi/2..pi/2. False (nothing written) when the area is empty.
bool overviewradec(int x, int y, int width, int height, double& ra, double& dec);

// The overview map: the stars of the sector store to magnitude 6 (the 20 sectors of depth 0, loaded on the way)
// and the constellation figures, over a faint grid of every 2 hours and 30 degrees. Night vision in red.
Tskypicture overviewmap(bool night);

// ---- Legend ----------------------------------------------------------------------------------------------------------

inline constexpr int legendwidth = 111;
inline constexpr int legendheight = 440;
// The picture of the legend: the symbols of galaxies, open clusters, nebulae, clusters with nebula, globular
// clusters, dark nebulae, planetary nebulae, quasars, comets and asteroids with their names, and the heading
// of the star scale, drawn with the deep-sky layer's symbol code in the screen colour table's colours (red in
// night vision); empty below the heading.
Tskypicture legendpicture(bool night);
// The rows of the legend's picture, top to bottom: the UI text of the name the window writes beside each symbol
// and the row's centre line (the symbol's centre lies 16 pixels from the left edge).
struct Tlegendrow {
  Tuitext text{0};
  int y = 0;
};
const std::vector<Tlegendrow>& legendrows();
// The heading of the star scale ("Stelle", UI 42410) is written on this baseline.
inline constexpr int legendheadingy = 262;
// Where the star scale begins (the first star's centre) and where its second column starts.
inline constexpr int legendscalex = 20, legendscaley = 275, legendscalecolumn2 = 75, legendscalebottom = 400;

// One step of the legend's star scale.
struct Tlegendstar {
  int magnitude = 0;   // whole magnitudes
  int brightness = 0;  // sprite brightness, truncated
  int x = 0, y = 0;    // centre
  int extent = 0;      // the core radius the sprite was drawn with (legendwithstars)
};
// The ten steps for a limiting magnitude (1/100 mag): m from trunc(limit / 100) down by one; d = (100 m -
// limit) x -0.006, brightness d (d / 2 + 2) 5 + 1; the next step 2 s lower (at least 16 pixels), s the sprite
// radius of the brightness in colour class 6 (`spritesize`), with a second column once y reaches 400.
std::vector<Tlegendstar> legendstarscale(int limit, const std::function<int(int brightness)>& spritesize);
// The legend's picture with the star scale of the limit drawn over it (the sprites of the chart's star table,
// loaded when missing; the magnitudes are written by the window).
Tskypicture legendwithstars(bool night, int limit, std::vector<Tlegendstar>& steps);

// ---- About box --------------------------------------------------------------------------------------------------------

inline constexpr int aboutwidth = 359;
inline constexpr int aboutheight = 297;
// The about box's picture: a night sky over a hill line with a telescope, its stars drawn as chart sprites.
Tskypicture aboutpicture();
