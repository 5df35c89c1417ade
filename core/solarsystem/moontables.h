// The published series of the Galilean and Uranian satellite theories, compiled into the program from the
// text tables in core/data/ by the build step core/gen/moontablegen.cpp.
#pragma once

#include <cstdint>

// ---- Galilean satellites: Lieske's theory in Meeus's abridged series (Astronomical Algorithms, 1991) -------

// Series of a Galilean term.
enum Tgalileanseries : std::int8_t { galilean_sigma = 0, galilean_tanb = 1, galilean_rho = 2 };

// Argument slots of the multipliers, in table order: mean longitudes l1..l4, true longitudes L1..L4 (only
// in tan B), perijoves p1..p4, nodes w1..w4, psi, G, G', Pi, Phi_lambda.
inline constexpr int galileanargumentcount = 21;

struct Tgalileanterm {
  std::int8_t satellite;  // 0 Io, 1 Europa, 2 Ganymede, 3 Callisto
  Tgalileanseries series;
  double amplitude;       // sigma: degrees; tan B and rho: dimensionless
  std::int8_t multipliers[galileanargumentcount];
  double sigmascale;      // times the satellite's own sigma (degrees) in the argument; 0 in most terms
  double phasedegrees;    // fixed phase added to the argument
};
inline constexpr int galileantermcount = 237;
extern const Tgalileanterm galileanterms[galileantermcount];

// ---- Uranian satellites: GUST86 (Laskar & Jacobson 1987) ------------------------------------------------------

// Element of a GUST86 term.
enum Tgust86element : std::int8_t {
  gust86_n0 = 0,    // constant of the mean motion N, rad/day
  gust86_n = 1,     // N += A cos(arg), rad/day
  gust86_l0 = 2,    // constant of the mean longitude L, rad
  gust86_l1 = 3,    // L += A t, rad/day
  gust86_l = 4,     // L += A sin(arg), rad
  gust86_z = 5,     // k += A cos(arg), h += A sin(arg)
  gust86_zeta = 6,  // q += A cos(arg), p += A sin(arg)
};

// Argument slots: the mean longitudes lambda1..5, the secular angles E1..5 and I1..5.
inline constexpr int gust86argumentcount = 15;

struct Tgust86term {
  std::int8_t satellite;  // 0 Miranda, 1 Ariel, 2 Umbriel, 3 Titania, 4 Oberon
  Tgust86element element;
  double amplitude;       // in the element's unit (the table's 1e-6 units already applied)
  std::int8_t multipliers[gust86argumentcount];
};
inline constexpr int gust86termcount = 211;
extern const Tgust86term gust86terms[gust86termcount];
