// The polygon rasterizer: coverage and winding, the light factor, every blending mode, clipping and clamping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <cstring>
#include <vector>

#include "core/model/view.h"
#include "raster/bodytextures.h"
#include "raster/exactdivision.h"
#include "raster/rasterpoly.h"
#include "tests/raster/raster_test_util.h"

namespace {

using rastertest::Framebuffer;
using rastertest::pixel;
using rastertest::rgbof;

constexpr std::int32_t px = 65536;  // one pixel in 16.16

// An owned texture of width x height texels: 8-bit indices or 32-bit words.
struct Testtexture {
  Ttexture t;
  Testtexture(int width, int height, int bytes) {
    unsigned shift = 0;
    while ((1 << shift) < width) ++shift;
    t.log2pitch = shift;
    t.width = static_cast<std::uint32_t>(width);
    t.height = static_cast<std::uint32_t>(height);
    t.texelbytes = static_cast<std::uint32_t>(bytes);
    t.allocatepixels((std::size_t{1} << shift) * (height + 1) * bytes, true);
  }
  void set8(int x, int y, std::uint8_t v) { t.pixels[(y << t.log2pitch) + x] = v; }
  void set32(int x, int y, std::uint32_t v) { std::memcpy(t.pixels + 4 * ((y << t.log2pitch) + x), &v, 4); }
};

// A palette whose entry i is grey i, except the entries given.
std::vector<std::uint8_t> greypalette() {
  std::vector<std::uint8_t> p(1024);
  for (int i = 0; i < 256; ++i) p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = static_cast<std::uint8_t>(i);
  return p;
}
void setentry(std::vector<std::uint8_t>& p, int i, std::uint32_t rgb) {
  p[4 * i] = rgb & 0xFF;
  p[4 * i + 1] = (rgb >> 8) & 0xFF;
  p[4 * i + 2] = (rgb >> 16) & 0xFF;
}

// The rectangle x0..x1, y0..y1 (pixels, edges) in front-face order (down the left side first), texture
// coordinates in texels at its corners.
Trasterpoly rectangle(double x0, double y0, double x1, double y1, double u0 = 0, double v0 = 0, double u1 = 0,
                      double v1 = 0) {
  Trasterpoly p;
  p.count = 4;
  const double xs[4] = {x0, x0, x1, x1}, ys[4] = {y0, y1, y1, y0};
  const double us[4] = {u0, u0, u1, u1}, vs[4] = {v0, v1, v1, v0};
  for (int j = 0; j < 4; ++j) {
    p.vertex[j].x = static_cast<std::int32_t>(xs[j] * px);
    p.vertex[j].y = static_cast<std::int32_t>(ys[j] * px);
    p.vertex[j].u = static_cast<std::int32_t>(us[j] * 128);
    p.vertex[j].v = static_cast<std::int32_t>(vs[j] * 128);
  }
  return p;
}

class Rasterpoly : public Framebuffer {
 protected:
  void SetUp() override {
    usebuffer(16, 12);
    rasterpolystate.reset();
    mirror_view = 0;
  }
  void TearDown() override {
    mirror_view = 0;
    rasterpolystate.reset();
    Framebuffer::TearDown();
  }
  // Pixels that differ from `background`, as a picture.
  static std::string drawn(std::uint32_t background = 0) {
    std::string s;
    for (int y = 0; y < backbuffer.height; ++y) {
      for (int x = 0; x < backbuffer.width; ++x) s += pixel(x, y) == background ? '.' : '#';
      s += '\n';
    }
    return s;
  }
};

TEST_F(Rasterpoly, CoversThePixelsWhoseCentresLieInside) {
  Trasterpoly p = rectangle(1, 1, 5, 4);
  p.flags = polyluminous;
  rasterpolygon(p);
  EXPECT_EQ(drawn(), rastertest::rows({"................", ".####...........", ".####...........",
                                       ".####...........", "................", "................",
                                       "................", "................", "................",
                                       "................", "................", "................"}));
  // Half-pixel edges: centres 1.5 and 4.5 are inside [1.5, 5.5), 5.5 is not.
  clearframebuffer(0);
  p = rectangle(1.5, 0.5, 5.5, 1.5);
  p.flags = polyluminous;
  rasterpolygon(p);
  EXPECT_EQ(drawn().substr(0, 17), ".####...........\n");
  EXPECT_EQ(pixel(1, 0), 0xFFFFFFu);
}

TEST_F(Rasterpoly, DrawsFrontFacesOnlyAndKeepsThemInAMirroredChart) {
  Trasterpoly p = rectangle(2, 2, 6, 6);
  p.flags = polyluminous;
  Trasterpoly back = p;
  std::reverse(back.vertex, back.vertex + 4);
  rasterpolygon(back);
  EXPECT_EQ(drawn().find('#'), std::string::npos) << "the back face is not drawn";
  mirror_view = 1;
  rasterpolygon(p);
  EXPECT_EQ(drawn().find('#'), std::string::npos) << "mirrored: the order is reversed first";
  rasterpolygon(back);
  EXPECT_EQ(pixel(3, 3), 0xFFFFFFu);
}

TEST_F(Rasterpoly, DegeneratePolygonsDrawNothing) {
  Trasterpoly flat = rectangle(1, 3, 9, 3);  // every vertex on one row
  flat.flags = polyluminous;
  rasterpolygon(flat);
  Trasterpoly line = rectangle(4, 1, 4, 9);  // no width
  line.flags = polyluminous;
  rasterpolygon(line);
  Trasterpoly two = rectangle(1, 1, 9, 9);
  two.count = 2;
  two.flags = polyluminous;
  rasterpolygon(two);
  EXPECT_EQ(drawn().find('#'), std::string::npos);
}

// The light factor I = clamp(2 i, 0, 255) scales a channel as c I / 256.
TEST_F(Rasterpoly, VertexIntensityScalesTheTexel) {
  Testtexture tex(4, 4, 1);
  auto pal = greypalette();
  setentry(pal, 7, 0xC86432);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) tex.set8(x, y, 7);
  struct Case {
    int intensity;
    std::uint32_t want;
  } cases[] = {
      {128, 0xC76331},  // I = 255: 200 * 255 / 256 = 199, 100 -> 99, 50 -> 49
      {200, 0xC76331},  // capped at 255 like 128
      {64, 0x643219},   // I = 128: half
      {-40, 0x000000},  // negative light is black
      {0, 0x000000},
  };
  rasterpolystate.bilinear = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intensity);
    clearframebuffer(0);
    Trasterpoly p = rectangle(0, 0, 8, 8, 0, 0, 4, 4);
    p.texture = &tex.t;
    p.palette = pal.data();
    p.flags = polytext | polygoraud;
    for (auto& v : p.vertex) v.intensity = c.intensity;
    rasterpolygon(p);
    EXPECT_EQ(rgbof(3, 3), c.want);
    // The flat form: one intensity for the polygon.
    clearframebuffer(0);
    p.flags = polytext;
    p.flatintensity = c.intensity;
    rasterpolygon(p);
    EXPECT_EQ(rgbof(3, 3), c.want);
  }
}

TEST_F(Rasterpoly, GouraudInterpolatesAcrossTheSpan) {
  Trasterpoly p = rectangle(0, 0, 16, 2);
  p.flags = polygoraud;  // no texture: white texels
  // Left side 0, right side 128: pixel x samples i = 8 (x + 0.5).
  p.vertex[0].intensity = p.vertex[1].intensity = 0;
  p.vertex[2].intensity = p.vertex[3].intensity = 128;
  rasterpolygon(p);
  for (int x : {0, 5, 10, 15}) {
    const int i = static_cast<int>(8 * (x + 0.5));
    const unsigned f = std::min(255, 2 * i);
    EXPECT_NEAR(static_cast<int>(rgbof(x, 0) & 0xFF), static_cast<int>(255 * f / 256), 1) << x;
  }
}

TEST_F(Rasterpoly, SpanLeftOfTheBufferStartsAtColumnZeroWithClampedTexels) {
  Testtexture tex(8, 1, 1);
  auto pal = greypalette();
  for (int x = 0; x < 8; ++x) tex.set8(x, 0, static_cast<std::uint8_t>(10 * (x + 1)));
  rasterpolystate.bilinear = false;
  // 16 pixels from x = -8 carry texels -4..3.5: the visible half starts at texel 0 (clamped, never below).
  Trasterpoly p = rectangle(-8, 0, 8, 1, -4, 0, 4, 1);
  p.texture = &tex.t;
  p.palette = pal.data();
  p.flags = polytext | polyluminous;
  rasterpolygon(p);
  EXPECT_EQ(rgbof(0, 0), 0x0A0A0Au) << "u = 0 at column 0 (texel 0)";
  EXPECT_EQ(rgbof(2, 0), 0x141414u) << "texel 1";
  EXPECT_EQ(rgbof(7, 0), 0x282828u) << "texel 3";
  EXPECT_EQ(pixel(8, 0), 0u);
}

TEST_F(Rasterpoly, LuminousThirtyTwoBitTakesTheLightOfTheSpanStart) {
  Testtexture tex(2, 2, 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) tex.set32(x, y, 0x00FFFFFF);  // opaque white
  Trasterpoly p = rectangle(0, 0, 16, 1, 0, 0, 2, 2);
  p.texture = &tex.t;
  p.flags = polytext | poly32bit | polyluminous | polygoraud;
  p.vertex[0].intensity = p.vertex[1].intensity = 32;  // I = 64 at the left
  p.vertex[2].intensity = p.vertex[3].intensity = 128;
  rasterpolygon(p);
  // Pixel 0 samples i = 32 + 96 * 0.5 / 16 = 35: I = 70, src = 255 * 70 / 256 = 69, over opaque: 69 * 255 / 256.
  const std::uint32_t left = rgbof(0, 0);
  EXPECT_EQ(left, 0x444444u);
  for (int x = 1; x < 16; ++x) EXPECT_EQ(rgbof(x, 0), left) << x;
}

TEST_F(Rasterpoly, ThirtyTwoBitTransparencyBlendsWithTheBuffer) {
  Testtexture tex(1, 1, 4);
  clearframebuffer(0x00204060);
  struct Case {
    std::uint32_t texel, want;
  } cases[] = {
      {0x00FFFFFF, 0x00FDFDFD},   // opaque: the lit texel (I = 255: 254), then * 255 / 256
      {0xFF00FF00, 0x001F3F5F},   // see-through: the buffer (* 255 / 256)
      {0x80000000, 0x00102030},   // half: half the buffer, the black texel adds nothing
  };
  for (const Case& c : cases) {
    clearframebuffer(0x00204060);
    tex.set32(0, 0, c.texel);
    Trasterpoly p = rectangle(0, 0, 4, 4, 0, 0, 1, 1);
    p.texture = &tex.t;
    p.flags = polytext | poly32bit;
    rasterpolygon(p);
    EXPECT_EQ(rgbof(1, 1), c.want) << std::hex << c.texel;
  }
}

TEST_F(Rasterpoly, TransparentIndexZeroKeepsTheBuffer) {
  Testtexture tex(2, 1, 1);
  auto pal = greypalette();
  tex.set8(0, 0, 0);
  tex.set8(1, 0, 200);
  clearframebuffer(0x00112233);
  Trasterpoly p = rectangle(0, 0, 8, 1, 0, 0, 2, 1);
  p.texture = &tex.t;
  p.palette = pal.data();
  p.flags = polytext | polytransparent;
  rasterpolystate.bilinear = true;  // the transparent mode always takes the nearest texel
  rasterpolygon(p);
  EXPECT_EQ(pixel(1, 0), 0x00112233u);
  EXPECT_EQ(pixel(3, 0), 0x00112233u);
  EXPECT_EQ(rgbof(5, 0), 0xC7C7C7u);
}

// A profile polygon filling x0..x1, y0..y1 whose u runs as u = ux x + uy y (texels, x and y in pixels) on
// texel row 0.
Trasterpoly profilequad(const Testtexture& tex, const std::vector<std::uint8_t>& pal, double x1, double y1,
                        double ux, double uy) {
  Trasterpoly p = rectangle(0, 0, x1, y1);
  const double xs[4] = {0, 0, x1, x1}, ys[4] = {0, y1, y1, 0};
  for (int j = 0; j < 4; ++j) p.vertex[j].u = static_cast<std::int32_t>((ux * xs[j] + uy * ys[j]) * 128);
  p.texture = &tex.t;
  p.palette = pal.data();
  p.flags = polytext | polytransparent;
  p.profile = true;
  return p;
}

TEST_F(Rasterpoly, ProfileBlendsTheCoveredPartOfAOneTexelBox) {
  // Magnified (a texel over 4 pixels): each pixel takes the mean of the row over one texel about its sample
  // point, index 0 uncovered. Centres u = 0.875, 1.375, 1.875 cover 0.375, 0.875 and all of the box:
  // out = dst (256 - 256 c) / 256 + (200 c) 255 / 256 per channel, truncated at each step.
  Testtexture tex(2, 1, 1);
  auto pal = greypalette();
  tex.set8(0, 0, 0);
  tex.set8(1, 0, 200);
  clearframebuffer(0x00112233);
  rasterpolystate.bilinear = true;
  rasterpolygon(profilequad(tex, pal, 8, 1, 0.25, 0));
  EXPECT_EQ(pixel(1, 0), 0x00112233u);  // the box [-0.125, 0.875] holds no covered texel: the buffer is kept
  EXPECT_EQ(rgbof(3, 0), 0x545F69u);     // keep 160: 17 * 160 / 256 + 74 = 84, 34 -> 95, 51 -> 105
  EXPECT_EQ(rgbof(5, 0), 0xB0B2B4u);     // keep 32, 175 -> 174: 176, 178, 180
  EXPECT_EQ(rgbof(7, 0), 0xC7C7C7u);     // fully covered: 200 * 255 / 256
  // Without bilinear filtering the transparent mode's nearest texel, as for any other polygon.
  clearframebuffer(0x00112233);
  rasterpolystate.bilinear = false;
  rasterpolygon(profilequad(tex, pal, 8, 1, 0.25, 0));
  EXPECT_EQ(pixel(3, 0), 0x00112233u);
  EXPECT_EQ(rgbof(5, 0), 0xC7C7C7u);
}

// The share of light a row of the buffer (or a column) lost to a gap, in pixels, against the fully covered
// grey 199 on black.
double lost(int x0, int y0, int dx, int dy, int n) {
  double sum = 0;
  for (int k = 0; k < n; ++k) sum += 1.0 - (rgbof(x0 + k * dx, y0 + k * dy) & 0xFF) / 199.0;
  return sum;
}

TEST_F(Rasterpoly, ProfileKeepsAGapThinnerThanAPixelOnEveryRow) {
  // A one-texel gap (texel 29 of 64) minified to a quarter of a pixel. The nearest texel at centres
  // u = 4 x + 2 never lands in it, so it vanishes; the footprint mean loses exactly its share on each row.
  Testtexture tex(64, 1, 1);
  auto pal = greypalette();
  for (int x = 0; x < 64; ++x) tex.set8(x, 0, x == 29 ? 0 : 200);
  rasterpolystate.bilinear = true;
  Trasterpoly across = profilequad(tex, pal, 16, 12, 4, 0);
  across.profile = false;
  rasterpolygon(across);
  for (int y = 0; y < 12; ++y) EXPECT_NEAR(lost(0, y, 1, 0, 16), 0.0, 0.01) << "nearest, row " << y;
  clearframebuffer(0);
  across.profile = true;
  rasterpolygon(across);
  for (int y = 0; y < 12; ++y) EXPECT_NEAR(lost(0, y, 1, 0, 16), 0.25, 0.02) << "profile, row " << y;

  // Slanted (u = 4 x + y): the footprint is |du/dx| + |du/dy| = 5 texels, its boxes 4 apart overlap, so each
  // row loses between one and two fifths of a pixel, never nothing (the dashes of nearest sampling).
  clearframebuffer(0);
  rasterpolygon(profilequad(tex, pal, 16, 12, 4, 1));
  for (int y = 0; y < 12; ++y) {
    EXPECT_GE(lost(0, y, 1, 0, 16), 0.2 - 0.02) << "row " << y;
    EXPECT_LE(lost(0, y, 1, 0, 16), 0.4 + 0.02) << "row " << y;
  }

  // Along the columns (u = 4 y): the footprint comes from the rows' step alone.
  clearframebuffer(0);
  rasterpolygon(profilequad(tex, pal, 16, 12, 0, 4));
  for (int x = 0; x < 16; ++x) EXPECT_NEAR(lost(x, 0, 0, 1, 12), 0.25, 0.02) << "column " << x;
}

TEST_F(Rasterpoly, HollowAddsAndSaturates) {
  clearframebuffer(0x00F01010);
  Trasterpoly p = rectangle(0, 0, 4, 4);
  p.flags = polyhollow | polygoraud;
  for (auto& v : p.vertex) v.intensity = 32;  // I = 64: white * 64 / 256 = 63
  rasterpolygon(p);
  EXPECT_EQ(rgbof(1, 1), 0xFF4F4Fu);
  // Tinted: the texel's grey times the tint.
  clearframebuffer(0);
  p.flags = polyhollow | polytinted | polygoraud;
  p.tint = 0x0080FF;
  for (auto& v : p.vertex) v.intensity = 128;
  rasterpolygon(p);
  EXPECT_EQ(rgbof(1, 1), 0x007FFDu);  // grey 254 (255 * 255 / 256), the tint scaled by it
}

TEST_F(Rasterpoly, MixedHighlightsOnlyTheSpecularIndex) {
  Testtexture tex(2, 2, 1);
  auto pal = greypalette();
  setentry(pal, mixedspecularindex, 0x000040);
  tex.set8(0, 0, mixedspecularindex);
  tex.set8(0, 1, mixedspecularindex);
  tex.set8(1, 0, 100);
  tex.set8(1, 1, 100);
  Trasterpoly p = rectangle(0, 0, 8, 1, 0, 0, 2, 0);
  p.texture = &tex.t;
  p.palette = pal.data();
  p.flags = polytext | polymixed | polygoraud;
  rasterpolystate.bilinear = false;
  for (auto& v : p.vertex) v.intensity = 200;  // I' = 400, not capped
  rasterpolygon(p);
  // Index 243 at (u, v) and (u, v + 1): texel * 400 / 256 + 399, saturating.
  EXPECT_EQ(rgbof(1, 0), 0xFFFFFFu);
  EXPECT_EQ(rgbof(5, 0), 0x636363u);  // others: 100 * 255 / 256
  p.flags = polytext | polymixed | polygoraud;
  for (auto& v : p.vertex) v.intensity = 2;  // I' = 4: 64 * 4 / 256 + 3 = 4 in blue, 3 in red and green
  clearframebuffer(0);
  rasterpolygon(p);
  EXPECT_EQ(rgbof(1, 0), 0x030304u);
  // A light far beyond the renderer's range (a fuzzed polygon) saturates instead of overflowing.
  for (auto& v : p.vertex) v.intensity = INT32_MAX;
  clearframebuffer(0);
  rasterpolygon(p);
  EXPECT_EQ(rgbof(1, 0), 0xFFFFFFu);
}

TEST_F(Rasterpoly, ColouredTerminatorPeaksAtQuarterLight) {
  Trasterpoly p = rectangle(0, 0, 4, 4);
  p.flags = polycoloredterminator | polygoraud;
  p.terminatorcolour = 0xFF0000;
  for (auto& v : p.vertex) v.intensity = 32;  // I = 64: T(64) = 128 - 64 = 64
  rasterpolygon(p);
  // (255 * 64 + 64 * 255) / 256 = 127 in red, 255 * 64 / 256 = 63 in green and blue.
  EXPECT_EQ(rgbof(1, 1), 0x7F3F3Fu);
  clearframebuffer(0);
  for (auto& v : p.vertex) v.intensity = 64;  // I = 128: T = 0
  rasterpolygon(p);
  EXPECT_EQ(rgbof(1, 1), 0x7F7F7Fu);
}

TEST_F(Rasterpoly, ColouredEdgeShowsTowardsTheLimb) {
  Trasterpoly p = rectangle(0, 0, 16, 1);
  p.flags = polycolorededge | polygoraud;
  p.edgecolour = 0x00FF00;
  Testtexture tex(1, 1, 1);
  auto pal = greypalette();
  tex.set8(0, 0, 100);
  p.texture = &tex.t;
  p.palette = pal.data();
  p.flags |= polytext;
  for (auto& v : p.vertex) v.intensity = 128;
  p.vertex[0].edge = p.vertex[1].edge = 0;      // limb at the left
  p.vertex[2].edge = p.vertex[3].edge = 256;    // centre at the right
  rasterpolygon(p);
  EXPECT_GT((rgbof(0, 0) >> 8) & 0xFF, 240u) << "green added at the limb";
  EXPECT_LE(((rgbof(15, 0) >> 8) & 0xFF) - (rgbof(15, 0) & 0xFF), 8u) << "almost no colour at the centre";
}

// Relief texels: blue = start of the lit window / 256, green = its end / 256, red = albedo.
TEST_F(Rasterpoly, ReliefLightsTexelsWhoseWindowHoldsTheSun) {
  Testtexture tex(1, 1, 4);
  tex.set32(0, 0, 0x00C04010);  // window from 0x1000 + 3072 to 0x4000 - 3072, albedo 0xC0
  Trasterpoly p = rectangle(0, 0, 4, 4, 0, 0, 1, 1);
  p.texture = &tex.t;
  p.flags = polytext | poly32bit | polybumpmap | polygoraud;
  for (auto& v : p.vertex) v.intensity = 128;
  struct Case {
    std::uint16_t sun;
    int grey;
  } cases[] = {
      {0x2000, 0xBF},          // inside: 0xC0 * 255 / 256
      {0x4000 - 3072, 0xBF},   // at the window's end
      {0x4000 - 3072 + 2048, 0x5F},  // half-way through the 4096-step fade
      {0x5000, 0},             // beyond the fade
      {0x1000 + 3072 - 1024, 0x8F},  // before the start, fading in
  };
  for (const Case& c : cases) {
    rasterpolystate.moonsunangle = c.sun;
    clearframebuffer(0);
    rasterpolygon(p);
    EXPECT_NEAR(static_cast<int>(rgbof(1, 1) & 0xFF), c.grey, 1) << std::hex << c.sun;
    EXPECT_EQ(rgbof(1, 1), (rgbof(1, 1) & 0xFF) * 0x010101u);
  }
}

TEST_F(Rasterpoly, BilinearFiltersBetweenTexelCentres) {
  Testtexture tex(2, 1, 1);
  auto pal = greypalette();
  tex.set8(0, 0, 0);
  tex.set8(1, 0, 200);
  Trasterpoly p = rectangle(0, 0, 16, 1, 0, 0, 2, 1);
  p.texture = &tex.t;
  p.palette = pal.data();
  p.flags = polytext | polyluminous;
  rasterpolystate.bilinear = true;
  rasterpolygon(p);
  // Pixel 7 samples u = 7.5 / 8 = 0.9375 texel: 0.4375 of the way from texel 0's centre to texel 1's.
  EXPECT_NEAR(static_cast<int>(rgbof(7, 0) & 0xFF), 87, 2);
  EXPECT_EQ(rgbof(0, 0) & 0xFF, 0u) << "clamped at the first texel";
  EXPECT_EQ(rgbof(15, 0) & 0xFF, 200u) << "clamped at the last texel";
  rasterpolystate.bilinear = false;
  clearframebuffer(0);
  rasterpolygon(p);
  EXPECT_EQ(rgbof(7, 0) & 0xFF, 0u);
  EXPECT_EQ(rgbof(8, 0) & 0xFF, 200u);
}

// A linear congruential sequence of numbers in [0, range).
struct Testrandom {
  std::uint32_t seed;
  int operator()(int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
  }
};

// Random luminous polygons on a 64 x 32 texture over a 160 x 120 buffer: texture coordinates running off every
// side, magnified and minified, spans cut by the buffer's edges; each polygon in both windings, so that every
// one draws in one of them.
std::vector<Trasterpoly> randompolygons(const Testtexture& tex, const std::vector<std::uint8_t>& pal,
                                        Testrandom& next) {
  std::vector<Trasterpoly> polygons;
  for (int k = 0; k < 120; ++k) {
    Trasterpoly p;
    p.count = 3 + next(3);
    for (int j = 0; j < p.count; ++j) {
      p.vertex[j].x = (next(240) - 40) * px + next(px);
      p.vertex[j].y = (next(180) - 30) * px + next(px);
      p.vertex[j].u = (next(120) - 28) * 128 + next(128);
      p.vertex[j].v = (next(60) - 14) * 128 + next(128);
    }
    p.texture = &tex.t;
    p.palette = pal.data();
    p.flags = polytext | polyluminous;
    polygons.push_back(p);
    std::reverse(p.vertex, p.vertex + p.count);
    polygons.push_back(p);
  }
  return polygons;
}

std::vector<std::uint32_t> picture(int width, int height) {
  std::vector<std::uint32_t> v(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y)
    std::memcpy(&v[static_cast<std::size_t>(width * y)], raster::pixelat(0, y), static_cast<std::size_t>(width) * 4);
  return v;
}

// The two-colour ramp of the chart's sky surfaces: entry i - 1 = (a (257 - i) >> 8) + (b i >> 8) per channel,
// from a (entry 0) to b (entry 255).
std::vector<std::uint8_t> tworamp(std::uint32_t a, std::uint32_t b) {
  std::vector<std::uint8_t> p(1024);
  for (int i = 1; i <= 256; ++i)
    for (int c = 0; c < 3; ++c) {
      const int ca = static_cast<int>((a >> (8 * c)) & 0xFF), cb = static_cast<int>((b >> (8 * c)) & 0xFF);
      p[static_cast<std::size_t>(4 * (i - 1) + c)] = static_cast<std::uint8_t>(((ca * (257 - i)) >> 8) + ((cb * i) >> 8));
    }
  return p;
}

TEST_F(Rasterpoly, VectorSpansDrawTheSamePixelsAsTheScalarLoop) {
  // Random luminous bilinear polygons drawn with the vector kernels and with the scalar loop, on a random
  // palette and on a ramp palette mixed as a ramp: the pictures must match pixel for pixel. (Without a vector
  // unit both are scalar.)
  usebuffer(160, 120);
  Testtexture tex(64, 32, 1);
  Testrandom next{12345};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) tex.set8(x, y, static_cast<std::uint8_t>(next(256)));
  std::vector<std::uint8_t> randompal(1024);
  for (auto& b : randompal) b = static_cast<std::uint8_t>(next(256));
  const std::vector<std::uint8_t> ramppal = tworamp(0xC0A080, 0x102030);
  for (const bool ramp : {false, true}) {
    SCOPED_TRACE(ramp ? "ramp palette" : "random palette");
    std::vector<Trasterpoly> polygons = randompolygons(tex, ramp ? ramppal : randompal, next);
    if (ramp) {
      ASSERT_TRUE(paletteramp(ramppal.data()).affine);
      for (Trasterpoly& p : polygons) p.ramp = paletteramp(ramppal.data());
    }
    rasterpolystate.pixelsdrawn = 0;
    int differ = 0;
    for (const Trasterpoly& p : polygons) {
      std::vector<std::uint32_t> pictures[2];
      for (int vector = 0; vector < 2; ++vector) {
        rasterpolystate.vectorspans = vector != 0;
        clearframebuffer(0);
        rasterpolygon(p);
        pictures[vector] = picture(160, 120);
      }
      differ += pictures[0] != pictures[1];
    }
    EXPECT_GT(rasterpolystate.pixelsdrawn, 80000) << "pixels drawn in both passes";
    EXPECT_EQ(differ, 0) << "polygons drawn differently";
  }
}

TEST_F(Rasterpoly, PaletteRampRecognisesTwoColourRampsOnly) {
  struct Tcase {
    const char* what;
    std::vector<std::uint8_t> palette;
    bool affine;
  };
  std::vector<Tcase> cases;
  cases.push_back({"grey", greypalette(), true});
  cases.push_back({"dark to light", tworamp(0x000000, 0xFFFFFF), true});
  cases.push_back({"light to dark", tworamp(0xFFFFFF, 0x000000), true});
  cases.push_back({"coloured", tworamp(0x6A5A4F, 0x03050C), true});
  cases.push_back({"one colour", tworamp(0x808080, 0x808080), true});
  cases.push_back({"black", std::vector<std::uint8_t>(1024), true});
  std::vector<std::uint8_t> lower = tworamp(0xFFFFFF, 0x000000), higher = lower, lowertwo = lower;
  lower[4 * 100 + 1] = static_cast<std::uint8_t>(lower[4 * 100 + 1] - 1);
  cases.push_back({"an entry one less", lower, true});
  lowertwo[4 * 100 + 1] = static_cast<std::uint8_t>(lowertwo[4 * 100 + 1] - 2);
  cases.push_back({"an entry two less", lowertwo, false});
  higher[4 * 200 + 2] = static_cast<std::uint8_t>(higher[4 * 200 + 2] + 1);
  cases.push_back({"an entry one more", higher, false});
  std::vector<std::uint8_t> stepped = greypalette();
  setentry(stepped, 128, 0x404040);
  cases.push_back({"a step", stepped, false});
  for (const Tcase& c : cases) {
    const Tpaletteramp r = paletteramp(c.palette.data());
    EXPECT_EQ(r.affine, c.affine) << c.what;
    if (r.affine) {
      EXPECT_EQ(r.first, c.palette[0] | c.palette[1] << 8 | c.palette[2] << 16) << c.what;
      EXPECT_EQ(r.last, c.palette[1020] | c.palette[1021] << 8 | c.palette[1022] << 16u) << c.what;
    }
  }
  EXPECT_FALSE(paletteramp(nullptr).affine);
}

TEST_F(Rasterpoly, RampMixIsWithinTwoOfThePaletteMix) {
  // Ramp palettes of the chart's kind drawn with and without their ramp: every channel of every pixel within 2
  // of the mix of the four palette colours. On a texture of one index the ramp mix is the exact line
  // floor((a (256 - k) + b (k + 1)) / 256), from which the palette entry is at most 1 below.
  usebuffer(160, 120);
  Testtexture tex(64, 32, 1);
  Testrandom next{777};
  // Smooth areas, sharp steps and noise.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      tex.set8(x, y, static_cast<std::uint8_t>(x < 20 ? 8 * x + y : x < 40 ? ((x + y) % 2) * 255 : next(256)));
  const std::uint32_t ends[][2] = {{0xFFFFFF, 0x000000}, {0x000000, 0xFFFFFF}, {0x6A5A4F, 0x03050C},
                                   {0x20FF01, 0xFE0080}, {0x7F7F7F, 0x808080}};
  for (const auto& e : ends) {
    SCOPED_TRACE(testing::Message() << std::hex << e[0] << " to " << e[1]);
    const std::vector<std::uint8_t> pal = tworamp(e[0], e[1]);
    const Tpaletteramp ramp = paletteramp(pal.data());
    ASSERT_TRUE(ramp.affine);
    int worst = 0, changed = 0;
    for (const Trasterpoly& polygon : randompolygons(tex, pal, next)) {
      Trasterpoly p = polygon;
      clearframebuffer(0);
      rasterpolygon(p);
      const std::vector<std::uint32_t> mixed = picture(160, 120);
      p.ramp = ramp;
      clearframebuffer(0);
      rasterpolygon(p);
      const std::vector<std::uint32_t> line = picture(160, 120);
      for (std::size_t k = 0; k < mixed.size(); ++k) {
        changed += mixed[k] != line[k];
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(static_cast<int>((mixed[k] >> (8 * c)) & 0xFF) -
                                           static_cast<int>((line[k] >> (8 * c)) & 0xFF)));
      }
    }
    EXPECT_LE(worst, 2);
    for (const int k : {0, 1, 77, 128, 254, 255}) {
      Testtexture flat(8, 8, 1);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) flat.set8(x, y, static_cast<std::uint8_t>(k));
      Trasterpoly p = rectangle(0, 0, 20, 10, 0.3, 0.7, 7.1, 5.9);
      p.texture = &flat.t;
      p.palette = pal.data();
      p.ramp = ramp;
      p.flags = polytext | polyluminous;
      clearframebuffer(0);
      rasterpolygon(p);
      for (int c = 0; c < 3; ++c) {
        const int a = static_cast<int>((e[0] >> (8 * c)) & 0xFF), b = static_cast<int>((e[1] >> (8 * c)) & 0xFF);
        const int expected = (a * (256 - k) + b * (k + 1)) / 256;
        for (const int x : {0, 9, 13, 19}) {
          EXPECT_EQ(static_cast<int>((rgbof(x, 5) >> (8 * c)) & 0xFF), expected) << "index " << k << " x " << x;
          EXPECT_LE(expected - pal[static_cast<std::size_t>(4 * k + c)], 1);
        }
      }
    }
    if (e[0] != 0x7F7F7F) {
      EXPECT_GT(changed, 0) << "the ramp mix is in use";
    }
  }
}

TEST_F(Rasterpoly, LuminousPolygonsOverOneIndexDrawTheMixedColour) {
  // A luminous bilinear rectangle reading texels 2..5 (u 2.6 to 5.4, v 1.6 to 4.4) of a texture of one index
  // 40, with texel (1, 3) or (6, 3) (beside what it reads, inside its box plus one texel) or (5, 3) (read)
  // another index; and one from u 2.2 to 5.9, which reads texels 1 and 6. Each picture must be the picture of
  // the same polygon mixed texel by texel, which a neighbour it does not read leaves unchanged: drawn once with
  // the neighbour set and once without, the two agree; a texel it reads changes the pixels next to it.
  usebuffer(24, 12);
  std::vector<std::uint8_t> pal = greypalette();
  setentry(pal, 40, 0x123456);
  setentry(pal, 200, 0xFEDCBA);
  const std::vector<std::uint8_t> ramppal = tworamp(0x0A1420, 0xF0E0D0);
  for (const bool ramp : {false, true})
    for (const bool vector : {false, true}) {
      SCOPED_TRACE(testing::Message() << (ramp ? "ramp" : "palette") << (vector ? " vector" : " scalar"));
      rasterpolystate.vectorspans = vector;
      const auto draw = [&](int x, int index, double u0 = 2.6, double u1 = 5.4) {
        Testtexture tex(16, 8, 1);
        for (int y = 0; y < 8; ++y)
          for (int u = 0; u < 16; ++u) tex.set8(u, y, 40);
        if (x >= 0) tex.set8(x, 3, static_cast<std::uint8_t>(index));
        Trasterpoly p = rectangle(1, 1, 23, 11, u0, 1.6, u1, 4.4);
        p.texture = &tex.t;
        p.palette = ramp ? ramppal.data() : pal.data();
        if (ramp) p.ramp = paletteramp(ramppal.data());
        p.flags = polytext | polyluminous;
        clearframebuffer(0);
        rasterpolygon(p);
        return picture(24, 12);
      };
      const std::vector<std::uint32_t> one = draw(-1, 0);
      // The ramp's line at index 40: floor((a (256 - 40) + b 41) / 256) per channel.
      const std::uint32_t colour = ramp ? ((0x0A * 216 + 0xF0 * 41) / 256) << 16 | ((0x14 * 216 + 0xE0 * 41) / 256) << 8 |
                                              (0x20 * 216 + 0xD0 * 41) / 256
                                        : 0x123456u;
      EXPECT_EQ(one[24 * 5 + 12], colour);
      for (std::size_t k = 0; k < one.size(); ++k)
        if (one[k] != 0) {
          EXPECT_EQ(one[k], one[24 * 5 + 12]) << "pixel " << k;
        }
      EXPECT_EQ(draw(1, 200), one) << "unread texel left";
      EXPECT_EQ(draw(6, 200), one) << "unread texel right";
      EXPECT_EQ(draw(1, 40), one);
      const std::vector<std::uint32_t> read = draw(5, 200);
      EXPECT_NE(read[24 * 5 + 22], one[24 * 5 + 22]) << "a read texel mixes in";
      EXPECT_EQ(read[24 * 5 + 2], one[24 * 5 + 2]);
      // From u 2.2 to 5.9 the first pixels read texel 1 and the last texel 6.
      EXPECT_EQ(draw(-1, 0, 2.2, 5.9), one);
      EXPECT_NE(draw(1, 200, 2.2, 5.9)[24 * 5 + 1], one[24 * 5 + 1]);
      EXPECT_NE(draw(6, 200, 2.2, 5.9)[24 * 5 + 22], one[24 * 5 + 22]);
    }
}

TEST(Exactdivision, QuotientsAreThoseOfIntegerDivision) {
  // Divisors from 1 to beyond 2^32; numerators at and around multiples of the divisor, at the ends of the range
  // and at random, of either sign: every quotient truncated toward zero like n / d.
  const std::int64_t top = (std::int64_t{1} << 52) - 1;
  Testrandom next{4242};
  int checked = 0;
  for (const std::int64_t d : {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{7}, std::int64_t{65535},
                               std::int64_t{65536}, std::int64_t{65537}, std::int64_t{1000003},
                               std::int64_t{2147483647}, (std::int64_t{1} << 33) + 5, top}) {
    const Texactdivisor by(d);
    std::vector<std::int64_t> numerators = {0, 1, d - 1, d, d + 1, 2 * d - 1, 2 * d, top, top - 1, top - d, top / d * d,
                                            top / d * d - 1};
    for (int k = 0; k < 2000; ++k) {
      const std::int64_t n = (static_cast<std::int64_t>(next(1 << 26)) << 26 | next(1 << 26)) % top;
      numerators.push_back(n);
      numerators.push_back(n / d * d);
      numerators.push_back(n / d * d - 1);
    }
    for (const std::int64_t n : numerators)
      for (const std::int64_t m : {n, -n}) {
        if (!Texactdivisor::fits(m)) continue;  // 2 d and beyond for the largest divisors
        ASSERT_EQ(by.quotient(m), m / d) << m << " / " << d;
        ++checked;
      }
  }
  EXPECT_GT(checked, 100000);
  EXPECT_FALSE(Texactdivisor::fits(top + 1));
  EXPECT_FALSE(Texactdivisor::fits(-top - 1));
}

TEST_F(Rasterpoly, ShadowPolygonsFillWithTheirColour) {
  clearframebuffer(0x00FFFFFF);
  Trasterpoly p = rectangle(2, 2, 5, 4);
  p.flags = polyshadow | polyluminous;
  p.tint = 0;
  rasterpolygon(p);
  EXPECT_EQ(drawn(0x00FFFFFF).substr(0, 4 * 17),
            std::string("................\n................\n..###...........\n..###...........\n"));
}

// ---- Shadow coverage ----------------------------------------------------------------------------------------------

// A shadow polygon of 16.16 vertices in front-face order.
Trasterpoly shadowpoly(std::initializer_list<std::pair<std::int32_t, std::int32_t>> vertices, std::uint32_t tint = 0) {
  Trasterpoly p;
  for (const auto& [x, y] : vertices) {
    p.vertex[p.count].x = x;
    p.vertex[p.count].y = y;
    ++p.count;
  }
  p.flags = polyshadow | polyluminous;
  p.tint = tint;
  return p;
}
std::int32_t fixed(double v) { return static_cast<std::int32_t>(std::lround(v * px)); }
// The darkening of a white pixel by a black shadow, 0..1.
double darkening(int x, int y) { return 1 - (rgbof(x, y) & 0xFF) / 255.0; }

// A band 0.3 px across, long and thin like a ring's shadow near opposition, darkens every column (row, for
// steep bands) it crosses by about its width: no column untouched, none black.
TEST_F(Rasterpoly, AThinShadowBandDarkensEveryColumnByItsWidth) {
  struct Tcase {
    const char* name;
    double x0, y0, x1, y1;  // the band's upper (left) side from its first to its last column (row)
    bool steep;             // the band runs down the rows, 0.3 px wide across them
  };
  const Tcase cases[] = {
      {"level", 3, 20.4, 157, 20.4, false},
      {"gentle slope", 3, 6.15, 157, 41.8, false},
      {"diagonal", 3, 2.6, 157, 156.6, false},
      {"steep", 20.3, 3, 61.9, 157, true},
      {"upright", 80.45, 3, 80.45, 157, true},
  };
  usebuffer(160, 160);
  const double width = 0.3;
  for (const Tcase& t : cases) {
    SCOPED_TRACE(t.name);
    clearframebuffer(0xFFFFFF);
    const Trasterpoly p =
        t.steep ? shadowpoly({{fixed(t.x0), fixed(t.y0)}, {fixed(t.x1), fixed(t.y1)},
                              {fixed(t.x1 + width), fixed(t.y1)}, {fixed(t.x0 + width), fixed(t.y0)}})
                : shadowpoly({{fixed(t.x0), fixed(t.y0)}, {fixed(t.x0), fixed(t.y0 + width)},
                              {fixed(t.x1), fixed(t.y1 + width)}, {fixed(t.x1), fixed(t.y1)}});
    rasterpolygon(p);
    int untouched = 0, black = 0;
    double worst = 0;
    for (int a = 4; a < 156; ++a) {  // columns (rows) that the band crosses from end to end
      double sum = 0;
      for (int b = 0; b < 160; ++b) {
        const int x = t.steep ? b : a, y = t.steep ? a : b;
        sum += darkening(x, y);
        black += rgbof(x, y) == 0;
      }
      untouched += sum == 0;
      worst = std::max(worst, std::abs(sum - width));
    }
    EXPECT_EQ(untouched, 0);
    EXPECT_EQ(black, 0);
    EXPECT_LT(worst, 0.06) << "darkening of a column against the band's width";
  }
}

// Quads that share a side draw exactly the pixels of their union, however the side cuts the pixels; a quad
// drawn twice in one layer darkens once. A new layer between them darkens the shared pixels twice over (a
// light seam for two halves), which is what the layer prevents.
TEST_F(Rasterpoly, ShadowQuadsSharingASideDrawTheirUnion) {
  usebuffer(48, 32);
  // Even 16.16 coordinates, so that the midpoints of the sides lie exactly on them.
  const auto even = [](double v) { return 2 * static_cast<std::int32_t>(std::lround(v * px / 2)); };
  struct Tpoint {
    std::int32_t x, y;
  };
  const auto mid = [](Tpoint a, Tpoint b) { return Tpoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  const auto quad = [](Tpoint a, Tpoint b, Tpoint c, Tpoint d, std::uint32_t tint) {
    return shadowpoly({{a.x, a.y}, {b.x, b.y}, {c.x, c.y}, {d.x, d.y}}, tint);
  };
  struct Tcase {
    const char* name;
    double xs[4], ys[4];  // top left, bottom left, bottom right, top right
    bool lengthwise;      // cut along the long sides (two annuli) instead of across (two quads of one annulus)
    std::uint32_t tint;
  };
  const Tcase cases[] = {
      {"cut across", {2.3, 5.1, 44.6, 41.9}, {1.7, 24.4, 29.2, 4.3}, false, 0},
      {"thin band cut along", {1.2, 1.2, 46.7, 46.7}, {6.31, 6.93, 25.77, 25.02}, true, 0},
      {"wide band cut along, tinted", {1.2, 1.2, 46.7, 46.7}, {3.31, 12.93, 28.77, 17.02}, true, 0x3060C0},
  };
  for (const Tcase& t : cases) {
    SCOPED_TRACE(t.name);
    const Tpoint a{even(t.xs[0]), even(t.ys[0])}, b{even(t.xs[1]), even(t.ys[1])}, c{even(t.xs[2]), even(t.ys[2])},
        d{even(t.xs[3]), even(t.ys[3])};
    Trasterpoly first, second;
    if (t.lengthwise) {
      const Tpoint m = mid(a, b), n = mid(d, c);
      first = quad(a, m, n, d, t.tint);
      second = quad(m, b, c, n, t.tint);
    } else {
      const Tpoint m = mid(a, d), n = mid(b, c);
      first = quad(a, b, n, m, t.tint);
      second = quad(m, n, c, d, t.tint);
    }
    const Trasterpoly whole = quad(a, b, c, d, t.tint);
    const auto draw = [](std::initializer_list<const Trasterpoly*> polygons, bool layers) {
      clearframebuffer(0xFFFFFF);
      newshadowlayer();
      for (const Trasterpoly* p : polygons) {
        rasterpolygon(*p);
        if (layers) newshadowlayer();
      }
      return rastertest::snapshot();
    };
    const auto union_ = draw({&whole}, false);
    int partial = 0;
    for (const std::uint32_t v : union_) partial += v != 0xFFFFFF && v != t.tint;
    EXPECT_GT(partial, 40) << "pixels the union covers in part";
    EXPECT_EQ(draw({&first, &second}, false), union_);
    EXPECT_EQ(draw({&second, &first}, false), union_);
    EXPECT_EQ(draw({&first, &second, &first, &second}, false), union_);
    EXPECT_NE(draw({&first, &second}, true), union_) << "the cut shows without the layer";
  }
}

// A large quad: black inside, its edge pixels darkened by the part they cover, the rest untouched; a tint
// instead of black mixes the same way.
TEST_F(Rasterpoly, ALargeShadowIsFullInsideAndPartialAtItsEdges) {
  usebuffer(16, 12);
  for (const std::uint32_t tint : {0x000000u, 0x3060C0u}) {
    SCOPED_TRACE(tint);
    clearframebuffer(0xFFFFFF);
    // x 3.25 .. 12.75, y 2.5 .. 9.6
    rasterpolygon(shadowpoly({{fixed(3.25), fixed(2.5)}, {fixed(3.25), fixed(9.6)}, {fixed(12.75), fixed(9.6)},
                              {fixed(12.75), fixed(2.5)}},
                             tint));
    const auto expected = [&](double cover, int shift) {
      const double channel = (tint >> shift) & 0xFF;
      return 255 + (channel - 255) * cover;
    };
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) {
        const double cx = std::clamp(std::min(x + 1.0, 12.75) - std::max(x + 0.0, 3.25), 0.0, 1.0);
        const double cy = std::clamp(std::min(y + 1.0, 9.6) - std::max(y + 0.0, 2.5), 0.0, 1.0);
        const double cover = cx * cy;
        const std::uint32_t v = rgbof(x, y);
        if (cover == 1) {
          EXPECT_EQ(v, tint) << x << "," << y;
        } else if (cover == 0) {
          EXPECT_EQ(v, 0xFFFFFFu) << x << "," << y;
        } else {
          for (int shift : {0, 8, 16})
            EXPECT_NEAR((v >> shift) & 0xFF, expected(cover, shift), 8) << x << "," << y << " cover " << cover;
        }
      }
  }
}

// A pixel repainted between two shadow polygons of one layer is shadowed from its new colour: the layer's
// memory of it ends with the repaint.
TEST_F(Rasterpoly, AShadowAfterARepaintStartsFromTheNewColour) {
  usebuffer(16, 12);
  clearframebuffer(0xFFFFFF);
  newshadowlayer();
  const Trasterpoly left = shadowpoly({{fixed(2), fixed(2)}, {fixed(2), fixed(6)}, {fixed(5.5), fixed(6)},
                                       {fixed(5.5), fixed(2)}});
  rasterpolygon(left);
  EXPECT_NEAR(rgbof(5, 3) & 0xFF, 128, 2);
  Trasterpoly paint = rectangle(4, 2, 7, 6);
  paint.flags = polyluminous;  // white, untextured
  rasterpolygon(paint);
  const Trasterpoly right = shadowpoly({{fixed(5.5), fixed(2)}, {fixed(5.5), fixed(6)}, {fixed(8), fixed(6)},
                                        {fixed(8), fixed(2)}});
  rasterpolygon(right);
  EXPECT_NEAR(rgbof(5, 3) & 0xFF, 128, 2) << "half of the repainted white, not the whole pixel";
  EXPECT_EQ(rgbof(4, 3), 0xFFFFFFu);
  EXPECT_EQ(rgbof(6, 3), 0u);
}

TEST_F(Rasterpoly, HugeShadowPolygonsStayInsideTheClip) {
  guardframe(2);
  const std::int32_t big = 2147483647, small = -2147483647 - 1;
  // A huge triangle whose right side crosses the clip at 45 degrees (x = y + 4.3), and one whose sides all pass
  // outside it.
  const std::int32_t top[2] = {fixed(6.3 - 30000), fixed(2 - 30000)}, right[2] = {fixed(6.3 + 30000), fixed(2 + 30000)};
  rasterpolygon(shadowpoly({{top[0], top[1]}, {small, big}, {right[0], right[1]}}, 0xFFFFFF));
  EXPECT_TRUE(guardclean(2));
  EXPECT_EQ(rgbof(3, 2), 0xFFFFFFu) << "inside";
  EXPECT_EQ(rgbof(8, 9), 0xFFFFFFu) << "inside";
  EXPECT_EQ(rgbof(12, 2), 0u) << "outside";
  EXPECT_EQ(rgbof(13, 5), 0u) << "outside";
  EXPECT_NEAR(rgbof(9, 5) & 0xFF, 255 * 0.755, 8) << "the part left of the side";
  clearframebuffer(0);
  rasterpolygon(shadowpoly({{0, small}, {small, big}, {big, big}}, 0xFFFFFF));
  EXPECT_TRUE(guardclean(2));
  EXPECT_EQ(rgbof(2, 2), 0xFFFFFFu);
  EXPECT_EQ(rgbof(13, 9), 0xFFFFFFu);
}

TEST_F(Rasterpoly, HugePolygonsStayInsideTheClip) {
  guardframe(2);
  Trasterpoly p;
  p.count = 3;
  p.flags = polyluminous | polytext;
  Testtexture tex(4, 4, 1);
  auto pal = greypalette();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) tex.set8(x, y, 255);
  p.texture = &tex.t;
  p.palette = pal.data();
  const std::int32_t big = 2147483647, small = -2147483647 - 1;
  const std::int32_t xs[3] = {0, small, big}, ys[3] = {small, big, big};
  for (int j = 0; j < 3; ++j) {
    p.vertex[j].x = xs[j];
    p.vertex[j].y = ys[j];
    p.vertex[j].u = j == 0 ? big : small;
    p.vertex[j].v = j == 1 ? big : small;
  }
  rasterpolygon(p);
  EXPECT_TRUE(guardclean(2));
  EXPECT_EQ(rgbof(8, 6), 0xFFFFFFu) << "the clip area is covered";
}

TEST_F(Rasterpoly, FlagsThatDoNotFitTheTextureDrawNothing) {
  Testtexture tex(4, 4, 1);
  Trasterpoly p = rectangle(0, 0, 8, 8, 0, 0, 4, 4);
  p.texture = &tex.t;
  p.flags = polytext | poly32bit;  // an 8-bit texture read as 32-bit would overrun its rows
  rasterpolygon(p);
  EXPECT_EQ(drawn().find('#'), std::string::npos);
}

// A body texture slot without pixels is made resident when a polygon needs it: the Sun's map (slot 9, made for
// the chart's date without any file) is drawn at once.
TEST_F(Rasterpoly, MissingPixelsOfABodySlotAreMadeFirst) {
  Ttexture& sun = bodytextures.slots[sunslot];
  ASSERT_EQ(sun.pixels, nullptr);
  auto pal = greypalette();
  Trasterpoly p = rectangle(0, 0, 8, 8, 0, 0, 4, 4);
  p.texture = &sun;
  p.textureslot = sunslot;
  p.palette = pal.data();
  p.flags = polytext | polyluminous;
  rasterpolygon(p);
  EXPECT_NE(sun.pixels, nullptr);
  EXPECT_NE(drawn().find('#'), std::string::npos);
  unloadtexture(sunslot);
}

}  // namespace
