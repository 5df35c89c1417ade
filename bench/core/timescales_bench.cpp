// Speed of the calendar and time-scale conversions the painter and the almanac tools call per frame and
// per step. Items per second = conversions per second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/base/calendar.h"
#include "core/base/timescales.h"

namespace {

constexpr int kCount = 4096;

// Julian days spread over 1800..2100 (fixed seed).
std::vector<double> julianDays() {
  std::mt19937 random(42);
  std::uniform_real_distribution<double> jd(2378496.5, 2488069.5);
  std::vector<double> out(kCount);
  for (auto& v : out) v = jd(random);
  return out;
}

std::vector<Tdatetime> dates() {
  std::vector<Tdatetime> out(kCount);
  const auto jds = julianDays();
  for (int i = 0; i < kCount; ++i) jdtodate(out[i], jds[i]);
  return out;
}

void BM_datetojd(benchmark::State& state) {
  const auto in = dates();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(datetojd(in[i]));
    i = (i + 1) % in.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_datetojd);

void BM_jdtodate(benchmark::State& state) {
  const auto in = julianDays();
  Tdatetime d;
  std::size_t i = 0;
  for (auto _ : state) {
    jdtodate(d, in[i]);
    benchmark::DoNotOptimize(d);
    i = (i + 1) % in.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_jdtodate);

void BM_utctott(benchmark::State& state) {
  const auto in = dates();
  Tdatetime tt;
  std::size_t i = 0;
  for (auto _ : state) {
    utctott(tt, in[i]);
    benchmark::DoNotOptimize(tt);
    i = (i + 1) % in.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_utctott);

void BM_tttoutc(benchmark::State& state) {
  const auto in = dates();
  Tdatetime utc;
  std::size_t i = 0;
  for (auto _ : state) {
    tttoutc(utc, in[i]);
    benchmark::DoNotOptimize(utc);
    i = (i + 1) % in.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_tttoutc);

// Delta T at random years (the search starts far from the last row) and at a slowly moving year (an
// animation: the last row's neighbourhood).
void BM_deltat_random(benchmark::State& state) {
  const auto in = julianDays();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(deltat(decimalyear(in[i])));
    i = (i + 1) % in.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_deltat_random);

void BM_deltat_stepping(benchmark::State& state) {
  double year = 1900.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(deltat(year));
    year += 1.0 / 365.25;
    if (year > 2020.0) year = 1900.0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_deltat_stepping);

}  // namespace
