// The catalogue fuzz bodies over fixed inputs: valid index and zone files with every one-byte change and
// every cut. A failed invariant fails the test and names the input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "tests/sky/fuzz/catalogfuzz.h"

namespace {

// Replays `body` on the input, on every cut of it and on every byte set to 0, 0xFF and flipped.
template <class F>
void replayall(const std::string& what, const std::vector<std::uint8_t>& input, F body) {
  for (std::size_t cut = 0; cut <= input.size(); ++cut) {
    const std::vector<std::uint8_t> exact(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(fuzzreplay::run(what + " cut at " + std::to_string(cut), [&] { body(exact.data(), exact.size()); }), "");
  }
  for (std::size_t at = 0; at < input.size(); ++at)
    for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(input[at] ^ 0x5A)}) {
      std::vector<std::uint8_t> changed = input;
      changed[at] = value;
      EXPECT_EQ(fuzzreplay::run(what + " byte " + std::to_string(at) + " set to " + std::to_string(value),
                                [&] { body(changed.data(), changed.size()); }),
                "");
    }
}

TEST(CatalogFuzzReplay, IndexReaders) {
  // Choice words, then a text list entry and a bucket.
  std::vector<std::uint8_t> input(8);
  storeu32le(input.data(), 0);
  storeu32le(input.data() + 4, 0);  // 32-byte bucket at 0
  appendtextlistentry(input, "WOLF359", {12, 345});
  const std::uint8_t bucket[] = {1, 0, 2, 0, 0xFF, 0xFF};
  input.insert(input.end(), bucket, bucket + sizeof bucket);
  replayall("the text list", input, catalogfuzz::indexreaders);

  std::vector<std::uint8_t> numbered(8);
  storeu32le(numbered.data(), 2);
  storeu32le(numbered.data() + 4, 3 | (1u << 2));  // a 44-byte bucket at 44
  const std::vector<std::uint8_t> entries = encodenumberedindex({{1, 2}, {3, 4}, {5, 6}, {7, 8}, {-1, -1}, {9, 10}, {11, 12}, {13, 14}});
  numbered.insert(numbered.end(), entries.begin(), entries.end());
  replayall("the numbered index", numbered, catalogfuzz::indexreaders);
}

TEST(CatalogFuzzReplay, UsnoWrappedRangeOverlappingItself) {
  // No index, one record, slices 32..4 (past 24h): the record is read once.
  const std::vector<std::uint8_t> input = {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0};
  EXPECT_EQ(fuzzreplay::run("one record, wrapped slices", [&] { catalogfuzz::usnozone(input.data(), input.size()); }), "");
}

TEST(CatalogFuzzReplay, UsnoZone) {
  // 96 index lines of 30 bytes, then three records.
  std::string acc;
  for (int slice = 0; slice < usnoslicecount; ++slice) {
    char line[64];
    std::snprintf(line, sizeof line, "%6.2f %10d %10d\r\n", slice * 3.75, slice == 0 ? 1 : 4, slice == 0 ? 3 : 0);
    acc += line;
  }
  std::vector<std::uint8_t> input(4);
  const std::size_t split = acc.size();
  storeu32le(input.data(), static_cast<std::uint32_t>(split) | (0u << 16) | (0u << 23));
  input.insert(input.end(), acc.begin(), acc.end());
  const std::uint32_t words[] = {360000, 32400000, 150160, 720000, 32500000, 123000, 100, 32300000, 7};
  for (std::uint32_t w : words)
    for (int shift = 24; shift >= 0; shift -= 8) input.push_back(static_cast<std::uint8_t>(w >> shift));
  // The index lines are long: replay the cuts and changes of the records and of the first line only.
  catalogfuzz::usnozone(input.data(), input.size());
  const std::size_t tail = 4 + split;
  for (std::size_t at : {std::size_t{4}, std::size_t{10}, std::size_t{20}, std::size_t{29}, tail, tail + 5, tail + 11, tail + 20, input.size() - 1})
    for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0xFF}, std::uint8_t{'9'}, std::uint8_t{' '}}) {
      std::vector<std::uint8_t> changed = input;
      changed[at] = value;
      EXPECT_EQ(fuzzreplay::run("zone byte " + std::to_string(at) + " set to " + std::to_string(value),
                                [&] { catalogfuzz::usnozone(changed.data(), changed.size()); }),
                "");
    }
  for (std::size_t cut = tail; cut <= input.size(); ++cut) {
    const std::vector<std::uint8_t> exact(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(fuzzreplay::run("zone cut at " + std::to_string(cut), [&] { catalogfuzz::usnozone(exact.data(), exact.size()); }), "");
  }
}

}  // namespace
