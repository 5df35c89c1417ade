/*
 * Checks the bitmap fonts from storage to pixels: glyph layout, the file format, drawing at whole
 * and fractional positions, measuring, and building from a TrueType face with a disk cache. The
 * early tests make tiny fonts by hand, draw them and compare the frame with literal pictures or
 * values worked out from a formula. The later ones build fonts from a system face and skip
 * themselves when it is absent. A test releases its fonts with freefont, while the chart fonts,
 * the font size and the back buffer are global state that a fixture or the test itself must reset.
 * Refused input has to return -1 and leave the caller's font untouched, which the tests prove by
 * comparing the glyph pointer before and after.
 */
#include "raster/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "gamma_reference.h"
#include "raster_test_util.h"

namespace {

namespace fs = std::filesystem;
using rastertest::pixel;
using rastertest::rgbof;

// A font of `count` glyphs, all empty (0 x 0) except the given characters.
Tbitmapfont handfont(const std::map<char, Tglyphimage>& glyphs, std::uint32_t count = 224) {
  // A glyph's index is its character code minus 32, so the default 224 glyphs cover codes 32 to
  // 255. The cast to unsigned char matters where char is signed: '\xff' must become 255 - 32 =
  // 223, the last slot, and not a negative index. A character beyond the count makes at() throw.
  std::vector<Tglyphimage> all(count);
  for (const auto& [ch, g] : glyphs) all.at(static_cast<unsigned char>(ch) - 32) = g;
  Tbitmapfont font;
  // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used in
  // a function that returns a font.
  EXPECT_EQ(makefont(font, all), 0);
  return font;
}
// The bytes are the rows from top to bottom without padding, w * h of them; makefont adds the zero
// column and row itself and refuses any other number.
Tglyphimage glyph(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> bytes) { return {w, h, std::move(bytes)}; }

// 'A' a 2 x 2 block, 'B' a 3 x 1 row with a half-covered middle, 'D' one pixel, 'E' one pixel under an
// empty row.
Tbitmapfont testfont() {
  return handfont({{'A', glyph(2, 2, {127, 127, 127, 127})},
                   {'B', glyph(3, 1, {127, 64, 127})},
                   {'D', glyph(1, 1, {127})},
                   {'E', glyph(1, 2, {0, 127})}});
}

// Gives each test a fresh frame and the four-letter test font. Unless a test calls usebuffer, the
// frame is 16 x 12, which the comparisons against 16 * 12 words rely on.
class Text : public rastertest::Framebuffer {
 protected:
  void SetUp() override {
    rastertest::Framebuffer::SetUp();
    font = testfont();
  }
  void TearDown() override {
    freefont(font);
    rastertest::Framebuffer::TearDown();
  }
  Tbitmapfont font;
};

// ---- The padded layout and the file ------------------------------------------------------------------------------

TEST(FontLayout, GlyphsArePaddedWithAZeroColumnAndAZeroRow) {
  Tbitmapfont font = handfont({{'B', glyph(3, 1, {127, 64, 127})}, {'A', glyph(2, 2, {1, 2, 3, 4})}});
  // The row stride is width + 1 and there is one row more than the height. 'B' (3 x 1) takes 4 * 2
  // = 8 bytes and 'A' (2 x 2) takes 3 * 3 = 9, so each row ends in a zero and the last row is zero
  // throughout.
  const Tbitmapglyph& b = font.glyphs['B' - 32];
  EXPECT_EQ(std::vector<std::uint8_t>(b.bits, b.bits + 8), (std::vector<std::uint8_t>{127, 64, 127, 0, 0, 0, 0, 0}));
  const Tbitmapglyph& a = font.glyphs['A' - 32];
  EXPECT_EQ(std::vector<std::uint8_t>(a.bits, a.bits + 9), (std::vector<std::uint8_t>{1, 2, 0, 3, 4, 0, 0, 0, 0}));
  freefont(font);
  EXPECT_EQ(font.count, 0u);
  EXPECT_EQ(font.glyphs, nullptr);
}

// The inked box holds every non-zero byte and nothing wider; a blank glyph has none (x0 > x1).
TEST(FontLayout, TheInkedBoxBoundsTheNonZeroBytes) {
  Tbitmapfont font = handfont({{'A', glyph(4, 3, {0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 7, 0})},
                               {'B', glyph(2, 2, {0, 0, 0, 0})},
                               {'C', glyph(3, 2, {5, 0, 0, 0, 0, 6})}});
  // The box corners are inclusive. In 'A' the 9 is at column 1, row 1 and the 7 at column 2, row
  // 2, giving 1, 1, 2, 2. In 'C' the two marks sit in opposite corners, so the box is the whole 3
  // x 2 glyph.
  const Tbitmapglyph &a = font.glyphs['A' - 32], &b = font.glyphs['B' - 32], &c = font.glyphs['C' - 32];
  EXPECT_EQ(std::vector<int>({a.inkx0, a.inky0, a.inkx1, a.inky1}), std::vector<int>({1, 1, 2, 2}));
  EXPECT_GT(b.inkx0, b.inkx1);
  EXPECT_EQ(std::vector<int>({c.inkx0, c.inky0, c.inkx1, c.inky1}), std::vector<int>({0, 0, 2, 1}));
  freefont(font);
}

TEST(FontLayout, ACopyKeepsItsGlyphsAfterTheOriginalIsFreed) {
  // A label queue holds copies of the chart font: freeing or rebuilding the original must not pull the glyphs
  // from under them (ASan reports a read of freed memory otherwise).
  Tbitmapfont font = testfont();
  const Tbitmapfont copy = font;
  // Copying shares the glyph array instead of duplicating it, so the array has to outlive freefont
  // on one of its holders. freefont clears the pointer of the font it is given and not that of the
  // copy.
  EXPECT_EQ(copy.glyphs, font.glyphs);
  freefont(font);
  EXPECT_EQ(font.glyphs, nullptr);
  const Tbitmapglyph& a = copy.glyphs['A' - 32];
  ASSERT_EQ(a.width, 2u);
  EXPECT_EQ(std::vector<std::uint8_t>(a.bits, a.bits + 9), (std::vector<std::uint8_t>{127, 127, 0, 127, 127, 0, 0, 0, 0}));
}

TEST(FontLayout, MakefontRefusesBytesThatDoNotMatchTheSize) {
  Tbitmapfont font = testfont();
  const Tbitmapglyph* before = font.glyphs;
  // A 2 x 2 glyph needs four bytes and gets three. The size must be checked before the old glyphs
  // are released, or the unchanged pointer below could not hold.
  EXPECT_EQ(makefont(font, {glyph(2, 2, {1, 2, 3})}), -1);
  EXPECT_EQ(font.glyphs, before);
  freefont(font);
}

// The little-endian bytes of a font file.
std::vector<std::uint8_t> filebytes(std::initializer_list<std::uint32_t> words, std::vector<std::uint8_t> tail = {}) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t w : words) appendu32le(out, w);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

TEST(FontFile, EncodesCountThenEachGlyphWithoutPadding) {
  // The count of 3 leaves the third glyph at 0 x 0, so the file must still carry a header for an
  // empty glyph.
  Tbitmapfont font = handfont({{' ', glyph(2, 1, {5, 6})}, {'!', glyph(0, 3, {})}}, 3);
  const std::string bytes = encodefont(font);
  // The words are the count 3, then width 2 and height 1, followed at once by the two pixel bytes.
  // The next headers (0 x 3 and 0 x 0) start right after them with no alignment, which is why the
  // expected bytes are put together from two pieces: 14 + 16 = 30 bytes.
  const std::vector<std::uint8_t> want = filebytes({3, 2, 1}, {5, 6});
  std::vector<std::uint8_t> rest = filebytes({0, 3, 0, 0});
  std::vector<std::uint8_t> all = want;
  all.insert(all.end(), rest.begin(), rest.end());
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), all);
  freefont(font);
}

TEST(FontFile, RoundTripKeepsEveryGlyph) {
  // The glyphs 0 x 5 and 3 x 0 have no pixels but one side that is not zero, and that side must
  // survive the trip. '\xff' exercises the last glyph of the table.
  Tbitmapfont font = handfont({{' ', glyph(0, 5, {})},
                               {'A', glyph(2, 2, {127, 0, 0, 127})},
                               {'~', glyph(3, 0, {})},
                               {'\xff', glyph(4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})}});
  const std::string bytes = encodefont(font);
  for (int kind : {fontfileplain, fontfilepalette}) {
    SCOPED_TRACE(kind);
    // The palette kind has 768 bytes in front of the count. The filler 0xAB makes a reader that
    // fails to skip them see an absurd count rather than a plausible zero.
    std::vector<std::uint8_t> file(kind == fontfilepalette ? 768 : 0, 0xAB);
    file.insert(file.end(), bytes.begin(), bytes.end());
    Tbitmapfont back;
    ASSERT_EQ(readfont(back, file.data(), file.size(), kind), 0);
    ASSERT_EQ(back.count, font.count);
    for (std::uint32_t i = 0; i < font.count; ++i) {
      const Tbitmapglyph &a = font.glyphs[i], &b = back.glyphs[i];
      ASSERT_EQ(a.width, b.width) << i;
      ASSERT_EQ(a.height, b.height) << i;
      // Compares the padded cell and not just the pixels, since the file leaves the padding out
      // and readfont has to put the zero column and row back. A 4 x 3 glyph gives 5 * 4 = 20
      // bytes.
      const std::size_t n = (a.width + 1) * (a.height + 1);
      EXPECT_EQ(std::vector<std::uint8_t>(a.bits, a.bits + n), std::vector<std::uint8_t>(b.bits, b.bits + n)) << i;
    }
    EXPECT_EQ(encodefont(back), bytes);
    freefont(back);
  }
  freefont(font);
}

// Each row: a file with one field broken; the reader refuses it and leaves the font as it was.
TEST(FontFile, RefusesBrokenFilesAndKeepsTheFont) {
  // Appends n pixel bytes of value 7; resize fills only the new elements, so the header words in
  // front stay as they were.
  const auto withbytes = [](std::vector<std::uint8_t> v, std::size_t n) { v.resize(v.size() + n, 7); return v; };
  // The sizes sit just past a boundary where they can: a 3 x 3 glyph gets 8 of its 9 bytes and the
  // palette 700 of 768. With 0x10000 x 0x10000 the product is 2^32, which wraps to 0 in 32 bits,
  // so a check of the product alone would find that no pixel bytes are needed and accept the file.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int kind;
  } cases[] = {
      {"empty", {}, fontfileplain},
      {"count cut short", {1, 0}, fontfileplain},
      {"glyph header missing", filebytes({1}), fontfileplain},
      {"glyph bytes cut short", withbytes(filebytes({1, 3, 3}), 8), fontfileplain},
      {"second glyph missing", withbytes(filebytes({2, 1, 1}), 1), fontfileplain},
      {"count beyond the limit", filebytes({maxfontglyphs + 1}), fontfileplain},
      {"huge count, no glyphs", filebytes({0xFFFFFFFF}), fontfileplain},
      {"width beyond the limit", filebytes({1, maxglyphside + 1, 1}), fontfileplain},
      {"width x height overflows 32 bits", filebytes({1, 0x10000, 0x10000}), fontfileplain},
      {"palette cut short", std::vector<std::uint8_t>(700, 0), fontfilepalette},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tbitmapfont font = testfont();
    const Tbitmapglyph* before = font.glyphs;
    // For the empty case the vector's data() may be null, so the reader has to decide by the size
    // before it touches the pointer.
    EXPECT_EQ(readfont(font, c.bytes.data(), c.bytes.size(), c.kind), -1);
    EXPECT_EQ(font.glyphs, before);
    EXPECT_EQ(font.count, 224u);
    freefont(font);
  }
}

// Runs a test with its own program and cache folders. The chart fonts and font_size are globals
// that would otherwise carry over into the next test, so the teardown puts them back before the
// folders go.
class FontFolders : public rastertest::FileFolders {
 protected:
  FontFolders() : FileFolders("fonts") {}
  void TearDown() override {
    freechartfonts();
    font_size = 0;
    FileFolders::TearDown();
  }
};

TEST_F(FontFolders, SavedFontLoadsBackFromTheCacheFolder) {
  Tbitmapfont font = testfont();
  ASSERT_EQ(savefont(font, "dati\\smallfnx.dat"), 0);
  EXPECT_TRUE(fs::exists(cachefile("smallfnx.dat")));
  // No temporary file may stay behind once savefont has succeeded.
  EXPECT_FALSE(fs::exists(cachefile("smallfnx.dat.tmp")));
  Tbitmapfont back;
  // The same file is asked for in upper case and with a backslash, so the lookup must find it
  // whatever the case of the name, even on a file system that tells cases apart.
  ASSERT_EQ(loadfont(back, "DATI\\SMALLFNX.DAT", fontfileplain), 0);
  EXPECT_EQ(encodefont(back), encodefont(font));
  freefont(back);
  freefont(font);
}

TEST_F(FontFolders, InstalledFontIsPreferredToTheCache) {
  // The two fonts differ in their glyph count, 40 against 41, so the count alone tells which file
  // was read.
  Tbitmapfont one = handfont({{'A', glyph(1, 1, {9})}}, 40);
  Tbitmapfont two = handfont({{'A', glyph(1, 1, {8})}}, 41);
  ASSERT_EQ(savefont(one, "dati\\medfn1.dat"), 0);
  const std::string bytes = encodefont(two);
  // The stream is a temporary and is closed at the end of this statement, so the bytes are on disk
  // before loadfont looks for them. The same form is used wherever a font file is written by hand
  // below.
  std::ofstream(root / "prog" / "dati" / "medfn1.dat", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Tbitmapfont back;
  ASSERT_EQ(loadfont(back, "dati\\medfn1.dat", fontfileplain), 0);
  EXPECT_EQ(back.count, 41u);
  freefont(back);
  freefont(one);
  freefont(two);
}

TEST_F(FontFolders, MissingFileLeavesTheFontAloneAndAsksForNoDisc) {
  int questions = 0;
  // The comma expression counts the question and then answers no. The handler refers to a local
  // variable, so it must be removed before the test returns.
  platform::setquestionhandler([&](const std::string&, const std::string&) { return ++questions, false; });
  // With the search switched on, a load that went looking for a disc would have the chance to ask.
  // The load must neither ask nor change the setting.
  cdsearch = 1;
  Tbitmapfont font = testfont();
  const Tbitmapglyph* before = font.glyphs;
  EXPECT_EQ(loadfont(font, "dati\\nofont.dat", fontfileplain), -1);
  EXPECT_EQ(font.glyphs, before);
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(cdsearch, 1);
  platform::setquestionhandler({});
  freefont(font);
}

TEST_F(FontFolders, SaveFailsWhenTheFolderCannotBeCreated) {
  // A file where the cache folder should be.
  fs::remove_all(root / "cache");
  // An ordinary file holding the folder's name makes the creation fail for any user, whereas
  // permission bits would not stop a test run as root.
  std::ofstream(root / "cache") << "x";
  Tbitmapfont font = testfont();
  EXPECT_EQ(savefont(font, "dati\\smallfnt.dat"), -1);
  freefont(font);
}

// ---- Drawing at integer positions --------------------------------------------------------------------------------

TEST_F(Text, LineFeedKeepsXAndCarriageReturnGoesBack) {
  usebuffer(12, 9);
  // 'A' is 2 wide and the spacing is 1, so the pen stands at x = 1 + 3 = 4 after it. The line feed
  // adds the last argument to y, 1 + 4 = 5, and 'B' lands at (4, 5). With a carriage return in
  // front, x goes back to the starting 1.
  drawtext(font, 1, 1, "A\nB", 0xFFFFFF, 1, 4);
  EXPECT_EQ(rastertest::picture(), rastertest::rows({"............",
                                                     ".##.........",
                                                     ".##.........",
                                                     "............",
                                                     "............",
                                                     "....###.....",
                                                     "............",
                                                     "............",
                                                     "............"}));
  clearframebuffer(0);
  drawtext(font, 1, 1, "A\r\nB", 0xFFFFFF, 1, 4);
  EXPECT_EQ(rastertest::picture(), rastertest::rows({"............",
                                                     ".##.........",
                                                     ".##.........",
                                                     "............",
                                                     "............",
                                                     ".###........",
                                                     "............",
                                                     "............",
                                                     "............"}));
}

TEST_F(Text, NegativeSpacingIsAFixedPitch) {
  usebuffer(24, 4);
  // A spacing of -8 means a pitch of 8 pixels whatever the glyph width: the three letters start at
  // 0, 8 and 16.
  drawtext(font, 0, 0, "AAB", 0xFFFFFF, -8, 0);
  EXPECT_EQ(rastertest::picture(), rastertest::rows({"##......##......###.....",
                                                     "##......##..............",
                                                     "........................",
                                                     "........................"}));
}

TEST_F(Text, ControlBytesAndMissingCharactersNeitherDrawNorMove) {
  Tbitmapfont shortfont = handfont({{'A', glyph(2, 2, {127, 127, 127, 127})}}, 40);  // up to character 71
  drawtext(shortfont, 0, 0, "AA", 0xFFFFFF, 1, 5);
  const auto want = rastertest::snapshot();
  clearframebuffer(0);
  // Bell, code 1 and tab lie below 32, while 'Z' (90) and 0xE0 lie past the last glyph of this
  // font, 71. The result must equal plain "AA", so a skipped byte may not add the spacing either.
  drawtext(shortfont, 0, 0, "A\x07\x01Z\xe0\tA", 0xFFFFFF, 1, 5);
  EXPECT_EQ(rastertest::snapshot(), want);
  freefont(shortfont);
}

TEST_F(Text, EmptyFontDrawsNothing) {
  Tbitmapfont none;
  // A default font has no glyph array, so both drawing routes must look at the count before they
  // index it.
  drawtext(none, 1, 1, "AB", 0xFFFFFF, 1, 5);
  drawtextf(none, 1.5f, 1.5f, "AB", 0xFFFFFF | textcoverage, 1, 5);
  EXPECT_EQ(rastertest::snapshot(), std::vector<std::uint32_t>(16 * 12, 0));
}

// The pixel under the middle byte (64) of 'B' for each flags word, over a coloured background.
TEST_F(Text, FlagsSelectTheWayPixelsAreWritten) {
  // The middle byte is 64, half of 128. Coverage halves the colour, C0 80 40 to 60 40 20, and at
  // integer positions it replaces the background instead of mixing with it. Additive coverage adds
  // that half: 60 + 10 = 70, 40 + 20 = 60, 20 + 30 = 50. Saturation is per channel: F0 + 80 stops
  // at FF with no carry into the next one.
  struct Case {
    const char* name;
    std::uint32_t background, flags, want;
  } cases[] = {
      {"solid writes the colour and bit 24", 0x00102030, 0x01C08040, 0x01C08040},
      {"coverage scales by v / 128", 0x00102030, 0x01C08040 | textcoverage, 0x01604020},
      {"additive adds the full colour", 0x00102030, 0x01C08040 | textadditive, 0x00D0A070},
      {"additive coverage adds the scaled colour", 0x00102030, 0x01C08040 | textadditive | textcoverage, 0x00706050},
      {"additive saturates per channel", 0x00F0F0F0, 0x00808080 | textadditive, 0x00FFFFFF},
      {"additive keeps the fourth byte", 0x7F000000, 0x00010203 | textadditive, 0x7F010203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearframebuffer(c.background);
    drawtext(font, 3, 4, "B", c.flags, 1, 0);
    EXPECT_EQ(pixel(4, 4), c.want);
    // The pixel just left of the glyph shows that nothing is written outside it.
    EXPECT_EQ(pixel(2, 4), c.background);
  }
}

TEST_F(Text, ClipsToTheClipRectangle) {
  guardframe(2);
  // The first string crosses the left, right and top edges of the clip area, and the second its
  // bottom right corner. The two pixels checked at the end are opposite corners inside the area,
  // so clipping one pixel too much would fail as well.
  drawtext(font, 0, 1, "AAAAAAAA", 0xFFFFFF, 0, 0);
  drawtext(font, 13, 9, "AAAA", 0xFFFFFF | textadditive, 0, 0);
  // The letters fall at -2000000000, 2, 2000000004 and 4000000006. The last one is past the range
  // of a 32-bit int, so the running position must not wrap round and come back into the frame.
  drawtext(font, -2000000000, 5, "AAAA", 0xFFFFFF, 2000000000, 0);
  EXPECT_TRUE(guardclean(2));
  EXPECT_EQ(pixel(2, 2), 0xFFFFFFu);
  EXPECT_EQ(pixel(13, 9), 0xFFFFFFu);
}

// ---- Drawing at sub-pixel positions ------------------------------------------------------------------------------

// Pixels worked by hand: v = ((a fx + b (255 - fx)) fy + (c fx + d (255 - fx)) (255 - fy)) >> 15, then
// blendpixelgamma of white over black = out[(4 * 255 * v) >> 8], and for the additive form
// out[4 * (200 * v >> 8)], with out[i] = trunc((i / 1024)^(1 / 2.2) * 256).
TEST_F(Text, SubPixelCoverageMatchesHandWorkedPixels) {
  // A fraction counts in 256ths and its partner weight is 255 minus that. At x = -0.75 the floor
  // is -1 and the fraction 0.25, so fx = 64 and the weights are 64 and 191. The pixel in column -1
  // is off the frame; column 0 takes its share from the glyph byte on its left: 127 * 64 * 128 >>
  // 15 = 31, which shows as 0x61. Truncating towards zero instead of flooring would put the glyph
  // one column off.
  struct Case {
    const char* name;
    const char* text;
    float x, y;
    std::uint32_t flags;
    std::vector<std::pair<std::pair<int, int>, std::uint32_t>> pixels;  // every non-zero pixel
  } cases[] = {
      // A glyph's top row shows only when y has a fraction: at fx = fy = 0 output row r is glyph row r + 1.
      {"integer position drops the top row", "D", 2.0f, 3.0f, 0xFFFFFF | textcoverage, {}},
      {"integer position shows the second row", "E", 2.0f, 3.0f, 0xFFFFFF | textcoverage,
       {{{2, 3}, 0xFDFDFD}}},  // v = 127 * 65025 >> 15 = 252, out[1004] = 253
      {"half a pixel down", "D", 2.0f, 3.5f, 0xFFFFFF | textcoverage, {{{2, 3}, 0xB9B9B9}}},  // v 126: out[502] 185
      {"a quarter right", "D", 2.25f, 3.5f, 0xFFFFFF | textcoverage,
       {{{2, 3}, 0xA1A1A1}, {{3, 3}, 0x616161}}},  // v 94: out[374] 161; v 31: out[123] 97
      {"negative position floors", "D", -0.75f, 3.5f, 0xFFFFFF | textcoverage, {{{0, 3}, 0x616161}}},
      {"additive coverage", "D", 2.25f, 3.5f, 0xC8C8C8 | textcoverage | textadditive,
       {{{2, 3}, 0x909090}, {{3, 3}, 0x575757}}},  // 200 * 94 >> 8 = 73: out[292] 144; 24: out[96] 87
      {"solid ignores the fraction", "B", 2.7f, 3.9f, 0x123456, {{{2, 3}, 0x123456}, {{3, 3}, 0x123456}, {{4, 3}, 0x123456}}},
      {"additive ignores the fraction", "B", 2.7f, 3.9f, 0x202020 | textadditive,
       {{{2, 3}, 0x202020}, {{3, 3}, 0x202020}, {{4, 3}, 0x202020}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearframebuffer(0);
    drawtextf(font, c.x, c.y, c.text, c.flags, 1, 0);
    std::vector<std::uint32_t> want(16 * 12, 0);
    // The frame is 16 wide, so (x, y) is word y * 16 + x. Pixels not listed must stay zero, which
    // also catches stray writes around the glyph.
    for (const auto& [at, value] : c.pixels) want[static_cast<std::size_t>(at.second * 16 + at.first)] = value;
    EXPECT_EQ(rastertest::snapshot(), want);
  }
}

// A glyph larger than the screen, its bytes scattered and with blank runs, at fractional positions that cut
// it at every edge of the frame: each pixel is the formula of the hand-worked cases applied to the bytes
// around it (a blend over a grey ramp, and added to it).
TEST(SubPixelText, LargeGlyphsFollowTheFormulaAtEveryPixel) {
  constexpr std::uint32_t w = 150, h = 90;
  std::vector<std::uint8_t> bytes(w * h);
  // A fixed seed makes the same glyph on each run, and the unsigned arithmetic wraps by
  // definition. About a fifth of the bytes are forced to zero; the others lie between 0 and 128,
  // so the coverage reaches at most 128 * 65025 >> 15 = 254.
  std::uint32_t seed = 12345;
  for (auto& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    const std::uint32_t r = (seed >> 16) & 0x7FFF;
    b = r % 5 == 0 ? 0 : static_cast<std::uint8_t>(r % 129);
  }
  Tbitmapfont font = handfont({{'W', glyph(w, h, bytes)}});
  ASSERT_EQ(setbackbuffersize(120, 70), 0);
  // Bytes outside the glyph count as zero. This takes the place of the padding, and it lets the
  // formula ask for the column before the first and the row after the last.
  const auto byteat = [&](long long k, long long r) -> int {
    return k < 0 || r < 0 || k >= static_cast<long long>(w) || r >= static_cast<long long>(h)
               ? 0 : bytes[static_cast<std::size_t>(r * w + k)];
  };
  // The ramp gives neighbouring pixels different greys and wraps at 256, so blending is checked
  // against many background levels and a shifted read of the background shows up.
  const auto base = [](int x, int y) { return static_cast<std::uint32_t>((x * 2 + y) & 255) * 0x010101u; };
  namespace ref = gammareference;
  // The first place covers the whole frame and cuts the glyph on four sides; the others leave a
  // left or top edge inside the frame. The -0.875 gives a negative position with y whole, where fy
  // = 0.
  const float places[][2] = {{-20.25f, -10.75f}, {3.5f, 2.125f}, {-0.875f, 5.0f}, {7.0f, -30.5f}};
  for (const auto& at : places)
    for (const std::uint32_t flags : {0xC08040u | textcoverage, 0x30A0FFu | textcoverage | textadditive}) {
      SCOPED_TRACE(testing::Message() << at[0] << ", " << at[1] << " flags " << std::hex << flags);
      // The ramp is painted again for each combination, because both modes read what is already in
      // the frame.
      for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 120; ++x) putpixel(x, y, base(x, y));
      drawtextf(font, at[0], at[1], "W", flags, 1, 0);
      const long long ix = static_cast<long long>(std::floor(at[0])), iy = static_cast<long long>(std::floor(at[1]));
      // The fractions used are multiples of 1/8, so the conversion is exact: -20.25 floors to -21
      // and leaves 0.75, which is 192.
      const int fx = static_cast<int>((at[0] - std::floor(at[0])) * 256), fy = static_cast<int>((at[1] - std::floor(at[1])) * 256);
      const int gx = 255 - fx, gy = 255 - fy;
      for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 120; ++x) {
          const long long k = x - ix, r = y - iy;
          int v = 0;
          // Column k = w is included because the last glyph column still spreads into the pixel on
          // its right. There is no matching extra row: r stops at h - 1, since an output row mixes
          // glyph rows r and r + 1.
          if (k >= 0 && k <= static_cast<long long>(w) && r >= 0 && r < static_cast<long long>(h))
            v = std::min(255, ((byteat(k - 1, r) * fx + byteat(k, r) * gx) * fy +
                               (byteat(k - 1, r + 1) * fx + byteat(k, r + 1) * gx) * gy) >> 15);
          std::uint32_t want = base(x, y);
          if (v > 0) {
            want = 0;
            for (int shift = 0; shift < 24; shift += 8) {
              // Colours are mixed in linear light on a scale of 0 to 1024: lin converts the
              // background level, 4 * c brings the text colour to the same scale, and out converts
              // back. The clamp keeps the index within the table, for instance when added light
              // passes 1024. In the additive form the product is cut to a whole number before the
              // factor 4: 48 * 94 >> 8 = 17, so 68 is added and not 70.
              const int d = static_cast<int>((base(x, y) >> shift) & 255), c = static_cast<int>((flags >> shift) & 255);
              const int o = flags & textadditive ? ref::out[std::min(1024, ref::lin[d] + 4 * (c * v >> 8))]
                                                 : ref::out[std::min(1024, (4 * c * v + ref::lin[d] * (256 - v)) >> 8)];
              want |= static_cast<std::uint32_t>(o) << shift;
            }
          }
          // Only the three colour bytes are compared, as the formula says nothing of the fourth.
          // ASSERT stops at the first wrong pixel instead of reporting up to 8400 of them.
          ASSERT_EQ(pixel(x, y) & 0xFFFFFFu, want) << "pixel " << x << ", " << y << " v " << v;
        }
    }
  freefont(font);
  // This test has no fixture, so it has to release the global back buffer it set up itself.
  freebackbuffer();
}

TEST_F(Text, SubPixelBlendLeavesUncoveredPixelsAlone) {
  // A gamma round trip changes most grey levels, so a blend of alpha 0 would repaint the glyph's box.
  clearframebuffer(0x00515151);
  // 'A' starts at 3 and advances by 2 + 1, so column 5 is the gap after it and 'B' begins at 6.
  // With whole coordinates only the lower glyph row of each pair counts, which moves the letters
  // up by one row.
  drawtextf(font, 3.0f, 3.0f, "ABDE", 0xFFFFFF | textcoverage, 1, 0);
  EXPECT_NE(pixel(3, 3), 0x00515151u);  // 'A''s second row, drawn on the first
  EXPECT_EQ(pixel(3, 4), 0x00515151u);  // in 'A''s box, v = 0
  EXPECT_EQ(pixel(5, 3), 0x00515151u);  // the column after 'A', v = 0
  EXPECT_EQ(pixel(6, 3), 0x00515151u);  // 'B' has one row: nothing shows at an integer y
}

TEST_F(Text, NonFinitePositionsDrawNothing) {
  // 3e30 is finite but does not fit an integer, and converting such a value, an infinity or a NaN
  // is undefined in C++. The position must therefore be tested before it is floored to a pixel.
  // The second call sends the bad value through y and the solid mode.
  for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e30f}) {
    drawtextf(font, v, 2.0f, "AB", 0xFFFFFF | textcoverage, 1, 0);
    drawtextf(font, 2.0f, v, "AB", 0xFFFFFF, 1, 0);
  }
  EXPECT_EQ(rastertest::snapshot(), std::vector<std::uint32_t>(16 * 12, 0));
}

// ---- Measuring and alignment -------------------------------------------------------------------------------------

TEST_F(Text, MeasureMovesThePositionForTheAlignment) {
  // "AB" with spacing 1: advance 3 + 4 = 7, height 2.
  struct Case {
    int align;
    // The integer form halves 7 to 3 and drops the rest, while the float form keeps 3.5. These are
    // the shifts applied to the starting point, which the measuring call changes in place.
    int dx, dy;
    float fdx, fdy;
  } cases[] = {
      {0, 0, 0, 0, 0},           {textcentrex, -3, 0, -3.5f, 0},  {textright, -7, 0, -7, 0},
      {textcentrey, 0, -1, 0, -1}, {textbottom, 0, -2, 0, -2},     {textcentrex | textcentrey, -3, -1, -3.5f, -1},
      {textcentrex | textright, -3, 0, -3.5f, 0},  // centring wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    int x = 10, y = 20;
    // The return value is the text height, and it is the same for each alignment.
    EXPECT_EQ(measuretext(font, x, y, "AB", 1, c.align), 2);
    EXPECT_EQ(x, 10 + c.dx);
    EXPECT_EQ(y, 20 + c.dy);
    float fx = 10, fy = 20;
    EXPECT_EQ(measuretextf(font, fx, fy, "AB", 1, c.align), 2);
    EXPECT_FLOAT_EQ(fx, 10 + c.fdx);
    EXPECT_FLOAT_EQ(fy, 20 + c.fdy);
  }
}

TEST_F(Text, ExtentCountsWhatDrawingAdvances) {
  // The spacing after the last letter is counted too: (2 + 1) + (3 + 1) = 7. Right-aligned text
  // therefore ends one spacing short of its anchor.
  EXPECT_EQ(textextent(font, "AB", 1).width, 7);
  EXPECT_EQ(textextent(font, "AB", -8).width, 16);         // fixed pitch: the pitch per character
  // The literal is split because \x01B would be read as the single character 0x1B.
  EXPECT_EQ(textextent(font, "A\n\x01" "B", 0).width, 5);  // control bytes count nothing
  EXPECT_EQ(textextent(font, "", 1).height, 0);
  EXPECT_EQ(textextent(font, "BD", 0).height, 1);
}

TEST_F(Text, AlignedDrawingCentresOnThePoint) {
  // Half of the 2 x 2 letter is 1, so it starts at (7, 5) and covers columns 7 to 8 and rows 5 to
  // 6. With right and bottom alignment it starts at (6, 4), and the anchor pixel itself stays
  // free.
  drawtextalign(textcentrex | textcentrey, font, 8, 6, "A", 0xFFFFFF, 0, 0);
  EXPECT_EQ(pixel(7, 5), 0xFFFFFFu);
  EXPECT_EQ(pixel(8, 6), 0xFFFFFFu);
  EXPECT_EQ(pixel(9, 6), 0u);
  clearframebuffer(0);
  textoutalign(textright | textbottom, font, 8, 6, "A", 0xFFFFFF, 0, 0);
  EXPECT_EQ(pixel(6, 4), 0xFFFFFFu);
  EXPECT_EQ(pixel(7, 5), 0xFFFFFFu);
  EXPECT_EQ(pixel(8, 6), 0u);
  clearframebuffer(0);
  // 'E' is 1 x 2, so it starts at (7.5, 4.5). Pixel (7, 5) is its second row, which holds the 127,
  // weighted by about a quarter: 127 * 127 * 128 >> 15 = 63.
  drawtextalignf(textright | textbottom, font, 8.5f, 6.5f, "E", 0xFFFFFF | textcoverage, 0, 0);
  EXPECT_NE(pixel(7, 5), 0u);
}

TEST(TextOffsets, GapsBesideTheAnchor) {
  // The horizontal alignment is the low two bits and the vertical one the two bits above them. The
  // value 2 | 8 sets both fields to 2, and each function has to read its own field and ignore the
  // other.
  const int halign[] = {2, 0, -2, 0};
  for (int a = 0; a < 4; ++a) EXPECT_EQ(halignoffset(a), halign[a]) << a;
  const int valign[] = {2, 0, -2, 0};
  for (int a = 0; a < 4; ++a) EXPECT_EQ(valignoffset(a << 2), valign[a]) << a;
  EXPECT_EQ(halignoffset(2 | 8), -2);
  EXPECT_EQ(valignoffset(2 | 8), -2);
}

// ---- Fonts built from the system TrueType font ------------------------------------------------------------------

// DejaVu Sans of Debian 12 (fonts-dejavu-core 2.37-6) rendered by FreeType 2.12: the golden pictures
// below were produced for exactly that pair.
const char* const dejavusans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
bool goldenfont() {
  std::error_code ec;
  // The file size stands for the exact version of the face. The overload with an error code does
  // not throw when the file is missing, so an absent font simply gives false.
  return fs::file_size(dejavusans, ec) == 759720 && !ec;
}

Tbitmapfont builtfont(int height, int weight = 500) {
  Tbitmapfont font;
  Tfontrequest request;
  request.height = height;
  request.weight = weight;
  request.facepath = dejavusans;
  std::string error;
  EXPECT_EQ(buildbitmapfont(font, request, &error), 0) << error;
  return font;
}

TEST(BuiltFont, HasEveryCharacterInFullCells) {
  // A missing system package is a property of the machine and not a failure of the code, so the
  // test is skipped.
  if (!fs::exists(dejavusans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  Tbitmapfont font = builtfont(14);
  ASSERT_EQ(font.count, 224u);
  for (std::uint32_t i = 0; i < font.count; ++i) {
    const Tbitmapglyph& g = font.glyphs[i];
    EXPECT_GE(g.height, 14u) << "character " << i + 32;
    EXPECT_GT(g.width, 0u) << "character " << i + 32;
    // Built glyphs are on or off, with no grey levels. The bound takes in the zero column at the
    // end of each row.
    for (std::uint32_t k = 0; k < (g.width + 1) * g.height; ++k)
      ASSERT_TRUE(g.bits[k] == 0 || g.bits[k] == 127) << "character " << i + 32;
  }
  // The space is an empty cell; accents sit above the letter they carry.
  const Tbitmapglyph& space = font.glyphs[0];
  EXPECT_EQ(std::count(space.bits, space.bits + (space.width + 1) * (space.height + 1), 0),
            static_cast<long>((space.width + 1) * (space.height + 1)));
  // Returns the first row holding any ink, or -1 for a blank glyph. The parameter is unsigned so
  // that 0xE0 indexes glyph 192.
  const auto toprow = [&](unsigned char ch) {
    const Tbitmapglyph& g = font.glyphs[ch - 32];
    for (std::uint32_t r = 0; r < g.height; ++r)
      for (std::uint32_t k = 0; k < g.width; ++k)
        if (g.bits[r * (g.width + 1) + k]) return static_cast<int>(r);
    return -1;
  };
  EXPECT_LT(toprow(0xE0), toprow('a'));  // à
  EXPECT_LT(toprow(0xF9), toprow('u'));  // ù
  freefont(font);
}

TEST(BuiltFont, HeightIsTheCellAndBoldIsWider) {
  if (!fs::exists(dejavusans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  for (int height : {12, 16, 24, 30}) {
    Tbitmapfont font = builtfont(height);
    // The measured height is the full cell, not the ink of the letters, so it must equal the
    // height asked for exactly.
    EXPECT_EQ(textextent(font, "Hamburg", 0).height, height) << height;
    freefont(font);
  }
  const std::string bold = findsystemfont(700);
  // The search may settle for a face that is not bold, and then the comparison of widths would
  // mean nothing.
  if (bold.find("Bold") == std::string::npos) GTEST_SKIP() << "no bold face";
  Tbitmapfont regular = builtfont(16);
  Tbitmapfont heavy;
  // No face path is given here, so the builder has to choose the face from the weight.
  Tfontrequest request;
  request.height = 16;
  request.weight = 700;
  ASSERT_EQ(buildbitmapfont(heavy, request), 0);
  EXPECT_GT(textextent(heavy, "Osservatorio", 0).width, textextent(regular, "Osservatorio", 0).width);
  freefont(regular);
  freefont(heavy);
}

// "Già più" and the Greek alpha (character 177) as the chart draws them with the standard small font.
// Reference: /usr/bin/python3 tests/raster/font_reference.py /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 14
// (Pillow's FreeType rendering, the hinted advances of python3-freetype and the cell rules, independent of
// this code).
TEST(BuiltFont, ItalianTextAndGreekLetterMatchTheReference) {
  if (!goldenfont()) GTEST_SKIP() << "not the DejaVu Sans 2.37 of Debian 12";
  Tbitmapfont font = builtfont(smallfontheight(0));
  // The text holds one byte per character, matching the glyph table, so the accented letters and
  // the alpha are written as escapes and not as UTF-8.
  const char text[] = "Gi\xe0 p\xf9\xb1";
  const Ttextextent e = textextent(font, text, 1);
  // The seven widths add up to 49, and one pixel of spacing after each of the seven characters
  // makes 56.
  EXPECT_EQ(e.width, 56);  // widths 9, 3, 8, 4, 8, 8, 9 plus the spacing
  EXPECT_EQ(e.height, 14);
  // The frame leaves one blank pixel on each side of the text, so ink that strays out of the cells
  // shows up in the picture.
  ASSERT_EQ(setbackbuffersize(e.width + 2, e.height + 2), 0);
  clearframebuffer(0);
  drawtext(font, 1, 1, text, 0xFFFFFF, 1, 0);
  EXPECT_EQ(rastertest::picture(), rastertest::rows({
                                       "..........................................................",
                                       "..........................................................",
                                       "..................#.....................#.................",
                                       "....####....#......#.....................#................",
                                       "...#....#.................................................",
                                       "..#.........#....####.........#####....#....#....###..#...",
                                       "..#.........#...#....#........##..##...#....#...##..#.#...",
                                       "..#...###...#........#........#....#...#....#...#....#....",
                                       "..#.....#...#....#####........#....#...#....#...#....#....",
                                       "..#.....#...#...#....#........#....#...#....#...#....#....",
                                       "...#....#...#...#...##........##..##...#...##...##..##....",
                                       "....####....#....###.#........#####.....###.#....###.##...",
                                       "..............................#...........................",
                                       "..............................#...........................",
                                       "..............................#...........................",
                                       "..........................................................",
                                   }));
  freebackbuffer();
  freefont(font);
}

TEST(BuiltFont, MissingFontFileIsAnErrorAndKeepsTheFont) {
  Tbitmapfont font = testfont();
  const Tbitmapglyph* before = font.glyphs;
  Tfontrequest request;
  request.facepath = "/nonexistent/NoSuchFont.ttf";
  std::string error;
  EXPECT_EQ(buildbitmapfont(font, request, &error), -1);
  // The message must name the file that could not be opened, and the old font must still be in
  // place.
  EXPECT_NE(error.find("NoSuchFont"), std::string::npos);
  EXPECT_EQ(font.glyphs, before);
  freefont(font);
}

TEST(ChartFonts, SizeCharactersAndHeights) {
  const struct {
    int size;
    char ch;
  } cases[] = {{-1, '0'}, {0, 't'}, {1, '1'}, {2, '2'}, {3, '3'}, {4, '4'}, {7, 't'}, {-5, 't'}};
  // Sizes from -1 to 4 have a file character of their own, and 't' stands for 0 and for anything
  // out of range. That character completes the cache name: size 2 gives smallfn2.dat and size 0
  // smallfnt.dat.
  for (const auto& c : cases) EXPECT_EQ(fontsizecharacter(c.size), c.ch) << c.size;
  EXPECT_EQ(smallfontheight(3), 24);
  EXPECT_EQ(mediumfontheight(0), 16);
  // Each size must be strictly taller than the one before, from -1 up to 4, for both fonts.
  for (int s = -1; s < 4; ++s) {
    EXPECT_LT(smallfontheight(s), smallfontheight(s + 1));
    EXPECT_LT(mediumfontheight(s), mediumfontheight(s + 1));
  }
}

TEST_F(FontFolders, ChartFontsAreBuiltOnceAndSavedUnderTheirOwnNames) {
  if (findsystemfont(500).empty()) GTEST_SKIP() << "no system font";
  font_size = 2;
  std::string error;
  ASSERT_EQ(loadchartfonts(&error), 0) << error;
  EXPECT_TRUE(fs::exists(cachefile("smallfn2.dat")));
  EXPECT_TRUE(fs::exists(cachefile("medfn2.dat")));
  // The label font is a copy that shares the small font's glyphs, so no third font is built.
  EXPECT_EQ(chartfonts.label.glyphs, chartfonts.small.glyphs);
  EXPECT_EQ(textextent(chartfonts.small, "M", 0).height, smallfontheight(2));
  EXPECT_EQ(textextent(chartfonts.medium, "M", 0).height, mediumfontheight(2));
  const std::string small = encodefont(chartfonts.small);
  // The second load reads the saved file: a marker glyph written into it shows up.
  Tbitmapfont marked = handfont({{'A', glyph(1, 1, {1})}}, 40);
  // The marker must be written with the identity of the face that loadchartfonts will look up; a
  // plain encodefont file would lack it. Its 40 glyphs, against 224 in a real build, show that the
  // file was read and not rebuilt.
  const std::string markedbytes = encodebuiltfont(marked, findsystemfont(500));
  std::ofstream(cachefile("smallfn2.dat"), std::ios::binary)
      .write(markedbytes.data(), static_cast<std::streamsize>(markedbytes.size()));
  ASSERT_EQ(loadchartfonts(&error), 0) << error;
  EXPECT_EQ(chartfonts.small.count, 40u);
  // Another size means another file name, so the marker no longer applies and a full font of 224
  // glyphs is built and saved.
  font_size = 0;
  ASSERT_EQ(loadchartfonts(&error), 0) << error;
  EXPECT_TRUE(fs::exists(cachefile("smallfnt.dat")));
  EXPECT_EQ(chartfonts.small.count, 224u);
  freefont(marked);
}

// A font built with the data folder is read as it was built, with no file written for the user; a file of another
// version of the TrueType font, or a damaged one, has the font built again and kept in the user's cache.
TEST_F(FontFolders, InstalledBuiltFontStandsWhileItsFaceIsUnchanged) {
  const std::string system = findsystemfont(700);
  if (system.empty()) GTEST_SKIP() << "no system font";
  const fs::path face = root / "face.ttf";
  // The test works on a private copy of the face, because it has to change the file's time stamp.
  fs::copy_file(system, face);
  Tfontrequest request;
  request.height = 16;
  request.weight = 700;
  request.facepath = face.string();
  std::string built;
  ASSERT_EQ(buildfontfile(request, built), 0);
  Tbitmapfont font;
  ASSERT_EQ(readbuiltfont(font, reinterpret_cast<const std::uint8_t*>(built.data()), built.size()), 0);
  // This is the reference that the rebuilt fonts are compared with later on.
  const std::string glyphs = encodefont(font);
  EXPECT_EQ(font.count, 224u);
  freefont(font);
  const struct {
    const char* what;
    bool touchface, damage, read;
  } cases[] = {{"as built", false, false, true}, {"face changed", true, false, false}, {"damaged", false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cache file is removed before each case, so that finding one afterwards proves the font
    // was built again. The face goes too, since copy_file refuses to overwrite an existing file.
    fs::remove(cachefile("medfn1.dat"));
    fs::remove(face);
    fs::copy_file(system, face);
    // A marker font with the face's identity as it is now.
    Tbitmapfont marked = handfont({{'A', glyph(1, 1, {1})}}, 40);
    std::string bytes = encodebuiltfont(marked, face.string());
    freefont(marked);
    ASSERT_FALSE(bytes.empty());
    // Flipping one bit must be enough for the reader to reject the file.
    if (c.damage) bytes[10] = static_cast<char>(bytes[10] ^ 1);
    std::ofstream(root / "prog" / "dati" / "medfn1.dat", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stamp changes only after the marker has recorded the face's identity; done earlier, the
    // two would agree. It moves backwards, so an older face has to count as changed just as a
    // newer one would.
    if (c.touchface) fs::last_write_time(face, fs::last_write_time(face) - std::chrono::hours(24));
    ASSERT_EQ(loadorbuildfont(font, "dati\\medfn1.dat", request), 0);
    // A count of 40 means the installed marker was taken as it is, and then nothing may appear in
    // the cache. A count of 224 means it was rejected and the font built from the face.
    EXPECT_EQ(font.count, c.read ? 40u : 224u);
    EXPECT_EQ(fs::exists(cachefile("medfn1.dat")), !c.read);
    if (!c.read) {
      EXPECT_EQ(encodefont(font), glyphs);
      // The saved file is read back as the font built.
      Tbitmapfont back;
      // The rejected file is still in the program folder, so this load must pass it over again and
      // end up with the right glyphs.
      ASSERT_EQ(loadorbuildfont(back, "dati\\medfn1.dat", request), 0);
      EXPECT_EQ(encodefont(back), glyphs);
      freefont(back);
    }
    freefont(font);
  }
}

}  // namespace
