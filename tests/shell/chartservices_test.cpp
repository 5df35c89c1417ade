// The chart behind the window: the painter's star question is asked after the frame, never inside it; the
// telescope marker follows the connected driver.
#include "shell/chartservices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "chart/frame/painter.h"
#include "chart/view/display.h"
#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "settings/windows/limitdialog.h"
#include "settings/windows/stardialog.h"
#include "telescope/ascomwrapper.h"
#include "telescope/chooser.h"
#include "telescope/simulator.h"
#include "telescope/telescope.h"
#include "widgets/trackbar.h"
#include "tests/chart/chartdatatest.h"
#include "tests/chart/headless/headless.h"
#include "shell/preferences.h"
#include "widgets/windowservices.h"
#include "shell/skyview.h"
#include "testsupport.h"

namespace {

TEST(ChartServices, StarQuestionComesAfterTheFrame) {
  Tscriptedprompter prompter;
  windowservices.setanswerer(&prompter);
  installchartservices();
  preferences.maxstars = 50000;
  for (Tanswer answer : {Tanswer::no, Tanswer::yes}) {
    star_mag_offset = 300;
    starprompt_armed = 0;
    view_dirty = 0;
    prompter.answers = {answer};
    prompter.asked.clear();
    // A frame raised the question: at the end of the window's paint it is queued, not asked.
    painterstate.starprompt_pending = 1;
    paintinprogress = true;
    afterchartframe();
    paintinprogress = false;
    EXPECT_EQ(painterstate.starprompt_pending, 0);
    EXPECT_TRUE(prompter.asked.empty());
    // After it, from the event loop.
    runafterframe();
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].caption, "Attenzione");
    EXPECT_EQ(prompter.asked[0].buttons, Tbuttons::yesno);
    EXPECT_NE(prompter.asked[0].text.find("pi\xF9 di 50000 stelle"), std::string::npos) << prompter.asked[0].text;
    if (answer == Tanswer::yes) {
      EXPECT_EQ(star_mag_offset, 0);
      EXPECT_EQ(starprompt_armed, 1);
      EXPECT_EQ(view_dirty, 1);
    } else {
      EXPECT_EQ(star_mag_offset, 300);
      EXPECT_EQ(starprompt_armed, 0);
      EXPECT_EQ(view_dirty, 0);
    }
  }
  star_mag_offset = 0;
  starprompt_armed = 1;
  windowservices.setanswerer(nullptr);
}

// "Sì" to the star question while the star settings are open: the dialog shows the default limit the chart
// returns to, as a dialog opened afterwards does.
TEST(ChartServices, TheOpenStarDialogFollowsTheYesOfTheStarQuestion) {
  Tscriptedprompter prompter;
  windowservices.setanswerer(&prompter);
  installchartservices();
  preferences.maxstars = 50000;
  star_mag_offset = 500;
  TMvDialog open(nullptr);
  open.setupdialog();
  const QString before = open.text(limitfieldid);
  prompter.answers = {Tanswer::yes};
  painterstate.starprompt_pending = 1;
  afterchartframe();
  runafterframe();
  ASSERT_EQ(prompter.asked.size(), 1u);
  ASSERT_EQ(star_mag_offset, 0);
  TMvDialog fresh(nullptr);
  fresh.setupdialog();
  EXPECT_NE(open.text(limitfieldid), before);
  EXPECT_EQ(open.text(limitfieldid), fresh.text(limitfieldid));
  EXPECT_EQ(open.control<TTrackBar>(limitsliderid)->GetPosition(), fresh.control<TTrackBar>(limitsliderid)->GetPosition());
  fresh.click(idcancel);
  open.click(idcancel);
  star_mag_offset = 0;
  starprompt_armed = 1;
  windowservices.setanswerer(nullptr);
}

// The simulated telescope connected as the control panel connects a driver, pointing at the middle of the
// view, its position read as the panel reads it: the chart started with the program's hooks draws the marker's
// circle there.
class TelescopeMarker : public charttest::ChartDataTest {
 protected:
  void TearDown() override {
    telescopestate.telescope.reset();
    telescopestate.telescopetype = -1;
    setchooserhook(nullptr);
    setregistrystore(nullptr);
    resetsimulatorstate();
  }
};

TEST_F(TelescopeMarker, TheConnectedTelescopeIsMarked) {
  installchartservices();
  headless::Tscene scene;
  scene.width = 640;
  scene.height = 400;
  headless::set(scene);
  headless::showstars(false);
  headless::frame();
  const auto without = headless::pixels();
  // The telescope at the direction of the view's centre (right ascension and declination of date).
  double ra = 0, dec = 0;
  screentoangles(ra, dec, 320, 200, equatormatrix);
  registerbuiltinautomationclasses();
  resetsimulatorstate();
  setregistrystore(std::make_unique<Tmemoryregistry>());
  setchooserhook([](const std::u16string&) { return chosen(simulatorprogid); });
  simulatorstate.ra = ra * 12 / 3.14159265358979323846;
  simulatorstate.dec = dec * 180 / 3.14159265358979323846;
  telescopestate.telescope = maketelescope(telescopetype_ascom);
  telescopestate.telescopetype = telescopetype_ascom;
  ASSERT_EQ(telescopestate.telescope->Open("COM1"), 1);
  // The control panel keeps the position it reads from the mount; the marker shows it.
  ASSERT_TRUE(telescopestate.telescope->GetPosition(&telescopestate.telescopera, &telescopestate.telescopedec));
  headless::frame();
  const auto with = headless::pixels();
  headless::showstars(true);
  ASSERT_EQ(with.size(), without.size());
  // Pixels changed on the marker's circle (radius 20) round the centre, and nowhere far from it.
  int near = 0, far = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * 640 + x) * 4;
      if (with[i] == without[i] && with[i + 1] == without[i + 1] && with[i + 2] == without[i + 2]) continue;
      const int d2 = (x - 320) * (x - 320) + (y - 200) * (y - 200);
      (d2 <= 24 * 24 ? near : far) += 1;
    }
  EXPECT_GT(near, 60);
  EXPECT_LT(far, 20);
  EXPECT_NEAR(telescopestate.telescopera, ra, 1e-6);
}

}  // namespace
