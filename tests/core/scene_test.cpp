// Scene bodies, shadow cones, the Sun-Moon positions and the body-state snapshot.
#include "core/solarsystem/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/core/skymodeltestsupport.h"

namespace {

using namespace skytest;

class Scene : public SkyModelTest {};

T3dvector column(const T3x3matrix& m, int j) { return {m.m[j], m.m[3 + j], m.m[6 + j]}; }

// Scene body k is body k up to 17 and body k + 1 from 18 on (18 is Iapetus, 32 Nereid); the origin carries
// the aberration except for the observer's own body; the axes come from the orientation's columns.
TEST_F(Scene, ScenePlacementsFollowTheBodies) {
  frame(2455000.3);
  updatescenebodies();
  for (int k = 0; k < scenebodycount; ++k) {
    if (k == bodybarycentre) continue;
    const int i = k <= 17 ? k : k + 1;
    SCOPED_TRACE(::testing::Message() << "scene body " << k);
    EXPECT_EQ(bodymodelindex(i), k);
    const T3dvector want = i == observer_body ? *bodytable[i].position : skycamera.position + apparent(i);
    EXPECT_LE(length(sceneplacements[k].origin - want), 1e-6 * length(want - skycamera.position) + 1e-3);
  }
  const T3x3matrix& o = *bodytable[6].orientation;
  EXPECT_EQ(sceneplacements[6].axes[0], -column(o, 0));
  EXPECT_EQ(sceneplacements[6].axes[1], column(o, 1));
  EXPECT_EQ(sceneplacements[6].axes[2], -column(o, 2));
  const T3x3matrix& m = *bodytable[bodymoon].orientation;
  for (int j = 0; j < 3; ++j) EXPECT_EQ(sceneplacements[bodymoon].axes[j], column(m, j));
  // Jupiter: at a red-spot longitude of 88 deg its axes are those of any other body; at 178 deg turned 90 deg.
  const T3x3matrix& jo = *bodytable[bodyjupiter].orientation;
  redspot_longitude = 88;
  updatescenebodies();
  EXPECT_EQ(sceneplacements[5].axes[0], -column(jo, 0));
  EXPECT_EQ(sceneplacements[5].axes[2], -column(jo, 2));
  redspot_longitude = 178;
  updatescenebodies();
  EXPECT_LT(length(sceneplacements[5].axes[0] - column(jo, 2)), 1e-15);
  EXPECT_LT(length(sceneplacements[5].axes[2] + column(jo, 0)), 1e-15);
}

// The Earth's umbra narrows behind the Earth (k3 < 0) and ends about 217 Earth radii behind it at 1 AU;
// the penumbra widens. The axis points away from the Sun.
TEST_F(Scene, EarthShadowCone) {
  placeatearthcentre();
  frame(2455000.3);
  aberrationvector = {0, 0, 0};
  calcshadowcones();
  const Tshadowcone& e = earthshadow;
  EXPECT_LT(e.k3, 0);
  EXPECT_GT(e.k5, 0);
  EXPECT_NEAR(e.k4, 6367000, 30000);
  const double distance = length(*bodytable[bodyearth].position);
  const double end = -e.k4 / e.k3;
  EXPECT_NEAR(end, 6367000.0 * distance / (696000000.0 - 6367000.0), 1.0);
  EXPECT_NEAR(end / 6367000.0, 217 * distance / au, 1.0);
  const T3dvector sunward = -(*bodytable[bodyearth].position * skycamera.view);
  EXPECT_NEAR(e.axis * sunward, -length(sunward), 1e-3);
  EXPECT_LT(length(e.centre), 1e-6);  // the observer is at the Earth's centre
  EXPECT_LT(moonshadow.k3, 0);
  // Before anything is computed every body is at the Sun: empty cones, no NaN.
  freebodytable();
  skycamera.position = T3dvector(0, 0, 0);
  calcshadowcones();
  EXPECT_EQ(earthshadow.k3, 0);
  EXPECT_EQ(earthshadow.k6, 0);
  for (const Tplanetshadow& s : planetshadows) {
    EXPECT_FALSE(std::isnan(s.sundir * s.sundir));
    EXPECT_FALSE(std::isnan(s.position * s.position));
  }
}

// The shadow frame takes camera axes to the planet's unit sphere: the planet's limb along its pole lands at
// distance 1, whatever the view.
TEST_F(Scene, ShadowFrameNormalisesThePlanet) {
  frame(2455000.3);
  setviewdirectiond(T3dvector(0.4, -0.2, 0.9));
  calcshadowcones();
  const Tplanetshadow& saturn = planetshadows[2];
  const Tbody& b = bodytable[6];
  const T3dvector pole = column(*b.orientation, 1) * b.radius[1];
  const T3dvector equator = column(*b.orientation, 0) * b.radius[0];
  EXPECT_NEAR(length((pole * skycamera.view) * saturn.normalise), 1.0, 1e-12);
  EXPECT_NEAR(length((equator * skycamera.view) * saturn.normalise), 1.0, 1e-12);
  EXPECT_NEAR(length(saturn.sundir), 1.0, 1e-12);
  EXPECT_LT(length(saturn.position - apparent(6) * skycamera.view), 1e-3);
}

// Geocentric places ignore the site; at latitude 90 deg the site is the Earth's polar radius plus the height
// up the Earth's axis.
TEST_F(Scene, SunMoonPositionsGeocentricAndTopocentric) {
  const double jd = 2456000.5;
  currentjd = 2451545.0;
  calcframes();
  const T3x3matrix frame0 = equatormatrix;
  T3dvector moon, sun, moon2, sun2;
  sunmoonpositions(jd, moon, sun, 1);
  EXPECT_EQ(equatormatrix, frame0);  // the frames are put back
  observer_latitude = 10 * degree;
  sunmoonpositions(jd, moon2, sun2, 1);
  EXPECT_EQ(moon, moon2);
  EXPECT_EQ(sun, sun2);

  observer_latitude = 90 * degree;
  observer_height = 1000;
  sunmoonpositions(jd, moon2, sun2, 0);
  calcframesfor(jd);
  const T3dvector axis = T3dvector(0, 1, 0) * *bodytable[bodyearth].orientation;
  calcframes();
  // The Sun's apparent place moves by the site offset, up to the aberration of the Earth's velocity (1e-4)
  // over the change of distance (at most the offset).
  EXPECT_LT(length((sun - sun2) - axis * (6356755.0 + 1000)), 1e-4 * 6357755.0);
  EXPECT_LT(length((moon - moon2) - axis * (6356755.0 + 1000)), 1e-4 * 6357755.0);
}

// savebodystate, any number of sunmoonpositions, restorebodystate: the Earth, Moon and barycentre entries are
// bit-identical to before, and so are the dates of the last barycentre and Moon computations, so that the next
// update of any date recomputes what it must.
TEST_F(Scene, SnapshotRestoresTheBodyState) {
  const double jd1 = 2455000.3, jd2 = 2455123.7;
  frame(jd1);
  const int rows[3] = {bodyearth, bodymoon, bodybarycentre};
  T3dvector p[3], p1[3];
  T3x3matrix o[3], o1[3];
  for (int j = 0; j < 3; ++j) {
    p[j] = *bodytable[rows[j]].position;
    p1[j] = *bodytable[rows[j]].position1s;
    o[j] = *bodytable[rows[j]].orientation;
    o1[j] = *bodytable[rows[j]].orientation1s;
  }
  const double stamps[2] = {embjd, moonjd};
  savebodystate();
  T3dvector moon, sun;
  for (double jd : {jd2, jd2 + 1, jd2 + 2}) sunmoonpositions(jd, moon, sun, 0);
  restorebodystate();
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(std::memcmp(&p[j], bodytable[rows[j]].position, sizeof(T3dvector)), 0) << rows[j];
    EXPECT_EQ(std::memcmp(&p1[j], bodytable[rows[j]].position1s, sizeof(T3dvector)), 0) << rows[j];
    EXPECT_EQ(std::memcmp(&o[j], bodytable[rows[j]].orientation, sizeof(T3x3matrix)), 0) << rows[j];
    EXPECT_EQ(std::memcmp(&o1[j], bodytable[rows[j]].orientation1s, sizeof(T3x3matrix)), 0) << rows[j];
  }
  EXPECT_EQ(embjd, stamps[0]);
  EXPECT_EQ(moonjd, stamps[1]);

  // The Earth at the date the temporary computation ended on is computed afresh, not from the restored
  // barycentre of another date.
  calcframesfor(jd2 + 2);
  updatebody(jd2 + 2, bodyearth);
  const T3dvector afterrestore = *bodytable[bodyearth].position;
  freebodytable();
  updatebody(jd2 + 2, bodyearth);
  EXPECT_EQ(afterrestore, *bodytable[bodyearth].position);
  calcframes();
}

}  // namespace
