// The picture and film export commands and their size dialogs, on the chart of the build's data folder with a
// scripted prompter, a scripted file chooser and a stand-in slide-show script.
#include "shell/exportcommands.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/frame/painter.h"
#include "chart/startup/loader.h"
#include "chart/view/clock.h"
#include "chart/view/display.h"
#include "core/base/bytes.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "shell/filechooser.h"
#include "shell/media.h"
#include "shell/preferences.h"
#include "shell/services.h"
#include "shell/skyview.h"
#include "widgets/progress.h"
#include "sky/sectors.h"
#include "tests/chart/chartdatatest.h"
#include "tests/chart/charttestsupport.h"
#include "tests/chart/headless/headless.h"
#include "tests/shell/testsupport.h"

namespace {

namespace fs = std::filesystem;

// Hands out the scripted files and records the requests.
class Tscriptedchooser : public Tfilechooser {
 public:
  std::vector<Tfilechoice> files;
  std::vector<Tfilerequest> asked;
  bool choose(const Tfilerequest& request, QWidget*, Tfilechoice& choice) override {
    asked.push_back(request);
    if (files.empty()) return false;
    choice = files.front();
    files.erase(files.begin());
    return true;
  }
};

// A slide-show script of `steps` steps without interpolations.
struct Tstandinscript {
  int steps = 3, left = 0, played = 0;
  void install() {
    services.runscript = [this] { left = steps; };
    services.scriptrunning = [this] { return left > 0; };
    services.playscript = [this] {
      ++played;
      return --left <= 0;
    };
    services.endscript = [this] { left = 0; };
    services.scriptduration = [this](int first, int) { return std::max(steps - first, 0); };
    services.scriptnextaction = [this] { return steps - left; };
    services.scriptinterpolating = [] { return false; };
  }
};

std::vector<std::uint8_t> contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ExportCommands : public charttest::ChartDataTest {
 protected:
  void SetUp() override {
    ChartDataTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    headless::useplotstars(true);
    headless::Tscene scene;
    scene.width = 320;
    scene.height = 200;
    headless::set(scene);
    out = user / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    setprompter(&prompter);
    setfilechooser(&chooser);
    savedpreferences = preferences;
  }
  void TearDown() override {
    setprompter(nullptr);
    setfilechooser(nullptr);
    exporthooks.reset();
    services = Tservices{};
    preferences = savedpreferences;
    avirecording = false;
  }
  Tscriptedprompter prompter;
  Tscriptedchooser chooser;
  Tpreferences savedpreferences;
  fs::path out;
};

TEST_F(ExportCommands, PictureHasExactlyTheAskedSize) {
  exporthooks.imagedialog = [](QWidget*) {
    preferences.imagexsize = 203;
    preferences.imageysize = 97;
    return idok;
  };
  chooser.files.push_back({(out / "sky.bmp").string(), 2});
  exportimage(nullptr);
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].filters, "File JPEG|*.jpg;*.jpeg|File BMP|*.bmp|File TGA|*.tga|File PNG|*.png|");
  EXPECT_EQ(chooser.asked[0].filterindex, 1) << "the preference's filter first";
  const auto b = contents(out / "sky.bmp");
  ASSERT_GT(b.size(), 54u);
  EXPECT_EQ(loadi32le(&b[18]), 203);
  EXPECT_EQ(std::abs(loadi32le(&b[22])), 97);
  EXPECT_EQ(preferences.imagefilter, 2) << "the chosen filter is remembered";
  EXPECT_FALSE(avirecording);
  EXPECT_EQ(resize_pending, 1) << "the sky view takes its own buffer back";
  EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(ExportCommands, PictureThatCannotBeWrittenIsReported) {
  exporthooks.imagedialog = [](QWidget*) { return idok; };
  chooser.files.push_back({(out / "no" / "sky.png").string(), 4});
  prompter.answers.push_back(Tanswer::ok);
  exportimage(nullptr);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, "Impossibile creare il file");
  EXPECT_EQ(prompter.asked[0].caption, "Errore");
  EXPECT_FALSE(fs::exists(out / "no"));
}

TEST_F(ExportCommands, FilmOfThreeStepsHasThreeKeyFramesWithBlackEdges) {
  Tstandinscript script;
  script.install();
  exporthooks.filmdialog = [](QWidget*) {
    preferences.avixsize = 64;
    preferences.aviysize = 48;
    preferences.aviframerate = 10;
    return idok;
  };
  exporthooks.choosecodec = [](QWidget*, Tavicompression& c) {
    c.codec = Tavicodec::dib;
    return true;
  };
  chooser.files.push_back({(out / "film.avi").string(), 1});
  exportfilm(nullptr);
  EXPECT_EQ(script.played, 3);
  const auto b = contents(out / "film.avi");
  ASSERT_GT(b.size(), 1000u);
  const auto avih = std::search(b.begin(), b.end(), "avih", "avih" + 4) - b.begin() + 8;
  EXPECT_EQ(loadu32le(&b[avih]), 100000u) << "10 frames per second";
  EXPECT_EQ(loadu32le(&b[avih + 16]), 3u);
  // The frames: 24-bit rows bottom-up; the two rightmost columns and the two bottom rows are black.
  const std::string tag = "00db";
  std::size_t frames = 0;
  for (auto at = std::search(b.begin(), b.end(), tag.begin(), tag.end()); at != b.end();
       at = std::search(at + 4, b.end(), tag.begin(), tag.end())) {
    const std::size_t p = static_cast<std::size_t>(at - b.begin());
    if (p + 8 + 64 * 48 * 3 > b.size() || loadu32le(&b[p + 4]) != 64u * 48u * 3u) continue;
    const std::uint8_t* f = &b[p + 8];
    int edge = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool bottom = y < 2, right = x >= 62;  // stored rows start with the bottom one
        const std::uint8_t* px = f + 3 * (y * 64 + x);
        if ((bottom || right) && (px[0] | px[1] | px[2])) ++edge;
      }
    EXPECT_EQ(edge, 0) << "frame " << frames;
    ++frames;
  }
  EXPECT_EQ(frames, 3u);
  EXPECT_FALSE(avirecording);
  EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(ExportCommands, AnnullaInTheProgressWindowStopsTheFilmAndKeepsItsFrames) {
  Tstandinscript script;
  script.steps = 50;
  script.install();
  // The user presses "Annulla" while the second frame is being prepared.
  services.playscript = [&script] {
    if (++script.played == 2) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<TProgressWithAbort*>(w); progress && progress->isVisible())
          progress->click(idcancel);
    }
    return --script.left <= 0;
  };
  exporthooks.filmdialog = [](QWidget*) {
    preferences.avixsize = 64;
    preferences.aviysize = 48;
    return idok;
  };
  exporthooks.choosecodec = [](QWidget*, Tavicompression&) { return true; };
  chooser.files.push_back({(out / "short.avi").string(), 1});
  exportfilm(nullptr);
  EXPECT_EQ(script.left, 0) << "the script was stopped";
  EXPECT_EQ(script.played, 2);
  const auto b = contents(out / "short.avi");
  ASSERT_GT(b.size(), 1000u);
  const auto avih = std::search(b.begin(), b.end(), "avih", "avih" + 4) - b.begin() + 8;
  EXPECT_EQ(loadu32le(&b[avih + 16]), 2u) << "the frames written before Annulla stay in the film";
}

// ---- The film's clock --------------------------------------------------------------------------------------------

// A film of the stand-in script with the simulation clock as the program wires it: the Julian date each
// written frame shows, while the computer's clock (the tick source) jumps 5 s at every reading, so that a
// film read from it would show it.
class FilmClock : public ExportCommands {
 protected:
  void SetUp() override {
    ExportCommands::SetUp();
    if (IsSkipped()) return;
    installexportcommands();
    simulationclock.hooks.ticks = [this] { return realticks += 5000; };
    simulationclock.hooks.starttimer = [this](std::int64_t) { return ++timers, true; };
    // The clock has been running on the computer's time before the film.
    simulationclock.state.clockrestart = false;
    simulationclock.state.lastticks = realticks = 123'456'789;
    savedjd = currentjd;
    currentjd = jd0;
    animating = 1;
    anim_mode = 1;
    anim_step = 10;  // 10 simulated seconds per second
    anim_wait = 0.1;
    exporthooks.filmdialog = [](QWidget*) {
      preferences.avixsize = 64;
      preferences.aviysize = 48;
      preferences.aviframerate = 10;  // 100 ms per frame
      return idok;
    };
    exporthooks.choosecodec = [](QWidget*, Tavicompression& c) {
      c.codec = Tavicodec::dib;
      return true;
    };
    chooser.files.push_back({(out / "clock.avi").string(), 1});
    script.install();
    services.paintsky = [this] {
      paintsky(nullptr);
      shown.push_back((currentjd - jd0) * 86400.0);
    };
  }
  void TearDown() override {
    animating = 0;
    anim_mode = 0;
    simulationclock = Tsimulationclock{};
    currentjd = savedjd;
    ExportCommands::TearDown();
  }
  static constexpr double jd0 = 2461000.5;
  static constexpr double tol = 1e-3;  // s; a Julian date near 2461000 resolves about 40 us
  Tstandinscript script;
  std::int64_t realticks = 0;
  int timers = 0;
  double savedjd = 0;
  std::vector<double> shown;  // seconds after jd0 shown by each painted frame
};

TEST_F(FilmClock, ContinuousMotionMovesOneFramePeriodPerFrame) {
  exportfilm(nullptr);
  // The first frame takes the film's reference instead of jumping by the computer's ticks; each later frame
  // is 100 ms of film time later: 1 simulated second.
  ASSERT_EQ(shown.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(shown[i], i * 1.0, tol) << "frame " << i;
  // Back on the computer's clock: the next frame takes a new reference, a second later time moves 10 s.
  const double after = shown.back();
  simulationclock.step();
  EXPECT_NEAR((currentjd - jd0) * 86400.0, after, tol) << "no jump between the film's time and the computer's";
  realticks += 1000 - 5000;
  simulationclock.step();
  EXPECT_NEAR((currentjd - jd0) * 86400.0, after + 10.0, tol);
}

TEST_F(FilmClock, FixedStepsOfOneFramePeriodMoveOneStepPerWrittenFrame) {
  anim_mode = 0;
  anim_step = 60;
  exportfilm(nullptr);
  ASSERT_EQ(shown.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(shown[i], (i + 1) * 60.0, tol) << "frame " << i;
  EXPECT_EQ(timers, 0) << "every step was due on the film's time";
}

TEST_F(FilmClock, FixedStepsLongerThanAFrameWaitOnTheFilmsTime) {
  anim_mode = 0;
  anim_step = 60;
  anim_wait = 0.25;  // a step every 2.5 frames of 100 ms
  script.steps = 6;
  exportfilm(nullptr);
  ASSERT_EQ(shown.size(), 6u);
  // Film times 0, 100, ... 500 ms: the first step at once, the next at 250 ms (frame 3), then at 500 ms.
  const double expected[6] = {60, 60, 60, 120, 120, 180};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(shown[i], expected[i], tol) << "frame " << i;
}

TEST_F(FilmClock, AnnullaStopsTheClockWithTheFilm) {
  anim_mode = 0;
  anim_step = 60;
  script.steps = 50;
  services.playscript = [this] {
    if (++script.played == 2) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<TProgressWithAbort*>(w); progress && progress->isVisible())
          progress->click(idcancel);
    }
    return --script.left <= 0;
  };
  exportfilm(nullptr);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NEAR((currentjd - jd0) * 86400.0, 120.0, tol) << "two frames written, two steps";
}

TEST_F(FilmClock, CancelledFilmLeavesTheClock) {
  exporthooks.filmdialog = [](QWidget*) { return idcancel; };
  exportfilm(nullptr);
  chooser.files.clear();
  exporthooks.filmdialog = [](QWidget*) { return idok; };
  exportfilm(nullptr);  // the file chooser is cancelled
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(currentjd, jd0);
}

TEST_F(ExportCommands, NoToAScriptQuestionExportsNothing) {
  Tstandinscript script;
  script.install();
  services.scripthasbackjumps = [](int) { return true; };
  services.scripthassounds = [](int) { return true; };
  exporthooks.filmdialog = [](QWidget*) { return idok; };
  // Yes to the jumps, No to the sounds.
  prompter.answers = {Tanswer::yes, Tanswer::no};
  exportfilm(nullptr);
  ASSERT_EQ(prompter.asked.size(), 2u);
  EXPECT_NE(prompter.asked[0].text.find("salti all'indietro"), std::string::npos);
  EXPECT_NE(prompter.asked[1].text.find("suoni"), std::string::npos);
  EXPECT_TRUE(chooser.asked.empty());
  EXPECT_EQ(script.played, 0);
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_FALSE(avirecording);
}

TEST_F(ExportCommands, CancelledSizeDialogLeavesThePreferences) {
  preferences.imagexsize = 512;
  preferences.imageysize = 384;
  {
    TIMGDialog dialog(nullptr);
    dialog.setupdialog();
    EXPECT_EQ(dialog.text(101), "512");
    dialog.settext(101, "10");
    dialog.settext(102, "10000");
    // The width's correction is taken, the height's is cancelled: the dialog is cancelled.
    prompter.answers = {Tanswer::ok, Tanswer::cancel};
    dialog.click(idok);
    EXPECT_EQ(dialog.result(), idcancel);
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_NE(prompter.asked[0].text.find("16 pixel"), std::string::npos);
    EXPECT_NE(prompter.asked[1].text.find("8192 pixel"), std::string::npos);
  }
  EXPECT_EQ(preferences.imagexsize, 512);
  EXPECT_EQ(preferences.imageysize, 384);
  {
    TIMGDialog dialog(nullptr);
    dialog.setupdialog();
    dialog.settext(101, "10");
    dialog.settext(102, "10000");
    prompter.answers = {Tanswer::ok, Tanswer::ok};
    dialog.click(idok);
    EXPECT_EQ(dialog.result(), idok);
  }
  EXPECT_EQ(preferences.imagexsize, 16);
  EXPECT_EQ(preferences.imageysize, 8192);
}

TEST_F(ExportCommands, FilmDialogCorrectsAndItsArrowsStayInRange) {
  TAVIDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.settext(101, "1001");
  dialog.settext(102, "4100");
  dialog.settext(103, "200");
  dialog.EvVScroll(0);
  EXPECT_EQ(dialog.text(103), "200");
  dialog.settext(103, "0");
  prompter.answers = {Tanswer::ok, Tanswer::ok, Tanswer::ok};
  dialog.click(idok);
  EXPECT_EQ(dialog.result(), idok);
  EXPECT_EQ(preferences.avixsize, 1000);
  EXPECT_EQ(preferences.aviysize, 4096);
  EXPECT_EQ(preferences.aviframerate, 1);
}

TEST(FilmProgress, PercentOfTheFramesWritten) {
  EXPECT_EQ(filmpercent(250, 250), 0);
  EXPECT_EQ(filmpercent(250, 125), 50);
  EXPECT_EQ(filmpercent(250, 0), 100);
  EXPECT_EQ(filmpercent(250, 3), 98);
  EXPECT_EQ(filmpercent(0, 0), 100);
  EXPECT_EQ(filmpercent(250, 400), 0);
}

// Writes the picture in the four formats for tests/shell/check_vector.py, which decodes them with Pillow and
// checks their size. Runs only when that script sets QUILMAR_READBACK_DIR.
TEST_F(ExportCommands, PicturesForIndependentReader) {
  const char* folder = std::getenv("QUILMAR_READBACK_DIR");
  if (!folder) GTEST_SKIP() << "run by tests/shell/check_vector.py";
  exporthooks.imagedialog = [](QWidget*) {
    preferences.imagexsize = 301;
    preferences.imageysize = 157;
    return idok;
  };
  const char* names[] = {"picture.jpg", "picture.bmp", "picture.tga", "picture.png"};
  for (int i = 0; i < 4; ++i) {
    chooser.files.push_back({std::string(folder) + "/" + names[i], i + 1});
    exportimage(nullptr);
  }
  EXPECT_TRUE(prompter.asked.empty());
}

}  // namespace
