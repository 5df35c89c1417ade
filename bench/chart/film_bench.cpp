// A film of the chart as the film export writes it: 10 s at 25 frames per second (250 frames) of 1280 x 720
// pixels of an animated sky over Milan (the view turns 0.4 degrees and the clock runs 1 minute per frame).
// Each frame is painted, its edges blacked and its rows reversed as the export does, and written as a
// Motion-JPEG (quality 90) or uncompressed frame. Counter: frames written per second (goal: at least 60, faster
// than the film plays). Run alone (--benchmark_filter=Film): it starts the chart itself.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/chart/benchsupport.h"
#include "raster/export.h"
#include "raster/framebuffer.h"
#include "tests/chart/headless/headless.h"

namespace {

namespace fs = std::filesystem;

void BM_Film(benchmark::State& state) {
  if (!chartbench::started("film")) {
    state.SkipWithError("no data folder");
    return;
  }
  headless::useplotstars(true);
  const Tavicompression compression{state.range(0) == 0 ? Tavicodec::mjpeg : Tavicodec::dib, 90};
  constexpr int width = 1280, height = 720, fps = 25, frames = 250;
  const std::string path = (fs::temp_directory_path() / "quilmar-film-bench.avi").string();
  std::vector<std::uint8_t> row;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    Taviwriter writer;
    headless::Tscene scene;
    scene.width = width;
    scene.height = height;
    headless::set(scene);
    backbufferheader.biHeight = height;
    if (createavi(writer, path, backbufferheader, fps, compression) != Tavifailure::none) {
      state.SkipWithError("cannot create the film");
      return;
    }
    for (int k = 0; k < frames; ++k) {
      scene.azimuth = 180.0 + 0.4 * k;
      scene.minute = k % 60;
      scene.hour = 21 + k / 60;
      headless::set(scene);
      backbufferheader.biHeight = height;
      headless::frame();
      prepareaviframe(row);
      if (writeaviframe(writer, rasterstate.bits, backbufferheader) != Tavifailure::none) {
        state.SkipWithError("frame not written");
        return;
      }
    }
    closeavi(writer);
    bytes = static_cast<std::int64_t>(fs::file_size(path));
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
  state.counters["film_MB"] = static_cast<double>(bytes) / 1e6;
  fs::remove(path);
}

}  // namespace

// 0: Motion-JPEG, 1: uncompressed.
BENCHMARK(BM_Film)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
