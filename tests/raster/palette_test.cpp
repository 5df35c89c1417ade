/*
 * Checks the path of a palette from file to screen: 6-bit triplets become four-byte, blue-first
 * entries, blend tables are computed from them, and the tables are kept in a cache folder for the
 * next start. The small cases use hand-made palettes whose nearest entries can be worked out on
 * paper; the larger ones use the default grey ramp, where entry i has level i >> 2. The palette,
 * the blend tables and the message handler are globals shared by the tests, so the fixture sets
 * the palette before each test and puts all three back afterwards. Loading the tables a second
 * time stands for a new program start.
 */
#include "raster/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "raster_test_util.h"

namespace {

namespace fs = std::filesystem;

// The raster library started, the default palette in place.
class Palettes : public rastertest::FileFolders {
 protected:
  Palettes() : FileFolders("palette") {}
  // The folders come first, so that the locator already points at the temporary ones when the
  // raster library starts.
  void SetUp() override {
    FileFolders::SetUp();
    initrasterlib();
    setdefaultpalette(rasterstate.mainpalette);
  }
  // Undoes what a test did to the globals, including direct writes to mainpalette, and removes the
  // folders last.
  void TearDown() override {
    freeblendtables();
    setdefaultpalette(rasterstate.mainpalette);
    platform::setmessagehandler({});
    FileFolders::TearDown();
  }
  // The folder must exist already, since a stream does not create one. The temporary stream closes
  // at the end of the statement, so the file is complete when a test loads it.
  void write(const std::string& relative, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(root / relative, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
  }
};

// A palette of 256 entries from a function of the index giving 6-bit red, green, blue.
template <class F>
std::vector<std::uint8_t> makepalette(F f) {
  std::vector<std::uint8_t> p(1024, 0);
  for (int i = 0; i < 256; ++i) {
    // Works for any result that unpacks into three values, in the order red, green, blue; the
    // bytes are then stored in the reverse order. The fourth stays 0.
    const auto [r, g, b] = f(i);
    p[4 * i] = static_cast<std::uint8_t>(b);
    p[4 * i + 1] = static_cast<std::uint8_t>(g);
    p[4 * i + 2] = static_cast<std::uint8_t>(r);
  }
  return p;
}
struct Trgb {
  int r, g, b;
};

TEST_F(Palettes, NearestColourPrefersTheFirstOfEqualEntries) {
  // Entries 5 to 255 are all the same blue, so a search for blue must stop at 5.
  const auto p = makepalette([](int i) {
    const Trgb e[] = {{0, 0, 0}, {63, 0, 0}, {0, 63, 0}, {63, 0, 0}, {30, 30, 30}};
    return i < 5 ? e[i] : Trgb{0, 0, 63};
  });
  EXPECT_EQ(nearestcolour(p.data(), 256, 60, 2, 1), 1);  // entry 3 is identical: the lower index wins
  EXPECT_EQ(nearestcolour(p.data(), 256, 29, 31, 30), 4);
  EXPECT_EQ(nearestcolour(p.data(), 256, 1, 1, 60), 5);
  // Black wins although it is far off: red and green are further still from (1, 1, 60), and the
  // blue entries lie beyond the count. With a count of 0 the answer is index 0.
  EXPECT_EQ(nearestcolour(p.data(), 3, 1, 1, 60), 0);  // only the first three entries searched
  EXPECT_EQ(nearestcolour(p.data(), 0, 63, 0, 0), 0);
  // Equal distances in different channels: the first entry wins.
  EXPECT_EQ(nearestcolour(p.data(), 3, 32, 32, 0), 1);
}

TEST_F(Palettes, CelPaletteAndRawPaletteFilesGiveTheSamePalette) {
  std::vector<std::uint8_t> triplets(768);
  // The mask keeps each value within 6 bits, and the step of 7 makes neighbouring bytes differ, so
  // swapped channels or a shifted start would show.
  for (int i = 0; i < 768; ++i) triplets[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7) & 63);
  std::vector<std::uint8_t> cel(32 + 768 + 100, 9);  // header, palette, pixels
  // The filler differs from the palette bytes, so reading from the wrong offset would give another
  // palette than the raw file.
  std::fill(cel.begin(), cel.begin() + 32, 0x55);
  std::copy(triplets.begin(), triplets.end(), cel.begin() + 32);
  write("prog/dati/test.cel", cel);
  write("prog/dati/test.col", triplets);
  std::vector<std::uint8_t> a(1024, 0xEE), b(1024, 0xEE);
  // The file was written as test.cel under prog; the backslash and the capitals must still lead to
  // it.
  EXPECT_EQ(loadpalette(a.data(), "dati\\TEST.CEL", palettecel), 0);
  EXPECT_EQ(loadpalette(b.data(), "dati\\test.col", paletteraw), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[0], triplets[2]);  // blue first
  EXPECT_EQ(a[2], triplets[0]);
  EXPECT_EQ(a[3], 0xEE);  // the fourth byte is not written
}

// Values above 63 are cut to 63 and reported, not wrapped when they are scaled to 8 bits.
TEST_F(Palettes, ValuesAboveSixBitsAreCutAndReported) {
  std::vector<std::string> notices;
  platform::setmessagehandler([&](const std::string& text, const std::string&) { notices.push_back(text); });
  std::vector<std::uint8_t> triplets(768, 10);
  // 64 tells cutting from wrapping: its low 6 bits are 0, while those of 255 are 63 either way.
  triplets[0] = 64;   // red of entry 0
  triplets[4] = 255;  // green of entry 1
  write("prog/dati/bright.col", triplets);
  std::vector<std::uint8_t> p(1024, 0);
  EXPECT_EQ(loadpalette(p.data(), "dati\\bright.col", paletteraw), 0);
  // The handler refers to the local `notices`, so it is taken away before that goes out of scope.
  platform::setmessagehandler({});
  EXPECT_EQ(p[2], 63);      // entry 0: blue, green, red
  EXPECT_EQ(p[4 + 1], 63);  // entry 1 green
  EXPECT_EQ(p[4], 10);
  // One message covers the whole file and gives the number of values cut, here 2.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("2 valori"), std::string::npos) << notices[0];
}

TEST_F(Palettes, BadPaletteFilesLeaveTheBufferAlone) {
  // 500 bytes are fewer than the 768 of a full palette. A load that fails must not leave the
  // buffer half filled, which the final comparison with 0xEE checks.
  write("prog/dati/short.col", std::vector<std::uint8_t>(500, 1));
  std::vector<std::uint8_t> p(1024, 0xEE);
  EXPECT_EQ(loadpalette(p.data(), "dati\\missing.col", paletteraw), -1);
  EXPECT_EQ(loadpalette(p.data(), "dati\\short.col", paletteraw), -1);
  EXPECT_EQ(loadpalette(p.data(), "dati\\short.col", palettecel), -1);
  EXPECT_EQ(loadpalette(p.data(), "dati\\short.col", 3), -1);
  // With palettenone the call succeeds without touching the buffer, even for a file too short to
  // load.
  EXPECT_EQ(loadpalette(p.data(), "dati\\short.col", palettenone), 0);
  EXPECT_EQ(p, std::vector<std::uint8_t>(1024, 0xEE));
}

TEST_F(Palettes, ChannelLightingTables) {
  std::vector<std::uint8_t> cmult(65536), cmult2(65536);
  buildblendtable(6, 256, rasterstate.mainpalette, cmult.data());
  buildblendtable(7, 256, rasterstate.mainpalette, cmult2.data());
  EXPECT_EQ(blendtablesize(6, 256), 65536);
  // Table 5 has 32 * 32 * 32 entries, whatever the number of colours; the 16 passed here does not
  // shrink it.
  EXPECT_EQ(blendtablesize(5, 16), 32768);
  for (int j = 0; j < 256; ++j) {
    // The row is the intensity and the column the channel value; row 128 leaves the channel as it
    // is. Above it only cmult brightens: at 160 a value of 100 becomes (155 * 128 + 100 * 256) >>
    // 8 = 177, while cmult2 still returns the value itself at 200.
    EXPECT_EQ(cmult[128 * 256 + j], j);
    EXPECT_EQ(cmult2[128 * 256 + j], j);
    EXPECT_EQ(cmult[64 * 256 + j], j / 2);
    EXPECT_EQ(cmult2[200 * 256 + j], j);
    // Half-way to white at intensity 160: ((255 - j) * 128 + j * 256) >> 8.
    EXPECT_EQ(cmult[160 * 256 + j], ((255 - j) * 128 + j * 256) >> 8);
    for (int i = 193; i < 256; ++i) ASSERT_EQ(cmult[i * 256 + j], 255);
  }
}

TEST_F(Palettes, BlendTablesOfAFourEntryGreyPalette) {
  // Entries 0, 21, 42, 63 of grey.
  const auto p = makepalette([](int i) { return Trgb{21 * (i & 3), 21 * (i & 3), 21 * (i & 3)}; });
  std::vector<std::uint8_t> t(16);
  buildblendtable(1, 4, p.data(), t.data());  // add
  EXPECT_EQ(t[1 * 4 + 1], 2);  // 21 + 21 = 42
  EXPECT_EQ(t[2 * 4 + 2], 3);  // 84: the brightest entry
  EXPECT_EQ(t[0 * 4 + 2], 2);
  buildblendtable(0, 4, p.data(), t.data());  // intrp
  // 63 / 2 is cut to 31, which is 10 from 21 and 11 from 42. Rounded up to 32 it would pick entry
  // 2.
  EXPECT_EQ(t[0 * 4 + 3], 1);  // mean 31: 21 is nearer than 42
  EXPECT_EQ(t[1 * 4 + 3], 2);  // mean 42
  buildblendtable(4, 4, p.data(), t.data());  // mult
  EXPECT_EQ(t[3 * 4 + 3], 3);  // 63 * 63 >> 6 = 62
  EXPECT_EQ(t[2 * 4 + 2], 1);  // 42 * 42 >> 6 = 27: nearer 21
  EXPECT_EQ(t[1 * 4 + 2], 1);  // 13: nearer 21 than 0
}

TEST_F(Palettes, LightTablesOnTheGreyRamp) {
  // Default palette: entry i has the grey level i >> 2, so the first entry of level v is 4 v.
  std::vector<std::uint8_t> light(65536), light2(65536), near(32768);
  buildblendtable(2, 256, rasterstate.mainpalette, light.data());
  buildblendtable(3, 256, rasterstate.mainpalette, light2.data());
  buildblendtable(5, 256, rasterstate.mainpalette, near.data());
  for (int j = 0; j < 256; ++j) {
    const int c = j >> 2;
    // Four neighbouring entries share each level and the lowest index wins, so j = 7 (level 1)
    // gives 4, not 7.
    EXPECT_EQ(light[128 * 256 + j], 4 * c) << j;                                  // unchanged colour
    EXPECT_EQ(light[64 * 256 + j], 4 * (64 * c >> 7)) << j;                       // darkened
    EXPECT_EQ(light[255 * 256 + j], 252) << j;                                    // white
    // For black, c = 0: 63 * 45 >> 6 = 44, which is entry 176. The second table uses 32 in place
    // of 45 and gives 31, entry 124.
    EXPECT_EQ(light[160 * 256 + j], 4 * (((63 - c) * 45 + c * 64) >> 6)) << j;    // sqrt(32 * 64) = 45.25
    // Only index 0 is kept dark; indexes 1 to 3 are just as black but are brightened.
    EXPECT_EQ(light2[160 * 256 + j], j == 0 ? 0 : 4 * (((63 - c) * 32 + c * 64) >> 6)) << j;
    EXPECT_EQ(light2[220 * 256 + j], j == 0 ? 0 : 252) << j;
  }
  // The factor puts k in all three 5-bit fields of the index. Grey k of 31 is level 2k of 63,
  // whose first entry is 8k: k = 31 gives 248.
  for (int k = 0; k < 32; ++k) EXPECT_EQ(near[k * (1024 + 32 + 1)], 8 * k);
}

TEST_F(Palettes, BlendTablesAreCachedAndACorruptCacheIsRebuilt) {
  ASSERT_EQ(loadblendtables(256), 0);
  // Copied, because later loads replace what the global pointers show.
  const std::vector<std::uint8_t> add(blendtables.add, blendtables.add + 65536);
  const std::vector<std::uint8_t> cmult(blendtables.cmult, blendtables.cmult + 65536);
  struct Expect {
    const char* file;
    std::uintmax_t size;
  };
  for (const Expect& e : {Expect{"add.tab", 65536}, {"intrp.tab", 65536}, {"light.tab", 65536}, {"light2.tab", 65536},
                          {"mult.tab", 65536}, {"near.tab", 32768}, {"cmult.tab", 65536}, {"cmult2.tab", 65536}}) {
    ASSERT_TRUE(fs::exists(cachefile(e.file))) << e.file;
    EXPECT_EQ(fs::file_size(cachefile(e.file)), e.size) << e.file;
  }
  EXPECT_FALSE(fs::exists(root / "data" / "quilmar" / "dati" / "add.tab"));  // not in the data folder

  // The cached file is what the next start reads: a changed byte of the right-size file shows up.
  {
    // Opened for reading and writing, so the file is not emptied and keeps the right size; only
    // then is the changed byte accepted.
    std::fstream f(cachefile("cmult.tab"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(5);
    f.put(static_cast<char>(0x77));
  }
  // A truncated add table is rebuilt, not fatal.
  fs::resize_file(cachefile("add.tab"), 1000);
  ASSERT_EQ(loadblendtables(256), 0);
  // The changed byte survives the rebuilding of add.tab: a damaged file costs only its own table.
  EXPECT_EQ(blendtables.cmult[5], 0x77);
  EXPECT_EQ(std::vector<std::uint8_t>(blendtables.add, blendtables.add + 65536), add);
  EXPECT_EQ(fs::file_size(cachefile("add.tab")), 65536u);
  // An overlong file is rebuilt too.
  {
    std::ofstream f(cachefile("cmult.tab"), std::ios::binary | std::ios::app);
    f.put(1);
  }
  ASSERT_EQ(loadblendtables(256), 0);
  // Rebuilding also removes the 0x77, so the table equals the first one again.
  EXPECT_EQ(std::vector<std::uint8_t>(blendtables.cmult, blendtables.cmult + 65536), cmult);
  EXPECT_EQ(loadblendtables(0), -1);
  EXPECT_EQ(loadblendtables(257), -1);
}

TEST_F(Palettes, TablesCachedForAnotherPaletteAreRebuilt) {
  ASSERT_EQ(loadblendtables(256), 0);
  // The key holds four bytes and then the whole palette, 256 entries of four bytes, so a change to
  // a single entry is noticed.
  EXPECT_EQ(fs::file_size(cachefile("blend.key")), 4u + 1024u);
  // A different palette (the last entry pure yellow): the cache no longer applies.
  rasterstate.mainpalette[4 * 255] = 0;
  std::vector<std::uint8_t> want(65536);
  buildblendtable(1, 256, rasterstate.mainpalette, want.data());
  const std::vector<std::uint8_t> before(blendtables.add, blendtables.add + 65536);
  // Without a difference here the comparison after the reload would prove nothing.
  ASSERT_NE(before, want);
  ASSERT_EQ(loadblendtables(256), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(blendtables.add, blendtables.add + 65536), want);
  // And the new cache is used as it is on the next start.
  {
    std::fstream f(cachefile("mult.tab"), std::ios::in | std::ios::out | std::ios::binary);
    // Overwrites the first byte and keeps the size. If the key still failed to match, the table
    // would be rebuilt and 0x42 lost.
    f.put(static_cast<char>(0x42));
  }
  ASSERT_EQ(loadblendtables(256), 0);
  EXPECT_EQ(blendtables.mult[0], 0x42);
}

TEST_F(Palettes, StartUpLoadsThePaletteDerivesTheNightPaletteAndInstallsIt) {
  std::vector<std::uint8_t> triplets(768);
  for (int i = 0; i < 256; ++i) {
    // Red, green and blue follow different formulas, so an exchange of channels shows in the
    // checks below.
    triplets[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(i & 63);
    triplets[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>((i >> 2) & 63);
    triplets[static_cast<std::size_t>(3 * i + 2)] = static_cast<std::uint8_t>(63 - (i & 63));
  }
  write("prog/dati/palette.col", triplets);
  int messages = 0;
  platform::setmessagehandler([&](const std::string&, const std::string&) { ++messages; });
  ASSERT_EQ(loadgreypalette(), 0);
  EXPECT_EQ(messages, 0);
  for (int i = 0; i < 256; ++i) {
    const int r = i & 63, g = (i >> 2) & 63, b = 63 - (i & 63);
    EXPECT_EQ(rasterstate.mainpalette[4 * i + 2], r);
    // Night keeps only red, set to the weighted brightness: entry 100 has (36, 25, 27) and gives
    // (1080 + 1250 + 540) / 100 = 28.
    EXPECT_EQ(nightpalette[4 * i + 2], (30 * r + 50 * g + 20 * b) / 100) << i;
    EXPECT_EQ(nightpalette[4 * i + 1], 0);
    EXPECT_EQ(nightpalette[4 * i], 0);
    // The 6-bit values are stretched to 8 bits, 63 becoming 255 and 36 becoming 145. The colour
    // table is blue first, the logical palette red first.
    EXPECT_EQ(skyviewpalette.colourtable[4 * i], b * 255 / 63);
    EXPECT_EQ(skyviewpalette.colourtable[4 * i + 2], r * 255 / 63);
    EXPECT_EQ(skyviewpalette.logpalette[4 * i], r * 255 / 63);
    EXPECT_EQ(skyviewpalette.logpalette[4 * i + 2], b * 255 / 63);
  }
  EXPECT_EQ(skyviewpalette.count, 256);
  EXPECT_NE(blendtables.add, nullptr);
}

TEST_F(Palettes, MissingPaletteFileKeepsTheDefaultGreyRamp) {
  // No palette file was written, yet the start succeeds and keeps the ramp that SetUp put in
  // place.
  ASSERT_EQ(loadgreypalette(), 0);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(rasterstate.mainpalette[4 * i], i >> 2);
    EXPECT_EQ(rasterstate.mainpalette[4 * i + 2], i >> 2);
  }
}

}  // namespace
