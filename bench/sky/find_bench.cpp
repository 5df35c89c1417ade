// Finding objects by designation and by name in the generated data folder beside the executables
// (bench/sky/datafolder.h). Each iteration is one whole search; the sector of the object stays loaded after
// the first, as it does when the user searches again.
#include <benchmark/benchmark.h>

#include "bench/sky/datafolder.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/orbits.h"
#include "sky/find.h"

namespace {

// The data folder with the minor-body and satellite tables loaded too.
struct Tfinddata {
  bool ok = false;
  Tfinddata() {
    ok = skybench::datafolder().ok;
    if (!ok) return;
    loadasteroidtable();
    loadcomettable();
    loadsatellites("dati\\satellit.txt");
  }
};
Tfinddata& data() {
  static Tfinddata d;
  return d;
}

void BM_FindStar(benchmark::State& state, const char* text) {
  if (!data().ok) return state.SkipWithError("no data folder");
  Tfound f;
  for (auto _ : state) {
    if (!findstar(text, f)) return state.SkipWithError("not found");
    benchmark::DoNotOptimize(f.record.data());
  }
}
BENCHMARK_CAPTURE(BM_FindStar, hip, "HIP 32349")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindStar, sao, "SAO 151881")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindStar, hd, "HD 48915")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindStar, hr, "HR 2491")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindStar, flamsteed, "9 CMa")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindStar, bayer, "alpha CMa")->Unit(benchmark::kMicrosecond);

void BM_FindDeepsky(benchmark::State& state, const char* text) {
  if (!data().ok) return state.SkipWithError("no data folder");
  Tfound f;
  for (auto _ : state) {
    if (!finddeepsky(text, f)) return state.SkipWithError("not found");
    benchmark::DoNotOptimize(f.record.data());
  }
}
BENCHMARK_CAPTURE(BM_FindDeepsky, messier, "M 31")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindDeepsky, pgc, "PGC 2557")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindDeepsky, ugc, "UGC 454")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindDeepsky, ngc, "NGC 224")->Unit(benchmark::kMicrosecond);

// The general search for a name found only among the minor bodies (every asteroid is scored first) or
// found nowhere (every asteroid, comet and satellite scored).
void BM_FindByName(benchmark::State& state, const char* text) {
  if (!data().ok) return state.SkipWithError("no data folder");
  Tfound f;
  for (auto _ : state) benchmark::DoNotOptimize(findobjectbyname(text, f));
  state.counters["asteroids"] = static_cast<double>(asteroidlist.records.size());
  state.counters["comets"] = static_cast<double>(cometlist.records.size());
}
BENCHMARK_CAPTURE(BM_FindByName, comet, "Hale-Bopp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindByName, satellite, "ISS")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindByName, nowhere, "Qwxz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindByName, starname, "Sirius")->Unit(benchmark::kMillisecond);

// namematchscore alone over every minor body.
void BM_NameScoreAllMinorBodies(benchmark::State& state) {
  if (!data().ok) return state.SkipWithError("no data folder");
  for (auto _ : state) {
    int best = 0;
    for (const Tminorbody& b : asteroidlist.records) best += namematchscore(b.name, "bopp");
    for (const Tminorbody& b : cometlist.records) best += namematchscore(b.name, "bopp");
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_NameScoreAllMinorBodies)->Unit(benchmark::kMillisecond);

}  // namespace
