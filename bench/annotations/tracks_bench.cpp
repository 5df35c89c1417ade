// Object tracks on the started chart (Milan, 2025-01-15 21:00 UTC, the default settings of a first start):
//   TrackMoon: a track of the Moon of 1,000 points (step 1 h over 998 h), every sample recomputing the part of
//   the sky model the Moon's place needs (the frames, the Earth, the Sun, the Moon with its light time); the
//   target is 50 ms.
//   TrackMoonWholeModel: the same track with the whole sky model at every sample, for comparison.
//   DrawTracks: the tracks layer drawing ten such tracks into a 1920 x 1080 frame buffer.
#include <benchmark/benchmark.h>

#include "annotations/tracks.h"
#include "bench/chart/benchsupport.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/bodies.h"
#include "tests/chart/headless/headless.h"

namespace {

Ttrackparameters moontrack() {
  Ttrackparameters p;
  p.steptext = "1 h";
  p.periodtext = "998 h";  // 998 steps: 1,000 samples
  p.labelinterval = 24;
  p.labels[3] = 1;
  checktrackparameters(p);
  return p;
}

void scene() {
  headless::Tscene s;
  s.width = 1920;
  s.height = 1080;
  s.azimuth = 160;
  s.altitude = 40;
  headless::set(s);
  headless::frame();
}

void BM_TrackMoon(benchmark::State& state) {
  if (!chartbench::started("tracks")) {
    state.SkipWithError("no data folder");
    return;
  }
  scene();
  const Ttrackparameters p = moontrack();
  std::size_t points = 0;
  for (auto _ : state) {
    cleartracks();
    computetrack(Object::body(bodymoon), p);
    points = tracks.empty() ? 0 : tracks[0].points.size();
  }
  state.counters["points"] = static_cast<double>(points);
  cleartracks();
}
BENCHMARK(BM_TrackMoon)->Unit(benchmark::kMillisecond);

void BM_TrackMoonWholeModel(benchmark::State& state) {
  if (!chartbench::started("tracks")) {
    state.SkipWithError("no data folder");
    return;
  }
  scene();
  const Ttrackparameters p = moontrack();
  trackbodyupdate = nullptr;
  for (auto _ : state) {
    cleartracks();
    computetrack(Object::body(bodymoon), p);
  }
  trackbodyupdate = updateskyforbody;
  cleartracks();
}
BENCHMARK(BM_TrackMoonWholeModel)->Unit(benchmark::kMillisecond);

void BM_DrawTracks(benchmark::State& state) {
  if (!chartbench::started("tracks")) {
    state.SkipWithError("no data folder");
    return;
  }
  scene();
  cleartracks();
  computetrack(Object::body(bodymoon), moontrack());
  for (int k = 0; k < 9; ++k) tracks.push_back(tracks[0]);
  for (auto _ : state) drawtracks();
  cleartracks();
}
BENCHMARK(BM_DrawTracks)->Unit(benchmark::kMillisecond);

}  // namespace
