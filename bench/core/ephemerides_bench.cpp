// Speed of the solar-system update (every frame whose clock changed), one planetary series, the geocentric
// Moon and its orientation. Items per second = calls per second. Dates vary per call so that the
// barycentre and the Moon, which are kept per date, are recomputed every time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "bench/core/benchsupport.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"

namespace {

using corebench::kCount;
using corebench::dates;

bool loaded() {
  static const bool ok = [] {
    const Tstatus series = loadephemerides(), terms = loadrotationterms();
    if (!series.ok() || !terms.ok())
      std::fprintf(stderr, "tables not found: %s %s\n", series.message.c_str(), terms.message.c_str());
    return series.ok() && terms.ok();
  }();
  return ok;
}

// The whole table for one date: bodies 0-10 and the barycentre, the five satellite groups (a field so narrow
// that every group's details are visible) and Charon. Frames as the sky update leaves them.
void BM_updatesolarsystem(benchmark::State& state) {
  if (!loaded()) return state.SkipWithError("tables missing");
  const auto jds = dates(1);
  calcframesfor(2451545.0);
  chartview.field = 1e-9;
  std::size_t i = 0;
  for (auto _ : state) {
    updatesolarsystem(jds[i++ % kCount]);
    benchmark::DoNotOptimize(bodytable[bodymoon].position->x);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_updatesolarsystem);

// One planet with its velocity, as updatebody evaluates it. Argument: row 1 (Mercury) to 9 (Pluto).
void BM_seriesplanet(benchmark::State& state) {
  if (!loaded()) return state.SkipWithError("tables missing");
  static const Tseries* const tables[10] = {nullptr,        &mercuryseries, &venusseries,  nullptr,
                                            &marsseries,    &jupiterseries, &saturnseries, &uranusseries,
                                            &neptuneseries, &plutoseries};
  const Tseries& table = *tables[state.range(0)];
  const auto jds = dates(2);
  std::size_t i = 0;
  T3dvector p, v;
  for (auto _ : state) {
    seriesplanet(jds[i++ % kCount], table, p, &v);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(v);
  }
  state.SetLabel(bodyfixednames[state.range(0)]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_seriesplanet)->DenseRange(1, 2)->DenseRange(4, 9);

// The barycentre series (integer table over the mean arguments).
void BM_seriesmeanlongitude(benchmark::State& state) {
  if (!loaded()) return state.SkipWithError("tables missing");
  const auto jds = dates(3);
  std::size_t i = 0;
  T3dvector p, v;
  for (auto _ : state) {
    seriesmeanlongitude(jds[i++ % kCount], embseries, p, 3, &v);
    benchmark::DoNotOptimize(p);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_seriesmeanlongitude);

void BM_moongeocentric(benchmark::State& state) {
  if (!loaded()) return state.SkipWithError("tables missing");
  const auto jds = dates(4);
  std::size_t i = 0;
  T3dvector p, v;
  for (auto _ : state) {
    moongeocentric(jds[i++ % kCount], p, &v);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_moongeocentric);

void BM_moonorientation(benchmark::State& state) {
  if (!loaded()) return state.SkipWithError("tables missing");
  const auto jds = dates(5);
  calcframesfor(2451545.0);
  std::size_t i = 0;
  T3x3matrix m, rate;
  for (auto _ : state) {
    moonorientation(jds[i++ % kCount], m, &rate);
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_moonorientation);

void BM_siderealtime(benchmark::State& state) {
  const auto jds = dates(6);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(siderealtime(jds[i++ % kCount]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_siderealtime);

}  // namespace
