// Readers of the text companions of the source catalogues.
#include "datagen/skydata/textfiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <numbers>

#include "core/base/wholefile.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void count(int* skipped) {
  if (skipped) ++*skipped;
}

bool iscomment(std::string_view line) {
  const std::string_view t = trimmed(line);
  return t.empty() || t.front() == '#';
}

// An empty field is NaN; anything else must be a number.
bool optionaldouble(std::string_view field, double& out) {
  if (trimmed(field).empty()) {
    out = kNaN;
    return true;
  }
  return parsedouble(field, out);
}

int optionalint(std::string_view field, bool& ok) {
  long long v = 0;
  if (trimmed(field).empty()) return 0;
  if (!parseint(field, v) || v < 0 || v > std::numeric_limits<std::int32_t>::max()) {
    ok = false;
    return 0;
  }
  return static_cast<int>(v);
}

// "HHMMSS.ss" and "sDDMMSS.s" of the reference list, to radians.
bool sexagesimal(std::string_view text, int degreedigits, bool hours, double& out) {
  text = trimmed(text);
  double sign = 1;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    if (text.front() == '-') sign = -1;
    text.remove_prefix(1);
  }
  if (text.size() < static_cast<std::size_t>(degreedigits + 4)) return false;
  long long d = 0, m = 0;
  double s = 0;
  if (!parseint(text.substr(0, degreedigits), d) || !parseint(text.substr(degreedigits, 2), m) ||
      !parsedouble(text.substr(degreedigits + 2), s))
    return false;
  // Each field within its range, and the whole a right ascension of 0..24 h or a declination of -90..90 deg.
  if (d < 0 || m < 0 || m >= 60 || !(s >= 0 && s < 60)) return false;
  const double value = sign * (static_cast<double>(d) + static_cast<double>(m) / 60 + s / 3600);
  if (hours ? !(value >= 0 && value < 24) : !(std::fabs(value) <= 90)) return false;
  out = value * (hours ? 15.0 : 1.0) * std::numbers::pi / 180;
  return true;
}

// Calls parse(line) on every line of the text file at `path` that is neither blank nor a comment; a line
// that parse refuses (returns false for) is counted in *skipped. A file that cannot be read gives no lines.
template <class Tparse>
void fordatalines(const std::string& path, int* skipped, Tparse parse) {
  std::vector<std::string> lines;
  if (!readtextlines(path, lines)) return;
  // A row holding a NUL is not text (its names would be cut short in the tables): it counts as malformed.
  for (const std::string& line : lines)
    if (!iscomment(line) && (line.find('\0') != std::string::npos || !parse(line))) count(skipped);
}

}  // namespace

bool readwholefile(const std::string& path, std::vector<std::uint8_t>& out) {
  std::string error;
  return readwholefile(path, out, error);
}

bool readtextlines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return !in.bad();
}

std::vector<std::string_view> splitfields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = line.find(separator, start);
    if (at == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, at - start));
    start = at + 1;
  }
}

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
  return t;
}

bool hascontrolcharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

std::string plainname(std::string_view text) {
  std::string out;
  bool blank = false;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

bool parsedouble(std::string_view text, double& out) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

bool parseint(std::string_view text, long long& out) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

std::vector<Tcrossid> readcrossids(const std::string& path, int* skipped) {
  std::vector<Tcrossid> rows;
  fordatalines(path, skipped, [&](const std::string& line) {
    const auto f = splitfields(line, '\t');
    long long hip = 0;
    if (f.size() < 5 || !parseint(f[0], hip) || hip <= 0 || hip >= (1 << 24)) return false;
    Tcrossid c;
    c.hip = static_cast<std::int32_t>(hip);
    const std::string_view comp = trimmed(f[1]);
    c.component = comp.size() == 1 ? comp[0] : 0;
    bool ok = true;
    c.sao = optionalint(f[2], ok);
    c.hd = optionalint(f[3], ok);
    c.hr = optionalint(f[4], ok);
    if (!ok) return false;
    rows.push_back(c);
    return true;
  });
  return rows;
}

std::vector<Tstarlabel> readdesignations(const std::string& path, int* skipped) {
  std::vector<Tstarlabel> rows;
  fordatalines(path, skipped, [&](const std::string& line) {
    const std::size_t bar = line.find('|');
    long long hip = 0;
    if (bar == std::string::npos || !parseint(std::string_view(line).substr(0, bar), hip) || hip <= 0) return false;
    std::string text(trimmed(std::string_view(line).substr(bar + 1)));
    for (char& c : text)
      if (c == '_') c = ' ';
    if (text.empty()) return false;
    rows.push_back({static_cast<std::int32_t>(hip), std::move(text), {}});
    return true;
  });
  return rows;
}

std::vector<Tstarlabel> readpropernames(const std::string& path, int* skipped) {
  std::vector<Tstarlabel> rows;
  fordatalines(path, skipped, [&](const std::string& line) {
    const std::size_t bar = line.find('|');
    long long hip = 0;
    const std::size_t open = line.find("_(\"", bar == std::string::npos ? 0 : bar);
    const std::size_t close = open == std::string::npos ? open : line.find("\")", open + 3);
    if (bar == std::string::npos || open == std::string::npos || close == std::string::npos ||
        !parseint(std::string_view(line).substr(0, bar), hip) || hip <= 0)
      return false;
    std::string name(trimmed(std::string_view(line).substr(open + 3, close - open - 3)));
    if (name.empty()) return false;
    std::vector<int> references;
    const std::string_view tail = trimmed(std::string_view(line).substr(close + 2));
    if (!tail.empty())
      for (const std::string_view field : splitfields(tail, ',')) {
        long long n = 0;
        if (!parseint(trimmed(field), n) || n <= 0 || n > 100000) return false;
        references.push_back(static_cast<int>(n));
      }
    rows.push_back({static_cast<std::int32_t>(hip), std::move(name), std::move(references)});
    return true;
  });
  return rows;
}

std::unordered_map<std::int32_t, Tpropermotion> readpropermotions(const std::string& path, int* skipped) {
  std::unordered_map<std::int32_t, Tpropermotion> rows;
  fordatalines(path, skipped, [&](const std::string& line) {
    const auto f = splitfields(line, '\t');
    long long hip = 0;
    Tpropermotion pm;
    if (f.size() < 3 || !parseint(f[0], hip) || hip <= 0 || !parsedouble(f[1], pm.pmra) ||
        !parsedouble(f[2], pm.pmdec))
      return false;
    rows[static_cast<std::int32_t>(hip)] = pm;
    return true;
  });
  return rows;
}

std::unordered_map<std::int32_t, double> readparallaxerrors(const std::string& path, int* skipped) {
  std::unordered_map<std::int32_t, double> rows;
  fordatalines(path, skipped, [&](const std::string& line) {
    const auto f = splitfields(line, '\t');
    long long hip = 0;
    double error = 0;
    if (f.size() < 2 || !parseint(f[0], hip) || hip <= 0 || !parsedouble(f[1], error) || error < 0) return false;
    rows[static_cast<std::int32_t>(hip)] = error;
    return true;
  });
  return rows;
}

std::vector<Tgcvsvariable> readvariables(const std::string& path, int* skipped) {
  std::vector<Tgcvsvariable> rows;
  fordatalines(path, skipped, [&](const std::string& line) {
    const auto f = splitfields(line, '\t');
    Tgcvsvariable v;
    long long hip = 0, flag = 0;
    double epoch = 0, rise = 0;
    if (f.size() < 12 || !parseint(f[0], hip) || hip <= 0 || hip > INT32_MAX || !optionaldouble(f[3], v.maxmagnitude) ||
        !(trimmed(f[4]).empty() || parseint(f[4], flag)) || flag < 0 || flag > 2 || !optionaldouble(f[5], v.min1) ||
        !optionaldouble(f[6], v.min2) || !optionaldouble(f[8], epoch) || !optionaldouble(f[9], v.period) ||
        !optionaldouble(f[10], rise))
      return false;
    v.hip = static_cast<std::int32_t>(hip);
    v.name = trimmed(f[1]);
    v.type = trimmed(f[2]);
    v.flag = static_cast<int>(flag);
    v.band = trimmed(f[7]);
    v.epoch = std::isnan(epoch) ? epoch : epoch + 2400000.0;
    v.risefraction = rise / 100;
    v.spectrum = trimmed(f[11]);
    rows.push_back(std::move(v));
    return true;
  });
  return rows;
}

std::vector<Twdsdouble> readdoubles(const std::string& path, int* skipped) {
  std::vector<Twdsdouble> rows;
  fordatalines(path, skipped, [&](const std::string& line) {
    const auto f = splitfields(line, '\t');
    Twdsdouble d;
    long long hip = 0, year = 0;
    if (f.size() < 5 || !parseint(f[0], hip) || hip <= 0 || hip > INT32_MAX || trimmed(f[1]).empty() ||
        !(trimmed(f[2]).empty() || parseint(f[2], year)) || year < INT32_MIN || year > INT32_MAX ||
        !optionaldouble(f[3], d.positionangle) || !optionaldouble(f[4], d.separation) ||
        !std::isfinite(d.positionangle) || !std::isfinite(d.separation))
      return false;
    d.hip = static_cast<std::int32_t>(hip);
    d.id = trimmed(f[1]);
    d.year = static_cast<int>(year);
    rows.push_back(std::move(d));
    return true;
  });
  return rows;
}

std::vector<Treferencestar> readreferencestars(const std::string& path, int* skipped) {
  std::vector<Treferencestar> rows;
  fordatalines(path, skipped, [&](const std::string& text) {
    // Fixed columns: RA 0-8, Dec 10-18, mu_alpha* 20-28, mu_delta 29-37, parallax 38-44, V 45-50, B-V 51-55.
    const std::string_view line(text);
    Treferencestar s;
    if (line.size() < 56 || !sexagesimal(line.substr(0, 9), 2, true, s.rightascension) ||
        !sexagesimal(line.substr(10, 9), 2, false, s.declination) || !parsedouble(line.substr(20, 9), s.pmra) ||
        !parsedouble(line.substr(29, 9), s.pmdec) || !parsedouble(line.substr(38, 7), s.parallax) ||
        !parsedouble(line.substr(45, 6), s.vmagnitude) || !parsedouble(line.substr(51, 5), s.colourindex))
      return false;
    rows.push_back(s);
    return true;
  });
  return rows;
}
