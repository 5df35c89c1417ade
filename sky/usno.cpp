// USNO-A star fields (see sky/usno.h).
#include "sky/usno.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "core/base/vecmath.h"
#include "core/base/wholefile.h"
#include "sky/records.h"

Tusnofield usnofield;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kCentiArcsec = 4.8481368110953594e-8;  // 0.01 arcsec in radians
constexpr std::uint32_t kSouthPoleOffset = 32400000;    // 90 degrees in 0.01 arcsec
constexpr std::size_t kGrowRecords = 65536;              // the buffer grows by this many stars
constexpr std::size_t kChunkRecords = 4096;              // records read (and progress reported) at a time

constexpr int kDiscsA1[usnozonecount] = {1, 1, 6, 5, 3, 2, 1, 4, 6, 5, 7, 10, 8, 7, 8, 9, 9, 4, 10, 3, 2, 6, 2, 3};
constexpr int kDiscsA2[usnozonecount] = {1, 1, 9, 7, 5, 4, 3, 2, 1, 6, 7, 10, 9, 8, 8, 11, 10, 11, 6, 4, 2, 3, 3, 2};

std::uint32_t loadu32be(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// A file closed with the object.
struct Tfile {
  std::FILE* f = nullptr;
  Tfile() = default;
  Tfile(const Tfile&) = delete;
  Tfile& operator=(const Tfile&) = delete;
  ~Tfile() { close(); }
  void close() {
    if (f) std::fclose(f);
    f = nullptr;
  }
};

// The file "<base><extension>" of a zone: the USNO folder, then the media folders.
std::FILE* openzonefile(const std::string& base, const char* extension) {
  const std::string name = base + extension;
  if (!usnofield.folder.empty()) {
    std::string folder = usnofield.folder;
    if (folder.back() != '/') folder.push_back('/');
    const std::string path = findpath(folder, name);
    if (!path.empty())
      if (std::FILE* f = openregularfile(path)) return f;
  }
  return openfromcd(name.c_str(), "rb");
}

bool zoneinfolder(int zone) {
  if (usnofield.folder.empty()) return false;
  std::string folder = usnofield.folder;
  if (folder.back() != '/') folder.push_back('/');
  return !findpath(folder, usnozonename(zone) + ".acc").empty();
}

// Opens a zone file; when it cannot be found, notes its disc and path for the window and gives null.
std::FILE* openzone(int zone, const char* extension) {
  const std::string base = usnozonename(zone);
  if (std::FILE* f = openzonefile(base, extension)) return f;
  usnofield.neededdisc = usnofield.discs[zone];
  usnofield.neededpath = (usnofield.folder.empty() ? std::string() : usnofield.folder + "/") + base + extension;
  return nullptr;
}

}  // namespace

bool usnosliceline(std::FILE* f, int slice, long long& first, long long& count) {
  first = count = 0;
  if (!f || slice < 0 || slice >= usnoslicecount) return false;
  char line[usnoindexlinesize + 1] = {};
  if (std::fseek(f, static_cast<long>(usnoindexlinesize) * slice, SEEK_SET) != 0) return false;
  const std::size_t n = std::fread(line, 1, usnoindexlinesize, f);
  line[n] = 0;
  char* p = line;
  long long values[3];
  for (long long& v : values) {
    while (*p == ' ' || *p == '\r' || *p == '\n' || *p == '\t') ++p;
    char* end = nullptr;
    const double d = std::strtod(p, &end);  // the right ascension may be written with a fraction
    if (end == p || !(d >= -1e15 && d <= 1e15)) return false;  // no number, or none a file can hold
    v = static_cast<long long>(d);
    p = end;
  }
  if (values[1] < 1 || values[2] < 0) return false;
  first = values[1];
  count = values[2];
  return true;
}

namespace {

long long filesize(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  return std::ftell(f);
}

bool growbuffer(std::size_t records) {
  const std::size_t want = usnofield.buffer.size() + records * starheadsize;
  while (!usnofield.buffer.resize(want))
    if (makeroom() != 0) return false;
  return true;
}

double wrapsigned(double a) {  // into (-pi, pi]
  a = std::fmod(a, kTwoPi);
  if (a > kTwoPi / 2) a -= kTwoPi;
  if (a <= -kTwoPi / 2) a += kTwoPi;
  return a;
}

}  // namespace

void Tusnofield::reset() {
  buffer.release();
  used = 0;
  raLo = raHi = decLo = decHi = -1;
  folder.clear();
  std::copy(std::begin(kDiscsA2), std::end(kDiscsA2), discs);
  recordsread = 0;
  neededdisc = 0;
  neededpath.clear();
  loadwanted = false;
}

std::string usnozonename(int zone) {
  char name[16];
  std::snprintf(name, sizeof name, "zone%04d", (zone < 0 ? 0 : zone % usnozonecount) * 75);
  return name;
}

void selectusnodiscs(int version) {
  const int* table = version == 1 ? kDiscsA1 : version == 2 ? kDiscsA2 : nullptr;
  for (int z = 0; z < usnozonecount; ++z) usnofield.discs[z] = table ? table[z] : 1;
}

bool usnoracovered(double ra, double raLo, double raHi) {
  const double width = raHi - raLo;
  if (!(width >= 0)) return false;
  if (width >= kTwoPi) return true;
  double d = std::fmod(ra - raLo, kTwoPi);
  if (d < 0) d += kTwoPi;
  return d <= width;
}

void usnomagnitude(std::int32_t word, std::int16_t& magnitude, std::uint32_t& mask) {
  const std::int64_t w = std::llabs(static_cast<std::int64_t>(word));
  const std::int64_t red = w % 1000;
  const std::int64_t blue = (w % 1000000) / 1000;
  mask = 0;
  if (red >= 1 && red <= 249) {
    magnitude = static_cast<std::int16_t>(10 * red);
  } else if (blue >= 1 && blue <= 249) {
    magnitude = static_cast<std::int16_t>(10 * blue);
    mask = 1u << star_bluemagnitude;
  } else {
    magnitude = 2599;
  }
}

bool decodeusnorecord(const std::uint8_t record[usnorecordsize], std::uint8_t head[starheadsize]) {
  const std::uint32_t w0 = loadu32be(record), w1 = loadu32be(record + 4), w2 = loadu32be(record + 8);
  const double ra = w0 * kCentiArcsec;
  const double dec = (static_cast<double>(w1) - kSouthPoleOffset) * kCentiArcsec;
  if (!usnoracovered(ra, usnofield.raLo, usnofield.raHi) || dec < usnofield.decLo || dec > usnofield.decHi)
    return false;
  const T3fvector p = polar_f(usnodistance, ra, dec);
  std::int16_t magnitude = 0;
  std::uint32_t mask = 0;
  usnomagnitude(static_cast<std::int32_t>(w2), magnitude, mask);
  storeu32le(head, mask);
  storef32le(head + 4, p.x);
  storef32le(head + 8, p.y);
  storef32le(head + 12, p.z);
  storei16le(head + 16, magnitude);
  return true;
}

void freeusnobuffer() {
  usnofield.buffer.release();
  usnofield.used = 0;
}

void freeusnofield() {
  freeusnobuffer();
  usnofield.raLo = usnofield.raHi = usnofield.decLo = usnofield.decHi = -1;
}

std::span<const std::uint8_t> usnostars() {
  return {usnofield.buffer.data(), std::min(usnofield.used, usnofield.buffer.size())};
}

bool usnozonerange(std::FILE* acc, int firstslice, int lastslice, long long& first, long long& last) {
  long long f = 0, count = 0, lf = 0, lcount = 0;
  if (!usnosliceline(acc, firstslice, f, count) || !usnosliceline(acc, lastslice, lf, lcount)) return false;
  first = f - 1;
  last = lf + lcount - 1;
  return true;
}

int readusnorecords(std::FILE* cat, long long first, long long last, bool wraps,
                    const std::function<bool(long long done, long long total)>& step) {
  Tusnofield& u = usnofield;
  const long long size = filesize(cat);
  const long long records = size < 0 ? 0 : size / usnorecordsize;
  // Record ranges [a, b), clamped to the file; a range past 24h is read in two parts.
  const long long start = std::clamp(first, 0LL, records);
  const long long end = std::clamp(last, 0LL, records);
  std::pair<long long, long long> ranges[2] = {{start, end}, {0, 0}};
  // (An index whose wrapped range overlaps itself reads each record once.)
  if (wraps || end < start) ranges[0] = {0, std::min(end, start)}, ranges[1] = {start, records};
  const long long total = (ranges[0].second - ranges[0].first) + (ranges[1].second - ranges[1].first);
  long long done = 0;
  std::vector<std::uint8_t> chunk(kChunkRecords * usnorecordsize);
  for (const auto& [a, b] : ranges) {
    if (b <= a || a > std::numeric_limits<long>::max() / usnorecordsize ||
        std::fseek(cat, static_cast<long>(a * usnorecordsize), SEEK_SET) != 0)
      continue;
    for (long long at = a; at < b;) {
      const std::size_t n = static_cast<std::size_t>(std::min<long long>(b - at, kChunkRecords));
      const std::size_t got = std::fread(chunk.data(), usnorecordsize, n, cat);
      for (std::size_t i = 0; i < got; ++i) {
        if (u.used + starheadsize > u.buffer.size() && !growbuffer(kGrowRecords)) return -1;
        if (decodeusnorecord(chunk.data() + i * usnorecordsize, u.buffer.data() + u.used)) u.used += starheadsize;
      }
      u.recordsread += static_cast<std::int64_t>(got);
      done += static_cast<long long>(got);
      at += static_cast<long long>(n);
      if (got < n) break;
      if (step && !step(done, total)) return -1;
    }
  }
  return 0;
}

namespace {

// The view's rectangle: declinations decMin..decMax and right ascensions raMin..raMax (raMin in [0, 2 pi)).
// False when the corners give none.
bool viewbounds(const Tradec corners[4], double& raMin, double& raMax, double& decMin, double& decMax) {
  decMin = corners[0].dec;
  decMax = corners[0].dec;
  double lowest = 0, highest = 0;
  for (int i = 1; i < 4; ++i) {
    decMin = std::min(decMin, corners[i].dec);
    decMax = std::max(decMax, corners[i].dec);
    const double d = wrapsigned(corners[i].ra - corners[0].ra);
    lowest = std::min(lowest, d);
    highest = std::max(highest, d);
  }
  raMin = corners[0].ra + lowest;
  raMax = corners[0].ra + highest;
  if (!std::isfinite(raMin) || !std::isfinite(raMax) || !std::isfinite(decMin) || !std::isfinite(decMax)) return false;
  // A celestial pole inside the view: the right ascension turns once round the view's edge. The field then
  // takes every right ascension and reaches the pole (the corners alone would miss the cap round it).
  constexpr int round[4] = {0, 1, 3, 2};
  double turn = 0;
  for (int i = 0; i < 4; ++i) turn += wrapsigned(corners[round[(i + 1) % 4]].ra - corners[round[i]].ra);
  if (std::fabs(turn) > kTwoPi / 2) {
    raMin = 0;
    raMax = kTwoPi;
    (decMin + decMax > 0 ? decMax : decMin) = (decMin + decMax > 0 ? 1 : -1) * kTwoPi / 4;
  }
  const double shift = std::floor(raMin / kTwoPi) * kTwoPi;  // raMin into [0, 2 pi)
  raMin -= shift;
  raMax -= shift;
  return true;
}

// Whether the loaded bounds (read modulo 2 pi) hold the rectangle.
bool covered(double raMin, double raMax, double decMin, double decMax) {
  const Tusnofield& u = usnofield;
  if (u.decLo == -1 && u.decHi == -1 && u.raLo == -1 && u.raHi == -1) return false;
  if (decMin >= u.decLo && decMax <= u.decHi)
    for (double k : {0.0, -kTwoPi, kTwoPi})
      if (raMin + k >= u.raLo && raMax + k <= u.raHi) return true;
  return false;
}

}  // namespace

bool usnofieldcovers(const Tradec corners[4]) {
  double raMin, raMax, decMin, decMax;
  return !viewbounds(corners, raMin, raMax, decMin, decMax) || covered(raMin, raMax, decMin, decMax);
}

int loadusnofield(const Tradec corners[4], const Tusnoprogress& progress) {
  Tusnofield& u = usnofield;
  double raMin, raMax, decMin, decMax;
  if (!viewbounds(corners, raMin, raMax, decMin, decMax)) return usno_ok;
  if (covered(raMin, raMax, decMin, decMax)) return usno_ok;

  const double decExtent = decMax - decMin, raExtent = raMax - raMin;
  u.decLo = decMin - 0.3 * decExtent;
  u.decHi = decMax + 0.3 * decExtent;
  u.raLo = raMin - 0.3 * raExtent;
  u.raHi = raMax + 0.3 * raExtent;
  freeusnobuffer();
  u.recordsread = 0;
  u.neededdisc = 0;
  u.neededpath.clear();

  // Slices and zones of the bounds with their margin, so that every star kept is also read.
  int firstslice = 0, lastslice = usnoslicecount - 1;
  // Slices counted without folding first, so that a range just under 24h whose two ends fall in one slice
  // reads every slice and not that one alone.
  const double a = std::floor(u.raLo * usnoslicecount / kTwoPi), b = std::floor(u.raHi * usnoslicecount / kTwoPi);
  if (b - a + 1 < usnoslicecount) {
    const auto fold = [](double slice) {
      const int s = static_cast<int>(std::fmod(slice, static_cast<double>(usnoslicecount)));
      return s < 0 ? s + usnoslicecount : s;
    };
    firstslice = fold(a);
    lastslice = fold(b);
  }
  const auto zoneof = [](double dec) {
    const int z = static_cast<int>(std::floor(dec * usnozonecount / (kTwoPi / 2) + 12));
    return std::clamp(z, 0, usnozonecount - 1);
  };
  const int firstzone = zoneof(u.decLo), lastzone = zoneof(u.decHi);

  // Zones in the folder first, then the others by disc number, so that the discs are needed in order.
  std::vector<int> zones, needdisc;
  for (int z = firstzone; z <= lastzone; ++z) (zoneinfolder(z) ? zones : needdisc).push_back(z);
  std::stable_sort(needdisc.begin(), needdisc.end(), [&](int a, int b) { return u.discs[a] < u.discs[b]; });
  const int infolder = static_cast<int>(zones.size());
  const int discsneeded = static_cast<int>(needdisc.size());
  zones.insert(zones.end(), needdisc.begin(), needdisc.end());

  int result = usno_ok;
  for (std::size_t k = 0; k < zones.size() && result == usno_ok; ++k) {
    const int zone = zones[k];
    Tfile acc;
    acc.f = openzone(zone, ".acc");
    if (!acc.f) {
      result = usno_discneeded;
      break;
    }
    long long first = 0, last = 0;
    const bool lines = usnozonerange(acc.f, firstslice, lastslice, first, last);
    acc.close();
    if (!lines) continue;  // a broken index: the zone gives no stars
    Tfile cat;
    cat.f = openzone(zone, ".cat");
    if (!cat.f) {
      result = usno_discneeded;
      break;
    }
    // With zones on the discs the gauge runs over those zones (the zones in the folder stay at 0); otherwise
    // over every zone.
    const bool gauged = discsneeded == 0 || static_cast<int>(k) >= infolder;
    const long long parts = discsneeded > 0 ? discsneeded : static_cast<long long>(zones.size());
    const long long before = static_cast<long long>(k) - (discsneeded > 0 ? infolder : 0);
    const auto step = [&](long long done, long long total) {
      if (!progress) return true;
      const long long percent = gauged ? (done * 100 / (total > 0 ? total : 1) + before * 100) / parts : 0;
      return progress(static_cast<int>(std::clamp<long long>(percent, 0, 100)));
    };
    if (readusnorecords(cat.f, first, last, firstslice > lastslice, step) != 0) result = usno_stopped;
  }
  if (result != usno_ok) {
    u.raLo = u.raHi = u.decLo = u.decHi = -1;
    use_usno_stars = 0;
  }
  return result;
}
