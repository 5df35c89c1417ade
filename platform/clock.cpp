// System clock and the local time-zone rules.
#include "platform/platform.h"

#include <sys/time.h>

#include <chrono>
#include <ctime>

namespace platform {
namespace {

Tsystemtime totime(std::time_t t, int milliseconds) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  Tsystemtime st;
  st.wYear = static_cast<std::uint16_t>(tm.tm_year + 1900);
  st.wMonth = static_cast<std::uint16_t>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
  st.wDay = static_cast<std::uint16_t>(tm.tm_mday);
  st.wHour = static_cast<std::uint16_t>(tm.tm_hour);
  st.wMinute = static_cast<std::uint16_t>(tm.tm_min);
  st.wSecond = static_cast<std::uint16_t>(tm.tm_sec);
  st.wMilliseconds = static_cast<std::uint16_t>(milliseconds);
  return st;
}

bool isleapgregorian(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int monthlength(int year, int month) {
  static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isleapgregorian(year) ? 29 : lengths[month - 1];
}

// The local wall-clock time of a transition as a recurring rule: occurrence n of its weekday in its month.
Tsystemtime asrule(std::time_t wallclock) {
  Tsystemtime st = totime(wallclock, 0);
  const int year = st.wYear;
  const int day = st.wDay;
  const int occurrence = day + 7 > monthlength(year, st.wMonth) ? 5 : (day - 1) / 7 + 1;
  st.wYear = 0;
  st.wDay = static_cast<std::uint16_t>(occurrence);
  st.wSecond = 0;
  return st;
}

struct Zonestate {
  int isdst;
  long gmtoff;  // seconds east of UTC
};

Zonestate zoneat(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_isdst > 0 ? 1 : 0, tm.tm_gmtoff};
}

// First second in (lo, hi] whose daylight flag differs from that at lo.
std::time_t findchange(std::time_t lo, std::time_t hi) {
  const int before = zoneat(lo).isdst;
  while (hi - lo > 1) {
    const std::time_t mid = lo + (hi - lo) / 2;
    if (zoneat(mid).isdst == before)
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

}  // namespace

Tsystemtime systemutcnow() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return totime(tv.tv_sec, static_cast<int>(tv.tv_usec / 1000));
}

Ttimezoneinfo localtimezoneinfo(int year) {
  tzset();
  std::tm first{};
  first.tm_year = year - 1900;
  first.tm_mday = 1;
  const std::time_t start = timegm(&first);
  first.tm_year += 1;
  const std::time_t end = timegm(&first);

  Ttimezoneinfo info;
  long stdoff = 0, dstoff = 0;
  bool havestd = false, havedst = false;
  std::time_t daylightstart = 0, daylightend = 0;
  bool foundstart = false, foundend = false;

  Zonestate previous = zoneat(start);
  // A day at a time (no zone's daylight time has lasted less than a day), each change then found to the second.
  const std::time_t step = 86400;
  for (std::time_t t = start; t < end; t += step) {
    const std::time_t next = t + step < end ? t + step : end;
    const Zonestate state = zoneat(next);
    if (previous.isdst) {
      dstoff = previous.gmtoff, havedst = true;
    } else {
      stdoff = previous.gmtoff, havestd = true;
    }
    if (state.isdst != previous.isdst) {
      const std::time_t change = findchange(t, next);
      if (state.isdst && !foundstart) {
        daylightstart = change, foundstart = true;
      } else if (!state.isdst && !foundend) {
        daylightend = change, foundend = true;
      }
    }
    previous = state;
  }
  if (previous.isdst) {
    dstoff = previous.gmtoff, havedst = true;
  } else {
    stdoff = previous.gmtoff, havestd = true;
  }

  if (!havestd) stdoff = dstoff;  // a zone on permanent "daylight" time: treat it as its standard time
  info.Bias = static_cast<std::int32_t>(-stdoff / 60);
  info.StandardBias = 0;
  if (havedst && havestd && foundstart && foundend) {
    info.DaylightBias = static_cast<std::int32_t>(-(dstoff - stdoff) / 60);
    // The start is given in standard time, the end in daylight time, as the rules read them.
    info.DaylightDate = asrule(daylightstart + stdoff);
    info.StandardDate = asrule(daylightend + dstoff);
  }
  return info;
}

std::int64_t monotonicms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace platform
