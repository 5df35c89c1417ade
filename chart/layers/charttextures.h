// Textures of the chart's own layers, read by the start-up loader (chart/startup/loader.h); a texture without
// pixels leaves its layer off.
#pragma once

#include "raster/texture.h"

struct Tcharttextures {
  Ttexture galaxy, planetary, nebula;  // deep-sky symbols: "dati\\galaxy.tga", "dati\\planetary.tga", "dati\\nebula.tga"
  Ttexture corona;                     // "dati\\corona.tga"
  Ttexture coma, tail;                 // comets: "dati\\comatext.tga", "dati\\tailtext.tga"
};
extern Tcharttextures charttextures;
