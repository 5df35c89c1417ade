// Fuzz body of the ephemeris series in binary form ("dati\series.bin", core/solarsystem/ephemerides.h): any bytes
// as the file, given the checksum of what they hold in place of their last eight bytes (so that the fuzzer's
// changes reach the records behind it). The reader either refuses them, leaving no table loaded, or loads every
// table; the loaded tables are then evaluated, the planets, the barycentre, the Moon and its orientation, at a
// few dates, without reading outside their arrays. Shared by the libFuzzer target and the replay test.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/checksum.h"
#include "core/base/vecmath.h"
#include "core/solarsystem/ephemerides.h"
#include "tests/fuzzcheck.h"

namespace seriesbinaryfuzz {

inline void seriesbinary(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  if (bytes.size() >= checksumbytes) {
    bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(checksumbytes), bytes.end());
    appendchecksum(bytes);
  }
  freeseriestables();
  if (!loadseriesbinarybytes(bytes.data(), bytes.size())) {
    FUZZCHECK(!ephemeridesloaded());
    return;
  }
  FUZZCHECK(ephemeridesloaded());
  const Tseries* const planets[] = {&mercuryseries, &venusseries,   &marsseries,    &jupiterseries,
                                    &saturnseries,  &uranusseries,  &neptuneseries, &plutoseries};
  for (const double jd : {2451545.0, 2305447.5, 2634166.5}) {
    T3dvector p, v;
    for (const Tseries* s : planets) seriesplanet(jd, *s, p, &v);
    seriesmeanlongitude(jd, embseries, p, 3, &v);
    moongeocentric(jd, p, &v);
    double angles[3], rates[3];
    moonangles(jd, angles, rates);
  }
  freeseriestables();
}

}  // namespace seriesbinaryfuzz
