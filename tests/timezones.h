// Time-zone records of the tests: a transition rule and the zones of central Europe and New South Wales.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// A transition as the zone record holds it: the occurrence (1..4, 5 the last) of a weekday in a month, at a
// local hour.
inline Tsystemtime rule(int month, int weekday, int occurrence, int hour) {
  Tsystemtime r;
  r.wMonth = static_cast<std::uint16_t>(month);
  r.wDayOfWeek = static_cast<std::uint16_t>(weekday);
  r.wDay = static_cast<std::uint16_t>(occurrence);
  r.wHour = static_cast<std::uint16_t>(hour);
  return r;
}

// Central Europe: UTC+1, daylight time from the last Sunday of March 02:00 to the last Sunday of
// October 03:00 (local).
inline Ttimezoneinfo centraleurope() {
  Ttimezoneinfo z;
  z.Bias = -60;
  z.DaylightBias = -60;
  z.DaylightDate = rule(3, 0, 5, 2);
  z.StandardDate = rule(10, 0, 5, 3);
  return z;
}

// New South Wales: UTC+10, daylight time from the first Sunday of October 02:00 to the first Sunday of
// April 03:00 (local).
inline Ttimezoneinfo sydney() {
  Ttimezoneinfo z;
  z.Bias = -600;
  z.DaylightBias = -60;
  z.DaylightDate = rule(10, 0, 1, 2);
  z.StandardDate = rule(4, 0, 1, 3);
  return z;
}
