// Input validators: keystroke tables, finished-text tables and their messages, through a real edit control.
#include "widgets/validators.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <memory>

#include "tests/widgets/widgettestsupport.h"

namespace {

// Types the characters one by one into an edit that owns the validator; returns the text it kept.
std::string typeinto(TInputValidator* validator, const char* keys) {
  // Qt needs the application object before the first widget is built, so this call has to come
  // before the edit.
  widgettest::app();
  TEdit edit;
  edit.setinputvalidator(validator);
  // The keys arrive one at a time, so the validator judges each intermediate text. A refused key
  // leaves the text as it was and the next key is tried on that: "12a3" goes "1", "12", "12",
  // "123".
  QTest::keyClicks(&edit, keys);
  return edit.text().toStdString();
}

// The kept text shows which key was refused. For -100..100, "-101" passes through "-", "-1" and
// "-10", and the last 1 is dropped because -101 is below the minimum.
TEST(RangeValidator, EveryIntermediateTextMustBeInRange) {
  const struct {
    long minimum, maximum;
    const char* typed;
    const char* kept;
  } cases[] = {
      {1, 9999, "12345", "1234"},  // a fifth digit is refused
      {1, 9999, "0", ""},          // 0 is outside 1..9999
      {-100, 100, "-", "-"},       // a lone minus converts to 0
      {-100, 100, "-101", "-10"},  // refused at its last digit
      {-100, 100, "+99", "+99"},
      {0, 3000, "-5", "5"},        // no minus sign when the minimum is not negative
      {0, 3000, "3001", "300"},
      {0, 999999, "12a3", "123"},  // letters never
      {0, 999999, " 1", "1"},      // nor blanks
      {-100, 100, "-27-3", "-27"},  // a sign only in front: "-27-3" would become -273 by deleting its second sign
      {0, 3000, "300+00", "3000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(typeinto(new TMyRangeValidator(c.minimum, c.maximum), c.typed), c.kept)
        << c.minimum << ".." << c.maximum << " typing " << c.typed;
}

TEST(RangeValidator, FinishedTextsAndTheSilentError) {
  // The catcher has to exist before error() is called: it records whatever message would be shown,
  // and here the list must stay empty.
  widgettest::Tmessages messages;
  const TMyRangeValidator v(1, 9999);
  EXPECT_FALSE(v.isvalid(""));  // converts to 0
  EXPECT_TRUE(v.isvalid("9999"));
  EXPECT_FALSE(v.isvalid("10000"));
  v.error(nullptr);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(RangeValidator, DeletingIsNeverRefused) {
  widgettest::app();
  TEdit edit;
  edit.setinputvalidator(new TMyRangeValidator(1000, 9999));
  // Set as a whole, because typing could not get there: the first digit alone, 1, is already below
  // 1000.
  edit.setText("1234");
  QTest::keyClick(&edit, Qt::Key_End);
  QTest::keyClick(&edit, Qt::Key_Backspace);  // 123 is out of range, but deleting passes
  EXPECT_EQ(edit.text(), "123");
  // Typing is still checked after the deletion; the 9 passes because 1239 is back in 1000..9999.
  QTest::keyClicks(&edit, "9");
  EXPECT_EQ(edit.text(), "1239");
}

// A refused character is skipped and the rest is still typed: "1,5" loses its comma and becomes
// "15", which passes as a number of its own within 0..25.
TEST(MvValidator, Keystrokes) {
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {
      {"13.5", "13.5"},  {"13.55", "13.5"},  // one decimal at most
      {"26", "2"},       {"25", "25"},       {"25.1", "25."},  // 0..25
      {".5", "5"},       {"1.2.", "1.2"},    // starts with a digit; one point
      {"1,5", "15"},     {"0.5", "0.5"},     {"12.", "12."},
  };
  for (const auto& c : cases) EXPECT_EQ(typeinto(new TMvValidator, c.typed), c.kept) << c.typed;
}

// The finished text is not checked for range or decimals: "99.99" passes here, though typing it
// would stop at the second 9. The empty text passes too.
TEST(MvValidator, FinishedTextsOnlyNeedItsCharacters) {
  const TMvValidator v;
  EXPECT_TRUE(v.isvalid(""));
  EXPECT_TRUE(v.isvalid("99.99"));
  EXPECT_FALSE(v.isvalid("1,5"));
}

// The three results are complete, incomplete (more characters could still make a match) and error
// (no continuation can). In the pictures # takes a digit, ? a letter, [] is optional, {} groups
// alternatives split by commas, * repeats, with a count if one follows, and ; makes the next
// character literal. So "*3#" is incomplete for "12" and an error for "1234".
TEST(PictureValidator, Matches) {
  const struct {
    const char* picture;
    const char* text;
    Tpicturematch want;
  } cases[] = {
      {"[*#]", "", Tpicturematch::complete},
      {"[*#]", "123456", Tpicturematch::complete},
      {"[*#]", "12a", Tpicturematch::error},
      {"[+,-][#]# [*#]#", "", Tpicturematch::incomplete},
      {"[+,-][#]# [*#]#", "+", Tpicturematch::incomplete},
      {"[+,-][#]# [*#]#", "+12", Tpicturematch::incomplete},
      {"[+,-][#]# [*#]#", "+12 ", Tpicturematch::incomplete},
      {"[+,-][#]# [*#]#", "+12 345", Tpicturematch::complete},
      {"[+,-][#]# [*#]#", "-5 1", Tpicturematch::complete},
      {"[+,-][#]# [*#]#", "123 4", Tpicturematch::error},  // at most two digits before the blank
      {"[+,-][#]# [*#]#", "1x", Tpicturematch::error},
      {"###-??", "12", Tpicturematch::incomplete},
      {"###-??", "123-ab", Tpicturematch::complete},
      {"###-??", "123-a1", Tpicturematch::error},
      {"*3#", "12", Tpicturematch::incomplete},
      {"*3#", "1234", Tpicturematch::error},
      {"{#,?}#", "a1", Tpicturematch::complete},
      {"&&", "ab", Tpicturematch::complete},
      {";#1", "#1", Tpicturematch::complete},
      {"*{*#}", "1234567890123456789012345678901234567890", Tpicturematch::complete},  // stays fast
  };
  for (const auto& c : cases)
    EXPECT_EQ(matchpicture(c.picture, c.text), c.want) << "picture " << c.picture << " text \"" << c.text << '"';
}

TEST(PictureValidator, KeystrokesMustStartAMatchAndTheFinishedTextMustBeWhole) {
  // The a and the x are dropped because no match starts with "+1a" or "+12 x"; the blank is kept
  // because "+12 " can still become a match.
  EXPECT_EQ(typeinto(new TMyPXPictureValidator("[+,-][#]# [*#]#", false), "+1a2 x3"), "+12 3");
  const TMyPXPictureValidator v("[+,-][#]# [*#]#", false);
  // Good enough while typing but not as a finished text: the picture wants at least one digit
  // after the blank.
  EXPECT_FALSE(v.isvalid("+12 "));
  EXPECT_TRUE(v.isvalid("+12 3"));
  widgettest::Tmessages messages;
  v.error(nullptr);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "Errore");
}

TEST(MessageValidators, FinishedTextsAndMessages) {
  // One catcher collects the messages of all four validators, so the indexes checked at the end
  // follow the order of the error() calls: time, length, year, spot.
  widgettest::Tmessages messages;
  const TTimeStringValidator time;
  EXPECT_TRUE(time.isvalidinput("x"));  // every keystroke passes
  EXPECT_TRUE(time.isvalid("1,5 h"));
  EXPECT_FALSE(time.isvalid("1 5 h"));
  time.error(nullptr);
  const TLengthStringValidator length;
  EXPECT_TRUE(length.isvalid("12 km"));
  EXPECT_FALSE(length.isvalid("12 furlong"));
  length.error(nullptr);
  const TYearRangeValidator year;
  EXPECT_TRUE(year.isvalid("-1000000"));
  EXPECT_TRUE(year.isvalid("1000000"));
  EXPECT_FALSE(year.isvalid("1000001"));
  EXPECT_TRUE(year.isvalid("abc"));  // no digits converts to 0
  EXPECT_FALSE(year.isvalid("99999999999999999999"));  // saturates, stays out of range
  year.error(nullptr);
  const TMyIntRangeValidator spot(0, 359, ui::redspot_error, ui::redspot_errorcaption);
  EXPECT_FALSE(spot.isvalid("360"));
  EXPECT_TRUE(spot.isvalid("12abc"));  // reads as 12
  spot.error(nullptr);
  ASSERT_EQ(messages.shown.size(), 4u);
  EXPECT_EQ(messages.shown[0].text, "Valore non riconosciuto");
  EXPECT_EQ(messages.shown[0].caption, "Errore");
  EXPECT_EQ(messages.shown[1].text, "Valore non riconosciuto");
  EXPECT_EQ(messages.shown[2].text, "L'anno deve essere compreso tra -1000000 e 1000000");
  EXPECT_EQ(messages.shown[3].text, "Inserire una longitudine compresa tra 0 e 359");
  EXPECT_EQ(messages.shown[3].caption, "Errore");
}

// Leading blanks are skipped, one sign is taken, and the digits are read up to the first other
// character. Without a digit right after the sign the result is 0, hence "- 5" gives 0. Numbers
// too large for a long stop at its limits.
TEST(LongConversion, LikeTheCLibrary) {
  EXPECT_EQ(longconversion("  -42xyz"), -42);
  EXPECT_EQ(longconversion("+7"), 7);
  EXPECT_EQ(longconversion("-"), 0);
  EXPECT_EQ(longconversion(""), 0);
  EXPECT_EQ(longconversion("- 5"), 0);
  EXPECT_EQ(longconversion("999999999999999999999999"), LONG_MAX);
  EXPECT_EQ(longconversion("-999999999999999999999999"), LONG_MIN);
}

}  // namespace
