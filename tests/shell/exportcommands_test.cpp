// The picture and film export commands and their size dialogs, on the chart of the build's data folder with a
// scripted prompter, a scripted file chooser, the dialogs answered as the user would, and slide-show scripts.
#include "shell/exportcommands.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/script.h"
#include "chart/frame/painter.h"
#include "chart/startup/loader.h"
#include "chart/view/clock.h"
#include "chart/view/display.h"
#include "core/base/bytes.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "widgets/windowservices.h"
#include "shell/media.h"
#include "shell/preferences.h"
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
class Tscriptedchooser : public Ttestchooser {
 public:
  std::vector<Tfilechoice> files;
  std::vector<Tfilerequest> asked;
  bool choosefile(const Tfilerequest& request, QWidget*, Tfilechoice& choice) override {
    asked.push_back(request);
    if (files.empty()) return false;
    choice = files.front();
    files.erase(files.begin());
    return true;
  }
};

// Answers the modal dialogs of the commands (the size dialogs, the compression) in the order they open, each
// with the next action; a dialog without an action left is cancelled and fails the test.
class Tdialoganswers {
 public:
  using Taction = std::function<void(THelpDialog&)>;
  Tdialoganswers() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<THelpDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible() || dialog == last_) return;
      last_ = dialog;
      titles.push_back(dialog->windowTitle().toStdString());
      if (actions.empty()) {
        ADD_FAILURE() << "unexpected dialog " << titles.back();
        dialog->click(idcancel);
        return;
      }
      const Taction action = std::move(actions.front());
      actions.pop_front();
      action(*dialog);
    });
    poll_.start(5);
  }
  std::deque<Taction> actions;
  std::vector<std::string> titles;

 private:
  QTimer poll_;
  QPointer<THelpDialog> last_;
};

// The answers: a size dialog with its values and OK, Cancel, the film's compression "Non compresso".
Tdialoganswers::Taction picturesize(int width, int height) {
  return [=](THelpDialog& d) {
    d.settext(101, QString::number(width));
    d.settext(102, QString::number(height));
    d.click(idok);
  };
}
Tdialoganswers::Taction filmsize(int width, int height, int fps) {
  return [=](THelpDialog& d) {
    d.settext(101, QString::number(width));
    d.settext(102, QString::number(height));
    d.settext(103, QString::number(fps));
    d.click(idok);
  };
}
void ok(THelpDialog& d) { d.click(idok); }
void cancel(THelpDialog& d) { d.click(idcancel); }
void uncompressed(THelpDialog& d) {
  d.select(301, 1);
  d.click(idok);
}

// A slide show of one slide (without a slide file) and `steps` steps: each step a wait for a key, so that a film
// of it has `steps` frames.
void waitingscript(int steps) {
  resetscript();
  scriptactions.push_back(TSingleAction{"NEWDIA \"\",Y,802"});
  for (int i = 1; i < steps; ++i) scriptactions.push_back(TSingleAction{"WAITKEY"});
}

// Sees every chart frame as the painter's telescope source (asked once per frame): counts them and runs the
// test's work at each.
class Tframewatch final : public Ttelescopesource {
 public:
  Tframewatch() : saved_(painterclients.telescope) { painterclients.telescope = this; }
  ~Tframewatch() { painterclients.telescope = saved_; }
  bool position(double&, double&) override {
    ++frames;
    if (atframe) atframe(frames);
    return false;
  }
  int frames = 0;
  std::function<void(int frame)> atframe;

 private:
  Ttelescopesource* saved_;
};

// "Annulla" of the film's progress window.
void clickannulla() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* progress = qobject_cast<TProgressWithAbort*>(w); progress && progress->isVisible())
      progress->click(idcancel);
}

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
    windowservices.setanswerer(&prompter);
    chooser.install(prompter);
    savedpreferences = preferences;
    scriptstate.folder = (user / "SCRIPT").string() + "/";
    resetscript();
  }
  void TearDown() override {
    windowservices.setanswerer(nullptr);
    resetscript();
    preferences = savedpreferences;
    avirecording = false;
  }
  Tscriptedprompter prompter;
  Tscriptedchooser chooser;
  Tdialoganswers dialogs;
  Tpreferences savedpreferences;
  fs::path out;
};

TEST_F(ExportCommands, PictureHasExactlyTheAskedSize) {
  dialogs.actions = {picturesize(203, 97)};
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
  EXPECT_EQ(dialogs.titles, std::vector<std::string>{"Creazione immagine"});
}

TEST_F(ExportCommands, ThePicturesFormatIsTheOneItsNameSays) {
  // The name typed, the filter chosen in the file dialog, the format written (by its first bytes) and the filter
  // the next dialog starts from.
  struct Tcase {
    const char* name;
    int filter;
    std::vector<std::uint8_t> magic;
    int remembered;
  } const cases[] = {
      {"cielo.png", 1, {0x89, 'P', 'N', 'G'}, 4},
      {"cielo.JPG", 4, {0xFF, 0xD8, 0xFF}, 1},
      {"cielo.jpeg", 2, {0xFF, 0xD8, 0xFF}, 1},
      {"cielo.bmp", 3, {'B', 'M'}, 2},
      {"cielo.v1", 4, {0x89, 'P', 'N', 'G'}, 4},  // a name that names no format: the filter's
      {"cielo", 2, {'B', 'M'}, 2},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.actions = {picturesize(40, 30)};
    chooser.files = {{(out / c.name).string(), c.filter}};
    exportimage(nullptr);
    const auto bytes = contents(out / c.name);
    ASSERT_GE(bytes.size(), c.magic.size());
    EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), bytes.begin()));
    EXPECT_EQ(preferences.imagefilter, c.remembered);
  }
  // A TGA has no signature: its header says an uncompressed true-colour picture of the asked size.
  dialogs.actions = {picturesize(40, 30)};
  chooser.files = {{(out / "cielo.tga").string(), 4}};
  exportimage(nullptr);
  const auto tga = contents(out / "cielo.tga");
  ASSERT_GT(tga.size(), 18u);
  EXPECT_EQ(tga[2], 2);
  EXPECT_EQ(tga[12] | tga[13] << 8, 40);
  EXPECT_EQ(tga[14] | tga[15] << 8, 30);
}

TEST_F(ExportCommands, PictureThatCannotBeWrittenIsReported) {
  dialogs.actions = {ok};
  chooser.files.push_back({(out / "no" / "sky.png").string(), 4});
  prompter.answers.push_back(Tanswer::ok);
  exportimage(nullptr);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, "Impossibile creare il file");
  EXPECT_EQ(prompter.asked[0].caption, "Errore");
  EXPECT_FALSE(fs::exists(out / "no"));
}

// A picture, a window's TGA or a film aimed at a name that is refused for what stands under it is told once,
// in the words that say why, and what stands there is left as it was.
TEST_F(ExportCommands, ARefusedNameIsToldOnceSayingWhy) {
  struct Texport {
    const char* what;
    const char* name;
    std::function<void()> run;
  } exports[] = {
      {"picture", "sky.png",
       [&] {
         dialogs.actions = {picturesize(64, 48)};
         exportimage(nullptr);
       }},
      {"TGA of the window", "window.tga", [] { quicktga(nullptr, 64, 48); }},
      {"film", "film.avi",
       [&] {
         waitingscript(2);
         dialogs.actions = {filmsize(64, 48, 10), uncompressed};
         exportfilm(nullptr);
       }},
  };
  struct Tunder {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string told;
  } unders[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "non \xE8 un file normale dell'utente"},
      {"a dangling link", [&](const fs::path& p) { fs::create_symlink(out / "nowhere" / "none", p); },
       "non \xE8 un file normale dell'utente"},
      {"a read-only file",
       [](const fs::path& p) {
         std::ofstream(p) << "old";
         fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "File di sola lettura: "},
  };
  for (const Texport& e : exports) {
    for (const Tunder& under : unders) {
      SCOPED_TRACE(std::string(e.what) + " over " + under.what);
      const fs::path target = out / e.name;
      fs::remove(target);
      under.make(target);
      const fs::file_status before = fs::symlink_status(target);
      platform::resetfilenotices();
      prompter.asked.clear();
      prompter.answers = {Tanswer::ok, Tanswer::ok, Tanswer::ok};
      chooser.files = {{target.string(), 4}};
      e.run();
      ASSERT_EQ(prompter.asked.size(), 1u) << (prompter.asked.empty() ? "nothing told" : prompter.asked.back().text);
      EXPECT_NE(prompter.asked[0].text.find(under.told), std::string::npos) << prompter.asked[0].text;
      EXPECT_EQ(fs::symlink_status(target).type(), before.type());
      if (fs::is_regular_file(fs::symlink_status(target))) {
        EXPECT_EQ(contents(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
      }
    }
  }
}

TEST_F(ExportCommands, FilmOfThreeStepsHasThreeKeyFramesWithBlackEdges) {
  waitingscript(3);
  dialogs.actions = {filmsize(64, 48, 10), uncompressed};
  chooser.files.push_back({(out / "film.avi").string(), 1});
  Tframewatch watch;
  exportfilm(nullptr);
  EXPECT_EQ(dialogs.titles, (std::vector<std::string>{"Creazione filmato AVI", "Compressione video"}));
  EXPECT_EQ(watch.frames, 3);
  EXPECT_FALSE(scriptstate.running);
  const auto b = contents(out / "film.avi");
  ASSERT_GT(b.size(), 1000u);
  const std::string_view avihtag = "avih";
  const auto avih = std::search(b.begin(), b.end(), avihtag.begin(), avihtag.end()) - b.begin() + 8;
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

// The main window is minimised while the film is written and comes back as it was: a maximised window maximised
// again (shown "normal" it took the whole screen as its own size, its title bar above the screen's top edge), a
// window of its own size at its size.
TEST_F(ExportCommands, TheWindowComesBackAsItWasAfterTheFilm) {
  for (const bool maximised : {true, false}) {
    SCOPED_TRACE(maximised ? "maximised" : "normal");
    waitingscript(3);
    dialogs.actions = {filmsize(64, 48, 10), uncompressed};
    QWidget frame;
    QWidget* view = new QWidget(&frame);
    frame.setGeometry(40, 60, 320, 240);
    if (maximised)
      frame.showMaximized();
    else
      frame.show();
    QApplication::processEvents();
    const QRect before = frame.geometry();
    chooser.files.push_back({(out / (maximised ? "max.avi" : "normal.avi")).string(), 1});
    exportfilm(view);
    QApplication::processEvents();
    EXPECT_EQ(frame.isMaximized(), maximised);
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_EQ(frame.geometry(), before);
  }
}

TEST_F(ExportCommands, AnnullaInTheProgressWindowStopsTheFilmAndKeepsItsFrames) {
  waitingscript(50);
  // The user presses "Annulla" while the second frame is being drawn.
  Tframewatch watch;
  watch.atframe = [](int frame) {
    if (frame == 2) clickannulla();
  };
  dialogs.actions = {filmsize(64, 48, 10), ok};
  chooser.files.push_back({(out / "short.avi").string(), 1});
  exportfilm(nullptr);
  EXPECT_FALSE(scriptstate.running) << "the script was stopped";
  EXPECT_EQ(watch.frames, 2);
  const auto b = contents(out / "short.avi");
  ASSERT_GT(b.size(), 1000u);
  const std::string_view avihtag = "avih";
  const auto avih = std::search(b.begin(), b.end(), avihtag.begin(), avihtag.end()) - b.begin() + 8;
  EXPECT_EQ(loadu32le(&b[avih + 16]), 2u) << "the frames written before Annulla stay in the film";
}

// The frames of a film as ffprobe counts them by decoding it; -1 when ffprobe could not read it.
int ffprobeframes(const fs::path& film) {
  const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=nb_read_frames -of csv=p=0 '" + film.string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  return read && status == 0 ? std::atoi(line) : -1;
}

// A film holds every frame of its timed actions, as the screen shows them for their length: a slide with a
// movie of 3 s and a pause of 3 s makes 6 s of film at 25 frames per second, with at most a frame more for the
// slide itself and for the start of each timed action.
TEST_F(ExportCommands, AFilmHoldsEveryFrameOfItsMovieAndItsPause) {
  if (std::system("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe is not installed";
  scriptactions = {TSingleAction{"NEWDIA \"\",Y,802"},
                   TSingleAction{"MOVIE CONT,10 min,0,3 s,SIMTIME,PRESERVECALLOUTS,SINGLE"},
                   TSingleAction{"PAUSE 3 s"}};
  dialogs.actions = {filmsize(64, 48, 25), uncompressed};
  chooser.files.push_back({(out / "timed.avi").string(), 1});
  exportfilm(nullptr);
  EXPECT_FALSE(scriptstate.running);
  constexpr int seconds = 6, fps = 25;
  const int frames = ffprobeframes(out / "timed.avi");
  EXPECT_GE(frames, seconds * fps);
  EXPECT_LE(frames, seconds * fps + 3);
}

// ---- The film's clock --------------------------------------------------------------------------------------------

// The window's pacing timer, counted.
struct Tcountingwindow : Tclockwindow {
  int timers = 0;
  bool starttimer(std::int64_t) override { return ++timers, true; }
  void killtimer() override {}
  void interpolationended() override {}
};

// Films of a slide show of key waits while the clock animates, the simulation clock as the program wires it: the
// Julian date each written frame shows, while the computer's clock last moved the chart 5 s before the film, so
// that a film read from it would show the jump.
class FilmClock : public ExportCommands {
 protected:
  void SetUp() override {
    ExportCommands::SetUp();
    if (IsSkipped()) return;
    installexportcommands();
    simulationclock.window = &window;
    // The clock has been running on the computer's time before the film.
    simulationclock.state.clockrestart = false;
    simulationclock.state.lastticks = platform::monotonicms() - 5000;
    savedjd = currentjd;
    currentjd = jd0;
    dialogs.actions = {filmsize(64, 48, 10), uncompressed};  // 100 ms per frame
    chooser.files.push_back({(out / "clock.avi").string(), 1});
    watch.atframe = [this](int) { shown.push_back((currentjd - jd0) * 86400.0); };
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
  Tframewatch watch;
  std::int64_t realticks = 0;
  Tcountingwindow window;
  double savedjd = 0;
  std::vector<double> shown;  // seconds after jd0 shown by each drawn frame
  // The film of one slide (without a slide file) that starts `movie`, a minute long, and then waits for a key
  // `waits` times: a frame for the slide, one as the movie starts and one for each wait, while the movie runs.
  void film(const std::string& movie, int waits) {
    scriptactions = {TSingleAction{"NEWDIA \"\",Y,802"}, TSingleAction{movie}};
    for (int i = 0; i < waits; ++i) scriptactions.push_back(TSingleAction{"WAITKEY"});
    exportfilm(nullptr);
  }
};

TEST_F(FilmClock, AMoviesFirstFrameTakesTheFilmsTimeNotTheComputers) {
  film("MOVIE CONT,10 s,0,0.3 s,SIMTIME,PRESERVECALLOUTS,SINGLE", 0);  // 10 simulated seconds per second
  // The slide's frame, then the movie's first: it takes the film's reference instead of jumping by the
  // computer's ticks (5 s since the clock's last step, 50 simulated seconds); then a frame every 100 ms of the
  // film, a simulated second each, to the movie's end.
  ASSERT_EQ(shown.size(), 5u) << ::testing::PrintToString(shown);
  const double want[] = {0, 0, 1, 2, 3};
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(shown[i], want[i], tol) << "frame " << i;
  EXPECT_FALSE(scriptstate.running);
  // Back on the computer's clock with an animation of its own: the next frame takes a new reference, a second
  // later time moves 10 s.
  const double after = (currentjd - jd0) * 86400.0;
  animating = 1;
  anim_mode = 1;
  anim_step = 10;
  realticks = platform::monotonicms();
  simulationclock.step(realticks);
  EXPECT_NEAR((currentjd - jd0) * 86400.0, after, tol) << "no jump between the film's time and the computer's";
  realticks += 1000;
  simulationclock.step(realticks);
  EXPECT_NEAR((currentjd - jd0) * 86400.0, after + 10.0, tol);
}

// A movie of fixed steps holds every frame of its length, 100 ms of the film each: its first step at once, the
// next ones one wait apart on the film's time, the frames between them drawn with the step they follow (none left
// to a timer of the computer's, which would leave the film without them).
TEST_F(FilmClock, EveryFrameOfAMovieOfStepsIsWrittenOnTheFilmsTime) {
  const struct {
    const char* name;
    const char* movie;
    std::vector<double> want;  // simulated seconds after jd0 of each drawn frame, the slide's first
  } cases[] = {
      {"a step every frame", "MOVIE STEP,1 min,0.1 s,0.3 s,SIMTIME,PRESERVECALLOUTS,SINGLE", {0, 60, 120, 180, 240}},
      {"a step every third frame", "MOVIE STEP,1 min,0.3 s,1 s,SIMTIME,PRESERVECALLOUTS,SINGLE",
       {0, 60, 60, 60, 120, 120, 120, 180, 180, 180, 240, 240}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    currentjd = jd0;
    dialogs.actions = {filmsize(64, 48, 10), uncompressed};
    chooser.files = {{(out / "steps.avi").string(), 1}};
    film(c.movie, 0);
    ASSERT_EQ(shown.size(), c.want.size()) << ::testing::PrintToString(shown);
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(shown[i], c.want[i], tol) << "frame " << i;
    EXPECT_EQ(window.timers, 0) << "no step waited on the computer's timer";
    EXPECT_FALSE(scriptstate.running);
  }
}

TEST_F(FilmClock, AnnullaStopsTheClockWithTheFilm) {
  watch.atframe = [this](int frame) {
    shown.push_back((currentjd - jd0) * 86400.0);
    if (frame == 2) clickannulla();
  };
  film("MOVIE STEP,1 min,0.1 s,5 s,SIMTIME,PRESERVECALLOUTS,SINGLE", 40);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FALSE(scriptstate.running);
  EXPECT_EQ(animating, 0);
}

TEST_F(FilmClock, CancelledFilmLeavesTheClock) {
  dialogs.actions = {cancel, filmsize(64, 48, 10)};
  film("MOVIE CONT,10 s,0,60 s,SIMTIME,PRESERVECALLOUTS,SINGLE", 3);
  chooser.files.clear();
  exportfilm(nullptr);  // the file chooser is cancelled
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(currentjd, jd0);
  EXPECT_EQ(dialogs.titles.size(), 2u);
}

TEST_F(ExportCommands, NoToAScriptQuestionExportsNothing) {
  // A slide with a sound and a jump back to itself.
  scriptactions = {TSingleAction{"NEWDIA \"\",Y,802"}, TSingleAction{"STARTSOUND tono.wav"}, TSingleAction{"WAITKEY"},
                   TSingleAction{"JUMP 1"}};
  Tframewatch watch;
  dialogs.actions = {filmsize(64, 48, 10)};
  // Yes to the jumps, No to the sounds.
  prompter.answers = {Tanswer::yes, Tanswer::no};
  exportfilm(nullptr);
  ASSERT_EQ(prompter.asked.size(), 2u);
  EXPECT_NE(prompter.asked[0].text.find("salti all'indietro"), std::string::npos);
  EXPECT_NE(prompter.asked[1].text.find("suoni"), std::string::npos);
  EXPECT_TRUE(chooser.asked.empty());
  EXPECT_EQ(watch.frames, 0);
  EXPECT_FALSE(scriptstate.running);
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
  const char* names[] = {"picture.jpg", "picture.bmp", "picture.tga", "picture.png"};
  for (int i = 0; i < 4; ++i) {
    dialogs.actions.push_back(picturesize(301, 157));
    chooser.files.push_back({std::string(folder) + "/" + names[i], i + 1});
    exportimage(nullptr);
  }
  EXPECT_TRUE(prompter.asked.empty());
}

}  // namespace
