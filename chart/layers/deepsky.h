// The deep-sky layer of the chart: the galaxies, clusters and nebulae of the sector store (sectors of
// depths 0 to 2 and the deep-sky correction records), drawn as a faint textured picture in the early picture
// pass of a frame, and in the main pass as an outline (chart/layers/outlines.h) when the object is large on the
// screen or as a chart symbol whose shape tells the type, with an optional designation label.
//
// A sector's deep-sky block is ordered by magnitude, its objects without magnitude last; the store also
// keeps each sector's order by apparent size. The layer walks a sector in up to three passes: by magnitude
// down to the limit, the objects without magnitude (or the dark nebulae) when asked for, and by decreasing
// size down to half a per cent of the field when objects are shown by size. Which objects are drawn is
// decided by the rule of sky/deepskyfilter.h, built once per frame.
//
// Symbols by type (colour items 40800 + n):
//   5 galaxy: ellipse (the projected axes when large)                               13 "Galassie"
//   6, 8, 12, 19 globular cluster: circle with a cross                              10 "Ammassi globulari"
//   13, 15, 20 open cluster, 4 galaxy cluster: circle                               9 / 14
//   2, 9, 10, 17 cluster with nebulosity: square and circle                         9 "Ammassi aperti"
//   1, 7, 11, 18 nebula: square; 21 supernova remnant: square                       11 "Nebulose" / 14
//   3 dark nebula: dashed circle                                                    12 "Nebulose oscure"
//   16 planetary nebula: circle with four ticks; 22 quasar: circle with a diagonal  14 "Altri oggetti"
//   0, 14, 23, 24, 25: diamond                                                      14
// Labels use item 15 "Nomi oggetti"; pictures are tinted with item 22 "Vistane".
//
// Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sky/deepskyfilter.h"

// The deep-sky visibility rule of the current frame, built from the display words and the chart's field
// (the object search under the pointer uses the same rule, so it finds what the layer draws).
Tdeepskyfilter framedeepskyfilter();

// Symbol shapes.
enum class Tdeepskysymbol : int { none, ellipse, circlecross, circle, squarecircle, square, dashedcircle, ticks, diagonal, diamond };
// The symbol shape and the colour item (0..47) of a type (0..25; others: diamond, item 14).
Tdeepskysymbol deepskysymboloftype(int type);
int deepskycolouroftype(int type);
// The screen symbol of a shape centred on (x, y) with radius r (the galaxy's ellipse r by 3r/5 wide, the
// planetary nebula's ticks as long as the smallest radius) in a colour 0xRRGGBB, drawn with the chart's line
// style as the layer draws an object's symbol (the legend shows the layer's own symbols this way).
void drawdeepskysymbol(Tdeepskysymbol symbol, double x, double y, int r, std::uint32_t rgb);
// The smallest symbol radius in pixels for a line thickness: 5 + 5 (t - 1) / 2 (integer) from 2 on, else 5.
int deepskyminradius(int linethickness);

// One object a pass drew: row, record offset, screen position, shape (none for an outline or a picture), the
// label text ("" when none) and, for a picture of the picture pass, its opacity 0..127 (-1 for the others).
struct Tdrawndeepsky {
  int row, offset;
  double x, y;
  Tdeepskysymbol symbol;
  std::string label;
  int opacity;
};

struct Tdeepskylayerstate {
  Tdeepskyfilter filter;  // the rule of the frame being drawn
  int objectsdrawn = 0;   // objects drawn (symbol, outline or picture) in the last pass
  // The layer's figures since they were last zeroed (benchmarks): the time of its passes in nanoseconds (steady
  // clock) and in this thread's processor time, and the objects they drew.
  std::int64_t ns = 0, cpuns = 0;
  int objectscounted = 0;
  // When set, every object a pass draws is appended here (tests and tools look at what a frame drew).
  std::vector<Tdrawndeepsky>* drawnobjects = nullptr;
  void reset() { *this = Tdeepskylayerstate{}; }
};
extern Tdeepskylayerstate deepskylayerstate;

// Loads what sector s needs for the frame's limit and draws it (depths 0..2 only).
void preparedeepskysector(int sector);
// Draws the objects of a row: a sector index, or -2 for the correction records (the overlay of
// sky/corrections.h replaces, deletes and adds records).
void drawdeepskysector(int row);
// The layer's entry for the sky-object drawer (chart/layers/stars.h): every sector of depths 0..2 in view, then the
// correction records.
void drawdeepsky();

void resetdeepskylayer();
