// Star discs: a brightness turned into a round light, for point-like objects of every layer (stars,
// planets and moons seen as points, asteroids and comets, the stars of background pictures, the printed
// legend).
//
// Brightness is an integer on an open linear scale: the stars layer passes 1000 x 0.2 x exp(0.0075 (limit -
// magnitude)) in print, 200 at the limiting magnitude.
//
// Frame buffer: the centre pixel takes up to 31 of the brightness, then anti-aliased additive rings of
// radius 1, 2, 3, ... take the rest as a budget, ring k at most 64 x 2^k - 1 of it at a weight of its share
// >> (k + 1): each ring can take twice the budget of the one inside it at half the weight per pixel, so the
// glow of a bright star spreads logarithmically (127 fills ring 1, 255 more ring 2, 511 more ring 3).
// Print (printmode set, the painter's print canvas): a filled disc of radius (ln brightness)^3 / 75 device
// units, at most printdiscmax, in a solid pen and brush of the colour.
//
// Both return the radius the caller offsets the object's label by (pixels or device units, at least 1).
#pragma once

// Largest printed disc radius (device units).
inline constexpr int printdiscmax = 35;

// One star in a colour (bytes 0..255). Frame buffer: the colour added to the centre pixel, each ring in
// (red w >> 8, green w >> 8, blue w >> 8) for its weight w. Returns the first ring not drawn (1 without
// rings). Print: the disc in the colour; returns trunc(r), or 1 when that is 0. A brightness of 1 or less has
// no printed disc (the logarithm would give none or a negative radius).
int drawstardisc(int x, int y, int brightness, int red, int green, int blue);
// One star whose colour is the ratio of three brightness values. Frame buffer: each channel first gives up
// to 31 to the centre pixel, then the three budgets fill the rings as above (ring k in each channel's share
// >> (k + 1)) while any is left. Print: the channels scaled so that the largest is 255 (rounded), the radius
// from the largest; on a light print background (two or more of its channels 128 or more) the smallest
// channel is taken off all three, so a white star prints black and a coloured one saturated; on a dark one
// the scaled colour is used as it is. All three 0 or less: nothing printed, radius 1.
int drawstardiscrgb(int x, int y, int red, int green, int blue);
// The printed radius of a brightness: (ln b)^3 / 75 limited to 0..printdiscmax (0 for b <= 1).
double printdiscradius(double brightness);
