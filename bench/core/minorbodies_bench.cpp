// Speed of the minor-body tables and imports: parsing one element line of each format, and loading a table
// of 10000 asteroids (start-up, situation loading). Items per second = lines or records per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/base/datafiles.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/mpcimport.h"
#include "platform/platform.h"

namespace {

const char* const kMpcorb =
    "00001    3.34  0.12 K107N 113.41048   72.58976   80.39321   10.58682  0.0791382  0.21432817   2.7653485  0 "
    "MPO110568  6063  94 1802-2006 0.61 M-v 30h MPCW       0000      (1) Ceres              20061025";
const char* const kComet =
    "0001P         2061 08  2.3518  0.571051  0.968024  112.1785   59.2781  162.1895  20260922   5.5  3.2  "
    "1P/Halley                                                MPC191592";
const char* const kAstorb =
    "     1 Ceres              E. Bowell        3.34  0.12 0.72 913.0 G?      0   0   0   0   0   0 56959 4750 "
    "19960427  80.477333  71.802404  80.659857 10.600303 0.07604100   2.76788714 19960414 2.3E-02  1.4E-04 19960416";

void BM_parseline(benchmark::State& state, int (*parse)(const char*, Tminorbody&), const char* line) {
  for (auto _ : state) {
    Tminorbody body{};
    benchmark::DoNotOptimize(parse(line, body));
    benchmark::DoNotOptimize(body);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_parseline, mpcorb, parsempcorbline, kMpcorb);
BENCHMARK_CAPTURE(BM_parseline, mpccomet, parsempccometline, kComet);
BENCHMARK_CAPTURE(BM_parseline, astorb, parseastorbline, kAstorb);

// A table of state.range(0) asteroids in a scratch program folder, loaded as at start-up.
void BM_loadasteroidtable(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quilmar-bench-minorbodies-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "dati");
  setenv("XDG_DATA_HOME", (folder / "user").c_str(), 1);
  platform::setprogramfolder(folder.string());
  cdsearch = 0;
  std::vector<Tminorbody> records(count);
  for (std::size_t i = 0; i < count; ++i) parsempcorbline(kMpcorb, records[i]);
  writeminorbodytable((folder / "dati" / "asteroid.tab").string(), minorbodyasteroid, false, Tdatetime{}, records);
  for (auto _ : state) {
    benchmark::DoNotOptimize(loadasteroidtable());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  freeminorbodies();
  platform::setprogramfolder("");
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_loadasteroidtable)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
