// Speed of the object data texts, which every open information window rebuilds after every chart frame: a star
// (a fixed direction: its rising, transit and setting in one step each), the Moon and Jupiter (moving: each event
// found by steps that recompute the sky model at trial dates), for an observer at Milan with the clock running a
// minute a frame. Items per second = rebuilt windows per second.
//   numbered cases: 1 star; 2 the Moon; 3 Jupiter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "sky/objectrecords.h"
#include "sky/records.h"
#include "tools/objectdata.h"

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr double kStart = 2460385.33333333;  // 2024 March 15, 20:00 UT

bool ready() {
  static const bool ok = loadskymodel() == 0;
  if (!ok) std::fprintf(stderr, "tables not found (loadskymodel failed)\n");
  observer_body = 3;
  observer_latitude = 45.47 * kDegree;
  observer_longitude = -9.19 * kDegree;
  observer_height = 120;
  site_changed = 1;
  chartview.field = 1.0;
  return ok;
}

Object betelgeuse() {
  Tstarrecord r;
  r.position = tofloat(polar_d(152.7 * 3.085677580666308e16, 88.7929 * kDegree, 7.4071 * kDegree));
  r.magnitude = 45;
  Object o = Object::star(-1, 0);
  encodestarrecord(r, o.record);
  o.record.resize(o.record.size() + recordpairsize);
  o.record[o.record.size() - 8] = 0xFF;
  o.record[o.record.size() - 7] = 0xFF;
  o.record[o.record.size() - 6] = 0xFF;
  o.record[o.record.size() - 5] = 0xFF;
  return o;
}

void texts(benchmark::State& state, const Object& object) {
  if (!ready()) return state.SkipWithError("tables missing");
  Tobjecttexts out;
  double jd = kStart;
  for (auto _ : state) {
    state.PauseTiming();
    currentjd = jd;
    jd += 1.0 / 1440;
    skyframe();
    state.ResumeTiming();
    objectdatatexts(object, j2000matrix, out);
    benchmark::DoNotOptimize(out.summary.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// 1. A star.
void BM_objectdatatexts_star(benchmark::State& state) { texts(state, betelgeuse()); }
// 2. The Moon.
void BM_objectdatatexts_moon(benchmark::State& state) { texts(state, Object::body(bodymoon)); }
// 3. Jupiter.
void BM_objectdatatexts_jupiter(benchmark::State& state) { texts(state, Object::body(bodyjupiter)); }

BENCHMARK(BM_objectdatatexts_star)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_objectdatatexts_moon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_objectdatatexts_jupiter)->Unit(benchmark::kMicrosecond);

}  // namespace
