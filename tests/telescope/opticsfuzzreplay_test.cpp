// The fuzz body of the optics databases over its committed seeds, whole, cut and changed, and fixed inputs.
#include <gtest/gtest.h>

#include <string>

#include "core/base/bytes.h"
#include "tests/fuzzreplay.h"
#include "tests/telescope/fuzz/opticsfuzz.h"

namespace {

TEST(OpticsFuzzReplay, SeedsWholeCutAndChanged) {
  for (const std::string& failure : fuzzreplay::replayseeds(
           std::string(QUILMAR_SOURCE_DIR) + "/tests/telescope/fuzz/seeds_optics", opticsfuzz::optics, 96))
    ADD_FAILURE() << failure;
}

// Inputs at the edges: no count, a count of 0, records beyond the count, a name longer than a name may be, a
// name without its values, values that are no numbers.
TEST(OpticsFuzzReplay, FixedInputs) {
  const auto record = [](const std::string& name, double a, double b) {
    std::string r = name + std::string(1, '\0');
    appendf64le(r, a);
    appendf64le(r, b);
    return r;
  };
  const auto count = [](std::int32_t n) {
    std::string r;
    appendi32le(r, n);
    return r;
  };
  const std::string inputs[] = {
      "",
      count(0) + record("A", 1, 2),
      count(2) + record("A", 1, 2) + record("B", 3, 4) + record("C", 5, 6),
      count(2) + record(std::string(300, 'x'), 1, 2),
      count(3) + record("A", 1, 2) + "B",
      count(2) + record("NaN", NAN, -INFINITY),
  };
  for (const std::string& input : inputs)
    EXPECT_EQ(fuzzreplay::run("fixed input", [&] {
                opticsfuzz::optics(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
              }),
              "");
}

}  // namespace
