// The planet table (command 2048, "Crea file posizioni pianeti"): for the Sun and the planets, for every day of
// the chart's local month, the right ascension and declination of date, the local times of rising, culmination
// and setting, the magnitude, the apparent diameter and the elongation from the Sun, seen by the current observer,
// written as the text file "planets.txt".
#pragma once

#include <string>

#include "platform/status.h"

// One day's row of a body. Times are local (hours, minutes) with the daylight flag of each event.
struct Tplanetrow {
  int day = 1, month = 1, year = 2000;
  double rahours = 0;     // 0 .. 24
  double decdegrees = 0;  // -90 .. 90
  int hour[3] = {}, minute[3] = {}, daylight[3] = {};  // rising, culmination, setting
  double magnitude = 0;
  double diameter = 0;    // arc seconds
  bool sun = false;       // no elongation
  double elongation = 0;  // degrees
};

// The row's line, Windows-1252, ending in a line feed: the right ascension rounded to a tenth of a minute of time
// (23h 59.97m is 00h 00.0m), the declination to a minute of arc with the sign "-" only when the rounded value is
// negative, "e" before an event in daylight time.
std::string planettablerow(const Tplanetrow& row);

// Writes the table for the month of the chart's local date into `path` (created or replaced, atomically). The
// sky model is recomputed for every day and event and put back to the chart's time at the end. A file that
// cannot be written is reported in the status (code saveuntold; savetold when the user has been told why, see
// replacefile) and nothing is left behind.
Tstatus writeplanetstable(const std::string& path);
