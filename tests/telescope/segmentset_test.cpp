// Sets of closed intervals: adding, membership, nearest covered value, intersection and union.
#include <gtest/gtest.h>

#include "telescope/segmentset.h"

namespace {

using Tintervals = std::vector<std::pair<double, double>>;

Tsegment_set make(const Tintervals& intervals) {
  Tsegment_set s;
  for (const auto& [a, b] : intervals) s.add(a, b);
  return s;
}

// The set as intervals, checking the alternation of ends on the way.
Tintervals intervals(const Tsegment_set& s) {
  Tintervals out;
  const auto& e = s.ends();
  EXPECT_EQ(e.size() % 2, 0u);
  for (std::size_t i = 0; i + 1 < e.size(); i += 2) {
    EXPECT_FALSE(e[i].upper);
    EXPECT_TRUE(e[i + 1].upper);
    EXPECT_LE(e[i].value, e[i + 1].value);
    if (i > 0) {
      EXPECT_LE(e[i - 1].value, e[i].value);
    }
    out.push_back({e[i].value, e[i + 1].value});
  }
  return out;
}

TEST(SegmentSets, AddingMergesWhatOverlapsOrTouches) {
  struct Tcase {
    const char* name;
    Tintervals start;
    double a, b;
    Tintervals result;
  } cases[] = {
      {"reversed ends are swapped", {}, 5, 3, {{3, 5}}},
      {"a degenerate interval", {}, 2, 2, {{2, 2}}},
      {"touching above", {{0, 1}}, 1, 2, {{0, 2}}},
      {"touching below", {{0, 1}}, -1, 0, {{-1, 1}}},
      {"in a gap", {{0, 1}, {4, 5}}, 2, 3, {{0, 1}, {2, 3}, {4, 5}}},
      {"across a gap", {{0, 1}, {4, 5}}, 0.5, 4.5, {{0, 5}}},
      {"an end already covered", {{0, 1}}, 1, 1, {{0, 1}}},
      {"inside an interval", {{0, 10}}, 2, 3, {{0, 10}}},
      {"around everything", {{1, 2}, {3, 4}}, 0, 9, {{0, 9}}},
      {"extending the lowest interval down", {{1, 2}, {5, 6}}, -3, 1.5, {{-3, 2}, {5, 6}}},
      {"extending an interval up", {{1, 2}, {5, 6}}, 1.5, 3, {{1, 3}, {5, 6}}},
      {"below everything", {{1, 2}}, -5, -4, {{-5, -4}, {1, 2}}},
      {"above everything", {{1, 2}}, 7, 8, {{1, 2}, {7, 8}}},
  };
  for (const Tcase& c : cases) {
    Tsegment_set s = make(c.start);
    s.add(c.a, c.b);
    EXPECT_EQ(intervals(s), c.result) << c.name;
  }
}

TEST(SegmentSets, Membership) {
  const Tsegment_set s = make({{0, 1}});
  EXPECT_TRUE(s.contains(0));
  EXPECT_TRUE(s.contains(1));
  EXPECT_TRUE(s.contains(0.5));
  EXPECT_FALSE(s.contains(1.0000001));
  EXPECT_FALSE(s.contains(-0.0000001));
  EXPECT_TRUE(make({{2, 2}}).contains(2));
  EXPECT_FALSE(Tsegment_set().contains(0));
  const Tsegment_set two = make({{0, 1}, {3, 4}});
  EXPECT_FALSE(two.contains(2));
  EXPECT_TRUE(two.contains(3));
}

TEST(SegmentSets, NearestCoveredValue) {
  const Tsegment_set s = make({{0, 1}, {3, 4}});
  const std::pair<double, double> cases[] = {{2, 3}, {1.9, 1}, {2.1, 3}, {0.5, 0.5}, {-7, 0}, {9, 4}, {3.5, 3.5}};
  for (const auto& [v, want] : cases) EXPECT_EQ(s.nearest(v), want) << v;
  EXPECT_EQ(Tsegment_set().nearest(5), 0);
  EXPECT_EQ(make({{2, 2}}).nearest(1), 2);
}

TEST(SegmentSets, IntersectionAndUnion) {
  const Tsegment_set a = make({{0, 4}});
  const Tsegment_set b = make({{1, 2}, {3, 5}});
  EXPECT_EQ(intervals(Tsegment_set::intersect(a, b)), (Tintervals{{1, 2}, {3, 4}}));
  EXPECT_EQ(intervals(Tsegment_set::unite(a, b)), (Tintervals{{0, 5}}));
  EXPECT_EQ(intervals(a), (Tintervals{{0, 4}}));  // operands unchanged
  // Touching intervals combine by the operands' order.
  const Tsegment_set low = make({{0, 1}});
  const Tsegment_set high = make({{1, 2}});
  EXPECT_EQ(intervals(Tsegment_set::unite(low, high)), (Tintervals{{0, 1}, {1, 2}}));
  EXPECT_EQ(intervals(Tsegment_set::unite(high, low)), (Tintervals{{0, 2}}));
  EXPECT_EQ(intervals(Tsegment_set::intersect(low, high)), Tintervals{});
  EXPECT_EQ(intervals(Tsegment_set::intersect(high, low)), (Tintervals{{1, 1}}));
  EXPECT_TRUE(Tsegment_set::intersect(a, Tsegment_set()).empty());
  EXPECT_EQ(intervals(Tsegment_set::unite(Tsegment_set(), b)), (Tintervals{{1, 2}, {3, 5}}));
}

}  // namespace
