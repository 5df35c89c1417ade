// The user horizon's line and horizon files (see annotations/horizonfile.h).
#include "annotations/horizonfile.h"

#include <algorithm>
#include <cstring>

#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "core/base/wholefile.h"
#include "raster/bodytextures.h"

std::string horizonpanoramasource;

namespace {
constexpr char horizontag[9] = {'O', 'R', 'I', 'Z', 'Z', 'O', 'N', 'T', 'E'};
}

// ---- Editing ----------------------------------------------------------------------------------------------------

void horizonclick(std::vector<Thorizonpoint>& points, int x, int y) {
  for (Thorizonpoint& p : points) {
    if (p.azimuth == x) {
      p.zenith = y;
      return;
    }
  }
  points.push_back(Thorizonpoint{x, y});
  std::stable_sort(points.begin(), points.end(),
                   [](const Thorizonpoint& a, const Thorizonpoint& b) { return a.azimuth < b.azimuth; });
}

bool horizondelete(std::vector<Thorizonpoint>& points, int px, int py, int w, int h) {
  if (w <= 0 || h <= 0) return false;
  long long best = 100000000;
  int found = -1;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The point's screen pixel (the inverse of the panel mapping).
    const long long sx = static_cast<long long>(points[i].azimuth) * w / horizonpanelwidth;
    const long long sy = static_cast<long long>(points[i].zenith) * h / horizonpanelheight;
    const long long d = (sx - px) * (sx - px) + (sy - py) * (sy - py);
    if (d < best) {
      best = d;
      found = static_cast<int>(i);
    }
  }
  if (found < 0 || best > 9) return false;
  points.erase(points.begin() + found);
  return true;
}

void normalisehorizonline(std::vector<Thorizonpoint>& points) {
  // Into the panel, as the chart's profile takes them: the azimuth modulo the full turn, the zenith distance
  // between the zenith and the nadir (a point from a file may hold any number).
  for (Thorizonpoint& p : points) {
    const std::int32_t x = p.azimuth % horizonpanelwidth;
    p.azimuth = x < 0 ? x + horizonpanelwidth : x;
    p.zenith = std::clamp(p.zenith, 0, horizonpanelheight);
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const Thorizonpoint& a, const Thorizonpoint& b) { return a.azimuth < b.azimuth; });
  points.erase(std::unique(points.begin(), points.end(),
                           [](const Thorizonpoint& a, const Thorizonpoint& b) { return a.azimuth == b.azimuth; }),
               points.end());
}

std::vector<Thorizonpoint> horizonpolyline(const std::vector<Thorizonpoint>& points) {
  if (points.empty()) return {{0, 900}, {horizonpanelwidth, 900}};
  if (points.size() == 1) return {{0, points[0].zenith}, {horizonpanelwidth, points[0].zenith}};
  std::vector<Thorizonpoint> line;
  line.reserve(points.size() + 2);
  line.push_back({points.back().azimuth - horizonpanelwidth, points.back().zenith});
  line.insert(line.end(), points.begin(), points.end());
  line.push_back({points.front().azimuth + horizonpanelwidth, points.front().zenith});
  return line;
}

// ---- Horizon files --------------------------------------------------------------------------------------------------

std::vector<std::uint8_t> encodehorizonfile(const std::vector<Thorizonpoint>& points) {
  std::vector<std::uint8_t> out;
  appendbytes(out, horizontag, sizeof horizontag);
  appendi32le(out, static_cast<std::int32_t>(points.size()));
  for (const Thorizonpoint& p : points) {
    appendi32le(out, p.azimuth);
    appendi32le(out, p.zenith);
  }
  return out;
}

Thorizonfileerror decodehorizonfile(const std::uint8_t* bytes, std::size_t size, std::vector<Thorizonpoint>& points) {
  if (size < sizeof horizontag || std::memcmp(bytes, horizontag, sizeof horizontag) != 0)
    return Thorizonfileerror::nottag;
  Tbytereader r(bytes, size);
  r.skip(sizeof horizontag);
  const std::int32_t n = r.i32();
  if (r.bad || n < 0 || n > horizonfilemaxpoints || static_cast<std::size_t>(n) > r.remaining() / 8)
    return Thorizonfileerror::damaged;
  std::vector<Thorizonpoint> read(static_cast<std::size_t>(n));
  for (Thorizonpoint& p : read) {
    p.azimuth = r.i32();
    p.zenith = r.i32();
  }
  normalisehorizonline(read);
  points = std::move(read);
  return Thorizonfileerror::none;
}

Thorizonfileerror readhorizonfile(const std::string& path, std::vector<Thorizonpoint>& points) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  constexpr std::size_t limit = 13 + 8 * static_cast<std::size_t>(horizonfilemaxpoints) + 4096;
  if (!readwholefile(path, bytes, error, limit)) return Thorizonfileerror::cannotopen;
  return decodehorizonfile(bytes.data(), bytes.size(), points);
}

Thorizonfileerror writehorizonfile(const std::string& path, const std::vector<Thorizonpoint>& points) {
  const std::vector<std::uint8_t> bytes = encodehorizonfile(points);
  const int written = replacefile(
      path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); });
  if (written == savetold) return Thorizonfileerror::refused;
  return written == 0 ? Thorizonfileerror::none : Thorizonfileerror::cannotwrite;
}

// ---- Panorama preview ---------------------------------------------------------------------------------------------

std::uint32_t horizonpreviewpixel(std::uint32_t texel) {
  const std::uint32_t a = texel >> 24, c = 255 - a;
  const std::uint32_t red = (texel >> 16) & 0xFF, green = (texel >> 8) & 0xFF, blue = texel & 0xFF;
  const std::uint32_t r2 = (red * c) >> 8, g2 = (64 * a + green * c) >> 8, b2 = (128 * a + blue * c) >> 8;
  return (a << 24) | (r2 << 16) | (g2 << 8) | b2;
}

std::vector<std::uint32_t> buildhorizonpreview(const std::uint32_t* texels, int tw, int th, int pitch) {
  if (!texels || tw <= 0 || th <= 0 || pitch < tw) return {};
  std::vector<std::uint32_t> out(static_cast<std::size_t>(horizonpreviewwidth) * horizonpreviewheight);
  for (int i = 0; i < horizonpreviewheight; ++i) {
    const std::size_t row = static_cast<std::size_t>(i * th / horizonpreviewheight) * static_cast<std::size_t>(pitch);
    for (int j = 0; j < horizonpreviewwidth; ++j)
      out[static_cast<std::size_t>(i) * horizonpreviewwidth + static_cast<std::size_t>(j)] =
          horizonpreviewpixel(texels[row + static_cast<std::size_t>(j * tw / horizonpreviewwidth)]);
  }
  return out;
}

std::vector<std::uint32_t> horizonpanoramapreview() {
  ensuretexture(horizonslot);
  const Ttexture& t = bodytextures.slots[horizonslot];
  if (!t.pixels || t.texelbytes != 4 || t.width < 1 || t.height < 1) return {};
  const int pitch = 1 << (t.log2pitch & 0xFFFF);
  return buildhorizonpreview(reinterpret_cast<const std::uint32_t*>(t.pixels), static_cast<int>(t.width),
                             static_cast<int>(t.height), pitch);
}

// ---- The user horizon of situation files ---------------------------------------------------------------------------

void loadhorizonpoints(std::int32_t count, const std::vector<std::uint8_t>& bytes) {
  std::vector<Thorizonpoint> points;
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(count, 0)), bytes.size() / 8,
                                  static_cast<std::size_t>(horizonfilemaxpoints)});
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    points.push_back(Thorizonpoint{loadi32le(bytes.data() + 8 * i), loadi32le(bytes.data() + 8 * i + 4)});
  normalisehorizonline(points);
  sethorizonpoints(points);
}

std::vector<std::uint8_t> horizonpointbytes() {
  std::vector<std::uint8_t> out;
  for (const Thorizonpoint& p : horizonpoints) {
    appendi32le(out, p.azimuth);
    appendi32le(out, p.zenith);
  }
  return out;
}
