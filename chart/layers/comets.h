// The asteroids and comets layers: every minor body computed for the chart's time, drawn as a star-like point
// whose brightness follows its magnitude; asteroids optionally with a diamond and their name; comets
// optionally as a diamond with their name and a tail line, or with a textured coma and tail whose sizes
// follow a brightness-driven model.
//
// The records are those of the databases (asteroidlist, cometlist) and those a situation file restored
// (situationasteroids, situationcomets), visited in that order; only shown records are drawn.
// Switches: minor_body_flags bit 1 comets as pictures, bit 2 comet symbols and names, bit 4 asteroid
// symbols and names; asteroids_to_deepsky_mag, comets_to_deepsky_mag limit the kinds to the deep-sky limit.
//
// Comet passes: 0 everything (screen); 1 everything but the textured coma and tail (print); 2 only the
// textured coma and tail (the print pre-pass under the stars).
#pragma once

struct Tminorbody;
struct Tcolourentry;

// Sizes (metres) of a comet's tail (length) and coma (radius) for absolute magnitude h, activity k and
// distance from the Sun rh (AU): mc = h + 2.5 k log10(rh);
//   tail = 10^((-0.0075 mc - 0.19) mc + 2.1) 1e9 (1 - 10^(-4 rh)) (1 - 10^(-2 rh)),
//   coma = 10^((-0.0033 mc - 0.07) mc + 3.25) 5e5 (1 - 10^(-2 rh)) (1 - 10^(-rh)), at least 1 % of the tail.
// A comet at the Sun (rh <= 1e-6 AU) or with values that give no finite size has neither.
struct Tcometsize {
  double tail = 0, coma = 0;
};
Tcometsize cometsize(double h, double k, double rh);

// The symbols at (x, y) in an entry's colour, as the layers draw them (screen: half-size 5; print: 10): the
// asteroid's diamond with a cross, the comet's diamond (its tail line follows the comet's geometry).
void drawasteroidsymbol(int x, int y, const Tcolourentry& colour);
void drawcometsymbol(int x, int y, const Tcolourentry& colour);

void drawasteroid(Tminorbody& body);
void drawasteroids();
void drawcomet(Tminorbody& body, int mode);
void drawcomets(int mode);
void asteroidsstage(int pass);
void cometsstage(int pass);
