// The solar-system body table: the 34 bodies the program draws and computes (the Sun, the planets, the
// Moon, the Earth-Moon barycentre and 22 planetary satellites), their fixed data and their state at the
// date of the last update, with the rotation models of the bodies and the satellites.
//
// Every position is in metres in the scene frame (J2000 equator, y to the pole) with the Sun at the origin.
// Each body also carries its position and orientation one second earlier, from which consumers take
// velocities and spins by difference. An orientation matrix O turns body-fixed coordinates into scene
// coordinates as v * O (x towards the prime meridian, y the north pole, z completing the body's axes).
//
// Rotation elements follow the IAU/IAG/COSPAR working group (report of 1994): right ascension and
// declination of the pole and the prime meridian W, with periodic terms for Neptune and the satellites.
// The W0 values of the table count from a point 90 degrees before the node of the body's equator on the
// J2000 equator (IAU W0 + 90 deg), as the orientation formula below expects.
//
// Everything runs on the user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/base/vecmath.h"
#include "core/solarsystem/observer.h"
#include "platform/status.h"

struct Tseries;

// Rows of bodytable, by name (plain ints: they index arrays and travel in files).
// The Sun, the planets, the Moon and the Earth-Moon barycentre (B).
inline constexpr int bodysun = 0, bodymercury = 1, bodyvenus = 2, bodyearth = 3, bodymars = 4, bodyjupiter = 5,
    bodysaturn = 6, bodyuranus = 7, bodyneptune = 8, bodypluto = 9, bodymoon = 10, bodybarycentre = 11;
// Saturn's satellites.
inline constexpr int bodymimas = 12, bodyenceladus = 13, bodytethys = 14, bodydione = 15, bodyrhea = 16,
    bodytitan = 17, bodyhyperion = 18, bodyiapetus = 19;
// Uranus's satellites.
inline constexpr int bodymiranda = 20, bodyariel = 21, bodyumbriel = 22, bodytitania = 23, bodyoberon = 24;
// Pluto's satellite.
inline constexpr int bodycharon = 25;
// The Galilean satellites.
inline constexpr int bodyio = 26, bodyeuropa = 27, bodyganymede = 28, bodycallisto = 29;
// The satellites of Mars.
inline constexpr int bodyphobos = 30, bodydeimos = 31;
// The satellites of Neptune.
inline constexpr int bodytriton = 32, bodynereid = 33;
inline constexpr int bodycount = bodynereid + 1;

// The satellite groups whose theories place them together: the planet and the first and last row.
struct Tmoongroup {
  int planet, first, last;
  constexpr bool holds(int row) const { return row >= first && row <= last; }
};
inline constexpr Tmoongroup marsmoongroup{bodymars, bodyphobos, bodydeimos};
inline constexpr Tmoongroup jupitermoongroup{bodyjupiter, bodyio, bodycallisto};
inline constexpr Tmoongroup saturnmoongroup{bodysaturn, bodymimas, bodyiapetus};
inline constexpr Tmoongroup uranusmoongroup{bodyuranus, bodymiranda, bodyoberon};
inline constexpr Tmoongroup neptunemoongroup{bodyneptune, bodytriton, bodynereid};

// The planet a satellite row belongs to (the Moon: the Earth; Charon: Pluto), or -1 for any other row.
constexpr int planetof(int row) {
  if (row == bodymoon) return bodyearth;
  if (row == bodycharon) return bodypluto;
  for (const Tmoongroup& g : {marsmoongroup, jupitermoongroup, saturnmoongroup, uranusmoongroup, neptunemoongroup})
    if (g.holds(row)) return g.planet;
  return -1;
}

struct Tbody {
  std::int32_t parent;           // the body it belongs to: 0 planets and barycentre, 11 the Moon, the planet
  const char* name;              // displayed name (UI text 42000 + index)
  double radius[3];              // metres: x (equatorial, to the prime meridian), y (polar), z (equatorial)
  double absolutemagnitude;      // magnitude at unit distances; the Sun: its magnitude at 1 AU
  std::int16_t magnitude;        // current magnitude, 1/100 mag; 9998 eclipsed, 9999 occulted
  std::int32_t colour[3];        // red, green, blue factors in thousandths (1000 neutral)
  const Tseries* series;         // theory of the planets Mercury to Pluto (the Earth: the barycentre series)
  T3dvector* position;           // scene frame, metres
  T3dvector* position1s;         // one second earlier
  T3x3matrix* orientation;       // body-fixed -> scene (v * orientation)
  T3x3matrix* orientation1s;     // one second earlier
  double rotation[6];            // alpha0 (deg), alpha rate (deg/century), delta0 (deg), delta rate
                                 // (deg/century), W0 (deg), W rate (deg/day)
  double polar[3];               // from the theory: longitude, latitude (radians), distance (AU); planets
                                 // heliocentric J2000 ecliptic, the Moon geocentric ecliptic of date
  std::int32_t primary;          // body whose distance decides whether this body's details are visible
  double orbitsize;              // metres; 0: details always visible
  std::int32_t detailsvisible;   // 1 or 0 (bodydetailsvisible)
  double surfacepressure;        // hPa
  double molarmass;              // kg/mol, of the atmosphere
  double surfacetemperature;     // degrees Celsius
  double gm;                     // m^3/s^2 (only for bodies that are some body's parent)
};

extern Tbody bodytable[bodycount];
// The fixed (file) names of the bodies, in table order: "Sole", "Mercurio", ... "Nereide".
extern const char* const bodyfixednames[bodycount];

// ---- The body table's run-time state ---------------------------------------------------------------------
// What the records of bodytable point at. It starts with zero positions and identity orientations; reset() puts
// that back (so does freebodytable). The names below it are references into it.
struct Tbodystate {
  T3dvector positions[bodycount], positions1s[bodycount];
  T3x3matrix orientations[bodycount], orientations1s[bodycount];
  // Jupiter's orientation (its table rotation, System II), and two orientations with the rotation of System I
  // (157.1 + 877.9 d deg) and of System III (374.95 + 870.536 d deg) in place of W (d days from J2000).
  T3x3matrix jupitermatrices[3];

  void reset();
};
extern Tbodystate bodystate;
inline T3x3matrix (&jupitermatrices)[3] = bodystate.jupitermatrices;

// ---- Operations ----------------------------------------------------------------------------------------------

// Recomputes body `row` (0 to 10) at jdtt (TT): position, position one second earlier, orientation and its
// value one second earlier, the polar fields of the planets and the Moon, and the details flag. The Earth
// and the Moon also update the barycentre (body 11). Needs the frames of the same date (calcframesfor).
void updatebody(double jdtt, int row);
// Recomputes the whole table at jdtt: the observer's body first, then bodies 0 to 10, the satellite groups
// whose details are visible (or whose member carries the observer), Charon and the satellites' rotations.
void updatesolarsystem(double jdtt);
// Bodies 0 to 10 of the table that `rows` selects (bit r for row r) at jdtt, in the order updatesolarsystem
// takes them (the observer's body first, then by row); the satellites are left alone. updatesolarsystem runs
// it with every row before the satellite groups.
inline constexpr unsigned allplanetrows = (1u << (bodymoon + 1)) - 1;  // rows 0 to 10
void updatebodies(double jdtt, unsigned rows);
// Positions of the satellites of `planet` (4 Mars, 5 Jupiter, 6 Saturn, 7 Uranus, 8 Neptune) at jdtt by the
// group's theory, from the planet's record as it stands (the light-time pass of the sky update hands it the
// planet at the retarded date); the rotation models are left alone. Other planets: nothing.
void updatesatellitepositions(int planet, double jdtt);
// Charon's position (a circular orbit about Pluto) and orientation at jdtt.
void updatecharon(double jdtt);

// 1 when the details of body `row` (its orbit about its primary) are large enough to see in the chart,
// seen from the observer; always 1 for the Sun, bodies with orbit size 0 and the observer's own body.
int bodydetailsvisible(int row);
// 1 when observer_body is a satellite of `planet` (10 -> 3; 12-19 -> 6; 20-24 -> 7; 25 -> 9; 26-29 -> 5;
// 30-31 -> 4; 32-33 -> 8).
int observeronmoonof(int planet);

// Orientation matrices now and one second earlier of a satellite group, from the members' elements and the
// periodic terms of the 1994 rotation models.
void rotatesaturnmoons(double jdtt);
void rotateuranusmoons(double jdtt);
void rotategalileans(double jdtt);
void rotatemarsmoons(double jdtt);
void rotateneptunemoons(double jdtt);

// Orientation of body `row` from its rotation elements at jdtt, with the periodic corrections (degrees) to
// alpha, delta and W: v * matrix turns body-fixed coordinates into scene coordinates.
T3x3matrix rotationmatrix(int row, double jdtt, double dalpha_deg, double ddelta_deg, double dw_deg);

// A site's offset from the centre of `body` in the body's axes (metres; v * orientation turns it into the
// scene frame): latitude geodetic on the body's ellipsoid and longitude east negative (radians), height above
// the surface (metres). On a body without size the offset is the height along the site's direction.
T3dvector bodysiteoffset(const Tbody& body, double latitude, double longitude, double height);
// The body-fixed unit vector of latitude phi and longitude lambda (radians, east negative):
// (cos phi cos lambda, sin phi, -cos phi sin lambda).
T3dvector sitedirection(double phi, double lambda);

// Copies `name` into dst (dstsize bytes, always NUL-terminated); when it equals the displayed name of a
// body, dst receives the body's fixed name instead.
void canonicalbodyname(char* dst, std::size_t dstsize, const char* name);
// Index of the body's 3-D scene body: the index itself for 0-17, index - 1 for 19-33, negative for
// Hyperion (18) and beyond 33.
int bodymodelindex(int body);
// The body of a 3-D scene body (bodymodelindex's inverse), negative beyond the last.
int bodyofmodelindex(int index);

// Reads the periodic terms of the satellite rotation models (dati\satrot94.txt). Success, or the failure
// with the file, the line and the reason: code -1 when the file is missing, -2 when it is malformed, after
// posting "Errore nel caricamento <file> <line>" (UI text 40402). Until it succeeds the satellites turn
// without periodic terms.
Tstatus loadrotationterms();
// 1 once the terms are loaded.
int rotationtermsloaded();

// Puts the run-time state of every record back to its start-up values (zero vectors, identity matrices,
// magnitudes and flags cleared). The vectors and matrices live for the whole run.
void freebodytable();
