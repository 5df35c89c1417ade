// The object marks on the chart: the layer that draws every mark of the list (sky/marks.h) at its object's
// apparent place (the painter's "objectmarks" stage).
//
// Screen (frame buffer, float coordinates, the chart's line mode and width; pixels from the object's point):
//   0x01 ticks 5..15 left and right     0x02 ticks 5..15 above and below     0x04 circle r 10
//   0x08 circle r 15                    0x10 square of half-size 10          0x20 / 0x40 chevrons 5..9 pointing
//   at the object horizontally / vertically; the text as a label left of the object (the label font).
//   The colour is the mark's; on a bright background (negative mode) each byte becomes 255 minus half the
//   sum of the other two.
// Print (the print canvas, coordinates truncated, a pen of width 1 in the mean of the mark's colour and the
// telescope-cross colour, hollow figures): ticks 15..45, circles r 30 and 45, the square of half-size 30; no
// chevrons, no text.
// An object behind the viewer, or more than 50 pixels outside the clip rectangle, is not drawn.
#pragma once

#include "sky/marks.h"

// Draws one mark.
void drawobjectmark(const TObjMark& mark);
// The layer: every mark in list order.
void drawobjectmarks();
