// The sky update: accuracy of what it computes against JPL DE431 (swetest) and PyEphem, when it recomputes,
// the observer's place and atmosphere, slides, flights and locked views.
#include "core/model/skymodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/model/risings.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/orbits.h"
#include "tests/core/skymodeltestsupport.h"

namespace {

using namespace skytest;

struct Tapparentreference {
  double jdtt;
  int body;  // 0 Sun, 1 Moon, 2 Mercury .. 8 Neptune
  double ra, dec;  // degrees
};
struct Ttoporeference {
  double jdtt;
  int body;  // 0 Sun, 1 Moon
  double deltat;  // seconds
  double azimuth, altitude;  // degrees
};
struct Teventreference {
  int body, kind;
  double jdut, deltat;
};
struct Tmagnitudereference {
  double jdtt;
  int body;
  double magnitude, phase;
};
#include "tests/core/skymodel_reference.inc"

constexpr int referencerow[9] = {bodysun, bodymoon, 1, 2, 4, 5, 6, 7, 8};
const char* const referencename[9] = {"Sun", "Moon", "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus",
                                      "Neptune"};

class SkyModel : public SkyModelTest {};

// ---- Accuracy ------------------------------------------------------------------------------------------------

// Apparent geocentric places (light time, aberration, nutation) on the true equator of date against DE431:
// 1" for the Sun, the Moon and Mercury to Uranus, 3" for Neptune, the limits of the series' own fit.
TEST_F(SkyModel, ApparentGeocentricPlacesMatchDe431) {
  placeatearthcentre();
  double worst[9] = {};
  double computed = 0;
  for (const auto& r : apparentreference) {
    if (r.jdtt != computed) {
      frame(computed = r.jdtt);
      ASSERT_EQ(observer_in_space, 0);
    }
    double ra, dec;
    angles(apparent(referencerow[r.body]), equatormatrix, ra, dec);
    const double err = separation(ra, dec, r.ra * degree, r.dec * degree) / arcsec;
    SCOPED_TRACE(::testing::Message() << referencename[r.body] << " at JD " << r.jdtt);
    EXPECT_LE(err, r.body == 8 ? 3.0 : 1.0);
    worst[r.body] = std::fmax(worst[r.body], err);
  }
  for (int b = 0; b < 9; ++b)
    std::printf("apparent geocentric %-8s largest difference from DE431: %.3f\"\n", referencename[b], worst[b]);
}

// Topocentric true altitude and azimuth of the Sun and the Moon from Milan against DE431, with swetest's
// Delta T so that only the geometry is compared: 5".
TEST_F(SkyModel, TopocentricAltitudeAndAzimuthMatchDe431) {
  double worst[2] = {};
  for (const auto& r : toporeference) {
    placeatmilan();
    manualdeltat = 1;
    manualdeltatvalue = r.deltat;
    recompute_requested = 1;
    frame(r.jdtt);
    double azimuth, altitude;
    angles(apparent(r.body == 0 ? bodysun : bodymoon), horizonmatrix, azimuth, altitude);
    const double err = separation(azimuth, altitude, r.azimuth * degree, r.altitude * degree) / arcsec;
    SCOPED_TRACE(::testing::Message() << (r.body ? "Moon" : "Sun") << " at JD " << r.jdtt);
    EXPECT_LE(err, 5.0);
    EXPECT_LE(std::fabs(altitude - r.altitude * degree) / arcsec, 5.0);
    worst[r.body] = std::fmax(worst[r.body], err);
  }
  std::printf("topocentric alt/az from Milan, largest difference from DE431: Sun %.3f\", Moon %.3f\"\n",
              worst[0], worst[1]);
}

// Satellites from Milan (45.4697 N, 9.1997 E, 128 m) at instants given in UTC, against PyEphem 4.1.4 (SGP4/SDP4;
// geometric places, no refraction), made from the elements below in satellit.txt with
//   /usr/bin/python3 -c "import ephem,math,sys; l=open(sys.argv[1]).read().splitlines(); o=ephem.Observer()
//   o.lat,o.lon,o.elevation,o.pressure='45.4697','9.1997',128,0
//   for i,d in ((0,'2018/1/20 21:31:00'),(0,'2018/1/20 21:33:30'),(0,'2018/1/20 21:36:00'),(6,'2018/1/21 05:48:30'),
//     (3,'2018/1/21 21:00:00')):
//     s=ephem.readtle(*l[i:i+3]); o.date=d; s.compute(o); print(l[i],d,'%.9f %.9f %.1f'%(math.degrees(s.az),
//     math.degrees(s.alt),s.range/1000))" satellit.txt
// The element epochs are UTC and the propagators count from them: the chart, set to the UTC instant, propagates
// by that UTC. Propagating from UT1 through Delta T instead (0.21 s later in 2018) puts the ISS 1.6 km along its
// track, 0.19 degrees off where it culminates 59 degrees high, 470 km away; placing it from the Earth's centre of
// one light time earlier (21 ms, 0.6 km behind the observer's Earth) puts it 0.08 degrees off. What remains is
// SGP8 against SGP4 and the frame of the elements taken as the mean equator of date: 0.035 degrees at most.
TEST_F(SkyModel, SatellitesFromMilanMatchPyEphemAtTheirUtcInstant) {
  struct Telements {
    const char* name;
    const char* line1;
    const char* line2;
  };
  const Telements elements[] = {
      {"ISS (ZARYA)", "1 25544U 98067A   18020.89808844  .00002078  00000-0  38550-4 0  9992",
       "2 25544  51.6424  32.9776 0003646  28.7227  39.5332 15.54190080 95614"},
      {"HIMAWARI-8", "1 40267U 14060A   18020.27705277 -.00000273  00000-0  00000+0 0  9990",
       "2 40267   0.0073 350.1400 0001025 300.4867  69.3623  1.00271574 12087"},
      {"2015-049G", "1 40905U 15049G   18021.08529185  .00000419  00000-0  26707-4 0  9997",
       "2 40905  97.4556  25.7773 0015967 173.9672 186.1755 15.13835146129169"},
  };
  struct Treference {
    const char* name;
    int day, hour, minute, second;  // 2018 January, UTC
    double azimuth, altitude;       // degrees, azimuth from north through east
    double rangekm;
  };
  const Treference references[] = {
      {"ISS (ZARYA)", 20, 21, 31, 0, 257.430813365, 15.557963693, 1166.0},
      {"ISS (ZARYA)", 20, 21, 33, 30, 335.808135676, 59.184982517, 469.6},
      {"ISS (ZARYA)", 20, 21, 36, 0, 53.967609331, 15.647760190, 1167.4},
      {"2015-049G", 21, 5, 48, 30, 284.581798863, 61.862683049, 586.8},
      {"HIMAWARI-8", 21, 21, 0, 0, 57.776057925, -34.774576272, 45479.6},
  };
  double worst = 0;
  for (const Treference& r : references) {
    SCOPED_TRACE(::testing::Message() << r.name << " on January " << r.day << " at " << r.hour << ":" << r.minute
                                      << ":" << r.second << " UTC");
    const Telements* e = nullptr;
    for (const Telements& candidate : elements)
      if (std::string(candidate.name) == r.name) e = &candidate;
    ASSERT_NE(e, nullptr);
    Tsatellite sat{};
    ASSERT_EQ(initsatellite(sat, e->name, e->line1, e->line2), 0);
    reset();
    observer_latitude = 45.4697 * degree;
    observer_longitude = -9.1997 * degree;
    observer_height = 128.0;
    // The instant as the user sets it: a UTC date and time, to the chart's TT by the program's own conversion.
    Tdatetime utc, tt;
    utc.year = 2018;
    utc.month = 1;
    utc.day = static_cast<std::uint16_t>(r.day);
    utc.hour = static_cast<std::uint16_t>(r.hour);
    utc.minute = static_cast<std::uint16_t>(r.minute);
    utc.second = static_cast<std::uint16_t>(r.second);
    utctott(tt, utc);
    frame(datetojd(tt));
    calcsatellite(sat, currentjd);
    const T3dvector d = sat.position - skycamera.position;
    EXPECT_NEAR(length(d) / 1000, r.rangekm, 1.0);
    double azimuth, altitude;
    angles(d, horizonmatrix, azimuth, altitude);
    const double err = separation(azimuth, altitude, r.azimuth * degree, r.altitude * degree) / degree;
    std::printf("%s on January %d at %02d:%02d:%02d UTC: azimuth %.4f altitude %.4f, %.4f degrees from PyEphem\n",
                r.name, r.day, r.hour, r.minute, r.second, azimuth / degree, altitude / degree, err);
    EXPECT_LE(err, 0.05);
    worst = std::fmax(worst, err);
  }
  std::printf("satellites from Milan, largest difference from PyEphem: %.4f degrees\n", worst);
}

// sunmoonpositions gives the same apparent places by its own first-order route.
TEST_F(SkyModel, SunMoonPositionsMatchDe431) {
  double worst[2] = {};
  for (const auto& r : apparentreference) {
    if (r.body > 1) continue;
    currentjd = r.jdtt;
    calcframes();
    T3dvector moon, sun;
    sunmoonpositions(r.jdtt, moon, sun, 1);
    double ra, dec;
    angles(r.body == 0 ? sun : moon, equatormatrix, ra, dec);
    const double err = separation(ra, dec, r.ra * degree, r.dec * degree) / arcsec;
    EXPECT_LE(err, 1.0) << (r.body ? "Moon" : "Sun") << " at JD " << r.jdtt;
    worst[r.body] = std::fmax(worst[r.body], err);
  }
  std::printf("sunmoonpositions, largest difference from DE431: Sun %.3f\", Moon %.3f\"\n", worst[0], worst[1]);
}

// Magnitudes of Venus and Jupiter against PyEphem: within 0.5 mag up to a phase angle of 150 degrees. Closer
// to inferior conjunction PyEphem's Venus dims faster than the almanac curve (0.58 mag apart at 156 degrees);
// the largest difference there is printed.
TEST_F(SkyModel, MagnitudesOfVenusAndJupiterFollowPyEphem) {
  placeatearthcentre();
  double worst[2] = {}, worstnearconjunction = 0;
  for (const auto& r : magnitudereference) {
    frame(r.jdtt);
    const double m = bodytable[r.body].magnitude / 100.0;
    const double diff = std::fabs(m - r.magnitude);
    if (r.phase > 150) {
      worstnearconjunction = std::fmax(worstnearconjunction, diff);
      EXPECT_LE(diff, 1.0) << "body " << r.body << " at JD " << r.jdtt << " phase " << r.phase;
      continue;
    }
    EXPECT_LE(diff, 0.5) << "body " << r.body << " at JD " << r.jdtt << " phase " << r.phase;
    worst[r.body == 2 ? 0 : 1] = std::fmax(worst[r.body == 2 ? 0 : 1], diff);
  }
  std::printf("magnitudes against PyEphem: Venus %.2f (phase <= 150 deg), %.2f beyond; Jupiter %.2f\n", worst[0],
              worstnearconjunction, worst[1]);
}

// The full Moon's magnitude against PyEphem at full Moons outside eclipses (Rome 2025-09-07 21:30 UT among
// them, after that night's eclipse): within 0.1 mag.
TEST_F(SkyModel, FullMoonMagnitudeFollowsPyEphem) {
  struct Tfullmoon {
    double jdut, magnitude;
  };
  const Tfullmoon fullmoons[] = {
      {2460926.395833, -12.73}, {2460955.658333, -12.77}, {2460985.054861, -12.80}, {2460335.245833, -12.55}};
  placeatearthcentre();
  for (const auto& r : fullmoons) {
    frame(r.jdut + 69.0 / 86400);
    EXPECT_NEAR(bodytable[bodymoon].magnitude / 100.0, r.magnitude, 0.1) << "at JD " << r.jdut;
  }
}

// Rising, transit and setting of the Sun's and the Moon's centres at Milan against PyEphem, with the horizon
// at the true altitude that refraction lifts to 0 (PyEphem: no refraction, that horizon, use_center): within
// one minute. The view is locked on the body, so the jump follows the body to its event.
TEST_F(SkyModel, RiseTransitAndSetOfSunAndMoonMatchPyEphem) {
  const char* const kinds[3] = {"rising", "transit", "setting"};
  double worst[2][3] = {};
  for (const auto& r : eventreference) {
    reset();
    manualdeltat = 1;
    manualdeltatvalue = r.deltat;
    // Standard air (1013 hPa, 10 degC) at the site's height.
    sea_level_pressure = 1013.0 / std::exp(-9.81 * 0.0288 * 120 / (8.3143 * 283));
    pointing_mode = 3;
    locked_object = Object::body(r.body ? bodymoon : bodysun);
    const double eventtt = r.jdut + r.deltat / 86400.0;
    frame(eventtt - 2.0 / 24);
    ASSERT_NEAR(unrefract(0), -0.570573145 * degree, 1e-9);
    SCOPED_TRACE(::testing::Message() << (r.body ? "Moon " : "Sun ") << kinds[r.kind] << " at JD " << r.jdut);
    ASSERT_EQ(jumptoevent(r.kind), 0);
    EXPECT_EQ(pointing_mode, 3);
    const double err = std::fabs(currentjd - eventtt) / minute;
    EXPECT_LE(err, 1.0);
    worst[r.body][r.kind] = std::fmax(worst[r.body][r.kind], err);
  }
  for (int b = 0; b < 2; ++b)
    std::printf("%s events against PyEphem: rising %.1f s, transit %.1f s, setting %.1f s\n", b ? "Moon" : "Sun",
                worst[b][0] * 60, worst[b][1] * 60, worst[b][2] * 60);
}

// The view centred on the Moon without the lock: the jump follows the Moon to its rising all the same (a single
// step for the Moon's direction, as for a fixed point of the sky, missed it by 18 minutes from 6 hours before).
TEST_F(SkyModel, JumpToTheRisingOfACentredMoonWithoutTheLock) {
  const Teventreference* rising = nullptr;
  for (const auto& r : eventreference)
    if (r.body == 1 && r.kind == 0) rising = &r;
  ASSERT_NE(rising, nullptr);
  manualdeltat = 1;
  manualdeltatvalue = rising->deltat;
  sea_level_pressure = 1013.0 / std::exp(-9.81 * 0.0288 * 120 / (8.3143 * 283));
  const double eventtt = rising->jdut + rising->deltat / 86400.0;
  frame(eventtt - 6.0 / 24);
  setviewdirectiond(apparent(bodymoon));  // pointing_mode 0: a fixed J2000 direction
  ASSERT_EQ(jumptoevent(0), 0);
  const double miss = std::fabs(currentjd - eventtt) / minute;
  EXPECT_LE(miss, 1.0 / 60);
  std::printf("jump to the rising of a centred, unlocked Moon from 6 h before: %.2f s off\n", miss * 60);
}

// ---- When the update recomputes -------------------------------------------------------------------------------

TEST_F(SkyModel, StillFrameDoesNotRecompute) {
  // An artificial satellite shows whether the recomputation ran: its place is computed there.
  const std::string tle = ::testing::TempDir() + "skymodel_satellite.txt";
  {
    std::FILE* f = std::fopen(tle.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("GOES 16\n1 41866U 16071A   18019.87773469 -.00000245  00000-0  00000-0 0  9992\n"
               "2 41866   0.0069 115.0916 0001074 269.6956 335.2025  1.00271237  4322\n",
               f);
    std::fclose(f);
  }
  ASSERT_TRUE(loadsatellites(tle.c_str()).ok());
  ASSERT_EQ(satellitecount, 1);
  std::remove(tle.c_str());
  // Whether the frame recomputed the model (left for the frame's follow-up, which clears it: the Sun's map of
  // another date goes).
  const auto recomputed = [] { return std::exchange(skymodelstate.recomputed, std::uint8_t{0}) != 0; };
  skymodelstate.recomputed = 0;
  show_satellites = 1;
  frame(2460000.25);
  EXPECT_TRUE(recomputed());
  EXPECT_EQ(site_changed, 0);
  EXPECT_EQ(recompute_requested, 0);
  EXPECT_NEAR(length(satellitelist[0].position - *bodytable[bodyearth].position), 42164e3, 100e3);
  const T3dvector mars = *bodytable[4].position, aberration = aberrationvector;
  ASSERT_NE(norm2(aberration), 0);

  // Same time, site and zoom: nothing is recomputed, even when a body was moved meanwhile.
  *bodytable[4].position = T3dvector(1, 2, 3);
  satellitelist[0].position = T3dvector(4, 5, 6);
  frame(2460000.25);
  EXPECT_FALSE(recomputed());
  EXPECT_EQ(*bodytable[4].position, T3dvector(1, 2, 3));
  EXPECT_EQ(satellitelist[0].position, T3dvector(4, 5, 6));
  EXPECT_EQ(aberrationvector, aberration);

  // Each trigger alone recomputes.
  zoom_changed = 1;
  frame(2460000.25);
  EXPECT_TRUE(recomputed());
  EXPECT_EQ(zoom_changed, 0);
  EXPECT_EQ(*bodytable[4].position, mars);
  EXPECT_NE(satellitelist[0].position, T3dvector(4, 5, 6));
  recompute_requested = 1;
  frame(2460000.25);
  EXPECT_TRUE(recomputed());
  site_changed = 1;
  frame(2460000.25);
  EXPECT_TRUE(recomputed());
  frame(2460000.26);
  EXPECT_TRUE(recomputed());
  observer_body = bodymoon;  // a new body without the site flag
  frame(2460000.26);
  EXPECT_TRUE(recomputed());
  // Artificial satellites only while they are shown.
  show_satellites = 0;
  satellitelist[0].position = T3dvector(4, 5, 6);
  frame(2460000.27);
  EXPECT_TRUE(recomputed());
  EXPECT_EQ(satellitelist[0].position, T3dvector(4, 5, 6));
  // The searches' recomputation at trial dates leaves the Sun's map alone: they come back to their date.
  recomputeat(2460001.5);
  EXPECT_FALSE(recomputed());
  freesatellites();
}

// The site is on the ellipsoid: the camera is the Earth's centre plus the site offset, one second earlier with
// the Earth's position and rotation of one second earlier; the velocity gives the aberration (orbital plus
// diurnal).
TEST_F(SkyModel, ObserverStandsOnTheEllipsoid) {
  frame(2455000.3);
  const Tbody& earth = bodytable[bodyearth];
  const T3dvector offset = skycamera.position - observerbodyposition;
  EXPECT_LT(length(offset - observeroffset), 1e-4);
  // Geodetic latitude: the zenith of the horizon frame is the normal of the ellipsoid at the site.
  const T3dvector zenith(horizonmatrix.m[1], horizonmatrix.m[4], horizonmatrix.m[7]);
  const T3dvector bodyfixed = *earth.orientation * offset;
  const double a = earth.radius[0], b = earth.radius[1];
  const T3dvector normal(bodyfixed.x / (a * a), bodyfixed.y / (b * b), bodyfixed.z / (a * a));
  const T3dvector normalscene = normal * *earth.orientation;
  EXPECT_LT(std::atan2(length(normalscene % zenith), normalscene * zenith), 1e-6);
  EXPECT_NEAR(length(offset), 6367480.0 + 120.0, 200.0);  // the radius at 45.47 deg
  // The velocity: 29.8 km/s about the Sun plus 0.33 km/s of rotation at 45 deg.
  const T3dvector velocity = skycamera.position - skycamera_prev.position;
  const T3dvector orbital = *earth.position - *earth.position1s;
  EXPECT_NEAR(length(velocity - orbital), 465.1 * std::cos(45.47 * degree), 2.0);
  EXPECT_EQ(aberrationvector, velocity * 3.3356409519815204e-9);
  EXPECT_EQ(observer_in_space, 0);
  EXPECT_EQ(observer_far, 0);
}

// At the centre and in absolute mode there is no air; the refraction tables are rebuilt, and the frame is told
// to rebuild what else depends on the pressure, only when the pressure changes.
TEST_F(SkyModel, AtmosphereFollowsTheSiteAndRebuildsOnChange) {
  skymodelstate.pressure_changed = 0;
  frame(2455000.3);
  // 120 m up in 10 degC air: the barometric factor exp(-9.81 0.0288 120 / (8.3143 283)).
  EXPECT_NEAR(pressureratio, std::exp(-9.81 * 0.0288 * 120 / (8.3143 * 283)), 1e-15);
  EXPECT_NEAR(air_pressure, 1013 * pressureratio, 1e-9);
  EXPECT_EQ(skymodelstate.pressure_changed, 1);
  skymodelstate.pressure_changed = 0;
  site_changed = 1;
  frame(2455000.3);
  EXPECT_EQ(skymodelstate.pressure_changed, 0);  // same pressure
  observer_at_centre = 1;
  site_changed = 1;
  frame(2455000.3);
  EXPECT_EQ(air_pressure, 0);
  EXPECT_EQ(skymodelstate.pressure_changed, 1);
  skymodelstate.pressure_changed = 0;
  observer_at_centre = 0;
  observer_absolute = 1;
  observer_height = 1e8;
  site_changed = 1;
  frame(2455000.3);
  EXPECT_EQ(air_pressure, 0);
  EXPECT_EQ(skymodelstate.pressure_changed, 0);
  EXPECT_EQ(observer_in_space, 1);
  EXPECT_EQ(aberrationvector, T3dvector(0, 0, 0));
}

// The air is carried over when the observer's body changes during the update (a slide that reaches the
// nearer body): from the Earth (1013 hPa, 25 degC) to Mars (8 hPa, -40 degC) the sea-level pressure scales by
// 8/1013 and the temperature drops by 65 degC; from the Sun (no pressure) to the Earth it becomes 1013 hPa.
TEST_F(SkyModel, AtmosphereIsCarriedAcrossBodies) {
  frame(2455000.3);
  const auto slideto = [](int from, int to, double temperature) {
    observer_body = from;
    air_temperature = temperature;
    slide_interpolating = 1;
    Tslideinterpolation& s = slideinterpolation;
    s.start = {0, from, *bodytable[from].position + T3dvector(1e10, 0, 0), 0, 0, 0, skycamera.view};
    s.end = {0, to, *bodytable[to].position + T3dvector(1e7, 0, 0), 0, 0, 0, skycamera.view};
    s.axis = T3dvector(0, 1, 0);
    interp_fraction = 0.999;
    frame(2455000.3);
    EXPECT_EQ(observer_body, to);
  };
  slideto(bodyearth, 4, 10);
  EXPECT_NEAR(sea_level_pressure, 1013.0 * 8 / 1013, 1e-12);
  EXPECT_NEAR(air_temperature, 10 - 65, 1e-12);
  EXPECT_EQ(air_pressure, 0);  // a slide between bodies ends in absolute mode

  slideto(bodysun, bodyearth, 5510);
  EXPECT_EQ(sea_level_pressure, 1013);
  EXPECT_NEAR(air_temperature, 5510 + 25 - 5500, 1e-9);
  // Never below -272 degC.
  slideto(bodyearth, bodypluto, -100);
  EXPECT_EQ(air_temperature, -272);
  // The same body: nothing is carried.
  slide_interpolating = 0;
  observer_absolute = 0;
  observer_body = bodyearth;
  observer_height = 120;
  sea_level_pressure = 1000;
  air_temperature = 15;
  site_changed = 1;
  frame(2455000.3);
  EXPECT_EQ(sea_level_pressure, 1000);
  EXPECT_EQ(air_temperature, 15);
  EXPECT_NEAR(air_pressure, 1000 * std::exp(-9.81 * 0.0288 * 120 / (8.3143 * 288)), 1e-9);
}

// Light time is applied only within 1e18 m; beyond 0.1 light-year observer_far is set.
TEST_F(SkyModel, NearAndFarObservers) {
  observer_absolute = 1;
  observer_height = 1e17;
  frame(2455000.3);
  EXPECT_EQ(observer_near_flag, 1);
  EXPECT_EQ(observer_far, 1);
  observer_height = 9e14;
  site_changed = 1;
  frame(2455000.3);
  EXPECT_EQ(observer_far, 0);
  // Within light time the planets are seen where they were: Jupiter's place differs from its geometric one.
  const T3dvector retarded = *bodytable[5].position;
  observer_height = 1e18;
  site_changed = 1;
  frame(2455000.3);
  EXPECT_EQ(observer_near_flag, 0);
  EXPECT_NE(*bodytable[5].position, retarded);
}

// Light time: each body, and each satellite group whose details are visible, is computed at the date its
// light left it (the satellites with their planet's light time).
TEST_F(SkyModel, BodiesAreSeenOneLightTimeEarlier) {
  placeatearthcentre();
  chartview.field = 1e-6;  // every satellite group visible
  const double jd = 2458000.5;
  frame(jd);
  const T3dvector io = *bodytable[26].position;
  ASSERT_NE(io, *bodytable[bodyjupiter].position);
  const T3dvector camera = skycamera.position;
  for (int i : {1, 4, 5, bodymoon}) {
    const T3dvector seen = *bodytable[i].position;
    updatebody(jd, i);
    const double tau = length(*bodytable[i].position - camera) * 3.3356409519815204e-9 / 86400.0;
    updatebody(jd - tau, i);
    EXPECT_LT(length(*bodytable[i].position - seen), 1e-3) << "body " << i;
  }
  // Io: the theory at Jupiter's retarded date, from Jupiter at that date (which the loop above left there).
  updatesatellitepositions(bodyjupiter, jd);
  EXPECT_GT(length(*bodytable[26].position - io), 1e3);
  updatebody(jd, bodyjupiter);
  const double tau = length(*bodytable[bodyjupiter].position - skycamera.position) * 3.3356409519815204e-9 / 86400.0;
  updatebody(jd - tau, bodyjupiter);
  updatesatellitepositions(bodyjupiter, jd - tau);
  EXPECT_LT(length(*bodytable[26].position - io), 1e-3);
}

// The observer's own body stays at its place of the instant, where the camera stands on it and the artificial
// satellites are placed from: one light time from Milan to the Earth's centre (21 ms) would move it 0.6 km.
TEST_F(SkyModel, TheObserversOwnBodyIsNotSeenOneLightTimeEarlier) {
  const double jd = 2458000.5;
  frame(jd);
  ASSERT_EQ(observer_near_flag, 1);
  const T3dvector seen = *bodytable[bodyearth].position;
  updatebody(jd, bodyearth);
  EXPECT_LT(length(*bodytable[bodyearth].position - seen), 1e-3);
}

// A flight moves the camera on its line; at fraction 1 it ends, stops the animation and places the site.
TEST_F(SkyModel, FlightEndsAtFractionOne) {
  static int siteupdates;
  siteupdates = 0;
  skyhooks.updateobserversite = [] { ++siteupdates; };
  frame(2455000.3);
  observer_absolute = 1;
  observer_height = 2e9;
  flight_active = 1;
  animating = 1;
  orientation_mode = 1;
  flight_start = T3dvector(1e11, 0, 0);
  flight_end = T3dvector(2e11, 0, 0);
  interp_fraction = 0.25;
  frame(2455000.3);
  EXPECT_EQ(orientation_mode, 0);
  EXPECT_EQ(flight_active, 1);
  EXPECT_EQ(siteupdates, 0);
  interp_fraction = 1.0;
  frame(2455000.3);
  EXPECT_EQ(flight_active, 0);
  EXPECT_EQ(animating, 0);
  EXPECT_EQ(siteupdates, 1);
}

// A slide between two bodies moves the camera on the line between the snapshots, belongs to the nearer body
// (the end body on a tie) and turns on absolute mode.
TEST_F(SkyModel, SlideBetweenBodiesSwitchesToTheNearerBody) {
  frame(2455000.3);
  const T3dvector earth = *bodytable[bodyearth].position, moon = *bodytable[bodymoon].position;
  slide_interpolating = 1;
  orientation_mode = 1;
  Tslideinterpolation& s = slideinterpolation;
  s.start = {0, bodyearth, earth + T3dvector(1e7, 0, 0), 0, 0, 0, skycamera.view};
  s.end = {0, bodymoon, moon + T3dvector(0, 5e6, 0), 0, 0, 0, skycamera.view};
  s.axis = T3dvector(0, 1, 0);
  s.angle = 0;
  s.roll = 0;
  interp_fraction = 0.25;
  frame(2455000.3);
  EXPECT_EQ(orientation_mode, 0);
  EXPECT_EQ(observer_body, bodyearth);
  EXPECT_EQ(observer_absolute, 1);
  const T3dvector camera = s.start.camera + (s.end.camera - s.start.camera) * 0.25;
  EXPECT_EQ(skycamera.position, camera);
  EXPECT_EQ(skycamera_prev.position, camera);
  // Height above the Earth's ellipsoid along the line to its centre.
  EXPECT_GT(observer_height, length(camera - observerbodyposition) - 6378137.0 - 1.0);
  EXPECT_LT(observer_height, length(camera - observerbodyposition) - 6356755.0 + 1.0);
  interp_fraction = 0.75;
  frame(2455000.3);
  EXPECT_EQ(observer_body, bodymoon);
}

// A slide within one frame mode and body turns the stored view; the view matrix follows through the frame.
TEST_F(SkyModel, SlideTurnsTheView) {
  frame(2455000.3);
  slide_interpolating = 1;
  Tslideinterpolation& s = slideinterpolation;
  s.start = {0, bodyearth, {0, 0, 0}, observer_latitude, observer_longitude, observer_height, skycamera.view};
  s.end = s.start;
  s.axis = T3dvector(0, 1, 0);
  s.angle = 1.0;
  s.roll = 0.5;
  interp_fraction = 0.5;
  frame(2455000.3);
  T3x3matrix a, b;
  a.SetRotation(s.axis, 0.5);
  b.SetRotation(T3dvector(0, 0, 1), 0.25);
  const T3x3matrix want = b * s.start.view * a;
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(viewframematrix.m[i], want.m[i], 1e-15);
  // pointing_mode 0, free orientation: the view is the transpose of the frame matrix, right rebuilt.
  EXPECT_NEAR(skycamera.view.m[8], want.m[8], 1e-12);
}

// A locked view follows its object, with the aberration of the observer's motion, and is nudged by 1e-9 rad.
TEST_F(SkyModel, LockedViewFollowsItsObject) {
  pointing_mode = 3;
  locked_object = Object::body(4);
  frame(2455000.3);
  const T3dvector want = apparent(4) * (1.0 / length(apparent(4)));
  const T3dvector forward(skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]);
  const double angle = std::atan2(length(want % forward), want * forward);
  EXPECT_LT(angle, 3e-9);
  EXPECT_GT(angle, 0);  // the nudge
  frame(2455010.3);
  const T3dvector later(skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]);
  EXPECT_LT(std::atan2(length(apparent(4) % later), apparent(4) * later), 3e-9);

  // Objects of the layers above come through the hook.
  static int calls;
  calls = 0;
  skyhooks.objectposition = [](const Object& object, double, T3dvector& p) {
    ++calls;
    p = T3dvector(0, 0, 1e20);
    return object.kind == Objectkind::star ? 1 : 0;
  };
  locked_object = Object::star(12, 34);
  frame(2455010.3);
  EXPECT_EQ(calls, 1);
  EXPECT_NEAR(skycamera.view.m[8], 1.0, 1e-6);
}

// ---- Magnitudes, occultations, shadows -------------------------------------------------------------------------

// Geometry for the constructed cases: a camera at 1 AU on +x, bodies placed by hand.
class Magnitudes : public SkyModelTest {
 protected:
  void SetUp() override {
    SkyModelTest::SetUp();
    for (int i = 0; i < bodycount; ++i) {
      bodytable[i].detailsvisible = 0;
      bodytable[i].magnitude = 100;
    }
    observer_body = bodyearth;
    observer_in_space = 0;
    skycamera.position = T3dvector(au, 0, 0);
    *bodytable[bodyearth].position = skycamera.position;
  }
  static void place(int i, const T3dvector& offset) {
    *bodytable[i].position = skycamera.position + offset;
    bodytable[i].detailsvisible = 1;
  }
};

TEST_F(Magnitudes, SunAtOneAuShowsItsAbsoluteMagnitude) {
  updatemagnitudes();
  EXPECT_EQ(bodytable[bodysun].magnitude, -2678);
  skycamera.position = T3dvector(0, 0, 10 * au);
  updatemagnitudes();
  EXPECT_NEAR(bodytable[bodysun].magnitude, -2678 + 500, 1);
}

// Full phase: no phase term. A body without a phase curve of its own (Pluto) dims with its illuminated
// fraction: at the opposite phase 0.01 of the light, 5 mag fainter; Jupiter follows its almanac curve,
// 0.005 mag per degree.
TEST_F(Magnitudes, PhaseLaw) {
  place(9, T3dvector(4 * au, 0, 0));  // behind the camera from the Sun: full
  EXPECT_NEAR(bodymagnitude(bodytable[9]), (-1.0 + 5 * std::log10(5.0 * 4.0)) * 100, 1.0);
  *bodytable[9].position = T3dvector(0.5 * au, 0, 0);  // between the Sun and the camera: new
  EXPECT_NEAR(bodymagnitude(bodytable[9]), (-1.0 + 5 * std::log10(0.5 * 0.5) + 5.0) * 100, 1.0);
  place(5, T3dvector(4 * au, 0, 0));
  EXPECT_NEAR(bodymagnitude(bodytable[5]), (-9.4 + 5 * std::log10(5.0 * 4.0)) * 100, 1.0);
  *bodytable[5].position = T3dvector(0.5 * au, 0, 0);
  EXPECT_NEAR(bodymagnitude(bodytable[5]), (-9.4 + 5 * std::log10(0.5 * 0.5) + 0.9) * 100, 1.0);
  // A body at the camera keeps its magnitude (no logarithm of zero).
  *bodytable[5].position = skycamera.position;
  bodytable[5].magnitude = 123;
  EXPECT_EQ(bodymagnitude(bodytable[5]), 123);
  // The Sun's record is left to updatemagnitudes.
  bodytable[bodysun].magnitude = 7;
  EXPECT_EQ(bodymagnitude(bodytable[bodysun]), 7);
}

// The Moon's magnitude at phase angles 0 to 150 degrees, 384400 km from the camera, against the lunar phase
// law of Allen's Astrophysical Quantities, V(1, a) = 0.21 + 0.026 a + 4e-9 a^4, evaluated apart: within 0.1 mag.
TEST_F(Magnitudes, MoonFollowsAllensPhaseLaw) {
  struct Tphase {
    double angledegrees, magnitude;  // the Moon's direction from the camera's Sun-away axis; expected mag
  };
  const Tphase phases[] = {{0, -12.735}, {30, -11.955}, {60, -11.130}, {90, -10.144}, {120, -8.801}, {150, -6.826}};
  for (const auto& p : phases) {
    const double a = p.angledegrees * 3.141592653589793 / 180;
    place(bodymoon, T3dvector(std::cos(a), std::sin(a), 0) * 3.844e8);
    EXPECT_NEAR(bodymagnitude(bodytable[bodymoon]) / 100.0, p.magnitude, 0.1) << p.angledegrees << " degrees";
  }
}

// Only bodies whose details are visible; never the barycentre; the observer's own body only from space.
TEST_F(Magnitudes, UpdateSkipsHiddenAndOwnBodies) {
  place(5, T3dvector(4 * au, 0, 0));
  place(6, T3dvector(8 * au, 0, 0));
  bodytable[6].detailsvisible = 0;
  *bodytable[bodyearth].position = skycamera.position + T3dvector(0, 1e8, 0);
  bodytable[bodyearth].detailsvisible = 1;
  updatemagnitudes();
  EXPECT_NE(bodytable[5].magnitude, 100);
  EXPECT_EQ(bodytable[6].magnitude, 100);
  EXPECT_EQ(bodytable[bodyearth].magnitude, 100);
  observer_in_space = 1;
  updatemagnitudes();
  EXPECT_NE(bodytable[bodyearth].magnitude, 100);
}

// The Moon hides Jupiter behind it; moved aside, or a small near satellite in front of a large planet, or the
// observer's own body, does not.
TEST_F(Magnitudes, OccultationNeedsANearerLargerBody) {
  place(bodymoon, T3dvector(0, 0, 3.8e8));
  place(5, T3dvector(0, 0, 4 * au));
  checkoccultations(5);
  EXPECT_EQ(bodytable[5].magnitude, magnitudeocculted);
  checkoccultations(bodymoon);  // the farther body hides nothing
  EXPECT_EQ(bodytable[bodymoon].magnitude, 100);

  bodytable[5].magnitude = 100;
  place(5, T3dvector(4 * au * 1737400 * 1.01 / 3.8e8, 0, 4 * au));  // just beside the limb
  checkoccultations(5);
  EXPECT_EQ(bodytable[5].magnitude, 100);

  // Phobos (13.4 km) 1e6 km in front of Jupiter at 4 AU looks smaller: Jupiter stays.
  bodytable[bodymoon].detailsvisible = 0;
  place(30, T3dvector(0, 0, 1e9));
  place(5, T3dvector(0, 0, 4 * au));
  checkoccultations(5);
  EXPECT_EQ(bodytable[5].magnitude, 100);

  // The Earth under the observer's feet hides nothing until the observer is in space.
  bodytable[30].detailsvisible = 0;
  place(bodyearth, T3dvector(0, 0, 1e7));
  checkoccultations(5);
  EXPECT_EQ(bodytable[5].magnitude, 100);
  observer_in_space = 1;
  checkoccultations(5);
  EXPECT_EQ(bodytable[5].magnitude, magnitudeocculted);
}

// An oblate occulter is tested in its own axes: a sight line between its polar and equatorial radii misses it
// across the pole and hits it across the equator, whichever way the body is turned.
TEST_F(Magnitudes, OblateOcculterUsesItsOwnAxes) {
  const double a = bodytable[6].radius[0], b = bodytable[6].radius[1];  // Saturn
  const double miss = 0.5 * (a + b);
  // Saturn's pole along scene x, its prime meridian along scene z.
  *bodytable[6].orientation = T3x3matrix(0, 1, 0, 0, 0, -1, -1, 0, 0);
  const T3dvector pole = T3dvector(0, 1, 0) * *bodytable[6].orientation;
  const T3dvector equator = T3dvector(0, 0, 1) * *bodytable[6].orientation;  // across the line of sight
  ASSERT_NEAR(pole.x, 1.0, 1e-15);
  ASSERT_NEAR(equator.y, -1.0, 1e-15);
  for (int across = 0; across < 2; ++across) {
    place(6, T3dvector(0, 0, 9 * au));
    place(5, T3dvector(0, 0, 20 * au) + (across ? equator : pole) * (miss * 20.0 / 9.0));
    bodytable[5].magnitude = 100;
    checkoccultations(5);
    EXPECT_EQ(bodytable[5].magnitude, across ? magnitudeocculted : 100) << (across ? "equator" : "pole");
  }
}

// A satellite behind its planet on the shadow axis is eclipsed; between the Sun and the planet it is not; the
// answer does not depend on where the chart looks, also for an oblate planet.
TEST_F(Magnitudes, SatelliteInThePlanetsShadow) {
  // Saturn 9 AU from the Sun on -z (the camera at 1 AU on +x), its pole along x, across the sunlight.
  *bodytable[6].position = T3dvector(0, 0, -9 * au);
  bodytable[6].detailsvisible = 1;
  *bodytable[6].orientation = T3x3matrix(0, 1, 0, 0, 0, -1, -1, 0, 0);
  const T3dvector sunward = T3dvector(0, 0, 1);
  const T3dvector pole = T3dvector(0, 1, 0) * *bodytable[6].orientation;
  const T3dvector equator = T3dvector(0, 0, 1) * *bodytable[6].orientation;  // the other equatorial axis
  const double a = bodytable[6].radius[0], b = bodytable[6].radius[1];
  struct Case {
    T3dvector offset;
    int eclipsed;
  } cases[] = {
      {-sunward * 1e9, 1},                                       // on the axis, behind
      {sunward * 1e9, 0},                                        // between the Sun and the planet
      {-sunward * 1e9 + equator * (0.5 * (a + b)), 1},           // within the equatorial radius
      {-sunward * 1e9 + pole * (0.5 * (a + b)), 0},              // beyond the polar radius
      {-sunward * 1e9 + equator * (1.05 * a), 0},                // beside the planet
  };
  const T3x3matrix views[2] = {T3x3matrix(1, 0, 0, 0, 1, 0, 0, 0, 1),
                               T3x3matrix(0, 0, -1, 0.6, -0.8, 0, -0.8, -0.6, 0)};
  for (const T3x3matrix& view : views)
    for (const Case& c : cases) {
      skycamera.view = view;
      *bodytable[12].position = *bodytable[6].position + c.offset;
      bodytable[12].magnitude = 100;
      calcshadowcones();
      checksatelliteshadow(12);
      EXPECT_EQ(bodytable[12].magnitude == magnitudeeclipsed, c.eclipsed != 0)
          << "offset " << c.offset.x << " " << c.offset.y << " " << c.offset.z << " view " << view.m[0];
    }
  // Other indices do nothing.
  bodytable[5].magnitude = 100;
  checksatelliteshadow(5);
  EXPECT_EQ(bodytable[5].magnitude, 100);
}

}  // namespace
