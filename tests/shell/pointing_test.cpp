// Centring and pointing: the camera rows for every target (the degenerate up row too), the end of a lock,
// the horizon directions, WDS positions, and the lock and track popups.
#include "shell/pointing.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "chart/view/camera.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "core/solarsystem/artsat.h"
#include "platform/platform.h"
#include "shell/dispatcher.h"
#include "shell/lockpopups.h"
#include "shell/skyview.h"
#include "shell/undo.h"
#include "testsupport.h"
#include "tests/isselements.h"

namespace {

constexpr double pi = 3.14159265358979323846;

T3dvector row(int i) {
  const T3x3matrix& v = skycamera.view;
  return {v.m[3 * i], v.m[3 * i + 1], v.m[3 * i + 2]};
}

void expectorthonormal() {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(row(i) * row(i), 1.0, 1e-12) << i;
    for (int j = i + 1; j < 3; ++j) EXPECT_NEAR(row(i) * row(j), 0.0, 1e-12) << i << j;
  }
  // right = up x forward
  const T3dvector r = row(1) % row(2);
  EXPECT_NEAR(r * row(0), 1.0, 1e-12);
}

class Pointing : public ::testing::Test {
 protected:
  void SetUp() override {
    testapplication();
    skycamera.view = identitymatrix;
    skycamera.position = T3dvector(0, 0, 0);
    aberrationvector = T3dvector(0, 0, 0);
    pointing_mode = 0;
    pickmode = 0;
    refraction_on = 0;
    viewstate.reset();
    undoring.reset();
    installdispatcher();
  }
  void TearDown() override {
    closepickpopup();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    undoring.reset();
    removeundofolder();
    horizonmatrix = identitymatrix;
    equatormatrix = identitymatrix;
  }
  // The undo snapshots the commands took and kept (the ring's snapshots since the test began).
  static int snapshots() { return undoring.current; }
  Tuserfolders folders;
};

TEST_F(Pointing, AimKeepsTheRowsOrthonormalForEveryTarget) {
  const T3dvector targets[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0.3, -0.4, 0.5}, {1, 1e-12, 0}};
  for (const T3dvector& t : targets) {
    skycamera.view = identitymatrix;
    T3dvector d = t;
    normalize(d);
    aimcamera(d);
    expectorthonormal();
    EXPECT_NEAR(row(2) * d, 1.0, 1e-12);
  }
}

TEST_F(Pointing, AimTurnsAsLittleAsPossibleAboutTheViewAxis) {
  aimcamera(T3dvector(0, 1, 0));  // straight up: the right row stays
  EXPECT_NEAR(row(0).x, 1.0, 1e-12);
}

TEST_F(Pointing, AnglesEndALock) {
  pointing_mode = 3;
  locked_object = Object::body(4);
  equatormatrix = identitymatrix;
  centreonradec(pi / 2, 0.0);
  EXPECT_EQ(pointing_mode, 0);
  EXPECT_FALSE(locked_object.valid());
  // (cos 0 cos 90, sin 0, cos 0 sin 90) = (0, 0, 1) in the frame
  EXPECT_NEAR(row(2).z, 1.0, 1e-12);
}

TEST_F(Pointing, HorizonDirectionsAtZoomStepThree) {
  horizonmatrix = identitymatrix;
  struct Row {
    Tcommand id;
    double longitude;
  };
  for (const Row& r : {Row{Tcommand::lookatnorth, 0.0}, Row{Tcommand::lookateast, pi / 2},
                       Row{Tcommand::lookatsouth, pi}, Row{Tcommand::lookatwest, -pi / 2}}) {
    setzoomstep(200);
    menucommand(r.id);
    EXPECT_EQ(zoomstep, 3);
    const double altitude = std::asin(row(2).y);
    EXPECT_NEAR(altitude, 0.75 * chartview.hy, 1e-9) << commandid(r.id);
    EXPECT_NEAR(std::atan2(row(2).z, row(2).x), r.longitude == pi ? pi : r.longitude, 1e-9) << commandid(r.id);
  }
  EXPECT_EQ(snapshots(), 4);
}

// WDS 00057+4549 (the designation of a known pair): 0h 05.7m, +45 49'.
TEST_F(Pointing, WdsPositions) {
  double ra = 0, dec = 0;
  ASSERT_TRUE(wdsposition("WDS 00057+4549", ra, dec));
  EXPECT_NEAR(ra, (5.7 / 60.0) * pi / 12.0, 1e-12);
  EXPECT_NEAR(dec, (45 + 49 / 60.0) * pi / 180.0, 1e-12);
  ASSERT_TRUE(wdsposition("WDS 12345-0130", ra, dec));
  EXPECT_NEAR(dec, -(1 + 30 / 60.0) * pi / 180.0, 1e-12);
  EXPECT_FALSE(wdsposition("M 31", ra, dec));
  EXPECT_FALSE(wdsposition("WDS 12", ra, dec));
}

TEST_F(Pointing, QuickPointingByWdsAimsWithoutACatalogue) {
  Tscriptedprompter prompter;
  prompter.texts = {"WDS 06000+0000"};
  windowservices.setanswerer(&prompter);
  equatormatrix = identitymatrix;
  menucommand(Tcommand::quickpointing);
  EXPECT_EQ(snapshots(), 1);
  // 6h = 90 degrees: (0, 0, 1)
  EXPECT_NEAR(row(2).z, 1.0, 1e-12);
  windowservices.setanswerer(nullptr);
}

// Quick pointing by name or designation goes through the object search of the sky module: a body by its
// Italian name turns the camera to it; a text that names nothing gives "Oggetto non esistente nel database".
TEST_F(Pointing, QuickPointingFindsObjectsByNameAndSaysWhenNot) {
  Tscriptedprompter prompter;
  windowservices.setanswerer(&prompter);
  T3dvector* const saved = bodytable[bodyjupiter].position;
  T3dvector place(0.6e12, 0.8e12, 0);
  bodytable[bodyjupiter].position = &place;
  prompter.texts = {"giove"};
  menucommand(Tcommand::quickpointing);
  EXPECT_NEAR(row(2).x, 0.6, 1e-9);
  EXPECT_NEAR(row(2).y, 0.8, 1e-9);
  EXPECT_TRUE(prompter.asked.empty());
  bodytable[bodyjupiter].position = saved;

  prompter.texts = {"qqzz nessun oggetto"};
  minorbodylists.reset();  // empty lists taken as loaded: the data folder's tables stay unread
  asteroidlist.loaded = cometlist.loaded = true;
  prompter.answers = {Tanswer::ok};
  menucommand(Tcommand::quickpointing);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, uistring(ui::find_noobject));
  EXPECT_EQ(snapshots(), 1) << "the search that found nothing drops its snapshot";
  minorbodylists.reset();
  windowservices.setanswerer(nullptr);
}

// An artificial satellite whose elements are too far from the chart's date has no valid place: quick pointing
// leaves the view where it was and says why (a warning notice naming the satellite, not "Oggetto non esistente");
// with its elements of the day before, the view turns to it. The ISS's elements of 2018 January 20.
TEST_F(Pointing, QuickPointingAtASatelliteWithOutdatedElementsLeavesTheView) {
  ASSERT_NO_FATAL_FAILURE(loadisselements());
  Tscriptedprompter prompter;
  windowservices.setanswerer(&prompter);
  minorbodylists.reset();  // empty lists taken as loaded: the data folder's tables stay unread
  asteroidlist.loaded = cometlist.loaded = true;
  platform::setnoticequeue(true);
  platform::takenotices();
  struct Case {
    const char* name;
    double jdtt;
    bool moves;
  } const cases[] = {{"eight years on", 2461400.5, false}, {"the day after", 2458139.6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    currentjd = c.jdtt;
    skycamera.view = identitymatrix;
    undoring.reset();
    prompter.texts = {"ISS"};
    prompter.asked.clear();
    menucommand(Tcommand::quickpointing);
    const std::vector<platform::Tnotice> notices = platform::takenotices();
    EXPECT_TRUE(prompter.asked.empty()) << prompter.asked.front().text;
    if (c.moves) {
      EXPECT_LT(row(2).z, 0.999) << "the view turned";
      EXPECT_TRUE(notices.empty());
      EXPECT_EQ(snapshots(), 1);
    } else {
      EXPECT_EQ(row(2).z, 1.0) << "the view stays";
      EXPECT_EQ(snapshots(), 0) << "nothing to undo";
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].status, platform::Tnoticestatus::warning);
      EXPECT_NE(notices[0].text.find("Posizione di ISS (ZARYA) non valida"), std::string::npos) << notices[0].text;
    }
  }
  platform::setnoticequeue(false);
  minorbodylists.reset();
  freesatellites();
  windowservices.setanswerer(nullptr);
}

TEST_F(Pointing, LockCommandTwiceOpensThenClosesThePopupAndKeepsTheSnapshot) {
  menucommand(Tcommand::lockobject);
  EXPECT_EQ(pickmode, 1);
  ASSERT_NE(pickpopup(), nullptr);
  menucommand(Tcommand::trackobject);  // the lock popup is open: nothing
  EXPECT_EQ(pickmode, 1);
  menucommand(Tcommand::lockobject);
  EXPECT_EQ(pickmode, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(pickpopup(), nullptr);
  EXPECT_EQ(snapshots(), 2);
}

TEST_F(Pointing, CancelOnThePopupEndsThePickAndLeavesNoPointer) {
  menucommand(Tcommand::trackobject);
  ASSERT_EQ(pickmode, 2);
  QWidget* popup = pickpopup();
  ASSERT_NE(popup, nullptr);
  auto* cancel = popup->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  EXPECT_EQ(pickmode, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(pickpopup(), nullptr);
  // A new pick after the cancel opens a fresh popup.
  menucommand(Tcommand::trackobject);
  EXPECT_EQ(pickmode, 2);
  EXPECT_NE(pickpopup(), nullptr);
}

TEST_F(Pointing, EscapeClosesTheTrackPopupAndLeavesTheView) {
  menucommand(Tcommand::trackobject);
  const T3x3matrix before = skycamera.view;
  menucommand(Tcommand::keyescape);
  EXPECT_EQ(pickmode, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(skycamera.view.m[i], before.m[i]);
}

}  // namespace
