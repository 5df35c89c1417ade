// Build step: writes the Saturn-satellite series file "dati\sat_sat.dat" from the TASS 1.7 series files
// (Vienne & Duriez; one file SXX_YY.dat per satellite XX = 01..08 in TASS order and element YY: 01 the
// mean-motion correction, 02 the mean longitude, 03 the eccentricity vector, 04 the inclination vector).
//
//   satsatgen <folder with S01_01.dat ... S08_04.dat> <output file>
//
// The file layout, little-endian throughout:
//   offset 0    eight int32: the A-series counts of satellites 0..7 (element 01)
//   offset 32   eight int32: the B-series counts (element 02: the secular line, then the long-period terms)
//   offset 64   eight int32: the C-series counts (element 02: the remaining terms)
//   offset 96   eight int32: the D-series counts (element 03)
//   offset 128  eight int32: the E-series counts (element 04)
//   offset 160  for k = 0, 1, 2, 3, 4, 5, 7: A terms (56 bytes), B terms (24 bytes), C, D, E terms (56 bytes)
//   then        Hyperion (k = 6): A, C, D, E terms of 24 bytes (no B series; its B count is 0)
// A 56-byte term is amplitude, phase (rad), frequency (rad per Julian year) as doubles and eight int32
// multipliers of the satellites' long-period sums; a 24-byte term is the three doubles (Hyperion's
// frequencies in rad per day). The first B term holds the mean longitude at epoch (rad), the mean motion
// (rad per Julian year) and an unused 0.
//
// Every input file is checked: header, term count, consecutive indices, column count; Hyperion's two
// constants must be the ones the program uses. A bad file stops the build with the file and the line.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/gen/tabletext.h"

namespace {

struct Tterm {
  double amplitude = 0, phase = 0, frequency = 0;
  std::int32_t multipliers[8] = {};
};

struct Telement {
  std::vector<Tterm> terms;
  int critical = 0;             // number of long-period terms at the start (element 02)
  double secular[2] = {0, 0};   // element 02: mean longitude at epoch and mean motion
};

int fail(const std::string& message) {
  std::fprintf(stderr, "satsatgen: %s\n", message.c_str());
  return 1;
}

// Reads element `element` of satellite `sat` (1-based TASS numbers).
bool readelement(const std::string& folder, int sat, int element, Telement& out, std::string& error) {
  char name[32];
  std::snprintf(name, sizeof name, "S%02d_%02d.dat", sat, element);
  const std::string path = folder + "/" + name;
  std::vector<std::string> all, lines;
  if (!readtablelines(path, all)) {
    error = path + ": cannot be read";
    return false;
  }
  for (const std::string& line : all)
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
  auto at = [&](std::size_t i) { return path + ":" + std::to_string(i + 1) + ": "; };
  if (lines.empty()) {
    error = path + ": empty";
    return false;
  }
  const bool hyperion = sat == 7;
  const std::vector<std::string> head = tablefields(lines[0]);
  long hsat = 0, helement = 0, count = 0, critical = 0;
  if (head.size() != (hyperion ? 3u : 4u) || !tableinteger(head[0], hsat) || !tableinteger(head[1], helement) ||
      !tableinteger(head[2], count) || (!hyperion && !tableinteger(head[3], critical)) || hsat != sat ||
      helement != element || count < 0 || critical < 0 || critical > count) {
    error = at(0) + "bad header";
    return false;
  }
  std::size_t next = 1;
  if (hyperion && (element == 1 || element == 2)) {
    // The constant of p, or the mean longitude at epoch and the mean motion: the program holds them.
    const std::vector<std::string> f = tablefields(lines.size() > 1 ? lines[1] : "");
    double a = 0, b = 0;
    if (element == 1 && (f.size() != 1 || !tablenumber(f[0], a) || a != -0.001574686065780747)) {
      error = at(1) + "Hyperion's constant of p differs from the program's";
      return false;
    }
    if (element == 2 && (f.size() != 2 || !tablenumber(f[0], a) || !tablenumber(f[1], b) || a != 4.348683610500939 ||
                         b != 0.2953088138695055)) {
      error = at(1) + "Hyperion's mean longitude constants differ from the program's";
      return false;
    }
    next = 2;
  } else if (!hyperion && element == 2) {
    const std::vector<std::string> f = tablefields(lines.size() > 1 ? lines[1] : "");
    if (f.size() != 3 || f[0] != "0" || !tablenumber(f[1], out.secular[0]) || !tablenumber(f[2], out.secular[1])) {
      error = at(1) + "bad secular line";
      return false;
    }
    next = 2;
  }
  if (lines.size() != next + static_cast<std::size_t>(count)) {
    error = path + ": " + std::to_string(lines.size() - next) + " term lines, the header says " + std::to_string(count);
    return false;
  }
  out.critical = static_cast<int>(critical);
  for (long i = 0; i < count; ++i) {
    const std::size_t li = next + static_cast<std::size_t>(i);
    const std::vector<std::string> f = tablefields(lines[li]);
    Tterm term;
    if (hyperion) {
      if (f.size() != 3 || !tablenumber(f[0], term.amplitude) || !tablenumber(f[1], term.phase) ||
          !tablenumber(f[2], term.frequency)) {
        error = at(li) + "expected amplitude, phase and frequency";
        return false;
      }
    } else {
      long index = 0;
      if (f.size() != 12 || !tableinteger(f[0], index) || index != i + 1 || !tablenumber(f[1], term.amplitude) ||
          !tablenumber(f[2], term.phase) || !tablenumber(f[3], term.frequency)) {
        error = at(li) + "expected index " + std::to_string(i + 1) + ", three numbers and eight multipliers";
        return false;
      }
      for (int j = 0; j < 8; ++j) {
        long m = 0;
        if (!tableinteger(f[4 + static_cast<std::size_t>(j)], m) || m < -1000 || m > 1000) {
          error = at(li) + "bad multiplier";
          return false;
        }
        term.multipliers[j] = static_cast<std::int32_t>(m);
      }
      if (element == 2 && i < critical)
        for (int j = 0; j < 8; ++j)
          if (term.multipliers[j] != 0) {
            error = at(li) + "a long-period term with multipliers";
            return false;
          }
    }
    out.terms.push_back(term);
  }
  return true;
}

void putterm(std::vector<unsigned char>& out, const Tterm& t, bool multipliers) {
  appendf64le(out, t.amplitude);
  appendf64le(out, t.phase);
  appendf64le(out, t.frequency);
  if (multipliers)
    for (std::int32_t m : t.multipliers) appendi32le(out, m);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: satsatgen <tass17 folder> <output file>");
  const std::string folder = argv[1];
  Telement elements[8][4];
  std::string error;
  for (int k = 0; k < 8; ++k)
    for (int e = 0; e < 4; ++e)
      if (!readelement(folder, k + 1, e + 1, elements[k][e], error)) return fail(error);

  // Series: A = element 01; B = the secular line and the long-period terms of element 02; C = its other
  // terms; D = element 03; E = element 04. Hyperion's C series is its whole element 02.
  std::vector<Tterm> a[8], b[8], c[8], d[8], ee[8];
  for (int k = 0; k < 8; ++k) {
    a[k] = elements[k][0].terms;
    const Telement& lon = elements[k][1];
    if (k == 6) {
      c[k] = lon.terms;
    } else {
      Tterm secular;
      secular.amplitude = lon.secular[0];
      secular.phase = lon.secular[1];
      b[k].push_back(secular);
      b[k].insert(b[k].end(), lon.terms.begin(), lon.terms.begin() + lon.critical);
      c[k].assign(lon.terms.begin() + lon.critical, lon.terms.end());
    }
    d[k] = elements[k][2].terms;
    ee[k] = elements[k][3].terms;
  }

  std::vector<unsigned char> out;
  for (const std::vector<Tterm>* series : {a, b, c, d, ee})
    for (int k = 0; k < 8; ++k) appendi32le(out, static_cast<std::int32_t>(series[k].size()));
  for (int k : {0, 1, 2, 3, 4, 5, 7}) {
    for (const Tterm& t : a[k]) putterm(out, t, true);
    for (const Tterm& t : b[k]) putterm(out, t, false);
    for (const Tterm& t : c[k]) putterm(out, t, true);
    for (const Tterm& t : d[k]) putterm(out, t, true);
    for (const Tterm& t : ee[k]) putterm(out, t, true);
  }
  for (const std::vector<Tterm>* series : {a, c, d, ee})
    for (const Tterm& t : series[6]) putterm(out, t, false);

  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f) return fail(std::string("cannot write ") + argv[2]);
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !ok) return fail(std::string("cannot write ") + argv[2]);
  return 0;
}
