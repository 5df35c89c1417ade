#include "raster/drawthread.h"

#include <gtest/gtest.h>

#include <vector>

#include "drawgate_util.h"

namespace {

constexpr long long ms = 1'000'000;

// The gate's verdicts over a frame's jobs: each step moves the clock, then judges a job (late or on time) or
// only asks whether the helpers may be used. Late jobs leave the frame's thread alone for 100 ms, then 200, 400,
// 800 and at most 1600 ms while they stay late; each job on time halves the while (below 100 ms: none).
TEST(DrawGate, LeavesLateHelpersAloneForAWhileThatGrowsWhileTheyStayLate) {
  enum Tstep { ontime, late, ask };
  struct Tcase {
    const char* name;
    std::vector<Tstep> steps;
    std::vector<long long> at;  // the clock (ms after the start) at each step
    bool open;                  // after the last step
    long long backoff;          // ms
  };
  const Tcase cases[] = {
      {"on time", {ontime, ontime, ask}, {0, 5, 10}, true, 0},
      {"one late job", {late, ask}, {0, 99}, false, 100},
      {"one late job, its while over", {late, ask}, {0, 100}, true, 100},
      {"late twice", {late, late, ask}, {0, 100, 299}, false, 200},
      {"late twice, the second while over", {late, late, ask}, {0, 100, 300}, true, 200},
      {"late six times: 1600 ms at most", {late, late, late, late, late, late, ask}, {0, 100, 300, 700, 1500, 3100, 4699}, false, 1600},
      {"late, then on time: no while", {late, ontime, ask}, {0, 100, 101}, true, 0},
      {"late three times, then on time: halved", {late, late, late, ontime, ask}, {0, 100, 300, 700, 701}, true, 200},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    const Tdrawtestclock clock;
    const long long start = Tdrawtestclock::now();
    long long lates = 0;
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      Tdrawtestclock::set(start + c.at[k] * ms);
      if (c.steps[k] != ask) {
        EXPECT_TRUE(drawgate.open()) << "step " << k << ": a job ran while the helpers were left alone";
        drawgate.judge(c.steps[k] == late);
        lates += c.steps[k] == late;
      }
    }
    EXPECT_EQ(drawgate.open(), c.open);
    EXPECT_EQ(drawgate.backoff, c.backoff * ms);
    EXPECT_EQ(drawgate.latejobs, lates);
  }
}

}  // namespace
