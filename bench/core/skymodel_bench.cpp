// Speed of the sky update: the full recomputation (a new date every call) and the per-frame path alone (a
// still frame: the view steps and the scene placements), for an observer at Milan with the Moon locked in the
// view. Items per second = frames per second. Also the shadow cones the painter computes per frame.
//   numbered cases: 1 full recomputation, every satellite group visible; 2 full recomputation, default field;
//   3 still frame; 4 shadow cones.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "bench/core/benchsupport.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "core/solarsystem/moons.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"

namespace {

using corebench::kCount;
using corebench::dates;
constexpr double kDegree = 0.017453292519943295;

bool ready(double field) {
  static const bool ok = loadskymodel() == 0;
  if (!ok) std::fprintf(stderr, "tables not found (loadskymodel failed)\n");
  observer_body = 3;
  observer_latitude = 45.47 * kDegree;
  observer_longitude = -9.19 * kDegree;
  observer_height = 120;
  pointing_mode = 3;
  orientation_mode = 1;
  locked_object = Object::body(bodymoon);
  chartview.field = field;
  return ok;
}

void fullrecompute(benchmark::State& state, double field) {
  if (!ready(field)) return state.SkipWithError("tables missing");
  const auto jds = dates(3);
  std::size_t i = 0;
  for (auto _ : state) {
    currentjd = jds[i++ % jds.size()];
    skyframe();
    benchmark::DoNotOptimize(aberrationvector);
  }
  state.SetItemsProcessed(state.iterations());
}

// 1. A new date every frame, a field so narrow that every satellite group is computed.
void BM_updatesky_full_allsatellites(benchmark::State& state) { fullrecompute(state, 1e-9); }
// 2. A new date every frame, a 60-degree field (no satellite group but Charon's).
void BM_updatesky_full(benchmark::State& state) { fullrecompute(state, 60 * kDegree); }

// 3. The same date, site and zoom every frame: only the view steps and the scene placements.
void BM_updatesky_stillframe(benchmark::State& state) {
  if (!ready(60 * kDegree)) return state.SkipWithError("tables missing");
  currentjd = 2460000.3;
  skyframe();
  for (auto _ : state) {
    skyframe();
    benchmark::DoNotOptimize(skycamera.view);
  }
  state.SetItemsProcessed(state.iterations());
}

// 4. The painter's shadow cones and shadow frames of one frame.
void BM_calcshadowcones(benchmark::State& state) {
  if (!ready(60 * kDegree)) return state.SkipWithError("tables missing");
  currentjd = 2460000.3;
  skyframe();
  for (auto _ : state) {
    calcshadowcones();
    benchmark::DoNotOptimize(earthshadow);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_updatesky_full_allsatellites);
BENCHMARK(BM_updatesky_full);
BENCHMARK(BM_updatesky_stillframe);
BENCHMARK(BM_calcshadowcones);

}  // namespace
