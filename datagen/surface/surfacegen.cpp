// Writes "dati\surface.dat" (the chart's named surface features, chart/layers/surface.h) from the planetary
// nomenclature table of Debian's stellarium-data (usr/share/stellarium/data/nomenclature.dat, gzip text taken
// from the USGS/IAU Gazetteer of Planetary Nomenclature):
//   surfacegen NOMENCLATURE.dat OUT/surface.dat
//
// Input lines (comments start with '#'): body, feature id, _("name","kind"), type code, latitude, east
// longitude (degrees, 0..360), diameter (km), separated by tabs. Kept: the features of the bodies of the
// program's body table with a diameter, except the satellite features ("SF": the lettered craters beside a
// named one). The name becomes Windows-1252, the letters it lacks their nearest Latin letters ("Rupēs" ->
// "Rupes", datagen/transliterate.h); the longitude is written counted to the west.
//
// Level: a feature is labelled when the body's disc radius rx (pixels) is at least 40 and the level is at most
// 1 + rx / 150 (the bodies layer). A feature should appear once it spans `labelpixels` pixels on the chart,
// i.e. from rx = labelpixels R / D (R the body's radius, D the feature's diameter): level 1 when that is at
// most 40 pixels, else the least level whose threshold 150 (level - 1) reaches it. Per body the features are
// written by ascending level (the largest first within a level), at most 4095 of them.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/solarsystem/bodies.h"
#include "datagen/transliterate.h"

namespace {

constexpr double labelpixels = 40.0;
constexpr std::size_t maxfeatures = 4095;

// The gazetteer's body names and the program's body-table indexes.
const std::map<std::string, int> bodyindex = {
    {"Mercury", bodymercury}, {"Venus", bodyvenus}, {"Mars", bodymars},      {"Pluto", bodypluto},
    {"Moon", bodymoon},       {"Mimas", 12},        {"Enceladus", 13},       {"Tethys", 14},
    {"Dione", 15},            {"Rhea", 16},         {"Titan", bodytitan},    {"Hyperion", bodyhyperion},
    {"Iapetus", 19},          {"Miranda", 20},      {"Ariel", 21},           {"Umbriel", 22},
    {"Titania", 23},          {"Oberon", 24},       {"Charon", bodycharon},  {"Io", bodyio},
    {"Europa", bodyeuropa},   {"Ganymede", bodyganymede}, {"Callisto", bodycallisto}, {"Phobos", 30},
    {"Deimos", 31},           {"Triton", 32},
};

struct Tfeature {
  int level;
  double latitude, westlongitude, diameter;
  std::string name;  // Windows-1252
};

std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t p; (p = line.find(separator, start)) != std::string::npos; start = p + 1)
    out.push_back(line.substr(start, p - start));
  out.push_back(line.substr(start));
  return out;
}

// The name of _("name","kind"), or the field itself when it is not in that form.
std::string featurename(const std::string& field) {
  const std::size_t open = field.find("_(\"");
  if (open == std::string::npos) return field;
  const std::size_t close = field.find('"', open + 3);
  return close == std::string::npos ? std::string() : field.substr(open + 3, close - open - 3);
}

bool number(const std::string& s, double& value) {
  char* end = nullptr;
  value = std::strtod(s.c_str(), &end);
  return end != s.c_str() && std::isfinite(value);
}

int levelof(double radiuskm, double diameterkm) {
  const double from = labelpixels * radiuskm / diameterkm;  // disc radius in pixels from which it is labelled
  if (from <= 40.0) return 1;
  return 1 + static_cast<int>(std::ceil(from / 150.0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: surfacegen NOMENCLATURE.dat OUT/surface.dat\n");
    return 2;
  }
  gzFile in = gzopen(argv[1], "rb");
  if (!in) {
    std::fprintf(stderr, "surfacegen: cannot open %s\n", argv[1]);
    return 1;
  }
  std::map<int, std::vector<Tfeature>> features;
  char buffer[4096];
  int lines = 0, rejected = 0, dropped = 0;  // dropped: characters without a Latin form, left out
  while (gzgets(in, buffer, sizeof buffer)) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    ++lines;
    const std::vector<std::string> f = split(line, '\t');
    double latitude = 0, longitude = 0, diameter = 0;
    if (f.size() != 7 || !number(f[4], latitude) || !number(f[5], longitude) || !number(f[6], diameter)) {
      ++rejected;
      continue;
    }
    const auto body = bodyindex.find(f[0]);
    if (body == bodyindex.end() || f[3] == "SF" || !(diameter > 0.0) || std::fabs(latitude) > 90.0) continue;
    const std::string name = datagen::tocp1252latin(featurename(f[2]), &dropped);
    if (name.empty() || name.find_first_of("\r\n") != std::string::npos) {
      ++rejected;
      continue;
    }
    const double radiuskm = bodytable[body->second].radius[0] / 1000.0;
    const double west = std::fmod(360.0 - std::fmod(longitude, 360.0), 360.0);
    features[body->second].push_back({levelof(radiuskm, diameter), latitude, west, diameter, name});
  }
  const bool readerror = !gzeof(in);
  gzclose(in);
  if (readerror || lines == 0) {
    std::fprintf(stderr, "surfacegen: %s is not a readable nomenclature table\n", argv[1]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::fprintf(stderr, "surfacegen: cannot write %s\n", argv[2]);
    return 1;
  }
  std::size_t written = 0;
  for (auto& [body, list] : features) {
    std::stable_sort(list.begin(), list.end(), [](const Tfeature& a, const Tfeature& b) {
      return a.level != b.level ? a.level < b.level : a.diameter > b.diameter;
    });
    if (list.size() > maxfeatures) list.resize(maxfeatures);
    std::fprintf(out, "%d,%zu\n", body, list.size());
    for (const Tfeature& f : list) std::fprintf(out, "%d,%.4f,%.4f,%s\n", f.level, f.latitude, f.westlongitude, f.name.c_str());
    written += list.size();
  }
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "surfacegen: cannot write %s\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  std::printf("surfacegen: %zu features of %zu bodies (%d lines, %d not understood, %d characters without a Latin "
              "form left out)\n", written, features.size(), lines, rejected, dropped);
  return 0;
}
