// Frames of the solid bodies and the Milky Way at 1920 x 1080 on the data folder of the build:
//   SolidBodies/jupiter:   Jupiter 200 px in radius with Io and its shadow in front (2025-01-02 23:14 UTC, Milan);
//   SolidBodies/saturn:    Saturn with its rings open (2020-07-20 23:00 UTC);
//   SolidBodies/moon:      the Moon at first quarter, 400 px in radius (2025-01-06 18:00 UTC);
//   SolidBodies/milkyway:  the whole sky (zoom step 12) with the Milky Way on a summer evening.
// One frame per repetition (warm: the sky model of the scene already computed); counters: the time of the
// solid-body and Milky Way stages of the last frame and the renderer's polygons.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/chart/benchsupport.h"
#include "chart/frame/painter.h"
#include "chart/view/camera.h"
#include "chart/view/display.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"
#include "raster/bodyrender.h"
#include "tests/chart/headless/headless.h"

namespace {

struct Tshot {
  const char* name;
  int year, month, day, hour, minute;
  int node;      // scene body to centre, -1: the az/alt view
  double zoom;   // fractional zoom step
  bool milkyway;
};
const Tshot shots[] = {
    {"jupiter", 2025, 1, 2, 23, 14, 5, 200.0, false},
    {"saturn", 2020, 7, 20, 23, 0, 6, 190.0, false},
    {"moon", 2025, 1, 6, 18, 0, 10, 126.0, false},
    {"milkyway", 2025, 8, 1, 21, 0, -1, 12.0, true},
};

void setshot(const Tshot& s) {
  headless::Tscene scene;
  scene.year = s.year;
  scene.month = s.month;
  scene.day = s.day;
  scene.hour = s.hour;
  scene.minute = s.minute;
  scene.azimuth = 180;
  scene.altitude = 35;
  show_centre_cross = 0;
  show_milky_way = s.milkyway ? 1 : 0;
  headless::set(scene);
  headless::frame();
  if (s.node >= 0) headless::centreonnode(s.node, s.zoom);
  headless::frame();
}

void BM_SolidBodies(benchmark::State& state) {
  if (!chartbench::started("solidbodies")) {
    state.SkipWithError("no data folder");
    return;
  }
  const Tshot& s = shots[state.range(0)];
  setshot(s);
  for (auto _ : state) headless::frame();
  state.counters["solidbodies_us"] = static_cast<double>(stagetimes[stage_solidbodies].ns) / 1e3;
  state.counters["milkyway_us"] = static_cast<double>(stagetimes[stage_milkyway].ns) / 1e3;
  state.counters["drawpolys_us"] = static_cast<double>(renderinputs.stagens[0]) / 1e3;
  state.counters["polygons"] = renderframe.polygonsdrawn;
  state.SetLabel(s.name);
}
BENCHMARK(BM_SolidBodies)
    ->DenseRange(0, 3)
    ->Iterations(1)->Repetitions(60)->ReportAggregatesOnly(true)
    ->ComputeStatistics("p95", [](const std::vector<double>& v) { return chartbench::percentile(v, 0.95); })
    ->Unit(benchmark::kMillisecond);

}  // namespace
