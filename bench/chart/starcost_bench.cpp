// The cost of the stars: the whole sky from the zenith (scene C-fisheye, 1920 x 1080, azimuthal equidistant at
// zoom step 0) on the frame's thread alone, with the star limit set to 6, 8, 10 and 12 mag (the offset that
// gives it) and the deep-sky objects off, so that the sky-object stage is the stars' walk.
//   StarsFullSky/<limit in 1/100 mag>: one frame per repetition (the minimum is the figure on a loaded machine);
// counters: stars drawn, the stage's ns per star drawn, and where they go: sprite_ns_per_star, the stars' sprites
// alone (every star of the frame drawn again at its place and magnitude, in the colourless class, on the frame's
// buffer), and
// walk_ns_per_star, the rest (reading the records, positions, aberration, clipping, projection, colour).
// Run it under `taskset -c N` for one processor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/chart/benchsupport.h"
#include "chart/frame/painter.h"
#include "chart/layers/stars.h"
#include "chart/view/display.h"
#include "sky/sectors.h"
#include "raster/additive.h"
#include "raster/sprites.h"
#include "tests/chart/headless/headless.h"

namespace {

bool started() {
  static const bool ok = chartbench::started("starcost");
  return ok;
}

headless::Tscene fullsky() { return chartbench::wholesky(); }

// Sets the star offset that gives the limit `limit` (1/100 mag) on the scene; false when no offset does.
bool setlimit(int limit) {
  star_mag_offset = 0;
  headless::frame();
  for (int tries = 0; tries < 3 && star_limit_mag != limit; ++tries) {
    star_mag_offset += limit - star_limit_mag;
    headless::frame();
  }
  return star_limit_mag == limit;
}

void BM_StarsFullSky(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("no data folder");
    return;
  }
  const int limit = static_cast<int>(state.range(0));
  const int deepsky = show_deepsky, prompt = maxstars;
  show_deepsky = 0;
  maxstars = 1 << 30;
  headless::set(fullsky());
  if (!setlimit(limit)) {
    state.SkipWithError("the limit cannot be reached on this scene");
  } else {
    double stagens = 0;
    for (auto _ : state) {
      headless::frame();
      stagens = static_cast<double>(stagetimes[stage_skyobjects].ns);
    }
    // The sprites alone: the stars of one more frame drawn again where that frame drew them.
    std::vector<Tdrawnstar> drawn;
    drawn.reserve(static_cast<std::size_t>(starsdrawn));
    starlayerstate.drawnstars = &drawn;
    headless::frame();
    starlayerstate.drawnstars = nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    for (const Tdrawnstar& d : drawn)
      drawstarf(static_cast<float>(d.x), static_cast<float>(d.y), starbrightness(star_limit_mag, d.magnitude), 6);
    const double spritens = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    const double stars = static_cast<double>(std::max<std::size_t>(1, drawn.size()));
    state.counters["stars"] = static_cast<double>(drawn.size());
    state.counters["ns_per_star"] = stagens / stars;
    state.counters["sprite_ns_per_star"] = spritens / stars;
    state.counters["walk_ns_per_star"] = (stagens - spritens) / stars;
    state.SetLabel("full sky, limit " + std::to_string(limit / 100) + " mag (magoffset=" + std::to_string(star_mag_offset) + ")");
  }
  star_mag_offset = 0;
  show_deepsky = deepsky;
  maxstars = prompt;
}

BENCHMARK(BM_StarsFullSky)
    ->Arg(600)->Arg(800)->Arg(1000)->Arg(1200)
    ->Iterations(1)->Repetitions(30)->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return chartbench::percentile(v, 0.0); })
    ->Unit(benchmark::kMillisecond);

}  // namespace
