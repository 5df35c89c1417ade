// Speed of the eclipse engines on the sky model.
//   1 every solar eclipse of 1000 years (1500-2499)      2 every lunar eclipse of the same years
//   3 the contacts of one lunar eclipse                   4 the local maximum at one place (cache filled)
//   5 the cache of a solar eclipse record (64 positions)
//   6 the contours of the solar map of 2017-08-21 on a map of 720 x 360 (the smallest Earth picture)
//   7 the visibility stipple of a lunar eclipse map of 2880 x 1440 (the largest)
// Items per second: eclipses found (1, 2), calls (3 to 5), places computed (6), pixels (7).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "core/solarsystem/ephemerides.h"
#include "eclipses/contour.h"
#include "eclipses/earthmap.h"
#include "eclipses/lunar.h"
#include "eclipses/solar.h"

namespace {

bool ready() {
  static const bool ok = [] {
    const Tstatus series = loadephemerides();
    if (!series.ok()) std::fprintf(stderr, "tables not found: %s\n", series.message.c_str());
    return series.ok();
  }();
  return ok;
}

// 1.
void BM_findsolareclipses_1000years(benchmark::State& state) {
  if (!ready()) return state.SkipWithError("tables missing");
  std::size_t found = 0;
  for (auto _ : state) {
    const TSolarEclipselist list = findsolareclipses(1500, 2499);
    found += list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(found));
}

// 2.
void BM_findlunareclipses_1000years(benchmark::State& state) {
  if (!ready()) return state.SkipWithError("tables missing");
  std::size_t found = 0;
  for (auto _ : state) {
    const TMoonEclipselist list = findlunareclipses(1500, 2499, false);
    found += list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(found));
}

// 3. The total eclipse of 2019-01-21.
void BM_lunareclipsecontacts(benchmark::State& state) {
  if (!ready()) return state.SkipWithError("tables missing");
  for (auto _ : state) {
    int type;
    double p1, u1, u2, u3, u4, p4, penumbral, umbral;
    benchmark::DoNotOptimize(
        lunareclipsecontacts(2458504.7177, type, p1, u1, u2, u3, u4, p4, penumbral, umbral));
  }
  state.SetItemsProcessed(state.iterations());
}

// 4. The total eclipse of 2017-08-21 seen from Nashville (Earth-fixed, metres).
void BM_localeclipsemaximum(benchmark::State& state) {
  if (!ready()) return state.SkipWithError("tables missing");
  TSolarEclipse e;
  e.jd = 2457987.2685;
  e.type = solartotal;
  // 36.16 N, 86.78 W on a sphere of 6371 km: the bench needs a place in the path, not the ellipsoid.
  const double lat = 36.16 * 0.017453292519943295, lon = -86.78 * 0.017453292519943295;
  const T3dvector site(6371e3 * std::cos(lat) * std::cos(lon), 6371e3 * std::sin(lat),
                       6371e3 * std::cos(lat) * std::sin(lon));
  for (auto _ : state) {
    int central;
    double time;
    benchmark::DoNotOptimize(localeclipsemaximum(e, site, central, time));
  }
  state.SetItemsProcessed(state.iterations());
}

// 5.
void BM_solareclipsecache(benchmark::State& state) {
  if (!ready()) return state.SkipWithError("tables missing");
  for (auto _ : state) {
    TSolarEclipse e;
    e.jd = 2457987.2685;
    T3dvector sun, moon;
    T3x3matrix r;
    e.PositionsAt(e.jd, sun, moon, r);
    benchmark::DoNotOptimize(moon);
  }
  state.SetItemsProcessed(state.iterations());
}

// 6.
void BM_solarmapoverlay(benchmark::State& state) {
  if (!ready()) return state.SkipWithError("tables missing");
  long places = 0;
  for (auto _ : state) {
    TSolarEclipse e;
    e.jd = 2457987.2685;
    e.type = solartotal;
    Tsolaroverlay overlay(e, 720, 360);
    overlay.compute();
    places += overlay.places();
    benchmark::DoNotOptimize(overlay.tracer().mask().data());
  }
  state.SetItemsProcessed(places);
}

// 7.
void BM_visibilitystipple(benchmark::State& state) {
  const T3dvector p1(0.6, 0.3, 0.74), p4(0.2, 0.31, 0.93);
  for (auto _ : state) {
    const std::vector<std::uint8_t> black = visibilitystipple(2880, 1440, p1, p4);
    benchmark::DoNotOptimize(black.data());
  }
  state.SetItemsProcessed(state.iterations() * 2880 * 1440);
}

BENCHMARK(BM_findsolareclipses_1000years)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_findlunareclipses_1000years)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_lunareclipsecontacts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_localeclipsemaximum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_solareclipsecache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_solarmapoverlay)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_visibilitystipple)->Unit(benchmark::kMillisecond);

}  // namespace
