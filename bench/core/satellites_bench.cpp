// Cost of the satellite theories per call and of the artificial-satellite propagators.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/base/frames.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/moons.h"
#include "platform/platform.h"

namespace {

const char* const nearline1 = "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87";
const char* const nearline2 = "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518  1058";
const char* const deepline1 = "1 11801U          80230.29629788  .01431103  00000-0  14311-1       2";
const char* const deepline2 = "2 11801U 46.7916 230.4354 7318036  47.4722  10.4117  2.28537848     2";

// Dates spread over a century so that no call repeats the previous one.
double date(std::int64_t i) { return 2440000.5 + 13.7 * static_cast<double>(i % 2700); }

void BM_GalileanSatellites(benchmark::State& state) {
  T3dvector p[4], v[4];
  std::int64_t i = 0;
  for (auto _ : state) {
    galileanoffsets(date(i++), p, v);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_GalileanSatellites);

void BM_SaturnSatellites(benchmark::State& state) {
  platform::setprogramfolder(std::string(QUILMAR_BIN_DIR) + "/");
  T3dvector p[8], v[8];
  if (saturnoffsets(2451545.0, p, v) != 0) {
    state.SkipWithError(saturnserieserror().c_str());
    return;
  }
  std::int64_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(saturnoffsets(date(i++), p, v));
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_SaturnSatellites);

void BM_UranusSatellites(benchmark::State& state) {
  T3dvector p[5], v[5];
  std::int64_t i = 0;
  for (auto _ : state) {
    uranusoffsets(date(i++), p, v);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_UranusSatellites);

void BM_MarsSatellites(benchmark::State& state) {
  T3dvector p[2];
  std::int64_t i = 0;
  for (auto _ : state) {
    marsoffsets(date(i++), p);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_MarsSatellites);

void BM_NeptuneSatellites(benchmark::State& state) {
  T3dvector p[2];
  std::int64_t i = 0;
  for (auto _ : state) {
    neptuneoffsets(date(i++), p);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_NeptuneSatellites);

void BM_Sgp8(benchmark::State& state) {
  Tsatellite sat{};
  initsatellite(sat, "N", nearline1, nearline2);
  T3dvector p;
  double t = 0;
  for (auto _ : state) {
    sgp8(t, sat, sat.state.sgp8, p, nullptr);
    t += 0.37;
    if (t > 1440) t = 0;
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_Sgp8);

void BM_Sdp8(benchmark::State& state) {
  Tsatellite sat{};
  initsatellite(sat, "D", deepline1, deepline2);
  T3dvector p;
  double t = 0;
  for (auto _ : state) {
    sdp8(t, sat, sat.state.sdp8, p, nullptr);
    t += 31;  // past the 30-minute reuse of the periodic terms
    if (t > 14400) t = 0;
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_Sdp8);

void BM_ParseAndInitialise(benchmark::State& state) {
  Tsatellite sat{};
  for (auto _ : state) benchmark::DoNotOptimize(initsatellite(sat, "NAME", nearline1, nearline2));
}
BENCHMARK(BM_ParseAndInitialise);

// 1000 element sets spread over the sky: the report's near-Earth set with its node and mean anomaly
// turned (nine in ten) and its deep-space set likewise (one in ten), the mix of a typical element file.
std::vector<Tsatellite> thousandsatellites() {
  Tsatellite nearsat{}, deepsat{};
  initsatellite(nearsat, "N", nearline1, nearline2);
  initsatellite(deepsat, "D", deepline1, deepline2);
  std::vector<Tsatellite> list;
  for (int i = 0; i < 1000; ++i) {
    Tsatellite s = i % 10 == 9 ? deepsat : nearsat;
    s.xnodeo += 0.0061 * i;
    s.xmo += 0.37 * i;
    initpropagator(s);
    list.push_back(s);
  }
  return list;
}

// The sky update's cost for the satellites: every record of a 1000-satellite list per frame, the frame's
// time moving by 10 s each time (the deep-space periodic terms are then reused for 3 frames in 4).
void BM_CalcSatellite1000(benchmark::State& state) {
  std::vector<Tsatellite> list = thousandsatellites();
  const T3dvector earth(-2.6e10, 1.3e11, 5.7e10), earth1s = earth - T3dvector(29780, 0, 0);
  double jd = list[0].epoch + 1.0;
  calcframesfor(jd);
  int shadowed = 0;
  for (auto _ : state) {
    for (Tsatellite& s : list) {
      calcsatelliteat(s, jd, earth, earth1s, identitymatrix);
      shadowed += s.inshadow;
    }
    jd += 10.0 / 86400;
  }
  benchmark::DoNotOptimize(shadowed);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CalcSatellite1000)->Unit(benchmark::kMicrosecond);

}  // namespace
