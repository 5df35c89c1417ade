// The synthetic Sun: one map of the photosphere (2048 x 1024) with the spot groups of a date, as made whenever the
// chart's date changes while the Sun is drawn close up. Arguments: the cycle phase in hundredths (38 the
// maximum, 0 the minimum). The data folder's spot images are used (the executable's folder holds "dati").
#include <benchmark/benchmark.h>

#include "raster/sunsurface.h"
#include "raster/texture.h"

namespace {

void BM_makesuntexture(benchmark::State& state) {
  Ttexture map;
  const double jd = 612 * 4017.75 + 4017.75 * static_cast<double>(state.range(0)) / 100;
  makesuntexture(map, jd);  // the one-time set-up and the turbulence field
  double step = 0;
  for (auto _ : state) {
    makesuntexture(map, jd + step);
    step += 0.001;
    benchmark::DoNotOptimize(map.pixels);
  }
  freetexture(map);
}
BENCHMARK(BM_makesuntexture)->Arg(38)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
