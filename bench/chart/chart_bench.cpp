// Chart frames at 1920 x 1080 on the data folder of the build (the full sky in a Release build):
//   Frame/wide:      Milan, the default zoom (step 12, azimuthal equidistant) with the twilight simulation on;
//   Frame/deep:      the same site, zoom step 250 (a field of 0.069 degrees);
//   Frame/negative:  the wide scene on a white background (negative mode: the filter over the whole frame).
// Each is measured cold (the first frame after the scene is set: the whole sky model recomputed) and warm
// (the frames after it); every repetition is one frame, so the median and p95 are over single frames.
// Counters: heap allocations per frame (a counting operator new of this program) and the time of the
// stages that ran (microseconds, last frame). Only the layers this build has are drawn: without the stars
// layer and the others, this is the cost of the frame pipeline itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/chart/alloccount.h"
#include "chart/painter.h"
#include "core/model/skymodel.h"
#include "tests/chart/headless/headless.h"

namespace {

bool started() {
  static const bool ok = [] {
    const std::string user = (std::filesystem::temp_directory_path() / "quilmar-chart-bench").string();
    const Tloadresult r = headless::start(headless::buildprogramfolder(), user);
    if (r.exitcode != 0) std::fprintf(stderr, "chart_bench: start-up failed (%d): %s\n", r.exitcode, r.message.c_str());
    return r.exitcode == 0;
  }();
  return ok;
}

headless::Tscene scene(int which) {
  headless::Tscene s;
  s.width = 1920;
  s.height = 1080;
  s.azimuth = 160;
  s.altitude = 40;
  s.twilight = 1;
  if (which == 1) s.zoomstep = 250;
  if (which == 2) s.background = 0xFFFFFF;
  return s;
}

const char* const scenenames[] = {"wide", "deep", "negative"};

double percentile(const std::vector<double>& v, double p) {
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  return s.empty() ? 0.0 : s[static_cast<std::size_t>(p * static_cast<double>(s.size() - 1) + 0.5)];
}

void stagecounters(benchmark::State& state) {
  for (int s : {stage_updatesky, stage_marksectors, stage_clear, stage_centrecross, stage_negative})
    if (stages[s].calls) state.counters[std::string(stages[s].name) + "_us"] = static_cast<double>(stages[s].ns) / 1e3;
}

// One frame per iteration: cold frames recompute the whole sky model of a freshly set scene, warm frames
// follow a frame of the same scene.
void frames(benchmark::State& state, bool cold) {
  if (!started()) {
    state.SkipWithError("no data folder");
    return;
  }
  const int which = static_cast<int>(state.range(0));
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
    ->Arg(0)->Arg(1)->Arg(2)
    ->Iterations(1)->Repetitions(150)->ReportAggregatesOnly(true)
    ->ComputeStatistics("p95", [](const std::vector<double>& v) { return percentile(v, 0.95); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCold)
    ->Arg(0)->Arg(1)
    ->Iterations(1)->Repetitions(100)->ReportAggregatesOnly(true)
    ->ComputeStatistics("p95", [](const std::vector<double>& v) { return percentile(v, 0.95); })
    ->Unit(benchmark::kMillisecond);

}  // namespace
