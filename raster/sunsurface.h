// The synthetic Sun: a 2048 x 1024 equirectangular map of the photosphere with the sunspot groups that would
// plausibly show at the date's point of the 11-year cycle.
//
// Values of the map are 8-bit: 255 undisturbed photosphere, smaller darker (the Sun's palette, palette 9 of
// the body textures, turns them into colours). Longitude runs along x (a turn over the width), heliographic
// latitude along y.
//
// Which latitude band carries a group on a date, how old it is and how far it has drifted come from a fixed
// pseudo-random permutation (the spot sequence) and from the butterfly diagram "dati\butterfly.tga" (128 x 128,
// 8-bit: column = cycle phase x 128, row = latitude band, 64 the equator). Each group is a row of 20 spots
// (the images "dati\penumbra.tga" and "dati\umbra.tga" scaled and merged by minimum) whose sizes follow a
// life-cycle profile and whose places are perturbed by gradient noise; the group is distorted by a cached
// turbulence field and merged into the map by minimum. A band's group lies on the band's row (band h at row 8h,
// latitude (64 - h) x 180/128 degrees) and drifts in longitude at that latitude's rotation rate; its strength
// shapes it between a weak group (0) and a full one (1), a higher peak drawing a full group. The same date
// always gives the same Sun: the sequence is drawn once from a generator private to this module, started from
// a fixed state.
#pragma once

#include <cstdint>

#include "raster/texture.h"

// Fills the texture (allocating 2048 x 1024 8-bit pixels, log2 pitch 11, when it has none) with the
// photosphere and the spot groups of the Julian date. 0; -1 when memory runs out. Missing spot images leave a
// Sun without spots.
int makesuntexture(Ttexture& texture, double jd);

// The spot sequence's life phase 0..1 at a position (0 where no group lives).
double sunspotphase(double position);
// The strength of a group at a position for a threshold: max(0, peak height - threshold) / 0.1.
double sunspotpeak(double position, double threshold);
// The activity of latitude band `band` (0..127) at `cycles` solar cycles (the butterfly image / 750).
double butterflyactivity(double cycles, int band);

// Improved gradient noise at (x, y, z) (cubic fade), about -1..1.
double perlinnoise(double x, double y, double z);
// The integer form: coordinates and result in 1/256 units.
int perlinnoiseint(int x, int y, int z);

// Frees the spot sequence, images and work squares (the next call sets them up again).
void freesunsurface();
