// Small skies for the chart layers' tests: star and deep-sky records put straight into the sector store, and
// the view they are seen in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "chart/view/camera.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "sky/visibility.h"

namespace charttest {

constexpr double lightyear = 9.4607304725808e15;  // metres

// A star record in the direction (x, y, 1) of the view (camera at the origin looking along +z), 10 light
// years away.
inline Tstarrecord stardirection(double x, double y, int magnitude) {
  Tstarrecord r;
  T3dvector d(x, y, 1.0);
  normalize(d);
  d *= 10 * lightyear;
  r.position = tofloat(d);
  r.magnitude = static_cast<std::int16_t>(magnitude);
  return r;
}

// The view of the small skies: a gnomonic field of 0.1 (half extent of the wider side) from the origin along
// +z, stars to magnitude 6.00, at J2000.0 with no aberration, the observer near the Sun, root sectors only.
inline void smallskyview() {
  deepestsectordepth = 0;
  chartview.field = 0.1;
  setchartgeometry();
  initprojection();
  star_limit_mag = 600;
  currentjd = 2451545.0;
  days_since_j2000 = 0;
  aberrationvector = {0, 0, 0};
  observer_far = 0;
}

// The records encoded one after the other into `bytes`; the byte offset of each.
template <typename Record>
std::vector<int> encoderecords(const std::vector<Record>& records, std::vector<std::uint8_t>& bytes,
                               int (*encode)(const Record&, std::vector<std::uint8_t>&)) {
  std::vector<int> offsets;
  for (const Record& r : records) {
    offsets.push_back(static_cast<int>(bytes.size()));
    EXPECT_GT(encode(r, bytes), 0);
  }
  return offsets;
}

// The bytes as sector s's whole block of one kind (every level holds all of it); the sector marked in view.
inline void putblock(const std::vector<std::uint8_t>& bytes, Tsectorbuffer& data, std::int32_t& total,
                     std::int32_t& level, std::int32_t (&levelbytes)[sectorlevelcount], Tsectorheader& header) {
  ASSERT_TRUE(data.resize(bytes.size()));
  if (!bytes.empty()) std::memcpy(data.data(), bytes.data(), bytes.size());
  total = static_cast<std::int32_t>(bytes.size());
  level = sectorlevelcount - 1;
  for (std::int32_t& n : levelbytes) n = static_cast<std::int32_t>(bytes.size());
  header.visible = 1;
}

// The records as sector s's whole star block, in view; the byte offset of each record.
inline std::vector<int> putstarsector(int s, const std::vector<Tstarrecord>& records) {
  std::vector<std::uint8_t> bytes;
  const std::vector<int> offsets = encoderecords(records, bytes, encodestarrecord);
  Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
  putblock(bytes, sectorstore.stardata[static_cast<std::size_t>(s)], h.starbytes, h.starlevel, h.starlevelbytes, h);
  return offsets;
}

// The records as sector s's whole deep-sky block, in view; the byte offset of each record.
inline std::vector<int> putdeepskysector(int s, const std::vector<Tdeepskyrecord>& records) {
  std::vector<std::uint8_t> bytes;
  const std::vector<int> offsets = encoderecords(records, bytes, encodedeepskyrecord);
  Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
  putblock(bytes, sectorstore.deepskydata[static_cast<std::size_t>(s)], h.deepskybytes, h.deepskylevel,
           h.deepskylevelbytes, h);
  return offsets;
}

}  // namespace charttest
