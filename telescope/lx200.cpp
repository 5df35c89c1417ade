#include "telescope/lx200.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/base/calendar.h"
#include "telescope/exchange.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double twopi = 2 * pi;

using exchange::limitms;
using exchange::openport;
using exchange::readbyte;
using exchange::readuntil;
using exchange::send;

// ---- Replies ------------------------------------------------------------------------------------------------
// A reply is judged before it is used: one out of its format or its ranges is a failed exchange, so that a
// line that garbles a byte never turns into a position, a date or a site.

bool isdigitchar(char c) { return c >= '0' && c <= '9'; }

// The n digits at text[pos] as a number; -1 when the text is shorter or any of them is no digit.
int digitsat(const std::string& text, std::size_t pos, std::size_t n) {
  if (pos + n > text.size()) return -1;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (!isdigitchar(text[i])) return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

// The reply without its terminating '#' and without leading blanks; false when the '#' is not its last byte
// or appears earlier.
bool body(const std::string& reply, std::string* out) {
  if (reply.empty() || reply.back() != '#') return false;
  std::size_t first = 0;
  while (first + 1 < reply.size() && reply[first] == ' ') ++first;
  *out = reply.substr(first, reply.size() - 1 - first);
  return out->find('#') == std::string::npos;
}

// A right ascension reply, "HH:MM:SS#" (long) or "HH:MM.T#" (short, tenths of a minute): hours.
bool parsera(const std::string& reply, double* hours) {
  std::string t;
  if (!body(reply, &t)) return false;
  const int h = digitsat(t, 0, 2), m = digitsat(t, 3, 2);
  if (h < 0 || h > 23 || m < 0 || m > 59 || t.size() < 7 || t[2] != ':') return false;
  if (t.size() == 8 && t[5] == ':') {
    const int sec = digitsat(t, 6, 2);
    if (sec < 0 || sec > 59) return false;
    *hours = h + m / 60.0 + sec / 3600.0;
    return true;
  }
  if (t.size() == 7 && t[5] == '.') {
    const int tenths = digitsat(t, 6, 1);
    if (tenths < 0) return false;
    *hours = h + m / 60.0 + tenths / 600.0;
    return true;
  }
  return false;
}

// A declination reply, "sDD*MM:SS#" (long) or "sDD*MM#" (short), the separators any byte but a digit: degrees,
// with the sign of the first character (so that -00*20 is -20').
bool parsedec(const std::string& reply, double* degrees) {
  std::string t;
  if (!body(reply, &t)) return false;
  if (t.size() != 6 && t.size() != 9) return false;
  if ((t[0] != '+' && t[0] != '-') || isdigitchar(t[3])) return false;
  const int d = digitsat(t, 1, 2), m = digitsat(t, 4, 2);
  int sec = 0;
  if (t.size() == 9) {
    sec = digitsat(t, 7, 2);
    if (isdigitchar(t[6])) return false;
  }
  if (d < 0 || d > 90 || m < 0 || m > 59 || sec < 0 || sec > 59) return false;
  const double v = d + m / 60.0 + sec / 3600.0;
  if (v > 90) return false;
  *degrees = t[0] == '-' ? -v : v;
  return true;
}

// The local time "HH:MM:SS#".
bool parsetime(const std::string& reply, int* hour, int* minute, int* second) {
  std::string t;
  if (!body(reply, &t) || t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
  *hour = digitsat(t, 0, 2);
  *minute = digitsat(t, 3, 2);
  *second = digitsat(t, 6, 2);
  return *hour >= 0 && *hour <= 23 && *minute >= 0 && *minute <= 59 && *second >= 0 && *second <= 59;
}

// The calendar date "MM/DD/YY#"; two-digit years 92..99 are 1992..1999, the rest 2000..2091. The day must
// exist in its month.
bool parsedate(const std::string& reply, int* year, int* month, int* day) {
  std::string t;
  if (!body(reply, &t) || t.size() != 8 || t[2] != '/' || t[5] != '/') return false;
  *month = digitsat(t, 0, 2);
  *day = digitsat(t, 3, 2);
  const int yy = digitsat(t, 6, 2);
  if (yy < 0 || *month < 1 || *month > 12 || *day < 1) return false;
  *year = yy + (yy >= 92 ? 1900 : 2000);
  static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  return *day <= lengths[*month - 1] + (*month == 2 && leap ? 1 : 0);
}

// The UTC offset "sHH#" or "sHH.H#" (sign optional): whole hours, the fraction not read; at most 24 either way.
bool parseoffset(const std::string& reply, int* hours) {
  std::string t;
  if (!body(reply, &t) || t.empty()) return false;
  std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  const std::size_t first = i;
  int v = 0;
  while (i < t.size() && isdigitchar(t[i]) && i - first < 2) v = v * 10 + (t[i++] - '0');
  if (i == first) return false;
  if (i < t.size()) {
    if (t[i] != '.' || i + 2 != t.size() || !isdigitchar(t[i + 1])) return false;
  }
  if (v > 24) return false;
  *hours = t[0] == '-' ? -v : v;
  return true;
}

// A site angle "sDDD*MM#" (longitude, up to three digits of degrees, at most 360) or "sDD*MM#" (latitude, at
// most 90); the sign is optional for the longitude. Degrees, negative when the first character is '-'.
bool parsesiteangle(const std::string& reply, int maxdegrees, double* degrees) {
  std::string t;
  if (!body(reply, &t) || t.empty()) return false;
  std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  const std::size_t first = i;
  int d = 0;
  while (i < t.size() && isdigitchar(t[i]) && i - first < 3) d = d * 10 + (t[i++] - '0');
  if (i == first || i + 3 != t.size() || isdigitchar(t[i])) return false;
  const int m = digitsat(t, i + 1, 2);
  if (m < 0 || m > 59 || d + m / 60.0 > maxdegrees) return false;
  const double v = d + m / 60.0;
  *degrees = t[0] == '-' ? -v : v;
  return true;
}

// A target split for the mount: right ascension h m s and declination sign d m s, rounded by half a unit
// of the format (the rounding addend comes before the split; 23:59:59.8 is sent as 00:00:00).
struct Ttarget {
  int h, m, s;
  char sign;
  int d, dm, ds;
};

// False for a target that is not finite. The right ascension is brought into [0, 2 pi) and the
// declination into [-90, 90] degrees, so that nothing out of the mount's ranges (or of int) is formatted.
bool splittarget(double ra, double dec, bool shortformat, Ttarget* t) {
  if (!std::isfinite(ra) || !std::isfinite(dec)) return false;
  if (ra < 0) ra += twopi;
  if (ra < 0 || ra >= twopi) ra -= twopi * std::floor(ra / twopi);
  double hours = ra * 12 / pi + (shortformat ? 1.0 / 1200 : 1.0 / 7200);
  // Within half a unit of 24 h the rounding reaches 24: that is 0 h (the mount takes 00..23 only).
  if (hours >= 24) hours -= 24;
  double degrees = std::clamp(dec * 180 / pi, -90.0, 90.0);
  t->sign = degrees < 0 ? '-' : '+';
  degrees = std::fabs(degrees) + (shortformat ? 1.0 / 120 : 1.0 / 7200);
  t->h = static_cast<int>(hours);
  double rest = (hours - t->h) * 60;
  t->m = static_cast<int>(rest);
  t->s = static_cast<int>((rest - t->m) * 60);
  t->d = static_cast<int>(degrees);
  rest = (degrees - t->d) * 60;
  t->dm = static_cast<int>(rest);
  t->ds = static_cast<int>((rest - t->dm) * 60);
  return true;
}

// Sends a command after a purge; one reply character must arrive (not examined).
bool sendwithack(const char* command) {
  serialpurge();
  unsigned char c;
  return send(command) && readbyte(&c);
}

// Sends the declination query and reads its reply: 1 in the long format ("sDD*MM:SS#", 10 bytes), 0 in the
// short one ("sDD*MM#", 7 bytes), -1 when the exchange failed, -2 when the reply is no declination.
int longformat(const char* query) {
  serialpurge();
  unsigned char bytes[10];
  if (!send(query) || serialread(bytes, 7, limitms) != 7) return -1;
  double degrees = 0;
  if (bytes[6] == '#') return parsedec(std::string(bytes, bytes + 7), &degrees) ? 0 : -2;
  if (serialread(bytes + 7, 3, limitms) != 3) return -2;
  return parsedec(std::string(bytes, bytes + 10), &degrees) ? 1 : -2;
}

// Throws away what the mount still sends (the late reply of an exchange of an earlier connection) for a
// second, then what is left in the input.
void drain() {
  unsigned char junk[512];
  serialread(junk, static_cast<int>(sizeof junk), 1000);
  serialpurge();
}

// The declination query of the format test, asked once more after a reply that is no declination: a reply
// that an earlier connection left on its way may have come first.
int formatreply(const char* query) {
  const int r = longformat(query);
  if (r != -2) return r;
  drain();
  return longformat(query);
}

// The format test of Open. preferlong: the format the driver wants. Returns false when an exchange failed.
bool findformat(bool* lowprecision, const char* query, const char* toggle, bool preferlong) {
  const int first = formatreply(query);
  if (first < 0) return false;
  if ((first == 1) != preferlong) {
    // The mount is not in the preferred format: toggle and ask again.
    serialpurge();
    if (!send(toggle)) return false;
    const int second = formatreply(query);
    if (second < 0) return false;
    *lowprecision = second == 0;
  } else {
    *lowprecision = first == 0;
  }
  serialpurge();
  return true;
}

bool startmove(int rate, const char* command) {
  serialpurge();
  if (rate >= 0 && rate <= 3 && !lx200setrate(rate)) return false;
  return send(command);
}

bool stopmove(const char* command) {
  serialpurge();
  return send(command);
}

}  // namespace

bool lx200setrate(int rate) {
  static const char* const commands[] = {"#:RG#", "#:RC#", "#:RM#", "#:RS#"};
  if (rate < 0 || rate > 3) return true;
  return send(commands[rate]);
}

// ---- TLX200 -------------------------------------------------------------------------------------------------

int TLX200::Open(const char* portname) {
  lowprecision = false;
  if (!openport(portname)) return 0;
  // Prefers the long format: a mount in the short one is toggled once; if it stays short, so be it.
  if (!findformat(&lowprecision, "#:GD#", "#:U#", true)) {
    serialclose();
    return 0;
  }
  return 1;
}

int TAutostar::Open(const char* portname) {
  lowprecision = true;
  if (!openport(portname)) return 0;
  if (!findformat(&lowprecision, ":GD#", ":U#", false)) {
    serialclose();
    return 0;
  }
  return 1;
}

bool TLX200::Close() { return serialclose(); }

// ---- Replies decoded apart (the drivers' own parsers, for tests and fuzzing) -------------------------------------

bool lx200decoderightascension(const std::string& reply, bool /*lowprecision: either form is read*/, double* ra) {
  double hours = 0;
  if (!parsera(reply, &hours)) return false;
  if (ra) *ra = hours * pi / 12;
  return true;
}

bool lx200decodedeclination(const std::string& reply, bool /*lowprecision: either form is read*/, double* dec) {
  double degrees = 0;
  if (!parsedec(reply, &degrees)) return false;
  if (dec) *dec = degrees * pi / 180;
  return true;
}

bool lx200decodedatetime(const std::string& time, const std::string& date, const std::string& offset, double* jd) {
  int hour = 0, minute = 0, second = 0, year = 0, month = 0, day = 0, hours = 0;
  if (!parsetime(time, &hour, &minute, &second) || !parsedate(date, &year, &month, &day) ||
      !parseoffset(offset, &hours))
    return false;
  Tsystemtime local;
  local.wYear = static_cast<std::uint16_t>(year);
  local.wMonth = static_cast<std::uint16_t>(month);
  local.wDay = static_cast<std::uint16_t>(day);
  local.wHour = static_cast<std::uint16_t>(hour);
  local.wMinute = static_cast<std::uint16_t>(minute);
  local.wSecond = static_cast<std::uint16_t>(second);
  if (jd) *jd = systemtimetojd(local) + hours / 24.0;
  return true;
}

bool lx200decodesite(const std::string& longitude, const std::string& latitude, double* latitudeout,
                     double* longitudeout) {
  double lon = 0, lat = 0;
  if (!parsesiteangle(longitude, 360, &lon) || !parsesiteangle(latitude, 90, &lat)) return false;
  lon *= pi / 180;
  if (lon > pi) lon -= twopi;  // the mount counts 0..360 west; the program (-pi, pi]
  if (latitudeout) *latitudeout = lat * pi / 180;
  if (longitudeout) *longitudeout = lon;
  return true;
}

bool TLX200::GetPosition(double* ra, double* dec) {
  serialpurge();
  double hours = 0;
  if (!send("#:GR#") || !parsera(readuntil(32), &hours)) return false;
  serialpurge();
  double degrees = 0;
  if (!send("#:GD#") || !parsedec(readuntil(32), &degrees)) return false;
  if (ra) *ra = hours * pi / 12;
  if (dec) *dec = degrees * pi / 180;
  return true;
}

bool TLX200::SetTarget(double ra, double dec) {
  Ttarget t;
  if (!splittarget(ra, dec, lowprecision, &t)) return false;
  char command[64];
  if (lowprecision)
    std::snprintf(command, sizeof command, "#:Sr %02d:%02d.%01d#", t.h, t.m, t.s / 6);
  else
    std::snprintf(command, sizeof command, "#:Sr %02d:%02d:%02d#", t.h, t.m, t.s);
  if (!sendwithack(command)) return false;
  if (lowprecision)
    std::snprintf(command, sizeof command, "#:Sd %c%02d\337%02d#", t.sign, t.d, t.dm);
  else
    std::snprintf(command, sizeof command, "#:Sd %c%02d\337%02d:%02d#", t.sign, t.d, t.dm, t.ds);
  return sendwithack(command);
}

bool TLX200::Sync(double ra, double dec) {
  if (!SetTarget(ra, dec)) return false;
  serialpurge();
  if (!send(":CM#")) return false;
  const std::string reply = readuntil(256);
  return !reply.empty() && reply.back() == '#';
}

bool TLX200::GoTo(double ra, double dec) {
  if (!SetTarget(ra, dec)) return false;
  serialpurge();
  unsigned char c;
  if (!send(":MS#") || !readbyte(&c)) return false;
  // Anything but '0' refuses the slew and is followed by the mount's reason up to '#'; the command still
  // reached the mount.
  if (c != '0') readuntil(256);
  return true;
}

bool TLX200::Abort() {
  serialpurge();
  return send("#:Q#");
}

bool TLX200::StartMoveNorth(int rate) { return startmove(rate, "#:Mn#"); }
bool TLX200::StartMoveSouth(int rate) { return startmove(rate, "#:Ms#"); }
bool TLX200::StartMoveEast(int rate) { return startmove(rate, "#:Me#"); }
bool TLX200::StartMoveWest(int rate) { return startmove(rate, "#:Mw#"); }
bool TLX200::StopMoveNorth() { return stopmove("#:Qn#"); }
bool TLX200::StopMoveSouth() { return stopmove("#:Qs#"); }
bool TLX200::StopMoveEast() { return stopmove("#:Qe#"); }
bool TLX200::StopMoveWest() { return stopmove("#:Qw#"); }

std::vector<std::string> TLX200::GetRateNames() { return {"Guide", "Centre", "Find", "Slew"}; }

bool TLX200::MoveBy(double dra, double ddec) {
  double ra = 0;
  double dec = 0;
  if (!GetPosition(&ra, &dec)) return false;
  // dra is an angle on the sky: divided by cos(dec) it becomes a change of right ascension; the 0.05 keeps
  // the step finite at the poles. A step across 0 h wraps into [0, 2 pi) and the declination stops at the
  // poles (SetTarget does both), so that the mount never gets 24:xx or +95 degrees.
  return GoTo(ra + dra / (std::cos(dec) + 0.05), std::clamp(dec + ddec, -pi / 2, pi / 2));
}

bool TLX200::GetDateTime(double* jd) {
  int hour = 0, minute = 0, second = 0, year = 0, month = 0, day = 0, offset = 0;
  serialpurge();
  if (!send("#:GL#") || !parsetime(readuntil(256), &hour, &minute, &second)) return false;
  if (!send("#:GC#") || !parsedate(readuntil(256), &year, &month, &day)) return false;
  // Hours to add to local time to get universal time; fractions of an hour are not read.
  if (!send("#:GG#") || !parseoffset(readuntil(256), &offset)) return false;

  Tsystemtime local;
  local.wYear = static_cast<std::uint16_t>(year);
  local.wMonth = static_cast<std::uint16_t>(month);
  local.wDay = static_cast<std::uint16_t>(day);
  local.wHour = static_cast<std::uint16_t>(hour);
  local.wMinute = static_cast<std::uint16_t>(minute);
  local.wSecond = static_cast<std::uint16_t>(second);
  if (jd) *jd = systemtimetojd(local) + offset / 24.0;
  return true;
}

bool TLX200::SetDateTime(double jd) {
  if (!std::isfinite(jd)) return false;
  serialpurge();
  int offset = 0;
  if (!send("#:GG#") || !parseoffset(readuntil(256), &offset)) return false;
  Tsystemtime local;
  jdtosystemtime(jd - offset / 24.0, &local);

  char command[64];
  unsigned char c = 0;
  std::snprintf(command, sizeof command, "#:SL %02d:%02d:%02d#", local.wHour, local.wMinute, local.wSecond);
  if (!send(command) || !readbyte(&c) || c != '1') return false;
  std::snprintf(command, sizeof command, "#:SC %02d/%02d/%02d#", local.wMonth, local.wDay, local.wYear % 100);
  if (!send(command) || !readbyte(&c) || c != '1') return false;
  // The mount's notice while it recomputes its tables: two texts up to '#'.
  for (int i = 0; i < 2; ++i)
    if (readuntil(256, 10000).empty()) return false;
  return true;
}

bool TLX200::GetSite(double* latitude, double* longitude, double* height) {
  serialpurge();
  double degrees = 0;
  if (!send("#:Gg#") || !parsesiteangle(readuntil(32), 360, &degrees)) return false;
  double lon = degrees * pi / 180;
  if (lon > pi) lon -= twopi;  // the mount counts 0..360 west; the program (-pi, pi]

  serialpurge();
  if (!send("#:Gt#") || !parsesiteangle(readuntil(32), 90, &degrees)) return false;
  const double lat = degrees * pi / 180;

  if (latitude) *latitude = lat;
  if (longitude) *longitude = lon;
  if (height) *height = 0;
  return true;
}

bool TLX200::SetSite(double latitude, double longitude, double /*height: not sent*/) {
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) return false;
  // Longitude 0..360 degrees west, rounded to the minute.
  double lon = longitude;
  if (lon < 0) lon += twopi;
  if (lon < 0 || lon >= twopi) lon -= twopi * std::floor(lon / twopi);
  double degrees = lon * 180 / pi + 1.0 / 120;
  int d = static_cast<int>(degrees);
  int m = static_cast<int>((degrees - d) * 60);
  char command[64];
  std::snprintf(command, sizeof command, "#:Sg %03d\337%02d#", d, m);
  if (!sendwithack(command)) return false;

  degrees = std::clamp(latitude * 180 / pi, -90.0, 90.0);
  const char sign = degrees < 0 ? '-' : '+';
  degrees = std::fabs(degrees) + 1.0 / 120;
  d = static_cast<int>(degrees);
  m = static_cast<int>((degrees - d) * 60);
  std::snprintf(command, sizeof command, "#:St%c%02d\337%02d#", sign, d, m);
  return sendwithack(command);
}

int TLX200::GetCapabilities() { return 0x207FF; }

// ---- TLX200Comp ------------------------------------------------------------------------------------------------

int TLX200Comp::Open(const char* portname) {
  if (!openport(portname)) return 0;
  serialpurge();
  return 1;
}

bool TLX200Comp::Close() { return serialclose(); }

bool TLX200Comp::SetTarget(double ra, double dec) {
  Ttarget t;
  if (!splittarget(ra, dec, true, &t)) return false;
  char command[64];
  serialpurge();
  std::snprintf(command, sizeof command, ":Sr%02d:%02d.%01d#", t.h, t.m, t.s / 6);
  if (!send(command)) return false;
  serialpurge();
  std::snprintf(command, sizeof command, ":Sd%c%02d\337%02d#", t.sign, t.d, t.dm);
  if (!send(command)) return false;
  serialpurge();
  return true;
}

bool TLX200Comp::GoTo(double ra, double dec) {
  if (!SetTarget(ra, dec) || !send(":MS#")) return false;
  serialpurge();
  return true;
}

int TLX200Comp::GetCapabilities() { return 0x1C; }

// ---- Calendar of the mount's clock --------------------------------------------------------------------------------

double systemtimetojd(const Tsystemtime& time) {
  long long y = time.wYear;
  long long m = time.wMonth;
  const bool gregorian = (calendarflags & calendarflag_gregorianalways) != 0 || y > 1582 ||
                         (y == 1582 && (m > 10 || (m == 10 && time.wDay >= 15)));
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  auto floordiv = [](long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
  long long days = time.wDay + static_cast<long long>(30.6 * static_cast<double>(m) - 91.4) + 365 * y + floordiv(y, 4);
  if (gregorian) days += -floordiv(y, 100) + floordiv(y, 400);
  const double base = gregorian ? 1721118.5 : 1721116.5;
  const double dayfraction =
      (((time.wMilliseconds * 0.001 + time.wSecond) / 60 + time.wMinute) / 60 + time.wHour) / 24;
  return static_cast<double>(days) + base + dayfraction;
}

void jdtosystemtime(double jd, Tsystemtime* time) {
  if (time == nullptr) return;
  *time = Tsystemtime{};
  // Beyond about +-10^8 days the year no longer fits its 16-bit field anyway.
  if (!std::isfinite(jd) || std::fabs(jd) > 1e8) return;
  auto floordiv = [](long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
  const bool gregorian = jd >= 2299160.5;
  const double e = jd - (gregorian ? 1721118.5 : 1721116.5);
  const double f = std::floor(e);
  double fraction = e - f;
  const long long g = 100 * static_cast<long long>(f) - 25;
  long long c = 0;
  long long n = 0;
  if (gregorian) {
    const long long a = floordiv(g, 3652425);
    const long long b = a - floordiv(a, 4);
    c = floordiv(g + 100 * b, 36525);
    n = static_cast<long long>(f) + b - 365 * c - floordiv(c, 4);
  } else {
    c = floordiv(g, 36525);
    n = static_cast<long long>(f) - 365 * c - floordiv(c, 4);
  }
  long long m = floordiv(5 * n + 456, 153);
  const long long day = n - floordiv(153 * m - 457, 5);
  if (m > 12) {
    m -= 12;
    c += 1;
  }
  time->wYear = static_cast<std::uint16_t>(c);
  time->wMonth = static_cast<std::uint16_t>(m);
  time->wDay = static_cast<std::uint16_t>(day);
  double t = fraction * 24;
  time->wHour = static_cast<std::uint16_t>(t);
  t = (t - time->wHour) * 60;
  time->wMinute = static_cast<std::uint16_t>(t);
  t = (t - time->wMinute) * 60;
  time->wSecond = static_cast<std::uint16_t>(t);
  t = (t - time->wSecond) * 1000;
  time->wMilliseconds = static_cast<std::uint16_t>(t);
}
