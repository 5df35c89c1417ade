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
// All state is global and used from the user-interface thread only.
#pragma once

#include <vector>

#include "core/base/calendar.h"
#include "platform/platform.h"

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
// Ascending by date; never empty.
extern std::vector<Tleapsecond> leapseconds;

// ---- Delta T -------------------------------------------------------------------------------------------------

struct Tdeltatrow {
  float year;    // decimal year
  float deltat;  // TT - UT1, seconds
};
struct Tdeltattable {
  std::vector<Tdeltatrow> rows;  // strictly ascending by year; never empty
  int lastindex = -1;            // row found by the last lookup (-1: none), where the next search starts
};
extern Tdeltattable deltattable;

// Delta T after the table's last year: c2 y^2 + c1 y + c0 seconds, y the decimal year. c2 is fixed at
// 0.003 s/year^2; c1 and c0 are fitted to the last 12 rows, and c0 is then shifted so that the polynomial
// meets the last row (no step where the table ends).
struct Tdeltatfit {
  double c2;
  double c1;
  double c0;
};
extern Tdeltatfit deltatfit;

// When set, Delta T is manualdeltatvalue seconds for every date (the time dialog's manual Delta T).
extern int manualdeltat;
extern double manualdeltatvalue;

// When set, civil time is UT1, derived from TT through Delta T alone (no leap seconds).
extern int useut1;

// ---- Time zone -------------------------------------------------------------------------------------------------

// The zone of local time (biases in minutes, UTC = local + bias). Set from the system at start-up
// (initclock) and by the time dialog, or given a site's zone by the location dialog.
extern Ttimezoneinfo timezoneinfo;
// Set (default): daylight time follows the rules of timezoneinfo. Clear: it is the manual flag currentdst.
extern int usesystemdst;

// ---- The chart clock -------------------------------------------------------------------------------------------

// The one simulation clock: Julian day, TT.
extern double currentjd;
// Calendar forms of currentjd, kept consistent by updateclockdates: TT, UTC (or UT1) and local time.
extern Tdatetime currenttt;
extern Tdatetime currentutc;
extern Tdatetime currentlocal;
// 1 when daylight time is in force for currentlocal; also the manual daylight flag (usesystemdst clear).
extern int currentdst;

// ---- Operations ------------------------------------------------------------------------------------------------

// Reads "dati\utc.dat" and "dati\deltat.dat" through the data-file locator and refits deltatfit; called
// once by the start-up loader. A missing file, or one without a single readable row, keeps the table in
// force. Malformed lines are skipped: lines longer than the format allows (254 characters for utc.dat,
// 1023 for deltat.dat), lines without enough numbers, and rows that do not ascend by date.
//   utc.dat:    year month day offset referencemjd drift, separated by blanks or commas; a line whose first
//               token is the number 0 ends the table.
//   deltat.dat: decimal year and Delta T in seconds, separated by blanks; other lines (comments,
//               headings) are skipped.
void loadtimescales();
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
// Julian day TT to Julian day UT (UT1), always through Delta T (three fixed-point steps).
double tttout(double jdtt);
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
// applies. Returns a static buffer, overwritten by the next call.
const char* formatjdlocal(double jdtt, bool names, int first, int last, bool weekday);

// The system clock in UTC.
void getutcnow(Tdatetime& utc);

// Start-up of the clock (called by the chart's loader after loadtimescales): timezoneinfo from the system's
// rules for the current year, then currentutc = now, currenttt = utctott(currentutc), currentlocal and
// currentdst = utctolocal(currentutc), currentjd = datetojd(currenttt).
void initclock();
// Recomputes the calendar forms from currentjd, in the order TT, UTC, local time (status bar, legends).
void updateclockdates();
