// The horizon file reader's fuzz body, shared by the libFuzzer target and the replay test: decoding never reads
// outside the input; an accepted file gives points inside the editor's panel, in ascending azimuth with no two
// of one azimuth, which the editor's line (no int overflow at the panel's edges) and the chart's profile (of a
// size that the points' swings do not set) take as they are; written back, the points read back the same.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "annotations/horizonfile.h"
#include "chart/layers/horizon.h"
#include "tests/fuzzcheck.h"

namespace horizonfilefuzz {

inline void horizonfile(const std::uint8_t* data, std::size_t size) {
  std::vector<Thorizonpoint> points{{1, 2}};
  const Thorizonfileerror e = decodehorizonfile(data, size, points);
  if (e != Thorizonfileerror::none) {
    FUZZCHECK(points.size() == 1 && points[0].azimuth == 1 && points[0].zenith == 2);
    return;
  }
  FUZZCHECK(points.size() <= static_cast<std::size_t>(horizonpanelwidth));
  for (std::size_t i = 0; i < points.size(); ++i) {
    FUZZCHECK(points[i].azimuth >= 0 && points[i].azimuth < horizonpanelwidth);
    FUZZCHECK(points[i].zenith >= 0 && points[i].zenith <= horizonpanelheight);
    if (i > 0) FUZZCHECK(points[i].azimuth > points[i - 1].azimuth);
  }
  const std::vector<Thorizonpoint> line = horizonpolyline(points);
  FUZZCHECK(line.size() >= 2);
  const std::vector<std::uint8_t> again = encodehorizonfile(points);
  std::vector<Thorizonpoint> back;
  FUZZCHECK(decodehorizonfile(again.data(), again.size(), back) == Thorizonfileerror::none);
  FUZZCHECK(back.size() == points.size());
  for (std::size_t i = 0; i < back.size(); ++i)
    FUZZCHECK(back[i].azimuth == points[i].azimuth && back[i].zenith == points[i].zenith);
  // The chart's profile of the points.
  sethorizonpoints(points);
  FUZZCHECK(horizonprofile.size() <= points.size() + static_cast<std::size_t>(horizonprofilestepsmax) + 361);
  for (const Thorizonnode& n : horizonprofile) FUZZCHECK(std::isfinite(n.altitude) && std::isfinite(n.azimuth));
  FUZZCHECK(std::isfinite(horizonaltitude(1.0)));
  sethorizonpoints({});
}

}  // namespace horizonfilefuzz
