// Pieces every chart benchmark shares: the headless chart on the build's data folder, started once for each
// benchmark file, and the percentile of the repetitions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/chart/headless/headless.h"

namespace chartbench {

// Starts the chart with per-user folders named after `tag` and the build the first time a benchmark of that tag asks
// (each file's benchmarks thus begin on a freshly started chart, whatever ran before them); true when the
// start-up succeeded. A failure is said on stderr once.
inline bool started(const std::string& tag) {
  static std::map<std::string, bool> done;
  if (const auto it = done.find(tag); it != done.end()) return it->second;
  const std::string user = headless::builduserfolder(tag + "-bench");
  const Tloadresult r = headless::start(headless::buildprogramfolder(), user);
  if (r.exitcode != 0)
    std::fprintf(stderr, "%s bench: start-up failed (%d): %s\n", tag.c_str(), r.exitcode, r.message.c_str());
  return done[tag] = r.exitcode == 0;
}

// The whole sky: the fisheye projection looking at the zenith at the widest field (scene C of chart_bench).
inline headless::Tscene wholesky(headless::Tscene s = {}) {
  s.zoomstep = 0;
  s.projection = 2;
  s.azimuth = 0;
  s.altitude = 90;
  return s;
}

// The p-quantile (0..1) of the values, the nearest rank; 0 for none.
inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace chartbench
