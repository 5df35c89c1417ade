// The almanac tools of the sky's day and year: the altitudes of the Sun, the Moon and the chart's centre over
// 24 hours, Mercury's and Venus's places at sunrise and sunset over a period (from mean orbital elements), the
// places on the Earth that see the chart's centre at given altitudes, and the index of the supernova finder
// charts. The windows of tools/windows draw them.
//
// The computations bracket themselves with the body table's save and restore: the body table, the horizon
// frame and the observer's body are as they were when they return.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/base/calendar.h"
#include "core/base/vecmath.h"

// ---- Altitudes over 24 hours ---------------------------------------------------------------------------------

// Sample i (0 .. 288) is local time T0 + 5i minutes, T0 twelve hours before the full local hour of lastlocaldate.
inline constexpr int altitudesamples = 289;
struct Taltitudetables {
  Tdatetime lastlocaldate;  // the local date the tables were computed from
  int daylight = 0;         // the daylight flag carried between the conversions
  double sunaltitude[altitudesamples] = {};     // radians
  double moonaltitude[altitudesamples] = {};
  double centrealtitude[altitudesamples] = {};  // the chart's view direction
  int hourlabel[altitudesamples] = {};          // local hour at samples whose minute is 0, else -1
  int datelabel[altitudesamples] = {};          // day + 256 month + 65536 year where hourlabel is 12, else -1
};

// Fills the tables for the local hour of jd: part 0 all samples, part 1 samples 0 .. 12, part 2 samples
// 274 .. 288. Nothing happens when the local date of jd equals lastlocaldate field by field. centre: the chart's
// view direction in the scene frame.
void calcaltitudes(Taltitudetables& t, double jd, int part, const T3fvector& centre);
// Forces the next calcaltitudes to compute (the month of lastlocaldate becomes 1000).
void resetaltitudes(Taltitudetables& t);
// The day buttons: the tables for the same local hour `days` days away (whole range).
void stepaltitudedays(Taltitudetables& t, int days, const T3fvector& centre);
// The hour buttons: one hour earlier (-1) or later (+1): the tables shift by 12 samples and only the 13 (or 15)
// new ones are computed.
void stepaltitudehour(Taltitudetables& t, int direction, const T3fvector& centre);
// The background of sample i: 0 night, 1 astronomical twilight or the Moon up, 2 the Sun above -12 degrees,
// 3 day.
int altitudebackground(double sun, double moon);

// ---- Inner planets -----------------------------------------------------------------------------------------

// Mean-element heliocentric positions (J2000 equatorial scene frame, metres) into the body table: meanearth also
// sets the Earth's orientation and gives the Sun's geocentric vector; meanmercury and meanvenus write body row
// `body`.
void meanearth(double jd, T3dvector& sun);
void meanmercury(double jd, int body);
void meanvenus(double jd, int body);

inline constexpr int innerdays = 366;
struct Tinneroptions {
  int showmercury = 1, showvenus = 1, showdawn = 1, showdusk = 1;
  int datemarks = 0;  // 0 none, 1 every month, 2 the 1st and the 15th, 3 every week
  int period = 0;     // 0 the current year, 1 the next 30 days, 2 60 days, 3 120 days
  bool operator==(const Tinneroptions&) const = default;
};
struct Tinnertable {
  // Series 0 Mercury at sunrise, 1 Mercury at sunset, 2 Venus at sunrise, 3 Venus at sunset; day d: the azimuth
  // offset from the Sun and the altitude, radians times 0.7.
  float eventtable[4][innerdays][2] = {};
  Tdatetime tabledate;                         // the first day, 12:00, with its weekday
  double cachedlatitude = -1000.0;             // -1000 forces a recomputation
  double cachedlongitude = 0;
  int startmonth = 1, startday = 1;
  int days = 0;                                // valid days of each series
};
// The days of a period (0: 365 or 366 in the year of `year`).
int innerperiod(int period, int year);
// Whether the table already holds the start date of jd (TT) under the options and the observer's site.
bool innertablecurrent(const Tinnertable& t, const Tinneroptions& options, double jd);
// Brings the table up to date for jd (TT) at the observer's site; true when it recomputed.
bool computeinnertable(Tinnertable& t, const Tinneroptions& options, double jd);
// The date labels of the tracks: label[m] for point m (0 .. days-2) is the day of month of a due label and
// month[m] its month (1 .. 12), or 0 when none is due (the last point never has one).
void innerdatelabels(const Tinnertable& t, int datemarks, std::vector<int>& day, std::vector<int>& month);

// ---- Visibility map --------------------------------------------------------------------------------------------

// Map pixel of a place (east longitude and latitude in radians) on a W x H equirectangular picture.
struct Tmappixel {
  int x, y;
};
Tmappixel visibilitymappixel(double eastlongitude, double latitude, int w, int h);
// The place below a body-frame direction (y the north pole): east longitude atan2(z, x), latitude asin(y).
Tmappixel visibilitymappoint(const T3dvector& direction, int w, int h);
// The chart's centre in the rotating frame of the observer's body (the orientation applied to `centre`).
T3dvector visibilityzenith(const T3fvector& centre);
// The turning axis of the circles: zenith x (1, 0, 0), or zenith x (0, 0, 1) when that is shorter than 0.004.
T3dvector visibilityaxis(const T3dvector& zenith);
// Circle i (1 .. 9: i x 10 degrees from the zenith point) as pieces of map points: a new piece starts at the
// first point and where the map's date line is crossed (successive x at least half the width apart).
std::vector<std::vector<Tmappixel>> visibilitycircle(const T3dvector& zenith, int i, int w, int h);
// The first point of circle i (where its label goes).
T3dvector visibilitycirclestart(const T3dvector& zenith, int i);

// ---- Supernova finder charts ---------------------------------------------------------------------------------

// One line of "cartine\lista.dat": the name (the key shown in the list) and the picture's file in "cartine\".
struct Tfinderchart {
  std::string name, file;
};
// Reads the index text: lines end with CR LF or LF (a last line without one is read too); the name runs to the
// first comma, CR or LF and the file from the comma to the next comma or line end; names of 3 characters or
// fewer are skipped.
std::vector<Tfinderchart> parsefinderchartindex(const std::string& text);
// The file of the first entry whose name equals `name` exactly; empty when none.
std::string finderchartfile(const std::vector<Tfinderchart>& index, const std::string& name);
inline constexpr const char* finderchartindexfile = "cartine\\lista.dat";
inline constexpr std::size_t finderchartindexlimit = std::size_t{4} << 20;  // bytes: far above any real index
// Reads "cartine\lista.dat" through the data-file locator: 0, or why it cannot be read (datafileproblem:
// datafilenotfound, datafilenotregular, datafiletoolarge, datafileunreadable); a FIFO is never opened.
int readfinderchartindex(std::vector<Tfinderchart>& index);
