// The almanac tools' computations.
#include "tools/almanac.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <numbers>

#include "chart/layers/moonphase.h"
#include "core/base/frames.h"
#include "core/base/timescales.h"
#include "core/model/risings.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/moons.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "core/solarsystem/scene.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr double degree = pi / 180.0;
// The last year in either direction that month stepping reaches; stepmonth clamps to it and the
// two canstep functions test against it.
constexpr int yearlimit = 1000000;
// The Sun's altitude at the end of dusk and the start of dawn, in radians and negative because it
// is below the horizon.
constexpr double twilightaltitude = -18.0 * degree;

// The Earth, the Moon and the barycentre as they were.
class Tsavedbodies {
 public:
  // Saving in the constructor and restoring in the destructor covers every way out of a function,
  // early returns included. Copies are forbidden because each would restore once more.
  Tsavedbodies() { savebodystate(); }
  ~Tsavedbodies() { restorebodystate(); }
  Tsavedbodies(const Tsavedbodies&) = delete;
  Tsavedbodies& operator=(const Tsavedbodies&) = delete;
};

// Month + offset into 1..12, whole years carried, then the limits.
void stepmonth(int& year, int& month, int offset) {
  // Counts months from January of year 0, in a wide type so that the product cannot overflow.
  // November 2026 plus 3 gives 24325, which splits into year 2027 and month 2.
  long long m = static_cast<long long>(year) * 12 + (month - 1) + offset;
  // Division rounds toward zero, so negative counts are rounded down by hand. December of year -1
  // is count -1: this gives year -1 and month 12, where plain division would give year 0 and month
  // 0.
  long long y = m >= 0 ? m / 12 : -((-m + 11) / 12);
  int mm = static_cast<int>(m - y * 12) + 1;
  if (y < -yearlimit) {
    y = -yearlimit;
    mm = 12;
  } else if (y > yearlimit) {
    y = yearlimit;
    mm = 12;
  }
  year = static_cast<int>(y);
  month = mm;
}

}  // namespace

// ---- Local dates ---------------------------------------------------------------------------------------------

void jdtolocaldate(Tdatetime& local, double jd, int& daylight) {
  Tdatetime tt, utc;
  jdtodate(tt, jd);
  tttoutc(utc, tt);
  utctolocal(local, utc, daylight);
}

// The flag is both a guess and a result. The date is converted with the caller's flag, and if
// daylight time turns out to be otherwise at that moment, the flag is flipped and the conversion
// done once more. In the hour that the autumn change repeats, either flag agrees with itself, so
// the caller's choice decides which of the two is meant.
double localdatetojd(const Tdatetime& local, int& daylight) {
  Tdatetime utc, tt;
  localtoutc(utc, local, daylight);
  if ((isdaylighttime(utc) != 0) != (daylight != 0)) {
    daylight = daylight ? 0 : 1;
    localtoutc(utc, local, daylight);
  }
  utctott(tt, utc);
  return datetojd(tt);
}

double localdaytojd(int year, int month, int day, int hour, int minute, int& daylight) {
  // The calendar day through its Julian day, so that day 0 and the day after the last are real dates.
  Tdatetime first;
  first.year = year;
  first.month = static_cast<std::uint16_t>(month);
  first.day = 1;
  Tdatetime local;
  // Day 0 becomes the last day of the month before, and day 32 of January becomes 1 February. The
  // quarter day keeps a rounding error from truncating to the previous date; the time of day is
  // overwritten just below.
  jdtodate(local, datetojd(first) + (day - 1) + 0.25);
  local.hour = static_cast<std::uint16_t>(hour);
  local.minute = static_cast<std::uint16_t>(minute);
  local.second = 0;
  local.millisecond = 0;
  return localdatetojd(local, daylight);
}

int daysinmonth(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isleapyear(year)) return 29;
  // The added 1200 keeps the index from going negative, so months outside 1..12 wrap round: 0
  // reads December and 13 reads January.
  return days[(month - 1 + 1200) % 12];
}

int firstweekdayofmonth(int year, int month) {
  Tdatetime d;
  d.year = year;
  d.month = static_cast<std::uint16_t>(month);
  d.day = 1;
  dayofweek(d);
  return d.weekday;
}

// The result keeps the day and time of day of jd and replaces only year and month. The daylight
// flag is still the one at jd itself, not in the shown month, so callers use it as a first guess
// that localdatetojd corrects.
Talmanacmonth almanacmonth(double jd, int offset) {
  Talmanacmonth a;
  jdtolocaldate(a.local, jd, a.daylight);
  a.year = a.local.year;
  a.month = a.local.month;
  stepmonth(a.year, a.month, offset);
  a.local.year = a.year;
  a.local.month = static_cast<std::uint16_t>(a.month);
  return a;
}

// Both tests let callers stop before stepmonth has to clamp: back is refused from January of the
// lowest year, forward from December of the highest.
bool canstepmonthback(int year, int month) { return !((year == -yearlimit && month == 1) || year < -yearlimit); }
bool canstepmonthforward(int year, int month) { return !((year == yearlimit && month == 12) || year > yearlimit); }

// ---- Darkness hours ------------------------------------------------------------------------------------------

namespace {

// The table an event goes to, and how it is found.
struct Tdarknessevent {
  // A pointer to member, so that one loop can fill all six tables.
  double (Tdarknessmonth::*table)[darknessnights];
  bool moon;
  int kind;  // 0 rising, 2 setting
  double altitude;
};

// The event of the Sun or the Moon nearest to *jd (seen from the site), iterated until it settles.
int findevent(const Tdarknessevent& e, double& jd) {
  return eventtimeiterated(e.kind, e.altitude, jd, [&e](double t, T3dvector& d) {
    T3dvector moon, sun;
    sunmoonpositions(t, moon, sun, 0);
    d = e.moon ? moon : sun;
    return 1;
  });
}

}  // namespace

// The month structure doubles as a cache: false means that it already holds this month for this
// latitude and longitude and was left alone, true that it was filled again.
bool calcdarkness(Tdarknessmonth& m, double jd, int monthoffset) {
  Tsavedbodies state;
  Talmanacmonth shown = almanacmonth(jd, monthoffset);
  // The flag of the reference scale: the one in force at the chart's day and time of day in the shown month.
  int reference = shown.daylight;
  // Called only for its effect on the flag; the Julian day it returns is not needed.
  localdatetojd(shown.local, reference);
  if (shown.year == m.year && shown.month == m.month && observer_latitude == m.latitude &&
      observer_longitude == m.longitude)
    return false;
  m.year = shown.year;
  m.month = shown.month;
  m.latitude = observer_latitude;
  m.longitude = observer_longitude;

  m.daycount = daysinmonth(m.year, m.month);
  // The loop below writes only the events it finds, so without this reset the previous month's
  // times would show through.
  for (int n = 0; n < darknessnights; ++n)
    m.sunrise[n] = m.sunset[n] = m.dawn[n] = m.dusk[n] = m.moonrise[n] = m.moonset[n] = noevent;
  m.referencedst = m.lastdst = reference;
  m.dstshift = 0;
  // Times are fractions of the 24 hours from noon to noon: 0.125 is 15:00 and 0.875 is 09:00.
  m.rangestart = 0.125;
  m.rangeend = 0.875;
  m.firstweekday = firstweekdayofmonth(m.year, m.month);

  // The order matters: the Moon comes after the Sun, and moonset last, so when the Moon does not
  // set, the night variable already holds the night of an event placed earlier in the same step.
  static const Tdarknessevent events[6] = {
      {&Tdarknessmonth::sunrise, false, 0, 0.0},  {&Tdarknessmonth::dawn, false, 0, twilightaltitude},
      {&Tdarknessmonth::dusk, false, 2, twilightaltitude}, {&Tdarknessmonth::sunset, false, 2, 0.0},
      {&Tdarknessmonth::moonrise, true, 0, 0.0},  {&Tdarknessmonth::moonset, true, 2, 0.0}};
  const bool onearth = observer_body == bodyearth && !observer_at_centre;
  // In minutes: with biases of 0 and -60 it is 60.
  const int shift = timezoneinfo.StandardBias - timezoneinfo.DaylightBias;
  int daylight = reference;
  // One step more than the month has days, because the night of the last day ends on the morning
  // of the first day of the next month. Away from the Earth's surface the loop does not run and
  // the tables keep noevent.
  for (int i = 0; onearth && i <= m.daycount; ++i) {
    const double start = localdaytojd(m.year, m.month, i + 1, 0, 0, daylight);
    int night = i;  // the night that takes the Moon's markers when nothing else is placed in this step
    int moonsetstatus = eventdone;
    for (int k = 0; k < 6; ++k) {
      const Tdarknessevent& e = events[k];
      double t = start;
      const int status = findevent(e, t);
      if (e.table == &Tdarknessmonth::moonset) moonsetstatus = status;
      if (status != eventdone) continue;
      Tdatetime local;
      int dst = 0;
      jdtolocaldate(local, t, dst);
      int hour = local.hour, minute = local.minute;
      // The whole month is shown on one clock, the reference one, so that the curves do not jump
      // at a change of time. With a daylight reference, an event at 06:10 standard time is placed
      // at 07:10, and dstshift becomes -60, the step from the reference to the local clock.
      if (dst != m.referencedst) {
        if (m.referencedst && !dst) {
          minute += shift;
          m.dstshift = -shift;
        } else {
          minute -= shift;
          m.dstshift = shift;
        }
        while (minute < 0) minute += 60, --hour;
        while (minute >= 60) minute -= 60, ++hour;
        m.lastdst = dst;
      }
      int n = local.day;
      // The event nearest to midnight on day 1 can fall on the last day of the month before, which
      // counts as day 0. The next line does the same at the other end: the 1st of the next month
      // becomes daycount + 1.
      if (i == 0 && n > 20) n = 0;
      if (i > 20 && local.month != m.month) n = local.day + m.daycount;
      // A night runs from noon to noon and carries the date of its evening. Sunrise at 06:30 on
      // the 5th gives h = -6, so it goes to night 4 with h = 18 and the value 18.5 / 24 = 0.771.
      int h = hour - 12;
      while (h < 0) --n, h += 24;
      night = n;
      if (n < 0 || n >= darknessnights) continue;
      const double value = (h + minute / 60.0) / 24.0;
      (m.*e.table)[n] = value;
      // One Sun event outside 15:00 to 09:00 widens the plotted range to the full day. The Moon is
      // left out because it rises and sets at any hour.
      if (!e.moon && (value > m.rangeend || value < m.rangestart)) {
        m.rangestart = 0;
        m.rangeend = 1;
      }
    }
    // Without a moonset the night gets markers outside 0..1. Above the horizon, rising at -0.2 and
    // setting at 1.2 cover the whole night; otherwise setting at -0.2 and rising at 1.2 leave it
    // all moonless. moonlessspans relies on this order.
    if (moonsetstatus != eventdone && night >= 0 && night < darknessnights) {
      const bool above = moonsetstatus == eventalwaysabove;
      m.moonset[night] = above ? 1.2 : -0.2;
      m.moonrise[night] = above ? -0.2 : 1.2;
    }
  }

  // The main phases, from the Moon's elongation at local noon of each day.
  m.phasecount = 0;
  // Quarters are sign changes of the cosine, the other two phases sign changes of the sine; this
  // avoids the angle's jump at 180 degrees. Day 0 only supplies the first values to compare with.
  double lastc = 0, lastp = 0;
  for (int d = 0; d <= m.daycount + 1; ++d) {
    T3dvector moon, sun;
    sunmoonpositions(localdaytojd(m.year, m.month, d, 12, 0, daylight), moon, sun, 1);
    const double e = moonelongation(moon, sun);
    const double c = std::sin(e), p = std::cos(e);
    if (d > 0) {
      if (p * lastp < 0 && m.phasecount < 6) {
        m.phasekind[m.phasecount] = c > 0 ? 1 : 3;
        // The change lies between noon of day d - 1 and noon of day d, which is night d - 1 in the
        // tables' numbering.
        m.phasenight[m.phasecount++] = d - 1;
      }
      if (c * lastc < 0 && m.phasecount < 6) {
        // Kind 2 is the passage through elongation 0, kind 0 the one through 180 degrees. These
        // codes differ from the eventkind codes of calclunario.
        m.phasekind[m.phasecount] = p >= 0 ? 2 : 0;
        m.phasenight[m.phasecount++] = d - 1;
      }
    }
    lastc = c;
    lastp = p;
  }
  return true;
}

// Returns how many dark, moonless stretches night n has, 0 to 2, as fractions from noon to noon.
// With dusk 0.25, dawn 0.75 and the Moon up from 0.4 to 0.6, they are 0.25..0.4 and 0.6..0.75.
int moonlessspans(const Tdarknessmonth& m, int n, double start[2], double end[2]) {
  if (n < 0 || n >= darknessnights) return 0;
  const double dusk = m.dusk[n], dawn = m.dawn[n];
  if (dusk == noevent || dawn == noevent || !(dusk < dawn)) return 0;
  const double rise = m.moonrise[n], set = m.moonset[n];
  // The Moon's hours above the horizon in this night's 24 hours; a missing rising or setting lies outside them.
  constexpr double before = -10, after = 10;
  double up[2][2];
  int ups = 0;
  // Rising before setting makes one stretch. Otherwise the Moon is up at both ends of the night,
  // and each end is entered only if its event exists; with neither event the Moon takes nothing
  // away.
  if (set > rise) {
    up[ups][0] = rise == noevent ? before : rise;
    up[ups++][1] = set;
  } else {
    if (set != noevent) {
      up[ups][0] = before;
      up[ups++][1] = set;
    }
    if (rise != noevent) {
      up[ups][0] = rise;
      up[ups++][1] = after;
    }
  }
  // The dark hours minus the Moon's: at most two pieces.
  double pieces[3][2] = {{dusk, dawn}};
  int count = 1;
  for (int u = 0; u < ups; ++u) {
    double next[3][2];
    int nextcount = 0;
    for (int p = 0; p < count; ++p) {
      const double a = pieces[p][0], b = pieces[p][1];
      // No overlap, so the piece passes unchanged. Otherwise what sticks out before the Moon's
      // stretch, after it, or on both sides is kept, and a piece wholly covered disappears.
      if (up[u][1] <= a || up[u][0] >= b) {
        next[nextcount][0] = a;
        next[nextcount++][1] = b;
        continue;
      }
      if (up[u][0] > a) {
        next[nextcount][0] = a;
        next[nextcount++][1] = up[u][0];
      }
      if (up[u][1] < b && nextcount < 3) {
        next[nextcount][0] = up[u][1];
        next[nextcount++][1] = b;
      }
    }
    std::copy(&next[0][0], &next[0][0] + 2 * nextcount, &pieces[0][0]);
    count = nextcount;
  }
  int spans = 0;
  for (int p = 0; p < count && spans < 2; ++p) {
    start[spans] = pieces[p][0];
    end[spans++] = pieces[p][1];
  }
  return spans;
}

// ---- Lunar calendar ------------------------------------------------------------------------------------------

double moonelongation(const T3dvector& moon, const T3dvector& sun) { return longitudedifference(moon, sun); }

const char* const lunariopictures = "dati\\lunario.png";

bool calclunario(Tlunariomonth& m, double jd, int monthoffset) {
  const Talmanacmonth shown = almanacmonth(jd, monthoffset);
  if (shown.year == m.year && shown.month == m.month) return false;
  Tsavedbodies state;
  m.year = shown.year;
  m.month = shown.month;
  m.daycount = daysinmonth(m.year, m.month);
  m.firstweekday = firstweekdayofmonth(m.year, m.month);
  const T3dvector Y(0, 1, 0);
  int daylight = shown.daylight;
  for (int i = 0; i < m.daycount; ++i) {
    T3dvector M, S;
    sunmoonpositions(localdaytojd(m.year, m.month, i + 1, 0, 0, daylight), M, S, 1);
    T3dvector D = S - M;
    // The factor falls with distance, so the cusps, and the disc drawn from them, are larger when
    // the Moon is near.
    const double e = 300000000.0 / length(M);
    // The line of the cusps is perpendicular to the directions of both Moon and Sun. If these are
    // exactly in line the product is zero and is left so, since normalizing it would divide by
    // zero.
    T3dvector F = M % S;
    if (norm2(F) > 0) normalize(F);
    F = F * e;
    T3dvector G = M % Y;
    normalize(G);
    // The sky's north in the plane of the sky (the pole itself would shorten the cusps by the cosine of the
    // Moon's declination, and the disc would not be drawn to scale).
    T3dvector u = M;
    normalize(u);
    T3dvector N = Y - (Y * u) * u;
    normalize(N);
    m.cuspy[i] = F * N;
    m.cuspx[i] = F * G;
    normalize(D);
    // The cosine of the angle between the line of sight and the direction from Moon to Sun. The
    // terminator's half axis is the cusp vector turned by a right angle and scaled by it: 0 gives
    // a straight edge, values near 1 or -1 nearly the limb.
    const double k = D * u;
    m.terminatorx[i] = m.cuspy[i] * k;
    m.terminatory[i] = -m.cuspx[i] * k;
    const T3x3matrix& O = *bodytable[bodymoon].orientation;
    // The line of sight in the Moon's own axes. Its small components are sines, used below
    // directly as libration angles in radians.
    const T3dvector H = O * u;
    m.librationlon[i] = -H.z;
    m.librationlat[i] = -H.y;
    const T3dvector R = O * Y;
    const double n = std::sqrt(R.z * R.z + R.y * R.y);
    // Sine and cosine of the axis tilt in the picture, with an upright axis as the fallback; the
    // lines below turn the libration by the same angle.
    const double a = n > 0 ? -R.z / n : 1, b = n > 0 ? R.y / n : 0;
    m.axisangle[i] = std::atan2(-b, a);
    m.librationu[i] = m.librationlat[i] * a + m.librationlon[i] * b;
    m.librationv[i] = m.librationlat[i] * b - m.librationlon[i] * a;
    // Rounds to steps of 3 degrees, since 60 / pi steps make a radian, and limits them to -2..2,
    // giving 25 images. Longitude 4 and latitude -7 degrees give K = -1 and L = -2, so index 5.
    const int K = std::clamp(-static_cast<int>(std::floor(m.librationlon[i] * 60 / pi + 0.5)), -2, 2);
    const int L = std::clamp(static_cast<int>(std::floor(m.librationlat[i] * 60 / pi + 0.5)), -2, 2);
    m.imageindex[i] = 5 * (K + 2) + (L + 2);
  }

  // The principal phases: from local 00:00 of day 1, the next phase by bisection of the elongation.
  m.eventcount = 0;
  double t = localdaytojd(m.year, m.month, 1, 0, 0, daylight);
  const auto elongationat = [](double when) {
    T3dvector moon, sun;
    sunmoonpositions(when, moon, sun, 1);
    return moonelongation(moon, sun);
  };
  while (m.eventcount < 6) {
    const double a = elongationat(t);
    int kind;
    double shift;
    // Picks the next phase the growing elongation will meet, and the shift that moves this target
    // to 0, so that the bisection only has to look for a change of sign.
    if (a <= -pi / 2) {
      kind = 0, shift = pi / 2;
    } else if (a <= 0) {
      kind = 1, shift = 0;
    } else if (a <= pi / 2) {
      kind = 2, shift = -pi / 2;
    } else {
      kind = 3, shift = -pi;
    }
    // Principal phases are about a week apart, so ten days are enough to contain the next one. The
    // search ends within 0.0005 days, about 43 seconds, with t just before the phase.
    double upper = t + 10;
    while (upper - t > 0.0005) {
      const double middle = 0.5 * (t + upper);
      double c = elongationat(middle) + shift;
      // For the phase at 180 degrees the elongation jumps from pi to -pi at the target; adding a
      // full turn keeps the shifted value positive after it.
      if (c < -pi) c += 2 * pi;
      if (c > 0)
        upper = middle;
      else
        t = middle;
    }
    Tdatetime date;
    int dst = 0;
    jdtolocaldate(date, t, dst);
    if (date.month != m.month || date.year != m.year) break;
    m.eventkind[m.eventcount] = kind;
    m.eventdate[m.eventcount] = date;
    m.eventdst[m.eventcount] = dst;
    ++m.eventcount;
    // Steps past the phase just found, which would otherwise be found again, yet stays short of
    // the next one.
    t += 5;
  }
  return true;
}

void moondiscpolygon(double cx, double cy, double cxv, double cyv, double vx, double vy, bool lit,
                     Tpolygonpoint points[180]) {
  // The first 90 points follow the terminator from one cusp through (vx, vy) to the other; the
  // rest return along the limb, on the side that lit selects. The points are 2 degrees apart.
  for (int j = 0; j < 180; ++j) {
    const double theta = 2 * j * degree;
    const double co = std::cos(theta), si = std::sin(theta);
    double x, y;
    if (j < 90) {
      x = cx + cxv * co + vx * si;
      y = cy + cyv * co + vy * si;
    } else if (!lit) {
      x = cx + cxv * co + cyv * si;
      y = cy + cyv * co - cxv * si;
    } else {
      x = cx + cxv * co - cyv * si;
      y = cy + cyv * co + cxv * si;
    }
    // Whole degrees: the sine of 180 degrees is 0, not 1.2e-16.
    if (j == 0 || j == 90) {
      x = cx + cxv * co;
      y = cy + cyv * co;
    }
    points[j] = {static_cast<int>(x), static_cast<int>(y)};
  }
}

void lunariocell(int firstweekday, int day, bool fiverows, int& row, int& column) {
  // Weekday 0 goes to the last column, as day 7 of the week.
  const int first = firstweekday == 0 ? 7 : firstweekday;
  const int d = first + day - 2;
  column = d % 7;
  row = d / 7;
  // A sixth row holds at most two days, in the first two columns, and occurs only when the month
  // starts in one of the last two, so those cells of the top row are free.
  if (fiverows && row >= 5) row = 0;
}

// ---- Jupiter's satellites -------------------------------------------------------------------------------------

void jovianoffsets(double jdtt, double offsets[4]) {
  // This moves the shared frames and the records of the Earth, Jupiter and its four moons and does
  // not put them back; the caller has to save and restore them.
  calcframesfor(jdtt);
  updatebody(jdtt, bodyearth);
  // Copied by value: the Earth stays where it was at the time of observation while Jupiter and its
  // moons are taken at the earlier time when the light left them.
  const T3dvector earth = *bodytable[bodyearth].position;
  updatebody(jdtt, bodyjupiter);
  // One light-time pass: Jupiter moves about 13 km/s against the Earth, its moons up to 17 km/s about it.
  const double lighttime = length(*bodytable[bodyjupiter].position - earth) * secondspermetre / 86400.0;
  const double retarded = jdtt - lighttime;
  updatebody(retarded, bodyjupiter);
  Tbody* const moons[4] = {&bodytable[bodyio], &bodytable[bodyeuropa], &bodytable[bodyganymede],
                           &bodytable[bodycallisto]};
  const Tbody& jupiter = bodytable[bodyjupiter];
  jupitersatellites(retarded, moons, jupiter);
  const T3dvector b = *jupiter.position - earth;
  const T3dvector pole = T3dvector(0, 1, 0) * *jupiter.orientation;
  // The direction across the disc, perpendicular to both the line of sight and Jupiter's pole. The
  // offsets are measured along it in units of the planet's radius.
  T3dvector e = b % pole;
  normalize(e);
  const double radius = jupiter.radius[0];
  for (int i = 0; i < 4; ++i) {
    const T3dvector a = *moons[i]->position - *jupiter.position;
    offsets[i] = -(a * e) / radius;
  }
}

bool computejovianmonth(Tjovianmonth& m, double jd, int monthoffset) {
  const Talmanacmonth shown = almanacmonth(jd, monthoffset);
  if (shown.year == m.year && shown.month == m.month) return false;
  m.year = shown.year;
  m.month = shown.month;
  int daylight = shown.daylight;
  const double start = localdaytojd(m.year, m.month, 1, 0, 0, daylight);
  const double end = localdaytojd(m.year, m.month, daysinmonth(m.year, m.month) + 1, 0, 0, daylight);
  // A 30-day month gives 600 steps and 601 samples, both ends included. The small addition keeps a
  // quotient just under a whole number from losing the last sample, and the capacity protects the
  // arrays.
  const int count = std::min(static_cast<int>(std::floor((end - start) / 0.05 + 1e-6)) + 1, joviansamplecapacity);
  // The guard below is for the Earth, the Moon and the barycentre, but jovianoffsets also moves
  // Jupiter and its moons, so their records and the body state are saved here.
  const Tbodystate saved = bodystate;
  constexpr int kept[] = {bodyjupiter, bodyio, bodyeuropa, bodyganymede, bodycallisto};
  Tbody records[std::size(kept)];
  for (std::size_t k = 0; k < std::size(kept); ++k) records[k] = bodytable[kept[k]];
  {
    Tsavedbodies state;
    for (int n = 0; n < count; ++n) {
      const double t = start + n * 0.05;
      Tdatetime local;
      int dst = 0;
      jdtolocaldate(local, t + 0.5 / 86400, dst);  // dates are truncated: midnight stays on its day
      m.day[n] = local.day;
      double offsets[4];
      jovianoffsets(t, offsets);
      for (int i = 0; i < 4; ++i) m.offset[i][n] = offsets[i];
    }
  }
  // Runs after the guard's block has closed, so this state has the last word. The frames are
  // computed again at the end because the samples left them at the last sampled time.
  bodystate = saved;
  for (std::size_t k = 0; k < std::size(kept); ++k) bodytable[kept[k]] = records[k];
  calcframes();
  m.last = count - 1;
  return true;
}

// ---- Great Red Spot --------------------------------------------------------------------------------------------

bool setredspotlongitude(int degrees) {
  // Values outside 0..359 are refused and the old longitude stays; 360 is not turned into 0.
  if (degrees < 0 || degrees > 359) return false;
  redspot_longitude = degrees;
  return true;
}
