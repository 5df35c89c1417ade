// Chart frames at 1920 x 1080 on the data folder of the build (the full sky in a Release build):
//   Frame/wide:      Milan, the default zoom (step 12, azimuthal equidistant) with the twilight simulation on;
//   Frame/deep:      the same site, zoom step 250 (a field of 0.069 degrees);
//   Frame/negative:  the wide scene on a white background (negative mode: the filter over the whole frame);
//   Frame/A-grids:   the default zoom on a dark sky with every grid on (equatorial grid and equator,
//                    ecliptic, galactic and alt-azimuth grids, meridian), star names and Bayer letters;
//   Frame/B-milkyway: a field 2 degrees across in Cygnus (gnomonic) at the deepest limit (offset +5.00: every
//                    star of the catalogue down to its limit is reachable);
//   Frame/C-fisheye: the whole sky from the zenith in the azimuthal equidistant projection at zoom step 0;
//   Frame/D-deepsky: the default wide field with every deep-sky kind on (objects without magnitude, all dark
//                    nebulae, big clusters, shown by size, every catalogue); Frame/E-dslabels the same with
//                    their labels;
//   Frame/F-firstnames: the first view (chart/camera.h) at the default settings with star names, constellation
//                    figures and names and the deep-sky numbers and names on;
//   Frame/G-first4k: the first view at the default settings in a frame of 3840 x 2160.
// Frame4K/...: scenes wide .. F drawn at 3840 x 2160 (a 4K screen on one core: run the bench under `taskset -c N`
// for one processor).
// Scene B is drawn with the deep-sky objects down to their deepest limit too (offset +5.00).
// Each is measured cold (the first frame after the scene is set: the whole sky model recomputed) and warm
// (the frames after it); every repetition is one frame, so the median, p95 and minimum are over single frames
// (the minimum is the figure to compare on a machine that other work loads).
// Counters: heap allocations per frame (a counting operator new of this program), the time of the stages
// that ran (microseconds, last frame), the deep-sky layer's own time inside the sky-object stages (both passes,
// deepsky_us, and deepsky_cpu_us the processor time of this thread) and the objects it drew, the stars drawn and stars per millisecond of the sky-object stage.
// Only the layers this build has are drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/chart/alloccount.h"
#include "bench/chart/benchsupport.h"
#include "chart/frame/painter.h"
#include "chart/layers/deepsky.h"
#include "chart/layers/stars.h"
#include "chart/view/display.h"
#include "core/model/skymodel.h"
#include "tests/chart/headless/headless.h"

namespace {

// The chart started.
bool started() {
  static const bool ok = chartbench::started("chart");
  return ok;
}

headless::Tscene scene(int which, bool fourk = false) {
  headless::Tscene s;
  s.width = fourk ? 3840 : 1920;
  s.height = fourk ? 2160 : 1080;
  s.azimuth = 160;
  s.altitude = 40;
  s.twilight = 1;
  if (which == 1) s.zoomstep = 250;
  if (which == 2) s.background = 0xFFFFFF;
  if (which >= 3) s.twilight = 0;
  if (which >= 8) {
    s.azimuth = firstviewazimuth;
    s.altitude = firstviewaltitude;
  }
  if (which == 9) {
    s.width = 3840;
    s.height = 2160;
  }
  if (which == 4) {  // 2 degrees across: tan(1 degree) = 1.907348632813 x 0.96^98.6
    s.zoomstep = 99;
    s.projection = 0;
    s.azimuth = 315;  // Cygnus, high in the north-west
    s.altitude = 25;
  }
  if (which == 5) s = chartbench::wholesky(s);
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
  deepsky_mag_offset = which == 4 ? 500 : 0;
  const bool deepsky = which == 6 || which == 7;
  show_all_dark_nebulae = deepsky;
  show_unknown_mag_objects = deepsky;
  hide_big_clusters = !deepsky;
  only_selected_catalogs = deepsky ? 0 : Tdisplaywords{}.only_selected_catalogs;
  deepsky_by_size = 1;
  deepsky_labels = which == 7 ? 1 : which == 8 ? 3 : 0;
  const bool names = which == 8;
  if (names) show_star_names = 1;
  show_constellation_figures = names;
  constellation_names = names ? 1 : 0;
}

const char* const scenenames[] = {"wide",      "deep",      "negative",   "A-grids",     "B-milkyway",
                                  "C-fisheye", "D-deepsky", "E-dslabels", "F-firstnames", "G-first4k"};

void stagecounters(benchmark::State& state) {
  for (int s : {stage_updatesky, stage_marksectors, stage_clear, stage_backgroundimages, stage_deepskypictures,
                stage_skyobjects, stage_grids, stage_labels, stage_centrecross, stage_negative})
    if (stagetimes[s].calls) state.counters[std::string(stagenames[s]) + "_us"] = static_cast<double>(stagetimes[s].ns) / 1e3;
  state.counters["deepsky_us"] = static_cast<double>(deepskylayerstate.ns) / 1e3;
  state.counters["deepsky_cpu_us"] = static_cast<double>(deepskylayerstate.cpuns) / 1e3;
  state.counters["deepsky_objects"] = deepskylayerstate.objectscounted;
  state.counters["stars"] = starsdrawn;
  const double ms = static_cast<double>(stagetimes[stage_skyobjects].ns) / 1e6;
  if (ms > 0) state.counters["stars_per_ms"] = starsdrawn / ms;
}

// One frame per iteration: cold frames recompute the whole sky model of a freshly set scene, warm frames
// follow a frame of the same scene.
void frames(benchmark::State& state, bool cold) {
  if (!started()) {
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
    deepskylayerstate.ns = deepskylayerstate.cpuns = 0;
    deepskylayerstate.objectscounted = 0;
    headless::frame();
    allocs = heapallocations() - before;
  }
  state.counters["allocs"] = static_cast<double>(allocs);
  stagecounters(state);
  state.SetLabel(scenenames[which]);
}

void BM_FrameWarm(benchmark::State& state) { frames(state, false); }
void BM_FrameCold(benchmark::State& state) { frames(state, true); }

// Warm frames of a scene at 3840 x 2160.
void BM_Frame4K(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("no data folder");
    return;
  }
  const int which = static_cast<int>(state.range(0));
  scenewords(which);
  headless::set(scene(which, true));
  headless::frame();
  for (auto _ : state) headless::frame();
  stagecounters(state);
  state.SetLabel(std::string(scenenames[which]) + " 3840x2160");
}

// One frame per repetition; 150 repetitions give the median and p95 over 150 frames.
BENCHMARK(BM_FrameWarm)
    ->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(6)->Arg(7)->Arg(8)->Arg(9)
    ->Iterations(1)->Repetitions(150)->ReportAggregatesOnly(true)
    ->ComputeStatistics("p95", [](const std::vector<double>& v) { return chartbench::percentile(v, 0.95); })
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return chartbench::percentile(v, 0.0); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame4K)
    ->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(6)->Arg(7)->Arg(8)
    ->Iterations(1)->Repetitions(60)->ReportAggregatesOnly(true)
    ->ComputeStatistics("p95", [](const std::vector<double>& v) { return chartbench::percentile(v, 0.95); })
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return chartbench::percentile(v, 0.0); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCold)
    ->Arg(0)->Arg(1)
    ->Iterations(1)->Repetitions(100)->ReportAggregatesOnly(true)
    ->ComputeStatistics("p95", [](const std::vector<double>& v) { return chartbench::percentile(v, 0.95); })
    ->Unit(benchmark::kMillisecond);

}  // namespace
