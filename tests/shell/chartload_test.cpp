// The chart data loaded on a thread of their own while the window starts: the splash window's log holds the
// loader's steps and notes in their order, with the window's own steps where the window made them (after the
// configuration), each at the time it came; the actions wait for the chart's state meanwhile; the start's situations
// are loaded as soon as the thread comes to them, and the thread makes the back buffer for the view's expected size.
#include <QAction>
#include <QMainWindow>
#include <QRegularExpression>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "chart/startup/loader.h"
#include "core/base/uistrings.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "shell/chartservices.h"
#include "shell/commandservices.h"
#include "shell/dispatcher.h"
#include "shell/splash.h"
#include "tests/chart/chartdatatest.h"
#include "tests/shell/testsupport.h"

namespace {

// What the suite's start saw.
struct Tseen {
  std::vector<std::string> log;  // the start-up log's lines
  bool loadingafterstart = false;
  bool loadingafterfinish = true;
  bool actionuntouched = false;  // an action made while loading took no state
  bool actionchecked = false;    // and took it once the load was over
  bool situationbeforewindow = false;  // the situations were loaded as soon as the thread came to them
  bool backbuffermade = false;         // the thread made the back buffer for the view's expected size
  int steps = 0;
};
Tseen seen;
constexpr int expectedwidth = 320, expectedheight = 200;

class ChartLoad : public charttest::ChartDataTest {
 protected:
  static void SetUpTestSuite() {
    testapplication();
    installchartservices();
    installcommandservices();
    QTemporaryDir dir;
    const std::string logpath = dir.filePath(QStringLiteral("start.log")).toStdString();
    startsuitewith([&logpath] {
      auto* splash = new TStartupWindow("Quilmar\n", logpath, loadsplashglyphs());
      startupwindow = splash;
      Tchartload load;
      load.start();
      load.expectview(expectedwidth, expectedheight);
      seen.loadingafterstart = chartloading();
      load.waitconfigured();
      // The window's thread looks for the thread's question before it makes its window: answered as soon as the
      // thread has come to it, its steps still unreported.
      for (int tries = 0; tries < 60000 && !seen.situationbeforewindow; ++tries) {
        seen.situationbeforewindow = load.answersituation();
        if (!seen.situationbeforewindow) QThread::msleep(1);
      }
      splash->Step(uistring(ui::createmainwindow));
      // The menus made now take no state of the chart's until the load is over: the grid's item is not yet
      // a checkable one.
      QMainWindow frame;
      buildcommandmenus(&frame);
      QAction* action = commandaction(Tcommand::equatorialgrid);
      seen.actionuntouched = action && !action->isCheckable();
      Tloadresult result;
      result.exitcode = load.finish();
      seen.loadingafterfinish = chartloading();
      load.settle();
      seen.backbuffermade = ownbackbufferis(expectedwidth + 2, expectedheight + 2);
      refreshcommandactions();
      seen.actionchecked = action && action->isCheckable();
      seen.steps = splash->stepcount();
      delete splash;
      startupwindow = nullptr;
      return result;
    });
    std::ifstream in(logpath);
    for (std::string line; std::getline(in, line);) seen.log.push_back(line);
  }
  static void TearDownTestSuite() {
    removecommandservices();
    ChartDataTest::TearDownTestSuite();
  }
};

TEST_F(ChartLoad, TheLogHoldsTheLoadersStepsInOrderWithTheWindowsAfterTheConfiguration) {
  EXPECT_TRUE(seen.loadingafterstart);
  EXPECT_FALSE(seen.loadingafterfinish);
  EXPECT_TRUE(seen.actionuntouched);
  EXPECT_TRUE(seen.actionchecked);
  EXPECT_TRUE(seen.situationbeforewindow);
  EXPECT_TRUE(seen.backbuffermade);
  // Time and text by turns, steps and notes alike.
  const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"));
  ASSERT_EQ(seen.log.size() % 2, 0u);
  const std::string window = platform::cp1252toutf8(uistring(ui::createmainwindow));
  std::vector<std::string> steps;
  std::string previous;
  for (std::size_t k = 0; k < seen.log.size(); k += 2) {
    ASSERT_TRUE(time.match(QString::fromStdString(seen.log[k])).hasMatch()) << seen.log[k];
    // The loading thread's lines come with the times they were sent: never earlier than the one before them (the
    // window's own step, logged when the window made it, may come after the thread's next).
    if (seen.log[k + 1] != window) {
      EXPECT_GE(seen.log[k], previous) << seen.log[k + 1];
      previous = seen.log[k];
    }
    steps.push_back(seen.log[k + 1]);
  }
  // Every step the window counted, and the notes of the load (a data folder without a default situation has one).
  EXPECT_GE(static_cast<int>(steps.size()), seen.steps);
  const auto at = [&steps](const std::string& text) {
    return std::find(steps.begin(), steps.end(), text) - steps.begin();
  };
  const std::string cdroms = platform::cp1252toutf8(uistring(ui::start_cdroms));
  const std::string timescales = platform::cp1252toutf8(uistring(ui::start_timescales));
  ASSERT_LT(at(cdroms), static_cast<long>(steps.size()));
  EXPECT_EQ(at(window), at(cdroms) + 1);
  EXPECT_EQ(at(timescales), at(window) + 1);
  // Every step of the loader, each once, the last the end of the start.
  for (const Tuitext text :
       {ui::start_timescales, ui::start_sectors, ui::start_constellations, ui::start_bodyrenderer, ui::start_colours,
        ui::start_refraction, ui::start_grids, ui::start_spectral, ui::start_fonts, ui::start_time, ui::start_shapes,
        ui::start_bounds, ui::start_sprites, ui::start_imagememory, ui::start_corona, ui::start_comets, ui::start_flare,
        ui::start_skypalettes, ui::start_satellites, ui::start_sites, ui::start_situation, ui::start_done})
    EXPECT_EQ(std::count(steps.begin(), steps.end(), platform::cp1252toutf8(uistring(text))), 1) << text.index;
  EXPECT_EQ(steps.back(), platform::cp1252toutf8(uistring(ui::start_done)));
}

}  // namespace
