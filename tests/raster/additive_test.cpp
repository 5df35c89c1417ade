#include "raster/additive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "gamma_reference.h"
#include "raster_test_util.h"

namespace {

using rastertest::Framebuffer;
using rastertest::picture;
using rastertest::pixel;
using rastertest::rgbof;
using rastertest::rows;

namespace ref = gammareference;
constexpr std::uint32_t white = 0xFFFFFF;

// The channel formulas with the reference tables.
int refadd(int d, int s) { return ref::out[std::min(1024, ref::lin[d] + 4 * s)]; }
int refblend(int d, int s, int a) { return ref::out[std::min(1024, (4 * s * a + ref::lin[d] * (256 - a)) >> 8)]; }
std::uint32_t grey(int v) { return static_cast<std::uint32_t>(v) * 0x010101u; }
// A white line's linear channel, lin[255] >> 2, weighted.
int whiteweighted(int w) { return (ref::lin[255] >> 2) * w >> 8; }

TEST(GammaTables, MatchTheReferenceExactly) {
  for (int i = 0; i <= 256; ++i) EXPECT_EQ(startables.gammalin[i], ref::lin[i]) << i;
  for (int i = 0; i <= 1024; ++i) EXPECT_EQ(startables.gammaout[i], ref::out[i]) << i;
  for (int i = 0; i < 2048; ++i) EXPECT_EQ(startables.gammaoutwide[i], ref::out[std::min(1024, i)]) << i;
  EXPECT_EQ(startables.gammalin[255], 1015);
}

TEST_F(Framebuffer, GammaAddAndBlendFollowTheFormulaOnATableOfInputs) {
  usebuffer(256, 1);
  const int sources[] = {0, 1, 2, 5, 63, 128, 200, 254, 255};
  const int alphas[] = {0, 1, 64, 128, 255, 256};
  for (int s : sources) {
    for (int d = 0; d < 256; ++d) putpixel(d, 0, grey(d) | 0x7F000000u);
    for (int d = 0; d < 256; ++d) addpixelgammargb(d, 0, s, s / 2, 255 - s);
    for (int d = 0; d < 256; ++d) {
      const std::uint32_t want = 0x7F000000u | (static_cast<std::uint32_t>(refadd(d, s)) << 16) |
                                 (static_cast<std::uint32_t>(refadd(d, s / 2)) << 8) |
                                 static_cast<std::uint32_t>(refadd(d, 255 - s));
      ASSERT_EQ(pixel(d, 0), want) << "d " << d << " s " << s;
    }
    for (int a : alphas) {
      for (int d = 0; d < 256; ++d) putpixel(d, 0, grey(d));
      for (int d = 0; d < 256; ++d) blendpixelgamma(d, 0, grey(s), a);
      for (int d = 0; d < 256; ++d) ASSERT_EQ(pixel(d, 0), grey(refblend(d, s, a))) << "d " << d << " s " << s << " a " << a;
      // The byte form of the clipped loops: the same formula per channel, the fourth byte kept.
      for (int d = 0; d < 256; ++d) putpixel(d, 0, grey(d) | 0x7F000000u);
      for (int d = 0; d < 256; ++d) blendgammabytes(raster::bytesat(d, 0), s, s / 2, 255 - s, a);
      for (int d = 0; d < 256; ++d) {
        const std::uint32_t want = 0x7F000000u | (static_cast<std::uint32_t>(refblend(d, s, a)) << 16) |
                                   (static_cast<std::uint32_t>(refblend(d, s / 2, a)) << 8) |
                                   static_cast<std::uint32_t>(refblend(d, 255 - s, a));
        ASSERT_EQ(pixel(d, 0), want) << "d " << d << " s " << s << " a " << a;
      }
    }
  }
}

TEST_F(Framebuffer, GammaAddOfNothingRequantises) {
  putpixel(2, 2, grey(5));
  addpixelgamma(2, 2, 0);
  EXPECT_EQ(pixel(2, 2), 0u);  // lin[5] = 0
  putpixel(3, 2, grey(200));
  addpixelgamma(3, 2, 0);
  EXPECT_EQ(pixel(3, 2), grey(ref::out[ref::lin[200]]));
  EXPECT_LT(ref::out[ref::lin[200]], 200);
}

TEST_F(Framebuffer, SaturatingAddsPerChannelAndKeepTheFourthByte) {
  addpixel(1, 1, 0x808080);
  addpixel(1, 1, 0x808080);
  EXPECT_EQ(pixel(1, 1), 0xFFFFFFu);
  // Against the per-channel formula on pseudo-random words.
  std::mt19937 random(12345);
  for (int k = 0; k < 5000; ++k) {
    const std::uint32_t d = random(), c = random();
    putpixel(2, 2, d);
    addpixel(2, 2, c);
    std::uint32_t want = d & 0xFF000000u;
    for (int shift : {0, 8, 16})
      want |= std::min<std::uint32_t>(255, ((d >> shift) & 255) + ((c >> shift) & 255)) << shift;
    ASSERT_EQ(pixel(2, 2), want) << std::hex << d << " + " << c;
  }
  addpixelrgb(16, 2, 1, 1, 1);  // outside: nothing
  addpixelrgbnoclip(-1, 2, 1, 1, 1);
}

TEST_F(Framebuffer, AdditiveSpanDoesNotReorderItsEnds) {
  addhline(10, 3, 5, white);
  hline(10, 4, 5, white);
  addhlinergb(-4, 5, 3, 0, 0, 255);
  addhline(12, 12, 14, white);  // below the band
  EXPECT_EQ(picture(), rows({"................", "................", "................", "................",
                             ".....######.....", "????............", "................", "................",
                             "................", "................", "................", "................"}));
}

TEST_F(Framebuffer, AdditiveShapes) {
  addrect(1, 1, 5, 4, 0x404040);
  addfillrect(4, 3, 7, 5, 0x404040);  // overlaps the rectangle's corner: 0x808080 there
  addfilldisc(11, 8, 3, 2, white);
  EXPECT_EQ(rgbof(1, 1), 0x404040u);
  EXPECT_EQ(rgbof(4, 3), 0x404040u);  // inside the outline, only the fill
  EXPECT_EQ(rgbof(5, 3), 0x808080u);  // side and fill
  EXPECT_EQ(rgbof(5, 4), 0x808080u);
  EXPECT_EQ(rgbof(7, 5), 0x404040u);
  EXPECT_EQ(rgbof(3, 2), 0u);
  // The disc rows of filldisc's outline rule: half-widths 3, 2, 0 on rows 8, 7/9, 6/10.
  for (int x = 8; x <= 14; ++x) EXPECT_EQ(rgbof(x, 8), white) << x;
  EXPECT_EQ(rgbof(7, 8), 0u);
  EXPECT_EQ(rgbof(9, 7), white);
  EXPECT_EQ(rgbof(8, 7), 0u);
  EXPECT_EQ(rgbof(11, 6), white);
  EXPECT_EQ(rgbof(10, 6), 0u);
  // The outline of the same ellipse joins the rows with spans: (8, 7) and (10, 6) now lit.
  addellipse(11, 8, 3, 2, 0x010101);
  EXPECT_EQ(rgbof(8, 7), 0x010101u);
  EXPECT_EQ(rgbof(10, 6), 0x010101u);
  EXPECT_EQ(rgbof(8, 8), white);  // saturated
}

TEST_F(Framebuffer, AdditivePolygonWithAFarVertexFillsTheVisiblePart) {
  const int xs[] = {-100000, 9, 9}, ys[] = {0, 0, 10};
  EXPECT_EQ(addfillpolygonrgb(3, xs, ys, 0, 0, 255), 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(rgbof(x, y), x <= 9 ? 0xFFu : 0u) << x << "," << y;
  const auto rgbresult = rastertest::snapshot();
  clearframebuffer(0);
  EXPECT_EQ(addfillpolygon(3, xs, ys, 0xFF), 0);
  EXPECT_EQ(rastertest::snapshot(), rgbresult);
  const int px[] = {3}, py[] = {3};
  EXPECT_EQ(addfillpolygon(1, px, py, 0x010101), -1);
  EXPECT_EQ(rgbof(3, 3), 0x0101FFu);
}

TEST_F(Framebuffer, WuLineOnARowAndHalfAPixelBelow) {
  usebuffer(40, 30);
  drawlineaaf(10.0f, 20.0f, 30.0f, 20.0f, white, 0);
  // Interior columns full weight on row 20, nothing on row 21; the ends half weight.
  EXPECT_EQ(pixel(10, 20), grey(refadd(0, whiteweighted(128))));
  for (int x = 11; x <= 29; ++x) EXPECT_EQ(pixel(x, 20), grey(refadd(0, whiteweighted(256)))) << x;
  EXPECT_EQ(pixel(30, 20), grey(refadd(0, whiteweighted(128))));
  for (int x = 0; x < 40; ++x) EXPECT_EQ(pixel(x, 21), 0u) << x;
  EXPECT_EQ(pixel(9, 20), 0u);
  EXPECT_EQ(pixel(31, 20), 0u);
  EXPECT_EQ(grey(refadd(0, whiteweighted(256))), grey(254));

  clearframebuffer(0);
  drawlineaaf(10.0f, 20.5f, 30.0f, 20.5f, white, 0);
  for (int x = 11; x <= 29; ++x) {
    EXPECT_EQ(pixel(x, 20), grey(refadd(0, whiteweighted(128)))) << x;
    EXPECT_EQ(pixel(x, 21), grey(refadd(0, whiteweighted(128)))) << x;
  }
  EXPECT_EQ(pixel(10, 20), grey(refadd(0, whiteweighted(64))));
  EXPECT_EQ(pixel(10, 21), grey(refadd(0, whiteweighted(64))));
}

// A white Wu line from (1, 1) to (5, 3), slope 1/2, weights worked out by hand (of 256): the ends 128
// (half a column each), then (2, 1) and (2, 2) 128 each, (3, 2) 256, (4, 2) and (4, 3) 128 each.
TEST_F(Framebuffer, WuLineGoldenWeightsAndPerPixelClipping) {
  const int half = refadd(0, whiteweighted(128)), full = refadd(0, whiteweighted(256));
  struct Lit {
    int x, y, v;
  };
  const Lit lit[] = {{1, 1, half}, {2, 1, half}, {2, 2, half}, {3, 2, full}, {4, 2, half}, {4, 3, half}, {5, 3, half}};
  auto check = [&](int xmax) {
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) {
        int want = 0;
        for (const Lit& l : lit)
          if (l.x == x && l.y == y && x <= xmax) want = l.v;
        EXPECT_EQ(pixel(x, y), grey(want)) << x << "," << y;
      }
  };
  drawlinewu(1 << 16, 1 << 16, 5 << 16, 3 << 16, 255, 255, 255, 0);
  check(15);
  // Clipped per pixel: the same weights, columns right of xmax dropped.
  clearframebuffer(0);
  rasterclip.xmax = 3;
  drawlinewu(5 << 16, 3 << 16, 1 << 16, 1 << 16, 255, 255, 255, 0);  // either direction
  check(3);
}

// A ring of radius 1 around the centre of pixel (5, 5): the weight of a pixel at squared distance d2 is
// the tent 1 - |(d2 - 1) / 3| (of 65536): 2/3 at the centre and the diagonals, 1 at the four neighbours.
TEST_F(Framebuffer, RingGoldenWeights) {
  drawringaa(5 << 16, 5 << 16, 1 << 16, 255, 255, 255);
  const int c = ref::lin[255] >> 2;
  const int full = refadd(0, c * 65536 >> 16), twothirds = refadd(0, c * 43691 >> 16);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      const int d2 = (x - 5) * (x - 5) + (y - 5) * (y - 5);
      const int want = d2 == 1 ? full : (d2 == 0 || d2 == 2) ? twothirds : 0;
      EXPECT_EQ(pixel(x, y), grey(want)) << x << "," << y;
    }
}

TEST_F(Framebuffer, WuLineSteepAndBlended) {
  usebuffer(40, 30);
  // A vertical line at x = 5.25: columns 5 and 6 share the weight 3/4 : 1/4 on every interior row.
  drawlinewu(5 * 65536 + 16384, 2 * 65536, 5 * 65536 + 16384, 12 * 65536, 255, 0, 0, 0);
  for (int y = 3; y <= 11; ++y) {
    EXPECT_EQ(rgbof(5, y), static_cast<std::uint32_t>(refadd(0, whiteweighted(192))) << 16) << y;
    EXPECT_EQ(rgbof(6, y), static_cast<std::uint32_t>(refadd(0, whiteweighted(64))) << 16) << y;
  }
  // Blended over grey 100 with the coverage as alpha.
  clearframebuffer(grey(100));
  drawlineaablendf(2.0f, 25.0f, 20.0f, 25.0f, 0x0000FF, 0);
  const std::uint32_t zero = static_cast<std::uint32_t>(refblend(100, 0, 256));
  EXPECT_EQ(rgbof(10, 25), static_cast<std::uint32_t>(refblend(100, 253, 256)) | zero << 8 | zero << 16);
  EXPECT_EQ(rgbof(10, 26), grey(refblend(100, 0, 0)));
}

TEST_F(Framebuffer, ZeroLengthWuLineDrawsNothingUnlessAsked) {
  clearframebuffer(grey(5));
  drawlineaa(4, 4, 4, 4, white, 0);
  EXPECT_EQ(rgbof(4, 4), grey(5));
  drawlineaa(4, 4, 4, 4, white, 1);
  EXPECT_EQ(rgbof(4, 4), 0u);  // touched with weight 0: requantised
}

TEST_F(Framebuffer, SubPixelPointSplatsBilinearly) {
  addpointsubpixel(5 * 65536 + 32768, 5 * 65536 + 16384, 200, 0, 0);
  // Weights 96, 96, 32, 32 (of 256); the colour is taken as linear amounts.
  EXPECT_EQ(rgbof(5, 5), static_cast<std::uint32_t>(refadd(0, 200 * 96 >> 8)) << 16);
  EXPECT_EQ(rgbof(6, 5), static_cast<std::uint32_t>(refadd(0, 200 * 96 >> 8)) << 16);
  EXPECT_EQ(rgbof(5, 6), static_cast<std::uint32_t>(refadd(0, 200 * 32 >> 8)) << 16);
  EXPECT_EQ(rgbof(6, 6), static_cast<std::uint32_t>(refadd(0, 200 * 32 >> 8)) << 16);
  EXPECT_EQ(rgbof(4, 5), 0u);
  EXPECT_EQ(rgbof(7, 5), 0u);
  // At the corner of the buffer only the pixel inside gets its quarter.
  clearframebuffer(0);
  addpointsubpixel(15 * 65536 + 32768, 11 * 65536 + 32768, 0, 200, 0);
  EXPECT_EQ(rgbof(15, 11), static_cast<std::uint32_t>(refadd(0, 200 * 64 >> 8)) << 8);
  int lit = 0;
  for (std::uint32_t v : rastertest::snapshot()) lit += v != 0;
  EXPECT_EQ(lit, 1);
}

TEST_F(Framebuffer, RingHasFullWeightAtItsRadiusAndIsSymmetric) {
  usebuffer(20, 20);
  drawcircleaa(9, 9, 4, white);
  EXPECT_EQ(pixel(13, 9), grey(refadd(0, ref::lin[255] >> 2)));  // distance exactly 4
  EXPECT_EQ(pixel(9, 9), 0u);
  EXPECT_EQ(pixel(9, 11), 0u);  // more than a pixel inside
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 19; ++x) {
      const int mx = 18 - x, my = 18 - y;
      EXPECT_EQ(pixel(x, y), pixel(mx, y)) << x << "," << y;
      EXPECT_EQ(pixel(x, y), pixel(x, my)) << x << "," << y;
      EXPECT_EQ(pixel(x, y), pixel(y, x)) << x << "," << y;
    }
}

TEST_F(Framebuffer, RingCentredLeftOfTheScreenIsDrawnWhereItCrosses) {
  // The same ring drawn in a wide buffer where it lies wholly inside, shifted by 300 pixels.
  usebuffer(400, 30);
  drawcircleaa(200, 15, 110, white);
  std::vector<std::uint32_t> wide = rastertest::snapshot();
  usebuffer(40, 30);
  drawcircleaa(-100, 15, 110, white);
  int lit = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      ASSERT_EQ(pixel(x, y), wide[static_cast<std::size_t>(y) * 400 + x + 300]) << x << "," << y;
      lit += pixel(x, y) != 0;
    }
  EXPECT_GT(lit, 30);
}

TEST_F(Framebuffer, SolidCircleOfWidthOneIsTheBlendedRingOfTheFloatForm) {
  usebuffer(30, 30);
  clearframebuffer(grey(40));
  drawcirclei(14, 15, 9, 0x00FF00, 1, 1);
  const auto a = rastertest::snapshot();
  clearframebuffer(grey(40));
  drawcirclef(14.0f, 15.0f, 9.0f, 0x00FF00, 1, 1);
  EXPECT_EQ(rastertest::snapshot(), a);
  EXPECT_NE(a, std::vector<std::uint32_t>(a.size(), grey(40)));
}

// Each dispatcher draws what the primitive it selects draws.
TEST_F(Framebuffer, DispatchersSelectByFlagAndWidth) {
  usebuffer(32, 24);
  struct Case {
    const char* name;
    std::function<void()> dispatched, direct;
  };
  const std::uint32_t c = 0x3060C0;
  const int xs[] = {3, 20, 9}, ys[] = {2, 6, 18};
  const std::vector<Case> cases = {
      {"point i add", [&] { drawpointi(5, 6, c, 0, 3); }, [&] { addpixel(5, 6, c); }},
      {"point i put", [&] { drawpointirgb(5, 6, 0x30, 0x60, 0xC0, 1, 1); }, [&] { putpixel(5, 6, c); }},
      {"point i pen", [&] { drawpointi(5, 6, c, 1, 4); }, [&] { fillrect(3, 4, 6, 7, c); }},
      {"point f add", [&] { drawpointf(5.5f, 6.25f, c, 0, 1); }, [&] { addpointsubpixel(5 * 65536 + 32768, 6 * 65536 + 16384, 0x30, 0x60, 0xC0); }},
      {"point f put", [&] { drawpointfrgb(5.9f, 6.9f, 0x30, 0x60, 0xC0, 1, 0); }, [&] { putpixel(5, 6, c); }},
      {"point f pen", [&] { drawpointf(5.5f, 6.5f, c, 1, 3); }, [&] { fillrect(4, 5, 6, 7, c); }},
      {"line i aa", [&] { drawlinei(1, 2, 25, 15, c, 0, 0, 1); }, [&] { drawlineaa(1, 2, 25, 15, c, 0); }},
      {"line i solid", [&] { drawlineirgb(1, 2, 25, 15, 0x30, 0x60, 0xC0, 0, 2, 1); }, [&] { drawline(1, 2, 25, 15, c); }},
      {"line i thick", [&] { drawlinei(1, 2, 25, 15, c, 0, 2, 3); }, [&] { drawthickline(1, 2, 25, 15, c, 3); }},
      {"line f aa", [&] { drawlinef(1.5f, 2.25f, 25.0f, 15.75f, c, 0, 0, 1); }, [&] { drawlineaaf(1.5f, 2.25f, 25.0f, 15.75f, c, 0); }},
      {"line f blend", [&] { drawlinefrgb(1.5f, 2.25f, 25.0f, 15.75f, 0x30, 0x60, 0xC0, 0, 1, 1); }, [&] { drawlineaablendf(1.5f, 2.25f, 25.0f, 15.75f, c, 0); }},
      {"line f thick", [&] { drawlinef(1.5f, 2.25f, 25.9f, 15.75f, c, 0, 1, 2); }, [&] { drawthickline(1, 2, 25, 15, c, 2); }},
      {"hline add", [&] { drawhlinew(3, 5, 20, c, 0, 5); }, [&] { addhline(3, 5, 20, c); }},
      {"hline solid", [&] { drawhlinewrgb(20, 5, 3, 0x30, 0x60, 0xC0, 1, 1); }, [&] { hline(3, 5, 20, c); }},
      {"hline pen", [&] { drawhlinew(3, 5, 20, c, 1, 3); }, [&] { fillrect(2, 4, 21, 6, c); }},
      {"rect add", [&] { drawrectw(2, 3, 20, 15, c, 0, 1); }, [&] { addrect(2, 3, 20, 15, c); }},
      {"rect solid", [&] { drawrectwrgb(2, 3, 20, 15, 0x30, 0x60, 0xC0, 1, 1); }, [&] { drawrect(2, 3, 20, 15, c); }},
      {"rect pen", [&] { drawrectw(2, 3, 20, 15, c, 1, 3); },
       [&] {
         fillrect(1, 2, 21, 4, c);
         fillrect(1, 14, 21, 16, c);
         fillrect(1, 4, 3, 14, c);
         fillrect(19, 4, 21, 14, c);
       }},
      {"fill add", [&] { fillrectw(2, 3, 20, 15, c, 0, 1); }, [&] { addfillrect(2, 3, 20, 15, c); }},
      {"fill solid", [&] { fillrectrgb(2, 3, 20, 15, 0x30, 0x60, 0xC0, 1, 1); }, [&] { fillrect(2, 3, 20, 15, c); }},
      {"fill pen", [&] { fillrectw(2, 3, 20, 15, c, 1, 4); }, [&] { fillrect(0, 1, 21, 16, c); }},
      {"circle i aa", [&] { drawcirclei(15, 12, 8, c, 0, 1); }, [&] { drawcircleaa(15, 12, 8, c); }},
      {"circle i blend", [&] { drawcircleirgb(15, 12, 8, 0x30, 0x60, 0xC0, 1, 1); }, [&] { drawringaablend(15 << 16, 12 << 16, 8 << 16, 0x30, 0x60, 0xC0); }},
      {"circle i thick", [&] { drawcirclei(15, 12, 8, c, 1, 3); }, [&] { drawthickellipse(15, 12, 8, 8, c, 3); }},
      {"circle f aa", [&] { drawcirclef(15.5f, 12.25f, 8.5f, c, 0, 1); }, [&] { drawringaa(15 * 65536 + 32768, 12 * 65536 + 16384, 8 * 65536 + 32768, 0x30, 0x60, 0xC0); }},
      {"circle f thick", [&] { drawcirclefrgb(15.5f, 12.25f, 8.5f, 0x30, 0x60, 0xC0, 1, 2); }, [&] { drawthickellipse(15, 12, 8, 8, c, 2); }},
      {"disc add", [&] { filldiscw(15, 12, 7, 5, c, 0, 1); }, [&] { addfilldisc(15, 12, 7, 5, c); }},
      {"disc solid", [&] { filldiscwrgb(15, 12, 7, 5, 0x30, 0x60, 0xC0, 1, 1); }, [&] { filldisc(15, 12, 7, 5, c); }},
      {"disc pen", [&] { filldiscw(15, 12, 7, 5, c, 1, 3); }, [&] { filldisc(15, 12, 9, 7, c); }},
      {"ellipse add", [&] { drawellipsew(15, 12, 9, 6, c, 0, 1); }, [&] { addellipse(15, 12, 9, 6, c); }},
      {"ellipse solid", [&] { drawellipsewrgb(15, 12, 9, 6, 0x30, 0x60, 0xC0, 1, 1); }, [&] { drawellipse(15, 12, 9, 6, c); }},
      {"ellipse thick", [&] { drawellipsew(15, 12, 9, 6, c, 1, 3); }, [&] { drawthickellipse(15, 12, 9, 6, c, 3); }},
      {"polygon add", [&] { fillpolygon(3, xs, ys, c, 0); }, [&] { addfillpolygon(3, xs, ys, c); }},
      {"polygon solid", [&] { fillpolygonrgb(3, xs, ys, 0x30, 0x60, 0xC0, 1); }, [&] { fillpolygonflat(3, xs, ys, c); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clearframebuffer(0x00101010);
    k.dispatched();
    const auto a = rastertest::snapshot();
    clearframebuffer(0x00101010);
    k.direct();
    EXPECT_EQ(rastertest::snapshot(), a);
    EXPECT_NE(a, std::vector<std::uint32_t>(a.size(), 0x00101010u));
  }
}

TEST_F(Framebuffer, EllipsePolylineIsClosedThroughItsExtremes) {
  usebuffer(40, 30);
  drawellipsepoly(20.0f, 15.0f, 12.0f, 8.0f, white, 1, 1);
  // The outline passes through the four extreme points and leaves the centre alone.
  EXPECT_NE(rgbof(32, 15), 0u);
  EXPECT_NE(rgbof(8, 15), 0u);
  EXPECT_NE(rgbof(20, 23), 0u);
  EXPECT_NE(rgbof(20, 7), 0u);
  EXPECT_EQ(rgbof(20, 15), 0u);
  // Every row between the top and bottom is crossed on both sides.
  for (int y = 8; y <= 22; ++y) {
    int left = 0, right = 0;
    for (int x = 0; x < 20; ++x) left += rgbof(x, y) != 0;
    for (int x = 21; x < 40; ++x) right += rgbof(x, y) != 0;
    EXPECT_GT(left, 0) << y;
    EXPECT_GT(right, 0) << y;
  }
}

// The anti-aliased and additive primitives and the dispatchers with extreme, infinite and NaN inputs:
// nothing lands outside the clip rectangle.
TEST_F(Framebuffer, NoAntiAliasedPrimitiveWritesOutsideTheClipRectangle) {
  usebuffer(24, 20);
  guardframe(3);
  const int big = INT_MAX, small = INT_MIN;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const int px[] = {small, big, 5, big}, py[] = {small, 7, big, big};
  const std::vector<std::function<void()>> calls = {
      [&] { addpixel(2, 5, white); },
      [&] { addhline(small, 2, big, white); },
      [&] { addhline(small, 10, big, white); },
      [&] { addrect(small, small, big, big, white); },
      [&] { addrect(-1, -1, 24, 19, white); },
      [&] { addfillrect(small, small, big, big, white); },
      [&] { addfilldisc(10, 10, big, big, white); },
      [&] { addfilldisc(small, big, small, big, white); },
      [&] { addellipse(10, 10, big, big, white); },
      [&] { addellipse(10, 10, 40, 0, white); },
      [&] { addfillpolygon(4, px, py, white); },
      [&] { addfillpolygonrgb(4, px, py, 255, 255, 255); },
      [&] { addpixelgamma(2, 2, white); },
      [&] { blendpixelgamma(21, 10, white, 256); },
      [&] { addpointsubpixel(2 * 65536 + 40000, 10 * 65536, 255, 255, 255); },
      [&] { addpointsubpixel(small, big, 255, 255, 255); },
      [&] { drawlinewu(small, small, big, big, 255, 255, 255, 1); },
      [&] { drawlinewublend(small, 9 << 16, big, 12 << 16, 255, 255, 255, 1); },
      [&] { drawlinewu(2 << 16, small, 9 << 16, big, 255, 255, 255, 1); },
      [&] { drawringaa(10 << 16, 10 << 16, big, 255, 255, 255); },
      [&] { drawringaa(small, small, big, 255, 255, 255); },
      [&] { drawringaablend(10 << 16, 10 << 16, 14 << 16, 255, 255, 255); },
      [&] { drawringaa(10 << 16, 10 << 16, -5, 255, 255, 255); },
      [&] { drawlineaa(small, small, big, big, white, 1); },
      [&] { drawlineaaf(-1e30f, 5.0f, 1e30f, 12.0f, white, 1); },
      [&] { drawlineaaf(nan, 5.0f, 10.0f, 12.0f, white, 1); },
      [&] { drawlineaablendf(inf, -inf, 3.0f, 3.0f, white, 1); },
      [&] { drawcircleaa(10, 10, big, white); },
      [&] { drawcircleaafix(small, big, big, white); },
      [&] { drawpointf(nan, 3.0f, white, 0, 1); },
      [&] { drawpointf(1e30f, -1e30f, white, 1, 1); },
      [&] { drawpointf(2.5f, 2.5f, white, 1, 5); },
      [&] { drawpointi(big, small, white, 1, UINT_MAX); },
      [&] { drawlinef(nan, nan, 5.0f, 5.0f, white, 0, 1, 4); },
      [&] { drawlinef(-1e30f, -1e30f, 1e30f, 1e30f, white, 0, 1, 4); },
      [&] { drawlinef(-3e38f, 7.0f, 3e38f, 9.0f, white, 0, 1, 3); },
      [&] { drawlinei(small, small, big, big, white, 0, 1, 9); },
      [&] { drawhlinew(small, 10, big, white, 1, 7); },
      [&] { drawrectw(small, small, big, big, white, 1, 5); },
      [&] { fillrectw(0, 0, 23, 19, white, 1, 9); },
      [&] { drawcirclef(nan, 3.0f, 4.0f, white, 0, 1); },
      [&] { drawcirclef(10.0f, 10.0f, inf, white, 1, 1); },
      [&] { drawcirclef(10.0f, 10.0f, 1e30f, white, 1, 5); },
      [&] { drawcirclei(big, big, big, white, 1, 1); },
      [&] { drawcirclei(10, 10, big, white, 1, 4); },
      [&] { filldiscw(10, 10, big, big, white, 1, UINT_MAX); },
      [&] { filldiscw(10, 10, -4, 3, white, 1, 1); },
      [&] { drawellipsew(10, 10, big, 3, white, 1, 6); },
      [&] { drawellipsepoly(10.0f, 10.0f, 1e30f, 1e30f, white, 0, 1); },
      [&] { drawellipsepoly(10.0f, 10.0f, 0.0f, 0.0f, white, 0, 1); },
      [&] { drawellipsepoly(nan, 10.0f, 3.0f, 3.0f, white, 1, 3); },
      [&] { drawellipsepoly(10.0f, 10.0f, 30.0f, 20.0f, white, 1, 3); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    clearframebuffer(0);
    calls[i]();
    EXPECT_TRUE(rastertest::Framebuffer::guardclean(3)) << "call " << i;
  }
}

// Float lines inside the clip rectangle, the short ones of the symbols and longer ones in every direction,
// their ends from the clip's edges to a few pixels in (where drawing leaves out its per-pixel tests): each
// line's pixels are those of the 16.16 line of the same ends, which tests every pixel against the clip, and
// nothing is written outside the clip.
TEST_F(Framebuffer, FloatLinesInsideTheClipAreTheirFixedPointLines) {
  usebuffer(48, 40);
  guardframe(6);
  std::mt19937 random(4711);
  std::uniform_real_distribution<float> x(6.0f, 41.0f), y(6.0f, 33.0f), shortstep(-2.5f, 2.5f);
  std::uniform_int_distribution<int> kind(0, 3), colour(0, 0xFFFFFF);
  const auto fix = [](float v) { return static_cast<int>(static_cast<double>(v) * 65536.0); };
  for (int i = 0; i < 4000; ++i) {
    float x0 = x(random), y0 = y(random), x1 = x(random), y1 = y(random);
    if (kind(random) != 0) x1 = std::clamp(x0 + shortstep(random), 6.0f, 41.0f), y1 = std::clamp(y0 + shortstep(random), 6.0f, 33.0f);
    const std::uint32_t c = static_cast<std::uint32_t>(colour(random));
    const bool blend = i % 5 == 0;
    clearframebuffer(0);
    for (int yy = 6; yy < 34; ++yy)
      for (int xx = 6; xx < 42; ++xx) putpixel(xx, yy, static_cast<std::uint32_t>((xx * 7 + yy * 3) & 255) * 0x010101u);
    const std::vector<std::uint32_t> before = rastertest::snapshot();
    if (blend)
      drawlineaablendf(x0, y0, x1, y1, c, 1);
    else
      drawlineaaf(x0, y0, x1, y1, c, 1);
    const std::vector<std::uint32_t> drawn = rastertest::snapshot();
    ASSERT_TRUE(rastertest::Framebuffer::guardclean(6)) << x0 << "," << y0 << " " << x1 << "," << y1;
    for (std::size_t k = 0; k < before.size(); ++k)
      putpixel(static_cast<int>(k % 48), static_cast<int>(k / 48), before[k]);
    const int r = static_cast<int>(c >> 16 & 255), g = static_cast<int>(c >> 8 & 255), b = static_cast<int>(c & 255);
    if (blend)
      drawlinewublend(fix(x0), fix(y0), fix(x1), fix(y1), r, g, b, 1);
    else
      drawlinewu(fix(x0), fix(y0), fix(x1), fix(y1), r, g, b, 1);
    ASSERT_TRUE(drawn == rastertest::snapshot()) << x0 << "," << y0 << " " << x1 << "," << y1;
  }
}

// A polyline is the lines between its consecutive points, each drawn as drawlinef draws it: polylines wholly
// inside the clip (drawn there without clipping, with one linearised colour), crossing its edges or the band's,
// of points that are not finite, of no length, added, blended and thick, and with a line run open; the segments are short
// and overlap, so that the gamma-correct add and blend see them in order.
TEST_F(Framebuffer, PolylineIsItsLinesDrawnInTurn) {
  usebuffer(96, 64);
  guardframe(4);
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> x(-10, 106), y(-10, 74), step(-3, 3);
  std::uniform_int_distribution<int> kind(0, 9), colour(0, 0xFFFFFF), count(0, 12);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 3000; ++i) {
    std::vector<float> xy;
    const int n = count(random);
    float px = x(random), py = y(random);
    const int k = kind(random);
    if (k <= 4) px = std::clamp(px, 20.0f, 76.0f), py = std::clamp(py, 20.0f, 44.0f);  // inside the clip
    for (int j = 0; j < n; ++j) {
      xy.push_back(px), xy.push_back(py);
      px += step(random), py += step(random);
    }
    if (k == 9 && n > 2) xy[3] = nan;
    if ((k == 4 || k == 8) && n > 2) xy[2] = xy[0], xy[3] = xy[1];  // a line of no length
    const std::uint32_t c = static_cast<std::uint32_t>(colour(random));
    const int flag = i % 3 == 0 ? 1 : 0, zero = i % 7 == 0 ? 1 : 0;
    const unsigned width = i % 11 == 0 ? 3 : 1;
    if (i % 17 == 0) rasterclip.bandtop = 10, rasterclip.bandbottom = 50;
    const auto background = [] {
      clearframebuffer(0);
      fillrect(4, 4, 91, 59, 0x102030);
    };
    background();
    drawpolylinef(xy.data(), n, c, zero, flag, width);
    const std::vector<std::uint32_t> drawn = rastertest::snapshot();
    ASSERT_TRUE(rastertest::Framebuffer::guardclean(4)) << i;
    background();
    for (int j = 1; j < n; ++j)
      drawlinef(xy[2 * j - 2], xy[2 * j - 1], xy[2 * j], xy[2 * j + 1], c, zero, flag, width);
    ASSERT_TRUE(drawn == rastertest::snapshot()) << i;
    if (i % 17 == 0) guardframe(4);
  }
}

}  // namespace
