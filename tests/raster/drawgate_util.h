// The helper threads' gate (raster/drawthread.h) on a clock of the test's own while a Tdrawtestclock lives: the
// clock stands still unless the test moves it, so helpers are judged on time however slowly the machine runs
// them, unless a test makes them late.
#pragma once

#include <atomic>

#include "raster/drawthread.h"

class Tdrawtestclock {
 public:
  Tdrawtestclock() : saved_(drawgate) {
    now.store(1);
    drawgate = Tdrawgate{};
    drawgate.clock = [] { return now.load(); };
  }
  ~Tdrawtestclock() { drawgate = saved_; }
  Tdrawtestclock(const Tdrawtestclock&) = delete;
  Tdrawtestclock& operator=(const Tdrawtestclock&) = delete;
  static void advance(long long ns) { now.fetch_add(ns); }
  static inline std::atomic<long long> now{1};

 private:
  Tdrawgate saved_;
};
