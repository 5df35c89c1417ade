// The helper threads' gate (raster/drawthread.h) on a clock of the test's own while a Tdrawtestclock lives: the
// clock stands still unless the test moves it, so helpers are judged on time however slowly the machine runs
// them, unless a test makes them late.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "raster/drawthread.h"

class Tdrawtestclock {
 public:
  Tdrawtestclock() : saved_(drawgate) {
    drawgatetestclock.store(1);
    drawgate = Tdrawgate{};
  }
  ~Tdrawtestclock() {
    drawgatetestclock.store(-1);
    drawgate = saved_;
  }
  Tdrawtestclock(const Tdrawtestclock&) = delete;
  Tdrawtestclock& operator=(const Tdrawtestclock&) = delete;
  static void advance(long long ns) { drawgatetestclock.fetch_add(ns); }
  static long long now() { return drawgatetestclock.load(); }
  static void set(long long ns) { drawgatetestclock.store(ns); }

 private:
  Tdrawgate saved_;
};

// A helper that begins late or holds a `share` of its job at and either side of the gate's two limits, and whether
// the gate judges it late.
struct Tlatehelper {
  std::string name;
  long long startdelay, helddelay;  // ns
  bool late;
};
inline std::vector<Tlatehelper> latehelpers(const std::string& share) {
  constexpr long long ms = 1'000'000;
  return {
      {"begins at once", 0, 0, false},
      {"begins 0.3 ms late less 1 ns", Tdrawgate::startlimit - 1, 0, false},
      {"begins 0.3 ms late", Tdrawgate::startlimit, 0, true},
      {"begins 5 ms late", 5 * ms, 0, true},
      {"holds a " + share + " 0.5 ms less 1 ns", 0, Tdrawgate::heldlimit - 1, false},
      {"holds a " + share + " 0.5 ms", 0, Tdrawgate::heldlimit, true},
      {"holds a " + share + " 8 ms", 0, 8 * ms, true},
  };
}
