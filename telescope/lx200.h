// Drivers for mounts that speak the LX200 serial command language (9600 baud, 8N1).
//
// - TLX200 (type 0): position, synchronise, slew, abort, moves at four rates and by steps, date and time,
//   site.
// - TAutostar (type 1): TLX200 that prefers the short coordinate format when it connects.
// - TLX200Comp (type 2): a write-only driver for compatible GoTo systems whose answers are not relied on;
//   it only slews.
//
// Commands are ASCII texts; replies end with '#' unless one character is expected. Each exchange starts by
// discarding stale input. Writes count as done only when every byte went out within 5 s; reads wait at
// most 5 s unless stated. 0xDF is the degree sign of the mount's character set.
//
// Replies that carry values are checked against their formats and ranges (right ascension 00:00:00 to
// 23:59:59, declination and latitude within 90 degrees, longitude within 360, a date that exists, a time of
// day, a UTC offset within 24 hours): one that fails is a failed exchange, never a value. A target is sent
// in 00..23 hours, so that the rounding to the format's unit wraps 23:59:59.8 to 00:00:00.
#pragma once

#include <string>

#include "platform/platform.h"
#include "telescope/telescope.h"

class TLX200 : public TTelescope {
 public:
  int Open(const char* portname) override;
  bool Close() override;
  bool GetPosition(double* ra, double* dec) override;
  bool Sync(double ra, double dec) override;
  bool GoTo(double ra, double dec) override;
  bool Abort() override;
  bool GetDateTime(double* jd) override;
  bool SetDateTime(double jd) override;
  bool GetSite(double* latitude, double* longitude, double* height) override;
  bool SetSite(double latitude, double longitude, double height) override;
  bool StartMoveNorth(int rate) override;
  bool StartMoveSouth(int rate) override;
  bool StartMoveEast(int rate) override;
  bool StartMoveWest(int rate) override;
  bool StopMoveNorth() override;
  bool StopMoveSouth() override;
  bool StopMoveEast() override;
  bool StopMoveWest() override;
  std::vector<std::string> GetRateNames() override;
  bool MoveBy(double dra, double ddec) override;
  int GetCapabilities() override;

  // Sends the target right ascension and declination (radians of date) in the format in use.
  bool SetTarget(double ra, double dec);

  // The mount answers in the short format (HH:MM.T, sDD*MM) instead of the long one (HH:MM:SS,
  // sDD*MM:SS). Set by Open.
  bool lowprecision = false;
};

class TAutostar : public TLX200 {
 public:
  int Open(const char* portname) override;
};

class TLX200Comp : public TTelescope {
 public:
  int Open(const char* portname) override;
  bool Close() override;
  // Sends the target and the slew command. The driver cannot read the position: its caller shows the target
  // as the telescope's position (the telescope link does, on its owner's thread).
  bool GoTo(double ra, double dec) override;
  int GetCapabilities() override;

  bool SetTarget(double ra, double dec);
};

// ---- Replies of the mount (what the drivers read, decoded apart so that any bytes can be tried on them) ----------
// The right ascension of a reply to "#:GR#" ("HH:MM:SS#" or "HH:MM.T#", either form whatever lowprecision says)
// and the declination of a reply to "#:GD#" ("sDD*MM:SS#" or "sDD*MM#"), radians of date; false for a reply out of
// its format or its ranges (the drivers' own parsers, which treat it as a failed exchange).
bool lx200decoderightascension(const std::string& reply, bool lowprecision, double* ra);
bool lx200decodedeclination(const std::string& reply, bool lowprecision, double* dec);
// The Julian date (UT) of the replies to "#:GL#" (local time HH:MM:SS#), "#:GC#" (MM/DD/YY#, a day of its month)
// and "#:GG#" (sHH# or sHH.H#, hours to add for UT); false when one of them is out of its format or ranges.
bool lx200decodedatetime(const std::string& time, const std::string& date, const std::string& offset, double* jd);
// The site of the replies to "#:Gg#" (sDDD*MM#, west positive, at most 360) and "#:Gt#" (sDD*MM#, at most 90),
// radians, longitude east negative in (-pi, pi]; false when a reply is out of its format or ranges.
bool lx200decodesite(const std::string& longitude, const std::string& latitude, double* latitudeout,
                     double* longitudeout);

// Sends the rate command for indices 0..3 ("#:RG#", "#:RC#", "#:RM#", "#:RS#"); true when it went out
// completely. Any other index sends nothing and returns true (the mount keeps its rate).
bool lx200setrate(int rate);

// The Julian date of a calendar date and time of the mount: the Gregorian calendar from 1582-10-15 on, or
// for every date while calendarflags bit 0 is set; the Julian calendar before.
double systemtimetojd(const Tsystemtime& time);
// The calendar date and time of a Julian date: Gregorian from JD 2299160.5 on, Julian before. Times are
// truncated to the millisecond. A date that is not finite gives the zero record.
void jdtosystemtime(double jd, Tsystemtime* time);
