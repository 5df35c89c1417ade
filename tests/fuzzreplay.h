// Replays of the committed fuzz seeds in the ordinary suite: every seed of a folder whole, cut at several
// lengths and with single bytes changed, through a fuzz body (see tests/fuzzcheck.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzzcheck.h"

namespace fuzzreplay {

// The files of a seed folder, by name (sorted), with their bytes.
inline std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seedfiles(const std::filesystem::path& folder) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back(entry.path().filename().string(),
                       std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

// Runs `body(data, size)` over every seed of `folder`: whole, cut at a quarter, half, three quarters and one
// byte short, and with `changes` single bytes (chosen with a fixed seed, the first byte kept) set to 0, 0xFF,
// a digit or a line end. Each input has its own allocation of its exact size. The failures, one per input.
template <class Body>
std::vector<std::string> replayseeds(const std::filesystem::path& folder, Body body, int changes = 48) {
  std::vector<std::string> failures;
  const auto once = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::vector<std::uint8_t> exact(bytes);
    std::string failure = run(name, [&] { body(exact.data(), exact.size()); });
    if (!failure.empty()) failures.push_back(std::move(failure));
  };
  std::mt19937 rng(1234);
  const std::uint8_t values[] = {0x00, 0xFF, '9', '\n'};
  const auto seeds = seedfiles(folder);
  if (seeds.empty()) failures.push_back(folder.string() + ": no seeds");
  for (const auto& [name, bytes] : seeds) {
    once(name, bytes);
    for (std::size_t cut : {bytes.size() / 4, bytes.size() / 2, 3 * bytes.size() / 4, bytes.size() - 1})
      if (cut < bytes.size())
        once(name + " cut at " + std::to_string(cut), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut));
    for (int k = 0; k < changes && bytes.size() > 1; ++k) {
      std::vector<std::uint8_t> changed(bytes);
      const std::size_t at = 1 + rng() % (bytes.size() - 1);
      changed[at] = values[k % 4];
      once(name + " with byte " + std::to_string(at) + " set to " + std::to_string(changed[at]), changed);
    }
  }
  return failures;
}

}  // namespace fuzzreplay
