// The deep-sky layer of the chart: galaxies, clusters and nebulae of the sector store drawn as faint
// pictures, outlines or type symbols with their labels.
#pragma once

#include "sky/deepskyfilter.h"

// The deep-sky visibility rule of the current frame, built from the display words and the chart's field
// (the object search under the pointer uses the same rule, so it finds what the layer draws).
Tdeepskyfilter framedeepskyfilter();
