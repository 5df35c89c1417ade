// Shared helpers of the raster tests: a small frame buffer, pixel access and picture strings, and the
// folders of the tests that load and save raster files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "tests/core/testsupport.h"

namespace rastertest {

inline std::uint32_t pixel(int x, int y) { return *raster::pixelat(x, y); }
inline std::uint32_t rgbof(int x, int y) { return pixel(x, y) & 0xFFFFFFu; }

// The buffer as rows of characters: '.' for 0, '#' for `on`, '?' for anything else.
inline std::string picture(std::uint32_t on = 0xFFFFFF) {
  std::string s;
  for (int y = 0; y < backbuffer.height; ++y) {
    for (int x = 0; x < backbuffer.width; ++x) {
      const std::uint32_t p = pixel(x, y);
      s += p == 0 ? '.' : p == on ? '#' : '?';
    }
    s += '\n';
  }
  return s;
}

// Joins picture rows written one per string.
inline std::string rows(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) (s += l) += '\n';
  return s;
}

inline std::vector<std::uint32_t> snapshot() {
  std::vector<std::uint32_t> v;
  for (int y = 0; y < backbuffer.height; ++y)
    for (int x = 0; x < backbuffer.width; ++x) v.push_back(pixel(x, y));
  return v;
}

// A fresh width x height buffer cleared to 0, copy mode, clip = whole buffer.
class Framebuffer : public ::testing::Test {
 protected:
  void SetUp() override { usebuffer(16, 12); }
  void TearDown() override { freebackbuffer(); }
  static void usebuffer(int width, int height) {
    ASSERT_EQ(setbackbuffersize(width, height), 0);
    clearframebuffer(0);
  }
  // Narrows the clip rectangle (and the band with it) to leave a guard frame of `margin` pixels.
  static void guardframe(int margin) {
    rasterclip.xmin = margin;
    rasterclip.ymin = rasterclip.bandtop = margin;
    rasterclip.xmax = backbuffer.width - 1 - margin;
    rasterclip.ymax = rasterclip.bandbottom = backbuffer.height - 1 - margin;
  }
  // True when no pixel of the guard frame was touched.
  static bool guardclean(int margin) {
    for (int y = 0; y < backbuffer.height; ++y)
      for (int x = 0; x < backbuffer.width; ++x) {
        const bool inside = x >= margin && y >= margin && x < backbuffer.width - margin && y < backbuffer.height - margin;
        if (!inside && pixel(x, y) != 0) return false;
      }
    return true;
  }
};

// A program folder (with dati), a per-user data folder and a cache folder under a fresh temporary folder
// named after `tag`; no CD search. Derived fixtures free what they loaded before calling TearDown.
class FileFolders : public ::testing::Test {
 protected:
  explicit FileFolders(const char* tag) : tag_(tag) {}
  void SetUp() override {
    root = coretest::freshfolder(tag_, {"prog/dati", "data", "cache"});
    coretest::pointlocatorat(root / "prog", root / "data", root / "cache");
    cdsearch = 0;
  }
  void TearDown() override {
    platform::setprogramfolder("");
    cdsearch = 1;
    std::filesystem::remove_all(root);
  }
  // Where the locator keeps a derived file of the data folder.
  std::filesystem::path cachefile(const char* name) { return root / "cache" / "quilmar" / "dati" / name; }
  std::filesystem::path root;

 private:
  const char* tag_;
};

}  // namespace rastertest
