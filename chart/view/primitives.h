// Chart drawing primitives built on the raster library: dashed lines and the flat fill of the body
// renderer's shadow polygons.
#pragma once

#include <cstdint>

class ChartCanvas;

// ---- Dashed lines -------------------------------------------------------------------------------------------------
// A dashed polygon's pattern runs on from one edge to the next: the phase (the distance already covered in
// the current period, pixels on the screen or device units in print) survives between calls and is restarted
// by resetdashphase at the start of every dashed polygon. The screen and the print line share it.
//
//   print (dashedlinegdi)                                   dash 10, period 15
//   screen (dashedlinef), line type 0 or width 1 or less    dash 5, period 8
//   screen, line type non-zero and width above 1            dash 9, period 16
//
// A segment of length L draws the dashes that start at t = -phase, -phase + P, ... below L, each from
// max(t, 0) to min(t + D, L) and only when t + D > 0; the phase then becomes fmod(phase + L, P). L is the
// length of the integer end points (print) or of the differences truncated toward zero (screen). A segment
// whose length is not finite or beyond 2^24 draws nothing and leaves the phase as it was.
extern double dashphase;
void resetdashphase();
// Dashes through the canvas's current pen; the points of each dash truncated toward zero.
void dashedlinegdi(ChartCanvas& canvas, int x1, int y1, int x2, int y2);
// Dashes through drawlinef (raster/additive.h) with the colour word, the zero-length flag, the line type and
// the width passed on unchanged.
void dashedlinef(float x1, float y1, float x2, float y2, std::uint32_t colour, int flag, int linetype, int width);

// ---- Flat polygon fill ---------------------------------------------------------------------------------------------
// One convex screen polygon of the body renderer filled with one 32-bit pixel value (its flat-filled shadow
// polygons). Vertices are screen points in 16.16 fixed point (pixel (x, y) covers [x, x + 1) x [y, y + 1) as
// in raster/framebuffer.h); the renderer keeps per-vertex data beside the vertex pointers, which move with
// their vertices when the order is reversed.
inline constexpr int maxflatvertices = 10;
struct Tscreenvertex {
  std::int32_t x = 0, y = 0;  // 16.16
};
struct Tflatpolygon {
  int n = 0;                                      // vertices, 2..10
  Tscreenvertex* vertices[maxflatvertices] = {};  // the projected vertices
  std::int32_t data[maxflatvertices] = {};        // per-vertex integer
  std::int16_t value[maxflatvertices] = {};       // per-vertex 16-bit value
  std::int32_t pair[maxflatvertices][2] = {};     // per-vertex pair of values
  std::uint32_t fill = 0;                         // the pixel value, 0x00RRGGBB
};
// Fills the polygon: in a mirrored view (bit 1 of mirror_view) the vertex order is first reversed in place,
// so that the polygon keeps its winding. The top vertex (smallest y, first found on ties) starts a left chain
// walking forward and a right chain walking backward to the bottom vertex; sides with no height are skipped.
// Row r is filled from left x >> 16 up to but not including right x >> 16, rows from (ytop + 0x8000) >> 16 up
// to but not including (ybottom + 0x8000) >> 16. All four sides are clipped to the clip rectangle and band.
// Nothing is drawn when the top and the bottom vertex are the same (no height) or n is outside 2..10.
void fillpolygon24(Tflatpolygon& polygon);
