// The solar-system body table and the rotation models.
//
// Contents
//   1. Fixed data of the 34 bodies and their state
//   2. Rotation from the elements, the satellites' periodic terms and their loader
//   3. Body updates, Charon and the whole-table update
//   4. Details visibility, names and model indexes
#include "core/solarsystem/bodies.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/datafiles.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/ephemerides.h"
#include "core/solarsystem/moons.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "platform/platform.h"

// ---- 1. Fixed data of the 34 bodies and their state ------------------------------------------------------------

namespace {

constexpr double deg_rad = 0.017453292519943295;
// A rate multiplier rather than a duration: taking it from a T in Julian centuries moves that T
// back by one second.
constexpr double percentury_persecond = 3.168808781402895e-10;  // 1 / (36525 * 86400)
constexpr double day_per_second = 1.0 / 86400.0;
constexpr double j2000_jd = 2451545.0;
constexpr double moonmassfraction = 1.0 / (1.0 + 81.300585);  // Moon / (Earth + Moon)

// Being constexpr, it lets bodystate be filled at compile time. The empty braces zero the
// positions, and the matrices then need identity set by hand, because an all-zero matrix would
// collapse whatever is multiplied by it.
constexpr Tbodystate initialbodystate() {
  Tbodystate state{};
  constexpr T3x3matrix identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
  for (int i = 0; i < bodycount; ++i) state.orientations[i] = state.orientations1s[i] = identity;
  for (auto& m : state.jupitermatrices) m = identity;
  return state;
}

}  // namespace

// Indexed by bodytable row, so the order must follow the table. These names do not change with the
// UI texts, which is why canonicalbodyname gives them back.
constexpr const char* const bodyfixednames[bodycount] = {
    "Sole",     "Mercurio", "Venere",  "Terra",   "Marte",    "Giove",    "Saturno", "Urano",    "Nettuno",
    "Plutone",  "Luna",     "B",       "Mima",    "Encelado", "Teti",     "Dione",   "Rea",      "Titano",
    "Iperione", "Giapeto",  "Miranda", "Ariel",   "Umbriel",  "Titania",  "Oberon",  "Caronte",  "Io",
    "Europa",   "Ganimede", "Callisto", "Phobos", "Deimos",   "Tritone",  "Nereide"};

namespace {

// The displayed name of body i: its UI text, or its fixed name when the text is missing.
constexpr const char* displayname(int i) {
  // It must stay usable in a constant expression, since the constinit bodytable calls it for each
  // row.
  return uistringlength(ui::bodynames + i) > 0 ? uistring(ui::bodynames + i) : bodyfixednames[i];
}

}  // namespace

// With constinit the state is ready before dynamic initialisation starts, so a constructor of
// another static object already finds valid matrices here.
constinit Tbodystate bodystate = initialbodystate();

// Assigns the values in place. The addresses stay the same, so the pointers that bodytable holds
// into this object remain valid.
void Tbodystate::reset() { *this = initialbodystate(); }

// Expands to the four state pointers of row i in the order that Tbody expects: position, position
// one second earlier, orientation, orientation one second earlier. The index given must equal the
// row's place in the table, or two bodies would share one state.
#define BODYSTATE(i) \
  &bodystate.positions[i], &bodystate.positions1s[i], &bodystate.orientations[i], &bodystate.orientations1s[i]
// parent, name, radii, absolute magnitude, magnitude, colour, series, state, rotation elements, polar,
// primary, orbit size, details, pressure, molar mass, temperature, GM.
constinit Tbody bodytable[bodycount] = {
    {0, displayname(0), {696000000, 696000000, 696000000}, -26.78, 0, {1060, 1060, 880}, nullptr, BODYSTATE(0),
     {286.13, 0, 63.87, 0, 174.1, 14.1844}, {0, 0, 0}, 0, 0, 0, 0, 1, 5500, 1.3271244e20},
    {0, displayname(1), {2439000, 2439000, 2439000}, -0.42, 0, {1050, 1000, 950}, &mercuryseries, BODYSTATE(1),
     {281.01, -0.033, 61.45, -0.005, 419.68, 6.1385025}, {0, 0, 0}, 0, 4.48793612e10, 0, 0, 1, 0, 0},
    {0, displayname(2), {6051000, 6051000, 6051000}, -4.4, 0, {1050, 1050, 900}, &venusseries, BODYSTATE(2),
     {272.76, 0, 67.16, 0, 250.2, -1.4813688}, {0, 0, 0}, 0, 1.047185095e11, 0, 90000, 0.0434, 450, 0},
    {0, displayname(3), {6378137, 6356755, 6378137}, -3.86, 0, {650, 1050, 1300}, &embseries, BODYSTATE(3),
     {0, -0.641, 90, -0.557, 190.16, 360.9856235}, {0, 0, 0}, 0, 1.495978707e11, 0, 1013, 0.0288, 25, 0},
    {0, displayname(4), {3393000, 3375000, 3393000}, -1.52, 0, {1500, 1100, 400}, &marsseries, BODYSTATE(4),
     {317.681, -0.108, 52.886, -0.061, 266.901, 350.891983}, {0, 0, 0}, 0, 2.24396806e11, 0, 8, 0.044, -40,
     4.2828314e13},
    {0, displayname(5), {71492000, 66852000, 71492000}, -9.4, 0, {1300, 1150, 550}, &jupiterseries, BODYSTATE(5),
     {268.05, -0.009, 64.49, 0.003, 133.3, 870.27}, {0, 0, 0}, 0, 7.779089274e11, 0, 1000, 0.0023, -120,
     1.26686537e17},
    {0, displayname(6), {60268000, 54362000, 60268000}, -8.88, 0, {1300, 1300, 400}, &saturnseries, BODYSTATE(6),
     {40.589, -0.0036, 83.537, -0.004, 128.9, 810.7939024}, {0, 0, 0}, 0, 1.421179771e12, 0, 1000, 0.00203, -140,
     3.79312e16},
    {0, displayname(7), {25559000, 24974000, 25559000}, -7.19, 0, {400, 1450, 1150}, &uranusseries, BODYSTATE(7),
     {257.311, 0, -15.175, 0, 293.81, -501.1600928}, {0, 0, 0}, 0, 2.872279117e12, 0, 1000, 0.0026, -200,
     5.7939393e15},
    {0, displayname(8), {24764000, 24343000, 24764000}, -6.87, 0, {400, 1150, 1450}, &neptuneseries, BODYSTATE(8),
     {299.36, 0, 43.46, 0, 343.18, 536.3128492}, {0, 0, 0}, 0, 4.48793612e12, 0, 1000, 0.0026, -200, 6.835107e15},
    {0, displayname(9), {1195000, 1195000, 1195000}, -1, 0, {1000, 1000, 1000}, &plutoseries, BODYSTATE(9),
     {313.02, 0, 9.09, 0, 326.77, -56.3623195}, {0, 0, 0}, 0, 5.983914826e12, 0, 0, 0.025, -230, 9.815e11},
    {11, displayname(10), {1737400, 1737400, 1737400}, 0.21, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(10),
     {0, 0, 0, 0, 0, 0}, {0, 0, 0}, 3, 380000000, 0, 0, 1, 0, 0},
    {0, displayname(11), {0, 0, 0}, 0, 0, {0, 0, 0}, nullptr, BODYSTATE(11), {0, 0, 0, 0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, 1, 0,
     3.82e14},
    {6, displayname(12), {209100, 191400, 196200}, 3.35, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(12),
     {40.66, -0.036, 83.52, -0.004, 427.46, 381.994555}, {0, 0, 0}, 6, 180000000, 0, 0, 1, 0, 0},
    {6, displayname(13), {256300, 244600, 247300}, 2.15, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(13),
     {40.66, -0.036, 83.52, -0.004, 92.82, 262.7318996}, {0, 0, 0}, 6, 230000000, 0, 0, 1, 0, 0},
    {6, displayname(14), {535600, 525800, 528200}, 0.75, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(14),
     {40.66, -0.036, 83.52, -0.004, 100.45, 190.6979085}, {0, 0, 0}, 6, 290000000, 0, 0, 1, 0, 0},
    {6, displayname(15), {560000, 560000, 560000}, 0.85, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(15),
     {40.66, -0.036, 83.52, -0.004, 447, 131.5349316}, {0, 0, 0}, 6, 370000000, 0, 0, 1, 0, 0},
    {6, displayname(16), {764000, 764000, 764000}, 0.15, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(16),
     {40.38, -0.036, 83.55, -0.004, 325.16, 79.6900478}, {0, 0, 0}, 6, 520000000, 0, 0, 1, 0, 0},
    {6, displayname(17), {2575000, 2575000, 2575000}, -1.25, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(17),
     {36.41, -0.036, 83.94, -0.004, 279.64, 22.5769768}, {0, 0, 0}, 6, 1200000000, 0, 1600, 0.028, -179, 0},
    {6, displayname(18), {180000, 112500, 140000}, 4.65, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(18),
     {0, 0, 90, 0, 0, 0}, {0, 0, 0}, 6, 1450000000, 0, 0, 1, 0, 0},
    {6, displayname(19), {718000, 718000, 718000}, 1.5, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(19),
     {318.16, -3.949, 75.03, -1.143, 440.2, 4.5379572}, {0, 0, 0}, 6, 3500000000, 0, 0, 1, 0, 0},
    {7, displayname(20), {240400, 232900, 234200}, 3.78, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(20),
     {257.43, 0, -15.08, 0, 120.7, -254.6906892}, {0, 0, 0}, 7, 120000000, 0, 0, 1, 0, 0},
    {7, displayname(21), {581100, 577700, 577900}, 1.68, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(21),
     {257.43, 0, -15.1, 0, 246.22, -142.8356681}, {0, 0, 0}, 7, 190000000, 0, 0, 1, 0, 0},
    {7, displayname(22), {584700, 584700, 584700}, 2.58, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(22),
     {257.43, 0, -15.1, 0, 198.05, -86.8688923}, {0, 0, 0}, 7, 260000000, 0, 0, 1, 0, 0},
    {7, displayname(23), {788900, 788900, 788900}, 1.18, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(23),
     {257.43, 0, -15.1, 0, 167.74, -41.3514316}, {0, 0, 0}, 7, 430000000, 0, 0, 1, 0, 0},
    {7, displayname(24), {761400, 761400, 761400}, 1.48, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(24),
     {257.43, 0, -15.1, 0, 96.77, -26.7394932}, {0, 0, 0}, 7, 580000000, 0, 0, 1, 0, 0},
    {9, displayname(25), {593000, 593000, 593000}, 0.89, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(25),
     {313.02, 0, 9.09, 0, 146.77, -56.3623195}, {0, 0, 0}, 9, 19000000, 0, 0, 1, 0, 0},
    {5, displayname(26), {1830000, 1815300, 1818700}, -1.5, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(26),
     {268.05, -0.009, 64.5, 0.003, 290.39, 203.4889538}, {0, 0, 0}, 5, 430000000, 0, 0, 1, 0, 0},
    {5, displayname(27), {1565000, 1565000, 1565000}, -1.41, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(27),
     {268.08, -0.009, 64.51, 0.003, 125.67, 101.3747235}, {0, 0, 0}, 5, 680000000, 0, 0, 1, 0, 0},
    {5, displayname(28), {2634000, 2634000, 2634000}, -2.09, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(28),
     {268.2, -0.009, 64.57, 0.003, 134.04, 50.3176081}, {0, 0, 0}, 5, 1100000000, 0, 0, 1, 0, 0},
    {5, displayname(29), {2403000, 2403000, 2403000}, -1.05, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(29),
     {268.72, -0.009, 64.83, 0.003, 349.73, 21.5710715}, {0, 0, 0}, 5, 1900000000, 0, 0, 1, 0, 0},
    {4, displayname(30), {13400, 9200, 11200}, 12.1, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(30),
     {317.68, -0.108, 52.9, -0.061, 125.06, 1128.844585}, {0, 0, 0}, 4, 10000000, 0, 0, 1, 0, 0},
    {4, displayname(31), {7500, 6100, 5200}, 13.2, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(31),
     {316.65, -0.108, 53.52, -0.061, 169.41, 285.161897}, {0, 0, 0}, 4, 25000000, 0, 0, 1, 0, 0},
    {8, displayname(32), {1352600, 1352600, 1352600}, -1.01, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(32),
     {299.36, 0, 41.17, 0, 386.53, -61.2572637}, {0, 0, 0}, 8, 380000000, 0, 0, 1, 0, 0},
    {8, displayname(33), {170000, 170000, 170000}, 3.99, 0, {1000, 1000, 1000}, nullptr, BODYSTATE(33),
     {270.203984, 0, 69.1543762, 0, 523.491401, 0.99962408}, {0, 0, 0}, 8, 1e10, 0, 0, 1, 0, 0},
};
#undef BODYSTATE


// Brings the changing part of the table back to its start: state values, pointers into bodystate,
// magnitude, visibility and polar values. Names, radii and rotation elements are left alone, and
// so are the loaded satellite terms, which rotationtermsloaded still reports afterwards.
void freebodytable() {
  for (int i = 0; i < bodycount; ++i) {
    bodystate.positions[i] = bodystate.positions1s[i] = {0, 0, 0};
    bodystate.orientations[i] = bodystate.orientations1s[i] = identitymatrix;
    Tbody& b = bodytable[i];
    b.position = &bodystate.positions[i];
    b.position1s = &bodystate.positions1s[i];
    b.orientation = &bodystate.orientations[i];
    b.orientation1s = &bodystate.orientations1s[i];
    b.magnitude = 0;
    b.detailsvisible = 0;
    b.polar[0] = b.polar[1] = b.polar[2] = 0;
  }
  for (auto& m : jupitermatrices) m = identitymatrix;
  freeephemeris();
}

namespace {


// ---- 2. Rotation from the elements ---------------------------------------------------------------------------

// The two rotation patterns of the element formula (radians).
T3x3matrix rotY(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {c, 0, -s, 0, 1, 0, s, 0, c};
}
// A turn by 90 degrees minus d, written with sine and cosine swapped. For d = 90 degrees it gives
// s = 1 and c = 0, the identity, so a pole at declination 90 adds no tilt.
T3x3matrix rotZdelta(double d) {
  const double c = std::cos(d), s = std::sin(d);
  return {s, c, 0, -c, s, 0, 0, 0, 1};
}

// Orientation for alpha, delta and W in degrees: Ry(W) * Zdelta * Ry(alpha) in the library's product order.
T3x3matrix elementsmatrix(double alpha_deg, double delta_deg, double w_deg) {
  // The angles need not be reduced to 0..360, since only their sines and cosines are used. W in
  // particular grows to many turns.
  return rotY(w_deg * deg_rad) * rotZdelta(delta_deg * deg_rad) * rotY(alpha_deg * deg_rad);
}

// Periodic-term arguments of the satellite models (constant + rate T degrees, T Julian centuries) and the
// terms, read from dati\satrot94.txt.
struct Trotationargument {
  std::string name;
  double constant_deg, rate_degpercentury;
};
struct Trotationterm {
  int body;       // bodytable row
  int quantity;   // 0 alpha (sin), 1 delta (cos), 2 W (sin)
  // Resolved from the name while loading, so it is valid only together with the argument list read
  // in the same load.
  int argument;   // index into the argument list
  int multiple;   // 1 or 2
  double amplitude_deg;
};
// Replaced together with rotationterms, and only after a whole file has passed its checks, so the
// indexes in the terms always fit this list.
std::vector<Trotationargument> rotationarguments;
std::vector<Trotationterm> rotationterms;
// Becomes 1 after a complete load. A later load that fails leaves it at 1, with the earlier lists
// still in use.
int rotationloaded = 0;

// Periodic corrections (degrees) to alpha, delta and W of body `row` at T (Julian centuries) from the table.
void satelliteterms(int row, double T, double out[3]) {
  // Clears the output, so this has to run before fixedterms, which only adds to it. With no table
  // loaded the corrections simply stay 0.
  out[0] = out[1] = out[2] = 0;
  for (const auto& t : rotationterms) {
    if (t.body != row) continue;
    const auto& a = rotationarguments[static_cast<std::size_t>(t.argument)];
    // The multiple applies to the whole argument, constant included. With constant 10, rate 100, T
    // = 0.1 and multiple 2 the angle is 2 * (10 + 10) = 40 degrees.
    const double arg = t.multiple * (a.constant_deg + a.rate_degpercentury * T) * deg_rad;
    // Declination takes the cosine, while right ascension and W take the sine. The quantity is
    // used as an index without a check here, because the loader lets only 0, 1 and 2 through.
    out[t.quantity] += t.amplitude_deg * (t.quantity == 1 ? std::cos(arg) : std::sin(arg));
  }
}

// Periodic corrections for Phobos (30), Triton (32) and Neptune (8), as the 1994 report gives them.
void fixedterms(int row, double d, double T, double out[3]) {
  // These rows get their terms from the code, on top of any the table file holds for them. Mind
  // the units: d counts days and T counts Julian centuries.
  if (row == 30) {
    const double m1 = (169.51 - 0.435764 * d) * deg_rad;
    const double m2 = (192.93 + 1128.40967 * d + 8.864 * T * T) * deg_rad;
    out[0] += 1.79 * std::sin(m1);
    out[1] -= 1.08 * std::cos(m1);
    // The T * T part is a steady drift and not a periodic term: at T = 0.1 it adds 0.08864 degrees
    // to W.
    out[2] += 8.864 * T * T - 1.42 * std::sin(m1) - 0.78 * std::sin(m2);
  } else if (row == 8) {
    const double n = (357.85 + 52.316 * T) * deg_rad;
    out[0] += 0.7 * std::sin(n);
    out[1] -= 0.51 * std::cos(n);
    out[2] -= 0.48 * std::sin(n);
  } else if (row == 32) {
    // Element k belongs to the harmonic (k + 1) * n7. The zeros closing the declination list only
    // keep the three arrays the same length for the shared loop.
    static const double ra[9] = {-32.35, -6.28, -2.08, -0.74, -0.28, -0.11, -0.07, -0.02, -0.01};
    static const double dec[9] = {22.55, 2.10, 0.55, 0.16, 0.05, 0.02, 0.01, 0, 0};
    static const double pm[9] = {22.25, 6.73, 2.05, 0.74, 0.28, 0.11, 0.05, 0.02, 0.01};
    const double n7 = (177.85 + 52.316 * T) * deg_rad;
    // Smallest terms first.
    for (int k = 8; k >= 0; --k) {
      const double s = std::sin((k + 1) * n7), c = std::cos((k + 1) * n7);
      out[0] += ra[k] * s;
      out[1] += dec[k] * c;
      out[2] += pm[k] * s;
    }
  }
}

// Orientation of `row` now and one second earlier, periodic terms included.
void rotatebody(int row, double jdtt) {
  // Step 0 is the moment itself and step 1 the moment one second before. Both run the full model,
  // so the pair shows the body's real turn over that second.
  for (int step = 0; step < 2; ++step) {
    // The second is taken off after the large epoch has been subtracted. A Julian date near
    // 2451545 resolves only about 40 microseconds in a double, while the small difference d keeps
    // far more digits.
    const double d = jdtt - j2000_jd - step * day_per_second;
    const double T = (jdtt - j2000_jd) / 36525.0 - step * percentury_persecond;
    double extra[3];
    // The order matters: satelliteterms sets all three corrections, then fixedterms adds to them.
    satelliteterms(row, T, extra);
    fixedterms(row, d, T, extra);
    // Six numbers in degrees: alpha and its rate, delta and its rate, W and its rate. The first
    // two rates are per century and multiply T, the last is per day and multiplies d. For Mars at
    // d = 1, W is 266.901 + 350.891983 = 617.792983.
    const double* e = bodytable[row].rotation;
    const T3x3matrix m =
        elementsmatrix(e[0] + e[1] * T + extra[0], e[2] + e[3] * T + extra[1], e[4] + e[5] * d + extra[2]);
    *(step ? bodytable[row].orientation1s : bodytable[row].orientation) = m;
  }
}

// bodytable row of a satellite named in the rotation table.
int satelliterow(const std::string& name) {
  // Kept in bodytable order from row 12 to row 33, so that the position in the list gives the row:
  // "io" is entry 14 and therefore row 26. A satellite moved in the table must move here too.
  static const char* const names[] = {"mimas", "enceladus", "tethys", "dione",   "rhea",    "titan",    "hyperion",
                                      "iapetus", "miranda", "ariel",   "umbriel", "titania", "oberon",   "charon",
                                      "io",      "europa",   "ganymede", "callisto", "phobos", "deimos", "triton",
                                      "nereid"};
  for (int i = 0; i < 22; ++i)
    if (name == names[i]) return 12 + i;
  // Planets and names in another letter case end here as well, and the loader then rejects the
  // line.
  return -1;
}

}  // namespace

// Uses the plain elements plus the offsets the caller passes, in degrees. Unlike rotatebody it
// adds no periodic terms and stores nothing in the table.
T3x3matrix rotationmatrix(int row, double jdtt, double dalpha_deg, double ddelta_deg, double dw_deg) {
  const double d = jdtt - j2000_jd, T = d / 36525.0;
  const double* e = bodytable[row].rotation;
  return elementsmatrix(e[0] + e[1] * T + dalpha_deg, e[2] + e[3] * T + ddelta_deg, e[4] + e[5] * d + dw_deg);
}

// Reads into local lists and swaps them in only at the end, so a failure at any point keeps the
// terms already in use. Code -1 stands for trouble opening or reading the file, -2 for content
// that does not fit the format.
Tstatus loadrotationterms() {
  static const char* const name = "dati\\satrot94.txt";
  std::vector<Trotationargument> args;
  std::vector<Trotationterm> terms;
  int line = 0;
  std::FILE* f = opendatafile(name, "rb");
  // Remembered separately because f is also null after a normal close. Without it, a damaged file
  // reported after closing would be taken for a missing one.
  const bool found = f != nullptr;
  // Closes the file while it is open, then reports.
  auto fail = [&](int code, const std::string& why) {
    // Safe to reach from any point, since f is set to null whenever the file has been closed and
    // so is never closed twice.
    if (f) std::fclose(f);
    f = nullptr;
    Tstatus status = Tstatus::failure(code, std::string(name) + " line " + std::to_string(line) + ": " + why);
    std::fprintf(stderr, "%s\n", status.message.c_str());
    // Told once a run, however often the terms are asked for again.
    platform::postfilenotice(name, found ? platform::Tfileproblem::damaged : platform::Tfileproblem::missing,
                             loaderrormessage(name, line));
    return status;
  };
  if (!f) return fail(-1, "cannot open the file");
  // Sections "[arguments] count=N" and "[terms] count=N"; '#' lines are comments.
  int section = 0;
  // Indexed by section number. Starting at -1 makes a file without one of the sections fail the
  // final count check, as no list has -1 entries.
  long expected[3] = {0, -1, -1};
  char buffer[512];
  bool toolong = false;
  while (std::fgets(buffer, sizeof buffer, f)) {
    ++line;
    // No newline before the end of the file means that the line did not fit into the buffer. A
    // short last line without a newline passes, because fgets has then reached the end of the
    // file.
    if (!std::strchr(buffer, '\n') && !std::feof(f)) {
      toolong = true;
      break;
    }
    char first[64] = "";
    // Blank lines yield no word and are skipped together with the comments, but they still count
    // in the line number used for messages.
    if (std::sscanf(buffer, "%63s", first) != 1 || first[0] == '#') continue;
    if (first[0] == '[') {
      long count = -1;
      const char* eq = std::strstr(buffer, "count=");
      if (eq) count = std::strtol(eq + 6, nullptr, 10);
      if (!std::strcmp(first, "[arguments]")) section = 1;
      else if (!std::strcmp(first, "[terms]")) section = 2;
      else return fail(-2, std::string("unknown section ") + first);
      // A header without "count=" keeps count at -1 and fails here. Zero is accepted and stands
      // for an empty section.
      if (count < 0 || count > 1000) return fail(-2, "section without a valid count=");
      expected[section] = count;
      continue;
    }
    char word[4][64];
    double value = 0, rate = 0;
    if (section == 1) {
      char extra[2];
      // The extra field catches text after the last number: it would make sscanf return 4 instead
      // of 3. The isfinite tests are needed because %lf also accepts words such as "nan" and
      // "inf".
      if (std::sscanf(buffer, "%63s %lf %lf %1s", word[0], &value, &rate, extra) != 3 || !std::isfinite(value) ||
          !std::isfinite(rate))
        return fail(-2, "argument line must be: name constant rate");
      args.push_back({word[0], value, rate});
    } else if (section == 2) {
      // Read only to check that the line has a number in this place. The row comes from the body's
      // name.
      int naif = 0;
      char extra[2];
      if (std::sscanf(buffer, "%63s %d %63s %63s %lf %1s", word[0], &naif, word[1], word[2], &value, extra) != 5 ||
          !std::isfinite(value))
        return fail(-2, "term line must be: body id quantity argument amplitude");
      Trotationterm t{};
      t.body = satelliterow(word[0]);
      const std::string q = word[1];
      // The value doubles as the index into the corrections of satelliteterms: 0 alpha, 1 delta, 2
      // W.
      t.quantity = q == "ra" ? 0 : q == "dec" ? 1 : q == "pm" ? 2 : -1;
      std::string a = word[2];
      t.multiple = 1;
      // A leading 2 asks for twice the argument: "2N" becomes multiple 2 of the argument "N". The
      // size test keeps an argument named just "2" intact.
      if (a.size() > 1 && a[0] == '2') t.multiple = 2, a = a.substr(1);
      t.argument = -1;
      // Only arguments read so far can be found, so their section must stand before the terms in
      // the file. If a name occurs twice, the later entry wins.
      for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i].name == a) t.argument = static_cast<int>(i);
      t.amplitude_deg = value;
      // This check is what allows satelliteterms to index without testing.
      if (t.body < 0 || t.quantity < 0 || t.argument < 0) return fail(-2, "unknown body, quantity or argument");
      terms.push_back(t);
    } else {
      return fail(-2, "data before the first section");
    }
  }
  // Asked before fclose, since the stream may not be used after it. A read error ends the fgets
  // loop just as the end of the file does, so only this tells them apart.
  const bool readerror = std::ferror(f) != 0;
  std::fclose(f);
  f = nullptr;
  // Reported while line still holds the number of the line that was too long.
  if (toolong) return fail(-2, "line too long");
  if (readerror) return fail(-1, "read error");
  line = 0;
  // Catches a file cut off between two lines, where each line read so far was valid.
  if (expected[1] != static_cast<long>(args.size()) || expected[2] != static_cast<long>(terms.size()))
    return fail(-2, "the counts of the sections do not match their lines");
  rotationarguments = std::move(args);
  rotationterms = std::move(terms);
  rotationloaded = 1;
  return Tstatus::success();
}

int rotationtermsloaded() { return rotationloaded; }

namespace {
// The last row of a group is included. Both orientations of each member are written, and the
// positions are not touched.
void rotategroup(const Tmoongroup& group, double jdtt) {
  for (int row = group.first; row <= group.last; ++row) rotatebody(row, jdtt);
}
}  // namespace

void rotatesaturnmoons(double jdtt) { rotategroup(saturnmoongroup, jdtt); }
void rotateuranusmoons(double jdtt) { rotategroup(uranusmoongroup, jdtt); }
void rotategalileans(double jdtt) { rotategroup(jupitermoongroup, jdtt); }
void rotatemarsmoons(double jdtt) { rotategroup(marsmoongroup, jdtt); }
void rotateneptunemoons(double jdtt) { rotategroup(neptunemoongroup, jdtt); }

// ---- 3. Body updates, Charon and the whole-table update ---------------------------------------------------

void updatebody(double jdtt, int row) {
  Tbody& b = bodytable[row];
  // Evaluated before the new position is worked out, so it rests on the positions as they stand at
  // this moment.
  b.detailsvisible = bodydetailsvisible(row);
  if (row == bodyearth || row == bodymoon) {
    // The stored dates let the Earth and the Moon share one calculation: when both are updated for
    // the same jdtt, the second finds the barycentre and the Moon's place ready.
    if (jdtt != embjd) updateemb(jdtt);
    // The Moon's orientation only for the Moon's own row: the Earth's update needs its place alone.
    if (jdtt != moonjd) updatemoon(jdtt, 0);
    if (row == bodymoon && jdtt != moonorientationjd) updatemoonorientation(jdtt);
    const Tbody& bary = bodytable[bodybarycentre];
    // The two bodies lie on opposite sides of the barycentre, and their difference is exactly
    // moongeo. At a Moon distance of 384400 km the Earth is shifted by 384400 * 0.01215, about
    // 4670 km.
    if (row == bodyearth) {
      *b.position = *bary.position - moonmassfraction * moongeo;
      *b.position1s = *bary.position1s - moonmassfraction * moongeo1s;
      // The Earth turns by the apparent sidereal time; the earlier value first, so that the global keeps now.
      const double ut = tttout(jdtt);
      const double s1 = siderealtime(ut - day_per_second);
      const double s = siderealtime(ut);
      *b.orientation = rotY(s) * equatormatrix;
      *b.orientation1s = rotY(s1) * equatormatrix;
    } else {
      *b.position = *bary.position + (1.0 - moonmassfraction) * moongeo;
      *b.position1s = *bary.position1s + (1.0 - moonmassfraction) * moongeo1s;
    }
    // Earth and Moon must not go on to rotatebody, which would overwrite their orientations with
    // the plain elements. Those of the Moon's row are all 0.
    return;
  }
  // Row 3 has a series too but has already returned above. The Sun has none, so its position stays
  // as it is and only its rotation is updated.
  if (row >= 1 && row <= 9 && b.series) {
    T3dvector p, v;
    seriesplanet(jdtt, *b.series, p, &v);
    // seriespolar is shared by all planets, so it is copied right after the call that filled it
    // and before another planet's call replaces it.
    for (int k = 0; k < 3; ++k) b.polar[k] = seriespolar[k];
    *b.position = (p * metresperau) * eclipticj2000matrix;
    *b.position1s = ((p - v) * metresperau) * eclipticj2000matrix;
  }
  rotatebody(row, jdtt);
  if (row == bodyjupiter) {
    // Jupiter keeps three orientations that share the pole and differ in W: the table's own, with
    // 870.27 degrees a day, and two others with 877.9 and 870.536.
    const double d = jdtt - j2000_jd;
    jupitermatrices[0] = *b.orientation;
    // rotationmatrix adds the table's W itself, so it is subtracted here to leave just the wanted
    // angle. At d = 0 the offset is 157.1 - 133.3 = 23.8, and 133.3 + 23.8 gives 157.1 again.
    jupitermatrices[1] = rotationmatrix(row, jdtt, 0, 0, 157.1 + 877.9 * d - (b.rotation[4] + b.rotation[5] * d));
    jupitermatrices[2] = rotationmatrix(row, jdtt, 0, 0, 374.95 + 870.536 * d - (b.rotation[4] + b.rotation[5] * d));
  }
  keplerfallback(jdtt, row, *b.position, *b.position1s);
}

// Places Charon on a circle of fixed radius around Pluto. Both of Pluto's positions must already
// be up to date for jdtt, because they are added to the result.
void updatecharon(double jdtt) {
  // The tilt of the orbit does not depend on the date, so it is worked out on the first call and
  // kept.
  static const T3x3matrix tilt = [] {
    const double i = 115.6023365222061 * deg_rad, o = 228.3285479158583 * deg_rad;
    const T3x3matrix rx(1, 0, 0, 0, std::cos(i), std::sin(i), 0, -std::sin(i), std::cos(i));
    const T3x3matrix ry(std::cos(o), 0, -std::sin(o), 0, 1, 0, std::sin(o), 0, std::cos(o));
    return rx * ry;  // Rx applied first, then Ry
  }();
  Tbody& c = bodytable[bodycharon];
  for (int step = 0; step < 2; ++step) {
    const double jd = jdtt - step * day_per_second;
    // The angle along the circle, in days from its own epoch. At 56.3623 degrees a day one turn
    // takes 360 / 56.3623, about 6.387 days.
    const double u = (56.3623208840897 * (jd - 2452641.948335551) + 227.3064209706012) * deg_rad;
    const double r = 19405000.0;  // metres
    const T3dvector p = (T3dvector(r * std::cos(u), 0, r * std::sin(u)) * tilt) * eclipticj2000matrix;
    if (step == 0)
      *c.position = p + *bodytable[bodypluto].position;
    else
      *c.position1s = p + *bodytable[bodypluto].position1s;
  }
  rotatebody(bodycharon, jdtt);
}

namespace {

// The satellite groups of updatesolarsystem. The last member's visibility decides whether a group is computed.
constexpr Tmoongroup groups[5] = {marsmoongroup, jupitermoongroup, saturnmoongroup, uranusmoongroup, neptunemoongroup};

// Positions of a group's members by its theory (core/solarsystem/moons.h), from the planet's record as it stands.
void grouppositions(const Tmoongroup& g, double jdtt) {
  const Tbody& planet = bodytable[g.planet];
  // Eight places are enough for the satellites of Saturn, which has the most rows in the table. A
  // larger group would need a larger array. The members are passed in row order.
  Tbody* members[8];
  const int n = g.last - g.first + 1;
  for (int i = 0; i < n; ++i) members[i] = &bodytable[g.first + i];
  switch (g.planet) {
    case bodymars: marssatellites(jdtt, members, planet); return;
    case bodyjupiter: jupitersatellites(jdtt, members, planet); return;
    case bodysaturn: saturnsatellites(jdtt, members, planet); return;
    case bodyuranus: uranussatellites(jdtt, members, planet); return;
    case bodyneptune: neptunesatellites(jdtt, members, planet); return;
    default: return;
  }
}

}  // namespace

// Writes positions only: orientations and visibility stay as they were. The planet's own record
// must already be valid for jdtt. A planet without a group changes nothing.
void updatesatellitepositions(int planet, double jdtt) {
  for (const Tmoongroup& g : groups)
    if (g.planet == planet) grouppositions(g, jdtt);
}

// Bit n of rows selects bodytable row n: 0x408 has bits 3 and 10 set and updates the Earth and the
// Moon. Bits above the Moon's row have no effect, since satellites are updated elsewhere.
void updatebodies(double jdtt, unsigned rows) {
  // The start-up loader reads the tables; a tool that runs without it gets one attempt here.
  static bool attempted = false;
  // The flag is set before loading, so a failed attempt is not repeated at each update. Any later
  // load has to be asked for by calling the loaders directly.
  if (!attempted) {
    attempted = true;
    if (!ephemeridesloaded()) loadephemerides();
    if (!rotationtermsloaded()) loadrotationterms();
  }
  const auto selected = [rows](int row) { return ((rows >> row) & 1u) != 0; };
  // The observer's body first: the visibility tests of the others use its position.
  if (observer_body >= 0 && observer_body <= bodymoon && selected(observer_body)) updatebody(jdtt, observer_body);
  // The observer's body is left out because it has just been done. If it was not selected, it
  // stays unchanged.
  for (int row = 0; row <= bodymoon; ++row)
    if (row != observer_body && selected(row)) updatebody(jdtt, row);
}

// The order follows the dependencies: planets first, then the satellites placed from their
// planet's record, and Charon last, which needs Pluto.
void updatesolarsystem(double jdtt) {
  updatebodies(jdtt, allplanetrows);
  // Cleared in advance, so that the members of a group skipped below count as hidden and their old
  // positions are not taken for current ones.
  for (int row = 12; row < bodycount; ++row) bodytable[row].detailsvisible = 0;
  for (const Tmoongroup& g : groups) {
    const Tbody& planet = bodytable[g.planet];
    // The last member has the widest orbit in each group's table rows, so if even that orbit is
    // too small to show, the inner ones are too. An observer standing on one of the moons forces
    // the calculation, since the place of that moon is then needed.
    if (!((bodydetailsvisible(g.last) && planet.detailsvisible) || observeronmoonof(g.planet))) continue;
    grouppositions(g, jdtt);
    rotategroup(g, jdtt);
    // Tested one by one, because inner satellites with small orbits can stay hidden while the
    // outer ones show.
    for (int row = g.first; row <= g.last; ++row) bodytable[row].detailsvisible = bodydetailsvisible(row);
  }
  updatecharon(jdtt);
  bodytable[bodycharon].detailsvisible = bodydetailsvisible(bodycharon);
}

// ---- 4. Details visibility, names and model indexes ----------------------------------------------------------

int observeronmoonof(int planet) { return planetof(observer_body) == planet && planet >= 0 ? 1 : 0; }

int bodydetailsvisible(int row) {
  if (row == bodysun) return 1;
  const Tbody& b = bodytable[row];
  // An orbit size of 0 means that there is no orbit to compare with the field, as for the
  // barycentre row, and such a body always counts as visible.
  if (b.orbitsize == 0 || row == observer_body) return 1;
  // Where the observer is: the camera when it is free or far from its body, else its body, or the planet of
  // the satellite it stands on (the Moon counts as a body of its own here).
  T3dvector reference;
  if (observer_body < 0 || observer_body >= bodycount || observer_absolute || observer_height >= 1e9) {
    reference = skycamera.position;
  } else {
    const int p = observer_body == bodymoon ? -1 : planetof(observer_body);
    reference = *bodytable[p >= 0 ? p : observer_body].position;
  }
  // Measures to the primary and not to the body itself, so the test works before the satellite's
  // own position has been calculated.
  const double distance = length(*bodytable[b.primary].position - reference);
  // The orbit has to exceed one fiftieth of the field. For an orbit of 1.9e9 m seen from 7.8e11 m
  // the left side is 9.5e10: a field of 0.1 gives 7.8e10 and shows it, a field of 0.2 gives
  // 1.56e11 and hides it.
  return 50.0 * b.orbitsize > distance * chartview.field ? 1 : 0;
}

T3dvector sitedirection(double phi, double lambda) { return polar_d(1, -lambda, phi); }

// Gives the vector from the body's centre to the site, with angles in radians and height in the
// unit of the radii. No orientation is applied here. Only the first two radii count, so the body
// is treated as a spheroid even where the third one differs.
T3dvector bodysiteoffset(const Tbody& body, double latitude, double longitude, double height) {
  const double a = body.radius[0], b = body.radius[1];
  // The surface point whose normal has the site's latitude: geocentric latitude psi, distance rho.
  double psi = latitude, rho = 0;
  // A body without radii keeps rho at 0, which avoids a division by zero and leaves only the
  // height part.
  if (a > 0 && b > 0) {
    // From tan(psi) = (b/a)^2 * tan(latitude). With the Earth's radii, latitude 45 degrees gives
    // psi of about 44.81. The atan2 form also holds at the poles, where the tangent would
    // overflow.
    psi = std::atan2(b * b * std::sin(latitude), a * a * std::cos(latitude));
    rho = 1.0 / std::sqrt(std::pow(std::cos(psi) / a, 2) + std::pow(std::sin(psi) / b, 2));
  }
  // The height is added along the surface normal, so it uses the site's latitude and not psi. On a
  // flattened body the two directions differ except at the equator and the poles.
  return sitedirection(psi, longitude) * rho + sitedirection(latitude, longitude) * height;
}

// Turns a displayed name into its fixed name, so that the result does not depend on the UI texts.
// A name that matches no body is copied as it is, and a null name gives an empty text.
void canonicalbodyname(char* dst, std::size_t dstsize, const char* name) {
  if (!dst || dstsize == 0) return;
  const char* out = name ? name : "";
  for (int i = 0; i < bodycount; ++i)
    if (bodytable[i].name && std::strcmp(bodytable[i].name, out) == 0) {
      out = bodyfixednames[i];
      break;
    }
  // Cuts a name that is too long for the buffer and still ends it with a zero.
  std::snprintf(dst, dstsize, "%s", out);
}

// Hyperion has no model, so the rows after it move down by one: row 17 stays 17, 19 becomes 18 and
// 33 becomes 32. Hyperion itself and rows outside the table give -1.
int bodymodelindex(int body) {
  if (body >= 0 && body < bodyhyperion) return body;
  if (body > bodyhyperion && body < bodycount) return body - 1;
  return -1;
}

// The inverse of bodymodelindex: 18 gives row 19 and 32 gives row 33, and Hyperion's row is never
// returned. The two functions must be changed together.
int bodyofmodelindex(int index) {
  if (index >= 0 && index < bodyhyperion) return index;
  if (index >= bodyhyperion && index < bodycount - 1) return index + 1;
  return -1;
}
