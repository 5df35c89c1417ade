// Colour tables, negative mode and colour-set files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "chart/view/colours.h"
#include "core/base/datafiles.h"
#include "tests/core/testsupport.h"

namespace {

// The built-in colours as the settings' colour table lists them (red, green, blue and option; screen then
// print), a second record of the same defaults that the tables must agree with.
struct Tdefaultrow {
  int item;
  int sr, sg, sb, so;
  int pr, pg, pb, po;
};
constexpr Tdefaultrow defaultrows[] = {
    {0, 0, 0, 0, 0, 255, 255, 255, 0},       {1, 255, 255, 255, 1, 0, 0, 0, 0},     {2, 0, 147, 0, 0, 0, 0, 0, 0},
    {3, 0, 128, 128, 0, 0, 0, 0, 0},         {4, 255, 0, 0, 1, 0, 0, 0, 0},         {5, 255, 255, 0, 0, 0, 0, 0, 0},
    {6, 0, 0, 255, 0, 0, 0, 0, 0},           {7, 0, 94, 138, 0, 0, 0, 0, 0},        {8, 191, 96, 0, 0, 0, 0, 0, 0},
    {9, 0, 255, 0, 0, 0, 0, 0, 0},           {10, 0, 255, 0, 0, 0, 0, 0, 0},        {11, 0, 128, 0, 0, 0, 0, 0, 0},
    {12, 0, 128, 0, 0, 0, 0, 0, 0},          {13, 145, 40, 40, 0, 0, 0, 0, 0},      {14, 0, 128, 0, 0, 0, 0, 0, 0},
    {15, 0, 157, 0, 0, 0, 0, 0, 0},          {16, 128, 0, 255, 0, 0, 0, 0, 0},      {17, 64, 128, 128, 0, 0, 0, 0, 0},
    {18, 255, 255, 0, 0, 0, 0, 0, 0},        {19, 0, 255, 0, 0, 0, 0, 0, 0},        {20, 128, 0, 128, 0, 0, 0, 0, 0},
    {21, 255, 0, 255, 0, 0, 0, 0, 0},        {22, 255, 255, 255, 1, 128, 128, 128, 0},
    {23, 8, 24, 8, 0, 0, 0, 0, 1},  // the printed ground is hatched
    {24, 192, 192, 192, 0, 0, 0, 0, 0},
    {25, 255, 255, 255, 0, 192, 192, 192, 0}, {26, 255, 255, 255, 0, 0, 0, 0, 0},  {27, 128, 128, 255, 0, 0, 0, 0, 0},
    {28, 128, 128, 255, 0, 0, 0, 0, 0},      {29, 128, 128, 255, 0, 0, 0, 0, 0},    {30, 0, 128, 255, 0, 0, 0, 0, 0},
    {31, 255, 128, 0, 0, 0, 0, 0, 0},        {32, 0, 255, 0, 0, 0, 0, 0, 0},        {33, 64, 128, 255, 0, 0, 0, 0, 0},
    {34, 128, 128, 255, 0, 0, 0, 0, 0},      {35, 255, 255, 0, 0, 0, 0, 0, 0},
    {36, 0, 255, 0, 1, 255, 255, 255, 1},    {37, 0, 255, 0, 1, 0, 0, 0, 0},        {38, 0, 255, 0, 1, 0, 255, 0, 1},
    {39, 0, 255, 0, 1, 0, 255, 0, 1},        {40, 127, 127, 127, 0, 127, 127, 127, 0},
    {41, 0, 127, 0, 1, 159, 159, 159, 1},    {42, 255, 255, 0, 0, 0, 0, 0, 0},
    {43, 0, 0, 153, 0, 0, 0, 153, 0},        {44, 255, 255, 255, 0, 255, 255, 255, 0},
    {45, 255, 255, 255, 0, 255, 255, 255, 0}, {46, 255, 255, 255, 0, 255, 255, 255, 0},
    {47, 255, 255, 255, 0, 255, 255, 255, 0},
};
static_assert(std::size(defaultrows) == colouritemcount);

TEST(ColourTables, DefaultsAgreeWithTheColourItemTable) {
  for (const Tdefaultrow& r : defaultrows) {
    SCOPED_TRACE("item " + std::to_string(r.item));
    const Tcolourentry& s = defaultscreencolours[r.item];
    const Tcolourentry& p = defaultprintcolours[r.item];
    EXPECT_EQ(s.red, r.sr);
    EXPECT_EQ(s.green, r.sg);
    EXPECT_EQ(s.blue, r.sb);
    EXPECT_EQ(s.option, r.so);
    EXPECT_EQ(p.red, r.pr);
    EXPECT_EQ(p.green, r.pg);
    EXPECT_EQ(p.blue, r.pb);
    EXPECT_EQ(p.option, r.po);
    EXPECT_EQ(s.fourth, 0);
    EXPECT_EQ(p.fourth, 0);
  }
}

TEST(ColourTables, TheConfigurationWordsNameTheScreenTable) {
  chartcolourstate.reset();
  EXPECT_EQ(atmospheric_effects, 0);
  EXPECT_EQ(transparent_horizon, 0);
  EXPECT_EQ(vistane_real_colours, 1);  // configuration word 138 starts at 1
  chartcolours = printcolours.data();
  atmospheric_effects = 1;
  EXPECT_EQ(screencolours[0].option, 1);
  EXPECT_EQ(printcolours[0].option, 0);
  chartcolourstate.reset();
  EXPECT_EQ(chartcolours, screencolours.data());
}

// ---- Negative mode ------------------------------------------------------------------------------------------------

Tcolourentry colour(std::uint32_t rgb) {
  Tcolourentry e;
  e.red = static_cast<std::uint8_t>(rgb >> 16);
  e.green = static_cast<std::uint8_t>(rgb >> 8);
  e.blue = static_cast<std::uint8_t>(rgb);
  return e;
}

TEST(NegativeMode, ABackgroundOf384OrMoreIsBright) {
  EXPECT_TRUE(isbrightbackground(colour(0x808080)));   // 384
  EXPECT_FALSE(isbrightbackground(colour(0x7F8080)));  // 383
  EXPECT_FALSE(isbrightbackground(colour(0x000000)));
  EXPECT_TRUE(isbrightbackground(colour(0xFFFFFF)));
  EXPECT_FALSE(isbrightbackground(colour(0x0000FF)));
}

// The filter of a negative colour gives the colour back, within the rounding of the halves.
TEST(NegativeMode, TheFilterOfTheNegativeIsTheColour) {
  int worst = 0;
  std::uint8_t px[4];
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 5) {
        const Tcolourentry n = negativeentry(colour(static_cast<std::uint32_t>(r << 16 | g << 8 | b)));
        px[0] = n.blue, px[1] = n.green, px[2] = n.red, px[3] = 77;
        negateframebuffer(px, 4);
        worst = std::max({worst, std::abs(px[0] - b), std::abs(px[1] - g), std::abs(px[2] - r)});
        ASSERT_EQ(px[3], 0);
      }
  EXPECT_LE(worst, 1);
}

TEST(NegativeMode, NegativeEntriesAndFilterPixels) {
  // The white background becomes black in the negative table; option, spare and fourth byte are kept.
  Tcolourentry white = colour(0xFFFFFF);
  white.spare = 7;
  white.option = 1;
  white.fourth = 3;
  const Tcolourentry n = negativeentry(white);
  EXPECT_EQ(n.rgb(), 0x000000u);
  EXPECT_EQ(n.spare, 7);
  EXPECT_EQ(n.option, 1);
  EXPECT_EQ(n.fourth, 3);
  // Red (R 255): blue' = 255 - 127 = 128, green' = 128, red' = 255.
  EXPECT_EQ(negativeentry(colour(0xFF0000)).rgb(), 0xFF8080u);

  struct {
    std::uint32_t in, out;
  } cases[] = {
      {0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}, {0x404040, 0xBFBFBF},  // grey v -> 255 - v
      {0xFF0000, 0xFF0000}, {0x00FF00, 0x00FF00}, {0x0000FF, 0x0000FF},  // saturated primaries stay
      {0x102030, 0xBFDFFF},
  };
  for (const auto& c : cases) {
    std::uint8_t px[4] = {static_cast<std::uint8_t>(c.in), static_cast<std::uint8_t>(c.in >> 8),
                          static_cast<std::uint8_t>(c.in >> 16), 0xAA};
    negateframebuffer(px, 4);
    EXPECT_EQ(static_cast<std::uint32_t>(px[0] | px[1] << 8 | px[2] << 16), c.out) << std::hex << c.in;
    EXPECT_EQ(px[3], 0);
  }
  // Only whole pixels: the three bytes after the last pixel stay.
  std::uint8_t seven[7] = {0, 0, 0, 0, 9, 9, 9};
  negateframebuffer(seven, 7);
  EXPECT_EQ(seven[0], 255);
  EXPECT_EQ(seven[4], 9);
  negateframebuffer(nullptr, 16);  // nothing happens
}

// A frame-sized run of pixels goes through the filter as each pixel alone would: every blue against a grid
// of greens and reds (both saturation edges of every channel included), with fourth bytes of all kinds, from
// an address that is not a multiple of 16 and for a count that is not a multiple of 4; the word after the
// run stays as it was.
TEST(NegativeMode, ARunOfPixelsIsFilteredPixelByPixel) {
  const auto clamped = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
  std::vector<std::uint8_t> in;
  in.reserve(4 * 33 * 33 * 256);
  for (int r = 0; r <= 256; r += 8)
    for (int g = 0; g <= 256; g += 8)
      for (int b = 0; b < 256; ++b) {
        in.push_back(static_cast<std::uint8_t>(b));
        in.push_back(static_cast<std::uint8_t>(std::min(g, 255)));
        in.push_back(static_cast<std::uint8_t>(std::min(r, 255)));
        in.push_back(static_cast<std::uint8_t>(b * 37 + g));
      }
  std::vector<std::uint8_t> filtered(in.size());
  for (std::size_t i = 0; i < in.size(); i += 4) {
    const int b = in[i], g = in[i + 1], r = in[i + 2];
    filtered[i] = clamped(255 + b - g - r);
    filtered[i + 1] = clamped(255 + g - b - r);
    filtered[i + 2] = clamped(255 + r - g - b);
    filtered[i + 3] = 0;
  }
  for (const std::size_t skip : {0u, 3u}) {
    const std::size_t bytes = in.size() - 4 * skip;
    std::vector<std::uint8_t> buffer(4 + in.size() + 4, 0xAB);
    std::copy(in.begin(), in.end(), buffer.begin() + 4);
    negateframebuffer(buffer.data() + 4, bytes);
    std::vector<std::uint8_t> expected(buffer.size(), 0xAB);
    std::copy(filtered.begin(), filtered.begin() + static_cast<std::ptrdiff_t>(bytes), expected.begin() + 4);
    std::copy(in.begin() + static_cast<std::ptrdiff_t>(bytes), in.end(),
              expected.begin() + 4 + static_cast<std::ptrdiff_t>(bytes));
    const auto wrong = std::mismatch(buffer.begin(), buffer.end(), expected.begin());
    EXPECT_TRUE(wrong.first == buffer.end()) << "skip " << skip << ": byte " << (wrong.first - buffer.begin())
                                             << " is " << int{*wrong.first} << ", not " << int{*wrong.second};
  }
}

TEST(NegativeMode, TheNegativeTableIsBuiltFromTheScreenTable) {
  chartcolourstate.reset();
  screencolours[5] = colour(0x336699);
  buildnegativecolours();
  for (int i = 0; i < colouritemcount; ++i) EXPECT_EQ(negativecolours[i], negativeentry(screencolours[i])) << i;
  chartcolourstate.reset();
}

// ---- Colour-set files -----------------------------------------------------------------------------------------

TEST(ColourSetFiles, TagsGiveTheEntryCount) {
  struct {
    const char* tag;
    int n;
  } cases[] = {{"COLORI", 37}, {"COLOR1", 38}, {"COLOR2", 40}, {"COLOR3", 41}, {"COLOR4", 42},
               {"COLOR5", 43}, {"COLOR6", 44}, {"COLOR7", 47}, {"COLOR9", 47}, {"COLORZ", 47},
               {"colori", 37}, {"color7", 47}, {"Color2", 40}, {"COLOUR", -1}, {"XOLOR7", -1},
               {"COLO\0R", -1}};
  for (const auto& c : cases) EXPECT_EQ(colourtagentries(c.tag), c.n) << c.tag;
  EXPECT_EQ(colourtagentries(nullptr), -1);
}

// Every table entry distinct, so that a misplaced entry shows.
void fillpattern(Tcolourtable& t, int seed) {
  for (int i = 0; i < colouritemcount; ++i) {
    Tcolourentry& e = t[i];
    e.blue = static_cast<std::uint8_t>(seed + 3 * i);
    e.green = static_cast<std::uint8_t>(seed + 5 * i + 1);
    e.red = static_cast<std::uint8_t>(seed + 7 * i + 2);
    e.fourth = static_cast<std::uint8_t>(i & 1);
    e.spare = static_cast<std::uint8_t>(200 - i);
    e.option = i % 3 == 0 ? 1 : -(i * 1000);
  }
}

TEST(ColourSetFiles, TheWriterWrites852BytesWithoutItem47) {
  Tcolourtable screen, print;
  fillpattern(screen, 10);
  fillpattern(print, 100);
  const std::string bytes = encodecolorset(screen, print);
  ASSERT_EQ(bytes.size(), 852u);
  EXPECT_EQ(bytes.substr(0, 6), "COLOR7");
  // Entry 1 of the screen table at offset 6 + 9: blue, green, red, fourth, spare, option (int32 LE).
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 6 + 9;
  EXPECT_EQ(p[0], screen[1].blue);
  EXPECT_EQ(p[1], screen[1].green);
  EXPECT_EQ(p[2], screen[1].red);
  EXPECT_EQ(p[3], screen[1].fourth);
  EXPECT_EQ(p[4], screen[1].spare);
  EXPECT_EQ(static_cast<std::int32_t>(p[5] | p[6] << 8 | p[7] << 16 | static_cast<std::uint32_t>(p[8]) << 24),
            screen[1].option);
  // Print entry 0 follows the 47 screen entries.
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[6 + 47 * 9]), print[0].blue);
  // Item 47 is not part of the file.
  screen[47].red ^= 0xFF;
  print[47].option = 12345;
  EXPECT_EQ(encodecolorset(screen, print), bytes);
}

TEST(ColourSetFiles, ReadingGivesBackWhatWasWrittenAndKeepsItem47) {
  Tcolourtable screen, print, inscreen, inprint;
  fillpattern(screen, 10);
  fillpattern(print, 100);
  fillpattern(inscreen, 50);
  fillpattern(inprint, 60);
  const Tcolourentry keptscreen = inscreen[47], keptprint = inprint[47];
  const std::string bytes = encodecolorset(screen, print);
  ASSERT_EQ(decodecolorset(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), inscreen, inprint),
            colourset_ok);
  for (int i = 0; i < colourfileentries; ++i) {
    EXPECT_EQ(inscreen[i], screen[i]) << i;
    EXPECT_EQ(inprint[i], print[i]) << i;
  }
  EXPECT_EQ(inscreen[47], keptscreen);
  EXPECT_EQ(inprint[47], keptprint);
}

TEST(ColourSetFiles, AnOlderTagLoadsItsEntriesAndLeavesTheRest) {
  Tcolourtable screen, print, inscreen, inprint;
  fillpattern(screen, 10);
  fillpattern(print, 100);
  fillpattern(inscreen, 50);
  fillpattern(inprint, 60);
  const Tcolourtable oldscreen = inscreen, oldprint = inprint;
  // A "COLORI" file: 37 screen entries then 37 print entries.
  std::string bytes = "colori";
  const std::string full = encodecolorset(screen, print);
  bytes += full.substr(6, 37 * 9);
  bytes += full.substr(6 + 47 * 9, 37 * 9);
  ASSERT_EQ(decodecolorset(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), inscreen, inprint),
            colourset_ok);
  for (int i = 0; i < colouritemcount; ++i) {
    EXPECT_EQ(inscreen[i], i < 37 ? screen[i] : oldscreen[i]) << i;
    EXPECT_EQ(inprint[i], i < 37 ? print[i] : oldprint[i]) << i;
  }
}

TEST(ColourSetFiles, AShortOrForeignFileChangesNothing) {
  Tcolourtable screen, print, inscreen, inprint;
  fillpattern(screen, 10);
  fillpattern(print, 100);
  fillpattern(inscreen, 50);
  fillpattern(inprint, 60);
  const Tcolourtable oldscreen = inscreen, oldprint = inprint;
  const std::string bytes = encodecolorset(screen, print);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{6}, std::size_t{6 + 9 * 47},
                           bytes.size() - 1}) {
    const int expected = size < 6 ? colourset_notcolourset : colourset_short;
    EXPECT_EQ(decodecolorset(data, size, inscreen, inprint), expected) << size;
    EXPECT_EQ(inscreen, oldscreen) << size;
    EXPECT_EQ(inprint, oldprint) << size;
  }
  std::string foreign = bytes;
  foreign.replace(0, 6, "SITUAZ");
  EXPECT_EQ(decodecolorset(reinterpret_cast<const std::uint8_t*>(foreign.data()), foreign.size(), inscreen, inprint),
            colourset_notcolourset);
  EXPECT_EQ(inscreen, oldscreen);
  // Bytes after the set are ignored.
  const std::string longer = bytes + "trailing";
  EXPECT_EQ(decodecolorset(reinterpret_cast<const std::uint8_t*>(longer.data()), longer.size(), inscreen, inprint),
            colourset_ok);
  EXPECT_EQ(inscreen[3], screen[3]);
}

class DefaultColourFile : public coretest::DataFolderTest {
 protected:
  DefaultColourFile() : coretest::DataFolderTest("chartcolours") {}
  void SetUp() override {
    coretest::DataFolderTest::SetUp();
    chartcolourstate.reset();
  }
  void TearDown() override {
    chartcolourstate.reset();
    coretest::DataFolderTest::TearDown();
  }
};

TEST_F(DefaultColourFile, AMissingFileKeepsTheDefaults) {
  EXPECT_EQ(loaddefaultcolours(), colourset_nofile);
  EXPECT_EQ(screencolours, defaultscreencolours);
  EXPECT_EQ(printcolours, defaultprintcolours);
  EXPECT_TRUE(messages.empty()) << "a missing colour file is not reported to the user";
}

TEST_F(DefaultColourFile, TheFileReplacesBothTablesAndSavesRoundTrip) {
  Tcolourtable screen, print;
  fillpattern(screen, 10);
  fillpattern(print, 100);
  const std::string bytes = encodecolorset(screen, print);
  coretest::writebytes(root / "prog" / "dati" / "default.clr", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_EQ(loaddefaultcolours(), colourset_ok);
  EXPECT_EQ(screencolours[10], screen[10]);
  EXPECT_EQ(printcolours[46], print[46]);
  EXPECT_EQ(screencolours[47], defaultscreencolours[47]);
  // Saved again, the file is byte for byte the one read.
  const std::filesystem::path saved = root / "user" / "again.clr";
  ASSERT_EQ(savecolorset(saved.string()), 0);
  const auto again = coretest::readbytes(saved);
  EXPECT_EQ(std::string(again.begin(), again.end()), bytes);
}

TEST_F(DefaultColourFile, AShortFileIsNotUsed) {
  const std::string bytes = encodecolorset(defaultprintcolours, defaultscreencolours).substr(0, 400);
  coretest::writebytes(root / "prog" / "dati" / "default.clr", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_EQ(loaddefaultcolours(), colourset_short);
  EXPECT_EQ(screencolours, defaultscreencolours);
}

// The data generator's "dati\default.clr" holds the built-in tables.
TEST(GeneratedColourFile, HoldsTheBuiltInTables) {
  const auto bytes = coretest::readbytes(std::filesystem::path(QUILMAR_BIN_DIR) / "dati" / "default.clr");
  ASSERT_EQ(bytes.size(), colourfilebytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), encodecolorset(defaultscreencolours, defaultprintcolours));
}

TEST(ColourHelpers, AverageColourIsTheTruncatedMeanOfEachByte) {
  struct {
    std::uint32_t a, b, mean;
  } cases[] = {{0x00000000, 0xFFFFFFFF, 0x7F7F7F7F},
               {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
               {0x01030507, 0x00000000, 0x00010203},
               {0x80FF0010, 0x80010020, 0x80800018}};
  for (const auto& c : cases) EXPECT_EQ(averagecolor(c.a, c.b), c.mean) << std::hex << c.a << " " << c.b;
}

}  // namespace
