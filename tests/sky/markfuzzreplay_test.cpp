// The fuzz bodies of the frame and mark readers over their seeds, every cut of each seed and every byte of it
// changed. A failed invariant fails the test and names the input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/sky/fuzz/markfuzz.h"

namespace {

using Tbytes = std::vector<std::uint8_t>;

std::vector<std::pair<std::string, Tbytes>> seeds(const char* folder) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, Tbytes>> out;
  for (const auto& entry : fs::directory_iterator(fs::path(QUILMAR_SOURCE_DIR) / "tests/sky/fuzz" / folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    out.emplace_back(entry.path().filename().string(),
                     Tbytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  return out;
}

// The body over the seed, its cuts and its bytes set to 0, 0xFF and flipped.
template <class Body>
void replay(const char* folder, Body body) {
  const auto inputs = seeds(folder);
  ASSERT_FALSE(inputs.empty()) << folder;
  for (const auto& [name, bytes] : inputs) {
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      const Tbytes exact(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_EQ(fuzzreplay::run(name + " cut at " + std::to_string(cut), [&] { body(exact.data(), exact.size()); }),
                "");
    }
    for (std::size_t at = 0; at < bytes.size(); ++at)
      for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(bytes[at] ^ 0x55)}) {
        Tbytes changed = bytes;
        changed[at] = value;
        EXPECT_EQ(fuzzreplay::run(name + " byte " + std::to_string(at) + " set to " + std::to_string(value),
                                  [&] { body(changed.data(), changed.size()); }),
                  "");
      }
  }
}

TEST(MarkFuzzReplay, FieldLists) { replay("seeds_fields", markfuzz::fields); }
TEST(MarkFuzzReplay, MarkLists) { replay("seeds_marks", markfuzz::marks); }

}  // namespace
