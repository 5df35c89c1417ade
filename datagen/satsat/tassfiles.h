// Reader of the TASS 1.7 series files of Saturn's satellites (Vienne & Duriez): one file SXX_YY.dat per
// satellite XX = 01..08 in TASS order and element YY = 01..04 (see satsatgen.cpp for what each holds).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tass {

struct Tterm {
  double amplitude = 0, phase = 0, frequency = 0;
  std::int32_t multipliers[8] = {};
};

struct Telement {
  std::vector<Tterm> terms;
  int critical = 0;             // number of long-period terms at the start (element 02)
  double secular[2] = {0, 0};   // element 02: mean longitude at epoch and mean motion
};

// Reads element `element` of satellite `sat` (1-based TASS numbers) from folder/SXX_YY.dat: header, term
// count, consecutive indices, column count and multiplier range are checked, and Hyperion's two constants must
// be the ones the program uses. false with `error` naming the file and the line otherwise.
bool readelement(const std::string& folder, int sat, int element, Telement& out, std::string& error);

}  // namespace tass
