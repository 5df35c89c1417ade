// Calendar dates and Julian days.
//
// Every instant of the program is a Julian day: a double counting days since the Julian epoch, the
// fraction counted from midnight at x.5. Calendar dates exist for entry and display: the Tdatetime record,
// the conversions between it and the Julian day under a configurable switch from the Julian to the
// Gregorian calendar, leap years, weekdays, comparisons, and the text form of a date in the user's field
// order. The time scale of a date is the caller's business (core/base/timescales.h holds the conversions).
//
// Calendar settings (the record `calendarsettings`: gregorianreform, calendarflags, dateformat) are read from
// the preferences at start-up and changed by the calendar settings dialog; the next conversion uses the new
// values. Everything here runs on the user-interface thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

// Calendar date and time. Field order of SYSTEMTIME with a 32-bit year. Stored in files as 18 bytes,
// little-endian, in this field order (encodedatetime / decodedatetime); the in-memory layout is not a
// file format.
struct Tdatetime {
  std::int32_t year = 0;          // astronomical numbering: 0 is 1 BC, -1 is 2 BC
  std::uint16_t month = 0;        // 1..12
  std::uint16_t weekday = 0;      // 0 Sunday .. 6 Saturday; written only by dayofweek and systemtimetodate
  std::uint16_t day = 0;          // 1..31
  std::uint16_t hour = 0;         // 0..23
  std::uint16_t minute = 0;       // 0..59
  std::uint16_t second = 0;       // 0..59, and 60 inside a leap second
  std::uint16_t millisecond = 0;  // 0..999
};

// Size of a Tdatetime in files.
inline constexpr std::size_t datetimebytes = 18;

// Writes the record as 18 little-endian bytes: int32 year, then the seven uint16 fields in order.
void encodedatetime(const Tdatetime& date, unsigned char* bytes);
std::array<unsigned char, datetimebytes> encodedatetime(const Tdatetime& date);
// Reads 18 bytes written by encodedatetime.
Tdatetime decodedatetime(const unsigned char* bytes);

// ---- Calendar settings -------------------------------------------------------------------------------------

// The first day of the Gregorian calendar and its Julian day. jd always equals gregorianjd(year, month,
// day): change the date only through setgregorianreform.
struct Tgregorianreform {
  int year = 1582;
  int month = 10;
  int day = 15;
  double jd = 2299160.5;
};
inline constexpr int calendarflag_gregorianalways = 1;

struct Tcalendarsettings {
  Tgregorianreform gregorianreform;
  // Bit 0 set: the Gregorian calendar for all dates (proleptic). Clear: the Julian calendar before the
  // reform date.
  int calendarflags = 0;
  // Field order of date texts and of the time dialog: 1 day/month/year, 2 month/day/year, any other value
  // year-month-day.
  int dateformat = 0;

  void reset() { *this = Tcalendarsettings{}; }
};
extern Tcalendarsettings calendarsettings;
inline Tgregorianreform& gregorianreform = calendarsettings.gregorianreform;
inline int& calendarflags = calendarsettings.calendarflags;
inline int& dateformat = calendarsettings.dateformat;

// Sets the reform date and recomputes its Julian day (registry loader, calendar settings dialog).
void setgregorianreform(int year, int month, int day);
// Puts the reform date (1582-10-15), calendarflags (0) and dateformat (0) back to their defaults
// (calendarsettings.reset()).
void resetcalendarsettings();

// ---- Name tables (Windows-1252 texts of the UI string table) ---------------------------------------------------

// Full weekday names, index 0 Sunday .. 6 Saturday.
extern const char* const weekdaynames[7];
// Full month names, index month - 1 (0 January .. 11 December).
extern const char* const monthnames[12];

// ---- Conversions ---------------------------------------------------------------------------------------------

// Julian day at 0 h of the proleptic Gregorian date. Out-of-range months and days are converted
// arithmetically (month 13 is January of the next year).
double gregorianjd(int year, int month, int day);

// Julian day of the record under the calendar settings: Julian calendar for dates strictly before the
// reform date unless calendarflags bit 0 is set. The weekday field is ignored.
double datetojd(const Tdatetime& date);

// Fills year, month, day, hour, minute, second and millisecond from the Julian day (the weekday is left
// as it is). Gregorian calendar from the reform Julian day on, or always with calendarflags bit 0. Times
// are truncated, never rounded: a Julian day a few nanoseconds below a whole second gives 59 s 999 ms of
// the previous second. Julian days that are not finite are taken as 0; magnitudes beyond 7e11 days
// (years beyond about 1.9e9) are clamped so that the year stays a valid int32.
void jdtodate(Tdatetime& date, double jd);

// Stores the weekday (0 Sunday) of the record's date into it and returns the record's Julian day.
double dayofweek(Tdatetime& date);

// Leap year under the calendar settings. The reform year itself follows the Julian rule.
bool isleapyear(int year);

// -1, 0, 1 comparing year, month, day, hour, minute, second and millisecond in that order (weekday ignored).
int comparedates(const Tdatetime& a, const Tdatetime& b);

// -1 when the record's date (year, month, day only) lies before the given date, else 0.
int isdatebefore(const Tdatetime& date, int year, int month, int day);

// SYSTEMTIME to Tdatetime: the 16-bit year is read as a signed value (so that negative years stored by
// datetosystemtime come back), the other seven fields are copied.
Tdatetime systemtimetodate(const Tsystemtime& time);
// Tdatetime to SYSTEMTIME: the year is cut to 16 bits (years outside -32768..32767 do not survive).
Tsystemtime datetosystemtime(const Tdatetime& date);

// Text of a date in the order of `dateformat`. Fields: 0 year, 1 month, 2 day, 3 hour, 4 minute, 5 second,
// 6 millisecond; fields first..last are printed (swapped when last < first), the year only when first is 0.
// names: month abbreviations instead of numbers; weekday: the weekday abbreviation first. Years at or
// below 0 print as 1 - year followed by "aC".
// Example (dateformat 1, 2000-01-05 12:30:45.250): fields 0..4 -> "05/01/2000  12:30";
// fields 0..2 with names and weekday -> "Mer 05 Gen 2000"; fields 3..6 -> "12:30:45.250".
std::string formatdate(const Tdatetime& date, bool names, int first, int last, bool weekday);

// Julian day of a date with day fraction, Gregorian from 1582-10-15 on and Julian before, whatever the
// calendar settings (Meeus, Astronomical Algorithms, ch. 7). Used for minor-body epochs.
double jdfromymd(int year, int month, double day);
