// Planetary and lunar ephemerides: series tables, their loader and evaluators.
//
// Contents
//   1. Constants and module state
//   2. Series file parser and loader
//   3. Mean arguments and multiple-angle tables
//   4. The series walk
//   5. Evaluators
//   6. Moon orientation, body-table updates, the Kepler fallback and sidereal time
#include "core/solarsystem/ephemerides.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/checksum.h"
#include "core/base/datafiles.h"
#include "core/base/filenotices.h"
#include "core/base/fileview.h"
#include "core/base/frames.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/orbits.h"
#include "platform/platform.h"

// ---- 1. Constants and module state ---------------------------------------------------------------------------

namespace {

constexpr double arcsec_rad = 4.84813681109536e-6;     // radians per arcsecond
constexpr double turn_arcsec = 1296000.0;               // arcseconds per turn
constexpr double j2000_jd = 2451545.0;                  // Julian day of J2000.0 (TT)
constexpr double century_days = 36525.0;                // days per Julian century
constexpr double day_s = 86400.0;                       // seconds per day
constexpr double percentury_persecond = 3.168808781402895e-10;  // 1 / (36525 * 86400)
constexpr double moondistance_au = 0.00257356868953;    // distance scale of the lunar series (AU)

constexpr double pi = 3.141592653589793;
constexpr double twopi = 6.283185307179586;

// x reduced to [0, 1296000) arcseconds.
inline double mod3600(double x) { return x - turn_arcsec * std::floor(x / turn_arcsec); }

// x (arcseconds) moved by one turn when it lies beyond +-645000 (a little short of half a turn), as the lunar
// longitudes and angles are kept near zero.
inline double nearzero_arcsec(double x) {
  if (x < -645000.0) x += turn_arcsec;
  if (x > 645000.0) x -= turn_arcsec;
  return x;
}

// Arrays behind the loaded tables. A deque keeps element addresses stable as tables are added.
struct Tseriesstore {
  std::vector<std::int8_t> args;
  std::vector<double> lists[3];
};
std::deque<Tseriesstore>& seriesstores() {
  static std::deque<Tseriesstore> stores;
  return stores;
}

int loaded = 0;

// Multiple-angle rows: sines and cosines of 1a .. 39a of each slot's angle.
double sinmultiple[seriesargumentslots][seriesmaxharmonic];
double cosmultiple[seriesargumentslots][seriesmaxharmonic];

// Simon et al. (1994) mean longitudes of Mercury .. Pluto as the planetary series use them: rate in
// arcseconds per 10000 Julian years and value at J2000 in arcseconds.
constexpr double planetfreq[9] = {53810162868.8982, 21066413643.3548, 12959774228.3429,
                                  6890507749.3988,  1092566037.7991,  439960985.5372,
                                  154248119.3933,   78655032.0744,    52272245.1795};
constexpr double planetphase[9] = {908103.259872,  655127.28306,  361679.244588, 1279558.798488, 123665.467464,
                                   180278.79948,   1130598.018396, 1095655.195728, 860492.1546};

}  // namespace

Tseries mercuryseries{}, venusseries{}, embseries{}, marsseries{}, jupiterseries{}, saturnseries{},
    uranusseries{}, neptuneseries{}, plutoseries{}, moonlrseries{}, moonlatseries{}, moonorientationseries{};

constinit Tephemerisstate ephemerisstate;

// ---- 2. Series file parser and loader ----------------------------------------------------------------------

namespace {

// One series file: the data file name, the table it fills, and whether seriesplanet evaluates it (then its
// arguments are the nine planetary mean longitudes and its coefficients arcseconds).
struct Tseriesfile {
  const char* name;
  Tseries* table;
  bool planetary;
};
const Tseriesfile seriesfiles[] = {
    {"dati\\plan404_mercury.txt", &mercuryseries, true},   {"dati\\plan404_venus.txt", &venusseries, true},
    {"dati\\plan404_emb.txt", &embseries, false},          {"dati\\plan404_mars.txt", &marsseries, true},
    {"dati\\plan404_jupiter.txt", &jupiterseries, true},   {"dati\\plan404_saturn.txt", &saturnseries, true},
    {"dati\\plan404_uranus.txt", &uranusseries, true},     {"dati\\plan404_neptune.txt", &neptuneseries, true},
    {"dati\\plan404_pluto.txt", &plutoseries, true},       {"dati\\plan404_moon_lr.txt", &moonlrseries, false},
    {"dati\\plan404_moon_lat.txt", &moonlatseries, false}, {"dati\\moonorient.txt", &moonorientationseries, false},
};

constexpr std::size_t maxfilebytes = 4u << 20;  // far above the largest table (25 kB)
constexpr std::size_t maxentries = 1u << 20;    // cap on stream entries and coefficients

// Line-oriented reader over the file text that skips comments and blank lines and remembers line numbers.
class Tseriesparser {
 public:
  Tseriesparser(const char* name, const char* text) : name_(name), text_(text) {}

  // Next data line into `line`; false at the end of the text.
  bool next(std::string& line) {
    while (*text_) {
      const char* end = std::strchr(text_, '\n');
      const std::size_t n = end ? static_cast<std::size_t>(end - text_) : std::strlen(text_);
      line.assign(text_, n);
      text_ += n + (end ? 1 : 0);
      ++lineno_;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] == '#') continue;
      return true;
    }
    return false;
  }

  Tstatus fail(const std::string& reason) const {
    return Tstatus::failure(-2, std::string(name_) + " line " + std::to_string(lineno_) + ": " + reason);
  }
  int line() const { return lineno_; }

 private:
  const char* name_;
  const char* text_;
  int lineno_ = 0;
};

// Splits a line into blank-separated tokens.
std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// The token [b, e) (no blanks) as a finite number, read as strtod reads it; the common plain decimal form is
// read by from_chars (the same correctly rounded value), anything else by strtod.
bool todouble(const char* b, const char* e, double& v) {
  const auto r = std::from_chars(b, e, v);
  if (r.ec == std::errc() && r.ptr == e) return std::isfinite(v);
  const std::string s(b, e);
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end != s.c_str() && *end == '\0' && std::isfinite(v);
}

// The token [b, e) (no blanks) as a whole number, read as strtol reads it (from_chars for the plain form).
bool tolong(const char* b, const char* e, long& v) {
  const auto r = std::from_chars(b, e, v);
  if (r.ec == std::errc() && r.ptr == e) return true;
  const std::string s(b, e);
  char* end = nullptr;
  v = std::strtol(s.c_str(), &end, 10);
  return end != s.c_str() && *end == '\0';
}

bool todouble(const std::string& s, double& v) { return todouble(s.data(), s.data() + s.size(), v); }
bool tolong(const std::string& s, long& v) { return tolong(s.data(), s.data() + s.size(), v); }

// The blank-separated tokens of a line as [begin, end) pointers into it (the number lines of a table are read
// without copying their tokens).
struct Ttoken {
  const char* b;
  const char* e;
  std::string text() const { return std::string(b, e); }
};
void tokens(const std::string& line, std::vector<Ttoken>& out) {
  out.clear();
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const char* q = p;
    while (q < end && *q != ' ' && *q != '\t') ++q;
    if (q > p) out.push_back({p, q});
    p = q;
  }
}

// "[name] key=value": the value of key, or -1 when absent or not a count.
long sectioncount(const std::vector<std::string>& t, const char* key) {
  const std::string prefix = std::string(key) + "=";
  for (std::size_t i = 1; i < t.size(); ++i)
    if (t[i].compare(0, prefix.size(), prefix) == 0) {
      long v = 0;
      if (tolong(t[i].substr(prefix.size()), v) && v >= 0) return v;
    }
  return -1;
}

// Coefficient list slot of a variable name: 0 longitude (x), 1 latitude (y), 2 radius (z).
int variableslot(const std::string& name) {
  if (name == "longitude" || name == "x") return 0;
  if (name == "latitude" || name == "y") return 1;
  if (name == "radius" || name == "z") return 2;
  return -1;
}

}  // namespace

std::string loaderrormessage(const char* name, int line) {
  std::string text = uistring(ui::loaderror);
  const std::size_t s = text.find("%s");
  if (s != std::string::npos) text.replace(s, 2, platform::shownfilename(name));
  const std::size_t d = text.find("%d");
  if (d != std::string::npos) text.replace(d, 2, std::to_string(line));
  return text;
}

namespace {

Tstatus parseseries(Tseriesparser& p, Tseries& table) {
  std::string line;
  std::vector<std::string> t;

  // Header.
  if (!p.next(line) || tokens(line) != std::vector<std::string>{"[header]"}) return p.fail("[header] expected");
  Tseries s{};
  bool integer = false;
  std::vector<int> variables;
  bool have[8] = {};
  while (p.next(line)) {
    t = tokens(line);
    if (t[0][0] == '[') break;
    const std::string& key = t[0];
    double v = 0;
    if (key == "argument_count") {
      long n = 0;
      if (t.size() != 2 || !tolong(t[1], n) || n < 1 || n > seriesargumentslots)
        return p.fail("argument_count must be 1 to 19");
      s.argumentcount = static_cast<std::uint8_t>(n);
      have[0] = true;
    } else if (key == "max_harmonic") {
      if (!have[0] || t.size() != 1u + s.argumentcount) return p.fail("max_harmonic needs argument_count values");
      for (int i = 0; i < s.argumentcount; ++i) {
        long n = 0;
        if (!tolong(t[1 + i], n) || n < 0 || n > seriesmaxharmonic) return p.fail("harmonic must be 0 to 39");
        s.maxharmonic[i] = static_cast<std::uint8_t>(n);
      }
      have[1] = true;
    } else if (key == "max_power_of_t") {
      long n = 0;
      if (t.size() != 2 || !tolong(t[1], n) || n < 0 || n > 20) return p.fail("max_power_of_t must be 0 to 20");
      s.maxpower = static_cast<std::uint8_t>(n);
      have[2] = true;
    } else if (key == "distance_au") {
      if (t.size() != 2 || !todouble(t[1], v) || v < 0) return p.fail("bad distance_au");
      s.distance_au = v;
      have[3] = true;
    } else if (key == "timescale_days") {
      if (t.size() != 2 || !todouble(t[1], v) || v <= 0) return p.fail("bad timescale_days");
      s.timescale_days = v;
      have[4] = true;
    } else if (key == "trunclvl") {
      if (t.size() != 2 || !todouble(t[1], v) || v <= 0) return p.fail("bad trunclvl");
      s.truncation = v;
      have[5] = true;
    } else if (key == "coefficient_type") {
      if (t.size() != 2 || (t[1] != "double" && t[1] != "int32")) return p.fail("coefficient_type must be double or int32");
      integer = t[1] == "int32";
      have[6] = true;
    } else if (key == "variables") {
      for (std::size_t i = 1; i < t.size(); ++i) {
        const int slot = variableslot(t[i]);
        if (slot < 0) return p.fail("unknown variable " + t[i]);
        for (int u : variables)
          if (u == slot) return p.fail("variable listed twice");
        variables.push_back(slot);
      }
      if (variables.empty()) return p.fail("no variables");
      have[7] = true;
    }
    // Other keys (series name, term counts) are informative.
  }
  for (bool h : have)
    if (!h) return p.fail("incomplete [header]");

  // Argument stream.
  if (t.empty() || t[0] != "[args]") return p.fail("[args] expected");
  const long entries = sectioncount(t, "entries");
  if (entries < 1 || static_cast<std::size_t>(entries) > maxentries) return p.fail("[args] needs entries=N");
  Tseriesstore store;
  // Coefficients each variable needs, counted while the stream is checked.
  std::size_t needed = 0;
  bool ended = false;
  std::vector<Ttoken> numbers;
  std::vector<long> v;
  while (!ended && p.next(line)) {
    tokens(line, numbers);
    if (*numbers[0].b == '[') return p.fail("argument stream ends without -1");
    v.clear();
    for (const Ttoken& tok : numbers) {
      long n = 0;
      if (!tolong(tok.b, tok.e, n) || n < -128 || n > 127) return p.fail("bad argument entry " + tok.text());
      v.push_back(n);
    }
    // One term per line: n, n pairs, degree; or the end marker.
    const long n = v[0];
    if (n < 0) {
      if (v.size() != 1) return p.fail("end marker must stand alone");
      ended = true;
    } else {
      const std::size_t want = n == 0 ? 2 : 2 + 2 * static_cast<std::size_t>(n);
      if (v.size() != want) return p.fail("term has the wrong number of entries");
      for (long k = 0; k < n; ++k) {
        const long j = v[1 + 2 * k], m = v[2 + 2 * k];
        if (m < 1 || m > s.argumentcount) return p.fail("argument number out of range");
        if (std::labs(j) > s.maxharmonic[m - 1]) return p.fail("harmonic above max_harmonic");
      }
      const long degree = v.back();
      if (degree < 0 || degree > s.maxpower) return p.fail("degree above max_power_of_t");
      needed += static_cast<std::size_t>(degree + 1) * (n == 0 ? 1 : 2);
    }
    for (long x : v) store.args.push_back(static_cast<std::int8_t>(x));
  }
  if (!ended) return p.fail("argument stream ends without -1");
  if (store.args.size() != static_cast<std::size_t>(entries)) return p.fail("entries= does not match the stream");

  // Coefficient lists, in the order of the variables line.
  for (int slot : variables) {
    if (!p.next(line)) return p.fail("coefficient section missing");
    t = tokens(line);
    if (t[0][0] != '[' || t[0].back() != ']' || variableslot(t[0].substr(1, t[0].size() - 2)) != slot)
      return p.fail("coefficient section out of order: " + t[0]);
    const long count = sectioncount(t, "count");
    if (count < 0 || static_cast<std::size_t>(count) != needed) return p.fail("count= does not match the stream");
    auto& list = store.lists[slot];
    list.reserve(needed);
    while (list.size() < needed) {
      if (!p.next(line) || line[line.find_first_not_of(" \t")] == '[') return p.fail("coefficient list too short");
      tokens(line, numbers);
      for (const Ttoken& tok : numbers) {
        double x = 0;
        long n = 0;
        if (integer) {
          if (!tolong(tok.b, tok.e, n) || n < INT32_MIN || n > INT32_MAX)
            return p.fail("bad int32 coefficient " + tok.text());
          x = static_cast<double>(n);
        } else if (!todouble(tok.b, tok.e, x)) {
          return p.fail("bad coefficient " + tok.text());
        }
        list.push_back(x);
      }
      if (list.size() > needed) return p.fail("coefficient list too long");
    }
  }
  if (p.next(line)) return p.fail("unexpected text after the last section");

  // Every variable the evaluators may read must exist; a missing one reads as zeros.
  for (auto& list : store.lists)
    if (list.empty()) list.assign(needed, 0.0);

  auto& kept = seriesstores().emplace_back(std::move(store));
  s.args = kept.args.data();
  s.lon = kept.lists[0].data();
  s.lat = kept.lists[1].data();
  s.rad = kept.lists[2].data();
  table = s;
  return Tstatus::success();
}

}  // namespace

Tstatus parseseriestext(const char* name, const char* text, Tseries& table, int* errorline) {
  Tseriesparser p(name, text);
  Tstatus status = parseseries(p, table);
  if (!status.ok() && errorline) *errorline = p.line();
  return status;
}

namespace {

constexpr std::size_t seriesfilecount = sizeof seriesfiles / sizeof seriesfiles[0];

// Whether a parsed table can serve a planet: at most 9 arguments, trunclvl 1 and a distance.
bool planetfits(const Tseries& s) { return s.argumentcount <= 9 && s.truncation == 1.0 && s.distance_au > 0; }

// Reads and parses series file i as the data-file locator finds it. *opened tells whether the file opened,
// *errorline the line of a malformed text (0: the file as a whole); *bytes, when given, the file's size.
Tstatus readseriesfile(std::size_t i, Tseries& table, bool& opened, int& errorline, std::size_t* bytes = nullptr) {
  const char* name = seriesfiles[i].name;
  errorline = 0;
  std::FILE* f = opendatafile(name, "rb");
  opened = f != nullptr;
  if (!f) return Tstatus::failure(-1, std::string(name) + ": cannot open the file");
  std::string text;
  char buffer[8192];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= maxfilebytes) text.append(buffer, n);
  const bool readerror = std::ferror(f) != 0;
  std::fclose(f);
  if (readerror) return Tstatus::failure(-1, std::string(name) + ": read error");
  if (text.size() > maxfilebytes) return Tstatus::failure(-2, std::string(name) + ": file too large");
  if (text.find('\0') != std::string::npos) return Tstatus::failure(-2, std::string(name) + ": not a text file");
  if (bytes) *bytes = text.size();
  Tstatus status = parseseriestext(name, text.c_str(), table, &errorline);
  if (status.ok() && seriesfiles[i].planetary && !planetfits(table))
    status = Tstatus::failure(
        -2, std::string(name) + ": a planet's series needs at most 9 arguments, trunclvl 1 and a distance");
  return status;
}

// ---- The series in binary form (seriesbinaryfile) ----

constexpr std::uint8_t seriesmagic[4] = {'Q', 'S', 'E', 'R'};
constexpr std::uint32_t seriesbinaryversion = 2;
constexpr std::size_t seriesrecordheader = 8 + 1 + seriesargumentslots + 1 + 3 * 8 + 4 + 4;
// The largest binary form there can be: its header, each table with the most entries and coefficients the reader
// takes, and the checksum (some 300 MB). A larger file is no binary form of the tables and is not even opened as
// one (a sparse file of gigabytes would otherwise be mapped and summed whole before the start goes on).
constexpr std::uint64_t seriesbinarymaxbytes =
    12 + seriesfilecount * (seriesrecordheader + maxentries + 3 * 8 * std::uint64_t{maxentries}) + checksumbytes;

// The coefficients each variable of a series with the header `s` needs for the argument stream `args` of `n`
// entries, or -1 when the stream does not end with its marker as its last entry, or a term names an argument
// beyond the header's count, a harmonic above its highest or a power above its highest (the checks of the
// text parser, so that the evaluators never read outside the arrays).
long long streamcoefficients(const Tseries& s, const std::int8_t* args, std::size_t n) {
  std::size_t i = 0;
  long long needed = 0;
  while (i < n) {
    const int count = args[i++];
    if (count < 0) return i == n ? needed : -1;
    if (n - i < 2 * static_cast<std::size_t>(count) + 1) return -1;
    for (int k = 0; k < count; ++k) {
      const int j = args[i++], m = args[i++];
      if (m < 1 || m > s.argumentcount || std::abs(j) > s.maxharmonic[m - 1]) return -1;
    }
    const int degree = args[i++];
    if (degree < 0 || degree > s.maxpower) return -1;
    needed += static_cast<long long>(degree + 1) * (count == 0 ? 1 : 2);
  }
  return -1;
}

// Decodes the binary form into `parsed` and the arrays behind them (`stores`, in the same order): false,
// leaving them unusable, when the bytes are not a whole, valid binary form of tables made from text files of
// the sizes in `textsizes` (-1: not compared).
bool decodeseries(std::span<const std::uint8_t> bytes, const std::int64_t* textsizes, Tseries* parsed,
                  std::vector<Tseriesstore>& stores) {
  const std::uint8_t* at = bytes.data();
  if (bytes.size() < 12 + checksumbytes || bytes.size() > seriesbinarymaxbytes || std::memcmp(at, seriesmagic, 4) != 0 ||
      loadu32le(at + 4) != seriesbinaryversion || loadu32le(at + 8) != seriesfilecount)
    return false;
  // The checksum of the whole form next: a flipped bit leaves it well formed but moves a planet.
  if (!checksumtrailerok(bytes.data(), bytes.size())) return false;
  const std::uint8_t* const end = at + bytes.size() - checksumbytes;
  at += 12;
  stores.assign(seriesfilecount, Tseriesstore{});
  for (std::size_t i = 0; i < seriesfilecount; ++i) {
    if (static_cast<std::size_t>(end - at) < seriesrecordheader) return false;
    const std::uint64_t textsize = loadu64le(at);
    if (textsizes[i] >= 0 && textsize != static_cast<std::uint64_t>(textsizes[i])) return false;
    Tseries s{};
    s.argumentcount = at[8];
    for (int k = 0; k < seriesargumentslots; ++k) s.maxharmonic[k] = at[9 + k];
    s.maxpower = at[9 + seriesargumentslots];
    const std::uint8_t* fields = at + 10 + seriesargumentslots;
    s.distance_au = loadf64le(fields);
    s.timescale_days = loadf64le(fields + 8);
    s.truncation = loadf64le(fields + 16);
    const std::uint32_t entries = loadu32le(fields + 24);
    const std::uint32_t coefficients = loadu32le(fields + 28);
    at += seriesrecordheader;
    // The header's bounds, as the text parser checks them.
    if (s.argumentcount < 1 || s.argumentcount > seriesargumentslots || s.maxpower > 20 ||
        !(s.distance_au >= 0) || !(s.timescale_days > 0) || !(s.truncation > 0) || !std::isfinite(s.distance_au) ||
        !std::isfinite(s.timescale_days) || !std::isfinite(s.truncation))
      return false;
    for (int k = 0; k < seriesargumentslots; ++k)
      if (s.maxharmonic[k] > seriesmaxharmonic || (k >= s.argumentcount && s.maxharmonic[k] != 0)) return false;
    if (seriesfiles[i].planetary && !planetfits(s)) return false;
    if (entries < 1 || entries > maxentries || coefficients > maxentries ||
        static_cast<std::uint64_t>(end - at) < entries + 3 * 8 * static_cast<std::uint64_t>(coefficients))
      return false;
    Tseriesstore& store = stores[i];
    store.args.resize(entries);
    for (std::uint32_t k = 0; k < entries; ++k) store.args[k] = static_cast<std::int8_t>(at[k]);
    at += entries;
    if (streamcoefficients(s, store.args.data(), entries) != coefficients) return false;
    // Every coefficient a finite number, as the text parser takes it.
    for (auto& list : store.lists) {
      list.resize(coefficients);
      for (std::uint32_t k = 0; k < coefficients; ++k, at += 8) {
        list[k] = loadf64le(at);
        if (!std::isfinite(list[k])) return false;
      }
    }
    parsed[i] = s;
  }
  return at == end;
}

// The text files' sizes, when every one of them is found and none is newer than the binary form opened as
// `binary` (whose view is then filled): false otherwise.
bool binaryfresh(std::FILE* binary, std::int64_t* textsizes) {
  struct stat own {};
  if (::fstat(fileno(binary), &own) != 0) return false;
  for (std::size_t i = 0; i < seriesfilecount; ++i) {
    std::FILE* f = openoptionaldatafile(seriesfiles[i].name);
    if (!f) return false;
    struct stat st {};
    const bool ok = ::fstat(fileno(f), &st) == 0;
    std::fclose(f);
    if (!ok || st.st_mtim.tv_sec > own.st_mtim.tv_sec ||
        (st.st_mtim.tv_sec == own.st_mtim.tv_sec && st.st_mtim.tv_nsec > own.st_mtim.tv_nsec))
      return false;
    textsizes[i] = static_cast<std::int64_t>(st.st_size);
  }
  return true;
}

// Decodes the binary form (decodeseries) and makes its tables the loaded ones: true then; false, changing
// nothing, when it is not usable.
bool adoptseriesbinary(std::span<const std::uint8_t> bytes, const std::int64_t* textsizes) {
  Tseries parsed[seriesfilecount];
  std::vector<Tseriesstore> stores;
  if (!decodeseries(bytes, textsizes, parsed, stores)) return false;
  for (std::size_t i = 0; i < seriesfilecount; ++i) {
    auto& kept = seriesstores().emplace_back(std::move(stores[i]));
    parsed[i].args = kept.args.data();
    parsed[i].lon = kept.lists[0].data();
    parsed[i].lat = kept.lists[1].data();
    parsed[i].rad = kept.lists[2].data();
    *seriesfiles[i].table = parsed[i];
  }
  loaded = 1;
  return true;
}

// Replaces the tables by the binary form's when there is a usable one: true then.
bool loadseriesbinary() {
  std::FILE* f = openoptionaldatafile(seriesbinaryfile);
  if (!f) return false;
  struct stat info {};
  if (::fstat(fileno(f), &info) != 0 || static_cast<std::uint64_t>(info.st_size) > seriesbinarymaxbytes) {
    // Refused at once and told once a run; the text files stand in for it.
    std::fclose(f);
    noticefile(seriesbinaryfile, platform::Tfileproblem::notregular);
    return false;
  }
  std::int64_t textsizes[seriesfilecount];
  Tfileview view;
  const bool fresh = binaryfresh(f, textsizes) && view.open(f);
  std::fclose(f);
  return fresh && adoptseriesbinary(view.bytes(), textsizes);
}

}  // namespace

bool loadseriesbinarybytes(const std::uint8_t* bytes, std::size_t size) {
  std::int64_t anysize[seriesfilecount];
  std::fill(std::begin(anysize), std::end(anysize), -1);
  return bytes != nullptr && adoptseriesbinary({bytes, size}, anysize);
}

std::vector<std::uint8_t> encodeseriesbinary(std::string& why) {
  std::vector<std::uint8_t> out(12);
  std::memcpy(out.data(), seriesmagic, 4);
  storeu32le(out.data() + 4, seriesbinaryversion);
  storeu32le(out.data() + 8, static_cast<std::uint32_t>(seriesfilecount));
  for (std::size_t i = 0; i < seriesfilecount; ++i) {
    Tseries s{};
    bool opened = false;
    int errorline = 0;
    std::size_t size = 0;
    if (const Tstatus status = readseriesfile(i, s, opened, errorline, &size); !status.ok()) {
      why = status.message;
      return {};
    }
    // The argument stream's entries, its end mark included, and the coefficients it walks.
    std::size_t entries = 0;
    while (s.args[entries] >= 0) entries += s.args[entries] == 0 ? 2 : 2 + 2 * static_cast<std::size_t>(s.args[entries]);
    ++entries;
    const auto coefficients = static_cast<std::size_t>(streamcoefficients(s, s.args, entries));
    const std::size_t at = out.size();
    out.resize(at + seriesrecordheader + entries + 3 * 8 * coefficients);
    std::uint8_t* p = out.data() + at;
    storeu64le(p, static_cast<std::uint64_t>(size));
    p[8] = s.argumentcount;
    for (int k = 0; k < seriesargumentslots; ++k) p[9 + k] = s.maxharmonic[k];
    p[9 + seriesargumentslots] = s.maxpower;
    std::uint8_t* fields = p + 10 + seriesargumentslots;
    storef64le(fields, s.distance_au);
    storef64le(fields + 8, s.timescale_days);
    storef64le(fields + 16, s.truncation);
    storeu32le(fields + 24, static_cast<std::uint32_t>(entries));
    storeu32le(fields + 28, static_cast<std::uint32_t>(coefficients));
    p += seriesrecordheader;
    for (std::size_t k = 0; k < entries; ++k) *p++ = static_cast<std::uint8_t>(s.args[k]);
    for (const double* list : {s.lon, s.lat, s.rad})
      for (std::size_t k = 0; k < coefficients; ++k, p += 8) storef64le(p, list[k]);
  }
  appendchecksum(out);
  freeseriestables();
  return out;
}

Tstatus loadephemerides() {
  // The binary form made with the data, while it stands for the text files as they are now.
  if (loadseriesbinary()) return Tstatus::success();
  Tseries parsed[seriesfilecount];
  for (std::size_t i = 0; i < seriesfilecount; ++i) {
    const char* name = seriesfiles[i].name;
    bool opened = false;
    int errorline = 0;
    const Tstatus status = readseriesfile(i, parsed[i], opened, errorline);
    if (!status.ok()) {
      std::fprintf(stderr, "%s\n", status.message.c_str());
      // Told once a run, however often the tables are asked for again.
      platform::postfilenotice(name, opened ? platform::Tfileproblem::damaged : platform::Tfileproblem::missing,
                               loaderrormessage(name, errorline));
      return status;
    }
  }
  for (std::size_t i = 0; i < seriesfilecount; ++i) *seriesfiles[i].table = parsed[i];
  loaded = 1;
  return Tstatus::success();
}

void freeseriestables() {
  for (const auto& f : seriesfiles) *f.table = Tseries{};
  seriesstores().clear();
  loaded = 0;
}

int ephemeridesloaded() { return loaded; }

// ---- 3. Mean arguments and multiple-angle tables --------------------------------------------------------------

void multipleangles(int slot, double a, int n) {
  double* sn = sinmultiple[slot];
  double* cs = cosmultiple[slot];
  const double s1 = std::sin(a), c1 = std::cos(a);
  sn[0] = s1;
  cs[0] = c1;
  if (n < 2) return;
  double s = 2.0 * s1 * c1, c = c1 * c1 - s1 * s1;
  sn[1] = s;
  cs[1] = c;
  for (int i = 2; i < n; ++i) {
    const double t = s1 * c + c1 * s;
    c = c1 * c - s1 * s;
    s = t;
    sn[i] = s;
    cs[i] = c;
  }
}

namespace {

// Horner evaluation of c[0] x^(n-1) + ... + c[n-1] and its derivative.
inline double horner(const double* c, int n, double x, double& derivative) {
  double v = 0, d = 0;
  for (int i = 0; i < n; ++i) {
    d = d * x + v;
    v = v * x + c[i];
  }
  derivative = d;
  return v;
}

// An argument of the form mod(rate T + value) + q(T) T^2 (arcseconds, T in Julian centuries); q highest power
// first. Returns arcseconds and the rate in arcseconds per century.
struct Tmeanlongitude {
  double rate, value;
  const double* q;
  int nq;
  double eval(double T, double& derivative) const {
    double dq = 0;
    const double qv = nq ? horner(q, nq, T, dq) : 0.0;
    derivative = rate + 2.0 * T * qv + T * T * dq;
    return mod3600(rate * T + value) + qv * T * T;
  }
};

constexpr double qmercury[] = {6.39e-6, -0.0192789};
constexpr double qvenus[] = {-6.27e-6, 0.0059381};
constexpr double qearth[] = {-5.23e-6, -0.0204411};
constexpr double qmars[] = {-1.043e-5, 0.0094264};
constexpr double qjupiter[] = {-3.4e-10, 5.91e-8, 4.667e-6, 5.706e-5, -0.3060378};
constexpr double qsaturn[] = {8.3e-10, -1.452e-7, -1.1484e-5, -1.6618e-4, 0.7561614};
constexpr double quranus[] = {2.156e-5, -0.0175083};
constexpr double qneptune[] = {-8.95e-6, 0.0021103};
constexpr double qD[] = {-3.207663637426e-13, 2.555243317839e-11, 2.560078201452e-9,
                         -3.702060118571e-5,  0.006949274683605842, -6.735220237445752};
constexpr double qF[] = {4.474984866301e-13,  4.189032191814e-11,     -2.790392351314e-9,
                         -2.165750777942e-6, -7.531187848233799e-4, -13.117809789650071};
constexpr double qlsun[] = {1.62e-20,        -1.039e-17,          -3.83508e-15,
                            4.237343e-13,    8.8555011e-11,       -4.77258489e-8,
                            -1.1297037031e-5, 8.74737173673247e-5, -0.5528130642178309};
constexpr double qlmoon[] = {-1.755312760154e-12, 3.452144225877e-11,  -2.506365935364e-8,
                             -2.536291235258e-4,  0.05209964130273582, 31.501359071894147};
constexpr double qL[] = {7.200592540556e-14,   2.235210987108e-10,   -1.024222633731e-8,
                         -6.073960534117e-5,  0.006901724852838049, -5.65504600274714};

#define QLEN(q) static_cast<int>(sizeof(q) / sizeof(q[0]))
// Slots 0-7 and 9-13.
const Tmeanlongitude meanlongitudes[14] = {
    {538101628.6889819, 908103.213, qmercury, QLEN(qmercury)},
    {210664136.4335482, 655127.236, qvenus, QLEN(qvenus)},
    {129597742.283429, 361679.198, qearth, QLEN(qearth)},
    {68905077.493988, 1279558.751, qmars, QLEN(qmars)},
    {10925660.377991, 123665.42, qjupiter, QLEN(qjupiter)},
    {4399609.855372, 180278.752, qsaturn, QLEN(qsaturn)},
    {1542481.193933, 1130597.971, quranus, QLEN(quranus)},
    {786550.320744, 1095655.149, qneptune, QLEN(qneptune)},
    {0, 0, nullptr, 0},  // slot 8 (Pluto) is not used
    {1602961600.9939659, 1072261.2202445078, qD, QLEN(qD)},
    {1739527262.8437717, 335779.5141288474, qF, QLEN(qF)},
    {129596581.0230432, 1287102.7407441526, qlsun, QLEN(qlsun)},
    {1717915922.8846793, 485868.1746582533, qlmoon, QLEN(qlmoon)},
    {1732564372.0442266, 785939.8092105242, qL, QLEN(qL)},
};
#undef QLEN

// General precession in longitude (arcseconds, T in centuries), highest power first, multiplied by T.
constexpr double qprecession[] = {-8.66e-20, -4.759e-17, 2.424e-15,   1.3095e-12, 1.7451e-10,
                                  -1.8055e-8, -2.35316e-5, 7.6e-5, 1.105414, 5028.791959};
// Longitude of the ascending node of the ecliptic of date on the J2000 ecliptic (arcseconds), highest first.
constexpr double qeclipticnode[] = {-4e-6, 2.6e-5, 0.153382, -867.919986, 629543.967373};

}  // namespace

void meanarguments(double jdtt) {
  const double T = (jdtt - j2000_jd) / century_days;
  for (int i = 0; i < 14; ++i) {
    if (i == 8) {
      meanargs[8] = meanargrates[8] = 0;
      continue;
    }
    double rate = 0;
    const double x = meanlongitudes[i].eval(T, rate);
    meanargs[i] = x * arcsec_rad;
    meanargrates[i] = rate * arcsec_rad;
    if (i == 10) meanargF_arcsec = x, meanargFrate_arcsec = rate;
    if (i == 13) meanargL_arcsec = x, meanargLrate_arcsec = rate;
  }
  // Free librations.
  meanargs[14] = mod3600(1736554.99 * T - 0.112 * T * T - 389552.81) * arcsec_rad;
  meanargrates[14] = (1736554.99 - 0.224 * T) * arcsec_rad;
  meanargs[15] = mod3600(44817540.9 * T + 806045.7) * arcsec_rad;
  meanargrates[15] = 44817540.9 * arcsec_rad;
  meanargs[16] = mod3600(5364867.87 * T - 391702.8) * arcsec_rad;
  meanargrates[16] = 5364867.87 * arcsec_rad;
  // Node of the lunar orbit.
  meanargs[17] = meanargs[13] - meanargs[10];
  meanargrates[17] = meanargrates[13] - meanargrates[10];
  // 90 degrees minus the node of the ecliptic of date, plus the lunar node, minus the general precession.
  double dp = 0, dn = 0;
  const double pv = horner(qprecession, 10, T, dp);
  const double p = arcsec_rad * T * pv;
  const double pdot = arcsec_rad * (pv + T * dp);
  const double node = horner(qeclipticnode, 5, T, dn);
  meanargs[18] = (324000.0 - node) * arcsec_rad + meanargs[17] - p;
  meanargrates[18] = -dn * arcsec_rad + meanargrates[17] - pdot;
}

// ---- 4. The series walk -----------------------------------------------------------------------------------

namespace {

// Sums of up to three variables and their derivatives with respect to T.
struct Tsums {
  double v[3] = {0, 0, 0};
  double d[3] = {0, 0, 0};
};

// Walks the argument stream of `table` with the multiple-angle rows already filled. argrate[m] is the rate of
// argument m (radians per unit of T). Variables with use[k] unset are skipped. With reducelon the longitude of
// a polynomial term is reduced to one turn (planetary tables, whose coefficients are arcseconds).
template <bool Rates>
void walkseries(const Tseries& table, double T, const double* argrate, const bool use[3], bool reducelon,
                Tsums& out) {
  const std::int8_t* p = table.args;
  if (!p) return;  // a table that failed to load sums to zero; the loader has reported it
  // Sums and list positions in locals, so that they can stay in registers through the walk.
  const double* list[3] = {table.lon, table.lat, table.rad};
  const bool used[3] = {use[0], use[1], use[2]};
  double sum[3] = {0, 0, 0}, dsum[3] = {0, 0, 0};
  for (;;) {
    const int np = *p++;
    if (np < 0) break;
    if (np == 0) {
      // Polynomial term: d+1 values per variable.
      const int n = *p++ + 1;
      for (int k = 0; k < 3; ++k) {
        const double* c = list[k];
        list[k] += n;
        if (!used[k]) continue;
        double dv = 0;
        double v = horner(c, n, T, dv);
        if (k == 0 && reducelon) v = mod3600(v);
        sum[k] += v;
        if (Rates) dsum[k] += dv;
      }
      continue;
    }
    // Periodic term: compose sin A and cos A from the multiple-angle rows.
    double sv = 0, cv = 1, rate = 0;
    for (int i = 0; i < np; ++i) {
      const int j = *p++;
      const int m = *p++ - 1;
      if (j == 0) continue;
      const int k = (j < 0 ? -j : j) - 1;
      const double su = j < 0 ? -sinmultiple[m][k] : sinmultiple[m][k];
      const double cu = cosmultiple[m][k];
      const double t = su * cv + cu * sv;
      cv = cu * cv - su * sv;
      sv = t;
      if (Rates) rate += j * argrate[m];
    }
    const int n = *p++ + 1;
    for (int k = 0; k < 3; ++k) {
      const double* c = list[k];
      list[k] += 2 * n;
      if (!used[k]) continue;
      // C(T) and S(T) from the (c, s) pairs, highest power first.
      double cu = c[0], su = c[1], dc = 0, ds = 0;
      for (int i = 1; i < n; ++i) {
        if (Rates) {
          dc = dc * T + cu;
          ds = ds * T + su;
        }
        cu = cu * T + c[2 * i];
        su = su * T + c[2 * i + 1];
      }
      sum[k] += cu * cv + su * sv;
      if (Rates) dsum[k] += dc * cv + ds * sv + (su * cv - cu * sv) * rate;
    }
  }
  for (int k = 0; k < 3; ++k) {
    out.v[k] += sum[k];
    out.d[k] += dsum[k];
  }
}

// Fills the multiple-angle rows of the slots a table uses (all 19 slots when allslots) from meanargs, and the
// argument rates per unit of the table's T.
void fillmeanargumentrows(const Tseries& table, bool allslots, double* argrate) {
  const int n = allslots ? seriesargumentslots : table.argumentcount;
  const double scale = table.timescale_days / century_days;
  for (int i = 0; i < seriesargumentslots; ++i) argrate[i] = meanargrates[i] * scale;
  for (int i = 0; i < n; ++i)
    if (table.maxharmonic[i] > 0) multipleangles(i, meanargs[i], table.maxharmonic[i]);
}

// Rectangular position and velocity from polar values and their rates (per second).
void rectangular(double L, double B, double R, double Ldot, double Bdot, double Rdot, T3dvector& pos,
                 T3dvector* vel) {
  const double cl = std::cos(L), sl = std::sin(L), cb = std::cos(B), sb = std::sin(B);
  pos = {R * cb * cl, R * sb, R * cb * sl};
  if (vel)
    *vel = {Rdot * cb * cl - R * sb * cl * Bdot - R * cb * sl * Ldot, Rdot * sb + R * cb * Bdot,
            Rdot * cb * sl - R * sb * sl * Bdot + R * cb * cl * Ldot};
}

// Integer-table walk at jdtt with the mean arguments: sums times the truncation scale (arcseconds) and rates
// in arcseconds per second.
void integerseries(double jdtt, const Tseries& table, const bool use[3], bool allslots, bool rates, double sum[3],
                   double rate[3]) {
  meanarguments(jdtt);
  double argrate[seriesargumentslots];
  fillmeanargumentrows(table, allslots, argrate);
  const double T = (jdtt - j2000_jd) / table.timescale_days;
  Tsums s;
  if (rates)
    walkseries<true>(table, T, argrate, use, false, s);
  else
    walkseries<false>(table, T, argrate, use, false, s);
  const double perT_persecond = 1.0 / (table.timescale_days * day_s);
  for (int k = 0; k < 3; ++k) {
    sum[k] = s.v[k] * table.truncation;
    if (rate) rate[k] = s.d[k] * table.truncation * perT_persecond;
  }
}

}  // namespace

// ---- 5. Evaluators ------------------------------------------------------------------------------------------

void seriesplanet(double jdtt, const Tseries& table, T3dvector& pos, T3dvector* vel) {
  const double T = (jdtt - j2000_jd) / table.timescale_days;
  double argrate[seriesargumentslots] = {};
  for (int i = 0; i < table.argumentcount && i < 9; ++i) {
    if (table.maxharmonic[i] == 0) continue;
    multipleangles(i, (mod3600(planetfreq[i] * T) + planetphase[i]) * arcsec_rad, table.maxharmonic[i]);
    argrate[i] = planetfreq[i] * arcsec_rad;
  }
  static constexpr bool all[3] = {true, true, true};
  Tsums s;
  if (vel)
    walkseries<true>(table, T, argrate, all, true, s);
  else
    walkseries<false>(table, T, argrate, all, true, s);
  const double L = s.v[0] * arcsec_rad, B = s.v[1] * arcsec_rad;
  const double R = table.distance_au * (1.0 + s.v[2] * arcsec_rad);
  seriespolar[0] = L;
  seriespolar[1] = B;
  seriespolar[2] = R;
  const double k = arcsec_rad / (table.timescale_days * day_s);
  rectangular(L, B, R, s.d[0] * k, s.d[1] * k, table.distance_au * s.d[2] * k, pos, vel);
}

void seriesmeanlongitude(double jdtt, const Tseries& table, T3dvector& pos, int index, T3dvector* vel) {
  static constexpr bool all[3] = {true, true, true};
  double sum[3], rate[3];
  integerseries(jdtt, table, all, false, vel != nullptr, sum, rate);
  const double L = meanargs[index - 1] + sum[0] * arcsec_rad;
  const double B = sum[1] * arcsec_rad;
  const double R = table.distance_au * (1.0 + sum[2] * arcsec_rad);
  seriespolar[0] = L;
  seriespolar[1] = B;
  seriespolar[2] = R;
  if (!vel) {
    rectangular(L, B, R, 0, 0, 0, pos, nullptr);
    return;
  }
  rectangular(L, B, R, meanargrates[index - 1] * percentury_persecond + rate[0] * arcsec_rad, rate[1] * arcsec_rad,
              table.distance_au * rate[2] * arcsec_rad, pos, vel);
}

void serieslonrad(double jdtt, const Tseries& table, double& lon, double& rad, double* lonrate, double* radrate) {
  static constexpr bool use[3] = {true, false, true};
  double sum[3], rate[3];
  integerseries(jdtt, table, use, false, lonrate || radrate, sum, rate);
  lon = sum[0];
  rad = sum[2];
  if (lonrate) *lonrate = rate[0];
  if (radrate) *radrate = rate[2];
}

double serieslat(double jdtt, const Tseries& table, double* rate) {
  static constexpr bool use[3] = {false, true, false};
  double sum[3], r[3];
  integerseries(jdtt, table, use, true, rate != nullptr, sum, r);
  if (rate) *rate = r[1];
  return sum[1];
}

void seriesrect(double jdtt, const Tseries& table, double sum[3], double rate[3]) {
  static constexpr bool all[3] = {true, true, true};
  integerseries(jdtt, table, all, true, rate != nullptr, sum, rate);
}

void moongeocentric(double jdtt, T3dvector& pos, T3dvector* vel) {
  double lon = 0, rad = 0, lonrate = 0, radrate = 0, latrate = 0;
  const double lat = serieslat(jdtt, moonlatseries, vel ? &latrate : nullptr);
  // serieslonrad runs meanarguments last, so meanargL_arcsec belongs to this date.
  serieslonrad(jdtt, moonlrseries, lon, rad, vel ? &lonrate : nullptr, vel ? &radrate : nullptr);
  const double L = nearzero_arcsec(lon + meanargL_arcsec) * arcsec_rad;
  const double B = lat * arcsec_rad;
  const double R = (1.0 + rad * arcsec_rad) * moondistance_au;
  seriespolar[0] = L;
  seriespolar[1] = B;
  seriespolar[2] = R;
  rectangular(L, B, R, (lonrate + meanargLrate_arcsec * percentury_persecond) * arcsec_rad, latrate * arcsec_rad,
              moondistance_au * radrate * arcsec_rad, pos, vel);
}

void moonangles(double jdtt, double angles[3], double rates[3]) {
  double sum[3], rate[3];
  seriesrect(jdtt, moonorientationseries, sum, rate);
  // Euler angles in arcseconds: phi = L - F + 180 deg + x, theta = y, psi' = L + 180 deg + z.
  const double Ldot = meanargLrate_arcsec * percentury_persecond;
  const double Fdot = meanargFrate_arcsec * percentury_persecond;
  const double phi = nearzero_arcsec(meanargL_arcsec - meanargF_arcsec + 648000.0 + sum[0]);
  const double psi1 = nearzero_arcsec(meanargL_arcsec + 648000.0 + sum[2]);
  const double phidot = (Ldot - Fdot + rate[0]) * arcsec_rad;
  const double thetadot = rate[1] * arcsec_rad;
  const double psi1dot = (Ldot + rate[2]) * arcsec_rad;
  // Radians; psi counts from the node. Whole turns go, truncating toward zero.
  double p = phi * arcsec_rad, t = sum[1] * arcsec_rad, s = psi1 * arcsec_rad - p;
  p -= twopi * std::trunc(p / twopi);
  t -= twopi * std::trunc(t / twopi);
  s -= twopi * std::trunc(s / twopi);
  if (p > pi) p -= twopi;
  angles[0] = p;
  angles[1] = t;
  angles[2] = s;
  if (rates) {
    rates[0] = phidot;
    rates[1] = thetadot;
    rates[2] = psi1dot - phidot;
  }
}

// ---- 6. Moon orientation, body-table updates, the Kepler fallback and sidereal time --------------------------

namespace {

// The rotation patterns of the Moon's orientation (radians), and their derivatives with respect to the angle.
T3x3matrix moonRy(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {c, 0, s, 0, 1, 0, -s, 0, c};
}
T3x3matrix moonRx(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {1, 0, 0, 0, c, -s, 0, s, c};
}
T3x3matrix moonRyprime(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {-s, 0, c, 0, 0, 0, -c, 0, -s};
}
T3x3matrix moonRxprime(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {0, 0, 0, 0, -s, -c, 0, c, -s};
}

// Elements of the fallback orbits: M0 at JD 2415020 and n per Julian century (radians), a (metres), e, i,
// node and argument of perihelion (radians). Rows 1-9 heliocentric, J2000 ecliptic; row 10 geocentric.
struct Tfallbackelements {
  double M0, n, a, e, i, node, peri;
};
const Tfallbackelements futureelements[11] = {
    {0, 0, 0, 0, 0, 0, 0},
    {1.483529864, 2608.814681, 5.790917566e10, 0.20563069, 0.1222580452, 0.8203047484, 0.5585053606},
    {3.438298626, 1021.352924, 1.082089255e11, 0.00677323, 0.05924886665, 1.291543646, 1.012290966},
    {6.257005368, 628.3019404, 1.495978871e11, 0.01671022, 8.72664626e-7, -0.1965352439, 2.050761871},
    {5.218534463, 334.0856111, 2.279366372e11, 0.09341233, 0.03229923767, 0.8203047484, 5.122541355},
    {3.65629025, 52.99346674, 7.784120266e11, 0.04839266, 0.02278178273, 1.780235837, 4.764748858},
    {2.687807048, 21.35427591, 1.426725412e12, 0.0541506, 0.04336200713, 1.93731547, 6.082472443},
    {1.169370599, 7.502534212, 2.870972219e12, 0.04716771, 0.01343659178, 1.295555809, 1.570796327},
    {5.567600314, 3.837733178, 4.49825291e12, 0.00858587, 0.03087784153, 2.298977187, 5.916666164},
    {4.028219914, 2.530029284, 5.906376271e12, 0.24880766, 0.2991799771, 1.925158728, 1.989675347},
    {5.235987756, 8328.691425, 384403000, 0.0549, 0.08980417133, 5.759586532, 3.926990817},
};
const Tfallbackelements pastelements[11] = {
    {0, 0, 0, 0, 0, 0, 0},
    {2.679080402, 2608.814681, 5.790917566e10, 0.20563069, 0.1222580452, 0.9250245036, 0.3337903797},
    {4.541346714, 1021.352924, 1.082089255e11, 0.00677323, 0.05924886665, 1.500983157, 0.765366845},
    {6.257878033, 628.3019404, 1.495978871e11, 0.01671022, 8.72664626e-7, -0.1965352439, 1.801316447},
    {0.3577924967, 334.0856111, 2.279366372e11, 0.09341233, 0.03229923767, 1.00356432, 4.590215933},
    {5.264960222, 52.99346674, 7.784120266e11, 0.04839266, 0.02278178273, 1.588249619, 4.799655443},
    {4.715530573, 21.35427591, 1.426725412e12, 0.0541506, 0.04336200713, 2.234021443, 5.235987756},
    {2.490235777, 7.502534212, 2.870972219e12, 0.04716771, 0.01343659178, 1.117010721, 1.8675023},
    {2.701769682, 3.837733178, 4.49825291e12, 0.00858587, 0.03087784153, 2.298977187, 3.996803987},
    {3.279473664, 2.530029284, 5.906376271e12, 0.24880766, 0.2991799771, 1.925158728, 1.985543978},
    {5.497787144, 8328.691425, 384403000, 0.0549, 0.08980417133, 0.4897987293, 3.682644722},
};

constexpr double fallbackupper_jd = 2816787.5;       // the series hold up to here (AD 3000)
constexpr double fallbacklower_jd = 1209707.5;       // and from here (about 1400 BC) ...
constexpr double fallbacklowerouter_jd = 625307.5;   // ... or from here for Jupiter to Pluto (about 3000 BC)

}  // namespace


void moonorientation(double jdtt, T3x3matrix& matrix, T3x3matrix* rate) {
  double e[3], r[3];
  moonangles(jdtt, e, r);
  const T3x3matrix et = transpose(eclipticmatrix);
  const T3x3matrix ryphi = moonRy(e[0]), rxtheta = moonRx(e[1]), rypsi = moonRy(e[2]);
  matrix = transpose(et * ryphi * rxtheta * rypsi);
  if (rate) {
    // Product rule over the three angles (the ecliptic of date is taken as fixed over a second).
    const T3x3matrix d = et * (moonRyprime(e[0]) * r[0]) * rxtheta * rypsi +
                         et * ryphi * (moonRxprime(e[1]) * r[1]) * rypsi +
                         et * ryphi * rxtheta * (moonRyprime(e[2]) * r[2]);
    *rate = transpose(d);
  }
}

void updateemb(double jdtt) {
  embjd = jdtt;
  T3dvector p, v;
  seriesmeanlongitude(jdtt, embseries, p, 3, &v);
  Tbody& b = bodytable[bodybarycentre];
  *b.position = (p * metresperau) * eclipticj2000matrix;
  *b.position1s = ((p - v) * metresperau) * eclipticj2000matrix;
  keplerfallback(jdtt, 3, *b.position, *b.position1s);
}

void updatemoon(double jdtt, int flag) {
  moonjd = jdtt;
  T3dvector p, v;
  moongeocentric(jdtt, p, &v);
  Tbody& moon = bodytable[bodymoon];
  for (int k = 0; k < 3; ++k) moon.polar[k] = seriespolar[k];
  moongeo = (p * metresperau) * eclipticmatrix;
  moongeo1s = ((p - v) * metresperau) * eclipticmatrix;
  keplerfallback(jdtt, bodymoon, moongeo, moongeo1s);
  if (flag) updatemoonorientation(jdtt);
}

void updatemoonorientation(double jdtt) {
  moonorientationjd = jdtt;
  Tbody& moon = bodytable[bodymoon];
  T3x3matrix rate;
  moonorientation(jdtt, *moon.orientation, &rate);
  *moon.orientation1s = *moon.orientation - rate;
}

void keplerfallback(double jdtt, int row, T3dvector& pos, T3dvector& pos1s) {
  if (row < 0 || row > 10) return;
  const double lower = (row >= 5 && row <= 9) ? fallbacklowerouter_jd : fallbacklower_jd;
  if (lower < jdtt && jdtt < fallbackupper_jd) return;
  // Weight of the orbit: 0 at the limit, 1 from 1000 days beyond it.
  const bool future = jdtt > 2000000.0;
  const double w = std::fmin(1.0, 0.001 * (future ? jdtt - fallbackupper_jd : lower - jdtt));
  const Tfallbackelements* table = future ? futureelements : pastelements;
  Tfallbackelements el = table[row];
  if (row == bodymoon) {
    el.node -= jdtt * 0.0009242183063049011;
    el.peri += jdtt * 0.0028685764238964994;
  } else if (row == bodyearth) {
    // The barycentre's orbit lies in the ecliptic of date, blended into the table's plane beyond 10 millennia.
    const double tau = (jdtt - j2000_jd) / 365250.0;
    const double ecliptic = -eclipticinclination(tau);
    const double u = std::fmin(1.0, (std::fabs(tau) - 10.0) * 0.25);
    el.i = std::fabs(tau) > 10.0 ? (1.0 - u) * ecliptic + u * el.i : ecliptic;
  }
  const T3x3matrix orbit = eclipticorbitmatrix(el.node, el.i, el.peri);
  const double t = (jdtt - 2415020.0) / century_days;
  const double E = kepler(el.M0 + el.n * t, el.e);
  const double Edot = el.n * percentury_persecond / (1.0 - el.e * std::cos(E));
  const double r = el.a * (1.0 - el.e * std::cos(E));
  const double rdot = el.a * el.e * std::sin(E) * Edot;
  const double k = (1.0 - el.e) / (1.0 + el.e);
  const double nu = 2.0 * std::atan2(std::sin(E / 2), std::sqrt(k) * std::cos(E / 2));
  const double sh = std::sin(E / 2), ch = std::cos(E / 2);
  const double nudot = std::sqrt(k) * Edot / (sh * sh + k * ch * ch);
  const double cn = std::cos(nu), sn = std::sin(nu);
  const T3dvector p(r * cn, 0, r * sn);
  const T3dvector p1 = p - T3dvector(rdot * cn - r * sn * nudot, 0, rdot * sn + r * cn * nudot);
  pos = (1.0 - w) * pos + w * (orbit * p);
  pos1s = (1.0 - w) * pos1s + w * (orbit * p1);
}

double siderealtime(double jdut) {
  // Greenwich mean sidereal time, IAU 1982 (Aoki et al. 1982), in seconds of time: the polynomial in
  // Julian centuries of UT from J2000 plus the rotation through the UT day. The day fraction is taken from
  // the integral and fractional parts separately so that no precision is lost to the size of the date.
  const double whole = std::floor(jdut);
  const double T = (jdut - j2000_jd) / century_days;
  const double fromnoon = jdut - whole;  // Julian days start at noon: the constant is moved back half a day
  const double gmst = 24110.54841 - 0.5 * day_s + ((-6.2e-6 * T + 0.093104) * T + 8640184.812866) * T +
                      day_s * fromnoon;
  // Plus the equation of the equinoxes, the nutation in longitude projected on the equator (240 s of time
  // per degree).
  const double t = gmst + 240.0 * (180.0 / pi) * nutation.longitude * meanobliquitycos;
  double result = (t - day_s * std::floor(t / day_s)) * 7.27220521664304e-5;
  if (!(result < twopi)) result = 0.0;  // the last bit of the reduction may round up to a full turn
  greenwichsiderealtime = result;
  return result;
}

void freeephemeris() {
  embjd = moonjd = moonorientationjd = std::numeric_limits<double>::quiet_NaN();
  moongeo = moongeo1s = {0, 0, 0};
}
