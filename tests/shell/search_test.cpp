// The search commands: the number range, leading digits, the asteroid list and the lock carried to the
// chosen asteroid.
#include "shell/search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "chart/view/camera.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "shell/dispatcher.h"
#include "shell/pointing.h"
#include "shell/skyview.h"
#include "testsupport.h"

namespace {

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    testapplication();
    setprompter(&prompter);
    searchhooks.asknumber = [this](const std::string&, std::string& text) {
      text = typed;
      return true;
    };
    searchhooks.chooseitem = [this](const std::string&, const std::vector<std::string>& items) {
      offered = items;
      return chosen;
    };
    skycamera.view = identitymatrix;
    skycamera.position = T3dvector(0, 0, 0);
    aberrationvector = T3dvector(0, 0, 0);
    pointing_mode = 0;
  }
  void TearDown() override {
    setprompter(nullptr);
    searchhooks.reset();
    asteroidlist.records.clear();
    pointing_mode = 0;
    locked_object = Object{};
  }
  Tscriptedprompter prompter;
  std::string typed;
  std::vector<std::string> offered;
  int chosen = -1;
};

TEST_F(Search, LeadingDigits) {
  EXPECT_EQ(leadingnumber("12345abc"), 12345);
  EXPECT_EQ(leadingnumber("abc"), 0);
  EXPECT_EQ(leadingnumber(""), 0);
  EXPECT_GT(leadingnumber("99999999999999999999"), saonumbermax);
}

TEST_F(Search, NumbersOutsideTheRangeAreRefusedWithTheRange) {
  for (const char* text : {"0", "258998", "abc"}) {
    typed = text;
    prompter.answers = {Tanswer::ok};
    searchnumbercommand(Tcommand::searchsao);
    ASSERT_FALSE(prompter.asked.empty()) << text;
    EXPECT_EQ(prompter.asked.back().text, "Inserisci un intero compreso tra 1 e 258997") << text;
  }
  typed = "378911x";
  prompter.answers = {Tanswer::ok};
  searchnumbercommand(Tcommand::searchppm);
  EXPECT_EQ(prompter.asked.back().text, "Inserisci un intero compreso tra 1 e 378910");
}

TEST_F(Search, AsteroidChosenFromTheListCarriesTheLock) {
  asteroidlist.records.assign(2, Tminorbody{});
  asteroidlist.records[1].number = 4;
  std::strcpy(asteroidlist.records[1].name, "Vesta");
  asteroidlist.records[1].distance = 2.36;
  asteroidlist.records[1].eccentricity = 0.09;
  orbitmatrix(asteroidlist.records[1]);
  pointing_mode = 3;
  chosen = 1;
  searchasteroidcommand();
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[1], "    4 Vesta");
  EXPECT_EQ(locked_object, Object::asteroid(1));
  EXPECT_EQ(pointing_mode, 3);
}

TEST_F(Search, CancelledListChangesNothing) {
  asteroidlist.records.assign(1, Tminorbody{});
  const T3x3matrix before = skycamera.view;
  chosen = -1;
  searchasteroidcommand();
  for (int i = 0; i < 9; ++i) EXPECT_EQ(skycamera.view.m[i], before.m[i]);
}

}  // namespace
