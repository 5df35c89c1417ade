// The chart library's state as one: resetchartstate puts every record of the chart back to its start-up
// values, as resetcorestate (core/model/corestate.h), resetskystate (sky/skystate.h) and resetrasterstate
// (raster/framebuffer.h) do for theirs.
//
// The records it resets, by folder:
//   view/     displaywords, chartcolourstate, viewstate, simulationclock, painterstate, printobjects, the dash
//             phase
//   layers/   starlayerstate, deepskylayerstate, backgroundstate and the picture set, outlinestate,
//             constellationdata, horizonstate, gridstate, fieldsofview, skylightstate, atmospherestate,
//             surfacestate, skysurfaces, solidbodies, printimage, charttextures
//   frame/    the stage times, the painter clients (removed), chartcommandstate
//   startup/  loaderstate
// Data the chart loaded (textures, pictures, palettes, the flare) are freed first. The lower libraries' state
// is left alone: a caller that wants everything fresh calls their resets too.
#pragma once

#include <cstdint>

// Back to the start-up state of the chart library.
void resetchartstate();

// What the chart holds in memory now: the sky sectors loaded with their star and deep-sky bytes, the background
// pictures whose pixels are loaded with their bytes, and the bytes of the body textures.
struct Tchartmemory {
  int sectors = 0;
  int pictures = 0;
  std::int64_t starbytes = 0;
  std::int64_t deepskybytes = 0;
  std::uint64_t picturebytes = 0;
  std::uint64_t texturebytes = 0;
};
Tchartmemory chartmemory();
