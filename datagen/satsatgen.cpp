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
#include "core/base/wholefile.h"
#include "datagen/satsat/tassfiles.h"

namespace {

using tass::Telement;
using tass::Tterm;
using tass::readelement;

int fail(const std::string& message) {
  std::fprintf(stderr, "satsatgen: %s\n", message.c_str());
  return 1;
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

  // Whole or not at all: a build stopped half-way leaves the previous file (or none), never a cut one.
  const std::string bytes(out.begin(), out.end());
  if (writefileatomically(argv[2], bytes) != 0) return fail(std::string("cannot write ") + argv[2]);
  return 0;
}
