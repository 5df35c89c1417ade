// Builds the site file "dati\location.dat" from the city table of Debian's kstars-data package
// (citydb.sqlite) and the observatories of observatories.txt.
//
//   locationgen <citydb.sqlite or -> <observatories.txt> <location.dat>
//
// With "-" in place of the city table the file holds the observatories alone.
// Every city becomes "Name [Country]", or "Name, Province [Country]" when the table gives a province; the
// bracketed country is the region tag the location dialog compares. Latitude and longitude are read from
// the table's "+DD° MM' SS\"" texts (north and east positive; the sign applies to the whole value), the
// standard offset in hours east becomes quarter-hours, an unknown elevation (-10) becomes 0 m. Names are
// turned into Windows-1252; letters outside it lose their accents. The sites are written in alphabetical
// order (the order the location dialog keeps), the observatories among the cities.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "settings/sites.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr double kUnknownElevation_m = -10;  // the table's mark for an unknown elevation

// The base letters of U+0100..U+017F (Latin Extended-A), for the letters Windows-1252 lacks.
constexpr char kLatinExtendedA[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUu"
    "UuUuUuUuWwYyYZzZzZzs";
static_assert(sizeof kLatinExtendedA == 0x80 + 1);

// UTF-8 text in Windows-1252. Latin Extended-A letters that Windows-1252 lacks become their base letter
// (the OE ligatures, S, Z and Y with their marks exist in it and are kept).
std::string towindows1252(const std::string& utf8) {
  std::string plain;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    if ((b0 == 0xC4 || b0 == 0xC5) && i + 1 < utf8.size()) {
      const unsigned cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      const bool inwindows1252 = cp == 0x152 || cp == 0x153 || cp == 0x160 || cp == 0x161 || cp == 0x178 ||
                                 cp == 0x17D || cp == 0x17E;
      if (cp >= 0x100 && cp < 0x180 && !inwindows1252) {
        plain += kLatinExtendedA[cp - 0x100];
        ++i;
        continue;
      }
    }
    plain += static_cast<char>(b0);
  }
  return platform::utf8tocp1252(plain);
}

// "+DD° MM' SS\"" (also with a leading blank or '-'), or plain decimal degrees ("47.8339"), in degrees;
// false when the text is neither.
bool parseangle(const std::string& text, double& degrees) {
  std::string t = text;
  for (char& c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')) c = ' ';
  std::istringstream in(t);
  in.imbue(std::locale::classic());
  std::string d;
  double m = 0, s = 0;
  if (!(in >> d)) return false;
  if (!(in >> m >> s)) {
    if (!in.eof() || m != 0) return false;  // one number alone: decimal degrees
    m = s = 0;
  }
  const bool negative = d.find('-') != std::string::npos;
  char* end = nullptr;
  const double whole = std::fabs(std::strtod(d.c_str(), &end));
  if (end == d.c_str() || *end != 0) return false;
  if (m < 0 || m >= 60 || s < 0 || s >= 60) return false;
  degrees = (whole + m / 60 + s / 3600) * (negative ? -1 : 1);
  return true;
}

std::string column(sqlite3_stmt* row, int i) {
  const unsigned char* text = sqlite3_column_text(row, i);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// The quarter-hours east of an offset in hours east.
std::int8_t quarterhours(double hours) { return static_cast<std::int8_t>(std::lround(hours * 4)); }

// A site on the Earth from degrees (north, east), metres and hours east.
Tsite earthsite(const std::string& name, double latitude_deg, double longitude_east_deg, double height_m,
                double zone_h) {
  Tsite s;
  s.name = name;
  s.latitude = latitude_deg * kDegree;
  s.longitude = -longitude_east_deg * kDegree;  // east negative
  s.height = height_m;
  s.body = 3;
  s.zone = quarterhours(zone_h);
  return s;
}

bool readcities(const char* path, std::vector<Tsite>& sites) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "locationgen: cannot open %s: %s\n", path, db ? sqlite3_errmsg(db) : "no memory");
    sqlite3_close(db);
    return false;
  }
  sqlite3_stmt* row = nullptr;
  const char* query =
      "SELECT Name, Province, Country, Latitude, Longitude, TZ, Elevation FROM city ORDER BY id";
  bool ok = sqlite3_prepare_v2(db, query, -1, &row, nullptr) == SQLITE_OK;
  int rejected = 0;
  while (ok) {
    const int step = sqlite3_step(row);
    if (step == SQLITE_DONE) break;
    if (step != SQLITE_ROW) {
      ok = false;
      break;
    }
    const std::string name = column(row, 0), province = column(row, 1), country = column(row, 2);
    double latitude = 0, longitude = 0;
    const double zone = sqlite3_column_double(row, 5), elevation = sqlite3_column_double(row, 6);
    if (name.empty() || country.empty() || !parseangle(column(row, 3), latitude) ||
        !parseangle(column(row, 4), longitude) || std::fabs(latitude) > 90 || std::fabs(longitude) > 180 ||
        std::fabs(zone) > 14) {
      std::fprintf(stderr, "locationgen: city row \"%s\" not read\n", name.c_str());
      ++rejected;
      continue;
    }
    const std::string label = name + (province.empty() ? "" : ", " + province) + " [" + country + "]";
    sites.push_back(earthsite(towindows1252(label), latitude, longitude,
                              elevation == kUnknownElevation_m ? 0 : elevation, zone));
  }
  if (!ok) std::fprintf(stderr, "locationgen: %s: %s\n", path, sqlite3_errmsg(db));
  sqlite3_finalize(row);
  sqlite3_close(db);
  return ok && rejected == 0;
}

// observatories.txt: "name | latitude deg N | longitude deg E | height m | zone h E" per line, UTF-8; '#'
// starts a comment line.
bool readobservatories(const char* path, std::vector<Tsite>& sites) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "locationgen: cannot open %s\n", path);
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '|');) {
      const auto first = field.find_first_not_of(' '), last = field.find_last_not_of(' ');
      fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
    }
    double values[4];
    bool ok = fields.size() == 5 && !fields[0].empty();
    for (int i = 0; ok && i < 4; ++i) {
      std::istringstream number_in(fields[static_cast<std::size_t>(i) + 1]);
      number_in.imbue(std::locale::classic());
      ok = static_cast<bool>(number_in >> values[i]);
    }
    if (!ok || std::fabs(values[0]) > 90 || std::fabs(values[1]) > 180) {
      std::fprintf(stderr, "locationgen: %s:%d: not an observatory line\n", path, number);
      return false;
    }
    sites.push_back(earthsite(towindows1252(fields[0]), values[0], values[1], values[2], values[3]));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: locationgen <citydb.sqlite> <observatories.txt> <location.dat>\n");
    return 2;
  }
  std::vector<Tsite> sites;
  const bool cities = std::string(argv[1]) != "-";
  if ((cities && !readcities(argv[1], sites)) || !readobservatories(argv[2], sites)) return 1;
  std::stable_sort(sites.begin(), sites.end(),
                   [](const Tsite& a, const Tsite& b) { return comparesitenames(a.name, b.name) < 0; });
  std::vector<Tsite> list{userdefinedsite()};
  list.insert(list.end(), sites.begin(), sites.end());
  const std::vector<std::uint8_t> bytes = encodesites(list);
  // Written whole or not at all: the output is the build's record of success.
  if (replacefile(argv[3], [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); }) != 0) {
    std::fprintf(stderr, "locationgen: cannot write %s\n", argv[3]);
    return 1;
  }
  std::printf("locationgen: %zu sites written to %s\n", sites.size(), argv[3]);
  return 0;
}
