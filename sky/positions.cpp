#include "sky/positions.h"

#include <cmath>

#include "core/base/bytes.h"
#include "core/solarsystem/orbits.h"
#include "sky/records.h"

namespace {

constexpr double twopi = 6.283185307179586;
// 100 * 2.5 / ln 10: hundredths of a magnitude per natural-log unit of a distance ratio.
constexpr double hundredthsperln = 108.57362047581293;

// The companion's offset of a double-star orbit field, in metres, in single precision as the field is.
T3fvector orbitoffset(const std::uint8_t* field, double jd) {
  const T3fvector p = loadf3le(field);
  const T3fvector q = loadf3le(field + 12);
  const double periastron = loadf64le(field + 24);
  const double period = loadf64le(field + 32);
  const float a = loadf32le(field + 40);
  const float e = loadf32le(field + 44);
  if (!(period != 0) || !std::isfinite(period) || !(e >= 0 && e < 1)) return {0, 0, 0};
  const double m = (jd - periastron) / period * twopi;
  const double ecc = kepler(m, e);
  const float x = static_cast<float>((std::cos(ecc) - e) * a);
  const float y = static_cast<float>(std::sqrt((1.0 + e) * (1.0 - e)) * std::sin(ecc) * a);
  return p * x + q * y;
}

}  // namespace

bool starrecordposition(const std::uint8_t* record, const std::uint8_t* end, double days, double jd,
                        T3dvector& out) {
  if (starfieldptr(record, 32, end) == nullptr) return false;
  T3dvector v = recordposition(record);
  if (const std::uint8_t* f = starfield(record, star_preciseposition, end))
    v = {loadf64le(f), loadf64le(f + 8), loadf64le(f + 16)};
  if (const std::uint8_t* f = starfield(record, star_propermotion, end)) v += T3dvector(loadf3le(f)) * days;
  if (const std::uint8_t* f = starfield(record, star_double, end)) v += T3dvector(orbitoffset(f, jd));
  out = v;
  return true;
}

bool deepskyrecordposition(const std::uint8_t* record, const std::uint8_t* end, T3dvector& out) {
  if (deepskyfieldptr(record, 0, end) == nullptr) return false;
  out = recordposition(record);
  return true;
}

int farobserverterm(const T3dvector& position, const T3dvector& relative) {
  const double from = std::sqrt(position * position);
  const double seen = std::sqrt(relative * relative);
  if (!(from > 0) || !(seen > 0)) return 0;
  return static_cast<int>(hundredthsperln * std::log(seen / from));
}

bool starcurrentmagnitude(const std::uint8_t* record, const std::uint8_t* end, double days, double jd, bool far,
                          const T3dvector& camera, int& mag) {
  T3dvector p;
  if (!starrecordposition(record, end, days, jd, p)) return false;
  int m = starrecordmagnitude(record);
  if (far) m += farobserverterm(p, p - camera);
  mag = m;
  return true;
}

bool deepskycurrentmagnitude(const std::uint8_t* record, const std::uint8_t* end, bool far, const T3dvector& camera,
                             int& mag) {
  T3dvector p;
  if (!deepskyrecordposition(record, end, p)) return false;
  int m = deepskyrecordmagnitude(record);
  if (far) m += farobserverterm(p, p - camera);
  mag = m;
  return true;
}
