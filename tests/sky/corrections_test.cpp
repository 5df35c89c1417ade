// Correction overlays and user names: building, refusing and loading them; the user names' round trip.
#include "sky/corrections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "skytestsupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The header image with `counts` for the first sectors and 0 for the rest.
Bytes headerimage(const std::vector<std::int32_t>& counts) {
  // Each sector takes 8 bytes here, and its count goes in the upper four, at s * 8 + 4, while the
  // lower four stay 0. `counts` must not be longer than `sectorcount`, or the writes would run
  // past the buffer.
  Bytes b(static_cast<std::size_t>(sectorcount) * 8, 0);
  for (std::size_t s = 0; s < counts.size(); ++s) storei32le(b.data() + s * 8 + 4, counts[s]);
  return b;
}
// Values are laid out flat as offset, replacement, offset, replacement. Nothing forces an even
// number of them, which the loading test uses to write half a pair.
Bytes pairimage(const std::vector<std::int32_t>& values) {
  Bytes b;
  for (std::int32_t v : values) appendi32le(b, v);
  return b;
}
// The record starts, 0 and 18, and the total of 40 bytes decide which replacements the cases below
// may name: 18 is accepted, 30 falls inside the second record and 40 is already past the end.
Bytes tworecords() {
  Tstarrecord a;
  a.magnitude = 100;
  Tstarrecord b;
  b.magnitude = 200;
  b.mask = 1u << star_hd;
  b.hd = 7;
  Bytes out;
  encodestarrecord(a, out);  // 18 bytes at 0
  encodestarrecord(b, out);  // 22 bytes at 18
  return out;
}

// The counts 2, 0, 1 cut the flat pair list into (10, 0) and (40, -1) for sector 0, nothing for
// sector 1 and (5, 18) for sector 2. Offset 5 may follow 40 because the order starts afresh with
// each sector. A list ends at a negative offset; a replacement of -1, as in (40, -1), does not end
// it.
TEST(Corrections, PairsPerSectorEndWithTheTerminator) {
  Tcorrections c;
  ASSERT_TRUE(makecorrections(true, headerimage({2, 0, 1}), pairimage({10, 0, 40, -1, 5, 18}), tworecords(), c).ok());
  const std::int32_t* s0 = c.sectorpairs(0);
  ASSERT_NE(s0, nullptr);
  EXPECT_EQ(std::vector<std::int32_t>(s0, s0 + 6), (std::vector<std::int32_t>{10, 0, 40, -1, -1, -1}));
  const std::int32_t* s1 = c.sectorpairs(1);
  EXPECT_EQ(s1[0], -1);
  const std::int32_t* s2 = c.sectorpairs(2);
  EXPECT_EQ(std::vector<std::int32_t>(s2, s2 + 4), (std::vector<std::int32_t>{5, 18, -1, -1}));
  EXPECT_EQ(c.sectorpairs(6819)[0], -1);
  EXPECT_EQ(c.sectorpairs(6820), nullptr);
  EXPECT_EQ(c.records.size(), 40u);
}

TEST(Corrections, OverlaysThatDoNotAgreeAreRefusedWhole) {
  struct Case {
    const char* what;
    Bytes header, pairs;
    bool ok;
  };
  const Case cases[] = {
      {"a pair file without a header", {}, pairimage({1, 0}), true},
      {"a header without pairs", headerimage({1}), {}, true},
      {"counts past the pair file", headerimage({2}), pairimage({1, 0}), false},
      {"a negative count", headerimage({-1, 1}), pairimage({1, 0}), false},
      {"a huge count", headerimage({0x7FFFFFFF}), pairimage({1, 0}), false},
      {"pairs out of order", headerimage({2}), pairimage({40, -1, 10, 0}), false},
      {"a repeated offset", headerimage({2}), pairimage({10, -1, 10, 0}), false},
      {"a replacement past the records", headerimage({1}), pairimage({0, 40}), false},
      {"a replacement cutting a record", headerimage({1}), pairimage({0, 30}), false},
      {"a negative replacement", headerimage({1}), pairimage({0, -2}), false},
      {"a header cut short", Bytes(100, 0), pairimage({1, 0}), false},
  };
  // `out` is new for each case, so its loaded state and its lists can't be left over from the case
  // before.
  for (const Case& c : cases) {
    Tcorrections out;
    EXPECT_EQ(makecorrections(true, c.header, c.pairs, tworecords(), out).ok(), c.ok) << c.what;
    // Either way every sector has its list, empty after a refusal.
    ASSERT_TRUE(out.loaded()) << c.what;
    // A bad pair in sector 0 must leave nothing usable in the other sectors either, so the whole
    // range is walked.
    if (!c.ok) {
      for (int s = 0; s < sectorcount; ++s) ASSERT_EQ(out.sectorpairs(s)[0], -1) << c.what;
    }
  }
}

TEST(UserNames, RoundTripAndRefusals) {
  // The three entries cover a plain text, a negative key with an empty text, and a byte above 127
  // that must come back unchanged.
  const std::vector<Tusername> names = {{12, "Stella di casa"}, {-4, ""}, {99, std::string("caf\xE8", 4)}};
  Bytes image;
  encodeusernames(names, image);
  std::vector<Tusername> back;
  ASSERT_TRUE(decodeusernames(image, back));
  EXPECT_EQ(back, names);
  // Every cut is refused whole.
  for (std::size_t cut = 0; cut < image.size(); ++cut) {
    // `back` still holds the three names when the first cut, of 0 bytes, is tried, so this also
    // shows that a refusal empties the output.
    EXPECT_FALSE(decodeusernames(std::span(image.data(), cut), back)) << cut;
    EXPECT_TRUE(back.empty());
  }
  Bytes negative = image;
  storei32le(negative.data() + 8, -1);  // the first length
  EXPECT_FALSE(decodeusernames(negative, back));
  Bytes huge = image;
  // The first four bytes are the entry count. At 8 bytes or more per entry, 0x40000000 entries
  // need at least 2^33 bytes, a product that would wrap to 0 in 32 bits.
  storei32le(huge.data(), 0x40000000);
  EXPECT_FALSE(decodeusernames(huge, back));
  // Entries past the table's size are read and left out.
  std::vector<Tusername> many(usernamemax + 5, Tusername{1, "x"});
  Bytes big;
  appendi32le(big, static_cast<std::int32_t>(many.size()));
  for (const Tusername& u : many) {
    appendi32le(big, u.key);
    appendi32le(big, 1);
    appendu8(big, 'x');
  }
  // All entries share key 1, so the expected size also shows that repeated keys are not merged.
  ASSERT_TRUE(decodeusernames(big, back));
  EXPECT_EQ(back.size(), static_cast<std::size_t>(usernamemax));
}

// What the loader fills outlives a single test, so it is reset here before the base fixture does
// its own teardown.
class CorrectionFiles : public skytest::SkyFolders {
 protected:
  void TearDown() override {
    correctionstate.reset();
    skytest::SkyFolders::TearDown();
  }
};

TEST_F(CorrectionFiles, LoadedFromTheDataFolderAndUserNamesSavedPerUser) {
  skytest::writebytes(datafolder() / "STARCORR.HDR", headerimage({1}));
  skytest::writebytes(datafolder() / "STARCORR.CRR", pairimage({0, 18}));
  skytest::writebytes(datafolder() / "STARCORR.TAB", tworecords());
  // No deep-sky overlay: its lists are empty.
  ASSERT_TRUE(loadcorrections().ok());
  EXPECT_EQ(starcorrections.sectorpairs(0)[1], 18);
  EXPECT_EQ(deepskycorrections.sectorpairs(0)[0], -1);
  // A broken pair file refuses the overlay and says which.
  skytest::writebytes(datafolder() / "STARCORR.CRR", pairimage({0}));
  // The header still counts one pair, which takes 8 bytes, but the file now holds a single 4-byte
  // value.
  const Tstatus refused = loadcorrections();
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.message.find("STARCORR.CRR"), std::string::npos);
  // The pair from the earlier, successful load is gone too: a refused load does not keep the
  // previous overlay.
  EXPECT_EQ(starcorrections.sectorpairs(0)[0], -1);

  usernames = {{7, "Faro"}};
  ASSERT_TRUE(saveusernames().ok());
  EXPECT_FALSE(std::filesystem::exists(datafolder() / "USERNAME.DAT"));  // the data folder stays as it was
  // Emptying the list first makes sure that the name found afterwards was read back from the saved
  // file.
  usernames.clear();
  ASSERT_TRUE(loadusernames().ok());
  ASSERT_EQ(usernames.size(), 1u);
  EXPECT_EQ(usernames[0].text, "Faro");
}

}  // namespace
