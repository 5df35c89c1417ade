// Build step: turns the published series of the Galilean satellites (Meeus 1991) and of the Uranian
// satellites (GUST86) in core/data into the C++ arrays galileanterms and gust86terms (core/solarsystem/moontables.h).
//
//   moontablegen <galilean table> <gust86 table> <output .cpp>
//
// The tables are checked as they are read: column counts, satellite numbers, series names, integer
// multipliers, and the number of terms of every series against the published counts. A bad table stops
// the build with a message naming the file and the line. The output is replaced only when its text
// changes.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/gen/tabletext.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "moontablegen: %s\n", message.c_str());
  return 1;
}

// Shortest text that reads back as the same double.
std::string exact(double v) {
  char buffer[64];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
    if (std::stod(buffer) == v) break;
  }
  std::string s = buffer;
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

struct Tsection {
  std::string name;
  std::vector<std::pair<int, std::vector<std::string>>> rows;  // line number, fields
};

// Splits a table into its [sections]; comment lines and blank lines are skipped.
std::vector<Tsection> sections(const std::vector<std::string>& lines) {
  std::vector<Tsection> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    if (line[first] == '[') {
      const std::size_t close = line.find(']');
      out.push_back({line.substr(first + 1, close == std::string::npos ? 0 : close - first - 1), {}});
      continue;
    }
    if (out.empty()) out.push_back({"", {}});
    out.back().rows.push_back({static_cast<int>(i + 1), tablefields(line)});
  }
  return out;
}

const Tsection* findsection(const std::vector<Tsection>& all, const std::string& name) {
  for (const Tsection& s : all)
    if (s.name.rfind(name, 0) == 0) return &s;
  return nullptr;
}

std::string where(const std::string& path, int line) { return path + ":" + std::to_string(line) + ": "; }

int galilean(const std::string& path, std::string& out) {
  std::vector<std::string> lines;
  if (!readtablelines(path, lines)) return fail("cannot read " + path);
  const std::vector<Tsection> all = sections(lines);
  const Tsection* terms = findsection(all, "terms");
  if (!terms) return fail(path + ": no [terms] section");
  const std::map<std::string, int> series = {{"sigma", 0}, {"tanb", 1}, {"rho", 2}};
  const char* seriesnames[] = {"galilean_sigma", "galilean_tanb", "galilean_rho"};
  // Published term counts of Sigma, tan B and rho for Io, Europa, Ganymede and Callisto.
  const int expected[4][3] = {{23, 7, 8}, {41, 9, 11}, {43, 11, 10}, {50, 8, 16}};
  int counts[4][3] = {};
  out += "// Galilean satellites (Meeus 1991): satellite, series, amplitude, multipliers of l1..l4 L1..L4 p1..p4\n";
  out += "// w1..w4 psi G G' Pi Phi, sigma scale, phase (degrees).\n";
  out += "const Tgalileanterm galileanterms[galileantermcount] = {\n";
  int total = 0;
  for (const auto& [number, f] : terms->rows) {
    if (f.size() != 26) return fail(where(path, number) + "expected 26 columns");
    int sat = 0;
    if (!tableinteger(f[0], sat) || sat < 1 || sat > 4) return fail(where(path, number) + "bad satellite");
    const auto s = series.find(f[1]);
    if (s == series.end()) return fail(where(path, number) + "unknown series " + f[1]);
    double amplitude, scale, phase;
    if (!tablenumber(f[2], amplitude) || !tablenumber(f[24], scale) || !tablenumber(f[25], phase))
      return fail(where(path, number) + "bad number");
    std::string multipliers;
    for (int j = 0; j < 21; ++j) {
      int m = 0;
      if (!tableinteger(f[3 + static_cast<std::size_t>(j)], m) || m < -9 || m > 9)
        return fail(where(path, number) + "bad multiplier");
      if (s->second != 1 && j >= 4 && j < 8 && m != 0)
        return fail(where(path, number) + "true longitudes appear only in tan B");
      multipliers += (j ? ", " : "") + std::to_string(m);
    }
    ++counts[sat - 1][s->second];
    ++total;
    out += "    {" + std::to_string(sat - 1) + ", " + seriesnames[s->second] + ", " + exact(amplitude) + ", {" +
           multipliers + "}, " + exact(scale) + ", " + exact(phase) + "},\n";
  }
  out += "};\n\n";
  for (int k = 0; k < 4; ++k)
    for (int s = 0; s < 3; ++s)
      if (counts[k][s] != expected[k][s])
        return fail(path + ": satellite " + std::to_string(k + 1) + " series " + seriesnames[s] + " has " +
                    std::to_string(counts[k][s]) + " terms, expected " + std::to_string(expected[k][s]));
  if (total != 237) return fail(path + ": expected 237 terms");
  return 0;
}

int gust86(const std::string& path, std::string& out) {
  std::vector<std::string> lines;
  if (!readtablelines(path, lines)) return fail("cannot read " + path);
  const std::vector<Tsection> all = sections(lines);
  const Tsection* terms = findsection(all, "terms");
  if (!terms) return fail(path + ": no [terms] section");
  const std::map<std::string, int> elements = {{"N0", 0}, {"N", 1}, {"L0", 2}, {"L1", 3},
                                               {"L", 4},  {"z", 5}, {"zeta", 6}};
  const char* names[] = {"gust86_n0", "gust86_n", "gust86_l0", "gust86_l1", "gust86_l", "gust86_z", "gust86_zeta"};
  // Published term counts per satellite: N0, N, L0, L1, L, z, zeta.
  const int expected[5][7] = {{1, 5, 1, 1, 7, 8, 5},
                              {1, 3, 1, 1, 8, 9, 5},
                              {1, 6, 1, 1, 19, 16, 5},
                              {1, 12, 1, 1, 19, 18, 5},
                              {1, 10, 1, 1, 14, 17, 5}};
  int counts[5][7] = {};
  out += "// GUST86: satellite, element, amplitude, multipliers of lambda1..5 E1..5 I1..5.\n";
  out += "const Tgust86term gust86terms[gust86termcount] = {\n";
  int total = 0;
  for (const auto& [number, f] : terms->rows) {
    if (f.size() != 18) return fail(where(path, number) + "expected 18 columns");
    int sat = 0;
    if (!tableinteger(f[0], sat) || sat < 1 || sat > 5) return fail(where(path, number) + "bad satellite");
    const auto e = elements.find(f[1]);
    if (e == elements.end()) return fail(where(path, number) + "unknown element " + f[1]);
    double amplitude;
    if (!tablenumber(f[2], amplitude) || f[2].find_first_of("eE") != std::string::npos)
      return fail(where(path, number) + "bad amplitude (a plain decimal number is expected)");
    std::string multipliers;
    for (int j = 0; j < 15; ++j) {
      int m = 0;
      if (!tableinteger(f[3 + static_cast<std::size_t>(j)], m) || m < -20 || m > 20)
        return fail(where(path, number) + "bad multiplier");
      multipliers += (j ? ", " : "") + std::to_string(m);
    }
    ++counts[sat - 1][e->second];
    ++total;
    // Amplitudes are printed in units of 1e-6.
    out += "    {" + std::to_string(sat - 1) + ", " + names[e->second] + ", " + f[2] + "e-6, {" +
           multipliers + "}},\n";
  }
  out += "};\n";
  for (int k = 0; k < 5; ++k)
    for (int e = 0; e < 7; ++e)
      if (counts[k][e] != expected[k][e])
        return fail(path + ": satellite " + std::to_string(k + 1) + " element " + names[e] + " has " +
                    std::to_string(counts[k][e]) + " terms, expected " + std::to_string(expected[k][e]));
  if (total != 211) return fail(path + ": expected 211 terms");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: moontablegen <galilean table> <gust86 table> <output .cpp>");
  std::string out = "// Generated by moontablegen from " + std::string(argv[1]) + " and " + argv[2] + "; do not edit.\n";
  out += "#include \"core/solarsystem/moontables.h\"\n\n";
  if (galilean(argv[1], out) != 0 || gust86(argv[2], out) != 0) return 1;

  std::string error;
  if (!replaceifchanged(argv[3], out, error)) return fail(error);
  return 0;
}
