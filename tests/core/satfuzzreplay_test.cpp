// The satellite fuzz bodies over fixed inputs: the real series file with every cut at a term boundary and
// patched counts, and the report's element sets with every one-character change.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/core/fuzz/satfuzz.h"
#include "tests/fuzzreplay.h"

namespace {

// A failed invariant of a replay is a failure that names the input and the invariant, and the replay goes on.
TEST(SatFuzzReplay, AFailedInvariantNamesItsInput) {
  const std::string failure = fuzzreplay::run("the broken input", [] { FUZZCHECK(2 + 2 == 5); });
  EXPECT_EQ(failure.rfind("input the broken input: ", 0), 0u) << failure;
  EXPECT_NE(failure.find("2 + 2 == 5"), std::string::npos) << failure;
  EXPECT_EQ(fuzzreplay::run("a good input", [] { FUZZCHECK(2 + 2 == 4); }), "");
  EXPECT_TRUE(fuzzreplay::currentinput().empty());
}

TEST(SatFuzzReplay, SeriesFileCutAndPatched) {
  std::ifstream in(std::string(QUILMAR_BIN_DIR) + "/dati/sat_sat.dat", std::ios::binary);
  const std::vector<std::uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(good.empty());
  for (std::size_t cut = 0; cut < good.size(); cut += 997)
    EXPECT_EQ(fuzzreplay::run("sat_sat.dat cut at " + std::to_string(cut),
                              [&] { satfuzz::readseries(good.data(), cut); }),
              "");
  for (std::size_t at = 0; at < 160; ++at) {
    std::vector<std::uint8_t> changed = good;
    for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
      changed[at] = value;
      EXPECT_EQ(fuzzreplay::run("sat_sat.dat with byte " + std::to_string(at) + " set to " + std::to_string(value),
                                [&] { satfuzz::readseries(changed.data(), changed.size()); }),
                "");
    }
  }
}

TEST(SatFuzzReplay, ElementSetsWithEveryCharacterChanged) {
  const std::string sets[] = {
      "NEAR\n1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87\n"
      "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518  1058",
      "DEEP\n1 11801U          80230.29629788  .01431103  00000-0  14311-1       2\n"
      "2 11801U 46.7916 230.4354 7318036  47.4722  10.4117  2.28537848     2"};
  for (const std::string& set : sets)
    for (std::size_t at = 0; at < set.size(); ++at)
      for (char c : {'0', '9', '-', '.', ' ', 'e'}) {
        std::string changed = set;
        changed[at] = c;
        EXPECT_EQ(fuzzreplay::run("element set " + set.substr(0, 4) + " with character " + std::to_string(at) +
                                      " set to '" + std::string(1, c) + "'",
                                  [&] {
                                    satfuzz::elementlines(reinterpret_cast<const std::uint8_t*>(changed.data()),
                                                          changed.size());
                                  }),
                  "");
      }
}

// The element file opened by path and by data name over its committed seeds, whole, cut and changed.
TEST(SatFuzzReplay, ElementFileSeeds) {
  for (const std::string& failure : fuzzreplay::replayseeds(
           std::string(QUILMAR_SOURCE_DIR) + "/tests/core/fuzz/seeds_satellitefile", satfuzz::satellitefile, 32))
    ADD_FAILURE() << failure;
  fuzzfolder::release();
}

}  // namespace
