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

// atol of the text from pos: leading blanks skipped, an optional sign, the digits up to the first
// non-digit; 0 past the end of the text. The value saturates at +-2^31 - 1 instead of overflowing.
long long atolat(const std::string& text, std::size_t pos) {
  std::size_t i = pos;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min(v * 10 + (text[i] - '0'), 2147483647LL);
  return negative ? -v : v;
}

// A target split for the mount: right ascension h m s and declination sign d m s, rounded by half a unit
// of the format (the rounding addend comes before the split, so 23:59:59.8 is sent as 24:00:00).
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

// Sends the declination query, reads its 7 bytes and then up to 3 more: 1 when 2 or more followed (the long
// format "sDD*MM:SS#"), 0 when fewer did (the short format "sDD*MM#"), -1 when the exchange failed.
int longformat(const char* query) {
  serialpurge();
  unsigned char reply[10];
  if (!send(query) || serialread(reply, 7, limitms) != 7) return -1;
  return serialread(reply + 7, 3, limitms) >= 2 ? 1 : 0;
}

// The format test of Open. startlong: the format to test first. Returns false when an exchange failed.
bool findformat(bool* lowprecision, const char* query, const char* toggle, bool preferlong) {
  const int first = longformat(query);
  if (first < 0) return false;
  if ((first == 1) != preferlong) {
    // The mount is not in the preferred format: toggle and ask again.
    serialpurge();
    if (!send(toggle)) return false;
    const int second = longformat(query);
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

bool lx200decoderightascension(const std::string& reply, bool lowprecision, double* ra) {
  if (reply.size() < 5) return false;
  const double hours = static_cast<double>(atolat(reply, 0)) + static_cast<double>(atolat(reply, 3)) / 60 +
                       static_cast<double>(atolat(reply, 6)) / (lowprecision ? 600 : 3600);
  if (ra) *ra = hours * pi / 12;
  return true;
}

bool lx200decodedeclination(const std::string& reply, bool lowprecision, double* dec) {
  if (reply.size() < 5) return false;
  double degrees = static_cast<double>(atolat(reply, 1)) + static_cast<double>(atolat(reply, 4)) / 60;
  if (!lowprecision) degrees += static_cast<double>(atolat(reply, 7)) / 3600;
  // The sign comes from the first character, so that -00*20 is -20'.
  if (reply[0] == '-') degrees = -degrees;
  if (dec) *dec = degrees * pi / 180;
  return true;
}

bool TLX200::GetPosition(double* ra, double* dec) {
  serialpurge();
  if (!send("#:GR#")) return false;
  double r = 0;
  if (!lx200decoderightascension(readuntil(32), lowprecision, &r)) return false;
  serialpurge();
  if (!send("#:GD#")) return false;
  double d = 0;
  if (!lx200decodedeclination(readuntil(32), lowprecision, &d)) return false;
  if (ra) *ra = r;
  if (dec) *dec = d;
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
  return !readuntil(256).empty();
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
  serialpurge();
  if (!send("#:GL#")) return false;
  const std::string t = readuntil(256);
  if (t.empty()) return false;
  if (!send("#:GC#")) return false;
  const std::string c = readuntil(256);
  if (c.empty()) return false;
  if (!send("#:GG#")) return false;
  const std::string g = readuntil(256);
  return lx200decodedatetime(t, c, g, jd);
}

bool lx200decodedatetime(const std::string& t, const std::string& c, const std::string& g, double* jd) {
  if (t.empty() || c.empty() || g.empty()) return false;
  const long long hour = atolat(t, 0), minute = atolat(t, 3), second = atolat(t, 6);
  const long long month = atolat(c, 0), day = atolat(c, 3);
  long long year = atolat(c, 6);
  // Two-digit years: 92..99 are 1992..1999, the rest 2000..2091.
  year += year >= 92 ? 1900 : 2000;
  // Hours to add to local time to get universal time; fractions of an hour are not read.
  const long long offset = atolat(g, 0);

  Tsystemtime local;
  local.wYear = static_cast<std::uint16_t>(year);
  local.wMonth = static_cast<std::uint16_t>(month);
  local.wDay = static_cast<std::uint16_t>(day);
  local.wHour = static_cast<std::uint16_t>(hour);
  local.wMinute = static_cast<std::uint16_t>(minute);
  local.wSecond = static_cast<std::uint16_t>(second);
  if (jd) *jd = systemtimetojd(local) + static_cast<double>(offset) / 24;
  return true;
}

bool TLX200::SetDateTime(double jd) {
  if (!std::isfinite(jd)) return false;
  serialpurge();
  if (!send("#:GG#")) return false;
  const std::string g = readuntil(256);
  if (g.empty()) return false;
  const long long offset = atolat(g, 0);
  Tsystemtime local;
  jdtosystemtime(jd - static_cast<double>(offset) / 24, &local);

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
  if (!send("#:Gg#")) return false;
  const std::string g = readuntil(32);
  if (g.size() < 5) return false;
  serialpurge();
  if (!send("#:Gt#")) return false;
  const std::string t = readuntil(32);
  if (!lx200decodesite(g, t, latitude, longitude)) return false;
  if (height) *height = 0;
  return true;
}

bool lx200decodesite(const std::string& g, const std::string& t, double* latitude, double* longitude) {
  if (g.size() < 5 || t.size() < 5) return false;
  // sDDD*MM: the degrees, then past the run of digits and signs one more character (the degree sign).
  const long long e = atolat(g, 0);
  std::size_t i = 0;
  while (i < g.size() && ((g[i] >= '0' && g[i] <= '9') || g[i] == '+' || g[i] == '-')) ++i;
  const long long minutes = atolat(g, i + 1);
  double lon = (static_cast<double>(e < 0 ? -e : e) + static_cast<double>(minutes) / 60) * pi / 180;
  if (g[0] == '-') lon = -lon;
  if (lon > pi) lon -= twopi;  // the mount counts 0..360 west; the program (-pi, pi]
  double lat = (static_cast<double>(atolat(t, 1)) + static_cast<double>(atolat(t, 4)) / 60) * pi / 180;
  if (t[0] == '-') lat = -lat;
  if (latitude) *latitude = lat;
  if (longitude) *longitude = lon;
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
  telescopestate.telescopera = ra;
  telescopestate.telescopedec = dec;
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
