// Installation of the solar-system layers and the sky's light.
#include "chart/layers/solarsystem.h"

#include <string>

#include "chart/layers/atmosphere.h"
#include "chart/layers/comets.h"
#include "chart/layers/planets.h"
#include "chart/layers/satellites.h"
#include "chart/layers/skylight.h"
#include "chart/layers/surface.h"
#include "chart/view/framestate.h"
#include "core/model/skymodel.h"

Tsolarsystemhooks solarsystemhooks;

void resetsolarsystemlayers() {
  skylightstate.reset();
  atmospherestate.reset();
  surfacestate.reset();
  solarsystemhooks.reset();
}
