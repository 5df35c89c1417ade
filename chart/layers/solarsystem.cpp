// The state of the solar-system layers and the sky's light.
#include "chart/layers/solarsystem.h"

#include "chart/layers/atmosphere.h"
#include "chart/layers/skylight.h"
#include "chart/layers/surface.h"

void resetsolarsystemlayers() {
  skylightstate.reset();
  atmospherestate.reset();
  surfacestate.reset();
}
