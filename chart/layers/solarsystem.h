// The solar-system layers of the chart and the sky's light: the drawers of their stages (chart/frame/stages.h)
// and the services they take from layers that are built elsewhere.
//
//   chart/layers/skylight.h     the Sun and the Moon, the light of the frame, the corona, the Sun's flare
//   chart/layers/atmosphere.h   the sky's colour: palettes, glows, light pollution
//   chart/layers/planets.h      the bodies layer: points, symbols, terminator, limb, grid, names
//   chart/layers/orbits.h       the orbits of the planets and their satellites
//   chart/layers/comets.h       asteroids and comets
//   chart/layers/satellites.h   artificial satellites
//   chart/layers/surface.h      named surface features ("dati\surface.dat")
//   chart/layers/moonphase.h    the search for the Moon's phases
#pragma once

struct Tskyquad;

// Colour items (chart/view/colours.h) of these layers, by caption.
enum : int {
  colour_planetnames = 5,       // "Nomi pianeti"
  colour_asteroids = 26,        // "Asteroidi"
  colour_asteroidnames = 27,    // "Nomi asteroidi"
  colour_comets = 28,           // "Comete"
  colour_cometnames = 29,       // "Nomi comete"
  colour_comettails = 30,       // "Coda comete"
  colour_planetlimb = 32,       // "Bordo dei pianeti"
  colour_terminator = 33,       // "Terminatore"
  colour_planetgrid = 34,       // "Coordinate sui pianeti"
  colour_planetequator = 35,    // "Equatore pianeti"
  colour_orbits = 37,           // "Orbite dei pianeti"
  colour_satellites = 38,       // "Satelliti artificiali"
  colour_satellitenames = 39,   // "Nomi satelliti artificiali"
  colour_orbitsbelow = 41,      // "Orbite dei pianeti (sotto l'eclittica)"
  colour_nightlandscape = 43,   // "Illuminazione paesaggio notturno"
};

// Services of other layers; each stays empty (and its part is left out) until the layer that owns it
// installs it.
struct Tsolarsystemhooks {
  // The textured fill of the chart (sky-fixed textured polygons in the J2000 frame): the corona and the
  // comets' comae and tails.
  void (*drawskyquad)(const Tskyquad& quad) = nullptr;
  // The scale factor of an enlarged 3-D scene body this frame (1: true size).
  float (*magnification)(int scenebody) = nullptr;
  // The fourth byte (0..255) of the horizon panorama at the fractions u (azimuth) and t (altitude from the
  // zenith) of its width and height, interpolated; negative when no panorama is loaded.
  int (*panoramalevel)(double u, double t) = nullptr;
  // The alpha (0..255) with which the registered sky photographs are drawn this frame; 0 hides them (a
  // bright sky). Empty: 127.
  int (*backgroundimagealpha)() = nullptr;
  // The stars layer's value noise of twinkling (t seconds, a seed): about -2.44..2.44.
  double (*twinklenoise)(double t, int seed) = nullptr;
  // The stars layer's star disc of print mode: (x, y, brightness, red, green, blue) -> radius in device units.
  int (*printstardisc)(int x, int y, int brightness, int red, int green, int blue) = nullptr;

  void reset() { *this = Tsolarsystemhooks{}; }
};
extern Tsolarsystemhooks solarsystemhooks;

// Resets the state of every module above (the loaded palettes and surface features are freed).
void resetsolarsystemlayers();
