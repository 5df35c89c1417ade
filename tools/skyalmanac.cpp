// The almanac tools of the sky's day and year.
#include "tools/skyalmanac.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/base/datafiles.h"
#include "core/base/frames.h"
#include "core/base/timescales.h"
#include "core/model/risings.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"
#include "tools/almanac.h"

namespace {

// Computes the tables behind several almanac displays: altitudes over 24 hours, Mercury and Venus
// at sunrise and sunset, altitude circles on a world map, and an index of finder charts. The first
// two overwrite shared body rows and the horizon matrix for every instant, so they run under a
// Tsavedstate that puts these back. Within an instant the bodies are moved first, then the horizon
// frame is rebuilt, then directions are turned with it. Both tables remember the local date they
// were made for and skip the work when it has not changed.
constexpr double pi = std::numbers::pi;
constexpr double degree = pi / 180.0;

// Every field counts, the weekday too, so both dates must have had it filled in the same way.
bool samedate(const Tdatetime& a, const Tdatetime& b) {
  return a.year == b.year && a.month == b.month && a.weekday == b.weekday && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.millisecond == b.millisecond;
}

// The saved state of one row of the body table.
struct Tbodyrow {
  // -1 means nothing was saved, and restore then does nothing.
  int row = -1;
  T3dvector position{}, position1s{};
  T3x3matrix orientation{}, orientation1s{};
  double polar[3] = {};
  std::int16_t magnitude = 0;
  std::int32_t detailsvisible = 0;

  void save(int r) {
    row = r;
    const Tbody& b = bodytable[r];
    // The body table holds pointers to these values. The values themselves are copied, and restore
    // writes them back through the same pointers.
    position = *b.position;
    position1s = *b.position1s;
    orientation = *b.orientation;
    orientation1s = *b.orientation1s;
    std::copy(b.polar, b.polar + 3, polar);
    magnitude = b.magnitude;
    detailsvisible = b.detailsvisible;
  }
  void restore() const {
    if (row < 0) return;
    Tbody& b = bodytable[row];
    *b.position = position;
    *b.position1s = position1s;
    *b.orientation = orientation;
    *b.orientation1s = orientation1s;
    std::copy(polar, polar + 3, b.polar);
    b.magnitude = magnitude;
    b.detailsvisible = detailsvisible;
  }
};

// The Earth, the Moon and the barycentre, the horizon frame and (when asked) more rows, as they were.
class Tsavedstate {
 public:
  // The horizon matrix is copied before any work can change it. Rows outside the body table are
  // ignored, as are rows beyond the four places.
  explicit Tsavedstate(std::initializer_list<int> rows = {}) : horizon_(horizonmatrix) {
    savebodystate();
    for (int r : rows)
      if (r >= 0 && r < bodycount && count_ < 4) rows_[count_++].save(r);
  }
  ~Tsavedstate() {
    restorebodystate();
    for (int k = 0; k < count_; ++k) rows_[k].restore();
    horizonmatrix = horizon_;
  }
  // A copy would write the old state back a second time, at a moment of its own.
  Tsavedstate(const Tsavedstate&) = delete;
  Tsavedstate& operator=(const Tsavedstate&) = delete;

 private:
  T3x3matrix horizon_;
  Tbodyrow rows_[4];
  int count_ = 0;
};

double altitudeof(const T3dvector& v) {
  const T3dvector h = horizonmatrix * v;
  const double r = length(h);
  // Rounding can push the ratio just past 1, where asin has no result. A vector of zero length
  // counts as altitude 0.
  return r > 0 ? std::asin(std::clamp(h.y / r, -1.0, 1.0)) : 0.0;
}

}  // namespace

// ---- Altitudes over 24 hours ---------------------------------------------------------------------------------

void resetaltitudes(Taltitudetables& t) { t.lastlocaldate.month = 1000; }

int altitudebackground(double sun, double moon) {
  // Later tests override earlier ones. A Sun at -15 degrees gives 1, at -10 degrees 2, above the
  // horizon 3; a risen Moon lifts a dark sky from 0 to 1.
  int c = 0;
  if (moon >= 0 || sun >= -18 * degree) c = 1;
  if (sun >= -12 * degree) c = 2;
  if (sun >= 0) c = 3;
  return c;
}

void calcaltitudes(Taltitudetables& tb, double jd, int part, const T3fvector& centre) {
  // An observer on another planet moves with the sample times: that body comes back as it was too.
  const int body = observer_body;
  const bool movebody = body >= bodymercury && body <= bodypluto;  // an observer on a planet, Mercury to Pluto
  Tsavedstate state(movebody ? std::initializer_list<int>{body} : std::initializer_list<int>{});
  Tdatetime local;
  jdtolocaldate(local, jd, tb.daylight);
  // Only the date is compared, not the centre or the observer's place. resetaltitudes forces a new
  // table by storing month 1000, which no real date matches.
  if (samedate(local, tb.lastlocaldate)) {
    calchorizonframe();
    return;
  }
  tb.lastlocaldate = local;
  // Done after the exact time has been remembered. The table starts on a full hour, twelve hours
  // earlier: 21:40 gives a start at 09:00.
  local.minute = local.second = local.millisecond = 0;
  const double t0 = localdatetojd(local, tb.daylight) - 0.5;
  // Parts 1 and 2 refill the hour left open by stepaltitudehour, at the start or the end. The
  // first index must be even, because even samples are computed and odd ones averaged; 274
  // therefore overlaps the kept samples a little.
  int first = 0, last = altitudesamples - 1;
  if (part == 1) {
    last = 12;
  } else if (part == 2) {
    first = 274;
  }
  for (int i = first; i <= last; i += 2) {
    // Each sample's time from the start (5 minutes a sample), so that the hour steps find the same instants as
    // a whole day; the half-minute nudge below only serves the sample's label.
    double t = t0 + i * (5.0 / 1440.0);
    T3dvector moon, sun;
    sunmoonpositions(t, moon, sun, 0);
    if (movebody) updatebody(t, body);
    // Must follow the updates of the bodies, since the frame depends on where the observer's body
    // is and how it is turned at this instant.
    calchorizonframe();
    tb.sunaltitude[i] = altitudeof(sun);
    tb.moonaltitude[i] = altitudeof(moon);
    tb.centrealtitude[i] = altitudeof(T3dvector(centre));
    Tdatetime sample;
    int dst = tb.daylight;
    jdtolocaldate(sample, t, dst);
    // Rounding can turn 13:00 into 12:59:59.99, which would lose the label. The added half minute
    // brings back 13:00.
    if (sample.minute == 59) {
      t += 0.00034722222222222224;
      jdtolocaldate(sample, t, dst);
    }
    tb.hourlabel[i] = sample.minute == 0 ? sample.hour : -1;
    // Packs the date at noon samples: 15 March 2024 is 15 + 256 * 3 + 65536 * 2024 = 132645647.
    tb.datelabel[i] = tb.hourlabel[i] == 12 ? sample.day + 256 * sample.month + 65536 * sample.year : -1;
  }
  // Each odd sample is the mean of its two neighbours, so this has to wait until the even ones are
  // done. Full hours are twelve samples apart and fall on even samples, hence no labels here.
  for (int i = first + 1; i < last; i += 2) {
    tb.sunaltitude[i] = (tb.sunaltitude[i - 1] + tb.sunaltitude[i + 1]) / 2;
    tb.moonaltitude[i] = (tb.moonaltitude[i - 1] + tb.moonaltitude[i + 1]) / 2;
    tb.centrealtitude[i] = (tb.centrealtitude[i - 1] + tb.centrealtitude[i + 1]) / 2;
    tb.hourlabel[i] = tb.datelabel[i] = -1;
  }
}

void stepaltitudedays(Taltitudetables& t, int days, const T3fvector& centre) {
  int dst = t.daylight;
  // Starts from the date stored in the table, so the table must have been computed since the last
  // reset.
  const double jd = localdatetojd(t.lastlocaldate, dst) + days;
  calcaltitudes(t, jd, 0, centre);
}

void stepaltitudehour(Taltitudetables& t, int direction, const T3fvector& centre) {
  int dst = t.daylight;
  // The direction must be -1 or 1: the tables below move by exactly twelve samples, which is one
  // hour.
  const double jd = localdatetojd(t.lastlocaldate, dst) + direction / 24.0;
  double* tables[3] = {t.sunaltitude, t.moonaltitude, t.centrealtitude};
  int* labels[2] = {t.hourlabel, t.datelabel};
  if (direction < 0) {
    // Runs downwards so that each sample is read before it is overwritten; the forward step runs
    // upwards for the same reason.
    for (int i = 276; i >= 0; --i) {
      for (double* a : tables) a[i + 12] = a[i];
      for (int* a : labels) a[i + 12] = a[i];
    }
    calcaltitudes(t, jd, 1, centre);
  } else {
    for (int i = 0; i <= 276; ++i) {
      for (double* a : tables) a[i] = a[i + 12];
      for (int* a : labels) a[i] = a[i + 12];
    }
    calcaltitudes(t, jd, 2, centre);
  }
}

// ---- Inner planets -----------------------------------------------------------------------------------------

namespace {

// J2000 values and rates per Julian century: degrees and arcseconds, AU and AU per century.
struct Tmeanelements {
  double l0, lrate, w0, wrate, i0, irate, o0, orate, e0, erate, a0, arate;
};
constexpr Tmeanelements earthelements{100.46435, 129597740.63, 102.94719, 1198.28,   0.00005, -46.94,
                                      -11.26064, -18228.25,    0.01671022, -0.00003804, 1.00000011, -0.00000005};
constexpr Tmeanelements mercuryelements{252.25084, 538101628.29, 77.45645, 573.57, 7.00487,    -23.51,
                                        48.33167,  -446.30,      0.20563069, 0.00002527, 0.38709893, 0.00000066};
constexpr Tmeanelements venuselements{181.97973, 210664136.06, 131.53298,  -108.80,    3.39471,    -2.86,
                                      76.68069,  -996.89,      0.00677323, -0.00004938, 0.72333199, 0.00000092};
constexpr double metresperau = 149597870660.0;
constexpr double arcsecond = degree / 3600.0;

T3dvector meanposition(double jd, const Tmeanelements& el, bool mercury) {
  // The factor is 1 / 36525, so T counts Julian centuries from J2000.
  const double T = (jd - 2451545.0) * 0.000027378507871321012;
  const double L = el.l0 * degree + el.lrate * arcsecond * T;
  const double w = el.w0 * degree + el.wrate * arcsecond * T;
  const double i = el.i0 * degree + el.irate * arcsecond * T;
  const double O = el.o0 * degree + el.orate * arcsecond * T;
  const double e = el.e0 + el.erate * T;
  const double a = (el.a0 + el.arate * T) * metresperau;
  // The argument of perihelion and the mean anomaly, both as differences of longitudes.
  const double W = w - O, M = L - w;
  double s[6];
  s[0] = 0;
  s[1] = std::sin(M);
  const double c = std::cos(M);
  // Builds sin 2M to sin 5M from sin M and cos M by the recurrence sin (k+1)M = 2 cos M sin kM -
  // sin (k-1)M, without further calls of sin.
  for (int k = 1; k < 5; ++k) s[k + 1] = 2 * c * s[k] - s[k - 1];
  const double e2 = e * e, e3 = e2 * e, e4 = e3 * e, e5 = e4 * e;
  double C;
  // The equation of the centre, true minus mean anomaly, as a series in the eccentricity.
  // Mercury's 0.206 needs terms up to the fifth power; for the Earth and Venus the third is
  // enough. For the Earth at M = 90 degrees it is about 2e = 0.033 radians, or 1.9 degrees.
  if (mercury)
    C = (2 * e - e3 / 4 + 5 * e5 / 96) * s[1] + (5 * e2 / 4 - 11 * e4 / 24) * s[2] +
        (13 * e3 / 12 - 43 * e5 / 64) * s[3] + (103.0 / 96) * e4 * s[4] + (1097.0 / 960) * e5 * s[5];
  else
    C = (2 * e - e3 / 4) * s[1] + (5.0 / 4) * e2 * s[2] + (13.0 / 12) * e3 * s[3];
  const double v = M + C;
  const double r = a * (1 - e2) / (1 + e * std::cos(v));
  // In the orbit plane (y the orbit's pole), turned by the argument of perihelion, tilted about the line of nodes
  // and turned by the node's longitude.
  const double u = v + W;
  double x = r * std::cos(u), y = 0, z = r * std::sin(u);
  const double ci = std::cos(i), si = std::sin(i);
  // Both new values are formed before y and z change, as each needs the two old ones.
  const double y2 = y * ci + z * si, z2 = z * ci - y * si;
  y = y2;
  z = z2;
  const double co = std::cos(O), so = std::sin(O);
  const double x3 = x * co - z * so, z3 = x * so + z * co;
  // A vector on the left applies the inverse turn, here from the ecliptic back to the J2000
  // equator of the scene.
  return T3dvector(x3, y, z3) * eclipticj2000matrix;
}

}  // namespace

// Overwrites the Earth's position and orientation in the body table, so callers need a saved state
// around it. The Sun is the origin of the positions, which makes its direction from the Earth the
// negated position.
void meanearth(double jd, T3dvector& sun) {
  const T3dvector p = meanposition(jd, earthelements, false);
  *bodytable[bodyearth].position = p;
  const double theta = siderealtime(tttout(jd));
  const double c = std::cos(theta), s = std::sin(theta);
  *bodytable[bodyearth].orientation = T3x3matrix(c, 0, -s, 0, 1, 0, s, 0, c) * equatormatrix;
  sun = T3dvector(-p.x, -p.y, -p.z);
}

void meanmercury(double jd, int body) { *bodytable[body].position = meanposition(jd, mercuryelements, true); }
void meanvenus(double jd, int body) { *bodytable[body].position = meanposition(jd, venuselements, false); }

int innerperiod(int period, int year) {
  switch (period) {
    case 1: return 30;
    case 2: return 60;
    case 3: return 120;
    default: return isleapyear(year) ? 366 : 365;
  }
}

namespace {

// The Sun's rising (kind 0) or setting (kind 2) from the mean Sun at t; a day without one takes the upper
// transit, or the lower when the Sun stays up.
double sunevent(double t, int kind) {
  T3dvector sun;
  meanearth(t, sun);
  // meanearth has just moved and turned the Earth, so the frame must be rebuilt before the event
  // search.
  calchorizonframe();
  T3dvector d = sun;
  d.Normalize();
  const T3fvector f(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
  double offset = 0;
  const int status = eventtimeoffset(kind, f, offset);
  if (status == eventdone) return t + offset;
  offset = 0;
  if (eventtimeoffset(1, f, offset) != eventdone) return t;
  // The lower transit is taken as half a day after the upper one. When no transit is found either,
  // the line above returns t unchanged.
  return t + offset + (status == eventalwaysabove ? 0.5 : 0.0);
}

// Stores azimuth from the Sun and altitude at t, both in radians times 0.7. A planet that is not
// asked for leaves its output untouched. The Earth must be placed first, because its position is
// subtracted from the planets'.
void innerpoint(double t, bool mercury, bool venus, float (&merc)[2], float (&ven)[2]) {
  T3dvector sun;
  meanearth(t, sun);
  if (mercury) meanmercury(t, bodymercury);
  if (venus) meanvenus(t, bodyvenus);
  calchorizonframe();
  auto azalt = [](const T3dvector& v, double& a, double& h) {
    T3dvector x = horizonmatrix * v;
    x.Normalize();
    a = std::atan2(x.z, x.x);
    h = std::asin(std::clamp(x.y, -1.0, 1.0));
  };
  double as, hs;
  azalt(sun, as, hs);
  const T3dvector& earth = *bodytable[bodyearth].position;
  auto store = [&](int row, float (&out)[2]) {
    double a, h;
    azalt(*bodytable[row].position - earth, a, h);
    double da = a - as;
    // Brings the difference into -pi to pi: a planet at -175 degrees and the Sun at 178 differ by
    // -353, which becomes 7.
    if (da < -pi) da += 2 * pi;
    else if (da > pi) da -= 2 * pi;
    out[0] = static_cast<float>(0.7 * da);
    out[1] = static_cast<float>(0.7 * h);
  };
  if (mercury) store(bodymercury, merc);
  if (venus) store(bodyvenus, ven);
}

}  // namespace

namespace {

// 12:00 local time of the table's first day: January 1st of jd's year for the whole year, else jd's day.
Tdatetime innerstart(const Tinneroptions& o, double jd, int& dst) {
  Tdatetime start;
  jdtolocaldate(start, jd, dst);
  if (o.period == 0) start.month = start.day = 1;
  start.hour = 12;
  start.minute = start.second = start.millisecond = 0;
  start.weekday = 0;
  // The date may have been moved to January 1st, so its weekday is worked out anew; samedate
  // compares it.
  dayofweek(start);
  return start;
}

}  // namespace

bool innertablecurrent(const Tinnertable& t, const Tinneroptions& o, double jd) {
  int dst = 0;
  // The coordinates are compared exactly. The period enters only through the start day.
  return samedate(innerstart(o, jd, dst), t.tabledate) && observer_latitude == t.cachedlatitude &&
         observer_longitude == t.cachedlongitude;
}

bool computeinnertable(Tinnertable& t, const Tinneroptions& o, double jd) {
  if (innertablecurrent(t, o, jd)) return false;
  int dst = 0;
  const Tdatetime start = innerstart(o, jd, dst);
  {
    // The block ends this object's life before the last calchorizonframe, which therefore works on
    // the restored Earth.
    Tsavedstate state({bodymercury, bodyvenus});
    t.tabledate = start;
    t.startmonth = start.month;
    t.startday = start.day;
    t.cachedlatitude = observer_latitude;
    t.cachedlongitude = observer_longitude;
    t.days = innerperiod(o.period, start.year);
    const double j0 = localdatetojd(start, dst);
    for (int d = 0; d < t.days; ++d) {
      const double t0 = j0 + d;
      // Tables 0 and 1 hold Mercury at sunrise and sunset, 2 and 3 Venus. The Sun's event is found
      // first and both planets are placed at that instant.
      innerpoint(sunevent(t0, 0), o.showmercury != 0, o.showvenus != 0, t.eventtable[0][d], t.eventtable[2][d]);
      innerpoint(sunevent(t0, 2), true, true, t.eventtable[1][d], t.eventtable[3][d]);
    }
  }
  calchorizonframe();
  return true;
}

void innerdatelabels(const Tinnertable& t, int datemarks, std::vector<int>& day, std::vector<int>& month) {
  static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  day.assign(std::max(t.days, 0), 0);
  month.assign(std::max(t.days, 0), 0);
  // The month counts from 0, and the day starts one early because the loop advances it before use;
  // the first pass thus stands on the start day.
  int dd = t.startday - 1, mm = t.startmonth - 1, year = t.tabledate.year, weekday = t.tabledate.weekday;
  for (int m = 1; m < t.days; ++m) {
    const int length = mm == 1 && isleapyear(year) ? 29 : lengths[mm];
    if (dd >= length) {
      if (++mm == 12) {
        mm = 0;
        ++year;
      }
      dd = 0;
    }
    ++dd;
    weekday = (weekday + 1) % 7;
    const bool due = ((datemarks == 1 || datemarks == 2) && dd == 1) || (datemarks == 2 && dd == 15) ||
                     (datemarks == 3 && weekday == 1);
    if (due) {
      day[m - 1] = dd;
      month[m - 1] = mm + 1;
    }
  }
}

// ---- Visibility map --------------------------------------------------------------------------------------------

Tmappixel visibilitymappixel(double lambda, double phi, int w, int h) {
  // On a map of 720 by 360, longitude 90 and latitude 45 degrees give x = 540, y = 90. The eastern
  // edge gives x = w and the south pole y = h, so both ends are included.
  return {static_cast<int>((1 + lambda / pi) * w / 2), static_cast<int>((0.5 - phi / pi) * h)};
}

Tmappixel visibilitymappoint(const T3dvector& d, int w, int h) {
  const double r = length(d);
  // Written this way round, the test also catches a length that is not a number; both cases go to
  // the map's centre.
  if (!(r > 0)) return visibilitymappixel(0, 0, w, h);
  return visibilitymappixel(std::atan2(d.z, d.x), std::asin(std::clamp(d.y / r, -1.0, 1.0)), w, h);
}

T3dvector visibilityzenith(const T3fvector& centre) {
  const int body = observer_body >= 0 && observer_body < bodycount ? observer_body : bodyearth;
  // The matrix on the left turns the scene direction into the body's own axes, giving the place
  // that has the centre overhead.
  return T3dvector(*bodytable[body].orientation * centre);
}

T3dvector visibilityaxis(const T3dvector& zenith) {
  T3dvector r = zenith % T3dvector(1, 0, 0);
  // Near the x axis the first product is almost zero and gives no usable axis. For a unit zenith
  // the limit is about 0.23 degrees.
  if (length(r) < 0.004) r = zenith % T3dvector(0, 0, 1);
  r.Normalize();
  return r;
}

T3dvector visibilitycirclestart(const T3dvector& zenith, int i) {
  T3x3matrix turn;
  // Ten degrees for each i, so circle i joins the places where the centre stands at altitude 90 -
  // 10 i; i = 9 is the horizon.
  turn.SetRotation(visibilityaxis(zenith), i * 0.17453292519943295);
  return turn * zenith;
}

std::vector<std::vector<Tmappixel>> visibilitycircle(const T3dvector& zenith, int i, int w, int h) {
  std::vector<std::vector<Tmappixel>> pieces;
  T3x3matrix step;
  step.SetRotation(zenith, 0.008726646259971648);
  T3dvector p = visibilitycirclestart(zenith, i);
  int previous = 0;
  // Steps of half a degree. The point moves before it is used, so the 721st falls on the first
  // again and closes the circle.
  for (int j = 0; j <= 720; ++j) {
    p = step * p;
    const Tmappixel m = visibilitymappoint(p, w, h);
    // A jump of half the width or more means the circle left one edge and came back at the other,
    // as from x = 719 to 1 on a width of 720. A new piece avoids a line across the map, and j = 0
    // makes sure there is a piece to add to.
    if (j == 0 || 2 * std::abs(m.x - previous) >= w) pieces.emplace_back();
    pieces.back().push_back(m);
    previous = m.x;
  }
  return pieces;
}

// ---- Supernova finder charts ---------------------------------------------------------------------------------

std::vector<Tfinderchart> parsefinderchartindex(const std::string& text) {
  std::vector<Tfinderchart> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const std::size_t cut = line.find_first_of(",\r");
    Tfinderchart c;
    c.name = line.substr(0, cut);
    // Names of three characters or fewer are dropped, which also removes blank lines.
    if (c.name.size() <= 3) continue;
    if (cut != std::string::npos && line[cut] == ',') {
      const std::size_t from = cut + 1;
      // The file name ends at the next comma or carriage return, so "NGC 224,n224.gif,x" gives
      // n224.gif. A line without a comma keeps its name with an empty file.
      c.file = line.substr(from, line.find_first_of(",\r", from) - from);
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::string finderchartfile(const std::vector<Tfinderchart>& index, const std::string& name) {
  // The match is exact and the first of equal names wins. An empty result can mean no entry or an
  // entry without a file.
  for (const Tfinderchart& c : index)
    if (c.name == name) return c.file;
  return {};
}

int readfinderchartindex(std::vector<Tfinderchart>& index) {
  // Cleared first, so a failed read leaves an empty index rather than the old one.
  index.clear();
  std::vector<std::uint8_t> bytes;
  if (!readdatafilebytes(finderchartindexfile, bytes, finderchartindexlimit))
    return datafileproblem(finderchartindexfile, finderchartindexlimit);
  index = parsefinderchartindex(std::string(bytes.begin(), bytes.end()));
  return 0;
}
