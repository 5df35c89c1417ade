// Installation of the solar-system layers and the sky's light.
#include "chart/solarsystem.h"

#include <string>

#include "chart/atmosphere.h"
#include "chart/comets.h"
#include "chart/loader.h"
#include "chart/painter.h"
#include "chart/planets.h"
#include "chart/satellites.h"
#include "chart/skylight.h"
#include "chart/surface.h"
#include "core/model/skymodel.h"

Tsolarsystemhooks solarsystemhooks;

void installsolarsystemlayers() {
  stages[stage_skylight].run = skylightstage;
  stages[stage_corona].run = coronastage;
  stages[stage_atmosphere].run = atmospherestage;
  stages[stage_asteroids].run = asteroidsstage;
  stages[stage_comets].run = cometsstage;
  stages[stage_planets].run = planetsstage;
  stages[stage_satellites].run = satellitesstage;
  stages[stage_sunflare].run = sunflarestage;
  // Loader and sky-model hooks that someone else has installed (a test, another module) are kept.
  if (!loaderhooks.skypalettes) loaderhooks.skypalettes = [](std::string& note) {
    const int read = loadskypalettes();
    constexpr int files = skypalettesets * skypalettesteps + 1;
    if (read == files) return 0;
    note = std::to_string(files - read) + " tavolozze mancanti o illeggibili, il cielo resta nero";
    return 1;
  };
  if (!loaderhooks.surfacefeatures) loaderhooks.surfacefeatures = [](std::string& note) {
    if (loadsurfacefeatures() == 0) return 0;
    note = "dati\\surface.dat mancante o incompleto";
    return 1;
  };
  if (!loaderhooks.freesurfacefeatures) loaderhooks.freesurfacefeatures = freesurfacefeatures;
  if (!skyhooks.blendskypalettes) skyhooks.blendskypalettes = blendskypalettes;
}

void resetsolarsystemlayers() {
  skylightstate.reset();
  atmospherestate.reset();
  surfacestate.reset();
  solarsystemhooks.reset();
}
