// Throughput of the projection family and the clip codes, per projection, over a fixed set of view-space
// directions spread over the front hemisphere (the case of every star and vertex of a frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/base/projection.h"
#include "core/base/refraction.h"

namespace {

constexpr int pointcount = 4096;

struct Tpoints {
  std::vector<T3dvector> d;
  std::vector<T3fvector> f;
};

const Tpoints& points() {
  static const Tpoints p = [] {
    Tpoints q;
    std::mt19937 random(12345);  // fixed seed: the same directions in every run
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    while (static_cast<int>(q.d.size()) < pointcount) {
      const T3dvector v(uniform(random), uniform(random), std::fabs(uniform(random)));
      const double n = length(v);
      if (n < 0.1 || n > 1.0) continue;
      q.d.push_back(v);
      q.f.emplace_back(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
    }
    return q;
  }();
  return p;
}

// A 1280 x 800 chart with a 90 deg field across its width.
void setup(int kind) {
  projectionkind = kind;
  chartview.cx = 640;
  chartview.cy = 400;
  chartview.sx = chartview.sy = 640.0;
  chartview.ux = chartview.uy = 1.0 / 640.0;
  chartview.hx = 1.0;
  chartview.hy = 400.0 / 640.0;
  initprojection();
}

void BM_project(benchmark::State& state) {
  setup(static_cast<int>(state.range(0)));
  const auto& p = points().d;
  for (auto _ : state)
    for (const T3dvector& v : p) benchmark::DoNotOptimize(project(v.x, v.y, v.z));
  state.SetItemsProcessed(state.iterations() * pointcount);
}

void BM_projectd(benchmark::State& state) {
  setup(static_cast<int>(state.range(0)));
  const auto& p = points().d;
  for (auto _ : state)
    for (const T3dvector& v : p) benchmark::DoNotOptimize(projectd(v.x, v.y, v.z));
  state.SetItemsProcessed(state.iterations() * pointcount);
}

void BM_projectf(benchmark::State& state) {
  setup(static_cast<int>(state.range(0)));
  const auto& p = points().f;
  for (auto _ : state)
    for (const T3fvector& v : p) benchmark::DoNotOptimize(projectf(v.x, v.y, v.z));
  state.SetItemsProcessed(state.iterations() * pointcount);
}

void BM_unproject(benchmark::State& state) {
  setup(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (int i = 0; i < pointcount; ++i) benchmark::DoNotOptimize(unproject(i % 1280, (i * 7) % 800));
  state.SetItemsProcessed(state.iterations() * pointcount);
}

void BM_clipcode(benchmark::State& state) {
  setup(static_cast<int>(state.range(0)));
  const auto& p = points().d;
  for (auto _ : state) {
    int all = 0;
    for (const T3dvector& v : p) {
      int code = 0;
      clipcode(v.x, v.y, v.z, code);
      all += code;
    }
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations() * pointcount);
}

void BM_clipcodef(benchmark::State& state) {
  setup(static_cast<int>(state.range(0)));
  const auto& p = points().f;
  for (auto _ : state) {
    int all = 0;
    for (const T3fvector& v : p) {
      int code = 0;
      clipcodef(v.x, v.y, v.z, code);
      all += code;
    }
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations() * pointcount);
}

void BM_clipcodeb(benchmark::State& state) {
  setup(static_cast<int>(state.range(0)));
  const auto& p = points().d;
  for (auto _ : state) {
    int all = 0;
    for (const T3dvector& v : p) {
      std::uint8_t code = 0;
      clipcodeb(v.x, v.y, v.z, code);
      all += code;
    }
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations() * pointcount);
}

// Baseline: the bare gnomonic arithmetic inlined, no call and no dispatch.
void BM_baseline_inline_gnomonic(benchmark::State& state) {
  setup(0);
  const auto& p = points().d;
  for (auto _ : state)
    for (const T3dvector& v : p) {
      const double w = 1.0 / v.z;
      benchmark::DoNotOptimize(chartview.cx + v.x * w * chartview.sx);
      benchmark::DoNotOptimize(chartview.cy - v.y * w * chartview.sy);
    }
  state.SetItemsProcessed(state.iterations() * pointcount);
}

void BM_initprojection(benchmark::State& state) {
  setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    initprojection();
    benchmark::DoNotOptimize(frontlimit);
  }
}

void BM_refract(benchmark::State& state) {
  buildrefractiontables();
  const auto& p = points().d;
  for (auto _ : state)
    for (const T3dvector& v : p) benchmark::DoNotOptimize(refract(v.y));
  state.SetItemsProcessed(state.iterations() * pointcount);
}

void BM_buildrefractiontables(benchmark::State& state) {
  for (auto _ : state) {
    freerefractiontables();
    benchmark::DoNotOptimize(buildrefractiontables());
  }
}

}  // namespace

// Argument: 0 gnomonic, 1 stereographic, 2 azimuthal equidistant, 3 orthographic.
BENCHMARK(BM_project)->DenseRange(0, 3);
BENCHMARK(BM_projectd)->DenseRange(0, 3);
BENCHMARK(BM_projectf)->DenseRange(0, 3);
BENCHMARK(BM_unproject)->DenseRange(0, 3);
BENCHMARK(BM_clipcode)->DenseRange(0, 3);
BENCHMARK(BM_clipcodef)->DenseRange(0, 3);
BENCHMARK(BM_clipcodeb)->DenseRange(0, 3);
BENCHMARK(BM_baseline_inline_gnomonic);
BENCHMARK(BM_initprojection)->DenseRange(0, 3);
BENCHMARK(BM_refract);
BENCHMARK(BM_buildrefractiontables)->Unit(benchmark::kMillisecond);
