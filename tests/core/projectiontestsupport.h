// Shared by the tests of the projection and of what is drawn through it: the four projections as the
// textbooks define them, and a screen of a given size and scale.
#pragma once

#include <cmath>

#include "core/base/projection.h"

namespace coretest {

// The projections' names, by projectionkind.
inline const char* const projectionnames[] = {"gnomonic", "stereographic", "azimuthal equidistant", "orthographic"};

// Plane radius of a direction theta (radians) from the view axis in the projection `kind`.
inline double planeradius(int kind, double theta) {
  switch (kind) {
    case gnomonic: return std::tan(theta);
    case stereographic: return 2 * std::tan(theta / 2);
    case azimuthalequidistant: return theta;
    default: return std::sin(theta);
  }
}

// chartview for a width x height screen centred on the view axis, `pixelsperunit` pixels per unit of the
// projection plane.
inline void setscreen(int width, int height, double pixelsperunit) {
  chartview.cx = width / 2;
  chartview.cy = height / 2;
  chartview.sx = chartview.sy = pixelsperunit;
  chartview.ux = chartview.uy = 1.0 / pixelsperunit;
  chartview.hx = (width / 2) / pixelsperunit;
  chartview.hy = (height / 2) / pixelsperunit;
}

}  // namespace coretest
