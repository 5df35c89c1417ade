// Two-line element sets, the satellite list and the element-file import.
#include "core/solarsystem/artsat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/datafiles.h"
#include "core/base/filenotices.h"
#include "core/base/uistrings.h"
#include "core/base/wholefile.h"
#include "platform/platform.h"

constinit Tsatellitestate satellitestate;

namespace {

constexpr double twopi = 6.283185307179586;
constexpr double degrees = 0.017453292519943295;       // radians per degree
constexpr double revperday = twopi / 1440.0;            // rev/day -> rad/min
constexpr double revperday2 = twopi / (1440.0 * 1440.0);  // rev/day^2 -> rad/min^2

// A decimal number read from s: leading blanks, sign, digits, decimal point, digits, exponent; the
// reading stops at the first character that cannot continue the number. 0 when there is no number.
// Independent of the C locale (a decimal comma locale must not change how element files read).
double readnumber(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  const char* start = s;
  bool digits = false;
  while (*s >= '0' && *s <= '9') ++s, digits = true;
  if (*s == '.') {
    ++s;
    while (*s >= '0' && *s <= '9') ++s, digits = true;
  }
  if (!digits) return 0.0;
  if (*s == 'e' || *s == 'E') {
    const char* e = s + 1;
    if (*e == '+' || *e == '-') ++e;
    if (*e >= '0' && *e <= '9') {
      while (*e >= '0' && *e <= '9') ++e;
      s = e;
    }
  }
  // The sign is handled above: from_chars takes none before the digits.
  double value = 0.0;
  const auto result = std::from_chars(start, s, value);
  if (result.ec != std::errc()) return 0.0;  // out of range: no usable value
  return negative ? -value : value;
}

// The number in `count` (at most 31) characters of `line` from index `from` (the line is long enough).
double readfield(const char* line, std::size_t from, std::size_t count, const char* prefix = "") {
  char text[64];
  std::size_t n = 0;
  while (*prefix && n < 32) text[n++] = *prefix++;
  for (std::size_t i = 0; i < count && i < 31 && line[from + i]; ++i) text[n++] = line[from + i];
  text[n] = '\0';
  return readnumber(text);
}

bool isblank(char c) { return c == ' '; }

}  // namespace

// ---- Element lines ---------------------------------------------------------------------------------------------

int tlechecksum(const char* line) {
  if ((line[0] != '1' && line[0] != '2') || line[1] != ' ') return -1;
  int sum = 0;
  for (int i = 0; i < 68; ++i) {
    const char c = line[i];
    if (c < ' ' || c > 'z') return -2;  // also stops at the end of a short line
    if (c >= '0' && c <= '9')
      sum += c - '0';
    else if (c == '-')
      sum += 1;
  }
  const char check = line[68];
  if (check < '0' || check > '9') return -2;
  const unsigned char after = static_cast<unsigned char>(line[69]);
  if (after != 0 && after != ' ' && after >= 32) return -3;
  return (sum - (check - '0')) % 10 == 0 ? 0 : ((sum - (check - '0')) % 10 + 10) % 10;
}

double parsetleexponent(const char* field) {
  if (isblank(field[1])) return 0.0;
  char text[16];
  std::size_t n = 0;
  if (field[0] == '-') text[n++] = '-';
  text[n++] = '.';
  for (int i = 1; i <= 5; ++i) text[n++] = field[i];
  text[n++] = 'E';
  if (field[6] == '-') text[n++] = '-';
  text[n++] = field[7];
  text[n] = '\0';
  return readnumber(text);
}

double tleepochjd(int twodigityear, double dayofyear) {
  const int year = twodigityear < 57 ? twodigityear + 2000 : twodigityear + 1900;
  const int d = year - 1900;
  return 2415019.5 + 365.0 * d + std::floor((d - 1) / 4.0) + dayofyear;
}

int parseelements(const char* line1, const char* line2, Tsatellite& sat) {
  if (line1[0] != '1') return -201;
  if (tlechecksum(line1) != 0) return -202;
  if (line2[0] != '2') return -101;
  if (tlechecksum(line2) != 0) return -102;

  // Both lines hold at least 69 characters once they pass the checksum test.
  const int yy = (line1[18] - '0') * 10 + (line1[19] - '0');
  if (yy < 0 || yy > 99) return -203;
  const double day = readnumber(line1 + 20);
  const double xndt2o = readnumber(line1 + 33) * revperday2;
  const double xndd6o = parsetleexponent(line1 + 44) * revperday2 / 1440.0;
  const double bstar = parsetleexponent(line1 + 53);
  const double xincl = readnumber(line2 + 8) * degrees;
  const double xnodeo = readnumber(line2 + 17) * degrees;
  const double eo = readfield(line2, 26, 31, ".");  // a decimal point assumed before column 27
  const double omegao = readnumber(line2 + 34) * degrees;
  const double xmo = readnumber(line2 + 43) * degrees;
  const double xno = readfield(line2, 52, 11) * revperday;
  // A mean motion that is not a positive number would make every derived quantity infinite.
  if (!(xno > 0.0) || !std::isfinite(xno)) return -103;

  sat.epoch = tleepochjd(yy, day);
  sat.xndt2o = xndt2o;
  sat.xndd6o = xndd6o;
  sat.bstar = bstar;
  sat.xincl = xincl;
  sat.xnodeo = xnodeo;
  sat.eo = eo;
  sat.omegao = omegao;
  sat.xmo = xmo;
  sat.xno = xno;
  return 0;
}

void setsatellitename(Tsatellite& sat, const char* nameline) {
  const std::size_t length = std::strlen(nameline);
  auto column = [&](std::size_t c) { return c <= length ? nameline[c - 1] : '\0'; };
  std::size_t limit = 63;
  if (length >= 37 && column(15) == ' ' && column(16) == ' ' && column(21) == ' ' && column(26) == ' ' &&
      column(36) == ' ' && (column(37) == 'd' || column(37) == 'v'))
    limit = 14;
  std::size_t n = 0;
  while (n < limit && n < length && nameline[n] != '\r' && nameline[n] != '\n') ++n;
  while (n > 0 && nameline[n - 1] == ' ') --n;
  std::memcpy(sat.name, nameline, n);
  sat.name[n] = '\0';
}

int initsatellite(Tsatellite& sat, const char* nameline, const char* line1, const char* line2) {
  Tsatellite work = sat;
  if (const int code = parseelements(line1, line2, work); code != 0) return code;
  initpropagator(work);
  setsatellitename(work, nameline);
  sat = work;
  return 0;
}

// ---- The list --------------------------------------------------------------------------------------------------

void freesatellites() { satellitestate.reset(); }

void defersatellites(const char* path) {
  satellitestate.reset();
  satellitestate.deferred = path;
}

Tstatus ensuresatellites() {
  if (!satellitestate.deferred) return Tstatus::success();
  const char* path = satellitestate.deferred;
  satellitestate.deferred = nullptr;
  // The file was there at start-up: told once, as any damaged data file.
  Tstatus status = loadsatellites(path);
  if (!status.ok()) noticefile(path, platform::Tfileproblem::damaged);
  return status;
}

namespace {

// A line that starts element line 1 or 2 ("1 " or "2 ").
bool elementline(const std::string& line, char number) { return line.size() >= 2 && line[0] == number && line[1] == ' '; }
bool blankline(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

Tstatus loadsatellites(const char* path, int* skipped, const Tsatelliteprogress& progress) {
  if (skipped) *skipped = 0;
  satellitestate.deferred = nullptr;
  // Names in the data folder ("dati\\satellit.txt") go through the locator, other paths are opened as given.
  const bool datafile = (path[0] == 'd' || path[0] == 'D') && (path[1] == 'a' || path[1] == 'A') &&
                        (path[2] == 't' || path[2] == 'T') && (path[3] == 'i' || path[3] == 'I') &&
                        (path[4] == '\\' || path[4] == '/');
  // Only a regular file (a FIFO or a device such as /dev/zero would be read without end).
  std::FILE* f = datafile ? opendatafile(path, "rb") : openregularfile(path);
  const auto unreadable = [path] {
    return Tstatus::failure(satellitefileunreadable, platform::shownfilename(path) + ": " + uistring(ui::filereaderror));
  };
  if (!f) {
    freesatellites();
    return unreadable();
  }
  // The whole file, lines of any length, up to maxsatellitefilebytes; a folder, a read error or a larger file
  // counts as a file that cannot be read.
  std::string text;
  char buffer[65536];
  bool failed = false;
  for (std::size_t n; !failed && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
    failed = text.size() + n > maxsatellitefilebytes;
    if (!failed) text.append(buffer, n);
  }
  failed = failed || std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    freesatellites();
    return unreadable();
  }
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
    start = end + 1;
  }

  // Element sets of three lines (a name, then lines 1 and 2) or of two (lines 1 and 2, named by their
  // catalogue number); blank lines between them are passed over. A set whose lines are rejected, and any
  // line that starts no set, are skipped and counted.
  std::vector<Tsatellite> loaded;
  int rejected = 0;
  std::size_t reported = 0;
  for (std::size_t i = 0; i < lines.size();) {
    if (progress && i >= reported + 1000) {
      reported = i;
      if (!progress(i, lines.size()))
        return Tstatus::failure(satelliteloadstopped, platform::shownfilename(path) + ": " + uistring(ui::satelliteloadstoppedtext));
    }
    if (blankline(lines[i])) {
      ++i;
      continue;
    }
    const bool named = !elementline(lines[i], '1');
    const std::size_t first = named ? i + 1 : i;
    if (first + 1 >= lines.size() || !elementline(lines[first], '1') || !elementline(lines[first + 1], '2')) {
      ++rejected;
      ++i;
      continue;
    }
    std::string name = named ? lines[i] : lines[first].substr(2, 5);
    if (!named) name.erase(0, std::min(name.find_first_not_of(' '), name.size()));
    Tsatellite sat{};
    if (initsatellite(sat, name.c_str(), lines[first].c_str(), lines[first + 1].c_str()) == 0)
      loaded.push_back(sat);
    else
      ++rejected;
    i = first + 2;
  }
  if (rejected > 0)
    platform::postnotice(platform::Tnoticestatus::warning,
                         platform::shownfilename(path) + ": " + std::to_string(rejected) +
                             (rejected == 1 ? " riga o insieme di elementi non valido ignorato, "
                                            : " righe o insiemi di elementi non validi ignorati, ") +
                             std::to_string(loaded.size()) + (loaded.size() == 1 ? " satellite letto" : " satelliti letti"));
  if (skipped) *skipped = rejected;
  loaded.shrink_to_fit();
  satellitestate.storage.swap(loaded);
  satellitelist = satellitestate.storage.empty() ? nullptr : satellitestate.storage.data();
  satellitecount = static_cast<int>(satellitestate.storage.size());
  if (progress) progress(lines.size(), lines.size());
  return Tstatus::success();
}

// ---- Import ----------------------------------------------------------------------------------------------------

namespace {

// Copies `source` over the user's "dati\satellit.txt" whole or not at all (replacefile). True on success.
bool replaceelementfile(const std::string& source) {
  std::vector<char> bytes;
  std::string error;
  if (!readwholefile(source, bytes, error, maxsatellitefilebytes)) return false;
  const std::string target = makepath(platform::userdatafolder(), "dati\\satellit.txt");
  if (!platform::makefolders(target.substr(0, target.rfind('/')))) return false;
  return replacefile(target, [&](std::FILE* f) {
           return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
         }) == 0;
}

}  // namespace

Tstatus importsatellitefile(const std::string& chosen, const Tsatelliteprogress& progress) {
  // Read the chosen file before touching the user's element file: a file that cannot be read, or that
  // holds no element set, must not replace it.
  const int before = satellitecount;
  const Tstatus status = loadsatellites(chosen.c_str(), nullptr, progress);
  if (!status.ok()) return status;
  // A file with fewer satellites than the list it replaces is taken, and said so.
  if (satellitecount > 0 && satellitecount < before)
    platform::postnotice(platform::Tnoticestatus::warning,
                         platform::shownfilename(chosen) + ": " + std::to_string(satellitecount) +
                             (satellitecount == 1 ? " satellite al posto di " : " satelliti al posto di ") +
                             std::to_string(before) + " in dati/satellit.txt");
  if (satellitecount > 0 && !replaceelementfile(chosen))
    platform::postnotice(platform::Tnoticestatus::warning, platform::shownfilename(chosen) + ": impossibile salvarlo come dati/satellit.txt");
  return Tstatus::success();
}
