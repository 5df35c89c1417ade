// Writers of the MPC one-line element formats.
#include "datagen/minorbodies/mpcwriter.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <cctype>

#include "core/base/calendar.h"

namespace {

constexpr double kGaussian = 0.01720209895;  // radians per day
constexpr double kDegrees = 180.0 / std::numbers::pi;
constexpr std::size_t kMpcorbColumns = 202;
constexpr std::size_t kCometColumns = 158;

const char kBase62[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Puts text right-aligned into columns first..first+width-1 (1-based) of the line; text longer than the
// field is cut on the left side's behalf by the caller (fit).
void put(std::string& line, int first, int width, const std::string& text) {
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(width));
  const std::size_t at = static_cast<std::size_t>(first - 1 + width) - n;
  line.replace(at, n, text.substr(text.size() - n));
}
// Left-aligned.
void putleft(std::string& line, int first, int width, const std::string& text) {
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(width));
  line.replace(static_cast<std::size_t>(first - 1), n, text.substr(0, n));
}

// A number in at most `width` characters with at most `decimals` decimals (fewer when it would not fit);
// blank for NaN.
std::string fit(double value, int width, int decimals) {
  if (std::isnan(value)) return {};
  char buffer[64];
  for (int d = decimals; d >= 0; --d) {
    std::snprintf(buffer, sizeof buffer, "%.*f", d, value);
    if (static_cast<int>(std::string(buffer).size()) <= width) return buffer;
  }
  return std::string(static_cast<std::size_t>(width), '*');
}

std::string twodigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

// The century letter of a year 1000..3599 ('A' 10 ... 'I' 18, 'J' 19, 'K' 20); 0 outside.
char centuryletter(int year) {
  if (year < 1000 || year > 3599) return 0;
  return static_cast<char>('A' + year / 100 - 10);
}

// Two packed characters of a cycle count 0..619: "05", "R1" (271).
std::string packcycle(int cycle) {
  if (cycle < 0 || cycle > 619) return {};
  if (cycle < 100) return twodigits(cycle);
  return std::string(1, kBase62[cycle / 10]) + static_cast<char>('0' + cycle % 10);
}

}  // namespace

std::string packnumber(std::int32_t number) {
  if (number <= 0 || number > 15396335) return {};
  char buffer[16];
  if (number < 100000) {
    std::snprintf(buffer, sizeof buffer, "%05d", number);
    return buffer;
  }
  if (number < 620000) {
    std::snprintf(buffer, sizeof buffer, "%c%04d", kBase62[number / 10000], number % 10000);
    return buffer;
  }
  std::string out = "~";
  int rest = number - 620000;
  std::string digits;
  for (int i = 0; i < 4; ++i) {
    digits.insert(digits.begin(), kBase62[rest % 62]);
    rest /= 62;
  }
  return out + digits;
}

namespace {

bool isupperletter(char c) { return c >= 'A' && c <= 'Z'; }
bool isdigitchar(char c) { return c >= '0' && c <= '9'; }
bool alldigits(const std::string& text) {
  for (char c : text)
    if (!isdigitchar(c)) return false;
  return true;
}

// A trailing fragment "-A" or "-BA" (one or two capital letters after a hyphen) cut off the text; empty when
// there is none.
std::string cutfragment(std::string& text) {
  const std::size_t hyphen = text.rfind('-');
  if (hyphen == std::string::npos || hyphen == 0) return {};
  const std::string tail = text.substr(hyphen + 1);
  if (tail.empty() || tail.size() > 2) return {};
  for (char c : tail)
    if (!isupperletter(c)) return {};
  text.erase(hyphen);
  return tail;
}

}  // namespace

std::string packprovisional(const std::string& readable) {
  // "YYYY L[L][digits]"
  if (readable.size() < 6 || readable[4] != ' ' || !alldigits(readable.substr(0, 4))) return {};
  const int year = std::stoi(readable.substr(0, 4));
  const char century = centuryletter(year);
  if (!century || !isupperletter(readable[5])) return {};
  std::size_t at = 6;
  const bool secondletter = at < readable.size() && isupperletter(readable[at]);
  if (secondletter) ++at;
  const std::string digits = readable.substr(at);
  if (!alldigits(digits) || digits.size() > 3) return {};
  const std::string packedcycle = packcycle(digits.empty() ? 0 : std::stoi(digits));
  if (packedcycle.empty()) return {};
  // Comet form (one letter): the seventh character is 0 (or a fragment letter, set by the caller).
  char text[8];
  std::snprintf(text, sizeof text, "%c%c%c%c%c%c%c", century, readable[2], readable[3], readable[5], packedcycle[0],
                packedcycle[1], secondletter ? readable[6] : '0');
  return text;
}

std::string packdate(int year, int month, int day) {
  const char century = centuryletter(year);
  if (!century || month < 1 || month > 12 || day < 1 || day > 31) return {};
  char text[8];
  std::snprintf(text, sizeof text, "%c%02d%c%c", century, year % 100, kBase62[month], kBase62[day]);
  return text;
}

std::string readabledesignation(const Tasteroidelements& body) {
  if (body.number > 0) {
    char number[16];
    std::snprintf(number, sizeof number, "(%d) ", body.number);
    std::string out = number;
    out.append(body.name.empty() ? body.provisional : body.name);
    return out;
  }
  return body.provisional.empty() ? body.name : body.provisional;
}

std::string mpcorbline(const Tasteroidelements& body) {
  if (!(body.a > 0) || !(body.eccentricity >= 0 && body.eccentricity < 1)) return {};
  // The packed epoch has whole days: move the epoch to the 0 h before it.
  const double epoch0 = std::floor(body.epochjd - 0.5) + 0.5;
  const double motion = kGaussian / (body.a * std::sqrt(body.a)) * kDegrees;  // degrees per day
  double meananomaly = std::fmod(body.meananomaly - motion * (body.epochjd - epoch0), 360.0);
  if (meananomaly < 0) meananomaly += 360.0;
  Tdatetime date;
  jdtodate(date, epoch0 + 1e-9);
  const std::string epoch = packdate(date.year, date.month, date.day);
  if (epoch.empty()) return {};

  std::string line(kMpcorbColumns, ' ');
  const std::string packed = body.number > 0 ? packnumber(body.number) : packprovisional(body.provisional);
  putleft(line, 1, 7, packed);
  put(line, 9, 5, fit(body.h, 5, 2));
  put(line, 15, 5, fit(body.g, 5, 2));
  putleft(line, 21, 5, epoch);
  put(line, 27, 9, fit(meananomaly, 9, 5));
  put(line, 38, 9, fit(body.perihelion, 9, 5));
  put(line, 49, 9, fit(body.node, 9, 5));
  put(line, 60, 9, fit(body.inclination, 9, 5));
  put(line, 71, 9, fit(body.eccentricity, 9, 7));
  put(line, 81, 11, fit(motion, 11, 8));
  put(line, 93, 11, fit(body.a, 11, 7));
  putleft(line, 151, 10, "JPL SBDB");
  putleft(line, 167, 28, readabledesignation(body));
  return line;
}

std::string packcomet(const std::string& designation) {
  std::string out(12, ' ');
  const std::size_t slash = designation.find('/');
  std::string head = designation.substr(0, slash == std::string::npos ? 0 : slash);
  std::string rest = slash == std::string::npos ? std::string() : designation.substr(slash + 1);

  // Numbered: "73P-B/Schwassmann-Wachmann" (MPC form) or "73P/Schwassmann-Wachmann 3-B" (JPL form).
  std::string fragment = cutfragment(head);
  std::size_t digits = 0;
  while (digits < head.size() && isdigitchar(head[digits])) ++digits;
  if (digits >= 1 && digits <= 4 && head.size() == digits + 1 && std::string("PDCXIA").find(head[digits]) != std::string::npos) {
    if (fragment.empty()) fragment = cutfragment(rest);
    char number[8];
    std::snprintf(number, sizeof number, "%04d", std::stoi(head.substr(0, digits)));
    out.replace(0, 4, number);
    out[4] = head[digits];
    // A fragment in lower case, ending in column 12 ("3-B" -> "b", "3-BA" -> "ba").
    for (std::size_t k = 0; k < fragment.size(); ++k)
      out[12 - fragment.size() + k] = static_cast<char>(fragment[k] - 'A' + 'a');
    return out;
  }

  // Provisional: "C/1995 O1 (Hale-Bopp)", "C/1882 R1-A (...)", "C/2014 UN271 (...)".
  if (head.size() == 1 && std::string("PDCXIA").find(head[0]) != std::string::npos) {
    const std::size_t name = rest.find(" (");
    std::string provisional = rest.substr(0, name);
    const std::string provisionalfragment = cutfragment(provisional);
    std::string packed = packprovisional(provisional);
    if (!packed.empty()) {
      if (!provisionalfragment.empty())
        packed.back() = static_cast<char>(provisionalfragment.back() - 'A' + 'a');
      out[4] = head[0];
      out.replace(5, 7, packed);
      return out;
    }
  }
  // Not packable (an ancient comet such as C/-43 K1): the designation as it reads, in columns 1-14.
  std::string readable = designation.substr(0, designation.find(" ("));
  readable.resize(14, ' ');
  return readable;
}

std::string mpccometline(const Tcometelements& body) {
  std::string line(kCometColumns, ' ');
  putleft(line, 1, 14, packcomet(body.designation));
  // Perihelion time: year, month and the day with its fraction (jdfromymd reads it back).
  Tdatetime date;
  jdtodate(date, body.perihelionjd);
  const double day = body.perihelionjd - jdfromymd(date.year, date.month, 1.0) + 1.0;
  put(line, 15, 4, std::to_string(date.year));
  put(line, 20, 2, twodigits(date.month));
  put(line, 23, 7, fit(day, 7, 4));
  put(line, 31, 9, fit(body.q, 9, 6));
  put(line, 42, 8, fit(body.eccentricity, 8, 6));
  put(line, 52, 8, fit(body.perihelion, 8, 4));
  put(line, 62, 8, fit(body.node, 8, 4));
  put(line, 72, 8, fit(body.inclination, 8, 4));
  if (!std::isnan(body.epochjd)) {
    Tdatetime epoch;
    jdtodate(epoch, body.epochjd + 1e-9);
    char text[16];
    std::snprintf(text, sizeof text, "%4d%02d%02d", epoch.year, epoch.month, epoch.day);
    put(line, 82, 8, text);
  }
  put(line, 92, 4, fit(body.h, 4, 1));
  put(line, 97, 4, fit(body.slope, 4, 1));
  putleft(line, 103, 56, body.designation);
  return line;
}
