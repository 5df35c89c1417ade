// Time scales and the chart clock.
//
// The chart runs on Terrestrial Time (TT). Users read and enter civil time: UTC (or UT1 on request) and
// local time with the zone and daylight rules of the system or of the chosen site. This module holds the
// conversions between these scales, the leap-second table (TAI - UTC), the Delta T model (TT - UT1) with
// its data file and extrapolations, the small TDB - TT correction, and the chart clock: the Julian day
// `currentjd` (TT) and the four calendar records derived from it.
//
// Tables. Both tables start as built-in copies of the shipped files "dati\utc.dat" and "dati\deltat.dat"
// (leap seconds through 2017-01-01, Delta T to May 2023) and are replaced by the files when
// loadtimescales finds them. Delta T has no tabulated value between 1600 and 1657: the lookup
// interpolates linearly across that gap.
//
// Decimal year of a Julian day wherever Delta T is looked up: y = (JD - 2451545)/365.25 + 2000.
//
// State. Two records, used from the user-interface thread only: `timescaletables` (the two tables and the
// Delta T fit, data read from files) and `clockstate` (the chart clock and the settings of the time scales).
// Each starts with its defaults without any code running before main; `reset()` puts them back. The names
// below the records (leapseconds, currentjd, ...) are references into them.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "core/base/calendar.h"
#include "platform/platform.h"
#include "platform/status.h"

// ---- Leap seconds ----------------------------------------------------------------------------------------------

// One row of the TAI - UTC table. From 0 h UTC of its date on:
// TAI - UTC = offset + (MJD - referencemjd) * drift seconds, MJD = UTC Julian day - 2400000.5.
struct Tleapsecond {
  int year;
  int month;
  int day;
  double offset;        // seconds
  double referencemjd;  // days
  double drift;         // seconds per day (0 from 1972 on)
};

// ---- Delta T -------------------------------------------------------------------------------------------------

struct Tdeltatrow {
  float year;    // decimal year
  float deltat;  // TT - UT1, seconds
};

// A table that starts as a compiled-in constant array and is replaced by the rows read from a file. It reads
// as a vector of const rows: the loaded rows once there are any, else the compiled-in ones.
template <class T>
class Tloadabletable {
 public:
  constexpr explicit Tloadabletable(std::span<const T> builtin) : builtin_(builtin) {}
  // Replaces the rows; an empty vector brings back the compiled-in rows.
  Tloadabletable& operator=(std::vector<T> rows) {
    loaded_ = std::move(rows);
    return *this;
  }
  std::span<const T> rows() const { return loaded_.empty() ? builtin_ : std::span<const T>(loaded_); }
  bool builtin() const { return loaded_.empty(); }
  std::size_t size() const { return rows().size(); }
  bool empty() const { return rows().empty(); }
  const T& operator[](std::size_t k) const { return rows()[k]; }
  const T& front() const { return rows().front(); }
  const T& back() const { return rows().back(); }
  auto begin() const { return rows().begin(); }
  auto end() const { return rows().end(); }

 private:
  std::span<const T> builtin_;
  std::vector<T> loaded_;
};

struct Tdeltattable {
  Tloadabletable<Tdeltatrow> rows;  // strictly ascending by year; never empty
  int lastindex = -1;               // row found by the last lookup (-1: none), where the next search starts
};

// Delta T after the table's last year: c2 y^2 + c1 y + c0 seconds, y the decimal year. c2 is fixed at
// 0.003 s/year^2; c1 and c0 are fitted to the last 12 rows, and c0 is then shifted so that the polynomial
// meets the last row (no step where the table ends).
struct Tdeltatfit {
  double c2;
  double c1;
  double c0;
};

// ---- The tables -------------------------------------------------------------------------------------------------

// The compiled-in copies of "dati\utc.dat" and "dati\deltat.dat", and the fit of the Delta T table.
extern const std::span<const Tleapsecond> builtinleapseconds;
extern const std::span<const Tdeltatrow> builtindeltat;
extern const Tdeltatfit builtindeltatfit;

struct Ttimescaletables {
  Tloadabletable<Tleapsecond> leapseconds{builtinleapseconds};  // ascending by date; never empty
  Tdeltattable deltattable{Tloadabletable<Tdeltatrow>{builtindeltat}};
  Tdeltatfit deltatfit = builtindeltatfit;
  // The compiled-in tables and their fit.
  void reset() { *this = Ttimescaletables{}; }
};
extern Ttimescaletables timescaletables;
inline Tloadabletable<Tleapsecond>& leapseconds = timescaletables.leapseconds;
inline Tdeltattable& deltattable = timescaletables.deltattable;
inline Tdeltatfit& deltatfit = timescaletables.deltatfit;

// ---- The chart clock and the settings of the time scales -----------------------------------------------------

inline constexpr double j2000julianday = 2451545.0;  // J2000.0, TT

struct Tclockstate {
  // When set, Delta T is manualdeltatvalue seconds for every date (the time dialog's manual Delta T).
  int manualdeltat = 0;
  double manualdeltatvalue = 0.0;
  // When set, civil time is UT1, derived from TT through Delta T alone (no leap seconds).
  int useut1 = 0;
  // The zone of local time (biases in minutes, UTC = local + bias). Set from the system at start-up
  // (initclock) and by the time dialog, or given a site's zone by the location dialog.
  Ttimezoneinfo timezoneinfo;
  // Set (default): daylight time follows the rules of timezoneinfo. Clear: it is the manual flag currentdst.
  int usesystemdst = 1;
  // The one simulation clock: Julian day, TT.
  double currentjd = j2000julianday;
  // Calendar forms of currentjd, kept consistent by updateclockdates: TT, UTC (or UT1) and local time.
  Tdatetime currenttt;
  Tdatetime currentutc;
  Tdatetime currentlocal;
  // 1 when daylight time is in force for currentlocal; also the manual daylight flag (usesystemdst clear).
  int currentdst = 0;

  void reset() { *this = Tclockstate{}; }
};
extern Tclockstate clockstate;
inline int& manualdeltat = clockstate.manualdeltat;
inline double& manualdeltatvalue = clockstate.manualdeltatvalue;
inline int& useut1 = clockstate.useut1;
inline Ttimezoneinfo& timezoneinfo = clockstate.timezoneinfo;
inline int& usesystemdst = clockstate.usesystemdst;
inline double& currentjd = clockstate.currentjd;
inline Tdatetime& currenttt = clockstate.currenttt;
inline Tdatetime& currentutc = clockstate.currentutc;
inline Tdatetime& currentlocal = clockstate.currentlocal;
inline int& currentdst = clockstate.currentdst;

// ---- Operations ------------------------------------------------------------------------------------------------

// Reads "dati\utc.dat" and "dati\deltat.dat" through the data-file locator and refits deltatfit; called
// once by the start-up loader. A missing file, or one without a single readable row, keeps the table in
// force. Malformed lines are skipped: lines longer than the format allows (254 characters for utc.dat,
// 1023 for deltat.dat), lines without enough numbers, and rows that do not ascend by date.
//   utc.dat:    year month day offset referencemjd drift, separated by blanks or commas; a line whose first
//               token is the number 0 ends the table.
//   deltat.dat: decimal year and Delta T in seconds, separated by blanks; other lines (comments,
//               headings) are skipped.
// Rows out of range are malformed too: utc.dat years 1960..2500, TAI - UTC 0..1000 s, reference MJD
// 0..100000, drift 0..0.01 s a day; deltat.dat years -10000..10000 and |Delta T| up to 1e6 s. A table that
// ends before the compiled-in copy (likely a cut file) is taken as it is and reported short. Success when
// every line was taken and no table was short; otherwise timescalerowsskipped, with a message that says
// how many rows were skipped or missing, which also goes out as a warning notice. The tables are loaded
// either way.
inline constexpr int timescalerowsskipped = -1;
Tstatus loadtimescales();
// Puts back the built-in tables, their fit, and the defaults of manualdeltat (0), manualdeltatvalue (0)
// and useut1 (0). For tests and for a reload that must start from scratch.
void resettimescales();
// Fits deltatfit to the current Delta T table (the end of loadtimescales).
void fitdeltat();

// Decimal year of a Julian day: (jd - 2451545)/365.25 + 2000.
double decimalyear(double jd);

// Delta T = TT - UT1 in seconds for a decimal year: manualdeltatvalue when manualdeltat is set; before the
// table 1360 + 320 u + 44.3 u^2 with u = (y - 1800)/100; after it the deltatfit polynomial; inside it
// linear interpolation between rows.
double deltat(double year);

// UTC (or UT1) record to TT record. Before the first leap-second row, or with useut1, through Delta T;
// otherwise TT = UTC + 32.184 s + TAI - UTC of the last row dated on or before the UTC date. A second of 60
// (inside a leap second) converts to the TT instant of that second. The out record's weekday is untouched.
void utctott(Tdatetime& tt, const Tdatetime& utc);
// TT record to UTC (or UT1) record, inverse of utctott; an instant inside a leap second shows as
// 23:59:60.xxx of the day before the row that inserts it. The out record's weekday is untouched.
void tttoutc(Tdatetime& utc, const Tdatetime& tt);
// The same from the Julian day TT itself (no rounding of the TT record on the way).
void jdtttoutc(Tdatetime& utc, double jdtt);
// Julian day TT to Julian day UT (UT1), always through Delta T (three fixed-point steps).
double tttout(double jdtt);
// Julian day TT to the Julian day of UTC by the leap-second table, whatever useut1 says (the scale of the
// epochs of satellite elements). Before the table's first row, UT through Delta T (tttout). UTC stands still
// at the 0 h that ends an inserted second for the length of that second, so the day never runs backwards.
double tttoutcjd(double jdtt);
// Julian day TDB to Julian day TT: removes the periodic TDB - TT terms 0.001658 sin g + 0.000014 sin 2g
// seconds, g the Earth's mean anomaly.
double tdbtott(double jdtdb);

// Local record to UTC record: adds Bias + DaylightBias (daylight != 0) or Bias + StandardBias minutes,
// carrying minutes into hours and hours into days. Year, month and day of a carried date come from
// jdtodate; the weekday is copied from the local record.
void localtoutc(Tdatetime& utc, const Tdatetime& local, int daylight);
// UTC record to local record; stores into `daylight` whether daylight time applies (isdaylighttime).
void utctolocal(Tdatetime& local, const Tdatetime& utc, int& daylight);
// 1 when daylight time is in force at the UTC instant: currentdst when usesystemdst is clear; else by the
// rules of timezoneinfo (0 for a zone without daylight time, StandardDate.wMonth 0). The rules are taken
// in the local standard year; a start not after the end is a northern rule (daylight between them), a
// start after the end a southern rule (daylight outside them).
int isdaylighttime(const Tdatetime& utc);

// Local date text of a TT Julian day (formatdate's arguments) followed by " (OE)" when daylight time
// applies.
std::string formatjdlocal(double jdtt, bool names, int first, int last, bool weekday);

// The system clock in UTC.
void getutcnow(Tdatetime& utc);

// Start-up of the clock (called by the chart's loader after loadtimescales): timezoneinfo from the system's
// rules for the current year, then currentutc = now, currenttt = utctott(currentutc), currentlocal and
// currentdst = utctolocal(currentutc), currentjd = datetojd(currenttt).
void initclock();
// Recomputes the calendar forms from currentjd, in the order TT, UTC, local time (status bar, legends).
void updateclockdates();
