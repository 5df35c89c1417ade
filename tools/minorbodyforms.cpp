// The numbers and texts of the asteroid and comet database windows (see tools/minorbodyforms.h).
#include "tools/minorbodyforms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>

#include "core/base/datafiles.h"
#include "platform/platform.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = 0.017453292519943295;
constexpr double kHour = 0.2617993877991494;

// The decimal value at the start of a text whatever the process locale is: leading blanks, an optional sign,
// digits with "." and an exponent; reading stops where the number does. 0 without a number.
double decimal(const std::string& text) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '+' && p[1] != '-') ++p;
  double value = 0;
  const auto [end, error] = std::from_chars(p, text.c_str() + text.size(), value);
  return error == std::errc() && end != p ? value : 0;
}

// Copies at most size - 1 characters and a NUL.
template <std::size_t N>
void copytext(char (&target)[N], const std::string& text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(target, text.data(), n);
  std::memset(target + n, 0, N - n);
}

// Fixed notation with `decimals` decimals, whatever the process locale is ("%.6f").
std::string fixed(int decimals, double value) {
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace

// ---- Filter bounds ---------------------------------------------------------------------------------------------
Tfilterbounds filterdisplaybounds(const Tminorbodyfilter& filter) {
  Tfilterbounds b;
  for (int test = 0; test < filtercentredistance; ++test) {
    double scale = 1;
    if (test == filterobserverdistance || test == filtersundistance) scale = 1 / filterastronomicalunit;
    if (test == filterrightascension) scale = 3.819718634205488;
    if (test == filterdeclination) scale = 57.29577951308232;
    b.minimum[static_cast<std::size_t>(test)] = filter.minimum[test] * scale;
    b.maximum[static_cast<std::size_t>(test)] = filter.maximum[test] * scale;
  }
  b.centredegrees = std::acos(std::clamp(filter.cosinelimit, -1.0, 1.0)) * 57.29577951308232;
  return b;
}

void storefilterbounds(const Tfilterbounds& bounds, Tminorbodyfilter& filter) {
  for (int test = 0; test < filtercentredistance; ++test) {
    double low = bounds.minimum[static_cast<std::size_t>(test)];
    double high = bounds.maximum[static_cast<std::size_t>(test)];
    // A text that is no number reads as 0; a NaN here would pass every comparison.
    if (std::isnan(low)) low = 0;
    if (std::isnan(high)) high = 0;
    switch (test) {
      case filterperihelion:
      case filtersemimajoraxis:
      case filtereccentricity:
        low = std::max(low, 0.0);
        break;
      case filterobserverdistance:
      case filtersundistance:
        low = std::max(low * filterastronomicalunit, 0.0);
        high *= filterastronomicalunit;
        break;
      case filterrightascension:
        low = std::clamp(low * kHour, 0.0, 2 * kPi);
        high = std::clamp(high * kHour, 0.0, 2 * kPi);
        break;
      case filterdeclination:
        low = std::clamp(low * kDegree, -kPi / 2, kPi / 2);
        high = std::clamp(high * kDegree, -kPi / 2, kPi / 2);
        break;
      default:  // the two magnitudes: no limit of their own
        break;
    }
    filter.minimum[test] = low;
    filter.maximum[test] = std::max(high, low);
  }
  double centre = bounds.centredegrees;
  if (std::isnan(centre)) centre = 0;
  filter.cosinelimit = std::cos(std::clamp(centre * kDegree, 0.0, kPi));
  if (centre >= 180) filter.cosinelimit = -1;  // exactly the whole sky
  if (centre <= 0) filter.cosinelimit = 1;
}

// ---- Column format ---------------------------------------------------------------------------------------------
Tuitext columnformatproblem(const Tcolumnformat& format) {
  const auto present = [](const Tcolumnfield& f) { return f.column != 0 && f.width != 0; };
  if (!present(format.epoch)) return ui::mb_need_epoch;
  if (!present(format.elements[columnorbitsize])) return format.semimajoraxis ? ui::mb_need_a : ui::mb_need_q;
  if (!present(format.elements[columneccentricity])) return ui::mb_need_e;
  if (!present(format.elements[columnperihelion])) return ui::mb_need_w;
  if (!present(format.elements[columninclination])) return ui::mb_need_i;
  if (!present(format.elements[columnnode])) return ui::mb_need_node;
  if (format.hasmeananomaly && !present(format.meananomaly)) return ui::mb_need_m;
  return Tuitext{};
}

void setcolumnformatflags(Tcolumnformat& format) {
  format.hasmagnitude = format.magnitude.column != 0 && format.magnitude.width != 0;
  format.hasslope = format.slope.column != 0 && format.slope.width != 0;
}

// ---- Element editors -------------------------------------------------------------------------------------------
Telementtexts elementtexts(const Tminorbody& body, bool comet) {
  Telementtexts t;
  t[elementname] = std::string(body.name, strnlen(body.name, sizeof body.name));
  if (!comet) t[elementnumber] = std::string(body.designation, strnlen(body.designation, sizeof body.designation));
  const double e = body.eccentricity;
  const double size = comet && e < 1 ? (1 - e) * body.distance : body.distance;
  t[elementsize] = fixed(6, size);
  t[elementeccentricity] = fixed(6, e);
  t[elementperihelion] = fixed(6, body.perihelion * 57.29577951308232);
  t[elementinclination] = fixed(6, body.inclination * 57.29577951308232);
  t[elementnode] = fixed(6, body.node * 57.29577951308232);
  t[elementmeananomaly] = fixed(6, body.meananomaly * 57.29577951308232);
  t[elementepoch] = fixed(6, body.epoch);
  t[elementmagnitude] = fixed(2, body.absolutemagnitude);
  t[elementslope] = fixed(2, body.slope);
  return t;
}

bool storeelementtexts(const Telementtexts& texts, bool comet, Tminorbody& body) {
  const double e = decimal(texts[elementeccentricity]);
  // An open orbit belongs in the comet database: the asteroid computations take the size for a.
  if (!comet && !(e < 1)) return false;
  copytext(body.name, texts[elementname].substr(0, 63));
  if (!comet) {
    copytext(body.designation, texts[elementnumber].substr(0, 15));
    const long number = std::strtol(body.designation, nullptr, 10);
    body.number = static_cast<std::int32_t>(std::clamp<long>(number, INT32_MIN, INT32_MAX));
  }
  body.eccentricity = e;
  const double size = decimal(texts[elementsize]);
  body.distance = comet && e < 1 ? size / (1 - e) : size;
  body.perihelion = decimal(texts[elementperihelion]) * kDegree;
  body.inclination = decimal(texts[elementinclination]) * kDegree;
  body.node = decimal(texts[elementnode]) * kDegree;
  body.meananomaly = decimal(texts[elementmeananomaly]) * kDegree;
  body.epoch = decimal(texts[elementepoch]);
  body.absolutemagnitude = static_cast<float>(decimal(texts[elementmagnitude]));
  body.slope = static_cast<float>(decimal(texts[elementslope]));
  return true;
}

Tminorbody newminorbody(bool comet) {
  Tminorbody body{};
  body.distance = 1.0;
  body.eccentricity = comet ? 1.0 : 0.0;
  body.epoch = 2451545.0;
  body.kind = comet ? minorbodycomet : minorbodyasteroid;
  body.absolutemagnitude = comet ? 12.0f : 8.0f;
  body.slope = comet ? 4.0f : 0.15f;
  body.osculationepoch = undefinedvalue;
  body.spare = undefinedvalue;
  body.shown = 0;
  return body;
}

// ---- Export ------------------------------------------------------------------------------------------------------
Tstatus exportminorbodytable(const std::string& path, std::int32_t kind) {
  const bool comet = kind == minorbodycomet;
  Tminorbodylist& list = comet ? cometlist : asteroidlist;
  const bool dated = (comet ? comettabledated : asteroidtabledated) != 0;
  const Tdatetime& date = comet ? comettabledate : asteroidtabledate;
  if (const int written = writeminorbodytable(path, kind, dated, date, list.records); written != 0)
    return Tstatus::failure(written, path + ": " + uistring(ui::mb_cannotsave));
  return Tstatus::success();
}

std::string elementsdateline(bool comet) {
  if ((comet ? comettabledated : asteroidtabledated) == 0) return {};
  const Tdatetime& date = comet ? comettabledate : asteroidtabledate;
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, uistring(comet ? ui::mb_cometdate : ui::mb_asteroiddate), date.day,
                date.month, date.year);
  return buffer;
}
