// Builds "dati\asteroid.tab" and "dati\comet.tab" from the JPL Small-Body Database element lists (JSON, as
// shipped in Debian's kstars-data package: asteroids.dat and comets.dat).
//
// The lists are first written out as MPC text (an MPCORB.DAT with its header and a blank line between the
// numbered and unnumbered sections, and a CometEls.txt), which the program's own importers then read; the
// imported databases become the tables. Every element read back is compared with the list it came from.
//
//   minorbodygen <asteroids.dat> <comets.dat> <work folder> <data folder> [<comet magnitudes>]
//
// The JPL lists give a comet's total absolute magnitude M1 but (as shipped) not its slope K1. The optional comet
// magnitudes file (Stellarium's ssystem_1000comets.ini, from Debian's stellarium-data) carries the MPC's absolute
// magnitude H and slope parameter of each apparition; a non-periodic comet ("C/1995 O1") it names once takes
// both from it, when the JPL list gives no K1.
// The work folder receives the two text files and stands in for the per-user data folder during the
// imports (which save their table there); the data folder receives asteroid.tab and comet.tab.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/base/datafiles.h"
#include "core/base/wholefile.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/mpcimport.h"
#include "datagen/minorbodies/json.h"
#include "datagen/minorbodies/mpcwriter.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMjdToJd = 2400000.5;
constexpr double kDegree = 0.017453292519943295;  // radians
// The MPC's slope parameter when none is published: asteroids G, comets (K = slope).
constexpr double kDefaultSlope = 0.15;
constexpr double kDefaultCometSlope = 4.0;
// The JPL lists give a comet's total magnitude as M1 + 5 log10(delta) + K1 log10(r); the tables keep K with
// the term 2.5 K log10(r), as the MPC's files do.
constexpr double kJplK1PerSlope = 2.5;

// Largest differences between the lists and the imported records: half a unit of the last decimal written.
// MPCORB angles have 5 decimals of a degree, e 7; comet angles 4 decimals, q 6, the perihelion day 4.
constexpr double kAngleTolerance = 0.51e-5 * kDegree;
constexpr double kCometAngleTolerance = 0.51e-4 * kDegree;
constexpr double kRelativeTolerance = 1e-6;

bool readjson(const char* path, nlohmann::json& json) {
  std::string text, error;
  if (!readwholefile(path, text, error)) {
    std::fprintf(stderr, "minorbodygen: %s\n", error.c_str());
    return false;
  }
  if (!parsejson(text, json, error)) {
    std::fprintf(stderr, "minorbodygen: %s: %s\n", path, error.c_str());
    return false;
  }
  return true;
}

// The rows of a JPL query result with their columns looked up by name.
struct Ttable {
  const nlohmann::json* rows = nullptr;
  std::vector<std::string> fields;
  int column(const char* name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i] == name) return static_cast<int>(i);
    return -1;
  }
};

// The member of an object with this key, or null.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool opentable(const nlohmann::json& json, const char* path, Ttable& table,
               std::initializer_list<const char*> needed) {
  const nlohmann::json* fields = member(json, "fields");
  table.rows = member(json, "data");
  if (!fields || !table.rows || !fields->is_array() || !table.rows->is_array()) {
    std::fprintf(stderr, "minorbodygen: %s: no fields or data\n", path);
    return false;
  }
  for (const nlohmann::json& field : *fields) table.fields.push_back(jsontext(field));
  for (const char* name : needed) {
    if (table.column(name) < 0) {
      std::fprintf(stderr, "minorbodygen: %s: no column %s\n", path, name);
      return false;
    }
  }
  return true;
}

double cell(const nlohmann::json& row, int column) {
  if (!row.is_array() || column < 0 || static_cast<std::size_t>(column) >= row.size()) return NAN;
  return jsonnumber(row[static_cast<std::size_t>(column)]);
}
std::string celltext(const nlohmann::json& row, int column) {
  if (!row.is_array() || column < 0 || static_cast<std::size_t>(column) >= row.size()) return {};
  return jsontext(row[static_cast<std::size_t>(column)]);
}

std::string trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "     1 Ceres (A801 AA)", "  5480 (1989 YK8)", "       (2022 HK5)".
Tasteroidelements asteroidnames(const std::string& fullname) {
  Tasteroidelements body;
  std::string name = trim(platform::utf8tocp1252(fullname));
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits > 0 && digits < 10) {
    body.number = std::stoi(name.substr(0, digits));
    name = trim(name.substr(digits));
  }
  // The provisional designation in parentheses at the end.
  const std::size_t open = name.rfind('(');
  if (open != std::string::npos && !name.empty() && name.back() == ')') {
    body.provisional = name.substr(open + 1, name.size() - open - 2);
    name = trim(name.substr(0, open));
  }
  if (body.number > 0) body.name = name;
  else if (body.provisional.empty()) body.provisional = name;
  return body;
}

// Worst differences found while checking the imported records, with the body where each was found.
struct Tcheck {
  double angle = 0, relative = 0;
  std::string angleat, relativeat;
  void angles(double a, double b, const char* who) {
    const double d = std::fabs(std::remainder(a - b, 2 * M_PI));
    if (!(d <= angle)) {
      angle = std::isnan(d) ? INFINITY : d;
      angleat = who;
    }
  }
  void value(double a, double b, const char* who) {
    const double d = std::fabs(a - b) / std::fmax(std::fabs(b), 1e-300);
    if (!(d <= relative)) {
      relative = std::isnan(d) ? INFINITY : d;
      relativeat = who;
    }
  }
  bool ok(double angletolerance) const { return angle <= angletolerance && relative <= kRelativeTolerance; }
  void report(const char* what) const {
    std::fprintf(stderr, "minorbodygen: %s differ after import: %.3g rad (%s), %.3g relative (%s)\n", what, angle,
                 angleat.c_str(), relative, relativeat.c_str());
  }
};

int makeasteroids(const char* jsonpath, const fs::path& work, const fs::path& dati) {
  nlohmann::json json;
  Ttable table;
  if (!readjson(jsonpath, json) ||
      !opentable(json, jsonpath, table, {"full_name", "H", "G", "epoch_mjd", "e", "a", "i", "om", "w", "ma"}))
    return 1;
  const int name = table.column("full_name"), h = table.column("H"), g = table.column("G"),
            epoch = table.column("epoch_mjd"), e = table.column("e"), a = table.column("a"), i = table.column("i"),
            om = table.column("om"), w = table.column("w"), ma = table.column("ma");

  std::vector<Tasteroidelements> numbered, unnumbered;
  int skipped = 0;
  for (const nlohmann::json& row : *table.rows) {
    Tasteroidelements body = asteroidnames(celltext(row, name));
    body.h = cell(row, h);
    body.g = cell(row, g);
    if (std::isnan(body.g)) body.g = kDefaultSlope;
    body.epochjd = cell(row, epoch) + kMjdToJd;
    body.eccentricity = cell(row, e);
    body.a = cell(row, a);
    body.inclination = cell(row, i);
    body.node = cell(row, om);
    body.perihelion = cell(row, w);
    body.meananomaly = cell(row, ma);
    // A body without a full set of elements (the lists leave a few mean anomalies out) is left out.
    const bool complete = !std::isnan(body.meananomaly) && !std::isnan(body.perihelion) && !std::isnan(body.node) &&
                          !std::isnan(body.inclination) && !std::isnan(body.epochjd);
    if (!complete || mpcorbline(body).empty()) {
      ++skipped;
      continue;
    }
    (body.number > 0 ? numbered : unnumbered).push_back(body);
  }

  // MPCORB.DAT: a header down to a rule of dashes, the numbered bodies, a blank line, the others.
  const fs::path text = work / "MPCORB.DAT";
  {
    std::ofstream out(text, std::ios::binary);
    out << "MINOR PLANET ORBITS (MPCORB export format)\n\n"
           "Osculating elements of the JPL Small-Body Database, as listed in Debian's kstars-data package.\n"
           "Numbered objects first; a blank line separates the unnumbered ones.\n\n"
           "Des'n     H     G   Epoch     M        Peri.      Node       Incl.       e            n           a"
           "        Reference #Obs #Opp    Arc    rms  Perts   Computer\n\n"
        << std::string(160, '-') << "\n";
    for (const auto& body : numbered) out << mpcorbline(body) << "\n";
    out << "\n";
    for (const auto& body : unnumbered) out << mpcorbline(body) << "\n";
  }

  const int status = importmpcasteroids(text.c_str(), {}).code;
  const std::size_t written = numbered.size() + unnumbered.size();
  if (status != 0 || asteroidlist.records.size() != written) {
    std::fprintf(stderr, "minorbodygen: importing %s gave %d with %zu of %zu bodies\n", text.c_str(), status,
                 asteroidlist.records.size(), written);
    return 1;
  }
  // The imported elements against the list (the mean anomaly of a moved epoch is not compared).
  Tcheck check;
  std::vector<const Tasteroidelements*> order;
  for (const auto& body : numbered) order.push_back(&body);
  for (const auto& body : unnumbered) order.push_back(&body);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Tasteroidelements& want = *order[k];
    const Tminorbody& got = asteroidlist.records[k];
    const char* who = got.name;
    check.angles(got.perihelion, want.perihelion * kDegree, who);
    check.angles(got.node, want.node * kDegree, who);
    check.angles(got.inclination, want.inclination * kDegree, who);
    check.value(got.distance, want.a, who);
    // e is written with 7 decimals.
    check.value(1 + std::fabs(got.eccentricity - want.eccentricity) * 10, 1, who);
    if (got.epoch == want.epochjd) check.angles(got.meananomaly, want.meananomaly * kDegree, who);
    if (want.number != got.number) check.value(got.number, want.number, who);
  }
  if (!check.ok(kAngleTolerance)) {
    check.report("asteroid elements");
    return 1;
  }
  if (writeminorbodytable((dati / "asteroid.tab").string(), minorbodyasteroid, false, Tdatetime{},
                          asteroidlist.records) != 0) {
    std::fprintf(stderr, "minorbodygen: cannot write %s\n", (dati / "asteroid.tab").c_str());
    return 1;
  }
  std::printf("minorbodygen: %zu asteroids (%d skipped), largest differences %.2g rad, %.2g relative\n", written,
              skipped, check.angle, check.relative);
  return 0;
}

// A comet's designation without its name: "C/1995 O1 (Hale-Bopp)" -> "C/1995 O1".
std::string designationof(const std::string& name) {
  const std::size_t open = name.find(" (");
  return trim(open == std::string::npos ? name : name.substr(0, open));
}

// The MPC's H and slope of each non-periodic comet of an ini file of sections with the keys name=,
// absolute_magnitude= and slope_parameter=, by designation; a designation named twice is left out (it would be
// ambiguous). False, with the reason on stderr, when the file cannot be read.
bool readcometmagnitudes(const char* path, std::map<std::string, std::pair<double, double>>& magnitudes) {
  std::string text, error;
  if (!readwholefile(path, text, error)) {
    std::fprintf(stderr, "minorbodygen: %s\n", error.c_str());
    return false;
  }
  std::map<std::string, int> seen;
  std::string name;
  double h = NAN, slope = NAN;
  const auto keep = [&] {
    if (name.size() > 2 && name.compare(0, 2, "C/") == 0 && std::isfinite(h) && std::isfinite(slope)) {
      const std::string key = designationof(name);
      if (++seen[key] == 1) magnitudes[key] = {h, slope};
      else magnitudes.erase(key);
    }
    name.clear();
    h = slope = NAN;
  };
  const auto number = [](const std::string& value) {
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    return end != value.c_str() && trim(end).empty() ? v : NAN;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(at, end - at));
    at = end + 1;
    if (!line.empty() && line[0] == '[') {
      keep();
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = trim(line.substr(0, equals)), value = trim(line.substr(equals + 1));
    if (key == "name") name = value;
    else if (key == "absolute_magnitude") h = number(value);
    else if (key == "slope_parameter") slope = number(value);
  }
  keep();
  return true;
}

int makecomets(const char* jsonpath, const char* magnitudespath, const fs::path& work, const fs::path& dati) {
  nlohmann::json json;
  Ttable table;
  if (!readjson(jsonpath, json) ||
      !opentable(json, jsonpath, table, {"full_name", "epoch.mjd", "q", "e", "i", "w", "om", "tp", "M1"}))
    return 1;
  const int name = table.column("full_name"), epoch = table.column("epoch.mjd"), q = table.column("q"),
            e = table.column("e"), i = table.column("i"), w = table.column("w"), om = table.column("om"),
            tp = table.column("tp"), m1 = table.column("M1");
  // The slope of the total magnitude where the list has it (K1; -1 when the list has no such column).
  const int k1 = table.column("K1");
  int published = 0, frommpc = 0;
  std::map<std::string, std::pair<double, double>> magnitudes;
  if (magnitudespath && !readcometmagnitudes(magnitudespath, magnitudes)) return 1;

  std::vector<Tcometelements> comets;
  for (const nlohmann::json& row : *table.rows) {
    Tcometelements body;
    body.designation = trim(platform::utf8tocp1252(celltext(row, name)));
    body.perihelionjd = cell(row, tp);
    body.q = cell(row, q);
    body.eccentricity = cell(row, e);
    body.inclination = cell(row, i);
    body.perihelion = cell(row, w);
    body.node = cell(row, om);
    body.epochjd = cell(row, epoch) + kMjdToJd;
    body.h = cell(row, m1);
    const double k = cell(row, k1);
    body.slope = std::isfinite(k) ? k / kJplK1PerSlope : kDefaultCometSlope;
    published += std::isfinite(k) ? 1 : 0;
    if (!std::isfinite(k)) {
      const auto mpc = magnitudes.find(designationof(body.designation));
      if (mpc != magnitudes.end()) {
        body.h = mpc->second.first;
        body.slope = mpc->second.second;
        ++frommpc;
      }
    }
    comets.push_back(body);
  }
  const fs::path text = work / "CometEls.txt";
  {
    std::ofstream out(text, std::ios::binary);
    for (const auto& body : comets) out << mpccometline(body) << "\n";
  }

  const int status = importmpccomets(text.c_str(), {}).code;
  if (status != 0 || cometlist.records.size() != comets.size()) {
    std::fprintf(stderr, "minorbodygen: importing %s gave %d with %zu of %zu comets\n", text.c_str(), status,
                 cometlist.records.size(), comets.size());
    return 1;
  }
  Tcheck check;
  double worsttime = 0;   // days
  double worstslope = 0;  // K
  for (std::size_t k = 0; k < comets.size(); ++k) {
    const Tcometelements& want = comets[k];
    const Tminorbody& got = cometlist.records[k];
    const char* who = got.name;
    check.angles(got.perihelion, want.perihelion * kDegree, who);
    check.angles(got.node, want.node * kDegree, who);
    check.angles(got.inclination, want.inclination * kDegree, who);
    const double gotq = got.eccentricity < 1 ? got.distance * (1 - got.eccentricity) : got.distance;
    check.value(1 + std::fabs(gotq - want.q) * 1.9, 1, who);  // |dq| within 5.1e-7 AU
    check.value(1 + std::fabs(got.eccentricity - want.eccentricity) * 1.9, 1, who);
    worsttime = std::fmax(worsttime, std::fabs(got.epoch - want.perihelionjd));
    worstslope = std::fmax(worstslope, std::fabs(got.slope - want.slope));
  }
  // The perihelion day is written with four decimals, the slope with one.
  if (!check.ok(kCometAngleTolerance) || !(worsttime <= 6e-5) || !(worstslope <= 0.051)) {
    check.report("comet elements");
    std::fprintf(stderr, "minorbodygen: perihelion times differ by up to %.3g d, slopes by %.3g\n", worsttime,
                 worstslope);
    return 1;
  }
  if (writeminorbodytable((dati / "comet.tab").string(), minorbodycomet, false, Tdatetime{}, cometlist.records) !=
      0) {
    std::fprintf(stderr, "minorbodygen: cannot write %s\n", (dati / "comet.tab").c_str());
    return 1;
  }
  std::printf("minorbodygen: %zu comets (%d with their magnitude slope, %d with the MPC's H and slope of the "
              "magnitudes file, the others K = %.1f), largest differences %.2g rad, %.2g relative, %.2g d\n",
              comets.size(), published, frommpc, kDefaultCometSlope, check.angle, check.relative, worsttime);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: minorbodygen <asteroids.dat> <comets.dat> <work folder> <data folder> "
                         "[<comet magnitudes>]\n");
    return 2;
  }
  // The imports save their tables in the per-user data folder: keep that inside the work folder, given by
  // its full path (a relative XDG_DATA_HOME is not taken, and the user's own folder would be written).
  std::error_code error;
  const fs::path work = fs::absolute(argv[3], error), dati = argv[4];
  if (!error) fs::create_directories(work / "home", error);
  if (!error) fs::create_directories(dati, error);
  if (error || !fs::is_directory(work / "home") || !fs::is_directory(dati)) {
    std::fprintf(stderr, "minorbodygen: cannot create the folders %s and %s\n", argv[3], argv[4]);
    return 1;
  }
  if (setenv("XDG_DATA_HOME", (work / "home").c_str(), 1) != 0 ||
      platform::userdatafolder() != (work / "home").string() + "/quilmar/") {
    std::fprintf(stderr, "minorbodygen: cannot point the per-user data folder at %s\n", (work / "home").c_str());
    return 1;
  }
  cdsearch = 0;
  if (makeasteroids(argv[1], work, dati) != 0) return 1;
  if (makecomets(argv[2], argc == 6 ? argv[5] : nullptr, work, dati) != 0) return 1;
  return 0;
}
