// Helpers of the telescope tests: a serial fixture around the simulated mount, descriptor counts and
// angle units.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "simmount.h"
#include "telescope/serial.h"
#include "telescope/telescope.h"

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double degree = pi / 180;
inline constexpr double arcminute = degree / 60;
inline constexpr double arcsecond = degree / 3600;
inline constexpr double hour = pi / 12;

// Descriptors open in this process.
inline int opendescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

inline double secondssince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The last n of a list (all of it when shorter).
inline std::vector<std::string> lastof(const std::vector<std::string>& list, std::size_t n) {
  return std::vector<std::string>(list.end() - static_cast<long>(std::min(n, list.size())), list.end());
}

// A simulated mount on COM9 with time limits scaled by `scale` (5 s becomes 5000 * scale ms).
class Tmountfixture : public ::testing::Test {
 protected:
  void usemount(Tprotocol protocol, double scale = 0.05) {
    mount = std::make_unique<Tsimmount>(protocol);
    ASSERT_TRUE(mount->ok());
    serialconfig.portpaths[9] = mount->path();
    serialconfig.timescale = scale;
  }
  // The mount's commands once it has received at least n (commands without replies are still on the way
  // when the driver returns); waits up to a second.
  std::vector<std::string> commandsafter(std::size_t n) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> c = mount->commands();
    while (c.size() < n && secondssince(start) < 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      c = mount->commands();
    }
    return c;
  }
  void TearDown() override {
    serialclose();
    resetserialconfig();
    resettelescopestate();
    mount.reset();
  }
  std::unique_ptr<Tsimmount> mount;
};
