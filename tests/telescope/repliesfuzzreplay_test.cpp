// The fuzz body of the mounts' replies over its committed seeds, whole, cut and changed.
#include <gtest/gtest.h>

#include <string>

#include "tests/fuzzreplay.h"
#include "tests/telescope/fuzz/repliesfuzz.h"

namespace {

TEST(RepliesFuzzReplay, SeedsWholeCutAndChanged) {
  for (const std::string& failure : fuzzreplay::replayseeds(
           std::string(QUILMAR_SOURCE_DIR) + "/tests/telescope/fuzz/seeds_replies", repliesfuzz::replies, 96))
    ADD_FAILURE() << failure;
}

// Replies that the mounts really send, read to the values they mean.
TEST(RepliesFuzzReplay, KnownReplies) {
  constexpr double pi = 3.14159265358979323846;
  double ra = 0, dec = 0, jd = 0, latitude = 0, longitude = 0;
  ASSERT_TRUE(lx200decoderightascension("05:34:32#", false, &ra));
  EXPECT_NEAR(ra * 12 / pi, 5 + 34 / 60.0 + 32 / 3600.0, 1e-12);
  ASSERT_TRUE(lx200decodedeclination("-00*20:00#", false, &dec));
  EXPECT_NEAR(dec * 180 / pi, -20 / 60.0, 1e-12);
  ASSERT_TRUE(lx200decodedatetime("20:15:30#", "03/21/24#", "-05.0#", &jd));
  EXPECT_NEAR(jd, 2460391.3440972222 - 5.0 / 24, 1e-6);  // 2024-03-21 20:15:30 local, 5 h to subtract
  ASSERT_TRUE(lx200decodesite("-009*11#", "+45*28#", &latitude, &longitude));
  EXPECT_NEAR(latitude * 180 / pi, 45 + 28 / 60.0, 1e-12);
  EXPECT_NEAR(longitude * 180 / pi, -(9 + 11 / 60.0), 1e-12);
  ASSERT_TRUE(nexstardecodehexposition("\r\n4000,C000#", &ra, &dec));
  EXPECT_NEAR(ra, pi / 2, 1e-12);
  EXPECT_NEAR(dec, -pi / 2, 1e-12);
  EXPECT_FALSE(lx200decoderightascension("1:2#", false, &ra));
  EXPECT_FALSE(nexstardecodehexposition("12#", &ra, &dec));
}

}  // namespace
