// The chart behind the window: the painter's star question is asked after the frame, never inside it.
#include "shell/chartservices.h"

#include <gtest/gtest.h>

#include "chart/frame/painter.h"
#include "chart/view/display.h"
#include "shell/preferences.h"
#include "shell/prompter.h"
#include "shell/services.h"
#include "shell/skyview.h"
#include "testsupport.h"

namespace {

TEST(ChartServices, StarQuestionComesAfterTheFrame) {
  Tscriptedprompter prompter;
  setprompter(&prompter);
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
  services.reset();
  setprompter(nullptr);
}

}  // namespace
