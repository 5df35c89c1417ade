// Shared set-up of the tools' window tests: the application object (offscreen platform), the sky model at a
// fixed instant over Milan (tests/core/skymodeltestsupport.h), fresh per-user folders, and the windows' hooks
// filled with recording answers.
#pragma once

#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

#include "chart/view/display.h"
#include "core/base/bytes.h"
#include "sky/marks.h"
#include "sky/objectrecords.h"
#include "sky/records.h"
#include "telescope/telescope.h"
#include "tests/core/skymodeltestsupport.h"
#include "tests/core/testsupport.h"
#include "tools/windows/objectinfowindow.h"
#include "tests/widgets/recordingchart.h"
#include "tests/widgets/scriptedanswerer.h"

namespace windowtest {

inline QApplication& app() {
  static int argc = 1;
  static char name[] = "toolswindows_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

constexpr double parsec = 3.085677580666308e16;

// A star known by its record copy alone (sector -1), at `distance` metres in the J2000 direction (degrees).
inline Object star(double ra, double dec, double distance, int magnitude, int colourindex = -10000) {
  Tstarrecord r;
  r.position = tofloat(polar_d(distance, ra * skytest::degree, dec * skytest::degree));
  r.magnitude = static_cast<std::int16_t>(magnitude);
  if (colourindex > -10000) {
    r.mask |= 1u << star_colourindex;
    r.colourindex = static_cast<std::int16_t>(colourindex);
  }
  Object o = Object::star(-1, 0);
  encodestarrecord(r, o.record);
  std::uint8_t pair[8];
  storei32le(pair, -1);
  storei32le(pair + 4, 0);
  o.record.insert(o.record.end(), pair, pair + 8);
  return o;
}

// The questions the windows asked, and the answers the test gives them (in order; Cancel when none is left).
using Tasked = Tscriptedanswerer::Tasked;

class WindowTest : public skytest::SkyModelTest {
 protected:
  void SetUp() override {
    app();
    SkyModelTest::SetUp();
    displaywords.reset();
    clearobjectmarks();
    objectwindowstate.reset();
    resettelescopestate();
    root = coretest::freshfolder("toolswindows", {"user"});
    setenv("XDG_DATA_HOME", (root / "user").c_str(), 1);
    frame(2460385.33333333);  // 2024 March 15, 20:00 UT
  }
  void TearDown() override {
    for (TStarDialog* w : openobjectdialogs()) delete w;
    objectwindowstate.reset();
    resettelescopestate();
    clearobjectmarks();
    std::filesystem::remove_all(root);
    SkyModelTest::TearDown();
  }
  std::filesystem::path root;
  Tscriptedanswerer answerer;
  Trecordingchart chart;
  std::vector<Tasked>& asked = answerer.asked;
  std::vector<Tanswer>& answers = answerer.answers;
};

}  // namespace windowtest
