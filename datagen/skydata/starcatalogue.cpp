// Reader of the binary zone star catalogues.
#include "datagen/skydata/starcatalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/base/bytes.h"
#include "datagen/skydata/textfiles.h"

namespace {

constexpr std::uint32_t kMagic = 0x835F040Au;
constexpr int kHeaderBytes = 32;
constexpr int kMaxLevel = 7;

T3dvector unit(T3dvector v) {
  v.Normalize();
  return v;
}

// The 12 vertices and 20 faces of the level-0 grid, in the files' order.
std::vector<Tzone> rootzones() {
  const double g = (1 + std::sqrt(5.0)) / 2;
  const double b = 1 / std::sqrt(1 + g * g);
  const double a = g * b;
  const T3dvector v[12] = {{a, -b, 0}, {a, b, 0},  {-a, b, 0}, {-a, -b, 0}, {0, a, -b}, {0, a, b},
                           {0, -a, b}, {0, -a, -b}, {-b, 0, a}, {b, 0, a},   {b, 0, -a}, {-b, 0, -a}};
  constexpr int faces[20][3] = {{1, 0, 10}, {0, 1, 9},  {0, 9, 6},  {9, 8, 6},  {0, 7, 10},
                                {6, 7, 0},  {7, 6, 3},  {6, 8, 3},  {11, 10, 7}, {7, 3, 11},
                                {3, 2, 11}, {2, 3, 8},  {10, 11, 4}, {2, 4, 11}, {5, 4, 2},
                                {2, 8, 5},  {4, 1, 10}, {4, 5, 1},  {5, 9, 1},  {8, 9, 5}};
  std::vector<Tzone> zones(20);
  for (int f = 0; f < 20; ++f)
    for (int i = 0; i < 3; ++i) zones[static_cast<std::size_t>(f)].corner[i] = unit(v[faces[f][i]]);
  return zones;
}

// The zone frame: centre and the east and north axes of its tangent plane.
struct Tframe {
  T3dvector centre, east, north;
};
Tframe zoneframe(const Tzone& z) {
  Tframe f;
  f.centre = unit(z.corner[0] + z.corner[1] + z.corner[2]);
  f.east = unit(T3dvector{0, 0, 1} % f.centre);
  f.north = f.centre % f.east;
  return f;
}

// Signed value of `bits` bits starting at bit `first` of the 80-bit number (lo: bits 0-63, hi: 64-79).
std::int64_t field80(std::uint64_t lo, std::uint64_t hi, int first, int bits, bool issigned) {
  std::uint64_t v = 0;
  for (int i = 0; i < bits; ++i) {
    const int b = first + i;
    const std::uint64_t bit = b < 64 ? (lo >> b) & 1u : (hi >> (b - 64)) & 1u;
    v |= bit << i;
  }
  if (issigned && ((v >> (bits - 1)) & 1u)) return static_cast<std::int64_t>(v) - (std::int64_t{1} << bits);
  return static_cast<std::int64_t>(v);
}

}  // namespace

T3dvector equatorialvector(double ra, double dec) {
  return {std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
}

std::vector<Tzone> cataloguezones(int level) {
  std::vector<Tzone> zones = rootzones();
  for (int l = 0; l < level; ++l) {
    std::vector<Tzone> next(zones.size() * 4);
    for (std::size_t i = 0; i < zones.size(); ++i) {
      const T3dvector* c = zones[i].corner;
      const T3dvector e0 = unit(c[1] + c[2]), e1 = unit(c[2] + c[0]), e2 = unit(c[0] + c[1]);
      next[4 * i + 0] = {{c[0], e2, e1}};
      next[4 * i + 1] = {{e2, c[1], e0}};
      next[4 * i + 2] = {{e1, e0, c[2]}};
      next[4 * i + 3] = {{e0, e1, e2}};
    }
    zones = std::move(next);
  }
  return zones;
}

int decodecataloguefile(const std::vector<std::uint8_t>& bytes, Tcataloguefile& out, std::string& error) {
  out = {};
  if (bytes.size() < kHeaderBytes) return error = "shorter than its header", -1;
  const std::uint8_t* b = bytes.data();
  if (loadu32le(b) != kMagic) return error = "not a zone star catalogue (magic)", -1;
  const int type = loadi32le(b + 4);
  const int level = loadi32le(b + 16);
  const double magmin = loadi32le(b + 20) / 1000.0;
  const double magrange = loadi32le(b + 24) / 1000.0;
  const int magsteps = loadi32le(b + 28);
  if (type < 0 || type > 2) return error = "unknown record type " + std::to_string(type), -1;
  if (level < 0 || level > kMaxLevel) return error = "zone level out of range", -1;
  if (magsteps <= 0) return error = "magnitude steps not positive", -1;
  const int recordsize = type == 0 ? 28 : type == 1 ? 10 : 6;
  const double scalemax = type == 0 ? 2147483647.0 : type == 1 ? 524287.0 : 131071.0;
  const std::size_t zonecount = std::size_t{20} << (2 * level);
  if (bytes.size() < kHeaderBytes + 4 * zonecount) return error = "zone counts cut short", -1;
  std::uint64_t total = 0;
  for (std::size_t z = 0; z < zonecount; ++z) total += loadu32le(b + kHeaderBytes + 4 * z);
  const std::uint64_t expected = kHeaderBytes + 4 * zonecount + total * recordsize;
  if (expected != bytes.size())
    return error = "size " + std::to_string(bytes.size()) + " does not match the counts (" + std::to_string(expected) + ")", -1;

  out.recordtype = type;
  out.level = level;
  out.stars.reserve(static_cast<std::size_t>(total));
  const std::vector<Tzone> zones = cataloguezones(level);
  const double scale = (3 - std::sqrt(5.0)) / std::ldexp(1.0, level);  // largest tangent coordinate of a corner
  const std::uint8_t* r = b + kHeaderBytes + 4 * zonecount;
  for (std::size_t z = 0; z < zonecount; ++z) {
    const Tframe f = zoneframe(zones[z]);
    const std::uint32_t count = loadu32le(b + kHeaderBytes + 4 * z);
    for (std::uint32_t i = 0; i < count; ++i, r += recordsize) {
      Tcataloguestar s;
      std::int64_t x0, x1, dx0 = 0, dx1 = 0;
      int bvindex, magindex;
      if (type == 0) {
        s.hip = static_cast<std::int32_t>(loadu24le(r));
        s.component = r[3];
        x0 = loadi32le(r + 4);
        x1 = loadi32le(r + 8);
        bvindex = r[12];
        magindex = r[13];
        s.spectrum = loadu16le(r + 14);
        dx0 = loadi32le(r + 16);
        dx1 = loadi32le(r + 20);
        s.parallax = loadi32le(r + 24) / 100.0;
      } else {
        std::uint64_t lo = 0, hi = 0;
        for (int k = 0; k < 8 && k < recordsize; ++k) lo |= static_cast<std::uint64_t>(r[k]) << (8 * k);
        for (int k = 8; k < recordsize; ++k) hi |= static_cast<std::uint64_t>(r[k]) << (8 * (k - 8));
        if (type == 1) {
          x0 = field80(lo, hi, 0, 20, true);
          x1 = field80(lo, hi, 20, 20, true);
          dx0 = field80(lo, hi, 40, 14, true);
          dx1 = field80(lo, hi, 54, 14, true);
          bvindex = static_cast<int>(field80(lo, hi, 68, 7, false));
          magindex = static_cast<int>(field80(lo, hi, 75, 5, false));
        } else {
          x0 = field80(lo, hi, 0, 18, true);
          x1 = field80(lo, hi, 18, 18, true);
          bvindex = static_cast<int>(field80(lo, hi, 36, 7, false));
          magindex = static_cast<int>(field80(lo, hi, 43, 5, false));
        }
      }
      const double xi = static_cast<double>(x0) * scale / scalemax;
      const double eta = static_cast<double>(x1) * scale / scalemax;
      const T3dvector p = unit(f.centre + f.east * xi + f.north * eta);
      s.rightascension = std::atan2(p.y, p.x);
      if (s.rightascension < 0) s.rightascension += 2 * std::numbers::pi;
      s.declination = std::asin(std::clamp(p.z, -1.0, 1.0));
      s.vmagnitude = magmin + magindex * magrange / magsteps;
      s.colourindex = bvindex * 4.0 / 127.0 - 0.5;
      // The motion was encoded as rates of the direction cosines along the zone axes; undo that.
      const double w = p * f.centre, m0 = p * f.east, m1 = p * f.north;
      s.pmra = w / 10 * ((w * w + m1 * m1) * static_cast<double>(dx0) - m0 * m1 * static_cast<double>(dx1));
      s.pmdec = w / 10 * ((w * w + m0 * m0) * static_cast<double>(dx1) - m0 * m1 * static_cast<double>(dx0));
      s.level = static_cast<std::int8_t>(level);
      s.zone = static_cast<std::int32_t>(z);
      out.stars.push_back(s);
    }
  }
  return 0;
}

int readcataloguefile(const std::string& path, Tcataloguefile& out, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!readwholefile(path, bytes)) return error = path + ": cannot be read", -1;
  if (decodecataloguefile(bytes, out, error) != 0) {
    error = path + ": " + error;
    return -1;
  }
  return 0;
}
