// Additive, gamma-correct and anti-aliased drawing, and the dispatchers the chart draws through.
//
// The chart is light on a dark sky: most marks are added to the frame buffer (framebuffer.h) rather than
// painted over it, and the anti-aliased ones are added in linear light. Colours are 0xRRGGBB words or
// separate red, green, blue values 0..255; the fourth byte of a pixel is never changed here.
//
// 16.16 coordinates hold a pixel coordinate times 65536; pixel (x, y) covers [x, x + 1) x [y, y + 1), so a
// 16.16 point (x * 65536, y * 65536) is the pixel's top-left corner. Anti-aliased shapes clip per pixel;
// every primitive is safe for any input (float inputs that are not finite or lie beyond 2^24 pixels draw
// nothing).
//
// Sections: gamma tables; saturating adds; gamma-correct pixels; anti-aliased shapes; pixel-unit wrappers;
// dispatchers by mode flag and pen width; line runs.
#pragma once

#include <algorithm>
#include <cstdint>

// ---- Gamma tables -----------------------------------------------------------------------------------------

// Built before the program's entry function from the gamma 2.2; shared with the star sprites.
struct Tstartables {
  // 8-bit channel to linear light 0..1023: trunc((i / 256)^2.2 * 1024) capped at 1023; [256] = 1023.
  int gammalin[257];
  // Linear light 0..1024 back to 8 bits: trunc((i / 1024)^(1 / 2.2) * 256); [1024] = 255.
  std::uint8_t gammaout[1025];
  // gammaout[min(1024, i)] for every sum of two linear values 0..1023: the clamp the add and the blend need,
  // as a table.
  std::uint8_t gammaoutwide[2048];
};
extern const Tstartables startables;

// ---- Saturating adds (each channel min(255, destination + source)) ----------------------------------------

void addpixel(int x, int y, std::uint32_t colour);
void addpixelnoclip(int x, int y, std::uint32_t colour);  // buffer bounds still checked
void addpixelrgb(int x, int y, int red, int green, int blue);
void addpixelrgbnoclip(int x, int y, int red, int green, int blue);
// Span x0..x1 on row y: x0 raised to xmin, x1 lowered to xmax; nothing when x0 > x1 (no reordering).
void addhline(int x0, int y, int x1, std::uint32_t colour);
void addhlinergb(int x0, int y, int x1, int red, int green, int blue);
// Outline as drawrect: top and bottom by addhline, the sides strictly between by addpixel.
void addrect(int x0, int y0, int x1, int y1, std::uint32_t colour);
void addrectrgb(int x0, int y0, int x1, int y1, int red, int green, int blue);
void addfillrect(int x0, int y0, int x1, int y1, std::uint32_t colour);
void addfillrectrgb(int x0, int y0, int x1, int y1, int red, int green, int blue);
// Filled ellipse: nothing if ry < 0; rows cy +- i with half-width trunc(sqrt(rx^2 - rx^2 i^2 / ry^2)).
void addfilldisc(int cx, int cy, int rx, int ry, std::uint32_t colour);
void addfilldiscrgb(int cx, int cy, int rx, int ry, int red, int green, int blue);
// Outline by the rule of drawellipse with addpixel points and addhline spans.
void addellipse(int cx, int cy, int rx, int ry, std::uint32_t colour);
void addellipsergb(int cx, int cy, int rx, int ry, int red, int green, int blue);
// Convex fill by the rule of fillpolygonflat with added spans; n = 1 one pixel, n = 2 drawlineaa
// (drawzero 1). Same results as fillpolygonflat for the return value.
int addfillpolygon(int n, const int* xs, const int* ys, std::uint32_t colour);
// The same; in addition an edge whose vertices both lie left of xmin (right of xmax) is taken as a vertical
// edge at xmin (xmax); n = 2 uses drawlineaargb.
int addfillpolygonrgb(int n, const int* xs, const int* ys, int red, int green, int blue);

// ---- Gamma-correct pixels (clipped; channel amounts 0..255 taken as linear light) --------------------------

// d := out[min(1024, lin[d] + 4 s)] per channel.
void addpixelgammargb(int x, int y, int red, int green, int blue);
// The same on the bytes blue, green, red of a pixel the caller has clipped, amounts already in 0..255: for
// loops that clip a whole box first.
inline void addgammabytes(std::uint8_t* p, int red, int green, int blue) {
  const auto add = [](int d, int s) { return startables.gammaoutwide[startables.gammalin[d] + 4 * s]; };
  p[0] = add(p[0], blue);
  p[1] = add(p[1], green);
  p[2] = add(p[2], red);
}
void addpixelgamma(int x, int y, std::uint32_t colour);
// d := out[min(1024, (4 s a + lin[d] (256 - a)) >> 8)] per channel, a in 0..256.
void blendpixelgammargb(int x, int y, int red, int green, int blue, int alpha);
// The same on the bytes blue, green, red of a pixel the caller has clipped, amounts already in 0..255 and
// alpha in 0..256.
inline void blendgammabytes(std::uint8_t* p, int red, int green, int blue, int alpha) {
  const auto blend = [alpha](int d, int s) {
    return startables.gammaoutwide[(4 * s * alpha + startables.gammalin[d] * (256 - alpha)) >> 8];
  };
  p[0] = blend(p[0], blue);
  p[1] = blend(p[1], green);
  p[2] = blend(p[2], red);
}
void blendpixelgamma(int x, int y, std::uint32_t colour, int alpha);

// ---- Anti-aliased shapes (16.16 coordinates) ----------------------------------------------------------------

// Bilinear splat over the four pixels around (x, y), added; the colour is used as linear amounts.
void addpointsubpixel(int x, int y, int red, int green, int blue);
// Wu line, added (blend: the coverage is the alpha). drawzero 0: a zero-length line draws nothing.
void drawlinewu(int x0, int y0, int x1, int y1, int red, int green, int blue, int drawzero);
void drawlinewublend(int x0, int y0, int x1, int y1, int red, int green, int blue, int drawzero);
// One-pixel anti-aliased circle outline of radius r (a tent two pixels wide), added or blended.
void drawringaa(int cx, int cy, int r, int red, int green, int blue);
void drawringaablend(int cx, int cy, int r, int red, int green, int blue);

// ---- Wrappers in pixel units ------------------------------------------------------------------------------

// clipline with the flag word drawzero (an end point moved by clipping sets it), then drawlinewu.
void drawlineaa(int x0, int y0, int x1, int y1, std::uint32_t colour, int drawzero);
void drawlineaargb(int x0, int y0, int x1, int y1, int red, int green, int blue, int drawzero);
void drawlineaaf(float x0, float y0, float x1, float y1, std::uint32_t colour, int drawzero);
void drawlineaafrgb(float x0, float y0, float x1, float y1, int red, int green, int blue, int drawzero);
void drawlineaablendf(float x0, float y0, float x1, float y1, std::uint32_t colour, int drawzero);
void drawlineaablendfrgb(float x0, float y0, float x1, float y1, int red, int green, int blue, int drawzero);
void drawcircleaa(int cx, int cy, int r, std::uint32_t colour);
void drawcircleaargb(int cx, int cy, int r, int red, int green, int blue);
void drawcircleaafix(int cx, int cy, int r, std::uint32_t colour);  // 16.16 arguments
void drawcircleaafixrgb(int cx, int cy, int r, int red, int green, int blue);

// ---- Dispatchers by mode flag and pen width --------------------------------------------------------------
// flag 0: the anti-aliased or additive form; flag != 0: the solid forms, with width >= 2 drawn by pen
// squares x - half .. x + half2 (half = width >> 1, half2 = (width - 1) >> 1). The rgb twins take red,
// green, blue after the coordinates and pack them.

void drawpointi(int x, int y, std::uint32_t colour, int flag, unsigned width);
void drawpointirgb(int x, int y, int red, int green, int blue, int flag, unsigned width);
void drawpointf(float x, float y, std::uint32_t colour, int flag, unsigned width);
void drawpointfrgb(float x, float y, int red, int green, int blue, int flag, unsigned width);
void drawlinei(int x0, int y0, int x1, int y1, std::uint32_t colour, int drawzero, int flag, unsigned width);
void drawlineirgb(int x0, int y0, int x1, int y1, int red, int green, int blue, int drawzero, int flag,
                  unsigned width);
void drawlinef(float x0, float y0, float x1, float y1, std::uint32_t colour, int drawzero, int flag,
               unsigned width);
void drawlinefrgb(float x0, float y0, float x1, float y1, int red, int green, int blue, int drawzero, int flag,
                  unsigned width);
// The n - 1 lines from point i to point i + 1 of the n points (x, y) at xy, each as drawlinef draws it.
void drawpolylinef(const float* xy, int n, std::uint32_t colour, int drawzero, int flag, unsigned width);
void drawhlinew(int x0, int y, int x1, std::uint32_t colour, int flag, unsigned width);
void drawhlinewrgb(int x0, int y, int x1, int red, int green, int blue, int flag, unsigned width);
void drawrectw(int x0, int y0, int x1, int y1, std::uint32_t colour, int flag, unsigned width);
void drawrectwrgb(int x0, int y0, int x1, int y1, int red, int green, int blue, int flag, unsigned width);
void fillrectw(int x0, int y0, int x1, int y1, std::uint32_t colour, int flag, unsigned width);
void fillrectrgb(int x0, int y0, int x1, int y1, int red, int green, int blue, int flag, unsigned width);
void drawcirclei(int cx, int cy, int r, std::uint32_t colour, int flag, unsigned width);
void drawcircleirgb(int cx, int cy, int r, int red, int green, int blue, int flag, unsigned width);
void drawcirclef(float cx, float cy, float r, std::uint32_t colour, int flag, unsigned width);
void drawcirclefrgb(float cx, float cy, float r, int red, int green, int blue, int flag, unsigned width);
void filldiscw(int cx, int cy, int rx, int ry, std::uint32_t colour, int flag, unsigned width);
void filldiscwrgb(int cx, int cy, int rx, int ry, int red, int green, int blue, int flag, unsigned width);
void drawellipsew(int cx, int cy, int rx, int ry, std::uint32_t colour, int flag, unsigned width);
void drawellipsewrgb(int cx, int cy, int rx, int ry, int red, int green, int blue, int flag, unsigned width);
// Polyline through drawlinef in whole-degree steps of trunc(57 / (|rx| + |ry|) + 1), clockwise on screen.
void drawellipsepoly(float cx, float cy, float rx, float ry, std::uint32_t colour, int flag, unsigned width);
void drawellipsepolyrgb(float cx, float cy, float rx, float ry, int red, int green, int blue, int flag,
                        unsigned width);
int fillpolygon(int n, const int* xs, const int* ys, std::uint32_t colour, int flag);
int fillpolygonrgb(int n, const int* xs, const int* ys, int red, int green, int blue, int flag);
