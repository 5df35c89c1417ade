// Named surface features.
#include "chart/layers/surface.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "core/base/datafiles.h"
#include "core/base/filenotices.h"
#include "core/solarsystem/bodies.h"

Tsurfacestate surfacestate;

namespace {

constexpr double degree = 0.017453292519943295;
constexpr std::size_t maxline = 511;

// The next token of `line` from `pos` up to one of `ends` (the end of the line counts when `lineend`).
// False when there is no token (nothing before the terminator, or no terminator).
bool token(std::string_view line, std::size_t& pos, std::string_view& out, bool lineend) {
  const std::size_t end = line.find(',', pos);
  if (end == std::string_view::npos) {
    if (!lineend || pos >= line.size()) return false;
    out = line.substr(pos);
    pos = line.size();
    return true;
  }
  out = line.substr(pos, end - pos);
  pos = end + 1;
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal integer token (sign allowed); false when it is not one whole.
bool integer(std::string_view s, long long& value) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// A decimal number token, locale-free; false when it is not one whole or not finite.
bool number(std::string_view s, double& value) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty() && std::isfinite(value);
}

// One line without its CR and LF, at most maxline characters kept. False at the end of the text.
bool readline(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.size() > maxline) line.resize(maxline);
  return true;
}

}  // namespace

T3fvector surfaceposition(double a, double b, double c, double latitude, double westlongitude) {
  const double cp = std::cos(latitude);
  return tofloat(T3dvector(a * cp * std::cos(westlongitude), b * std::sin(latitude), -c * cp * std::sin(westlongitude)));
}

int readsurfacefeatures(std::istream& in) {
  std::string line;
  while (readline(in, line)) {
    std::size_t pos = 0;
    std::string_view bodytoken, counttoken;
    if (!token(line, pos, bodytoken, false) || !token(line, pos, counttoken, true)) break;
    long long body = -1, count = 0;
    if (!integer(bodytoken, body) || !integer(counttoken, count)) continue;
    if (body < 0 || body >= surfacebodies || count <= 0 || count > maxsurfacefeatures) continue;
    const double* r = body < bodycount ? bodytable[body].radius : nullptr;
    std::vector<Tsurfacefeature> features;
    features.reserve(static_cast<std::size_t>(count));
    bool ended = false;
    for (long long i = 0; i < count; ++i) {
      if (!readline(in, line)) {
        ended = true;
        break;
      }
      std::size_t p = 0;
      std::string_view lt, lat, lon;
      long long level = 0;
      double phi = 0, lambda = 0;
      if (!token(line, p, lt, false) || !token(line, p, lat, false) || !token(line, p, lon, false) ||
          p >= line.size() || !integer(lt, level) || !number(lat, phi) || !number(lon, lambda))
        continue;  // not a feature line: skipped
      Tsurfacefeature f;
      f.level = static_cast<std::int32_t>(std::clamp<long long>(level, INT32_MIN, INT32_MAX));
      f.position = r ? surfaceposition(r[0], r[1], r[2], phi * degree, lambda * degree) : T3fvector(0, 0, 0);
      f.body = static_cast<std::int32_t>(body);
      f.name.assign(line, p, std::string::npos);
      features.push_back(std::move(f));
    }
    surfacefeatures[body] = std::move(features);
    if (ended) return 1;
  }
  return 0;
}

int loadsurfacefeatures() {
  std::FILE* f = openoptionaldatafile("dati\\surface.dat");
  if (!f) return 1;
  std::string text;
  char buffer[65536];
  bool larger = false;
  for (std::size_t n; !larger && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
    larger = text.size() + n > maxsurfacefilebytes;
    if (!larger) text.append(buffer, n);
  }
  std::fclose(f);
  if (larger) return 1;
  std::istringstream in(std::move(text));
  return readsurfacefeatures(in);
}

void freesurfacefeatures() { surfacestate.reset(); }

void defersurfacefeatures() {
  surfacestate.reset();
  surfacestate.deferred = true;
}

int ensuresurfacefeatures() {
  if (!surfacestate.deferred) return 0;
  surfacestate.deferred = false;
  // The file was there at start-up: told once, as any damaged data file.
  const int result = loadsurfacefeatures();
  if (result != 0) noticefile("dati\\surface.dat", platform::Tfileproblem::damaged);
  return result;
}
