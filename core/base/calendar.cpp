// Calendar dates and Julian days.
#include "core/base/calendar.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/base/bytes.h"
#include "core/base/uistrings.h"

constinit Tcalendarsettings calendarsettings;

constinit const char* const weekdaynames[7] = {
    uistring(ui::sunday),         uistring(ui::monday),     uistring(ui::monday + 1), uistring(ui::monday + 2),
    uistring(ui::monday + 3),     uistring(ui::monday + 4), uistring(ui::monday + 5)};
constinit const char* const monthnames[12] = {
    uistring(ui::january),     uistring(ui::january + 1), uistring(ui::january + 2),  uistring(ui::january + 3),
    uistring(ui::january + 4), uistring(ui::january + 5), uistring(ui::january + 6),  uistring(ui::january + 7),
    uistring(ui::january + 8), uistring(ui::january + 9), uistring(ui::january + 10), uistring(ui::january + 11)};

namespace {

// Texts after the day in month/day/year dates with names: UI id 42800 + day (all empty today; 42800 has none,
// so the run has no name of its own in the table).
constexpr Tuitext daysuffixes = uitextofid(42800);

// Julian day of 0 h on day 0 of March-based year 0 in each calendar (the constants of the forward and
// backward conversions).
constexpr double kGregorianEpoch = 1721118.5;
constexpr double kJulianEpoch = 1721116.5;

// Julian days beyond this magnitude would give years outside int32 (about 1.9e9 years).
constexpr double kMaxJulianDayMagnitude = 7.0e11;

// The era text of years at or below 0.
constexpr const char* erasuffixbc = uistring(ui::erabc);

// Floor division for a positive divisor.
constexpr std::int64_t floordiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Day offset of month m' (3..14, March-based) from March 1: 0, 31, 61, 92, ... 337. Equal to
// trunc(30.6 m' - 91.4), done in integers so that no rounding of 30.6 can move a boundary.
constexpr std::int64_t monthterm(std::int64_t mshifted) { return (153 * mshifted - 457) / 5; }

// The March-based year and month of a date: January and February count as months 13 and 14 of the
// previous year.
struct Shifted {
  std::int64_t year;
  std::int64_t month;
};
constexpr Shifted shiftmonth(std::int64_t year, std::int64_t month) {
  if (month == 1 || month == 2) return {year - 1, month + 12};
  return {year, month};
}

// Day count (with the calendar's epoch constant) of a date in each calendar.
double gregoriandays(std::int64_t year, std::int64_t month, std::int64_t day) {
  const Shifted s = shiftmonth(year, month);
  const std::int64_t days = day + monthterm(s.month) + 365 * s.year + floordiv(s.year, 4) -
                            floordiv(s.year, 100) + floordiv(s.year, 400);
  return static_cast<double>(days) + kGregorianEpoch;
}
double juliandays(std::int64_t year, std::int64_t month, std::int64_t day) {
  const Shifted s = shiftmonth(year, month);
  const std::int64_t days = day + monthterm(s.month) + 365 * s.year + floordiv(s.year, 4);
  return static_cast<double>(days) + kJulianEpoch;
}

// Whether (year, month, day) lies strictly before the reform date.
bool beforereform(std::int64_t year, std::int64_t month, std::int64_t day) {
  if (year != gregorianreform.year) return year < gregorianreform.year;
  if (month != gregorianreform.month) return month < gregorianreform.month;
  return day < gregorianreform.day;
}

bool gregorianalways() { return (calendarflags & calendarflag_gregorianalways) != 0; }

// Bounded appending into the formatdate buffer.
class Textbuffer {
 public:
  Textbuffer(char* buffer, std::size_t size) : buffer_(buffer), size_(size) { buffer_[0] = '\0'; }
  void add(const char* text) { format("%s", text); }
  [[gnu::format(printf, 2, 3)]] void format(const char* fmt, ...) {
    if (length_ + 1 >= size_) return;
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(buffer_ + length_, size_ - length_, fmt, args);
    va_end(args);
    if (n > 0) length_ = std::min(size_ - 1, length_ + static_cast<std::size_t>(n));
  }
  std::size_t length() const { return length_; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t length_ = 0;
};

}  // namespace

// ---- Record codec ------------------------------------------------------------------------------------------

void encodedatetime(const Tdatetime& date, unsigned char* bytes) {
  storei32le(bytes, date.year);
  const std::uint16_t fields[7] = {date.month, date.weekday, date.day,        date.hour,
                                   date.minute, date.second, date.millisecond};
  for (int i = 0; i < 7; ++i) storeu16le(bytes + 4 + 2 * i, fields[i]);
}

std::array<unsigned char, datetimebytes> encodedatetime(const Tdatetime& date) {
  std::array<unsigned char, datetimebytes> bytes{};
  encodedatetime(date, bytes.data());
  return bytes;
}

Tdatetime decodedatetime(const unsigned char* bytes) {
  Tdatetime date;
  date.year = loadi32le(bytes);
  std::uint16_t* fields[7] = {&date.month,  &date.weekday, &date.day,        &date.hour,
                              &date.minute, &date.second,  &date.millisecond};
  for (int i = 0; i < 7; ++i) *fields[i] = loadu16le(bytes + 4 + 2 * i);
  return date;
}

// ---- Settings ----------------------------------------------------------------------------------------------

void setgregorianreform(int year, int month, int day) {
  gregorianreform.year = year;
  gregorianreform.month = month;
  gregorianreform.day = day;
  gregorianreform.jd = gregorianjd(year, month, day);
}

void resetcalendarsettings() { calendarsettings.reset(); }

// ---- Conversions -------------------------------------------------------------------------------------------

double gregorianjd(int year, int month, int day) { return gregoriandays(year, month, day); }

double datetojd(const Tdatetime& date) {
  const double days = (!gregorianalways() && beforereform(date.year, date.month, date.day))
                          ? juliandays(date.year, date.month, date.day)
                          : gregoriandays(date.year, date.month, date.day);
  const double fraction =
      (((date.millisecond * 0.001 + date.second) * (1.0 / 60) + date.minute) * (1.0 / 60) + date.hour) *
      (1.0 / 24);
  return days + fraction;
}

void jdtodate(Tdatetime& date, double jd) {
  if (!std::isfinite(jd)) jd = 0.0;
  jd = std::clamp(jd, -kMaxJulianDayMagnitude, kMaxJulianDayMagnitude);

  // The instant to the nearest millisecond (a Julian day in a double holds about 20 microseconds near our
  // era, so a time that was set in whole milliseconds comes back as set), carried into the next day when it
  // rounds up to midnight.
  const bool gregorian = gregorianalways() || jd >= gregorianreform.jd;
  const double j = jd - (gregorian ? kGregorianEpoch : kJulianEpoch);
  std::int64_t z = static_cast<std::int64_t>(std::floor(j));
  std::int64_t ms = std::llround((j - static_cast<double>(z)) * 86400000.0);
  if (ms >= 86400000) {
    ++z;
    ms -= 86400000;
  }
  std::int64_t y;
  std::int64_t d;
  if (gregorian) {
    const std::int64_t a = 100 * z - 25;
    const std::int64_t c = floordiv(a, 3652425);
    const std::int64_t b = c - floordiv(c, 4);
    y = floordiv(a + 100 * b, 36525);
    d = z + b - 365 * y - floordiv(y, 4);
  } else {
    const std::int64_t a = 100 * z - 25;
    y = floordiv(a, 36525);
    d = z - 365 * y - floordiv(y, 4);
  }
  // March-based month, then back to January-based.
  std::int64_t m = (5 * d + 456) / 153;
  const std::int64_t day = d - (153 * m - 457) / 5;
  if (m > 12) {
    y += 1;
    m -= 12;
  }
  const std::int64_t hour = ms / 3600000;
  const std::int64_t minute = ms / 60000 % 60;
  const std::int64_t second = ms / 1000 % 60;
  const std::int64_t millisecond = ms % 1000;

  date.year = static_cast<std::int32_t>(y);
  date.month = static_cast<std::uint16_t>(m);
  date.day = static_cast<std::uint16_t>(day);
  date.hour = static_cast<std::uint16_t>(hour);
  date.minute = static_cast<std::uint16_t>(minute);
  date.second = static_cast<std::uint16_t>(second);
  date.millisecond = static_cast<std::uint16_t>(millisecond);
}

double dayofweek(Tdatetime& date) {
  const double jd = datetojd(date);
  const std::int64_t days = static_cast<std::int64_t>(std::floor(jd + 1.5));
  date.weekday = static_cast<std::uint16_t>(((days % 7) + 7) % 7);
  return jd;
}

bool isleapyear(int year) {
  if (year % 4 != 0) return false;
  const bool gregorian = gregorianalways() || year > gregorianreform.year;
  return !(gregorian && year % 100 == 0 && year % 400 != 0);
}

int comparedates(const Tdatetime& a, const Tdatetime& b) {
  const std::int64_t fa[7] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.millisecond};
  const std::int64_t fb[7] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.millisecond};
  for (int i = 0; i < 7; ++i)
    if (fa[i] != fb[i]) return fa[i] < fb[i] ? -1 : 1;
  return 0;
}

int isdatebefore(const Tdatetime& date, int year, int month, int day) {
  if (date.year != year) return date.year < year ? -1 : 0;
  if (date.month != month) return date.month < month ? -1 : 0;
  return date.day < day ? -1 : 0;
}

Tdatetime systemtimetodate(const Tsystemtime& time) {
  Tdatetime date;
  date.year = static_cast<std::int16_t>(time.wYear);
  date.month = time.wMonth;
  date.weekday = time.wDayOfWeek;
  date.day = time.wDay;
  date.hour = time.wHour;
  date.minute = time.wMinute;
  date.second = time.wSecond;
  date.millisecond = time.wMilliseconds;
  return date;
}

Tsystemtime datetosystemtime(const Tdatetime& date) {
  Tsystemtime time;
  time.wYear = static_cast<std::uint16_t>(date.year);
  time.wMonth = date.month;
  time.wDayOfWeek = date.weekday;
  time.wDay = date.day;
  time.wHour = date.hour;
  time.wMinute = date.minute;
  time.wSecond = date.second;
  time.wMilliseconds = date.millisecond;
  return time;
}

std::string formatdate(const Tdatetime& date, bool names, int first, int last, bool weekday) {
  // The longest text (weekday, date with names and a 10-digit year with its era, time with milliseconds)
  // stays well under this size; the buffer writer truncates rather than overruns in any case.
  char buffer[128];
  Textbuffer out(buffer, sizeof buffer);
  if (last < first) std::swap(first, last);
  const auto shown = [&](int field) { return first <= field && field <= last; };

  if (weekday) {
    Tdatetime copy = date;
    dayofweek(copy);
    out.add(uistring(ui::weekdayabbreviations + copy.weekday));
    out.add(" ");
  }
  // Separators and the time's blank are written only after something printed beyond the weekday.
  const std::size_t start = out.length();
  const auto printed = [&] { return out.length() > start; };

  // Date fields in the user's order (0 year, 1 month, 2 day) with the separators written before the
  // second and third of them.
  int order[3];
  const char* separators[2];
  if (dateformat == 1) {
    order[0] = 2, order[1] = 1, order[2] = 0;
    separators[0] = names ? " " : "/";
    separators[1] = names ? " " : "/";
  } else if (dateformat == 2) {
    order[0] = 1, order[1] = 2, order[2] = 0;
    separators[0] = names ? " " : "/";
    separators[1] = names ? uistring(ui::yearseparator) : "/";
  } else {
    order[0] = 0, order[1] = 1, order[2] = 2;
    separators[0] = names ? " " : "-";
    separators[1] = names ? " " : "-";
  }
  for (int i = 0; i < 3; ++i) {
    const int field = order[i];
    if (!shown(field)) continue;
    if (i > 0 && printed()) out.add(separators[i - 1]);
    switch (field) {
      case 0:
        if (date.year > 0) {
          out.format("%04d", static_cast<int>(date.year));
        } else {
          out.format("%04lld", static_cast<long long>(1) - date.year);
          out.add(erasuffixbc);
        }
        break;
      case 1:
        if (names && date.month >= 1 && date.month <= 12)
          out.add(uistring(ui::monthabbreviations + (date.month - 1)));
        else
          out.format("%02d", date.month);
        break;
      default:
        out.format("%02d", date.day);
        if (names && dateformat == 2 && date.day >= 1 && date.day <= 31) out.add(uistring(daysuffixes + date.day));
        break;
    }
  }

  // Time fields: date and time are separated by two blanks.
  if (first <= 2 && last >= 3) out.add(" ");
  if (shown(3)) {
    if (printed()) out.add(" ");
    out.format("%02d", date.hour);
  }
  if (shown(4)) {
    if (printed()) out.add(":");
    out.format("%02d", date.minute);
  }
  if (shown(5)) {
    if (printed()) out.add(":");
    out.format("%02d", date.second);
  }
  if (shown(6)) {
    if (printed()) out.add(".");
    out.format("%03d", date.millisecond);
  }
  return buffer;
}

double jdfromymd(int year, int month, double day) {
  const Shifted s = shiftmonth(year, month);
  const bool gregorian = year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15)));
  double b = 0;
  if (gregorian) {
    const std::int64_t a = s.year / 100;
    b = static_cast<double>(2 - a + a / 4);
  }
  // floor equals the integer part for the years this serves (after -4716) and stays right before them.
  return std::floor(365.25 * static_cast<double>(s.year + 4716)) +
         std::floor(30.6001 * static_cast<double>(s.month + 1)) + day + b - 1524.5;
}
