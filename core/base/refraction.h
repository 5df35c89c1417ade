// Atmospheric refraction: the lift of a sky position near the horizon by the observer's air.
//
// Refraction is tabulated once for standard air (1013 hPa, 10 degC) at a 1 arcminute step over every altitude
// from -90 to +90 deg, in both directions (true to apparent and apparent to true), and scaled for the actual
// air pressure and temperature at each lookup, so a change of the atmosphere takes effect at the next lookup.
//
// The formula is the one of the Explanatory Supplement to the Astronomical Almanac (Seidelmann 1992, 3.283),
// a function of the APPARENT (observed) altitude a:
//   a >= 19 deg:  R = 16.27" cot a                                              x P/(T + 273)
//   a <  19 deg:  R = (0.1594 + 0.0196 a + 0.00002 a^2)/(1 + 0.505 a + 0.0845 a^2) deg  x P/(T + 273)
// with a in degrees in the second form, P in hPa and T in degC. The apparent-to-true table is the formula
// itself; the true-to-apparent table solves H - R(H) = h. At the horizon of standard air the refraction is
// 0.5706 deg (34.2'): an object seen on the horizon stands 0.5706 deg below it (unrefract(0)), and an object
// at true altitude 0 is seen 0.478 deg above it (refract(0)).
#pragma once

// Atmosphere of the observer, read at each lookup: the record `atmosphere` with its defaults (reset() puts
// them back); the names below it are references into it.
struct Tatmosphere {
  // Set by the settings layer: the location and refraction dialogs and the observer-site update (which sets
  // the pressure to 0 when the observer is not on a surface).
  double air_pressure = 1013.0;    // hPa
  double air_temperature = 10.0;   // degC, never below -272
  // 1: refraction is applied to displayed altitudes and to the horizon of rising and setting (a
  // configuration word, set by the refraction settings and situation files). refract and unrefract
  // themselves do not read it: their callers do.
  int refraction_on = 1;

  void reset() { *this = Tatmosphere{}; }
};
extern Tatmosphere atmosphere;
inline double& air_pressure = atmosphere.air_pressure;
inline double& air_temperature = atmosphere.air_temperature;
inline int& refraction_on = atmosphere.refraction_on;

// Standard air of the tables: pressure / (temperature + 273 K) = 1013 / 283 hPa/K.
inline constexpr double refractionstandardfactor = 3.579505300353357;

// Status codes of buildrefractiontables.
inline constexpr int refractionnomemory1 = -1;  // no memory for the table of true altitudes
inline constexpr int refractionnomemory2 = -2;  // no memory for the table of apparent altitudes

// Builds both refraction tables on the first call; later calls find them built and return 0 at once (their
// content depends on the formula alone). Called by the start-up loader and after every change of the
// atmosphere. Returns 0, or refractionnomemory1/2 when a table cannot be allocated; nothing is shown and
// nothing exits here: the caller shows refractionerrortext(status) and the program ends with exit code 1.
int buildrefractiontables();

// The fixed message for a status of buildrefractiontables ("Memoria insufficiente (rifrazione 1)" or
// "(rifrazione 2)"), the empty text for 0 or an unknown status.
const char* refractionerrortext(int status);

// True altitude (radians) -> apparent altitude (radians) for air_pressure and air_temperature.
// Altitudes beyond +-90 deg take the end entries of the table. A NaN altitude is returned as it is.
// Builds the tables on first use; while they cannot be allocated the altitude is returned unchanged.
double refract(double truealtitude);

// Apparent altitude (radians) -> true altitude (radians); the inverse of refract within about 1e-6 rad.
double unrefract(double apparentaltitude);

// The one convention of the chart for altitudes near the horizon. Altitudes are computed true (geometric);
// what the user is shown is the apparent altitude, refract(true), while refraction_on is set, and the true
// altitude otherwise. The horizon of rising and setting is where the shown altitude is 0: the true altitude
// unrefract(0) (about -0.57 deg in standard air) while refraction_on is set, 0 otherwise. formataltitude and
// the rise, transit and set operations both go through these two.
double shownaltitude(double truealtitude);
double horizontruealtitude();

// Frees both tables (the exit routine; the tables are also freed at program end). A later lookup or
// buildrefractiontables builds them again.
void freerefractiontables();

namespace refractiontesting {
// Makes the next allocation of table 1 or 2 (which = 1 or 2) fail; 0 clears. For tests only.
void failallocation(int which);
}  // namespace refractiontesting
