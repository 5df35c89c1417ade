// The keyboard editor of the deep-sky outlines (chart/layers/outlines.h): draws every outline in its colours
// and builds outlines point by point under the mouse.
#pragma once

#include "chart/view/commandids.h"

// Draws every outline in the editor's colours (the current polygon in exclusive-or pixels).
void drawoutlineeditor();
// One command of the editor (ids of the chart's accelerator table): Tcommand::none when it took the command,
// else the id unchanged. Every other id goes on to the usual handler, and Escape leaves the editor.
//   1109/1110 next/previous outline, 1117 C load, 1118 Shift+C save, 1120 Shift+R delete the last point,
//   1123 M rotate the points, 1124 Shift+M next polygon, 1133 T new polygon, 1134 Shift+T new outline,
//   2066 R add the point under the mouse.
Tcommand outlineeditorcommand(Tcommand id);
// What the painter's legend shows: the current outline, polygon, the polygon count and whether the current
// polygon exists.
void outlineeditorinfo(int& outline, int& polygon, int& polygons, bool& active);

