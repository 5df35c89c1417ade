// The almanac tools' computations: local calendar dates of the chart's clock, the darkness hours of every night
// of a month (Sun and Moon rising and setting, astronomical twilight, the Moon's main phases) and the lunar
// calendar of a month (the Moon at local midnight of each day: size, orientation, phase and libration, and the
// instants of the month's principal phases). The windows of tools/windows draw them.
//
// Every computation brackets itself with savebodystate/restorebodystate: the Earth, the Moon and the
// barycentre of the body table are as they were when it returns. Times are Julian days (TT); the local dates
// follow timezoneinfo and its daylight-time rules (core/base/timescales.h).
#pragma once

#include "core/base/calendar.h"
#include "core/base/vecmath.h"

// ---- Local dates ---------------------------------------------------------------------------------------------

// Julian day (TT) to the local calendar date; daylight = 1 when daylight time is in force at that instant.
void jdtolocaldate(Tdatetime& local, double jd, int& daylight);
// Local calendar date to Julian day (TT). The caller's daylight flag is tried first; when the UTC instant it
// gives has the other flag, the flag is inverted and the conversion runs again (a local time in the hour that
// daylight time skips or repeats takes the flag that the rules give). The flag used is handed back.
double localdatetojd(const Tdatetime& local, int& daylight);
// Julian day of local hh:mm of the calendar day `day` of year/month, where day may be 0 or beyond the month's
// last day (the days before and after it).
double localdaytojd(int year, int month, int day, int hour, int minute, int& daylight);

// Days of the month (February 29 in a leap year under the calendar settings).
int daysinmonth(int year, int month);
// Weekday of day 1 of the month, 0 Sunday .. 6 Saturday.
int firstweekdayofmonth(int year, int month);

// The month the almanac windows show: the local month of jd moved by `offset` months, years carried, limited to
// -1000000 January .. 1000000 December (a year beyond a limit gives that limit's December). daylight: the flag
// of the local date of jd.
struct Talmanacmonth {
  int year = 0;
  int month = 1;
  int daylight = 0;
  Tdatetime local;  // the local date of jd, in the shown month (same day and time of day)
};
Talmanacmonth almanacmonth(double jd, int offset);
// Whether the month buttons may step from the month: back unless January -1000000 or earlier, forward unless
// December 1000000 or later.
bool canstepmonthback(int year, int month);
bool canstepmonthforward(int year, int month);

// ---- Darkness hours ------------------------------------------------------------------------------------------

// Night n (0 .. daycount) begins on the evening of day n of the month and ends on the morning of day n + 1
// (night 0 begins on the last day of the month before). Each time is the fraction of the 24 hours from local
// noon of day n: (hours + minutes / 60 - 12) / 24, so 0.5 is midnight. -1.0: no such event that night. The Moon
// tables also hold the markers -0.2 and 1.2: moonrise -0.2 and moonset 1.2 when the Moon stays above the
// horizon all night, moonset -0.2 and moonrise 1.2 when it stays below.
inline constexpr int darknessnights = 32;
inline constexpr double noevent = -1.0;
struct Tdarknessmonth {
  int year = 0, month = 0;
  double latitude = -1000.0, longitude = 0;  // the site of the tables; latitude -1000 forces a recomputation
  double sunrise[darknessnights], sunset[darknessnights], dawn[darknessnights], dusk[darknessnights];
  double moonrise[darknessnights], moonset[darknessnights];
  // Times are given in the time scale of `referencedst` (the daylight flag at the chart's day and time of day,
  // carried into the shown month); an event in the other scale is moved into it, and dstshift is the minutes to
  // add to the reference scale to read the other (0 without a change in the month). lastdst differs from
  // referencedst when some event lay in the other scale.
  int dstshift = 0;
  double rangestart = 0.125, rangeend = 0.875;  // the time axis: 15:00 .. 09:00, or 12:00 .. 12:00
  int daycount = 0;
  int firstweekday = 0;  // of day 1, 0 Sunday
  int referencedst = 0, lastdst = 0;
  // The main phases: kind 0 full Moon, 1 first quarter, 2 new Moon, 3 last quarter, on the night of the day
  // at whose noon it had passed.
  int phasekind[6] = {}, phasenight[6] = {};
  int phasecount = 0;
};

// Fills the tables for the month of jd moved by monthoffset at the observer's site (observer_latitude,
// observer_longitude, observer_height on the Earth). Nothing is recomputed when the month and the site equal
// those of the tables; returns true when it recomputed. An observer who is not on the Earth's surface gets no
// Sun and Moon events (the phases are still given).
bool calcdarkness(Tdarknessmonth& m, double jd, int monthoffset);

// The spans of night n that are dark and moonless (Sun below -18 degrees, Moon below the horizon), as pairs of
// table times, in order: none when the night has no dusk or no dawn (a single missing twilight does not make a
// span from or to the other side of the plot), two when the Moon rises and sets inside the dark hours.
int moonlessspans(const Tdarknessmonth& m, int n, double start[2], double end[2]);

// ---- Lunar calendar ------------------------------------------------------------------------------------------

// The calendar's 25 Moon pictures, 100 x 100 each, side by side in one strip (picture i at x = 100 i): the full
// Moon seen from over selenographic longitude -3K and latitude 3L degrees for i = 5 (K + 2) + (L + 2), north up.
extern const char* const lunariopictures;  // "dati\lunario.png"
inline constexpr int lunariopicturecount = 25, lunariopictureside = 100;

struct Tlunariomonth {
  int year = 0, month = -1000;  // month -1000 forces a recomputation
  // Per day (0 .. daycount-1), at local midnight at its start, in units of half the cell width, picture x to the
  // right and y downwards: the cusp vector (half the line of the horns; its length is the apparent radius) and
  // the terminator's minor semi-axis vector.
  double cuspx[31], cuspy[31], terminatorx[31], terminatory[31];
  double librationlon[31], librationlat[31];  // the Earth's direction in the Moon's body frame (-z, -y)
  double librationu[31], librationv[31];      // the libration turned into the picture's orientation
  int imageindex[31];                         // of the 25 pictures: 5 (K + 2) + (L + 2)
  double axisangle[31];                       // radians: the picture turns by -(axisangle + pi / 2)
  int daycount = 0;
  int firstweekday = 0;  // of day 1, 0 Sunday
  // The principal phases inside the month: kind 0 last quarter, 1 new Moon, 2 first quarter, 3 full Moon; the
  // local date and time, and 1 when daylight time was in force.
  int eventkind[6] = {};
  Tdatetime eventdate[6];
  int eventdst[6] = {};
  int eventcount = 0;
};

// The Moon's elongation east of the Sun in ecliptic longitude of date, (-pi, pi], positive while it waxes.
double moonelongation(const T3dvector& moon, const T3dvector& sun);
// Fills the calendar for the month of jd moved by monthoffset (geocentric; the site plays no part). Nothing is
// recomputed when the month equals the calendar's; returns true when it recomputed.
bool calclunario(Tlunariomonth& m, double jd, int monthoffset);

// The outline of the Moon's dark part in a cell: 180 points for 0, 2, .. 358 degrees around the centre
// (cx, cy) with the cusp vector c and terminator vector v (pixels): the terminator for the first half, the dark
// limb for the second. With lit set, points 90 .. 179 are the lit limb instead (the outline of the lit part's
// far side). Coordinates are truncated to whole pixels.
struct Tpolygonpoint {
  int x, y;
};
void moondiscpolygon(double cx, double cy, double cxv, double cyv, double vx, double vy, bool lit,
                     Tpolygonpoint points[180]);
// Row and column (0 Monday .. 6 Sunday) of day (1-based) in the calendar grid; with fiverows, rows of 5 or more
// move to row 0.
void lunariocell(int firstweekday, int day, bool fiverows, int& row, int& column);

// ---- Jupiter's satellites -------------------------------------------------------------------------------------

// The apparent east-west offsets of Io, Europa, Ganymede and Callisto from Jupiter's centre seen from the Earth's
// centre at jdtt, in Jupiter equatorial radii, across Jupiter's pole as seen: negative to the east (the diagram's
// left). Jupiter and its moons are taken at the date their light left them. Moves the body table's Earth,
// Jupiter and the four moons and the frames: callers restore them (computejovianmonth does).
void jovianoffsets(double jdtt, double offsets[4]);

// 20 samples a day (every 0.05 day from local 00:00 of day 1 to local 00:00 of day 1 of the next month, both
// included) for the month of jd moved by monthoffset.
inline constexpr int joviansamplecapacity = 1000;
struct Tjovianmonth {
  int year = 0, month = -1000;  // month -1000 forces a recomputation
  double offset[4][joviansamplecapacity];
  int day[joviansamplecapacity];  // the local day of the month of each sample
  int last = -1;                  // index of the last sample
};
// Recomputes the samples when the month differs from the one held; returns true when it did. The body table and
// the frames are put back as they were.
bool computejovianmonth(Tjovianmonth& m, double jd, int monthoffset);

// ---- Great Red Spot --------------------------------------------------------------------------------------------

// Sets redspot_longitude (core/solarsystem/scene.h) when degrees lies in 0 .. 359 and returns true; leaves it
// unchanged and returns false otherwise.
bool setredspotlongitude(int degrees);
