// Textures of the chart's own layers, read by the start-up loader (chart/startup/loader.h); a texture without
// pixels leaves its layer off.
#pragma once

#include <array>
#include <cstdint>

#include "raster/texture.h"

// The palette of an 8-bit texture as its file gives it (a grey ramp for a grey picture): 256 entries of blue,
// green, red and a spare byte.
using Ttexturepalette = std::array<std::uint8_t, 1024>;

struct Tcharttextures {
  Ttexture galaxy, planetary, nebula;  // deep-sky symbols: "dati\\galaxy.tga", "dati\\planetary.tga", "dati\\nebula.tga"
  Ttexture corona;                     // "dati\\corona.tga"
  Ttexture coma, tail;                 // comets: "dati\\comatext.tga", "dati\\tailtext.tga"
  Ttexturepalette coronapalette{}, comapalette{}, tailpalette{};
};
extern Tcharttextures charttextures;
