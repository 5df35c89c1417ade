// The eclipse records: what a default record holds, the copy rules (a solar record's cache is never copied) and
// the equality the lists search by.
#include <gtest/gtest.h>

#include <cmath>

#include "eclipses/records.h"
#include "tests/eclipses/eclipsetestsupport.h"

namespace {

using eclipsetest::Tlinearsunmoon;

TEST(EclipseRecords, DefaultRecordsAreFullyInitialised) {
  const TMoonEclipse lunar;
  EXPECT_EQ(lunar.jd, 0);
  EXPECT_EQ(lunar.type, 0);
  EXPECT_EQ(lunar.contactscomputed, 0);
  EXPECT_EQ(lunar.positionscomputed, 0);
  for (int i = 0; i < lunarcontactcount; ++i) {
    EXPECT_EQ(lunar.contacts[i], 0) << i;
    EXPECT_EQ(lunar.moonpositions[i], T3dvector(0, 0, 0)) << i;
    EXPECT_EQ(lunar.sunpositions[i], T3dvector(0, 0, 0)) << i;
  }
  const TSolarEclipse solar;
  EXPECT_EQ(solar.cachecomputed, 0);
  EXPECT_EQ(solar.moonsamples[63], T3dvector(0, 0, 0));
  EXPECT_EQ(solar.rotation, T3x3matrix(1, 0, 0, 0, 1, 0, 0, 0, 1));
}

TEST(EclipseRecords, LunarCopyTakesEveryField) {
  TMoonEclipse a;
  a.jd = 2458504.7;
  a.type = lunartotal;
  a.penumbralmagnitude = 2.17;
  a.umbralmagnitude = 1.2;
  a.contactscomputed = a.positionscomputed = 1;
  for (int i = 0; i < lunarcontactcount; ++i) {
    a.contacts[i] = a.jd + i;
    a.moonpositions[i] = {1.0 * i, 2, 3};
    a.sunpositions[i] = {4, 5.0 * i, 6};
  }
  TMoonEclipse b = a, c;
  c = a;
  for (const TMoonEclipse* copy : {&b, &c}) {
    EXPECT_TRUE(*copy == a);
    EXPECT_EQ(copy->penumbralmagnitude, a.penumbralmagnitude);
    EXPECT_EQ(copy->umbralmagnitude, a.umbralmagnitude);
    EXPECT_EQ(copy->contactscomputed, 1);
    EXPECT_EQ(copy->positionscomputed, 1);
    for (int i = 0; i < lunarcontactcount; ++i) {
      EXPECT_EQ(copy->contacts[i], a.contacts[i]);
      EXPECT_EQ(copy->moonpositions[i], a.moonpositions[i]);
      EXPECT_EQ(copy->sunpositions[i], a.sunpositions[i]);
    }
  }
}

// A copy starts with an empty cache and fills its own: a copy's positions are those of its own jd.
TEST(EclipseRecords, SolarCopyDropsTheCache) {
  Tlinearsunmoon source;
  source.moon0 = {-384400e3, 0, 0};
  source.velocity = {0, 0, 86400e3};  // 1 km/s
  TSolarEclipse a;
  a.jd = source.t0;
  a.type = solartotal;
  a.magnitude = 1.03;
  T3dvector sun, moon;
  T3x3matrix r;
  a.PositionsAt(a.jd, sun, moon, r, source);
  ASSERT_EQ(a.cachecomputed, 1);
  EXPECT_EQ(source.calls, TSolarEclipse::samplecount);

  TSolarEclipse b = a, c;
  c = a;
  for (const TSolarEclipse* copy : {&b, &c}) {
    EXPECT_EQ(copy->cachecomputed, 0);
    EXPECT_EQ(copy->jd, a.jd);
    EXPECT_EQ(copy->type, a.type);
    EXPECT_EQ(copy->magnitude, a.magnitude);
  }
  // Assigning over a record with a filled cache empties it too.
  TSolarEclipse d = a;
  d.PositionsAt(d.jd, sun, moon, r, source);
  d = TSolarEclipse();
  EXPECT_EQ(d.cachecomputed, 0);
  // A list keeps its records in order when it grows; its copies start with empty caches.
  TSolarEclipselist list;
  for (int i = 0; i < 9; ++i) {
    TSolarEclipse& e = list.emplace_back();
    e.jd = a.jd + i;
  }
  for (int i = 0; i < 9; ++i) EXPECT_EQ(list[i].jd, a.jd + i);
  list[3].PositionsAt(list[3].jd, sun, moon, r, source);
  const TSolarEclipselist copy = list;
  EXPECT_EQ(copy[3].cachecomputed, 0);
}

TEST(EclipseRecords, EqualityIsJdAndType) {
  TMoonEclipse a, b;
  a.jd = b.jd = 2455000.25;
  a.type = b.type = lunarpartial;
  b.umbralmagnitude = 0.5;  // other fields do not count
  EXPECT_TRUE(a == b);
  b.type = lunartotal;
  EXPECT_FALSE(a == b);
  TSolarEclipse s, t;
  s.jd = t.jd = 2455000.25;
  s.type = solarannular;
  t.type = solarhybrid;
  EXPECT_FALSE(s == t);
  t.type = solarannular;
  t.magnitude = 0.9;
  EXPECT_TRUE(s == t);
  t.jd = std::nextafter(s.jd, 3e6);
  EXPECT_FALSE(s == t);
}

}  // namespace
