// Chart frames at 1920 x 1080 on the data folder of the build (the full sky in a Release build):
//   Frame/wide:      Milan, the default zoom (step 12, azimuthal equidistant) with the twilight simulation on;
//   Frame/deep:      the same site, zoom step 250 (a field of 0.069 degrees);
//   Frame/negative:  the wide scene on a white background (negative mode: the filter over the whole frame);
//   Frame/A-grids:   the default zoom on a dark sky with every grid on (equatorial grid and equator,
//                    ecliptic, galactic and alt-azimuth grids, meridian), star names and Bayer letters;
//   Frame/B-milkyway: a field 2 degrees across in Cygnus (gnomonic) at the deepest limit (offset +5.00: every
//                    star of the catalogue down to its limit is reachable);
//   Frame/C-fisheye: the whole sky from the zenith in the azimuthal equidistant projection at zoom step 0.
// Each is measured cold (the first frame after the scene is set: the whole sky model recomputed) and warm
// (the frames after it); every repetition is one frame, so the median and p95 are over single frames.
// Counters: heap allocations per frame (a counting operator new of this program), the time of the stages
// that ran (microseconds, last frame), the stars drawn and stars per millisecond of the sky-object stage.
// Only the layers this build has are drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/chart/alloccount.h"
#include "bench/chart/benchsupport.h"
#include "chart/display.h"
#include "chart/painter.h"
#include "chart/stars.h"
#include "core/model/skymodel.h"
#include "tests/chart/headless/headless.h"

namespace {

headless::Tscene scene(int which) {
  headless::Tscene s;
  s.width = 1920;
  s.height = 1080;
  s.azimuth = 160;
  s.altitude = 40;
  s.twilight = 1;
  if (which == 1) s.zoomstep = 250;
  if (which == 2) s.background = 0xFFFFFF;
  if (which >= 3) s.twilight = 0;
  if (which == 4) {  // 2 degrees across: tan(1 degree) = 1.907348632813 x 0.96^98.6
    s.zoomstep = 99;
    s.projection = 0;
    s.azimuth = 315;  // Cygnus, high in the north-west
    s.altitude = 25;
  }
  if (which == 5) {
    s.zoomstep = 0;
    s.projection = 2;
    s.azimuth = 0;
    s.altitude = 90;
  }
  return s;
}

// The display words of a scene (set after the scene, which keeps them).
void scenewords(int which) {
  const bool grids = which == 3;
  equatorial_lines = grids ? 3 : 0;
  show_ecliptic_grid = grids;
  show_galactic_grid = grids;
  show_galactic_equator = grids;
  show_altaz_grid = grids;
  show_star_names = grids;
  show_bayer_letters = grids;
  star_mag_offset = which == 4 ? 500 : 0;
}

const char* const scenenames[] = {"wide", "deep", "negative", "A-grids", "B-milkyway", "C-fisheye"};

void stagecounters(benchmark::State& state) {
  for (int s : {stage_updatesky, stage_marksectors, stage_clear, stage_deepskypictures, stage_skyobjects, stage_grids,
                stage_labels, stage_centrecross, stage_negative})
    if (stages[s].calls) state.counters[std::string(stages[s].name) + "_us"] = static_cast<double>(stages[s].ns) / 1e3;
  state.counters["stars"] = starsdrawn;
  const double ms = static_cast<double>(stages[stage_skyobjects].ns) / 1e6;
  if (ms > 0) state.counters["stars_per_ms"] = starsdrawn / ms;
}

// One frame per iteration: cold frames recompute the whole sky model of a freshly set scene, warm frames
// follow a frame of the same scene.
void frames(benchmark::State& state, bool cold) {
  if (!chartbench::started("chart")) {
    state.SkipWithError("no data folder");
    return;
  }
  const int which = static_cast<int>(state.range(0));
  scenewords(which);
  headless::set(scene(which));
  headless::frame();
  long long allocs = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      headless::set(scene(which));
      recompute_requested = 1;
      state.ResumeTiming();
    }
    const long long before = heapallocations();
    headless::frame();
    allocs = heapallocations() - before;
  }
  state.counters["allocs"] = static_cast<double>(allocs);
  stagecounters(state);
  state.SetLabel(scenenames[which]);
}

void BM_FrameWarm(benchmark::State& state) { frames(state, false); }
void BM_FrameCold(benchmark::State& state) { frames(state, true); }

// One frame per repetition; 150 repetitions give the median and p95 over 150 frames.
BENCHMARK(BM_FrameWarm)
    ->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)
    ->Iterations(1)->Repetitions(150)->ReportAggregatesOnly(true)
    ->ComputeStatistics("p95", [](const std::vector<double>& v) { return chartbench::percentile(v, 0.95); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCold)
    ->Arg(0)->Arg(1)
    ->Iterations(1)->Repetitions(100)->ReportAggregatesOnly(true)
    ->ComputeStatistics("p95", [](const std::vector<double>& v) { return chartbench::percentile(v, 0.95); })
    ->Unit(benchmark::kMillisecond);

}  // namespace
