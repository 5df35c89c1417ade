// The quick location pad, the animation dialog and the key step dialog driven by their control ids.
#include <QGroupBox>
#include <QPlainTextEdit>

#include <numbers>

#include "chart/frame/commands.h"
#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "settings/quicklocation.h"
#include "settings/windows/animationdialog.h"
#include "settings/windows/keysdialog.h"
#include "settings/windows/padglyphs.h"
#include "settings/windows/quicklocationpad.h"
#include "widgets/bitmaps.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"
#include "windowstestsupport.h"

namespace {

constexpr double deg = std::numbers::pi / 180;

using SmallWindows = WindowTest;

TEST_F(SmallWindows, ThePadsDeadZoneWritesNoSnapshot) {
  registerpadglyphs();
  int snapshots = 0;
  quicklocationstate.undosnapshot = [&] { ++snapshots; };
  observer_latitude = 45 * deg;
  TQuickLocation pad(nullptr);
  pad.setupdialog();
  pad.refresh();
  grabwindow(&pad, "quicklocation");
  EXPECT_TRUE(pad.positiontext().startsWith("Lat: ")) << pad.positiontext().toStdString();
  EXPECT_FALSE(pad.flightbuttonof()->isEnabled()) << "nothing is locked";
  pad.padclick(0.55f, 0.5f);
  EXPECT_EQ(snapshots, 0);
  EXPECT_EQ(observer_latitude, 45 * deg);
  pad.padclick(0.5f, 0.0f);  // the top arrow: north
  EXPECT_EQ(snapshots, 1);
  EXPECT_NEAR(observer_latitude, 45 * deg + 0.1, 1e-12);
  pad.refresh();
  EXPECT_TRUE(pad.positiontext().contains(fromcp1252(formatangle(observer_latitude, 0, 0))));
  pointing_mode = 3;
  pad.refresh();
  EXPECT_TRUE(pad.flightbuttonof()->isEnabled());
  // Its pictures are drawn by the program.
  for (int id : {6004, 6005, 6006, 6007, 6008, 6012, 6016, 2019, 2026, 2519}) EXPECT_TRUE(hasbitmap(id)) << id;
}

TEST_F(SmallWindows, AnimationStepSpinsAndModes) {
  anim_step_text = "1 s";
  anim_step = 1;
  anim_wait_text = "0 s";
  anim_wait = 0;
  anim_mode = 1;
  TAnimationDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "animation");
  EXPECT_EQ(dialog.text(801), "Ogni SECONDO il tempo della simulazione");
  EXPECT_FALSE(dialog.waitfield()->isVisibleTo(&dialog)) << "no wait for the continuous mode";
  dialog.spin(901, 0);
  EXPECT_EQ(dialog.text(101), "1.5 s");
  EXPECT_EQ(anim_step_text, "1.5 s");
  EXPECT_DOUBLE_EQ(anim_step, 1.5);
  dialog.click(701);
  EXPECT_EQ(anim_mode, 0);
  EXPECT_EQ(dialog.text(801), "Ogni PASSO il tempo della simulazione");
  EXPECT_TRUE(dialog.waitfield()->isVisibleTo(&dialog));
  dialog.spin(902, 1);
  EXPECT_EQ(dialog.text(102), "0 s") << "the wait list ends at 0 s";
  dialog.settext(101, "-2 h");
  EXPECT_DOUBLE_EQ(anim_step, -7200);
  dialog.click(201);
  EXPECT_EQ(anim_use_clock, 1);
  EXPECT_FALSE(dialog.stepfield()->isEnabled());
  dialog.click(idcancel);
  EXPECT_EQ(anim_mode, 1);
  EXPECT_EQ(anim_use_clock, 0);
  EXPECT_EQ(anim_step_text, "1 s");
  EXPECT_DOUBLE_EQ(anim_step, 1);
}

TEST_F(SmallWindows, AnimationOkTakesTheTexts) {
  TAnimationDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.settext(101, "5 min");
  dialog.settext(102, "2 s");
  dialog.click(idok);
  EXPECT_EQ(dialog.result(), idok);
  EXPECT_EQ(anim_step_text, "5 min");
  EXPECT_DOUBLE_EQ(anim_step, 300);
  EXPECT_DOUBLE_EQ(anim_wait, 2);
  // An unreadable step keeps the dialog open.
  TAnimationDialog bad(nullptr);
  bad.setupdialog();
  bad.settext(101, "presto");
  bad.click(idok);
  EXPECT_NE(bad.result(), idok);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, "Valore non riconosciuto");
}

TEST(StepLists, EndsAndNegation) {
  struct {
    const char* text;
    bool up;
    const char* expected;
  } const steps[] = {{"1 s", true, "1.5 s"},  {"50 y", true, "50 y"}, {"-1 s", true, "-0.7 s"},
                     {"0 s", false, "-0.1 s"}, {"-50 y", false, "-50 y"}, {"1.2 s", true, "1.5 s"},
                     {"1.2 s", false, "1 s"}};
  for (const auto& c : steps) {
    SCOPED_TRACE(c.text);
    anim_step_text = c.text;
    if (c.up)
      timestepup();
    else
      timestepdown();
    EXPECT_EQ(anim_step_text, c.expected);
  }
  struct {
    const char* text;
    double seconds;
  } const negations[] = {{"5 min", -300}, {"-5 min", 300}, {"+5 min", -300}, {" 5 min", -300}};
  for (const auto& c : negations) {
    SCOPED_TRACE(c.text);
    anim_step_text = c.text;
    anim_step = static_cast<double>(parsetimespan(c.text));
    timestepnegate();
    EXPECT_DOUBLE_EQ(anim_step, c.seconds);
    EXPECT_DOUBLE_EQ(static_cast<double>(parsetimespan(anim_step_text.c_str())), c.seconds) << anim_step_text;
  }
  anim_step_text = " 5 min";
  timestepnegate();
  EXPECT_EQ(anim_step_text, " -5 min") << "the sign goes after the blank";
  // Ctrl+keypad plus and minus with -1 h.
  anim_step_text = "-1 h";
  anim_step = -3600;
  animationfaster();
  EXPECT_EQ(anim_step_text, "-1.5 h");
  anim_step_text = "-1 h";
  anim_step = -3600;
  animationslower();
  EXPECT_EQ(anim_step_text, "-45 min");
  chartcommandstate.reset();
}

TEST_F(SmallWindows, KeyStepsSpinAndTheArrowFactor) {
  registerpadglyphs();
  TKeysDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "keys");
  EXPECT_EQ(dialog.checkstate(703), 1);
  EXPECT_EQ(dialog.checkstate(709), 1);
  EXPECT_EQ(dialog.checkstate(711), 1);
  EXPECT_EQ(dialog.text(101), "1");
  dialog.spin(901, 1);
  EXPECT_EQ(dialog.text(101), "1") << "never below 1";
  dialog.spin(902, 0);
  EXPECT_EQ(dialog.text(102), "2");
  dialog.click(713);
  dialog.click(idcancel);
  EXPECT_EQ(arrow_key_speed, 0) << "Cancel changes nothing";
  TKeysDialog again(nullptr);
  again.setupdialog();
  again.click(713);
  again.click(705);
  again.spin(902, 0);
  again.click(idok);
  EXPECT_EQ(arrow_key_speed, 2);
  EXPECT_EQ(keystepstate.firstchoice, 4);
  EXPECT_EQ(keystepstate.secondnumber, 2);
}

// The key caps' numbers belong to the pad's pictures alone: a picture another owner put under one is an error,
// never kept silently in the key's place.
TEST(PadPictures, AKeyCapNumberTakenBeforeIsAnError) {
  const auto registerafterforeign = [] {
    registerbitmap(keyuppicture, [] { return QImage(2, 2, QImage::Format_RGB32); });
    registerpadglyphs();
  };
#ifdef QT_NO_DEBUG
  testing::internal::CaptureStderr();
  registerafterforeign();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("picture 2019 is registered twice"), std::string::npos);
#else
  // A process of its own, where the pad's pictures are not registered yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(registerafterforeign(), "picture 2019 is registered twice");
#endif
}

// The spins' steps at the ends of their range: never below 1, and the largest int stays as it is (no wrap).
TEST_F(SmallWindows, KeyStepSpinsStopAtTheEndsOfTheirRange) {
  struct Case {
    int spin, code;
    const char* typed;
    const char* want;
  } cases[] = {
      {901, 0, "2147483647", "2147483647"},  // up at the largest int
      {902, 0, "2147483647", "2147483647"},
      {901, 0, "2147483646", "2147483647"},
      {901, 1, "2147483647", "2147483646"},  // down from it
      {902, 0, "99999999999", "2147483647"},  // typed beyond it: the largest
      {901, 1, "0", "1"},
      {902, 1, "1", "1"},
  };
  TKeysDialog dialog(nullptr);
  dialog.setupdialog();
  for (const Case& c : cases) {
    const int field = c.spin == 901 ? 101 : 102;
    dialog.settext(field, QString::fromLatin1(c.typed));
    dialog.spin(c.spin, c.code);
    EXPECT_EQ(dialog.text(field).toStdString(), c.want) << c.spin << " " << c.code << " from " << c.typed;
  }
}

// The time and magnitude steps and their repeat counts change no key: they sit in one box whose title says so;
// the arrows' speed, which the keys read, stands outside it.
TEST_F(SmallWindows, TheKeyStepValuesThatChangeNoKeySaySo) {
  TKeysDialog dialog(nullptr);
  dialog.setupdialog();
  QGroupBox* box = dialog.storedbox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->title().contains(QStringLiteral("non cambiano i tasti"))) << box->title().toStdString();
  for (int id : {701, 702, 703, 704, 705, 706, 707, 708, 709, 710, 101, 102, 901, 902})
    EXPECT_TRUE(box->isAncestorOf(dialog.control(id))) << id;
  for (int id : {711, 712, 713}) EXPECT_FALSE(box->isAncestorOf(dialog.control(id))) << id;
  // The steps the keys do take are named.
  EXPECT_TRUE(dialog.text(803).contains(QStringLiteral("passo dell'animazione"))) << dialog.text(803).toStdString();
  EXPECT_TRUE(dialog.text(803).contains(QStringLiteral("0.5"))) << dialog.text(803).toStdString();
}

}  // namespace
