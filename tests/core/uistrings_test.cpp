#include "core/base/uistrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(UiStrings, TextsByIdInWindows1252) {
  EXPECT_STREQ(uistring(40038 - 40000), "aC");
  EXPECT_STREQ(uistring(40210 - 40000), "Inserire il CD di Quilmar");
  EXPECT_STREQ(uistring(41580 - 40000), "Luned\xec");  // ì as one byte
  EXPECT_STREQ(uistring(43008 - 40000), "ora");
  EXPECT_STREQ(uistring(42840 - 40000), ", ");  // trailing blank kept
}

TEST(UiStrings, MissingIdsAreEmptyAndTheTableEndsAtTheEndMarker) {
  EXPECT_STREQ(uistring(0), "");
  EXPECT_STREQ(uistring(42801 - 40000), "");  // inside the range, no text
  EXPECT_STREQ(uistring(41499 - 40000), "Dom");  // after an empty id the numbers still hold
  EXPECT_EQ(uistringcount(), 43999 - 40000);
  EXPECT_STREQ(uistring(43999 - 40000), "");  // the marker is not part of the table
  EXPECT_STREQ(uistring(-1), "");
  EXPECT_STREQ(uistring(100000), "");
}

TEST(UiStrings, LoadingTwiceKeepsThePointers) {
  const char* before = uistring(40037 - 40000);
  EXPECT_EQ(uistring(40037 - 40000), before);
}

TEST(UiStrings, FilterReturnsACopyAndLeavesTheSharedTextWhole) {
  // A text with '$' separators: the UI text of the time unit marker does not have one, so build the
  // check on a known text and on the empty one.
  const char* text = uistring(40210 - 40000);
  const char* filtered = uistringfilter(40210 - 40000);
  EXPECT_NE(text, filtered);
  EXPECT_STREQ(filtered, text);
  EXPECT_EQ(filtered[std::strlen(text) + 1], '\0');  // the list ends with an empty text
  EXPECT_EQ(uistringfilter(40210 - 40000), filtered);  // the same copy every time
  EXPECT_STREQ(uistring(40210 - 40000), "Inserire il CD di Quilmar");
}

}  // namespace
