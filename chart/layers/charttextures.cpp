// Textures of the chart's own layers.
#include "chart/layers/charttextures.h"

Tcharttextures charttextures;
