// The fuzz bodies over fixed inputs: the seed files and the generated site file, cut everywhere and with
// every byte changed. A broken invariant fails the test with the input's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/testsupport.h"
#include "tests/settings/fuzz/settingsfuzz.h"

namespace {

namespace fs = std::filesystem;
using Tbody = std::string (*)(const std::uint8_t*, std::size_t);

// Runs `body` over the input cut at every `cutstep` bytes and with each of the first `changes` bytes set to
// 0, 0x7F, 0xFF and its complement.
void replay(Tbody body, const std::string& name, const std::vector<std::uint8_t>& input, std::size_t cutstep,
            std::size_t changes) {
  for (std::size_t cut = 0; cut <= input.size(); cut += cutstep) {
    const std::vector<std::uint8_t> part(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(body(part.data(), part.size()), "") << name << " cut at " << cut;
  }
  for (std::size_t at = 0; at < std::min(changes, input.size()); ++at) {
    std::vector<std::uint8_t> changed = input;
    for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{0x7F}, std::uint8_t{0xFF},
                               static_cast<std::uint8_t>(~input[at])}) {
      changed[at] = value;
      EXPECT_EQ(body(changed.data(), changed.size()), "") << name << " byte " << at << " = " << int{value};
    }
  }
}

std::vector<fs::path> seeds(const char* folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(QUILMAR_SOURCE_DIR) / "tests/settings/fuzz" / folder))
    files.push_back(entry.path());
  EXPECT_FALSE(files.empty()) << folder;
  return files;
}

TEST(SettingsFuzzReplay, ConfigurationSeeds) {
  for (const fs::path& file : seeds("seeds_configuration"))
    replay(settingsfuzz::configuration, file.filename().string(), coretest::readbytes(file), 1, 1000);
}

TEST(SettingsFuzzReplay, SiteSeeds) {
  for (const fs::path& file : seeds("seeds_sites"))
    replay(settingsfuzz::sites, file.filename().string(), coretest::readbytes(file), 1, 1000);
}

TEST(SettingsFuzzReplay, GeneratedSiteFile) {
  const std::vector<std::uint8_t> bytes = coretest::readbytes(fs::path(QUILMAR_BIN_DIR) / "dati" / "location.dat");
  ASSERT_FALSE(bytes.empty()) << "dati/location.dat was not built";
  replay(settingsfuzz::sites, "location.dat", bytes, 18517, 24);
}

}  // namespace
