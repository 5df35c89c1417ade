#include "core/base/uistrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The resource file's ids against the table's indexes, and the names the resource file gives.
TEST(UiStrings, IdsCountFrom40000AndNamesAreTheirTexts) {
  const struct {
    int id, index;
  } cases[] = {{40000, 0}, {40038, 38}, {43999, 3999}};
  for (const auto& c : cases) EXPECT_EQ(uitextofid(c.id).index, c.index) << c.id;
  EXPECT_STREQ(uistring(ui::longitudeeast), "E");
  EXPECT_STREQ(uistring(ui::sitelabellatitude), "Latitudine");
  EXPECT_STREQ(uistring(ui::constellationprepositions + 1), "nella ");
}

TEST(UiStrings, TextsByIdInWindows1252) {
  EXPECT_STREQ(uistring(uitextofid(40038)), "aC");
  EXPECT_STREQ(uistring(uitextofid(40210)), "Inserire il CD di Quilmar");
  EXPECT_STREQ(uistring(uitextofid(41580)), "Luned\xec");  // ì as one byte
  EXPECT_STREQ(uistring(uitextofid(43008)), "ora");
  EXPECT_STREQ(uistring(uitextofid(42840)), ", ");  // trailing blank kept
}

TEST(UiStrings, MissingIdsAreEmptyAndTheTableEndsAtTheEndMarker) {
  EXPECT_STREQ(uistring(uitextofid(40000)), "");
  EXPECT_STREQ(uistring(uitextofid(42801)), "");  // inside the range, no text
  EXPECT_STREQ(uistring(uitextofid(41499)), "Dom");  // after an empty id the numbers still hold
  EXPECT_EQ(uistringcount(), uitextofid(43999).index);
  EXPECT_STREQ(uistring(uitextofid(43999)), "");  // the marker is not part of the table
  EXPECT_STREQ(uistring(uitextofid(39999)), "");
  EXPECT_STREQ(uistring(uitextofid(140000)), "");
  EXPECT_EQ(uistringlength(uitextofid(39999)), 0u);
  EXPECT_EQ(uistringlength(uitextofid(140000)), 0u);
}

TEST(UiStrings, LoadingTwiceKeepsThePointers) {
  const char* before = uistring(uitextofid(40037));
  EXPECT_EQ(uistring(uitextofid(40037)), before);
}

TEST(UiStrings, FilterReturnsACopyAndLeavesTheSharedTextWhole) {
  // A text with '$' separators: the UI text of the time unit marker does not have one, so build the
  // check on a known text and on the empty one.
  const char* text = uistring(uitextofid(40210));
  const char* filtered = uistringfilter(uitextofid(40210));
  EXPECT_NE(text, filtered);
  EXPECT_STREQ(filtered, text);
  EXPECT_EQ(filtered[std::strlen(text) + 1], '\0');  // the list ends with an empty text
  EXPECT_EQ(uistringfilter(uitextofid(40210)), filtered);  // the same copy every time
  EXPECT_STREQ(uistring(uitextofid(40210)), "Inserire il CD di Quilmar");
}

}  // namespace
