// Artificial Earth satellites: NORAD two-line element sets, the SGP8 and SDP8 propagators with the
// deep-space lunar-solar and resonance routines (Hoots & Roehrich, Spacetrack Report No. 3, 1980), the
// loaded satellite list and the element-file import.
//
// Units of the propagators are those of the report: distances in Earth radii (6378.135 km), times in
// minutes, angles in radians. sgp8 and sdp8 return positions in km in the equatorial frame of the
// elements (X to the equinox, Z towards the pole; the report's "true equator, mean equinox" frame), which
// calcsatellite treats as the mean equator and equinox of date.
//
// Everything here runs on the user-interface thread; the list is global state owned by this module.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <vector>

#include "core/base/vecmath.h"
#include "platform/status.h"

// ---- Propagator state -----------------------------------------------------------------------------------------

// What the SGP8 initialisation derives from the elements (near-Earth orbits).
struct Tsgp8state {
  double xnodp, aodp;                   // recovered mean motion (rad/min) and semi-major axis (Earth radii)
  double xlldot, omgdt, xnodot;         // secular rates of mean anomaly, perigee and node (rad/min)
  double xmdt1, xgdt1, xhdt1;           // first-order J2 parts of those rates (rad/min)
  double cosi, sini, theta2, tthmun, unm5th, unmth2;  // functions of the inclination
  double sinio2, cosio2;                // sine and cosine of half the inclination
  double a3cof;                         // -J3/J2' (the report's A3COF)
  double xndt, edot;                    // drag rates of mean motion (rad/min^2) and eccentricity (1/min)
  double gamma, pp, qq, xnd, ed, ovgpp; // drag-decay model of the full (non-simplified) case
  int isimp;                            // 1: drag so small that n and e vary linearly
};

// The deep-space state (lunar-solar secular and periodic terms, resonance integrator).
struct Tdeepstate {
  double thgr;                          // Greenwich sidereal angle at epoch (rad)
  double xnq, xqncl, omegaq;            // mean motion, inclination and perigee at epoch
  double eo, xincl, siniq, cosiq;       // eccentricity, inclination, its sine and cosine at epoch
  double omgdt;                         // secular perigee rate (rad/min), for the resonance terms
  double zmol, zmos;                    // mean anomalies of the Moon and the Sun at epoch (rad)
  double sse, ssi, ssl, ssg, ssh;       // lunar-solar secular rates (per minute)
  double se2, se3, si2, si3, sl2, sl3, sl4, sgh2, sgh3, sgh4, sh2, sh3;  // solar periodic coefficients
  double ee2, e3, xi2, xi3, xl2, xl3, xl4, xgh2, xgh3, xgh4, xh2, xh3;   // lunar periodic coefficients
  double savtsn;                        // time of the last periodic evaluation (min)
  double pe, pinc, pl, sghs, sghl, shs, shl;  // the periodic terms of that evaluation
  int iresfl, isynfl;                   // resonance present; synchronous (24 h) rather than 12 h
  double d2201, d2211, d3210, d3222, d4410, d4422, d5220, d5232, d5421, d5433;  // 12 h resonance
  double del1, del2, del3;              // synchronous resonance coefficients
  double xlamo, xfact;                  // resonance angle at epoch and its rate offset
  double xli, xni, atime;               // integrator state: angle, mean motion, time (min)
};

// What the SDP8 initialisation derives from the elements (deep-space orbits).
struct Tsdp8state {
  double xnodp, aodp;
  double xlldot, omgdt, xnodot;
  double xmdt1, xgdt1, xhdt1;
  double cosi, sini, theta2, tthmun, unm5th, unmth2;
  double sinio2, cosio2;
  double a3cof;
  double xndt, edot;
  Tdeepstate deep;
};

union Tpropagatorstate {
  Tsgp8state sgp8;
  Tsdp8state sdp8;
};

// ---- The satellite record ---------------------------------------------------------------------------------------

struct Tsatellite {
  double epoch;        // Julian day of the element set (UTC)
  double xndt2o;       // half the first derivative of the mean motion, rad/min^2
  double xndd6o;       // a sixth of the second derivative of the mean motion, rad/min^3
  double bstar;        // drag term B*, per Earth radius
  double xincl;        // inclination, radians
  double xnodeo;       // right ascension of the ascending node, radians
  double eo;           // eccentricity
  double omegao;       // argument of perigee, radians
  double xmo;          // mean anomaly, radians
  double xno;          // mean motion, radians per minute
  std::uint8_t deepspace;        // 1: propagated with SDP8, 0: SGP8
  Tpropagatorstate state;        // private to the propagators; SDP8 updates it while propagating
  char name[64];                 // NUL-terminated, at most 63 characters (Windows-1252)
  T3dvector position;            // metres, scene frame (the Earth's position included)
  T3dvector position1s;          // the same, one second earlier
  std::uint8_t inshadow;         // 1 when the satellite is in the Earth's shadow
};

// The loaded satellites: satellitecount valid records at satellitelist (null when there are none), held in
// the record `satellitestate`; loadsatellites replaces them (pointers into the old list become invalid) and
// reset() (or freesatellites) empties them. The two names are references into the record.
struct Tsatellitestate {
  std::vector<Tsatellite> storage;
  Tsatellite* satellitelist = nullptr;
  int satellitecount = 0;
  bool toldoutdated = false;  // the user has been told in this run that elements are too old (noteoutdated)
  const char* deferred = nullptr;  // the element file to read at the list's first use (defersatellites)

  void reset() { *this = Tsatellitestate{}; }
};
extern Tsatellitestate satellitestate;
inline Tsatellite*& satellitelist = satellitestate.satellitelist;
inline int& satellitecount = satellitestate.satellitecount;

// ---- Two-line elements ------------------------------------------------------------------------------------------

// Checksum test of one element line (columns counted from 1): the first character "1" or "2" and the
// second a blank (else -1); each of the first 68 characters between the blank and "z" and column 69 a
// digit (else -2); the sum of the first 68 characters, a digit counting its value and "-" one, minus the
// digit of column 69 divisible by 10 (else the non-zero remainder, 1..9); the character after column 69
// a blank, a control character or the end of the text (else -3). 0 when the line passes.
int tlechecksum(const char* line);

// The assumed-decimal form of an eight-column field "s12345-3" (sign, five digits, exponent sign,
// exponent digit): 0 when the second character is a blank, else the value (-)0.12345E(-)3. The field
// must hold 8 characters.
double parsetleexponent(const char* field);

// Fills the ten element fields of `sat` from element lines 1 and 2 (NUL-terminated). 0 on success;
// a negative code otherwise (line-1 failures -200 - reason, line-2 failures -100 - reason; the record is
// then left untouched). Besides the checksum test, a line must begin with its own line number, and the
// mean motion must be a finite positive number.
int parseelements(const char* line1, const char* line2, Tsatellite& sat);

// Fills `sat` from a name line and its two element lines: parseelements, initpropagator, then the name
// (see setsatellitename). 0 when the record was filled; non-zero when the element lines were rejected
// (the record is untouched).
int initsatellite(Tsatellite& sat, const char* nameline, const char* line1, const char* line2);

// The name of a name line: its first 63 characters, or only 14 when the line has the layout of a
// magnitude catalogue (blanks in columns 15, 16, 21, 26 and 36, "d" or "v" in column 37), cut at the
// first carriage return or line feed, trailing blanks removed.
void setsatellitename(Tsatellite& sat, const char* nameline);

// Epoch of an element set: two-digit year (57..99 -> 1957..1999, 00..56 -> 2000..2056) and day of the
// year with fraction, to a Julian day.
double tleepochjd(int twodigityear, double dayofyear);

// ---- Age of the elements -------------------------------------------------------------------------------------
// An element set describes its orbit near its epoch only: the propagators' drag and resonance models drift by
// kilometres a day for low orbits, and a station-kept geostationary satellite is moved by its operator. A
// satellite whose elements lie farther from the chart's time than these days (before or after the epoch) has no
// valid place: it is not drawn or found on the chart.
inline constexpr double nearearthelementdays = 30.0;  // orbits shorter than 225 minutes (SGP8)
inline constexpr double deepspaceelementdays = 90.0;  // orbits of 225 minutes or longer (SDP8)
// Days from the element set's epoch to jdtt (Julian day, TT), counted in UTC (the epoch's scale, tttoutcjd):
// negative before the epoch.
double elementage(const Tsatellite& sat, double jdtt);
// True when jdtt lies farther from the epoch than the days of the satellite's kind.
bool elementsoutdated(const Tsatellite& sat, double jdtt);
// The same for jdutc, the UTC Julian day tttoutcjd gives for the chart's instant: a loop over the list
// converts the instant once.
bool elementsoutdatedutc(const Tsatellite& sat, double jdutc);
// Tells the user once per run (a warning notice; toldoutdated remembers it), when some loaded satellite's
// elements are outdated at jdtt, how many are and how to load current ones (the command "Carica elementi TLE"):
// "Elementi orbitali vecchi" when they all lie before the chart's date, "Elementi orbitali non validi per la
// data della carta" when some are dated after it. True when the notice was posted now.
bool noteoutdatedelements(double jdtt);

// ---- Propagators --------------------------------------------------------------------------------------------------

// True when the orbit's period (from the recovered mean motion) is 225 minutes or longer.
bool isdeepspace(const Tsatellite& sat);
// Sets the deep-space flag and initialises the propagator state from the elements.
void initpropagator(Tsatellite& sat);

void sgp8init(const Tsatellite& sat, Tsgp8state& st);
// Position (km) and, when velocity is not null, velocity (km/s) at tsince minutes from the epoch.
void sgp8(double tsince, const Tsatellite& sat, const Tsgp8state& st, T3dvector& position, T3dvector* velocity);

void sdp8init(const Tsatellite& sat, Tsdp8state& st);
// As sgp8; updates the deep-space state (the resonance integrator and the cached periodic terms, which
// are recomputed only when tsince has moved by 30 minutes or more since they were last computed).
void sdp8(double tsince, const Tsatellite& sat, Tsdp8state& st, T3dvector& position, T3dvector* velocity);

// The deep-space routines. deepinit sets up the lunar-solar terms and the resonance integrator from
// the elements at epoch (epochjd: the element set's Julian day, UT).
void deepinit(const Tsatellite& sat, double epochjd, double eosq, double sinio, double cosio, double betao,
              double aodp, double theta2, double sing, double cosg, double betao2, double xlldot, double omgdt,
              double xnodot, double xnodp, Tdeepstate& ds);
// Adds the lunar-solar secular rates and the resonance effects at time t (minutes from epoch).
void deepsecular(Tdeepstate& ds, double& xll, double& omgasm, double& xnodes, double& em, double& xinc,
                 double& xn, double t);
// Adds the lunar-solar periodic terms at time t.
void deepperiodic(Tdeepstate& ds, double& em, double& xinc, double& omgasm, double& xnodes, double& xll,
                  double t);

// pi + atan2(-y, -x): the angle of (x, y) in [0, 2 pi] (the report's ACTAN).
double actan2pi(double y, double x);
// x modulo 2 pi in [0, 2 pi) (the report's FMOD2P).
double fmod2pi(double x);
// Greenwich sidereal angle (radians, 0..2 pi) of a UT Julian day, IAU 1982 expression.
double greenwichsiderealangle(double jdut);

// ---- The list, its computation and the import -----------------------------------------------------------------

// Reads a text file of element sets into satellitelist: three-line sets (a name, then lines 1 and 2) and
// two-line sets (named by their catalogue number), lines of any length, blank lines between sets passed
// over. A name in the data folder such as "dati\satellit.txt" is looked up through the data-file locator;
// any other path is opened as it is. Code satellitefileunreadable when the file cannot be opened or read (not
// a regular file: a folder, a FIFO, a device; larger than maxsatellitefilebytes; the list is then emptied);
// satelliteloadstopped when `progress` answered false (the list is left as it was); 0 otherwise, whatever the
// number of element sets accepted. A Tstatus stands where the old true-on-failure result stood: it converts
// to its code, non-zero on failure. Sets whose element lines are rejected and lines that start no
// set are skipped; their number goes to *skipped (when given) and into a warning notice.
inline constexpr std::size_t maxsatellitefilebytes = std::size_t{64} << 20;
// progress: called while the element sets are read with the lines done and the lines in all (every 1000
// lines and at the end); false stops the load.
using Tsatelliteprogress = std::function<bool(std::size_t done, std::size_t total)>;
inline constexpr int satellitefileunreadable = -1;
inline constexpr int satelliteloadstopped = -2;
Tstatus loadsatellites(const char* path, int* skipped = nullptr, const Tsatelliteprogress& progress = {});
// Empties the list (and forgets a deferred file).
void freesatellites();
// The start-up's element file read at the list's first use instead of at once, so that a start showing no
// satellite does not parse it before its first frame: defersatellites empties the list and keeps the path (a
// name that lives as long as the program, such as the data folder's "dati\\satellit.txt");
// ensuresatellites reads it with loadsatellites (its status) when one is kept, telling once that the file is
// damaged when it cannot be read, else succeeds. The readers that
// take satellites from the whole list call it first (calcsatellites, the object search, placing a satellite
// from its record, the find dialog's list); a satellite's index comes from one of them. loadsatellites and
// freesatellites forget a kept path.
void defersatellites(const char* path);
Tstatus ensuresatellites();

// Propagates `sat` to jdtt (Julian day, TT; the propagators run on the UTC of that instant, elementage) and
// stores its scene position, its position one second earlier and the in-shadow flag. Needs the frames of date
// (precessionmatrix) and the Earth's position and orientation in the body table. Always returns 0.
int calcsatellite(Tsatellite& sat, double jdtt);
// Every loaded satellite at jdtt with calcsatellite (the sky update calls it while satellites are shown).
void calcsatellites(double jdtt);
// calcsatellite with the Earth's position now and one second earlier (metres, scene frame) and its orientation
// (a body-frame matrix: E * v turns scene vectors into the Earth's frame, y the polar axis) given. The
// propagated position is taken as referred to the mean equator and equinox of date (precessionmatrix).
// Past the decay of its orbit (the propagator gives no number) the satellite is placed at the Earth's
// centre with the in-shadow flag set.
void calcsatelliteat(Tsatellite& sat, double jdtt, const T3dvector& earth, const T3dvector& earth1s,
                     const T3x3matrix& earthorientation);
// Shadow test of a satellite at `satellite` (scene frame, metres; the Sun at the origin) against the
// Earth's ellipsoid (6378137 m, polar 6356755 m) at `earth`: 1 when the Earth hides the Sun's far limb
// as seen from the satellite (the satellite is in the umbra), 0 otherwise.
int inearthshadow(const T3dvector& satellite, const T3dvector& earth, const T3x3matrix& earthorientation);

// The import of an element file the user chose (the command "Carica elementi TLE": the window asks for the file,
// shows the progress and says when the file cannot be read): loads the file with loadsatellites and, when it was
// read and at least one element set was accepted, makes it the user's "dati\satellit.txt" (written to a
// temporary file in the per-user data folder and renamed over the old one). Code 0, or the loader's failure.
Tstatus importsatellitefile(const std::string& chosen, const Tsatelliteprogress& progress = {});
