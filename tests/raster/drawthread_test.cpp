#include "raster/drawthread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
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

// The choice between sharing a kind of work and the frame's thread alone: after the jobs measured (shared or
// alone: the frame's thread's time and the units of work), the decisions of the next jobs (S shared, A alone).
// The way measured faster per unit is kept; the 17th job tries the other; nothing measured either way shares.
// The figures are sums that lose a quarter of their weight with each job of their way.
TEST(DrawGate, SharesAKindOfWorkUnlessTheFramesThreadAloneIsMeasuredFaster) {
  struct Tjob {
    bool shared;
    long long ns, units;
  };
  struct Tcase {
    const char* name;
    std::vector<Tjob> jobs;
    std::string decisions;
  };
  const Tcase cases[] = {
      {"nothing measured", {}, "SSSSSSSSSSSSSSSSASSS"},
      {"only shared measured", {{true, 5000, 10}}, "SSSSSSSSSSSSSSSSASSS"},
      {"only alone measured", {{false, 100, 10}}, "SSSSSSSSSSSSSSSSASSS"},
      {"alone faster", {{true, 2000, 10}, {false, 1000, 10}}, "AAAAAAAAAAAAAAAASAAA"},
      {"shared faster", {{true, 1000, 10}, {false, 2000, 10}}, "SSSSSSSSSSSSSSSSASSS"},
      {"as fast: shared", {{true, 1000, 10}, {false, 1000, 10}}, "SSSSSSSSSSSSSSSSASSS"},
      // 100 ns a line shared against 90 alone, though the shared job took less time.
      {"per unit, not per job", {{true, 500, 5}, {false, 900, 10}}, "AAAAAAAAAAAAAAAASAAA"},
      {"a job of no units is not counted", {{true, 1000, 10}, {false, 100, 0}}, "SSSSSSSSSSSSSSSSASSS"},
      // 40 ns a unit shared, 19 alone; a job at 4 ns a unit: (4000 * 3/4 + 400) / (100 * 3/4 + 100) = 19.4 ns,
      // still slower; a second: (3400 - 850 + 400) / (175 - 43 + 100) = 12.7 ns, faster.
      {"an old slow figure gives way, one fast job", {{true, 4000, 100}, {false, 1900, 100}, {true, 400, 100}}, "AAAA"},
      {"an old slow figure gives way, two fast jobs",
       {{true, 4000, 100}, {false, 1900, 100}, {true, 400, 100}, {true, 400, 100}},
       "SSSS"},
      // The other way's figure moves too: alone at 40 ns a unit after 10: (1000 * 3/4 + 4000) / (175) = 27.1 ns.
      {"a slow trial alone", {{true, 2000, 100}, {false, 1000, 100}, {false, 4000, 100}}, "SSSS"},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    Tworkchoice choice;
    for (const Tjob& j : c.jobs) choice.record(j.shared, j.ns, j.units);
    std::string decisions;
    for (std::size_t k = 0; k < c.decisions.size(); ++k) decisions += choice.share() ? 'S' : 'A';
    EXPECT_EQ(decisions, c.decisions);
  }
}

// The choice over 1000 jobs of 100 units on a machine whose cost per unit of each way the case sets (ns, shared
// and alone, after job `change` the second pair): the jobs from the 17th on done the slower way, as ranges. The
// way kept is left as soon as it becomes the slower; the other way is tried at the 17th job, then after twice as
// many jobs each time the trial leaves the choice (at most 272), after 17 when it changes it.
TEST(DrawGate, TriesTheOtherWayLessOftenWhileItStaysTheSlower) {
  struct Tcase {
    const char* name;
    long long shared, alone;  // ns a unit
    int change;
    long long sharedafter, aloneafter;
    std::vector<std::pair<int, int>> slower;
  };
  const Tcase cases[] = {
      {"alone faster: shared tried after 17, 34, 68, 136, 272 and 272 jobs", 100, 80, 0, 100, 80,
       {{34, 34}, {68, 68}, {136, 136}, {272, 272}, {544, 544}, {816, 816}}},
      {"shared faster: alone tried after 17, 34, 68, 136, 272 and 272 jobs", 80, 100, 0, 80, 100,
       {{17, 17}, {51, 51}, {119, 119}, {255, 255}, {527, 527}, {799, 799}}},
      {"as fast: shared, nothing slower", 100, 100, 0, 100, 100, {}},
      // Job 301 shared measures 200 ns: (32000 * 3/4 + 20000) / 400 = 110 ns a unit against 100 alone.
      {"shared becomes the slower: left after one job", 80, 100, 300, 200, 100,
       {{17, 17}, {51, 51}, {119, 119}, {255, 255}, {301, 301}, {527, 527}, {799, 799}}},
      // Alone at 50 from job 301 is found at the trials of jobs 527 (83.5 ns a unit, still slower than 80) and
      // 799 (73.2 ns): alone from then on, shared tried after 17, 34 and 68 jobs.
      {"alone becomes the faster: found at the trials", 80, 100, 300, 80, 50,
       {{17, 17}, {51, 51}, {119, 119}, {255, 255}, {301, 526}, {528, 798}, {816, 816}, {850, 850}, {918, 918}}},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    Tworkchoice choice;
    std::vector<std::pair<int, int>> slower;
    for (int job = 1; job <= 1000; ++job) {
      const bool after = c.change && job > c.change;
      const long long shared = after ? c.sharedafter : c.shared, alone = after ? c.aloneafter : c.alone;
      const bool share = choice.share();
      const long long cost = share ? shared : alone;
      choice.record(share, 100 * cost, 100);
      if (job < 17 || cost <= std::min(shared, alone)) continue;
      if (!slower.empty() && slower.back().second == job - 1)
        slower.back().second = job;
      else
        slower.emplace_back(job, job);
    }
    EXPECT_EQ(slower, c.slower);
  }
}

}  // namespace
