// The search commands: the number range, leading digits, the asteroid list and the lock carried to the
// chosen asteroid; over the build's data folder, the SAO number and the star names found through the data
// folder's index files and name tables.
#include "shell/search.h"

#include <QApplication>
#include <QInputDialog>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "chart/view/camera.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "platform/platform.h"
#include "shell/dispatcher.h"
#include "shell/pointing.h"
#include "shell/skyview.h"
#include "testsupport.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <filesystem>

#include "chart/startup/loader.h"
#include "raster/framebuffer.h"
#include "sky/positions.h"
#include "sky/sectors.h"
#include "tests/chart/headless/headless.h"
#include "tests/core/testsupport.h"

namespace {

// The number is asked through the window services: answered with the number typed, the title and the owner
// recorded.
class Tnumberprompter : public Tscriptedprompter {
 public:
  std::string* typed = nullptr;
  std::vector<std::string>* titles = nullptr;
  std::vector<std::pair<std::string, int>> asks;  // prompt, most characters
  std::vector<QWidget*> owners;
  bool asktext(Ttextrequest& request, QWidget* owner) override {
    titles->push_back(request.title);
    asks.emplace_back(request.prompt, request.maxlength);
    owners.push_back(owner);
    request.text = *typed;
    return true;
  }
  std::vector<QWidget*> questionowners;
  Tanswer ask(const Tquestion& question, QWidget* owner) override {
    questionowners.push_back(owner);
    return Tscriptedprompter::ask(question, owner);
  }
};

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    testapplication();
    prompter.typed = &typed;
    prompter.titles = &titles;
    windowservices.setanswerer(&prompter);
    // The list dialogs the commands open are answered as the user would: the item chosen (none: Annulla).
    QObject::connect(&dialogs, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      titles.push_back(platform::utf8tocp1252(modal->windowTitle().toStdString()));
      if (auto* input = qobject_cast<QInputDialog*>(modal)) {
        ADD_FAILURE() << "a text dialog outside the window services: " << titles.back();
        input->reject();
        return;
      }
      auto* dialog = qobject_cast<QDialog*>(modal);
      auto* list = modal->findChild<QListWidget*>();
      ASSERT_TRUE(dialog && list);
      offered.clear();
      for (int i = 0; i < list->count(); ++i) offered.push_back(platform::utf8tocp1252(list->item(i)->text().toStdString()));
      const int k = choose ? choose(offered) : chosen;
      if (k < 0) {
        dialog->reject();
      } else {
        list->setCurrentRow(k);
        dialog->accept();
      }
    });
    dialogs.start(5);
    skycamera.view = identitymatrix;
    skycamera.position = T3dvector(0, 0, 0);
    aberrationvector = T3dvector(0, 0, 0);
    pointing_mode = 0;
  }
  void TearDown() override {
    dialogs.stop();
    windowservices.setanswerer(nullptr);
    asteroidlist.records.clear();
    pointing_mode = 0;
    locked_object = Object{};
    show_asteroids = 0;
  }
  Tnumberprompter prompter;
  QTimer dialogs;
  std::vector<std::string> titles;  // of the dialogs answered
  std::string typed;
  std::vector<std::string> offered;
  int chosen = -1;
  std::function<int(const std::vector<std::string>& items)> choose;  // when set, in place of `chosen`
};

TEST_F(Search, LeadingDigits) {
  EXPECT_EQ(leadingnumber("12345abc"), 12345);
  EXPECT_EQ(leadingnumber("abc"), 0);
  EXPECT_EQ(leadingnumber(""), 0);
  EXPECT_GT(leadingnumber("99999999999999999999"), saonumbermax);
}

TEST_F(Search, NumbersOutsideTheRangeAreRefusedWithTheRange) {
  QWidget frame;  // the main window, owner of what the sky view asks
  windowservices.mainwindow = &frame;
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
  EXPECT_EQ(titles, (std::vector<std::string>{"Stella SAO", "Stella SAO", "Stella SAO", "Stella PPM"}));
  // Each number was asked through the window services, owned by the sky view, in a field of 256 characters.
  ASSERT_EQ(prompter.asks.size(), 4u);
  for (std::size_t i = 0; i < prompter.asks.size(); ++i) {
    EXPECT_EQ(prompter.asks[i], (std::pair<std::string, int>{"Numero:", 256})) << i;
    EXPECT_EQ(prompter.owners[i], windowservices.owner(skyview)) << i;
  }
  // So is the message that refuses it.
  ASSERT_EQ(prompter.questionowners.size(), 4u);
  for (QWidget* owner : prompter.questionowners) EXPECT_EQ(owner, windowservices.owner(skyview));
  windowservices.mainwindow = nullptr;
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

// With the asteroids hidden (the default) the chosen one would not be drawn where the chart is centred: it is
// shown, as the find-object dialog shows the asteroid it finds, whether the asteroids and the body were shown or not.
TEST_F(Search, AsteroidChosenIsShownWhereTheChartIsCentred) {
  struct Tcase {
    const char* name;
    int asteroids, body;  // shown before
  } const cases[] = {{"asteroids hidden", 0, 0}, {"asteroids shown, body not", 1, 0}, {"both shown", 1, 1}};
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    asteroidlist.records.assign(2, Tminorbody{});
    asteroidlist.records[1].number = 1;
    std::strcpy(asteroidlist.records[1].name, "Ceres");
    asteroidlist.records[1].distance = 2.77;
    asteroidlist.records[1].eccentricity = 0.08;
    asteroidlist.records[1].shown = c.body;
    orbitmatrix(asteroidlist.records[1]);
    show_asteroids = c.asteroids;
    recompute_requested = 0;
    pointing_mode = 3;
    chosen = 1;
    searchasteroidcommand();
    EXPECT_EQ(show_asteroids, 1);
    EXPECT_EQ(asteroidlist.records[1].shown, 1);
    EXPECT_EQ(asteroidlist.records[0].shown, 0) << "the others stay as they were";
    EXPECT_NE(recompute_requested, 0);
    EXPECT_EQ(locked_object, Object::asteroid(1));
    EXPECT_TRUE(prompter.asked.empty());
  }
}

TEST_F(Search, CancelledListChangesNothing) {
  asteroidlist.records.assign(1, Tminorbody{});
  const T3x3matrix before = skycamera.view;
  chosen = -1;
  searchasteroidcommand();
  EXPECT_EQ(titles, std::vector<std::string>{"Asteroide"});
  for (int i = 0; i < 9; ++i) EXPECT_EQ(skycamera.view.m[i], before.m[i]);
}

// ---- Over the data folder of the build --------------------------------------------------------------------------

namespace fs = std::filesystem;

class SearchInData : public Search {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists(fs::path(QUILMAR_BIN_DIR) / "dati" / "sectors.hdr")) return;
    user = fs::temp_directory_path() / ("quilmar-searchdata-" + std::to_string(::getpid()));
    fs::remove_all(user);
    ASSERT_EQ(headless::start(headless::buildprogramfolder(), user.string()).exitcode, 0);
    started = true;
  }
  static void TearDownTestSuite() {
    if (!started) return;
    freeskyview();
    freesectorstore();
    freebackbuffer();
    platform::setprogramfolder("");
    fs::remove_all(user);
    started = false;
  }
  void SetUp() override {
    if (!started) QUILMAR_SKIP_UNLESS_DATA_REQUIRED("no sky data in the build");
    Search::SetUp();
    headless::Tscene scene;
    scene.width = 320, scene.height = 200;
    headless::set(scene);
    headless::frame();
  }
  // The angle (radians) between the view's centre and Betelgeuse's place (its J2000 catalogue place).
  static double fromBetelgeuse() {
    const double ra = (5 + 55 / 60.0 + 10.3 / 3600) * 15 * 3.14159265358979323846 / 180;
    const double dec = (7 + 24 / 60.0 + 25.4 / 3600) * 3.14159265358979323846 / 180;
    const T3dvector b(std::cos(dec) * std::cos(ra), std::sin(dec), std::cos(dec) * std::sin(ra));
    const T3dvector f(skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]);
    return std::atan2(length(b % f), b * f);
  }
  static inline bool started = false;
  static inline fs::path user;
};

// "Cerca stella SAO" with 113271 finds Betelgeuse through "dati\SAO.SCH".
TEST_F(SearchInData, SaoNumberFindsTheStar) {
  typed = "113271";
  searchnumbercommand(Tcommand::searchsao);
  EXPECT_TRUE(prompter.asked.empty()) << prompter.asked.front().text;
  EXPECT_LT(fromBetelgeuse(), 0.001);
}

// Without "dati\NAMES.LST" the name search lists the names of the star name tables and finds the one chosen.
TEST_F(SearchInData, NameListFromTheNameTables) {
  ASSERT_FALSE(fs::exists(fs::path(QUILMAR_BIN_DIR) / "dati" / "NAMES.LST"));
  choose = [](const std::vector<std::string>& items) {
    const auto it = std::find(items.begin(), items.end(), "Betelgeuse");
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
  };
  searchnamecommand();
  EXPECT_EQ(titles, std::vector<std::string>{"Stella"});
  ASSERT_FALSE(offered.empty());
  EXPECT_NE(std::find(offered.begin(), offered.end(), "Betelgeuse"), offered.end());
  EXPECT_TRUE(prompter.asked.empty());
  EXPECT_LT(fromBetelgeuse(), 0.001);
}

}  // namespace
