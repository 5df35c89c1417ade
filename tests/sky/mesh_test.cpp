// The sector mesh the data writer builds, against the conventions the store and the marking rely on.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <random>
#include <tuple>

#include "core/base/projection.h"
#include "datagen/sky/skywriter.h"
#include "skytestsupport.h"

namespace {

const std::vector<Tsectorheader>& mesh() {
  static const std::vector<Tsectorheader> m = buildsectormesh();
  return m;
}

// Strictly inside: on the inner side of all three edge planes (corners wound clockwise from outside).
bool inside(const Tsectorheader& h, const T3dvector& d) {
  for (int e = 0; e < 3; ++e)
    if (d * (T3dvector(h.corner[e]) % T3dvector(h.corner[(e + 1) % 3])) > 0) return false;
  return true;
}

TEST(SectorMesh, DepthsCornersAndRadiusTable) {
  ASSERT_EQ(mesh().size(), static_cast<std::size_t>(sectorcount));
  for (int s = 0; s < sectorcount; ++s) {
    const Tsectorheader& h = mesh()[static_cast<std::size_t>(s)];
    ASSERT_EQ(h.depth, sectordepthof(s));
    const T3dvector c(h.centre);
    EXPECT_NEAR(norm(c), 1.0, 1e-6);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(norm(T3dvector(h.corner[i])), 1.0, 1e-6);
      // Every corner, hence every point of the sector, within the radius of its depth.
      EXPECT_GE(c * T3dvector(h.corner[i]), sectorradiuscos[h.depth]) << s;
    }
    // Clockwise from outside: the edge normals point away from the centre.
    for (int e = 0; e < 3; ++e)
      EXPECT_LT(c * (T3dvector(h.corner[e]) % T3dvector(h.corner[(e + 1) % 3])), 0) << s;
  }
}

TEST(SectorMesh, ChildrenSplitTheirParentAtTheMidpoints) {
  for (int d = 0; d < 4; ++d) {
    for (int s = sectordepthstart[d]; s < sectordepthstart[d + 1]; ++s) {
      const Tsectorheader& p = mesh()[static_cast<std::size_t>(s)];
      const int child = sectordepthstart[d + 1] + 4 * (s - sectordepthstart[d]);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh()[static_cast<std::size_t>(child + i)].corner[i], p.corner[i]);
      // The middle child's corners are the normalised midpoints of the parent's edges.
      for (int i = 0; i < 3; ++i) {
        T3dvector mid = T3dvector(p.corner[i]) + T3dvector(p.corner[(i + 1) % 3]);
        mid.Normalize();
        EXPECT_NEAR(norm(T3dvector(mesh()[static_cast<std::size_t>(child + 3)].corner[i]) - mid), 0, 1e-7);
      }
    }
  }
}

// Every edge of a depth is shared, with the same float corners in reverse order, by exactly one other
// sector of that depth: the triangles tile the sphere without gaps or overlaps.
TEST(SectorMesh, EdgesAreSharedExactlyOnceInReverse) {
  using Key = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
  const auto key = [](const T3fvector& v) {
    return Key{std::bit_cast<std::uint32_t>(v.x), std::bit_cast<std::uint32_t>(v.y), std::bit_cast<std::uint32_t>(v.z)};
  };
  for (int d = 0; d < sectordepthcount; ++d) {
    std::map<std::pair<Key, Key>, int> edges;
    for (int s = sectordepthstart[d]; s < sectordepthstart[d + 1]; ++s) {
      const Tsectorheader& h = mesh()[static_cast<std::size_t>(s)];
      for (int e = 0; e < 3; ++e) ++edges[{key(h.corner[e]), key(h.corner[(e + 1) % 3])}];
    }
    for (const auto& [edge, count] : edges) {
      ASSERT_EQ(count, 1) << "depth " << d;
      const auto reverse = edges.find({edge.second, edge.first});
      ASSERT_NE(reverse, edges.end()) << "depth " << d;
    }
    EXPECT_EQ(edges.size(), static_cast<std::size_t>(3 * (sectordepthstart[d + 1] - sectordepthstart[d])));
  }
}

TEST(SectorMesh, EveryDirectionLiesInExactlyOneSectorPerDepth) {
  std::mt19937 rng(17);
  for (int n = 0; n < 1500; ++n) {
    const T3dvector d(skytest::randomdirection(rng));
    int parent = -1;
    for (int depth = 0; depth < sectordepthcount; ++depth) {
      int found = -1, count = 0;
      for (int s = sectordepthstart[depth]; s < sectordepthstart[depth + 1]; ++s) {
        const Tsectorheader& h = mesh()[static_cast<std::size_t>(s)];
        if (d * T3dvector(h.centre) < sectorradiuscos[depth]) continue;
        if (inside(h, d)) found = s, ++count;
      }
      ASSERT_EQ(count, 1) << "direction " << n << " depth " << depth;
      EXPECT_EQ(findsector(mesh(), d * 3.0, depth), found);
      if (parent >= 0) {
        EXPECT_EQ((found - sectordepthstart[depth]) / 4, parent - sectordepthstart[depth - 1]);
      }
      parent = found;
    }
  }
}

TEST(SectorMesh, DepthOfAStarByMagnitude) {
  const int cases[][2] = {{-146, 0}, {599, 0}, {600, 1}, {799, 1}, {800, 2}, {899, 2},
                          {900, 3}, {1099, 3}, {1100, 4}, {2100, 4}};
  for (const auto& c : cases) EXPECT_EQ(stardepth(c[0]), c[1]) << c[0];
}

}  // namespace
