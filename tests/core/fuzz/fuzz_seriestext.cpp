// libFuzzer target: the series-table parser. Any text that parses must also evaluate without reading
// outside its arrays (every evaluator walks the accepted table).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/solarsystem/ephemerides.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Tseries table{};
  if (parseseriestext("fuzz.txt", text.c_str(), table).ok()) {
    T3dvector p, v;
    double sum[3], rate[3], lon, rad;
    seriesplanet(2451545.0, table, p, &v);
    seriesmeanlongitude(2460000.5, table, p, 3, &v);
    serieslonrad(2440000.5, table, lon, rad, &lon, &rad);
    serieslat(2430000.5, table, &lon);
    seriesrect(2451545.0, table, sum, rate);
  }
  freeseriestables();
  return 0;
}
