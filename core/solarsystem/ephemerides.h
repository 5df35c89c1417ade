// Planetary and lunar ephemerides: the PLAN404 trigonometric series (S. L. Moshier's fits to JPL DE404),
// the Moon's orientation series, the long-term Kepler fallback and the apparent sidereal time.
//
// Contents
//   1. Tseries, the series tables and their loader
//   2. Mean arguments and multiple-angle tables
//   3. Series evaluators (planets, barycentre, Moon, Moon orientation)
//   4. Body-table updates of the barycentre and the Moon, the Kepler fallback, sidereal time
//
// Units: angles in radians, distances in AU, rates per second of time, dates are Julian days in TT unless a
// name says UT. Rectangular results use the program's axis order (y towards the pole of the frame):
// (R cos B cos L, R sin B, R cos B sin L).
//
// The coefficient tables are data files of the data folder (dati\plan404_*.txt and dati\moonorient.txt),
// read once at start-up by loadephemerides. Every evaluator expects them loaded.
//
// Reference: S. L. Moshier, PLAN404 (1995, 1996); mean longitudes of Simon et al., A&A 282, 663 (1994).
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/base/vecmath.h"
#include "platform/status.h"

// ---- 1. Series tables -------------------------------------------------------------------------------------

// Number of mean-argument slots and the highest multiple of one argument that a series may use.
inline constexpr int seriesargumentslots = 19;
inline constexpr int seriesmaxharmonic = 39;

// One trigonometric series. The argument list is a stream of signed bytes ending at the first negative count:
//   n = 0      a polynomial term; the next byte is its degree d;
//   n > 0      n pairs (harmonic j, argument number m, 1-based), then the degree d.
// For every variable a periodic term takes d+1 pairs (c, s), highest power of T first, and adds
// C(T) cos A + S(T) sin A with A = sum j * argument(m); a polynomial term takes d+1 single values.
// Coefficient lists are in units of truncation arcseconds (integer tables are held as exact doubles).
struct Tseries {
  std::uint8_t argumentcount;                       // arguments the series may use
  std::uint8_t maxharmonic[seriesargumentslots];    // highest |j| per argument; 0 = argument unused
  std::uint8_t maxpower;                            // highest power of T
  const std::int8_t* args;                          // argument stream
  const double* lon;                                // first variable (longitude, or x)
  const double* lat;                                // second variable (latitude, or y)
  const double* rad;                                // third variable (radius, or z)
  double distance_au;                               // distance scale (AU), 0 when there is none
  double timescale_days;                            // unit of T in days (3652500: 10000 Julian years)
  double truncation;                                // scale of the coefficients (arcseconds per unit)
};

// The tables, empty (argument stream null) until loadephemerides succeeds.
extern Tseries mercuryseries, venusseries, embseries, marsseries, jupiterseries, saturnseries, uranusseries,
    neptuneseries, plutoseries;
extern Tseries moonlrseries;           // Moon longitude and distance (ecliptic of date)
extern Tseries moonlatseries;          // Moon latitude
extern Tseries moonorientationseries;  // Moon orientation: the Euler-angle corrections x, y, z

// Reads every series file of the data folder. Success, or the failure: code -1 a file is missing, -2 a
// file is malformed, with the file, the line and the reason as its message; nothing is then replaced and
// the notice "Errore nel caricamento <file> <line>" (UI text 40402; line 0: the file as a whole) is
// posted. Every call reads the files again; the tables are replaced only when all of them load.
Tstatus loadephemerides();
// 1 once every series is loaded.
int ephemeridesloaded();

// The series in binary form, made with the data folder (datagen's derivedgen) and read as it is instead of
// parsing the text files: loadephemerides takes its tables from there while every text file is found with
// the size it was made from and none is newer than it; otherwise, or when it is damaged, the text files are
// read. Little-endian: "QSER", u32 version 2, u32 number of tables (12); then per table, in the order of the
// files (Mercury, Venus, EMB, Mars .. Pluto, the Moon's longitude and distance, its latitude, its
// orientation): u64 size of the text file, u8 argument count, 19 u8 highest harmonics, u8 highest power of T,
// f64 distance (AU), f64 unit of T (days), f64 truncation, u32 argument-stream entries n, u32 coefficients m
// per variable, n i8 stream entries, then m f64 of each of the three variables; last the u64 checksum of all
// the bytes before it (core/base/bytes.h). Every table read from it is checked as the text parser checks its
// text (bounds of the header and the stream, every coefficient a finite number), and the checksum; a copy in
// the per-user data folder is checked the same way.
inline constexpr const char* seriesbinaryfile = "dati\\series.bin";
// Makes the tables those of a binary form given as bytes, checked as loadephemerides checks the file (the
// sizes of the text files it names are not compared): true; false, leaving the tables as they were, when it is
// not whole and valid. For the fuzz targets and the tests; the program uses loadephemerides.
bool loadseriesbinarybytes(const std::uint8_t* bytes, std::size_t size);
// The binary form of the text files as the data-file locator finds them; empty, with the reason in `why`,
// when one cannot be read. Leaves no table loaded.
std::vector<std::uint8_t> encodeseriesbinary(std::string& why);

// The user's message for a data table that cannot be loaded: UI text 40402 ("Errore nel caricamento %s %d")
// with the file name and the line. The text is filled in by substitution, never used as a printf format.
// Shared by the table loaders of the core.
std::string loaderrormessage(const char* name, int line);

// Parses one series file (text) into `table`, whose arrays stay owned by the module until freeseriestables.
// `name` is used in the message only. Success, or code -2 with "<name> line <n>: <reason>" when the text
// is malformed (the table is then untouched; *errorline, when given, receives n). Every table that parses
// can be evaluated without reading outside its arrays. Exposed for the loader's tests; the program uses
// loadephemerides.
Tstatus parseseriestext(const char* name, const char* text, Tseries& table, int* errorline = nullptr);

// Frees the arrays of every parsed table and empties the tables above (they sum to zero until loaded again).
void freeseriestables();

// ---- 2. Mean arguments ---------------------------------------------------------------------------------

// The evaluators' state: one record with its start-up values (reset() puts them back); the names below it
// are references into it.
struct Tephemerisstate {
  // Mean arguments of the last meanarguments call, radians, by slot: 0-7 Mercury..Neptune, 8 unused (0),
  // 9 D, 10 F, 11 l', 12 l, 13 L (Moon's mean longitude of date), 14 libration W, 15 libration 2.89 years,
  // 16 libration P, 17 Omega, 18 the ecliptic-precession angle. Rates in radians per Julian century.
  double meanargs[seriesargumentslots] = {};
  double meanargrates[seriesargumentslots] = {};
  // Slots 10 (F) and 13 (L) also in arcseconds, and their rates in arcseconds per Julian century.
  double meanargF_arcsec = 0, meanargL_arcsec = 0, meanargFrate_arcsec = 0, meanargLrate_arcsec = 0;
  // L, B (radians) and R (AU) of the last seriesplanet, seriesmeanlongitude or moongeocentric call.
  double seriespolar[3] = {};
  // Dates of the last updateemb and updatemoon (NaN before the first), and of the last Moon orientation.
  double embjd = std::numeric_limits<double>::quiet_NaN(), moonjd = std::numeric_limits<double>::quiet_NaN();
  double moonorientationjd = std::numeric_limits<double>::quiet_NaN();
  // The Moon relative to the Earth in the scene frame (metres) at moonjd and one second earlier.
  T3dvector moongeo = {0, 0, 0}, moongeo1s = {0, 0, 0};
  // Greenwich apparent sidereal time of the last siderealtime call, radians.
  double greenwichsiderealtime = 0;

  void reset() { *this = Tephemerisstate{}; }
};
extern Tephemerisstate ephemerisstate;
inline double (&meanargs)[seriesargumentslots] = ephemerisstate.meanargs;
inline double (&meanargrates)[seriesargumentslots] = ephemerisstate.meanargrates;
inline double& meanargF_arcsec = ephemerisstate.meanargF_arcsec;
inline double& meanargL_arcsec = ephemerisstate.meanargL_arcsec;
inline double& meanargFrate_arcsec = ephemerisstate.meanargFrate_arcsec;
inline double& meanargLrate_arcsec = ephemerisstate.meanargLrate_arcsec;
inline double (&seriespolar)[3] = ephemerisstate.seriespolar;
inline double& embjd = ephemerisstate.embjd;
inline double& moonjd = ephemerisstate.moonjd;
inline double& moonorientationjd = ephemerisstate.moonorientationjd;
inline T3dvector& moongeo = ephemerisstate.moongeo;
inline T3dvector& moongeo1s = ephemerisstate.moongeo1s;
inline double& greenwichsiderealtime = ephemerisstate.greenwichsiderealtime;

// Fills meanargs and meanargrates for jdtt.
void meanarguments(double jdtt);

// sin and cos of the multiples 1..n of angle a (radians) into the row of `slot` (n <= seriesmaxharmonic).
void multipleangles(int slot, double a, int n);

// ---- 3. Series evaluators ----------------------------------------------------------------------------------

// Heliocentric position of a planet from a double-coefficient table at jdtt: AU, J2000 ecliptic, y towards the
// ecliptic pole. Velocity in AU per second when vel is given. Polar values go to seriespolar.
void seriesplanet(double jdtt, const Tseries& table, T3dvector& pos, T3dvector* vel);

// Barycentre form of an integer table: L = argument(index - 1) + k sum(lon), B = k sum(lat),
// R = distance (1 + k sum(rad)) with k = truncation arcseconds in radians. Same output form as seriesplanet.
void seriesmeanlongitude(double jdtt, const Tseries& table, T3dvector& pos, int index, T3dvector* vel);

// The integer evaluators. Each returns its sums times the truncation scale (arcseconds) and, when asked,
// their rates in arcseconds per second. Unlike the planetary series, the longitude of a polynomial term is
// not reduced to one turn: these sums are corrections to a mean longitude, and may be negative.
void serieslonrad(double jdtt, const Tseries& table, double& lon, double& rad, double* lonrate, double* radrate);
double serieslat(double jdtt, const Tseries& table, double* rate);
void seriesrect(double jdtt, const Tseries& table, double sum[3], double rate[3]);

// The Moon relative to the Earth at jdtt, ecliptic and equinox of date: AU, and AU per second when vel is
// given. Polar values go to seriespolar.
void moongeocentric(double jdtt, T3dvector& pos, T3dvector* vel);

// The Moon's Euler angles relative to the mean ecliptic and equinox of date at jdtt, radians, and their
// rates in radians per second: phi (node of the lunar equator), theta (its inclination), psi (prime meridian
// from the node), reduced as the orientation matrix uses them.
void moonangles(double jdtt, double angles[3], double rates[3]);

// ---- 4. Body-table updates, fallback and sidereal time -------------------------------------------------

// The Moon's orientation at jdtt: v * matrix takes Moon-fixed coordinates (x to the mean Earth direction,
// y the pole) to the scene frame; rate is its time derivative per second. Uses eclipticmatrix, which must
// hold the frame of the same date.
void moonorientation(double jdtt, T3x3matrix& matrix, T3x3matrix* rate);

// Body 11 (the Earth-Moon barycentre) at jdtt: position and position one second earlier, metres, scene frame.
void updateemb(double jdtt);
// moongeo and moongeo1s at jdtt and the Moon's polar fields; with flag set also the Moon's two orientation
// matrices (updatemoonorientation). Needs eclipticmatrix of the same date.
void updatemoon(double jdtt, int flag);
// The Moon's two orientation matrices at jdtt; moonorientationjd becomes jdtt. Needs eclipticmatrix of the
// same date.
void updatemoonorientation(double jdtt);

// Outside the validity interval of the series, blends a position and its value one second earlier into a
// fixed Kepler orbit (row: 1-9 planets, 3 the barycentre, 10 the Moon geocentric). Metres, scene frame.
void keplerfallback(double jdtt, int row, T3dvector& pos, T3dvector& pos1s);

// Greenwich apparent sidereal time at jdut (UT), radians in [0, 2 pi); also left in greenwichsiderealtime.
// Uses the nutation and the obliquity of the last calcframes.
double siderealtime(double jdut);

// Puts the Moon's work vectors and the remembered dates back to their start-up state.
void freeephemeris();
