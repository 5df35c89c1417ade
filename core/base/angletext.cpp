// Angle texts, time spans, lengths and their validation.
#include "core/base/angletext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>
#include <string_view>

#include "core/base/refraction.h"
#include "core/base/uistrings.h"

namespace {

constexpr double twopi = 2.0 * std::numbers::pi;
constexpr double degreesperradian = 180.0 / std::numbers::pi;
constexpr double hoursperradian = 12.0 / std::numbers::pi;
constexpr double anglelimit = 1e12;  // degrees or hours: beyond this the second counts leave int64

// Time units, seconds.
constexpr long double minute = 60.0L;
constexpr long double hour = 3600.0L;
constexpr long double day = 86400.0L;
constexpr long double julianyear = 31557600.0L;  // 365.25 days

// Length units, metres.
constexpr long double astronomicalunit = 149597870660.0L;
constexpr long double parsec = 30856775806663080.0L;
constexpr long double lightyear = 9460730475736560.0L;

// The unit words: UI texts ui::timeunits (prefixes accepted up to the first marker) and ui::lengthunits.
constexpr int unitlistlimit = 100;      // no unit list runs longer than this without its marker

__attribute__((format(printf, 1, 2))) std::string textf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(args);
  return text;
}

// ASCII classes and case folding (independent of the C locale; bytes above 127 are no letters here).
bool isblankchar(char c) { return c == ' ' || c == '\t'; }
bool isdigitchar(char c) { return c >= '0' && c <= '9'; }
bool isseparatorchar(char c) { return c == '.' || c == ','; }
bool isletterchar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowerchar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }


const char* skipblanks(const char* p) {
  while (isblankchar(*p)) ++p;
  return p;
}

// ---- Numbers -----------------------------------------------------------------------------------------------
// The sign and number of a time span, length or prefixed number. Before the number blanks and "+" are
// skipped and "-" makes the value negative; then digits with one "." or "," as the decimal separator.
struct Tnumber {
  bool valid = false;
  long double value = 0;   // signed
  const char* rest = nullptr;  // first character after the number
};

Tnumber readnumber(const char* text) {
  Tnumber result;
  bool negative = false;
  const char* p = text;
  for (;; ++p) {
    if (isblankchar(*p) || *p == '+') continue;
    if (*p == '-') {
      negative = true;
      continue;
    }
    if (*p == '\0' || isdigitchar(*p) || isseparatorchar(*p)) break;
    return result;  // anything else before the number: invalid
  }
  // All digits go into one mantissa (exact up to 19 digits), scaled once by the count of decimals.
  long double mantissa = 0;
  int decimals = 0;
  bool separator = false;
  for (; isdigitchar(*p) || isseparatorchar(*p); ++p) {
    if (isseparatorchar(*p)) {
      if (separator) return result;  // a second separator
      separator = true;
      continue;
    }
    mantissa = mantissa * 10 + (*p - '0');
    if (separator) ++decimals;
  }
  const long double value = decimals > 0 ? mantissa / std::pow(10.0L, decimals) : mantissa;
  result.valid = true;
  result.value = negative ? -value : value;
  result.rest = p;
  return result;
}

// ---- Validation ------------------------------------------------------------------------------------------
// The common shape of the validators: blanks, sign, blanks, a number with at least one digit, blanks, an
// optional unit word to the next blank, blanks. Returns false for another shape; the word goes to unit.
bool splitnumberandunit(const char* text, std::string_view& unit) {
  if (!text) return false;
  const char* p = skipblanks(text);
  if (*p == '+' || *p == '-') ++p;
  p = skipblanks(p);
  int digits = 0, separators = 0;
  for (; isdigitchar(*p) || isseparatorchar(*p); ++p) {
    if (isdigitchar(*p)) ++digits;
    else if (++separators > 1) return false;
  }
  if (digits == 0) return false;
  p = skipblanks(p);
  const char* start = p;
  while (*p != '\0' && !isblankchar(*p)) ++p;
  unit = std::string_view(start, static_cast<std::size_t>(p - start));
  return *skipblanks(p) == '\0';
}

// ---- Angles ----------------------------------------------------------------------------------------------
std::string sexagesimal(double angle, unsigned type, int flags) {
  const bool hours = type == anglehours;
  const double v = std::fabs(angle) * (hours ? hoursperradian : degreesperradian);
  if (!(v <= anglelimit)) return {};
  const char* sign = angle < 0 ? "-" : "+";
  const bool compact = flags & anglecompact;
  const bool decimals = flags & angledecimals;

  // Rounded once on the total: whole seconds, or 0.01" of arc / 0.001 s of time.
  const long long scale = decimals ? (hours ? 1000 : 100) : 1;
  const long long total = static_cast<long long>(v * 3600.0 * scale + 0.5);
  const long long units = total / (3600 * scale);  // whole degrees or hours
  const long long minutes = total / (60 * scale) % 60;
  // The seconds field, padded to two digits, and bare (when it leads a compact text).
  std::string seconds, bareseconds;
  if (decimals) {
    const double s = static_cast<double>(total % (60 * scale)) / static_cast<double>(scale);
    seconds = hours ? textf("%06.3f", s) : textf("%05.2f", s);
    bareseconds = hours ? textf("%.3f", s) : textf("%.2f", s);
  } else {
    seconds = textf("%02lld", total % 60);
    bareseconds = textf("%lld", total % 60);
  }

  const char* unitmark = hours ? "h" : "\xB0";
  const char* minutemark = hours ? "m" : "'";
  const char* secondmark = hours ? "s" : "''";
  if (compact) {
    if (units) return textf("%lld%s %02lld%s %s%s", units, unitmark, minutes, minutemark, seconds.c_str(), secondmark);
    if (minutes) return textf("%lld%s %s%s", minutes, minutemark, seconds.c_str(), secondmark);
    return bareseconds + secondmark;
  }
  if (hours) return textf("%02lldh %02lldm %ss", units, minutes, seconds.c_str());
  if (type == angledegrees) return textf("%s%02lld\xB0 %02lld' %s''", sign, units, minutes, seconds.c_str());
  return textf("%03lld\xB0 %02lld' %s''", units, minutes, seconds.c_str());
}

double latitudeof(const T3dvector& v) { return std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)); }

// ---- Lengths and numbers -----------------------------------------------------------------------------------
// "%Lf" without trailing zeros after the decimal point and without a final ".0".
std::string trimmed(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// "a.l." (anno luce), and "a.l" without its last dot, in any case.
bool islightyearabbreviation(std::string_view unit) {
  return equalsnocase(unit, lightyearabbreviation) || equalsnocase(unit, "a.l");
}

struct Tlengthunit {
  const char* name;
  long double metres;
};
constexpr std::array<Tlengthunit, 22> lengthunits = {{
    {"mm", 0.001L},         {"cm", 0.01L},           {"dm", 0.1L},           {"m", 1.0L},
    {"Dam", 10.0L},         {"hm", 100.0L},          {"km", 1000.0L},        {"au", astronomicalunit},
    {"ua", astronomicalunit}, {"pc", parsec},        {"parsec", parsec},     {"kpc", 1e3L * parsec},
    {"Mpc", 1e6L * parsec}, {"Gpc", 1e9L * parsec},  {"al", lightyear},      {"ly", lightyear},
    {"kal", 1e3L * lightyear}, {"kly", 1e3L * lightyear}, {"Mal", 1e6L * lightyear}, {"Mly", 1e6L * lightyear},
    {"Gal", 1e9L * lightyear}, {"Gly", 1e9L * lightyear},
}};

// ---- Step lists --------------------------------------------------------------------------------------------
constexpr std::array<const char*, 57> positivesteps = {
    "0 s",   "0.1 s", "0.15 s", "0.2 s",  "0.3 s",   "0.5 s",   "0.7 s",  "1 s",    "1.5 s",   "2 s",
    "3 s",   "5 s",   "7 s",    "10 s",   "15 s",    "20 s",    "30 s",   "45 s",   "1 min",   "1.5 min",
    "2 min", "3 min", "5 min",  "7 min",  "10 min",  "20 min",  "30 min", "45 min", "1 h",     "1.5 h",
    "2 h",   "3 h",   "4 h",    "6 h",    "8 h",     "12 h",    "18 h",   "1 d",    "2 d",     "3 d",
    "5 d",   "7 d",   "10 d",   "20 d",   "30 d",    "45 d",    "60 d",   "100 d",  "200 d",   "1 y",
    "2 y",   "3 y",   "5 y",    "10 y",   "20 y",    "30 y",    "50 y"};

struct Tsteplist {
  std::array<std::string, positivesteps.size() * 2 - 1> texts;
  std::array<long double, positivesteps.size() * 2 - 1> values;
  std::size_t count = 0;
};

Tsteplist makesteplist(bool signedlist) {
  Tsteplist list;
  if (signedlist)
    for (std::size_t i = positivesteps.size() - 1; i >= 1; --i) list.texts[list.count++] = std::string("-") + positivesteps[i];
  for (const char* step : positivesteps) list.texts[list.count++] = step;
  for (std::size_t i = 0; i < list.count; ++i) list.values[i] = parsetimespan(list.texts[i].c_str());
  return list;
}

const Tsteplist& steplist(bool signedlist) {
  static const Tsteplist positive = makesteplist(false);
  static const Tsteplist withnegatives = makesteplist(true);
  return signedlist ? withnegatives : positive;
}

constexpr long double stepepsilon = 1e-9L;  // seconds

}  // namespace

unsigned char foldcase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;  // S caron
    case 0x8C: return 0x9C;  // OE
    case 0x8E: return 0x9E;  // Z caron
    case 0x9F: return 0xFF;  // Y diaeresis
    default: return c;
  }
}

bool equalsnocase(std::string_view a, std::string_view b) { return a.size() == b.size() && comparenocase(a, b) == 0; }

int comparenocase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int d = foldcase(static_cast<unsigned char>(a[i])) - foldcase(static_cast<unsigned char>(b[i]));
    if (d != 0) return d;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool startsnocase(std::string_view text, std::string_view prefix) {
  return prefix.size() <= text.size() && equalsnocase(prefix, text.substr(0, prefix.size()));
}

// ---- Angles ----------------------------------------------------------------------------------------------
std::string formatangle(double angle, unsigned type, int flags) {
  if (type > anglesignedradians || !std::isfinite(angle)) return {};
  if ((type == angledegrees360 || type == anglehours || type == angleradians) && angle < 0) angle += twopi;
  if (type == anglesignedradians && angle > std::numbers::pi) angle -= twopi;
  if (type == angleradians) return textf("%.9f", angle);
  if (type == anglesignedradians) return textf("%+.9f", angle);
  return sexagesimal(angle, type, flags);
}

std::string formatsitelongitude(double longitude) {
  std::string text = formatangle(std::fabs(longitude), angledegrees, 0);
  if (text.empty()) return text;
  if (text[0] == '+' || text[0] == '-') text.erase(0, 1);
  return text + " " + std::string(uistring(longitude < 0 ? ui::longitudeeast : ui::longitudewest));
}

std::string formatlongitude(const T3dvector& v, unsigned type, int flags) {
  const double longitude = v.x == 0 && v.z == 0 ? 0.0 : std::atan2(v.z, v.x);
  return formatangle(longitude, type, flags);
}

std::string formatlatitude(const T3dvector& v, unsigned type, int flags) {
  return formatangle(latitudeof(v), type, flags);
}

std::string formataltitude(const T3dvector& v, unsigned type, int flags) {
  return formatangle(shownaltitude(latitudeof(v)), type, flags);
}

// ---- Time spans -----------------------------------------------------------------------------------------
int validtimespan(const char* text) {
  std::string_view unit;
  if (!splitnumberandunit(text, unit)) return 0;
  if (unit.empty()) return 1;
  bool partial = true;  // before the marker the unit may be any prefix of the text
  for (int k = 0; k < unitlistlimit; ++k) {
    const std::string_view word = uistring(ui::timeunits + k);
    if (word == "nomoretimeunits") break;
    if (word == "nomorepartialmatches") {
      partial = false;
      continue;
    }
    if (partial ? startsnocase(word, unit) : equalsnocase(unit, word)) return 1;
  }
  return 0;
}

long double parsetimespan(const char* text) {
  if (!text) return 0;
  const Tnumber number = readnumber(text);
  if (!number.valid) return 0;
  // The unit from its first letters. "m" alone is minutes; "ms" milliseconds; "mi..." minutes; the other
  // unit letters keep their factors after it.
  long double factor = 1;
  bool sawm = false;
  for (const char* p = number.rest;; ++p) {
    const char c = lowerchar(*p);
    if (c == '\0') {
      factor = sawm ? minute : 1;
      break;
    }
    if (isblankchar(c)) continue;
    if (isdigitchar(c) || isseparatorchar(c)) return 0;  // a digit after a blank or a letter
    if (sawm && c == 's') {
      factor = 0.001L;
      break;
    }
    if (sawm && c == 'i') {
      factor = minute;
      break;
    }
    bool done = true;
    switch (c) {
      case 's': factor = 1; break;
      case 'h':
      case 'o': factor = hour; break;  // "ore", "ora"
      case 'd':
      case 'g': factor = day; break;
      case 'a':
      case 'y': factor = julianyear; break;
      case 'u': factor = 1e-6L; break;
      case 'n': factor = 1e-9L; break;
      case 'p': factor = 1e-12L; break;
      case 'f': factor = 1e-15L; break;
      case 'm':
        sawm = true;
        done = false;
        break;
      default: factor = 1; break;  // another letter or sign: seconds
    }
    if (done) break;
  }
  return number.value * factor;
}

const char* timespanstepup(const char* text, bool signedlist) {
  const Tsteplist& list = steplist(signedlist);
  const long double b = parsetimespan(text);
  std::size_t i = 0;
  while (i < list.count && b + stepepsilon >= list.values[i]) ++i;
  return list.texts[i < list.count ? i : list.count - 1].c_str();
}

const char* timespanstepdown(const char* text, bool signedlist) {
  const Tsteplist& list = steplist(signedlist);
  const long double b = parsetimespan(text);
  std::size_t i = 0;
  while (i < list.count && b - stepepsilon > list.values[i]) ++i;
  return list.texts[i > 0 ? i - 1 : 0].c_str();
}

// ---- Lengths -----------------------------------------------------------------------------------------------
int validlength(const char* text) {
  std::string_view unit;
  if (!splitnumberandunit(text, unit)) return 0;
  if (unit.empty() || islightyearabbreviation(unit)) return 1;
  for (int k = 0; k < unitlistlimit; ++k) {
    const std::string_view word = uistring(ui::lengthunits + k);
    if (word == "nomorelengthunits") break;
    if (equalsnocase(unit, word)) return 1;
  }
  return 0;
}

long double parselength(const char* text) {
  if (!text) return 0;
  const Tnumber number = readnumber(text);
  if (!number.valid) return 0;
  const char* p = skipblanks(number.rest);
  if (isdigitchar(*p) || isseparatorchar(*p)) return 0;  // a digit after the blank that ended the number
  const char* start = p;
  // The Italian abbreviation of the light-year as formatlength writes it ("a.l.", also without its last dot).
  const char* dotted = p;
  while ((isletterchar(*dotted) || *dotted == '.') && dotted - start < 10) ++dotted;
  if (islightyearabbreviation(std::string_view(start, static_cast<std::size_t>(dotted - start))))
    return number.value * lightyear;
  while (isletterchar(*p) && p - start < 10) ++p;
  const std::string_view unit(start, static_cast<std::size_t>(p - start));
  for (const Tlengthunit& u : lengthunits)
    if (equalsnocase(unit, u.name)) return number.value * u.metres;
  return number.value;  // no unit or an unknown one: metres
}

std::string formatlength(long double metres) {
  const long double c = std::fabs(metres);
  const char* unit;
  long double value;
  if (c == 0) unit = "m", value = 0;
  else if (c < 1e-10L) unit = "pm", value = c * 1e12L;
  else if (c < 1e-7L) unit = "nm", value = c * 1e9L;
  else if (c < 1e-4L) unit = "um", value = c * 1e6L;
  else if (c < 0.1L) unit = "mm", value = c * 1e3L;
  else if (c < 1e4L) unit = "m", value = c;
  else if (c < 1e9L) unit = "km", value = c * 1e-3L;
  else if (c < 1e4L * astronomicalunit) unit = "UA", value = c / astronomicalunit;
  else if (c < 1e4L * lightyear) unit = lightyearabbreviation, value = c / lightyear;
  else if (c < 1e6L * parsec) unit = "kpc", value = c / (1e3L * parsec);
  else if (c < 1e9L * parsec) unit = "Mpc", value = c / (1e6L * parsec);
  else unit = "Gpc", value = c / (1e9L * parsec);
  return trimmed(textf("%s%Lf", metres < 0 ? "-" : "", value)) + " " + unit;
}

std::string formatlongdouble(long double value) {
  if (std::isinf(value)) return value > 0 ? "+INF" : "-INF";
  return trimmed(textf("%Lf", value));
}

long double parsenumberinf(const char* text) {
  if (!text) return 0;
  const char* p = skipblanks(text);
  std::string_view word(p);
  while (!word.empty() && isblankchar(word.back())) word.remove_suffix(1);
  if (equalsnocase(word, "inf") || equalsnocase(word, "+inf")) return HUGE_VALL;
  if (equalsnocase(word, "-inf")) return -HUGE_VALL;

  const Tnumber number = readnumber(p);
  if (!number.valid) return 0;
  p = skipblanks(number.rest);
  if (isdigitchar(*p) || isseparatorchar(*p)) return 0;
  long double factor = 1;
  switch (*p) {
    case 'm': factor = 1e-3L; break;
    case 'M': factor = 1e6L; break;
    case 'd': factor = 0.1L; break;
    case 'D': factor = 10.0L; break;
    default:
      switch (lowerchar(*p)) {
        case 'f': factor = 1e-15L; break;
        case 'p': factor = 1e-12L; break;
        case 'n': factor = 1e-9L; break;
        case 'u': factor = 1e-6L; break;
        case 'c': factor = 1e-2L; break;
        case 'h': factor = 100.0L; break;
        case 'k': factor = 1e3L; break;
        case 'g': factor = 1e9L; break;
        case 't': factor = 1e12L; break;
        default: break;
      }
  }
  return number.value * factor;
}
