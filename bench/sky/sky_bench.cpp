// Sky module benchmarks: sector loading throughput, the visibility marking, the record walk and the data
// writer. Build in Release: cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/base/datafiles.h"
#include "core/base/projection.h"
#include "datagen/sky/skywriter.h"
#include "platform/platform.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "sky/visibility.h"

namespace {

namespace fs = std::filesystem;
constexpr double kDeg = std::numbers::pi / 180.0;

// A catalogue-like star: proper motion, spectrum, HD number, Tycho identifier and colour index (42 bytes),
// a proper name for one star in 500. Magnitudes spread like a real catalogue: most stars faint.
std::vector<Tstarrecord> makestars(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g;
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<Tstarrecord> stars(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Tstarrecord& s = stars[static_cast<std::size_t>(i)];
    T3dvector d{g(rng), g(rng), g(rng)};
    d.Normalize();
    d *= usnodistance;
    s.position = {static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)};
    s.magnitude = static_cast<std::int16_t>(1250 - 150 * std::log(1 / (u(rng) + 1e-9)));  // up to 12.5
    s.mask = (1u << star_propermotion) | (1u << star_spectrum) | (1u << star_hd) | (1u << star_gsctycho) |
             (1u << star_colourindex) | (1u << star_tychoflag);
    if (i % 500 == 0) {
      s.mask |= 1u << star_propername;
      s.propername = "Nome";
    }
    s.propermotion = {1e9f, -2e9f, 5e8f};
    s.spectrum = static_cast<std::uint16_t>(rng() % spectraltypecount);
    s.hd = static_cast<std::int32_t>(rng() % 360000);
    s.gsctycho = static_cast<std::uint32_t>(rng());
    s.colourindex = static_cast<std::int16_t>(rng() % 200);
  }
  return stars;
}

// A data folder with a sky of 300,000 stars, written once and loaded into the store.
struct Tbenchsky {
  fs::path root;
  std::int64_t starbytes = 0;
  Tbenchsky() {
    root = fs::temp_directory_path() / ("quilmar-sky-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "prog" / "dati");
    platform::setprogramfolder((root / "prog").string() + "/");
    setenv("XDG_DATA_HOME", (root / "user").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    cdsearch = 0;
    Tskywritereport report;
    writeskyfiles((root / "prog" / "dati").string() + "/", makestars(300000, 1), {}, &report);
    for (std::int64_t b : report.starfilebytes) starbytes += b;
    sectormemorybudget = 1u << 30;
    loadsectorstore();
  }
  ~Tbenchsky() {
    freesectorstore();
    fs::remove_all(root);
  }
};
Tbenchsky& sky() {
  static Tbenchsky s;
  return s;
}

// Every sector loaded to level 19 from the band files and unloaded again.
void BM_SectorLoadAll(benchmark::State& state) {
  sky();
  for (auto _ : state) {
    for (int s = 0; s < sectorcount; ++s) ensuresector(s, 19, 0);
    benchmark::DoNotOptimize(sectorstore.totalstarbytes);
    state.PauseTiming();
    unloadsectors();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * sky().starbytes);
}
BENCHMARK(BM_SectorLoadAll)->Unit(benchmark::kMillisecond);

// Incremental growth: level 8, then level 19 (only the missing bytes are read).
void BM_SectorLoadInTwoSteps(benchmark::State& state) {
  sky();
  for (auto _ : state) {
    for (int s = 0; s < sectorcount; ++s) ensuresector(s, 8, 0);
    for (int s = 0; s < sectorcount; ++s) ensuresector(s, 19, 0);
    state.PauseTiming();
    unloadsectors();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * sky().starbytes);
}
BENCHMARK(BM_SectorLoadInTwoSteps)->Unit(benchmark::kMillisecond);

// Baseline: the same bytes read with plain fread from the band files.
void BM_BandFilesFreadBaseline(benchmark::State& state) {
  sky();
  std::vector<std::uint8_t> buffer(1 << 20);
  for (auto _ : state) {
    for (const char* name : sectorstarfiles) {
      std::FILE* f = opendatafile(name, "rb");
      while (std::fread(buffer.data(), 1, buffer.size(), f) == buffer.size()) {
      }
      std::fclose(f);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * sky().starbytes);
}
BENCHMARK(BM_BandFilesFreadBaseline)->Unit(benchmark::kMillisecond);

// Walk of every loaded record (what each layer does per frame).
void BM_RecordWalk(benchmark::State& state) {
  sky();
  for (int s = 0; s < sectorcount; ++s) ensuresector(s, 19, 0);
  std::int64_t records = 0;
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (int s = 0; s < sectorcount; ++s) {
      const auto block = sectorstars(s);
      const std::uint8_t* end = block.data() + block.size();
      for (const std::uint8_t* p = block.data(); p != nullptr && p < end; p = starfieldptr(p, 32, end)) {
        sum += starrecordmagnitude(p);
        ++records;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(records);
  unloadsectors();
}
BENCHMARK(BM_RecordWalk)->Unit(benchmark::kMillisecond);

// marksectorsinview for a full-sky view (stereographic, 200 degrees across) and for narrow fields,
// all five depths in use.
void BM_MarkSectorsInView(benchmark::State& state) {
  sky();
  const int kind = static_cast<int>(state.range(0));
  const double halfwidth = static_cast<double>(state.range(1)) * kDeg;
  projectionkind = kind;
  const double plane = kind == stereographic ? 2 * std::tan(halfwidth / 2) : std::tan(halfwidth);
  const double scale = 600 / plane;
  chartview = {600, 400, scale, scale, 1 / scale, 1 / scale, 600 / scale, 400 / scale, 2 * halfwidth};
  initprojection();
  star_limit_mag = 1500;
  const T3x3matrix view = {1, 0, 0, 0, 0.8, -0.6, 0, 0.6, 0.8};
  for (auto _ : state) {
    marksectorsinview(view, {1e-4, 0, 0});
    benchmark::DoNotOptimize(sectorstore.headers[1700].visible);
  }
  int marked = 0;
  for (int s = 1700; s < sectorcount; ++s) marked += sectorstore.headers[s].visible;
  state.counters["depth4_marked"] = marked;
}
BENCHMARK(BM_MarkSectorsInView)
    ->Args({stereographic, 100})
    ->Args({gnomonic, 45})
    ->Args({gnomonic, 5})
    ->Args({gnomonic, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_MarkSectorsNear(benchmark::State& state) {
  sky();
  for (auto _ : state) {
    marksectorsnear({0.3f, 0.5f, 0.812404f}, true);
    benchmark::DoNotOptimize(sectornearflags.data());
  }
}
BENCHMARK(BM_MarkSectorsNear)->Unit(benchmark::kMicrosecond);

// The writer over catalogues of n stars: placement, sorting, encoding, files.
void BM_WriteSky(benchmark::State& state) {
  const std::vector<Tstarrecord> stars = makestars(static_cast<int>(state.range(0)), 2);
  const fs::path folder = fs::temp_directory_path() / ("quilmar-sky-write-" + std::to_string(::getpid()));
  for (auto _ : state) writeskyfiles(folder.string() + "/", stars, {});
  fs::remove_all(folder);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteSky)->Arg(60000)->Arg(600000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
