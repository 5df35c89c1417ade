// The checksum of the derived data files: FNV-1a 64 and its trailer.
#include "core/base/checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The checksum is FNV-1a 64 (the published test vectors of its authors), and its trailer tells every single
// flipped bit of the bytes before it, or of itself.
TEST(Checksum, IsFnv1a64AndItsTrailerTellsAFlippedBit) {
  struct Tcase {
    const char* text;
    std::uint64_t want;
  } cases[] = {{"", 0xcbf29ce484222325ull}, {"a", 0xaf63dc4c8601ec8cull}, {"foobar", 0x85944171f73967e8ull}};
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(checksum64(reinterpret_cast<const std::uint8_t*>(c.text), std::strlen(c.text)), c.want);
  }
  std::vector<std::uint8_t> sealed = {1, 2, 3, 250, 0, 7};
  appendchecksum(sealed);
  ASSERT_EQ(sealed.size(), 6 + checksumbytes);
  EXPECT_TRUE(checksumtrailerok(sealed.data(), sealed.size()));
  for (std::size_t bit = 0; bit < 8 * sealed.size(); ++bit) {
    std::vector<std::uint8_t> flipped = sealed;
    flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    EXPECT_FALSE(checksumtrailerok(flipped.data(), flipped.size())) << "bit " << bit;
  }
  EXPECT_FALSE(checksumtrailerok(sealed.data(), checksumbytes - 1));
}

}  // namespace
