// Polygon rasterizer throughput (megapixels per second) per mode at 1920 x 1080: a full-screen quad of a 1024 x 512
// texture (8-bit with a palette, or 32-bit), Gouraud light across it, with the bilinear and the nearest sampler;
// luminous-ramp: the luminous mode on a two-colour ramp palette (mixed as a ramp with the bilinear sampler);
// and the shadow polygons of a ring's shadow (BM_Shadowbands).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "raster/framebuffer.h"
#include "raster/rasterpoly.h"

namespace {

constexpr int W = 1920, H = 1080;

struct Tbenchtexture {
  Ttexture t;
  std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(1024);
  explicit Tbenchtexture(int bytes) {
    t.log2pitch = 10;
    t.width = 1024;
    t.height = 512;
    t.texelbytes = static_cast<std::uint32_t>(bytes);
    t.allocatepixels(std::size_t{1024} * 513 * bytes);
    for (std::size_t k = 0; k < std::size_t{1024} * 513 * bytes; ++k) t.pixels[k] = static_cast<std::uint8_t>((k * 2654435761u) >> 13);
    if (bytes == 4)
      for (std::size_t k = 3; k < std::size_t{1024} * 513 * 4; k += 4) t.pixels[k] = static_cast<std::uint8_t>(k % 7 ? 0 : 128);
    for (int i = 0; i < 1024; ++i) palette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
  }
  // The palette a ramp from 0xC0B0A0 (entry 0) down to 0x080C10 (entry 255), as the chart builds them.
  void ramp() {
    const int a[3] = {0xA0, 0xB0, 0xC0}, b[3] = {0x10, 0x0C, 0x08};
    for (int i = 1; i <= 256; ++i)
      for (int c = 0; c < 3; ++c)
        palette[static_cast<std::size_t>(4 * (i - 1) + c)] =
            static_cast<std::uint8_t>(((a[c] * (257 - i)) >> 8) + ((b[c] * i) >> 8));
  }
};

struct Tmode {
  const char* name;
  std::uint32_t flags;
  int bytes;
  bool profile = false;
  bool ramp = false;  // a two-colour ramp palette mixed as a ramp
};
const Tmode modes[] = {
    {"plain", polytext | polygoraud, 1},
    {"luminous", polytext | polyluminous, 1},
    {"transparent", polytext | polygoraud | polytransparent, 1},
    {"hollow", polytext | polygoraud | polyhollow, 1},
    {"mixed", polytext | polygoraud | polymixed, 1},
    {"terminator+edge", polytext | polygoraud | polycoloredterminator | polycolorededge, 1},
    {"32bit", polytext | polygoraud | poly32bit, 4},
    {"32bit-daylight", polytext | polygoraud | poly32bit | polydaylight, 4},
    {"relief", polytext | polygoraud | poly32bit | polybumpmap, 4},
    {"shadow", polyshadow, 1},
    {"transparent-profile", polytext | polygoraud | polytransparent, 1, true},
    {"luminous-ramp", polytext | polyluminous, 1, false, true},
};

void BM_Rasterpolygon(benchmark::State& state) {
  if (backbuffer.width != W || backbuffer.height != H) setbackbuffersize(W, H);
  const Tmode& m = modes[state.range(0)];
  rasterpolystate.bilinear = state.range(1) != 0;
  Tbenchtexture tex(m.bytes);
  if (m.ramp) tex.ramp();
  Trasterpoly p;
  p.count = 4;
  const int xs[4] = {0, 0, W, W}, ys[4] = {0, H, H, 0};
  for (int j = 0; j < 4; ++j) {
    p.vertex[j].x = xs[j] * 65536;
    p.vertex[j].y = ys[j] * 65536;
    p.vertex[j].u = (xs[j] ? 1023 : 0) * 128;
    p.vertex[j].v = (ys[j] ? 511 : 0) * 128;
    p.vertex[j].intensity = j < 2 ? 40 : 128;
    p.vertex[j].edge = j < 2 ? 0 : 256;
  }
  p.flags = m.flags;
  p.profile = m.profile;
  p.texture = &tex.t;
  p.palette = tex.palette.data();
  if (m.ramp) p.ramp = paletteramp(p.palette);
  p.flatintensity = 0xFFE0C0;
  p.edgecolour = 0x2040FF;
  p.terminatorcolour = 0xFF8020;
  for (auto _ : state) {
    rasterpolygon(p);
    benchmark::ClobberMemory();
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * W * H / 1e6, benchmark::Counter::kIsRate);
  state.SetLabel(std::string(m.name) + (state.range(1) ? " bilinear" : " nearest"));
}
BENCHMARK(BM_Rasterpolygon)->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1), {1, 0}})->Unit(benchmark::kMillisecond);

// Shadow polygons as a ring's shadow on its planet lays them: 10 annuli of 90 quads along an elliptic arc
// 1800 px wide, each annulus `thickness` hundredths of a pixel across and sharing its sides with its neighbours,
// drawn as one layer. Mpx/s counts the pixels written (almost all partly covered).
void BM_Shadowbands(benchmark::State& state) {
  if (backbuffer.width != W || backbuffer.height != H) setbackbuffersize(W, H);
  const double thickness = static_cast<double>(state.range(0)) / 100;
  std::vector<Trasterpoly> quads;
  const auto at = [&](int annulus, int j, double& x, double& y) {
    const double phi = 3.14159265358979 * (0.1 + 0.8 * j / 90.0);
    x = 960 - 900 * std::cos(phi);
    y = 300 + 500 * std::sin(phi) + annulus * thickness;
  };
  for (int annulus = 0; annulus < 10; ++annulus)
    for (int j = 0; j < 90; ++j) {
      double x[4], y[4];
      at(annulus, j, x[0], y[0]);
      at(annulus + 1, j, x[1], y[1]);
      at(annulus + 1, j + 1, x[2], y[2]);
      at(annulus, j + 1, x[3], y[3]);
      Trasterpoly p;
      p.count = 4;
      for (int k = 0; k < 4; ++k) {
        p.vertex[k].x = static_cast<std::int32_t>(x[k] * 65536);
        p.vertex[k].y = static_cast<std::int32_t>(y[k] * 65536);
      }
      p.flags = polyshadow | polyluminous;
      quads.push_back(p);
    }
  std::int64_t pixels = 0;
  for (auto _ : state) {
    newshadowlayer();
    const std::int64_t before = rasterpolystate.pixelsdrawn;
    for (const Trasterpoly& p : quads) rasterpolygon(p);
    pixels += rasterpolystate.pixelsdrawn - before;
    benchmark::ClobberMemory();
  }
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
  char label[64];
  std::snprintf(label, sizeof label, "10 x 90 quads, %.2f px across each", thickness);
  state.SetLabel(label);
}
BENCHMARK(BM_Shadowbands)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
