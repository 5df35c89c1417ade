// The H-R diagram of a star: where the diagram window marks the Sun and the star. The diagram is 520 x 520
// pixels; its plot spans 60..460 both ways, the colour index B-V from -0.5 (left) to 2.0 (right) at 160 pixels
// per magnitude and the absolute magnitude from -10 (top) to +15 (bottom) at 16 pixels per magnitude. Its
// background "dati\hrdiagram.png" is plotted from the Hipparcos stars by the data build (datagen/hrdiagram).
#pragma once

#include "core/base/object.h"

extern const char* const hrdiagrampicture;  // "dati\hrdiagram.png"
inline constexpr int hrdiagramside = 520;
inline constexpr int hrdiagramplotorigin = 60;

struct Thrpoint {
  double absolutemagnitude = -1000;  // -1000 when the star's distance is not known
  double colourindex = -1000;        // B-V; -1000 when the star has none (or its magnitude is blue)
  int x = 0, y = 0;                  // offsets in the plot, each 0..400 (the mark's box is x + 55 .. x + 65)
  bool labelright = false;           // the label is right-aligned (x >= 300) ...
  bool labelbottom = false;          // ... bottom-aligned (y >= 200)
  int labelx = 0, labely = 0;        // the label's anchor
};

// The star's point: its distance from the Sun and magnitude give the absolute magnitude, its colour-index
// field the B-V. A star that lacks either is drawn at the diagram's edge (0).
Thrpoint hrpoint(const Object& star);
// The same from the values.
Thrpoint hrpointof(double absolutemagnitude, double colourindex);
