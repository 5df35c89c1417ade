// The objects under the pointer (objectsnear, at most 16) on a drawn 1920 x 1080 frame from Milan,
// 2025-01-15 21:00 UTC, looking south-south-east at 40 degrees, the stars layer, deep sky, planets and the
// constellation names on:
//   ObjectsNear/<zoom>/<mode>: zoom step 12 (the wide chart) or 40 (about Orion's size), text mode 0 (every
//   designation with magnitude and position line) or 3 (catalogue designation only).
// The pointer walks a grid of 32 x 18 points across the frame, one point per iteration. Counter: hits per
// call (the mean over the grid).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/chart/benchsupport.h"
#include "chart/layers/objectsnear.h"
#include "chart/view/display.h"
#include "core/model/view.h"
#include "tests/chart/headless/headless.h"

namespace {

void BM_ObjectsNear(benchmark::State& state) {
  if (!chartbench::started("objectsnear")) {
    state.SkipWithError("no data folder");
    return;
  }
  const int zoom = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  headless::useplotstars(true);
  show_constellations = 1;
  constellation_names = 3;
  headless::Tscene s;
  s.width = 1920;
  s.height = 1080;
  s.azimuth = 160;
  s.altitude = 40;
  s.zoomstep = zoom;
  headless::set(s);
  headless::frame();
  std::vector<Tpoint> grid;
  for (int j = 0; j < 18; ++j)
    for (int i = 0; i < 32; ++i) grid.push_back({30 + i * 60, 30 + j * 60});
  std::vector<Tobjecthit> hits;
  std::size_t at = 0;
  double found = 0, calls = 0;
  for (auto _ : state) {
    mouseposition = grid[at];
    at = (at + 1) % grid.size();
    found += objectsnear(hits, 16, mode);
    calls += 1;
  }
  state.counters["hits"] = calls > 0 ? found / calls : 0;
  constellation_names = 0;
}
BENCHMARK(BM_ObjectsNear)->ArgsProduct({{12, 40}, {0, 3}})->Unit(benchmark::kMicrosecond);

}  // namespace
