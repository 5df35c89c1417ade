// The fuzz bodies over fixed inputs: valid blocks with every one-byte change and every cut, and patched
// header images. A failed invariant fails the test and names the input.
#include <gtest/gtest.h>

#include <random>

#include "skytestsupport.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/orbits.h"
#include "tests/sky/fuzz/skyfuzz.h"

namespace {

TEST(FuzzReplay, RecordWalkOverMutatedBlocks) {
  std::mt19937 rng(99);
  std::vector<std::uint8_t> block;
  for (int i = 0; i < 6; ++i) {
    encodestarrecord(skytest::randomstar(rng, static_cast<std::uint32_t>(rng()), 300), block);
    encodedeepskyrecord(skytest::randomdeepsky(rng, static_cast<std::uint32_t>(rng()) & 0xFFFFFu, 300), block);
  }
  for (std::size_t cut = 0; cut <= block.size(); ++cut)
    EXPECT_EQ(fuzzreplay::run("the block cut at " + std::to_string(cut),
                              [&] { skyfuzz::walkrecords(block.data(), cut); }),
              "");
  for (std::size_t at = 0; at < block.size(); ++at) {
    std::vector<std::uint8_t> changed = block;
    for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(block[at] ^ 0x55)}) {
      changed[at] = value;
      std::vector<std::uint8_t> exact(changed);  // its own allocation: nothing to read beyond its end
      EXPECT_EQ(fuzzreplay::run("byte " + std::to_string(at) + " set to " + std::to_string(value),
                                [&] { skyfuzz::walkrecords(exact.data(), exact.size()); }),
                "");
    }
  }
}

TEST(FuzzReplay, HeaderReaderOverPatchedImages) {
  const auto patch = [](std::uint32_t offset, bool cut, std::vector<std::uint8_t> bytes) {
    std::vector<std::uint8_t> input(5);
    storeu32le(input.data(), offset);
    input[4] = cut ? 1 : 0;
    input.insert(input.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(fuzzreplay::run("the image patched at " + std::to_string(offset) + (cut ? " and cut" : ""),
                              [&] { skyfuzz::readheaders(input.data(), input.size()); }),
              "");
  };
  EXPECT_EQ(fuzzreplay::run("the valid image", [] { skyfuzz::readheaders(nullptr, 0); }), "");  // accepted
  patch(272 * 30 + 52, false, {2, 0, 0, 0});              // a wrong depth
  patch(272 * 30 + 96, false, {0xFF, 0xFF, 0xFF, 0x7F});  // decreasing counts
  patch(272 * 6819 + 271, true, {});                      // one byte short
  patch(272 * 100 + 56, false, {1, 2, 3, 4, 5, 6, 7, 8}); // run-time words: ignored
  std::vector<std::uint8_t> raw(272 * 2);
  std::mt19937 rng(4);
  for (auto& b : raw) b = static_cast<std::uint8_t>(rng());
  EXPECT_EQ(fuzzreplay::run("random bytes", [&] { skyfuzz::readheaders(raw.data(), raw.size()); }), "");
}

}  // namespace

namespace {

TEST(FuzzReplay, NameTablesAndDesignationsOverMutatedInputs) {
  // Spans of sectors 0 and 1 over a blob of two entries each, then records of every kind of field.
  std::vector<std::vector<Tnameentry>> sectors(2);
  sectors[0] = {{0, "Uno@Due"}, {18, "Tre"}};
  sectors[1] = {{5, "Quattro"}, {40, ""}};
  std::vector<std::uint8_t> header, blob;
  ASSERT_EQ(encodenametable(sectors, header, blob), 0);
  std::vector<std::uint8_t> input(header.begin(), header.begin() + 32);
  input.insert(input.end(), blob.begin(), blob.end());
  std::mt19937 rng(7);
  std::vector<std::uint8_t> records;
  encodestarrecord(skytest::randomstar(rng, 0xFFFFFFFFu & ~(1u << star_double), 200), records);
  encodedeepskyrecord(skytest::randomdeepsky(rng, 0xFFu, 200), records);
  const std::size_t tablebytes = input.size();
  input.insert(input.end(), records.begin(), records.end());
  EXPECT_EQ(fuzzreplay::run("the valid tables", [&] { skyfuzz::nametablesanddesignations(input.data(), input.size()); }),
            "");
  for (std::size_t at = 0; at < input.size(); at += (at < tablebytes ? 1 : 3)) {
    for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(input[at] ^ 0x40)}) {
      std::vector<std::uint8_t> changed(input);
      changed[at] = value;
      EXPECT_EQ(fuzzreplay::run("byte " + std::to_string(at) + " set to " + std::to_string(value),
                                [&] { skyfuzz::nametablesanddesignations(changed.data(), changed.size()); }),
                "");
    }
  }
  for (std::size_t cut = 0; cut < input.size(); cut += 5)
    EXPECT_EQ(fuzzreplay::run("cut at " + std::to_string(cut),
                              [&] { skyfuzz::nametablesanddesignations(input.data(), cut); }),
              "");
}

}  // namespace

namespace {

TEST(FuzzReplay, ObjectStreamsOverMutatedInputs) {
  // One object of every kind with a copy, as the writer makes them.
  std::mt19937 rng(11);
  std::vector<std::uint8_t> stream, copy;
  const auto add = [&](Objectkind kind, std::vector<std::uint8_t> bytes) {
    Object o;
    ASSERT_TRUE(objectfromcopy(kind, std::move(bytes), o).ok()) << static_cast<int>(kind);
    ASSERT_TRUE(writeobject(stream, o).ok());
  };
  encodestarrecord(skytest::randomstar(rng, 0xFFFFFFFFu, 200), copy);
  appendi32le(copy, 17);
  appendi32le(copy, 0);
  add(Objectkind::star, copy);
  copy.clear();
  encodedeepskyrecord(skytest::randomdeepsky(rng, 0xFFFFFu, 200), copy);
  appendi32le(copy, -1);
  appendi32le(copy, 40);
  add(Objectkind::deepsky, copy);
  ASSERT_TRUE(writeobject(stream, Object::body(5)).ok());
  Tminorbody ceres{};
  std::strcpy(ceres.name, "Ceres");
  encodeminorbodycopy(ceres, copy);
  add(Objectkind::asteroid, copy);
  encodeconstellationcopy({0.6f, 0.8f, 0}, 4, 12, copy);
  add(Objectkind::constellation, copy);
  Tsatellite sat{};
  std::strcpy(sat.name, "HST");
  sat.xno = 0.06;
  encodesatellitecopy(sat, copy);
  add(Objectkind::satellite, copy);
  encodesurfacefeaturecopy(1, {1, 2, 3}, {4, 5, 6}, 10, "Mare Imbrium", copy);
  add(Objectkind::surfacefeature, copy);
  appendu8(stream, 255);
  EXPECT_EQ(fuzzreplay::run("the valid stream", [&] { skyfuzz::readobjects(stream.data(), stream.size()); }), "");
  for (std::size_t at = 0; at < stream.size(); at += (at < 64 ? 1 : 7)) {
    for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(stream[at] ^ 0x21)}) {
      std::vector<std::uint8_t> changed(stream);
      changed[at] = value;
      EXPECT_EQ(fuzzreplay::run("byte " + std::to_string(at) + " set to " + std::to_string(value),
                                [&] { skyfuzz::readobjects(changed.data(), changed.size()); }),
                "");
    }
  }
  for (std::size_t cut = 0; cut < stream.size(); cut += 3) {
    std::vector<std::uint8_t> exact(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(fuzzreplay::run("cut at " + std::to_string(cut), [&] { skyfuzz::readobjects(exact.data(), exact.size()); }),
              "");
  }
}

}  // namespace

namespace {

TEST(FuzzReplay, CorrectionsAndUserNamesOverMutatedInputs) {
  // Counts 2, 0, 1, 0; two pairs and one pair; two star records.
  std::vector<std::uint8_t> input = {96, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  for (std::int32_t v : {0, 0, 30, -1, 4, 18}) appendi32le(input, v);
  std::vector<std::uint8_t> records;
  Tstarrecord a;
  a.magnitude = 50;
  encodestarrecord(a, records);
  a.mask = 1u << star_hd;
  encodestarrecord(a, records);
  input.insert(input.end(), records.begin(), records.end());
  input[0] = static_cast<std::uint8_t>(24 * 255 / (input.size() - 17) + 1);  // the split after the pairs
  EXPECT_EQ(fuzzreplay::run("the valid overlay", [&] { skyfuzz::readcorrections(input.data(), input.size()); }), "");
  std::vector<std::uint8_t> names;
  encodeusernames({{1, "Uno"}, {2, "Due"}}, names);
  for (const std::vector<std::uint8_t>* base : {&input, &names})
    for (std::size_t at = 0; at < base->size(); ++at)
      for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0xFF}, static_cast<std::uint8_t>((*base)[at] ^ 0x11)}) {
        std::vector<std::uint8_t> changed(*base);
        changed[at] = value;
        EXPECT_EQ(fuzzreplay::run("byte " + std::to_string(at) + " set to " + std::to_string(value),
                                  [&] { skyfuzz::readcorrections(changed.data(), changed.size()); }),
                  "");
      }
}

}  // namespace
