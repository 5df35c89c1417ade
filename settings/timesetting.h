// The chart's clock as the date and time dialog edits it: the 51 fixed time zones and the system zone, the one
// instant shown at once as a Julian date (TT), a TT record, a universal-time record (UTC, or UT1 with useut1) and
// a local record, recomputed from whichever form the user edits, and the steps of a field with the Delta T change
// compensated.
//
// Time zones. Fixed zone i (0..50) is UTC - 12 h + i x 30 min: "GMT - 12.00" ... "GMT" (i = 24) ... "GMT + 13.00";
// its bias (minutes to add to local standard time to get UTC) is (24 - i) x 30. Choosing one sets timezoneinfo
// to that bias without daylight rules (daylight time then follows the manual flag currentdst). The system zone
// reads the rules of the operating system's zone database (platform::localtimezoneinfo) for the year shown.
//
// No Qt: the dialog (settings/windows) and the tests drive these functions.
#pragma once

#include <string>

#include "core/base/calendar.h"

// ---- Time zones -------------------------------------------------------------------------------------------------
inline constexpr int fixedzonecount = 51;
inline constexpr int gmtzoneindex = 24;

// The fixed zone chosen last (time dialog, location dialog): 0..50. Not in the configuration file.
struct Tzonestate {
  int zoneindex = gmtzoneindex;
  void reset() { *this = Tzonestate{}; }
};
extern Tzonestate zonestate;
inline int& zone_index = zonestate.zoneindex;

// "GMT - 12.00", ..., "GMT - 0.30", "GMT", "GMT + 0.30", ..., "GMT + 13.00" (Windows-1252).
std::string fixedzonetext(int index);
// (24 - index) x 30 minutes.
int fixedzonebias(int index);
// The fixed zone of a bias in minutes: -bias / 30 + 24, or 24 when that lies outside 0..50.
int zoneindexofbias(int bias_min);
// timezoneinfo := the fixed zone: Bias, StandardBias 0, DaylightBias -60, no daylight rules.
void applyfixedzone(int index);
// timezoneinfo := the system's rules for the given year.
void applysystemzone(int year);

// Whether two site names lie in the same region for the time-zone question of the location dialog: the texts
// after the first '[' of each, compared up to a ']' that both reach at the same place; a name without '['
// counts as the same region.
bool sameregion(const std::string& a, const std::string& b);

// ---- The instant in four forms ------------------------------------------------------------------------------------
struct Ttimeform {
  double jd = 0;      // Julian date, TT
  Tdatetime tt;       // the same instant in TT
  Tdatetime ut;       // in universal time (UTC, or UT1 with useut1)
  Tdatetime local;    // in local civil time
};

// Recomputes the other forms from one (the conversions of core/base/timescales.h; from the Julian date the TT
// record is rounded to the nearest millisecond). Each sets currentdst to
// whether daylight time applies to the local record (fromlocal with the system zone: after a second pass with
// the flag found; with a fixed zone the manual currentdst is kept).
void timefromjd(Ttimeform& form);
void timefromtt(Ttimeform& form);
void timefromut(Ttimeform& form);
void timefromlocal(Ttimeform& form, bool systemzone);

// Delta T of the form: (JD of tt - JD of ut) x 86400 seconds.
double formdeltat(const Ttimeform& form);

// The row of a field and its field, for the steps.
enum class Ttimerow { tt, ut, local };
enum class Ttimefield { day, month, year, hour, minute, second, millisecond };
// One step (+1 or -1) of a field of a row, then every form recomputed. Month: the month wraps 12 <-> 1 carrying
// the row's year, and the forms follow from that row; year likewise. Day to millisecond: jd moves by the field's
// unit and is rounded to whole milliseconds; for the universal-time and local rows the change of Delta T (TT - UT)
// is compensated (jd moved again by Delta T after minus Delta T before), so that the step is exact in UT1 and in
// the UTC of before 1972; from 1972 on UTC moves with TT but for whole leap seconds, which a step of one second
// passes one label at a time. The TT row is not compensated.
void steptimefield(Ttimeform& form, Ttimerow row, Ttimefield field, int step, bool systemzone);

// A millisecond field read as the digits of a decimal fraction: "5" is 500 ms, "005" 5 ms, "" 0.
int readmilliseconds(const std::string& digits);
// The nearest local midnight: when the local hour is above 11 jd first moves on one day; then the local time of
// day becomes 00:00:00.000 and the forms are recomputed from the local record.
void nearestmidnight(Ttimeform& form, bool systemzone);
