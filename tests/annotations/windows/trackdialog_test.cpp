// "Parametri traccia" offscreen, driven by control ids: the opening state from the chart's modes, the date rule,
// the spin arrows, the question before a change of frame deletes the tracks (and what a refusal keeps), and
// the refusals and the question of OK.
#include "tests/annotations/windows/testapplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotations/tracks.h"
#include "annotations/windows/trackdialog.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "widgets/spinarrows.h"
#include "widgets/uitext.h"
#include "widgets/windowservices.h"

namespace {

class TrackDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    trackstate.reset();
    windowservices.setanswerer(&answers);
    pointing_mode = 0;
    orientation_mode = 2;
    observer_absolute = 0;
  }
  void TearDown() override {
    trackstate.reset();
    windowservices.setanswerer(nullptr);
    pointing_mode = 0;
    orientation_mode = 1;
  }
  // Questions answered `answer`, notices and questions recorded.
  struct Tanswers : Tanswerer {
    std::vector<std::string> questions, notices;
    bool answer = true;
    Tanswer ask(const Tquestion& question, QWidget*) override {
      if (question.buttons == Tbuttons::ok) {
        notices.push_back(question.text);
        return Tanswer::ok;
      }
      questions.push_back(question.text);
      return answer ? Tanswer::yes : Tanswer::no;
    }
  } answers;
  std::vector<std::string>& questions = answers.questions;
  std::vector<std::string>& notices = answers.notices;
  bool& answer = answers.answer;
};

TEST_F(TrackDialog, OpensOnTheChartsFrameWithTheRememberedValues) {
  struct Tcase {
    int pointing, orientation, radio;
  };
  for (const Tcase c : {Tcase{0, 2, 701}, Tcase{1, 4, 702}, Tcase{0, 3, 703}, Tcase{2, 1, 704}, Tcase{3, 2, 705},
                        Tcase{3, 4, 706}, Tcase{3, 3, 707}, Tcase{3, 1, 708}}) {
    SCOPED_TRACE(c.radio);
    pointing_mode = c.pointing;
    orientation_mode = c.orientation;
    TTrackDialog dialog(nullptr);
    dialog.setupdialog();
    for (int id = 701; id <= 708; ++id) EXPECT_EQ(dialog.checkstate(id), id == c.radio ? 1 : 0) << id;
    // The object-fixed frames only while the chart is locked.
    for (int k = 4; k < TTrackDialog::referencecount; ++k)
      EXPECT_EQ(dialog.referencebutton(k)->isEnabled(), c.pointing == 3) << k;
  }
  TTrackDialog dialog(nullptr);
  dialog.setupdialog();
  EXPECT_EQ(dialog.text(101), "1 d");
  EXPECT_EQ(dialog.text(102), "30 d");
  EXPECT_EQ(dialog.text(103), "4");
}

TEST_F(TrackDialog, LocalHorizonIsNotOfferedToAnObserverAtAnAbsolutePosition) {
  observer_absolute = 1;
  pointing_mode = 3;
  TTrackDialog dialog(nullptr);
  dialog.setupdialog();
  EXPECT_FALSE(dialog.referencebutton(3)->isEnabled());  // the horizon
  EXPECT_FALSE(dialog.referencebutton(7)->isEnabled());  // the horizon, locked
  EXPECT_TRUE(dialog.referencebutton(4)->isEnabled());   // the ICRS, locked
}

TEST_F(TrackDialog, DateRuleChecksAndGreysTheBoxesBetween) {
  TTrackDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.click(203);  // month
  dialog.click(206);  // minutes
  for (int k = 1; k < TTrackDialog::labelcount; ++k) {  // year, month, day, hours, minutes, seconds
    SCOPED_TRACE(k);
    const bool between = k == 3 || k == 4;  // day and hours
    EXPECT_EQ(THelpDialog::checkstate(dialog.labelcheck(k)), (between || k == 2 || k == 5) ? 1 : 0);
    EXPECT_EQ(dialog.labelcheck(k)->isEnabled(), !between);
  }
}

TEST_F(TrackDialog, SpinArrowsStepTheTextsAndTheLabelInterval) {
  TTrackDialog dialog(nullptr);
  dialog.setupdialog();
  emit dialog.steparrows()->scrolled(0);
  EXPECT_EQ(dialog.text(101), "2 d");
  emit dialog.periodarrows()->scrolled(1);
  EXPECT_EQ(dialog.text(102), "20 d");
  // Negative periods are typed: the list has none, a step down from one gives the list's first entry.
  dialog.settext(102, "-5 d");
  emit dialog.periodarrows()->scrolled(1);
  EXPECT_EQ(dialog.text(102), "0 s");
  emit dialog.intervalarrows()->scrolled(0);
  EXPECT_EQ(dialog.text(103), "5");
  dialog.settext(103, "0");
  emit dialog.intervalarrows()->scrolled(1);
  EXPECT_EQ(dialog.text(103), "0");
  // Digits beyond any track's samples count as one more than the most samples a track has.
  for (const char* typed : {"2147483647", "99999999999999999999999"}) {
    dialog.settext(103, typed);
    emit dialog.intervalarrows()->scrolled(0);
    EXPECT_EQ(dialog.text(103).toStdString(), std::to_string(trackmaxsteps + 1)) << typed;
  }
  dialog.settext(103, "0");
  dialog.settext(102, "30 d");
  dialog.click(1);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(trackparameters.labelinterval, 0);
  EXPECT_EQ(trackparameters.steptext, "2 d");
}

TEST_F(TrackDialog, ChangingTheFrameAsksBeforeTheTracksGoAndARefusalKeepsThem) {
  tracks.resize(1);
  TTrackDialog dialog(nullptr);
  dialog.setupdialog();
  // Choosing the chart's own frame again asks nothing.
  dialog.click(701);
  EXPECT_TRUE(questions.empty());
  answer = false;
  dialog.click(703);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("Tracce basate su sistemi di riferimento diversi"), std::string::npos);
  EXPECT_EQ(tracks.size(), 1u);
  EXPECT_EQ(dialog.checkstate(701), 1);
  EXPECT_EQ(dialog.checkstate(703), 0);
  answer = true;
  dialog.click(703);
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_TRUE(tracks.empty());
  EXPECT_EQ(trackparameters.reference, 2);
  // Without tracks nothing is asked.
  dialog.click(704);
  EXPECT_EQ(questions.size(), 2u);
}

TEST_F(TrackDialog, OkRefusesZeroAndNegativeStepsAndTooManyAndAsksAboveAThousand) {
  struct Tcase {
    const char* step;
    const char* period;
    bool closes;
    int notices, questions;
  };
  const Tcase cases[] = {
      {"1 d", "30 d", true, 0, 0},      {"0 s", "30 d", false, 1, 0},   {"-1 d", "30 d", false, 1, 0},
      {"1 d", "20000 d", false, 1, 0},  {"1 d", "2000 d", true, 0, 1},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " / " + c.period);
    notices.clear();
    questions.clear();
    TTrackDialog dialog(nullptr);
    dialog.setupdialog();
    dialog.settext(101, c.step);
    dialog.settext(102, c.period);
    dialog.setResult(0);
    dialog.click(1);
    EXPECT_EQ(dialog.result() == 1, c.closes);
    EXPECT_EQ(static_cast<int>(notices.size()), c.notices);
    EXPECT_EQ(static_cast<int>(questions.size()), c.questions);
    if (c.questions) {
      EXPECT_NE(questions[0].find("2000 passi"), std::string::npos);
    }
  }
  EXPECT_EQ(trackparameters.steptext, "1 d");
  EXPECT_EQ(trackparameters.periodtext, "2000 d");
  EXPECT_EQ(trackparameters.steps, 2000);
}

TEST_F(TrackDialog, ConfirmTrackResetAsksOnlyWithTracks) {
  EXPECT_FALSE(confirmtrackreset(nullptr));
  EXPECT_TRUE(questions.empty());
  tracks.resize(2);
  answer = false;
  EXPECT_TRUE(confirmtrackreset(nullptr));
  answer = true;
  EXPECT_FALSE(confirmtrackreset(nullptr));
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(tracks.size(), 2u);  // it deletes nothing itself
}

TEST_F(TrackDialog, Picture) {
  TTrackDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.adjustSize();
  const QImage picture = dialog.grab().toImage();
  EXPECT_GT(picture.width(), 200);
  if (const char* out = std::getenv("QUILMAR_TRACKDIALOG_PNG")) picture.save(out);
}

}  // namespace
