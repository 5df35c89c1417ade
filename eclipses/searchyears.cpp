// The search years and the result lines.
#include "eclipses/searchyears.h"

#include <algorithm>
#include <cctype>

#include "core/base/calendar.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"

bool parseyearnumber(const std::string& text, int& year) {
  std::size_t i = 0, n = text.size();
  while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  while (n > i && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == n) return false;
  long value = 0;
  for (; i < n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    // Stop growing before the value could overflow.
    value = std::min(value * 10 + (text[i] - '0'), 100000L);
  }
  year = static_cast<int>(negative ? -value : value);
  return true;
}

bool parseeclipseyear(const std::string& text, int& year) {
  int value = 0;
  if (!parseyearnumber(text, value) || value < eclipsefirstyear || value > eclipselastyear) return false;
  year = value;
  return true;
}

Tsearchyears spinsearchyears(Tsearchyears years, bool firstspin, int code) {
  if (code != 0 && code != 1) return years;
  const int step = code == 0 ? 1 : -1;
  if (firstspin) {
    years.first = std::clamp(years.first + step, eclipsefirstyear, eclipselastyear);
    if (years.last < years.first) ++years.last;
  } else {
    years.last = std::clamp(years.last + step, eclipsefirstyear, eclipselastyear);
    if (years.last < years.first) --years.first;
  }
  return years;
}

namespace {

// The maximum (TT) as a UTC date, numbers only, from the year to the minute, in the user's date order.
std::string utcline(double jdtt) {
  Tdatetime tt, utc;
  jdtodate(tt, jdtt);
  tttoutc(utc, tt);
  return formatdate(utc, false, 0, 4, false) + uistring(ui::ecl_utc);
}

}  // namespace

std::string lunareclipseline(const TMoonEclipse& eclipse) {
  // 1 penumbral, 2 partial, anything else total.
  const int k = eclipse.type == lunarpenumbral ? 0 : eclipse.type == lunarpartial ? 1 : 2;
  return utcline(eclipse.jd) + uistring(ui::ecl_list_lunar + k);
}

std::string solareclipseline(const TSolarEclipse& eclipse) {
  // 1 partial, 2 annular, 3 hybrid, 4 total.
  const int k = std::clamp(eclipse.type, solarpartial, solartotal) - solarpartial;
  return utcline(eclipse.jd) + uistring(ui::ecl_list_solar + k);
}
