// Star sprites at 1920 x 1080: 4096 stars of one sprite row of the diffuse style (built, colours on) at sub-pixel
// places in a square of 256 x 256 pixels (the stars of a sector lie close together on the frame), per iteration; the time per star is the figure (items_per_second). Rows 0 and 8
// are the faint stars of a deep limit (radius 1 and 2), 24 and 60 brighter ones, 120 the brightest.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "raster/framebuffer.h"
#include "raster/sprites.h"

namespace {

constexpr int W = 1920, H = 1080;

void BM_StarSprite(benchmark::State& state) {
  if (backbuffer.width != W || backbuffer.height != H) setbackbuffersize(W, H);
  if (!starbitmaps.loaded || starbitmaps.style != 0) createstarbitmaps(0);
  show_star_colours = 1;
  const int row = static_cast<int>(state.range(0));
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(800.0f, 1056.0f), y(400.0f, 656.0f);
  std::vector<std::pair<float, float>> places(4096);
  for (auto& p : places) p = {x(random), y(random)};
  clearframebuffer(0);
  int cls = 0;
  for (auto _ : state)
    for (const auto& [px, py] : places) benchmark::DoNotOptimize(drawstarf(px, py, 2 * row + 1, cls = (cls + 1) % 21));
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(places.size()));
  state.SetLabel("radius " + std::to_string(starbitmaps.at(row, 6).radius));
}
BENCHMARK(BM_StarSprite)->Arg(0)->Arg(8)->Arg(24)->Arg(60)->Arg(120);

}  // namespace
