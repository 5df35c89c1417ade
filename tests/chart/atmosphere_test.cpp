// The sky's colour fill: runs of interpolated colours added to the frame buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "chart/layers/atmosphere.h"

namespace {

struct Tskyrun {
  int count;
  int value[3];  // blue, green, red in 8.8 fixed point
  int step[3];
};

// Every pixel of a run gets what it would get alone: floor((value + k x step) / 256) added to each channel,
// capped at 255, the fourth byte untouched; the pixels around the run stay. Runs of every length around the
// four-pixel groups, rising, falling and flat values, sums that saturate, values up to 65535 and past it.
TEST(SkyFill, ARunAddsEachPixelsOwnColour) {
  const Tskyrun runs[] = {
      {1, {127, 127, 127}, {0, 0, 0}},
      {3, {300, 5000, 65407}, {10, -20, 0}},
      {4, {256, 512, 768}, {256, 256, 256}},
      {5, {65407, 65407, 65407}, {-1000, -1, -65}},
      {7, {127, 40000, 20000}, {3000, 3000, -2500}},
      {64, {1000, 2000, 3000}, {37, 81, -11}},
      {65, {32895, 127, 65407}, {-505, 1005, -1006}},
      {67, {127, 65407, 8000}, {974, -974, 0}},
      {37, {65000, 60000, 50000}, {100, 200, 400}},  // past 65535 near the end
      {9, {255, 255, 255}, {1, 1, 1}},                // the first sums add 0, then 1
  };
  for (const Tskyrun& run : runs) {
    // A guard pixel on each side, and bytes of every size under the run (some near 255).
    std::vector<std::uint8_t> frame(4 * (run.count + 2));
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 97 + 201);
    const std::vector<std::uint8_t> before = frame;
    addskyrun(frame.data() + 4, run.count, run.value, run.step);
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(frame[b], before[b]) << run.count;
      EXPECT_EQ(frame[frame.size() - 4 + b], before[frame.size() - 4 + b]) << run.count;
    }
    for (int k = 0; k < run.count; ++k) {
      const std::size_t at = 4 * static_cast<std::size_t>(k + 1);
      for (int c = 0; c < 3; ++c) {
        const long long v = run.value[c] + static_cast<long long>(k) * run.step[c];
        const long long sum = before[at + c] + v / 256;  // v >= 0 in every case: / is the floor
        ASSERT_EQ(frame[at + c], sum > 255 ? 255 : sum) << run.count << " pixel " << k << " channel " << c;
      }
      ASSERT_EQ(frame[at + 3], before[at + 3]) << run.count << " pixel " << k;
    }
  }
}

}  // namespace
