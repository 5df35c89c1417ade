// Speed of the frame rebuild (once per changed clock), the constellation lookup (identification, labels),
// Kepler's equation (ephemerides, satellites, minor bodies) and the minor-body positions (every shown body,
// every frame). Items per second = calls (or bodies) per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/core/benchsupport.h"
#include "core/base/frames.h"
#include "core/solarsystem/orbits.h"

namespace {

using corebench::kCount;
using corebench::uniform;

void BM_calcframes(benchmark::State& state) {
  const auto jds = uniform(2378496.5, 2488069.5, 1);
  std::size_t i = 0;
  for (auto _ : state) {
    calcframesfor(jds[i++ % kCount]);
    benchmark::DoNotOptimize(equatormatrix);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_calcframes);

void BM_computenutation(benchmark::State& state) {
  const auto jds = uniform(2378496.5, 2488069.5, 2);
  std::size_t i = 0;
  for (auto _ : state) {
    computenutation(jds[i++ % kCount]);
    benchmark::DoNotOptimize(nutation);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_computenutation);

void BM_constellationof(benchmark::State& state) {
  std::mt19937 random(3);
  std::normal_distribution<float> n;
  std::vector<T3fvector> directions(kCount);
  for (auto& d : directions) {
    d = T3fvector(n(random), n(random), n(random));
    normalize(d);
  }
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(constellationof(directions[i++ % kCount]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_constellationof);

// Argument: eccentricity in thousandths.
void BM_kepler(benchmark::State& state) {
  const double e = static_cast<double>(state.range(0)) / 1000;
  const auto m = uniform(-20, 20, 4);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(kepler(m[i++ % kCount], e));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_kepler)->Arg(17)->Arg(200)->Arg(900)->Arg(999);

// Shown bodies of one kind of orbit, computed with light time as the chart does. Argument: 0 asteroids
// (e < 0.3), 1 near-parabolic comets, 2 hyperbolic comets.
std::vector<Tminorbody> bodies(int family, int count) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<Tminorbody> out(static_cast<std::size_t>(count));
  for (auto& b : out) {
    b = Tminorbody{};
    b.kind = family == 0 ? minorbodyasteroid : minorbodycomet;
    b.inclination = u(random) * 0.5;
    b.node = u(random) * 6.28;
    b.perihelion = u(random) * 6.28;
    b.eccentricity = family == 0 ? u(random) * 0.3 : family == 1 ? 1 + (u(random) - 0.5) * 1e-3 : 1.1 + u(random);
    b.distance = family == 0 ? 2 + u(random) : 0.5 + u(random);
    if (family == 1 && b.eccentricity < 1) b.distance /= 1 - b.eccentricity;
    b.meananomaly = family == 0 ? u(random) * 6.28 : 0;
    b.epoch = 2460000.5 + (u(random) - 0.5) * 400;
    b.absolutemagnitude = 10;
    b.slope = 0.15f;
    b.shown = 1;
    orbitmatrix(b);
  }
  return out;
}

void BM_minorbodyposition(benchmark::State& state) {
  auto list = bodies(static_cast<int>(state.range(0)), kCount);
  skycamera.position = T3dvector(0.3, 0.4, -0.9) * metresperau;
  observer_near_flag = 1;
  std::size_t i = 0;
  for (auto _ : state) {
    Tminorbody& b = list[i++ % kCount];
    minorbodyposition(b, 2460100.5);
    benchmark::DoNotOptimize(b.position);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_minorbodyposition)->Arg(0)->Arg(1)->Arg(2);

// One frame's worth: 20000 shown asteroids (the import limit).
void BM_calcasteroids20000(benchmark::State& state) {
  situationasteroids.records = bodies(0, 20000);
  skycamera.position = T3dvector(0.3, 0.4, -0.9) * metresperau;
  observer_near_flag = 1;
  for (auto _ : state) calcasteroids(2460100.5);
  state.SetItemsProcessed(state.iterations() * 20000);
  situationasteroids.records.clear();
}
BENCHMARK(BM_calcasteroids20000)->Unit(benchmark::kMillisecond);

}  // namespace
