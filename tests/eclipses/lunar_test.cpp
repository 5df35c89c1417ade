// Lunar eclipses: the shadow geometry on straight-line motion, then the sky model's eclipses against swetest
// (tests/eclipses/swetest_reference.inc): every eclipse of 2000-2030 with its type and maximum, the magnitudes and
// contacts of 2019-01-21, the year filter, the progress report and cancelling, and the body state afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "core/solarsystem/scene.h"
#include "eclipses/lunar.h"
#include "tests/eclipses/eclipsetestsupport.h"

namespace {

using namespace eclipsetest;

// ---- Straight-line motion --------------------------------------------------------------------------------------

// The Moon crosses the shadow at 1 km/s, passing the axis at a given distance at t0.
Tlinearsunmoon crossing(double missdistance) {
  Tlinearsunmoon s;
  s.moon0 = {384400e3, missdistance, 0};
  s.velocity = {0, 0, 86400e3};
  return s;
}

TEST(LunarGeometry, MaximumAndContactsOfAStraightCrossing) {
  struct Tcase {
    double miss;  // metres
    int type;
  } cases[] = {{0, lunartotal}, {3500e3, lunarpartial}, {7000e3, lunarpenumbral}, {12000e3, 0}};
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.miss);
    Tlinearsunmoon source = crossing(c.miss);
    // The search's guess half a day off: the maximum is the closest approach.
    double penumbral, umbral;
    const double max = goldenmaximum(source.t0 + 0.5, penumbral, umbral, source);
    EXPECT_NEAR(max, source.t0, 1e-6);
    EXPECT_EQ(static_cast<int>(lunareclipsetype(max, source)), c.type);
    // The cones' radii at the Moon by similar triangles: the umbra narrows and the penumbra widens by
    // (Rs -/+ Re) / dS per metre behind the Earth (good to 1e-5 of the radius).
    const double dS = -source.sun.x, t = source.moon0.x, Rm = lunarshadowmoonradius, Re = lunarshadowearthradius;
    const double rU = Re - t * (lunarshadowsunradius - Re) / dS;
    const double rP = Re + t * (lunarshadowsunradius + Re) / dS;
    EXPECT_NEAR(umbral, (Rm + rU - c.miss) / (2 * Rm), 1e-4);
    EXPECT_NEAR(penumbral, (Rm + rP - c.miss) / (2 * Rm), 1e-4);

    int type = -1;
    double p[7];
    for (double& t : p) t = -1;
    lunareclipsecontacts(source.t0 + 0.5, type, p[contactP1], p[contactU1], p[contactU2], p[contactU3],
                         p[contactU4], p[contactP4], penumbral, umbral, source);
    EXPECT_EQ(type, c.type);
    // Contacts are symmetric about the closest approach, in order, and only those of the type are written.
    const std::pair<int, int> pairs[3] = {{contactP1, contactP4}, {contactU1, contactU4}, {contactU2, contactU3}};
    for (int k = 0; k < 3; ++k) {
      const auto [before, after] = pairs[k];
      if (type > k) {
        EXPECT_NEAR(p[before] + p[after], 2 * source.t0, 1e-7) << k;
        EXPECT_LT(p[before], source.t0);
      } else {
        EXPECT_EQ(p[before], -1) << k;
        EXPECT_EQ(p[after], -1) << k;
      }
    }
    if (type == lunartotal) {
      EXPECT_LT(p[contactP1], p[contactU1]);
      EXPECT_LT(p[contactU1], p[contactU2]);
    }
    // At a contact the Moon's limb touches the cone: the magnitude is 0 there (to the bisection's 1e-8 day).
    if (type >= lunarpenumbral) {
      lunareclipsemagnitudes(p[contactP1], penumbral, umbral, source);
      EXPECT_NEAR(penumbral, 0, 1e-5);
    }
    if (type >= lunarpartial) {
      lunareclipsemagnitudes(p[contactU4], penumbral, umbral, source);
      EXPECT_NEAR(umbral, 0, 1e-5);
    }
    if (type == lunartotal) {
      lunareclipsemagnitudes(p[contactU2], penumbral, umbral, source);
      EXPECT_NEAR(umbral, 1, 1e-5);
    }
  }
}

// The Moon on the Sun's side of the Earth: no shadow, no eclipse, magnitudes and distance 0.
TEST(LunarGeometry, MoonOnTheSunsSide) {
  Tlinearsunmoon source;
  source.moon0 = {-384400e3, 1000, 0};
  double penumbral = 5, umbral = 5;
  lunareclipsemagnitudes(source.t0, penumbral, umbral, source);
  EXPECT_EQ(penumbral, 0);
  EXPECT_EQ(umbral, 0);
  EXPECT_EQ(lunarshadowdistance(source.t0, source), 0);
  EXPECT_EQ(lunareclipsetype(source.t0, source), 0);
}

// The normalized distance is 0 with the disc just inside the penumbra and -1 with it just inside the umbra; there
// the penumbral and the umbral magnitude are 1.
TEST(LunarGeometry, NormalizedDistanceMarksTheConeEdges) {
  Tlinearsunmoon source = crossing(0);
  const double Rm = lunarshadowmoonradius;
  double penumbral, umbral;
  lunareclipsemagnitudes(source.t0, penumbral, umbral, source);
  // On the axis the magnitude is (Rm + r) / (2 Rm): the edges lie at D = r - Rm.
  const double penumbraedge = (2 * penumbral - 2) * Rm, umbraedge = (2 * umbral - 2) * Rm;
  source.moon0.y = penumbraedge;
  EXPECT_NEAR(lunarshadowdistance(source.t0, source), 0, 1e-9);
  lunareclipsemagnitudes(source.t0, penumbral, umbral, source);
  EXPECT_NEAR(penumbral, 1, 1e-9);
  source.moon0.y = umbraedge;
  EXPECT_NEAR(lunarshadowdistance(source.t0, source), -1, 1e-9);
  lunareclipsemagnitudes(source.t0, penumbral, umbral, source);
  EXPECT_NEAR(umbral, 1, 1e-9);
  // The types change on the limb's contacts; equality takes the larger type.
  const struct {
    double D;
    int type;
  } edges[] = {{umbraedge + 2 * Rm - 1, lunarpartial},  {umbraedge + 2 * Rm + 1, lunarpenumbral},
               {umbraedge - 1, lunartotal},             {umbraedge + 1, lunarpartial},
               {penumbraedge + 2 * Rm - 1, lunarpenumbral}, {penumbraedge + 2 * Rm + 1, 0}};
  for (const auto& e : edges) {
    source.moon0.y = e.D;
    EXPECT_EQ(lunareclipsetype(source.t0, source), e.type) << e.D;
  }
}

// ---- The sky model against swetest ------------------------------------------------------------------------------

class LunarEclipses : public EclipseTest {};

std::vector<Tswelunar> swetestlunar(int firstyear, int lastyear) {
  std::vector<Tswelunar> rows;
  for (const Tswelunar& r : swelunar)
    if (yearof(r.date) >= firstyear && yearof(r.date) <= lastyear) rows.push_back(r);
  return rows;
}

// Every lunar eclipse of 2000-2030 with swetest's type; the greatest eclipse within 5 s (TT) of swetest's. The one
// allowed difference: a penumbral eclipse that only grazes the penumbra (magnitude below 0.02, the difference of
// the shadow models explained below) may be in one list and not the other; 2016-08-18 (0.001 here) is one. The
// body table is as it was, and on every eclipse P1 < U1 < U2 < max < U3 < U4 < P4 for the contacts its type has.
TEST_F(LunarEclipses, AllOf2000To2030AgainstSwetest) {
  calcframesfor(2455000.3);
  updatebody(2455000.3, bodyearth);
  updatebody(2455000.3, bodymoon);
  const T3dvector earth = *bodytable[bodyearth].position, moon = *bodytable[bodymoon].position;

  std::vector<float> reports;
  const TMoonEclipselist list = findlunareclipses(2000, 2030, false, [&](float f) {
    reports.push_back(f);
    return false;
  });
  EXPECT_EQ(*bodytable[bodyearth].position, earth);
  EXPECT_EQ(*bodytable[bodymoon].position, moon);
  // Lunations 1224.5 to 1619.5 from the start of 1900, twelve on each side of the range.
  ASSERT_EQ(reports.size(), 396u);
  EXPECT_EQ(reports.front(), 0.0f);
  EXPECT_EQ(reports.back(), 1.0f);
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i], reports[i - 1]);

  const std::vector<Tswelunar> want = swetestlunar(2000, 2030);
  double worst = 0;
  std::size_t matched = 0;
  for (const TMoonEclipse& e : list) {
    const Tswelunar* ref = nullptr;
    for (const Tswelunar& r : want)
      if (std::fabs(r.jdtt() - e.jd) < 0.1) ref = &r;
    double penumbral, umbral;
    if (!ref) {
      Tbodystateguard guard;
      lunareclipsemagnitudes(e.jd, penumbral, umbral);
      EXPECT_EQ(e.type, lunarpenumbral) << e.jd;
      EXPECT_LT(penumbral, 0.02) << e.jd;
      std::printf("lunar eclipse at JD %.4f (penumbral magnitude %.4f) not in swetest's list\n", e.jd, penumbral);
      continue;
    }
    ++matched;
    SCOPED_TRACE(ref->date);
    EXPECT_EQ(e.type, ref->type);
    EXPECT_NEAR(e.jd, ref->jdtt(), 5 * second);
    worst = std::fmax(worst, std::fabs(e.jd - ref->jdtt()));
    EXPECT_EQ(e.contactscomputed, 0);
    EXPECT_EQ(e.positionscomputed, 0);
    for (double t : e.contacts) EXPECT_EQ(t, e.jd);

    int type;
    double c[7];
    c[contactmax] = lunareclipsecontacts(e.jd, type, c[contactP1], c[contactU1], c[contactU2], c[contactU3],
                                         c[contactU4], c[contactP4], penumbral, umbral);
    EXPECT_EQ(type, e.type);
    EXPECT_NEAR(c[contactmax], e.jd, 1e-6);
    std::vector<double> order = {c[contactP1]};
    if (type >= lunarpartial) order.push_back(c[contactU1]);
    if (type == lunartotal) order.push_back(c[contactU2]);
    order.push_back(c[contactmax]);
    if (type == lunartotal) order.push_back(c[contactU3]);
    if (type >= lunarpartial) order.push_back(c[contactU4]);
    order.push_back(c[contactP4]);
    for (std::size_t k = 1; k < order.size(); ++k) EXPECT_LT(order[k - 1], order[k]) << k;
  }
  // swetest's eclipses missing here must graze the penumbra too.
  for (const Tswelunar& r : want) {
    bool found = false;
    for (const TMoonEclipse& e : list) found = found || std::fabs(r.jdtt() - e.jd) < 0.1;
    if (!found) {
      EXPECT_LT(r.penumbral, 0.02) << r.date;
    }
  }
  EXPECT_GE(matched + 1, want.size());
  std::printf("lunar maxima 2000-2030: %zu of %zu in both lists, largest difference from swetest %.2f s\n", matched,
              list.size(), worst / second);
  EXPECT_EQ(*bodytable[bodyearth].position, earth);
}

// The total eclipse of 2019-01-21 against swetest. The canon and swetest enlarge the Earth's shadow by Danjon's
// rule, 1/85 of the radius of a flattened Earth (about 75 km); this model casts it from the equatorial radius plus
// 100 km, so both cones are some 35 km wider at the Moon: +0.01 in both magnitudes (35 km over the Moon's 3476 km
// diameter) and each contact 0.5 to 1 minute earlier (P1, U1, U2) or later (U3, U4, P4), the Moon crossing the
// cones' edges at 0.5 to 1 km/s, the more slowly the more obliquely. Tolerances: 0.02 and 3 minutes.
TEST_F(LunarEclipses, Total2019January21) {
  const Tswelunar* ref = nullptr;
  for (const Tswelunar& r : swelunar)
    if (std::strcmp(r.date, "21.01.2019") == 0) ref = &r;
  ASSERT_NE(ref, nullptr);
  int type;
  double c[7], penumbral, umbral;
  c[contactmax] = lunareclipsecontacts(ref->jdtt(), type, c[contactP1], c[contactU1], c[contactU2], c[contactU3],
                                       c[contactU4], c[contactP4], penumbral, umbral);
  EXPECT_EQ(type, lunartotal);
  EXPECT_NEAR(c[contactmax], ref->jdtt(), 5 * second);
  EXPECT_NEAR(umbral, ref->umbral, 0.02);
  EXPECT_NEAR(penumbral, ref->penumbral, 0.02);
  // Wider shadow, earlier first contacts and later last ones.
  const int order[6] = {contactP1, contactU1, contactU2, contactU3, contactU4, contactP4};
  for (int k = 0; k < 6; ++k) {
    const double want = ref->contacts[k] + ref->deltat * second;
    EXPECT_NEAR(c[order[k]], want, 3 * minute) << k;
    std::printf("2019-01-21 contact %d: %+.1f s from swetest\n", k, (c[order[k]] - want) / second);
    if (k < 3) {
      EXPECT_LT(c[order[k]], want) << k;
    } else {
      EXPECT_GT(c[order[k]], want) << k;
    }
  }
  std::printf("2019-01-21 magnitudes: umbral %.4f (swetest %.4f), penumbral %.4f (swetest %.4f)\n", umbral,
              ref->umbral, penumbral, ref->penumbral);
}

// 2020 has four penumbral eclipses and nothing else; leaving penumbral ones out leaves nothing.
TEST_F(LunarEclipses, Year2020HasFourPenumbralEclipses) {
  const TMoonEclipselist all = findlunareclipses(2020, 2020, false);
  ASSERT_EQ(all.size(), 4u);
  for (const TMoonEclipse& e : all) EXPECT_EQ(e.type, lunarpenumbral);
  EXPECT_TRUE(findlunareclipses(2020, 2020, true).empty());
  // A year with a total eclipse keeps it.
  const TMoonEclipselist y2019 = findlunareclipses(2019, 2019, true);
  ASSERT_EQ(y2019.size(), 2u);
  EXPECT_EQ(y2019[0].type, lunartotal);
  EXPECT_EQ(y2019[1].type, lunarpartial);
}

// The year of the TT date decides: the partial eclipse of 2009-12-31 belongs to 2009 only.
//   swetest -lunecl -b1.12.2009 -n1: partial 31.12.2009 19:22:42.5 UT, JD 2455197.307437, dt=66.1
TEST_F(LunarEclipses, YearFilterUsesTheMaximumsYear) {
  const TMoonEclipselist y2009 = findlunareclipses(2009, 2009, false);
  ASSERT_FALSE(y2009.empty());
  EXPECT_NEAR(y2009.back().jd, 2455197.307437 + 66.1 * second, 5 * second);
  for (const TMoonEclipse& e : findlunareclipses(2010, 2010, false)) EXPECT_GT(e.jd, 2455197.5);
}

// A range that ends before it starts finds nothing; a range of one lunation reports 1, never 0/0. Cancelling
// stops after the current lunation and keeps what was found.
TEST_F(LunarEclipses, EmptyRangesProgressAndCancel) {
  int calls = 0;
  float last = -1;
  const auto count = [&](float f) {
    ++calls;
    last = f;
    return false;
  };
  EXPECT_TRUE(findlunareclipses(2000, 1996, false, count).empty());
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(findlunareclipses(2000, 1999, false, count).empty());
  EXPECT_GT(calls, 0);
  // 1901 to 1899: the bounds are the same lunation.
  calls = 0;
  EXPECT_TRUE(findlunareclipses(1901, 1899, false, count).empty());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(last, 1.0f);

  // Cancel after the 15th lunation: the margin of 12 lunations before 2019, December 2018 and January 2019 (the
  // total eclipse) and February 2019. The search keeps January's eclipse and stops.
  calls = 0;
  const TMoonEclipselist cancelled = findlunareclipses(2019, 2019, false, [&](float) { return ++calls == 15; });
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0].type, lunartotal);
  EXPECT_EQ(calls, 15);
}

// Astronomical years before the year 1: the search runs in the Julian calendar and truncates the lunation bounds
// toward zero. The year -584 (585 BC) has a penumbral and a partial eclipse; the total one of -583 May 2 is not in
// it. Reference (swetest falls back to its own analytical Moon before 600 BC; this checks the calendar and the
// range, not the ephemeris):
//   swetest -lunecl -b1.1.-584 -n3
//   penumb. lunar eclipse 13.05.-584jul 15:05:17.4 UT  JD 1507885.128673  dt=18099.7
//   partial lunar eclipse  7.11.-584jul 04:22:07.9 UT  JD 1508062.682036  dt=18091.7
//   total lunar eclipse    2.05.-583jul 19:14:19.9 UT  JD 1508239.301620  dt=18083.6
TEST_F(LunarEclipses, NegativeYears) {
  const TMoonEclipselist list = findlunareclipses(-584, -584, false);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].type, lunarpenumbral);
  EXPECT_NEAR(list[0].jd, 1507885.128673 + 18099.7 * second, 10 * minute);
  EXPECT_EQ(list[1].type, lunarpartial);
  EXPECT_NEAR(list[1].jd, 1508062.682036 + 18091.7 * second, 10 * minute);
  for (const TMoonEclipse& e : list) {
    Tdatetime d;
    jdtodate(d, e.jd);
    EXPECT_EQ(d.year, -584);
  }
  const TMoonEclipselist next = findlunareclipses(-583, -583, false);
  ASSERT_FALSE(next.empty());
  EXPECT_EQ(next[0].type, lunartotal);
}

}  // namespace
