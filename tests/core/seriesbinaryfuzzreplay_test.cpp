// The fuzz body of the series in binary form over the file the data build wrote, whole, cut and changed (its
// checksum made again each time, so that the changes reach the records), and over fixed inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/bytes.h"
#include "core/base/checksum.h"
#include "tests/core/fuzz/seriesbinaryfuzz.h"
#include "tests/fuzzreplay.h"

namespace {

std::vector<std::uint8_t> builtfile() {
  const auto seeds = fuzzreplay::seedfiles(std::filesystem::path(QUILMAR_BIN_DIR) / "dati");
  for (const auto& [name, bytes] : seeds)
    if (name == "series.bin") return bytes;
  return {};
}

TEST(SeriesBinaryFuzzReplay, TheBuiltFileWholeCutAndChanged) {
  const std::vector<std::uint8_t> file = builtfile();
  ASSERT_FALSE(file.empty()) << "the data build writes dati/series.bin";
  // Whole, it loads.
  freeseriestables();
  ASSERT_TRUE(loadseriesbinarybytes(file.data(), file.size()));
  freeseriestables();
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "seriesbinaryfuzz";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "series.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  for (const std::string& failure : fuzzreplay::replayseeds(folder, seriesbinaryfuzz::seriesbinary, 64))
    ADD_FAILURE() << failure;
  std::filesystem::remove_all(folder);
}

// Coefficients that are no numbers, sealed with a right checksum: refused, nothing loaded.
TEST(SeriesBinaryFuzzReplay, CoefficientsThatAreNoNumbersAreRefused) {
  const std::vector<std::uint8_t> file = builtfile();
  ASSERT_GT(file.size(), 64u);
  for (const double bad : {double(NAN), double(INFINITY), -double(INFINITY)}) {
    SCOPED_TRACE(bad);
    std::vector<std::uint8_t> bytes(file.begin(), file.end() - static_cast<std::ptrdiff_t>(checksumbytes));
    storef64le(bytes.data() + bytes.size() - 8, bad);  // the Moon orientation's last coefficient
    appendchecksum(bytes);
    freeseriestables();
    EXPECT_FALSE(loadseriesbinarybytes(bytes.data(), bytes.size()));
    EXPECT_FALSE(ephemeridesloaded());
    EXPECT_EQ(fuzzreplay::run("fixed input", [&] { seriesbinaryfuzz::seriesbinary(bytes.data(), bytes.size()); }), "");
  }
}

}  // namespace
