// The circumstances of lunar and solar eclipses: the texts, the lunar map's vectors against swetest, the local
// circumstances and their cache, the discs of the local view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/base/calendar.h"
#include "eclipses/circumstances.h"
#include "eclipses/earthmap.h"
#include "eclipses/lunar.h"
#include "eclipses/solar.h"
#include "tests/eclipses/eclipsetestsupport.h"

namespace {

using namespace eclipsetest;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The local text's choice of kind, from the magnitude and the central flag alone.
TEST(SolarLocalText, KindFromMagnitudeAndCentralFlag) {
  const struct {
    const char* name;
    double magnitude;
    int central;
    const char* kind;  // null: "not visible"
  } cases[] = {
      {"magnitude 0: not visible", 0.0, 0, nullptr},
      {"negative (the discs apart): not visible", -0.3, 0, nullptr},
      {"the Sun below the horizon: not visible", -1000000, 0, nullptr},
      {"central, below 1: annular", 0.95, 1, "\nEclisse anulare"},
      {"central, 1 or more: total", 1.0, 1, "\nEclisse totale"},
      {"central, above 1: total", 1.03, 1, "\nEclisse totale"},
      {"not central: partial", 0.4, 0, "\nEclisse parziale"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tlocalcircumstances local;
    local.magnitude = c.magnitude;
    local.central = c.central;
    local.time = 2460409.26;
    const std::string text = solarlocaltext(local);
    ASSERT_EQ(text.rfind("\n\nCircostanze locali:", 0), 0u);
    if (!c.kind) {
      EXPECT_EQ(text, "\n\nCircostanze locali:\nEclisse non visibile");
    } else {
      EXPECT_TRUE(contains(text, c.kind));
      char magnitude[64];
      std::snprintf(magnitude, sizeof magnitude, "\nGrandezza\t= %.3f", c.magnitude);
      EXPECT_TRUE(contains(text, magnitude));
      EXPECT_TRUE(contains(text, "\nTempo del massimo\t= "));
    }
  }
}

class Circumstances : public EclipseTest {
 protected:
  void SetUp() override {
    EclipseTest::SetUp();
    resetcalendarsettings();
  }
  void TearDown() override {
    resetcalendarsettings();
    EclipseTest::TearDown();
  }
  template <class List>
  static auto pick(List list, int month) {
    for (const auto& e : list) {
      Tdatetime d;
      jdtodate(d, e.jd);
      if (d.month == month) return e;
    }
    ADD_FAILURE() << "no eclipse in month " << month;
    return typename List::value_type{};
  }
};

// The contacts each type shows in the text: a penumbral eclipse P1, max, P4; a partial one adds U1 and U4; a
// total one U2 and U3.
TEST_F(Circumstances, LunarTextShowsTheContactsOfItsType) {
  const struct {
    const char* name;
    int year, month, type;
    const char* first;
    const char* magnitude;
    bool u1, u2;
  } cases[] = {
      {"penumbral 2020-07-05", 2020, 7, lunarpenumbral, "Eclisse di penombra", "\nGrandezza (p)\t= 0.3", false, false},
      {"partial 2019-07-16", 2019, 7, lunarpartial, "Eclisse parziale", "\nGrandezza\t= 0.6", true, false},
      {"total 2019-01-21", 2019, 1, lunartotal, "Eclisse totale", "\nGrandezza\t= 1.2", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMoonEclipse e = pick(findlunareclipses(c.year, c.year, false), c.month);
    ASSERT_EQ(e.type, c.type);
    lunarmapdata(e);
    ASSERT_EQ(e.contactscomputed, 1);
    ASSERT_EQ(e.positionscomputed, 1);
    const std::string text = lunarcircumstancestext(e);
    EXPECT_EQ(text.rfind(c.first, 0), 0u) << text;
    EXPECT_TRUE(contains(text, c.magnitude)) << text;
    EXPECT_TRUE(contains(text, "\n   P1\t= "));
    EXPECT_TRUE(contains(text, "\n   max\t= "));
    EXPECT_TRUE(contains(text, "\n   P4\t= "));
    EXPECT_EQ(contains(text, "\n   U1\t= "), c.u1);
    EXPECT_EQ(contains(text, "\n   U4\t= "), c.u1);
    EXPECT_EQ(contains(text, "\n   U2\t= "), c.u2);
    EXPECT_EQ(contains(text, "\n   U3\t= "), c.u2);
  }
}

// The total lunar eclipse of 2019-01-21: the Moon in the zenith at the maximum over 20 deg 20' N 75 deg 14' W
// (swetest 2.10), P1 and P4 at 02:36:29 and 07:48:05 UT; in the shadow diagram the Moon's path crosses the shadow
// from west to east (x falls), north of its axis by gamma = 0.3684 Earth radii at the maximum (Five Millennium
// Canon of Lunar Eclipses), inside the umbra.
TEST_F(Circumstances, LunarMapDataOf2019) {
  TMoonEclipse e = pick(findlunareclipses(2019, 2019, false), 1);
  const Tlunarmapdata data = lunarmapdata(e);
  EXPECT_EQ(data.type, lunartotal);
  const T3dvector& s = data.sublunar[contactmax];
  EXPECT_NEAR(length(s), 1, 1e-12);
  EXPECT_NEAR(std::asin(s.y) / degree, 20.34, 0.5);
  EXPECT_NEAR(std::atan2(s.z, s.x) / degree, -75.24, 0.5);
  const double deltat = 69.2 * second;
  EXPECT_NEAR(e.contacts[contactP1], 2458504.5 + (2 + 36 / 60.0 + 29 / 3600.0) / 24 + deltat, 2 * minute);
  EXPECT_NEAR(e.contacts[contactP4], 2458504.5 + (7 + 48 / 60.0 + 5 / 3600.0) / 24 + deltat, 2 * minute);
  // The contacts are kept in the record: a second call computes nothing new.
  const double p1 = e.contacts[contactP1];
  lunarmapdata(e);
  EXPECT_EQ(e.contacts[contactP1], p1);
  EXPECT_GT(data.path[contactP1].x, data.path[contactP4].x);
  EXPECT_NEAR(data.path[contactmax].y, 0.3684 * 6378137.0, 50e3);
  const double rm = 0.2725076 * 6453137.0;
  const double umbra = std::hypot(data.path[contactU1].x, data.path[contactU1].y) - rm;
  EXPECT_LT(std::hypot(data.path[contactmax].x, data.path[contactmax].y), umbra - rm);
}

// A penumbral eclipse's missing contacts stay at the maximum, so their vectors are finite (the maximum's).
TEST_F(Circumstances, MissingContactsAreTheMaximum) {
  TMoonEclipse e = pick(findlunareclipses(2020, 2020, false), 7);
  const Tlunarmapdata data = lunarmapdata(e);
  for (int k : {contactU1, contactU2, contactU3, contactU4}) {
    EXPECT_EQ(e.contacts[k], e.jd) << k;
    EXPECT_EQ(data.sublunar[k], data.sublunar[contactmax]) << k;
  }
}

// The total solar eclipse of 2024-04-08: the global text; a place in the path sees it total, one far away not at
// all; the cache searches once per place.
TEST_F(Circumstances, SolarTextsAndTheLocalCache) {
  TSolarEclipse e = pick(findsolareclipses(2024, 2024), 4);
  const std::string global = solarglobaltext(e);
  EXPECT_EQ(global.rfind("Eclisse totale\nGrandezza\t= 1.0", 0), 0u) << global;
  EXPECT_TRUE(contains(global, "\nMassimo        \t= 2024 Apr 08")) << global;
  Tlocalcache cache;
  const T3dvector dallas = earthsite(32.78, -96.80, 0), milano = earthsite(45.47, 9.19, 120);
  const Tlocalcircumstances total = cache.at(e, dallas);
  EXPECT_EQ(total.central, 1);
  EXPECT_GE(total.magnitude, 1);
  EXPECT_TRUE(contains(solarlocaltext(total), "\nEclisse totale"));
  // swetest 2.10: the local maximum at 18:42:39 UT.
  EXPECT_NEAR(total.time, 2460409.279618 + 69.1 * second, 5 * second);
  cache.at(e, dallas);
  EXPECT_EQ(cache.searches(), 1);
  const Tlocalcircumstances away = cache.at(e, milano);
  EXPECT_EQ(cache.searches(), 2);
  EXPECT_EQ(solarlocaltext(away), "\n\nCircostanze locali:\nEclisse non visibile");
}

// The local view at the local maximum in the path: the Moon covers the Sun almost centred; away from the maximum
// it is off to one side.
TEST_F(Circumstances, LocalDiscs) {
  TSolarEclipse e = pick(findsolareclipses(2024, 2024), 4);
  const T3dvector dallas = earthsite(32.78, -96.80, 0);
  const Tlocalcircumstances local = localcircumstances(e, dallas);
  const Tlocaldiscs at = localdiscs(e, dallas, local.time);
  EXPECT_NEAR(at.sunradius, 0.2664 * degree, 0.002 * degree);  // 15'59" on April 8
  EXPECT_GT(at.moonradius, at.sunradius);
  EXPECT_LT(std::hypot(at.mx, at.my), at.moonradius - at.sunradius);
  const Tlocaldiscs before = localdiscs(e, dallas, local.time - 0.05);
  EXPECT_GT(std::hypot(before.mx, before.my), at.sunradius);
  // The Moon moves eastwards on the sky: it comes from the west (mx < 0 before the maximum).
  EXPECT_LT(before.mx, 0);
}

}  // namespace
