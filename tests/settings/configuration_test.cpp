// The configuration table and file: table shape, defaults, bit-exact round trips, short and long files,
// range checks, the locked view, atomic saves and the write message.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

#include "core/base/bytes.h"
#include "core/base/projection.h"
#include "core/solarsystem/observer.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/model/view.h"
#include "raster/fonts.h"
#include "raster/sprites.h"
#include "settingstestsupport.h"
#include "sky/visibility.h"

namespace {

using settingstest::SettingsTest;

// The image must hold at least 4 * (word + 1) bytes; no bound is checked here.
std::uint32_t wordof(const std::vector<std::uint8_t>& image, int word) { return loadu32le(image.data() + 4 * word); }

// An image in which every word but 23 differs from its default and stays within its range: integers default + 1
// (an enumeration at its top goes one down), doubles and floats scaled, the time-zone halves distinct.
std::vector<std::uint8_t> changedimage() {
  // Encoding reads the live variables, so the reset makes the image start from the defaults. It
  // also discards whatever a test had set before: afterwards the variables hold the defaults and
  // only the returned image is changed.
  resetconfiguration();
  std::vector<std::uint8_t> image = encodeconfiguration();
  for (int i = 0; i < configwordcount; ++i) {
    const Tconfigentry& e = config_table[static_cast<std::size_t>(i)];
    switch (e.kind) {
      case Tconfigkind::int32: {
        double v = e.defaultvalue + 1;
        // Word 50 goes from 3 to 4. A ranged word whose default is already its highest value steps
        // down, since a value out of range would be refused and the round trips would not return
        // the same image.
        if (e.ranged && v > e.high) v = e.defaultvalue - 1;
        storei32le(image.data() + 4 * i, static_cast<std::int32_t>(v));
        break;
      }
      case Tconfigkind::float32:
        // The added constant changes defaults of 0 as well: 0 becomes 0.125 and 1.0 becomes 0.875.
        storef32le(image.data() + 4 * i, static_cast<float>(e.defaultvalue * 0.75 + 0.125));
        break;
      case Tconfigkind::doublelow:
        storef64le(image.data() + 4 * i, e.defaultvalue * 0.7 + 0.1);  // not exact in binary: all 64 bits count
        // The eight bytes just stored cover this word and the next, so the entry of the high half
        // is passed over.
        ++i;
        break;
      case Tconfigkind::doublehigh:
        break;
      case Tconfigkind::uint16pair:
        // The low half becomes 2 i and the high half i: word 163 holds 326 and 163, so exchanged
        // halves would show.
        storeu32le(image.data() + 4 * i, 0x00010002u * static_cast<std::uint32_t>(i));
        break;
    }
  }
  // The loop has made this 2 + 1 = 3. Both overrides must follow the loop, which would otherwise
  // overwrite them.
  storei32le(image.data() + 4 * 46, 1);  // pointing_mode 3 would be cleared on loading
  storei32le(image.data() + 4 * 23, 0);  // and so is outline_edit_used
  return image;
}

TEST(ConfigTable, EveryWordOnceInFileOrder) {
  std::set<const void*> seen;
  std::set<int> registry;
  for (int i = 0; i < configwordcount; ++i) {
    const Tconfigentry& e = config_table[static_cast<std::size_t>(i)];
    SCOPED_TRACE(e.name);
    // The other tests index the table by word number, which works only while an entry's position
    // equals its word.
    EXPECT_EQ(e.word, i);
    ASSERT_NE(e.pointer, nullptr);
    if (e.registry) registry.insert(i);
    if (e.kind == Tconfigkind::doublelow) {
      // The two halves of a double point at the same variable, low half first.
      ASSERT_LT(i + 1, configwordcount);
      EXPECT_EQ(config_table[static_cast<std::size_t>(i) + 1].kind, Tconfigkind::doublehigh);
      EXPECT_EQ(config_table[static_cast<std::size_t>(i) + 1].pointer, e.pointer);
    }
    // A high half repeats the pointer of its low half and would be taken for a duplicate below.
    if (e.kind == Tconfigkind::doublehigh) continue;
    // If two words shared a variable, the later one would overwrite the earlier on reading and one
    // of the saved values would be lost.
    EXPECT_TRUE(seen.insert(e.pointer).second) << "two words share a variable";
    if (e.kind == Tconfigkind::uint16pair) {
      EXPECT_TRUE(seen.insert(e.pointer2).second);
    }
  }
  // The flagged words are those resetconfiguration(true) leaves alone, as the reset test shows for
  // font_size, word 155.
  EXPECT_EQ(registry, (std::set<int>{127, 153, 154, 155, 156, 157, 158}));
}

TEST(ConfigTable, WordsNameTheOwnersVariables) {
  // The words owned elsewhere are the owners' variables, not copies.
  const std::pair<int, const void*> owned[] = {
      {3, &star_limit_mag},   {42, &refraction_on},        {46, &pointing_mode},      {47, &orientation_mode},
      {50, &observer_body},   {129, &air_pressure},        {131, &air_temperature},   {136, &observer_absolute},
      {143, &star_style},     {153, &starbrightnessscale}, {155, &font_size},         {159, &sea_level_pressure},
      {161, &usesystemdst},   {162, &timezoneinfo.Bias},   {163, &timezoneinfo.StandardDate.wYear},
      {172, &timezoneinfo.DaylightBias}, {141, &star_mag_offset}, {139, &view_field}, {121, &anim_step},
      {43, &projectionkind}};
  // Addresses are compared and not values: a copy could hold the right number, yet loading it
  // would leave the owner's variable untouched.
  for (const auto& [word, variable] : owned) EXPECT_EQ(config_table[static_cast<std::size_t>(word)].pointer, variable) << word;
  // In a pair, pointer is the low 16 bits and pointer2 the high 16, so word 163 holds the year
  // below the month.
  EXPECT_EQ(config_table[163].pointer2, &timezoneinfo.StandardDate.wMonth);
  EXPECT_EQ(config_table[171].pointer2, &timezoneinfo.DaylightDate.wMilliseconds);
}

TEST_F(SettingsTest, DefaultsAreTheDocumentedStartValues) {
  // word -> the 4 bytes of its documented start value
  const std::pair<int, std::uint32_t> expected[] = {
      {3, 700},          {4, 750},           {9, 1},           {11, 0},          {15, 1},
      {27, 1},           {33, 1},            {46, 2},          {47, 1},          {48, 1},
      {50, 3},           {115, 1},           {116, 1},         {121, 0},         {122, 0x3FF00000},  // 1.0
      {123, 0},          {124, 0x3FF00000},  {127, 0x00FFFFFF}, {128, 1},        {129, 0},
      {130, 0x408FA800},  // 1013.0
      {131, 0},          {132, 0x40240000},  // 10.0
      {133, 0},          {134, 1},           {138, 1},         {139, 0},         {140, 0},
      {144, 2},          {145, 1},           {153, 0x3F800000},  // 1.0f
      {154, 0},          {155, 0},           {157, 1},         {160, 0x408FA800}, {161, 1},
      {162, 0},          {174, 1},           {175, 0}};
  const std::vector<std::uint8_t> image = encodeconfiguration();
  ASSERT_EQ(image.size(), 704u);
  for (const auto& [word, bytes] : expected) EXPECT_EQ(wordof(image, word), bytes) << "word " << word;
}

TEST_F(SettingsTest, BlockRoundTripIsBitExact) {
  // Starting from changed values makes an ignored word visible: its variable would still hold the
  // default and the image encoded afterwards would differ.
  std::vector<std::uint8_t> image = changedimage();
  // Awkward doubles and time-zone fields: a negative zero, the smallest subnormal, all 16 bits set.
  storef64le(image.data() + 4 * 121, -0.0);
  // This double is a single bit in the low word; passing it through a float would turn it into 0.
  storef64le(image.data() + 4 * 139, std::numeric_limits<double>::denorm_min());
  storeu32le(image.data() + 4 * 163, 0xFFFF07E9u);
  const Tconfigread read = decodeconfiguration(image.data(), image.size());
  EXPECT_EQ(read.wordsread, 176);
  EXPECT_TRUE(read.rejected.empty());
  EXPECT_EQ(encodeconfiguration(), image);
  EXPECT_EQ(timezoneinfo.StandardDate.wYear, 0x07E9);
  EXPECT_EQ(timezoneinfo.StandardDate.wMonth, 0xFFFF);
  // -0.0 compares equal to 0.0, so the sign has to be tested by itself.
  EXPECT_TRUE(std::signbit(anim_step));
}

TEST_F(SettingsTest, FileRoundTripIsBitExact) {
  const std::vector<std::uint8_t> image = changedimage();
  decodeconfiguration(image.data(), image.size());
  ASSERT_EQ(saveconfiguration(), 0);
  EXPECT_EQ(coretest::readbytes(configfile()), image);
  // Without this reset the variables would still hold the saved values, and a load that did
  // nothing would pass.
  resetconfiguration();
  ASSERT_EQ(loadconfiguration(), 0);
  EXPECT_EQ(encodeconfiguration(), image);
}

TEST_F(SettingsTest, ShortAndLongFilesSetTheirLeadingWords) {
  struct Case {
    const char* name;
    std::size_t bytes;
    int wordsset;  // words taken from the file; the others keep their defaults
  };
  // Whole words are taken, and a double needs both halves. 532 / 4 = 133 words. 488 / 4 = 122, but
  // word 121 is the low half of anim_step and its high half is cut off, so the count stops at 121.
  // Bytes after the 704th are ignored.
  const Case cases[] = {
      {"empty", 0, 0},
      {"part of a word", 3, 0},
      {"older 133-word file", 532, 133},
      {"ends between the halves of anim_step", 488, 121},  // words 0-120 and nothing of 121-122
      {"current file", 704, 176},
      {"longer file", 900, 176},
  };
  const std::vector<std::uint8_t> changed = changedimage();
  resetconfiguration();
  const std::vector<std::uint8_t> defaults = encodeconfiguration();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> file(changed);
    // Cuts the image or extends it; the 196 bytes added for the 900-byte file are 0xEE and must
    // not appear in any variable.
    file.resize(c.bytes, 0xEE);
    coretest::writebytes(configfile(), file);
    resetconfiguration();
    Tconfigread read;
    // An empty file or one cut inside a word still counts as read and returns 0; a missing file
    // returns -1.
    EXPECT_EQ(loadconfiguration(&read), 0);
    const std::vector<std::uint8_t> now = encodeconfiguration();
    for (int w = 0; w < configwordcount; ++w) {
      const std::uint32_t want = w < c.wordsset ? wordof(changed, w) : wordof(defaults, w);
      EXPECT_EQ(wordof(now, w), want) << "word " << w;
    }
    EXPECT_EQ(coretest::readbytes(configfile()).size(), c.bytes) << "a file that was read is not rewritten";
  }
}

TEST_F(SettingsTest, MissingFileChangesNothing) {
  // 1 is not the default, which is 2, so a load that fell back to the defaults would be noticed.
  pointing_mode = 1;
  EXPECT_EQ(loadconfiguration(), -1);
  EXPECT_EQ(pointing_mode, 1);
  EXPECT_FALSE(std::filesystem::exists(configfile()));
}

TEST_F(SettingsTest, LockedViewAndOutlineEditingAreClearedOnLoad) {
  std::vector<std::uint8_t> image = encodeconfiguration();
  // 3 is within the range of pointing_mode and decodeconfiguration accepts it; the clearing to 0
  // belongs to loadconfiguration.
  storei32le(image.data() + 4 * 46, 3);
  storei32le(image.data() + 4 * 23, 1);
  coretest::writebytes(configfile(), image);
  ASSERT_EQ(loadconfiguration(), 0);
  EXPECT_EQ(pointing_mode, 0);
  EXPECT_EQ(outline_edit_used, 0);
  // The clearing is aimed at the value 3: an ordinary mode such as 1 must come back as saved.
  storei32le(image.data() + 4 * 46, 1);
  coretest::writebytes(configfile(), image);
  ASSERT_EQ(loadconfiguration(), 0);
  EXPECT_EQ(pointing_mode, 1);
}

TEST_F(SettingsTest, EnumeratedAndBoundedWordsAreCheckedOnRead) {
  struct Case {
    int word;
    std::uint32_t value;
    bool applied;
  };
  const auto f32 = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  const auto lo = [](double v) { return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(v)); };
  const auto hi = [](double v) { return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(v) >> 32); };
  // Limits are tried on both sides where possible: word 50 takes 33 and refuses 34, word 141 takes
  // -500 and 500 and refuses 501. Negative numbers are written as their unsigned bit patterns, so
  // 0xFFFFFFFF in word 50 is -1 and below its range.
  const Case cases[] = {
      {50, 33, true},   {50, 34, false},        {50, 0xFFFFFFFF, false},  // observer body: 34 bodies
      {46, 3, true},    {46, 4, false},         {47, 5, true},            {47, 6, false},
      {51, 3, true},    {51, 4, false},         {125, 2, false},
      {141, 500, true}, {141, 0xFFFFFE0C, true} /* -500 */,  {141, 501, false},
      {141, 0x80000000, false},                 {142, 0xFFFFFE0B, false} /* -501 */,
      {143, 2, true},   {143, 3, false},        {149, 100, true},         {150, 101, false},
      {155, 0xFFFFFFFF, true} /* -1 */,         {155, 4, true},           {155, 5, false},
      {155, 0xFFFFFFFE, false},                 {156, 2, false},          {157, 4, true},
      {157, 0, false},  {157, 5, false},        {162, 0xFFFFFFC4, true} /* -60 */, {162, 100000, false},
      {153, f32(std::numeric_limits<float>::quiet_NaN()), false},       {154, f32(-0.5f), true},
      {9, 0x12345678, true},  // a plain switch is not checked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("word " + std::to_string(c.word) + " value " + std::to_string(c.value));
    // Each case starts from the defaults again, so a value accepted earlier cannot pass for the
    // old value of a later case.
    resetconfiguration();
    const std::vector<std::uint8_t> before = encodeconfiguration();
    std::vector<std::uint8_t> image(before);
    storeu32le(image.data() + 4 * c.word, c.value);
    // Decoding directly is needed here: loadconfiguration would turn an accepted pointing_mode of
    // 3 into 0.
    const Tconfigread read = decodeconfiguration(image.data(), image.size());
    EXPECT_EQ(wordof(encodeconfiguration(), c.word), c.applied ? c.value : wordof(before, c.word));
    EXPECT_EQ(read.rejected, c.applied ? std::vector<int>{} : std::vector<int>{c.word});
  }
  // Doubles: both halves are checked together; a value that is not finite or out of range keeps the old one.
  const struct {
    int word;
    double value;
    bool applied;
  } doubles[] = {{121, -86400.0, true},  {121, std::nan(""), false}, {123, -1.0, false},
                 {129, 92000.0, true},   {129, HUGE_VAL, false},     {131, -272.0, true},
                 {131, -273.0, false},   {139, 1.5, true},           {159, -1.0, false}};
  for (const auto& d : doubles) {
    SCOPED_TRACE("word " + std::to_string(d.word) + " value " + std::to_string(d.value));
    resetconfiguration();
    const std::vector<std::uint8_t> before = encodeconfiguration();
    std::vector<std::uint8_t> image(before);
    storeu32le(image.data() + 4 * d.word, lo(d.value));
    storeu32le(image.data() + 4 * d.word + 4, hi(d.value));
    decodeconfiguration(image.data(), image.size());
    const std::vector<std::uint8_t> after = encodeconfiguration();
    EXPECT_EQ(wordof(after, d.word), d.applied ? lo(d.value) : wordof(before, d.word));
    // Both halves must be taken or refused together. One new half beside one old half would form a
    // number that neither the file nor the program ever held.
    EXPECT_EQ(wordof(after, d.word + 1), d.applied ? hi(d.value) : wordof(before, d.word + 1));
  }
}

TEST_F(SettingsTest, RegistryWordsCanBeKeptByTheReset) {
  textlabel_colour = 0x123456;
  font_size = 3;
  pointing_mode = 0;
  // The argument keeps the registry words, while pointing_mode, which is not one of them, returns
  // to its default of 2. The plain reset below restores them all.
  resetconfiguration(true);
  EXPECT_EQ(textlabel_colour, 0x123456);
  EXPECT_EQ(font_size, 3);
  EXPECT_EQ(pointing_mode, 2);
  resetconfiguration();
  EXPECT_EQ(textlabel_colour, 0x00FFFFFF);
  EXPECT_EQ(font_size, 0);
}

TEST_F(SettingsTest, SaveCreatesTheFolderAndWritesTheWholeTable) {
  // The folder must be absent at this point, or the test would not show that saving creates it.
  ASSERT_FALSE(std::filesystem::exists(configfile().parent_path()));
  ASSERT_EQ(saveconfiguration(), 0);
  EXPECT_EQ(coretest::readbytes(configfile()), encodeconfiguration());
  // No temporary file may remain beside the finished one after a successful save.
  EXPECT_FALSE(std::filesystem::exists(configfile().string() + ".tmp"));
}

TEST_F(SettingsTest, FailedSaveKeepsTheOldFileAndShowsTheWriteMessage) {
  ASSERT_EQ(saveconfiguration(), 0);
  const std::vector<std::uint8_t> old = coretest::readbytes(configfile());
  // The disc is full: nothing can be written.
  show_stars = 0;
  {
    // 16 bytes are far fewer than the 704 of the table, so the save cannot complete. The block
    // ends the limit's lifetime before the checks.
    const coretest::Tfilesizelimit full(16);  // bytes
    EXPECT_EQ(saveconfigurationcommand(), -1);
  }
  // The old file must survive byte for byte, so a save may not write over it in place before the
  // new contents are complete.
  EXPECT_EQ(coretest::readbytes(configfile()), old);
  EXPECT_EQ(messages, "Errore durante la scrittura del file\n");
  EXPECT_EQ(show_stars, 0) << "the words in memory are unchanged";
}

}  // namespace
