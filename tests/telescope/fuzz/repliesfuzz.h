// Fuzz body of the telescope mounts' replies: any bytes as the answers of an LX200 mount (position, date and
// time, site) and of the text protocols of the NexStar 11 and the Ultima 2000 (position). The input is split
// into the replies (fuzzfolder::split). A decoder either refuses a reply or gives finite values: the drivers
// hand them to the chart. Shared by the libFuzzer target and the replay test of the ordinary suite.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "telescope/lx200.h"
#include "telescope/nexstar.h"
#include "tests/fuzzcheck.h"
#include "tests/fuzzfolder.h"

namespace repliesfuzz {

inline void replies(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> r = fuzzfolder::split(data, size, 6);
  for (const bool lowprecision : {false, true}) {
    double ra = NAN, dec = NAN;
    if (lx200decoderightascension(r[0], lowprecision, &ra)) FUZZCHECK(std::isfinite(ra));
    if (lx200decodedeclination(r[1], lowprecision, &dec)) FUZZCHECK(std::isfinite(dec));
  }
  double jd = NAN;
  if (lx200decodedatetime(r[2], r[3], r[4], &jd)) FUZZCHECK(std::isfinite(jd));
  double latitude = NAN, longitude = NAN;
  if (lx200decodesite(r[0], r[1], &latitude, &longitude)) FUZZCHECK(std::isfinite(latitude) && std::isfinite(longitude));
  double ra = NAN, dec = NAN;
  if (nexstardecodehexposition(r[5], &ra, &dec)) {
    FUZZCHECK(ra >= 0 && ra < 2 * 3.14159265358979323846);
    FUZZCHECK(dec >= -3.1416 && dec < 3.1416);
  }
}

}  // namespace repliesfuzz
