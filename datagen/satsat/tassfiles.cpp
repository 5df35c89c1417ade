// Reader of the TASS 1.7 series files.
#include "datagen/satsat/tassfiles.h"

#include <cstdio>

#include "core/gen/tabletext.h"

namespace tass {

// Loads the file's non-blank lines first, then walks them with one cursor: header, an optional
// constants line, then exactly the announced number of terms. Terms are appended to out without
// clearing it, so the caller passes a fresh Telement. A failure part-way leaves out partly filled,
// and only error is meaningful then.
bool readelement(const std::string& folder, int sat, int element, Telement& out, std::string& error) {
  char name[32];
  std::snprintf(name, sizeof name, "S%02d_%02d.dat", sat, element);
  const std::string path = folder + "/" + name;
  std::vector<std::string> all, lines;
  if (!readtablelines(path, all)) {
    error = path + ": cannot be read";
    return false;
  }
  // Blank lines are dropped before indexing, so the line numbers in error messages count non-blank
  // lines only.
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
  // The field count is tested first, so the short-circuit keeps head[3] from being read in
  // Hyperion's three-field header; critical then stays 0.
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
    // Compared exactly as doubles and not stored: the file's text must parse to the very same
    // value.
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
  // An exact match keeps lines[li] in range below: with next = 2 and a count of 3 there must be 5
  // lines, the last term at index 4.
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
        // Fields 4 to 11 hold the multipliers; the range also makes the narrowing to int32
        // lossless.
        if (!tableinteger(f[4 + static_cast<std::size_t>(j)], m) || m < -1000 || m > 1000) {
          error = at(li) + "bad multiplier";
          return false;
        }
        term.multipliers[j] = static_cast<std::int32_t>(m);
      }
      // satsatgen writes these leading terms as 24-byte B terms without multipliers, so a nonzero
      // one would be lost silently there.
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

}  // namespace tass
