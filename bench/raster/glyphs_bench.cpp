// Text, star sprites and label placement at 1920 x 1080:
//   text: glyphs per second of the standard small chart font (DejaVu Sans, cell 14) in the four pixel
//         modes at integer and sub-pixel positions;
//   stars: sprites per second of the diffuse style over the brightness range, plain and tinted;
//   labels: one placelabels over n queued labels (a crowded random field, every label at one spot, labels
//         spread over the frame), with the drawing of n labels alone as baseline;
//   sprite table: building the 2688 sprites of each style.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "raster/fonts.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"
#include "raster/sprites.h"

namespace {

constexpr int W = 1920, H = 1080;

void frame() {
  if (backbuffer.width != W || backbuffer.height != H) setbackbuffersize(W, H);
}

const Tbitmapfont& smallfont() {
  static Tbitmapfont font = [] {
    Tbitmapfont f;
    Tfontrequest request;
    request.height = smallfontheight(0);
    request.weight = 500;
    if (buildbitmapfont(f, request) != 0) std::abort();
    return f;
  }();
  return font;
}

// A line of chart-label text: 40 glyphs.
const char* const line = "Alpha Centauri  Gi\xe0 pi\xf9 \xb1 Cen  NGC 5139 ";
constexpr int lineglyphs = 40;

void BM_Text(benchmark::State& state) {
  frame();
  clearframebuffer(0x00101010);
  const Tbitmapfont& font = smallfont();
  const auto flags = static_cast<std::uint32_t>(state.range(0));
  const bool subpixel = state.range(1) != 0;
  std::mt19937 random(1);
  std::uniform_int_distribution<int> x(0, W - 320), y(0, H - 20);
  std::uniform_real_distribution<float> fraction(0, 1);
  for (auto _ : state) {
    if (subpixel)
      drawtextf(font, static_cast<float>(x(random)) + fraction(random), static_cast<float>(y(random)) + fraction(random),
                line, flags, 1, 10);
    else
      drawtext(font, x(random), y(random), line, flags, 1, 10);
    benchmark::ClobberMemory();
  }
  state.counters["glyphs/ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * lineglyphs / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Text)
    ->ArgNames({"flags", "subpixel"})
    ->Args({0xC0C0FF, 0})
    ->Args({0xC0C0FF | textadditive, 0})
    ->Args({0xC0C0FF | textcoverage, 0})
    ->Args({0xC0C0FF | textadditive | textcoverage, 0})
    ->Args({0xC0C0FF | textcoverage, 1})
    ->Args({0xC0C0FF | textadditive | textcoverage, 1});

void loaddiffuse() {
  if (!starbitmaps.loaded || starbitmaps.style != 0)
    if (createstarbitmaps(0) != 0) std::abort();
}

void BM_Stars(benchmark::State& state) {
  frame();
  loaddiffuse();
  show_star_colours = 1;
  const int lo = static_cast<int>(state.range(0)), hi = static_cast<int>(state.range(1));
  const bool tinted = state.range(2) != 0;
  const float window = state.range(3) ? 200.0f : static_cast<float>(W);
  std::mt19937 random(2);
  std::uniform_real_distribution<float> x(0, window), y(0, window * H / W);
  std::uniform_int_distribution<int> brightness(lo, hi), cls(0, 20);
  for (auto _ : state) {
    if (tinted)
      benchmark::DoNotOptimize(drawstarftinted(x(random), y(random), brightness(random), cls(random), 255, 160, 90));
    else
      benchmark::DoNotOptimize(drawstarf(x(random), y(random), brightness(random), cls(random)));
  }
  state.counters["stars/ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}
// Faint stars (the bulk of a frame: radius 1 to 5), middling, and the brightest, over the whole frame or
// a 200-pixel window that stays in the cache.
BENCHMARK(BM_Stars)
    ->ArgNames({"lo", "hi", "tinted", "window"})
    ->Args({0, 40, 0, 0})
    ->Args({0, 40, 0, 1})
    ->Args({60, 120, 0, 0})
    ->Args({200, 255, 0, 0})
    ->Args({0, 40, 1, 0});

// n labels: 0 a crowded random field (anchors in a 600 x 400 window), 1 all at one spot, 2 spread over the
// whole frame.
void queuelabels(int n, int field, std::mt19937& random) {
  const Tbitmapfont& font = smallfont();
  const bool onespot = field == 1;
  std::uniform_real_distribution<float> x(field == 2 ? 0 : 600, field == 2 ? W : 1200), y(field == 2 ? 0 : 300, field == 2 ? H : 700),
      r(1, 6);
  std::uniform_int_distribution<int> kind(0, 6), align(0, 15);
  static const char* const names[] = {"Sirio", "Vega", "NGC 7000", "M 31", "\xb1 Cen", "Betelgeuse", "HD 12345"};
  for (int i = 0; i < n; ++i) {
    const float ax = onespot ? 900 : x(random), ay = onespot ? 500 : y(random);
    queuelabelfont(kind(random), ax, ay, r(random), r(random), align(random), font, names[i % 7],
                   0xFFFFFF | textadditive | textcoverage, 1, 10, 0);
  }
}

void BM_PlaceLabels(benchmark::State& state) {
  frame();
  const int n = static_cast<int>(state.range(0));
  const int field = static_cast<int>(state.range(1));
  std::mt19937 random(3);
  for (auto _ : state) {
    state.PauseTiming();
    clearframebuffer(0);
    queuelabels(n, field, random);
    state.ResumeTiming();
    placelabels();
  }
  state.counters["labels"] = n;
}
BENCHMARK(BM_PlaceLabels)
    ->ArgNames({"n", "field"})
    ->Args({100, 0})
    ->Args({250, 0})
    ->Args({500, 0})
    ->Args({500, 1})
    ->Args({500, 2})
    ->Args({501, 1})
    ->Args({3000, 0})
    ->Args({3000, 2})
    ->Unit(benchmark::kMicrosecond);

// Baseline: the same labels drawn where they were queued, without placement.
void BM_DrawLabelsOnly(benchmark::State& state) {
  frame();
  const int n = static_cast<int>(state.range(0));
  std::mt19937 random(3);
  for (auto _ : state) {
    state.PauseTiming();
    clearframebuffer(0);
    queuelabels(n, 0, random);
    state.ResumeTiming();
    drawlabels();
    clearlabels();
  }
}
BENCHMARK(BM_DrawLabelsOnly)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_CreateStarBitmaps(benchmark::State& state) {
  const int style = static_cast<int>(state.range(0));
  for (auto _ : state) {
    if (createstarbitmaps(style) != 0) std::abort();
  }
  freestarbitmaps();
}
BENCHMARK(BM_CreateStarBitmaps)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
