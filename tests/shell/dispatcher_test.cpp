// The command table: every command of the window reaches an action or is greyed with a reason; group
// questions; the enabler at the zoom ends; presentation mode; the menus built from the table.
#include "shell/dispatcher.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "annotations/script.h"
#include "annotations/windows/scriptwindows.h"
#include "chart/frame/commands.h"
#include "chart/frame/painter.h"
#include "chart/layers/backgroundimages.h"
#include "chart/layers/fovframes.h"
#include "chart/startup/chartstate.h"
#include "chart/startup/loader.h"
#include "chart/view/camera.h"
#include "chart/view/clock.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/base/datafiles.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/minorbodies.h"
#include "platform/platform.h"
#include "raster/rasterpoly.h"
#include "shell/commandservices.h"
#include "shell/exportcommands.h"
#include "shell/mainframe.h"
#include "shell/preferences.h"
#include "shell/printing.h"
#include "shell/search.h"
#include "shell/situation.h"
#include "shell/skyview.h"
#include "shell/undo.h"
#include "widgets/helpdialog.h"
#include "sky/sectors.h"
#include "testsupport.h"

namespace {

// Resets the undo ring, the display words and the view state, installs the dispatcher and lets
// `prompter` answer the questions. A test sets prompter.answers before it runs a command that
// asks. Other globals are set by the tests themselves, and those that would disturb later tests
// must be put back there.
class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    testapplication();
    undoring.reset();
    displaywords.reset();
    viewstate.reset();
    orientation_mode = 0;
    installdispatcher();
    windowservices.setanswerer(&prompter);
  }
  void TearDown() override {
    // The prompter is a member and goes with the fixture, so windowservices must not keep pointing
    // to it.
    windowservices.setanswerer(nullptr);
    displaywords.reset();
    undoring.reset();
    removeundofolder();
  }
  // The undo snapshots the commands took and kept (the ring's snapshots since the test began).
  static int snapshots() { return undoring.current; }
  // Keeps the test away from the real user's files: platform::userdatafolder() lies under
  // folders.root().
  Tuserfolders folders;
  Tscriptedprompter prompter;
};

// The ids of the window's commands: menus, keys, toolbar buttons and their popup items.
std::vector<int> windowcommandids() {
  std::vector<int> ids = {100, 101, 103, 1185, 2182, 2051, 2125, 2183, 2189, 2206, 2207, 2054, 2094,
                          2095, 2011, 2040, 2041, 2042, 2024, 2084, 2085, 2025, 2026, 2144, 2145, 2023, 2184, 2185,
                          2013, 2017, 2143, 2082, 2088, 2090, 2057, 2118, 2126, 2044, 2045, 2047, 2029, 2188, 2012,
                          2074, 2077, 2076, 2075, 2033, 2030, 2031, 2014, 2055, 2119, 2120, 2121, 2122, 2123, 2208,
                          2192, 2065, 2064, 2062, 2181, 2180, 2086, 2205, 2027, 2056, 2050, 2058, 2059, 2035, 2046,
                          2087, 2804, 2052, 2053, 2089, 1202, 1203, 1204, 1205, 1206, 1207, 2060, 2036, 2034, 2043,
                          2209, 2069, 2032, 2001, 2003, 2004, 2015, 2096, 2097, 2098, 2028, 2007, 2110, 2111, 2109,
                          2105, 2106, 2175, 2009, 2174, 2112, 2113, 2078, 2079, 2080, 2081, 2107, 2108, 2002, 2066,
                          2016, 2006, 2010, 2115, 2116, 2117, 2005, 2211, 2049, 2008, 2037, 2039, 2038, 2147, 2146,
                          2210, 2018, 2193, 2194, 2202, 2203, 2204, 2100, 2101, 2102, 2103, 2168, 2104, 2171, 2172,
                          2068, 2067, 2099, 2091, 2212, 2114, 2169, 2170, 2131, 2139, 2138, 2137, 2132, 2190, 2092,
                          2093, 2133, 2134, 2135, 2140, 2197, 2048, 2124, 2127, 2128, 2129, 2200, 2130, 2136, 2198,
                          2199, 2201, 1109, 1110, 2191, 1145, 1146, 1149, 1150, 1151, 2063, 2195,
                          2196, 2801, 2802, 2803, 9, 513, 102};
  // Adds two runs of ten ids, 2148 to 2157 and 2158 to 2167. In the second run 2159 is Ctrl+1,
  // which saves to qsit01.sit.
  for (int n = 0; n < 10; ++n) {
    ids.push_back(2148 + n);
    ids.push_back(2158 + n);
  }
  return ids;
}

// Checks the table both ways: its rows must be well formed and their ids unique, and the ids
// listed above must each have a row. A new command therefore has to be added to that list too, or
// a missing row for it goes unnoticed.
TEST_F(Dispatcher, EveryCommandHasItsFunction) {
  std::set<int> seen;
  for (const Tcommandrow& r : commandtable()) {
    const int id = commandid(r.id);
    // A row without a function is a separator. It leaves the loop here, before the checks on ids
    // and texts, which do not apply to it.
    if (!r.run) {
      EXPECT_EQ(r.id, Tcommand::none) << "a separator has no id";
      EXPECT_NE(r.menu, Tmenu::none) << "a separator sits in a menu";
      continue;
    }
    // Rows may have a function but no id. They share Tcommand::none, so they must stay out of the
    // uniqueness check.
    if (r.id != Tcommand::none) {
      EXPECT_TRUE(seen.insert(id).second) << "two rows for " << id;
    }
    // A menu text is a short item text: no program text, no bracket pairs, at most one mnemonic.
    const std::string text = r.text;
    EXPECT_EQ(text.find_first_of("(){};\""), std::string::npos) << id << ": " << text;
    EXPECT_EQ(text.find("  "), std::string::npos) << id << ": " << text;
    EXPECT_LE(text.size(), 48u) << id << ": " << text;
    EXPECT_LE(std::count(text.begin(), text.end(), '&'), 1) << id << ": " << text;
    // A row needs at least one of menu, key, text or id; with none of them nothing could lead to
    // its function.
    EXPECT_TRUE(r.menu != Tmenu::none || r.key != 0 || !text.empty() || r.id != Tcommand::none) << id;
  }
  for (int id : windowcommandids()) EXPECT_NE(commandrow(tocommand(id)), nullptr) << id << " has no row";
  // The settings no window shows have no command.
  EXPECT_EQ(commandrow(tocommand(2061)), nullptr);
}

// The film needs a script with actions; the picture no running script and no animation. The frame's file
// menu greys both items as the enabler says when it opens; the print items stay available.
TEST_F(Dispatcher, FilmAndPictureItemsFollowTheScriptAndTheAnimation) {
  auto* view = new TClientWindow;
  auto frame = std::make_unique<TDecoratedFrame2>(view);
  QAction* film = frame->commandaction(Tcommand::filmexport);
  QAction* picture = frame->commandaction(Tcommand::imageexport);
  QAction* print = frame->commandaction(Tcommand::print);
  ASSERT_TRUE(film && picture && print);
  QMenu* file = nullptr;
  // The menu is found through the film action itself, as the QMenu among the objects the action
  // was added to. This needs no knowledge of the menu's title or place in the bar.
  for (QObject* o : film->associatedObjects())
    if (auto* m = qobject_cast<QMenu*>(o)) file = m;
  ASSERT_NE(file, nullptr);
  int actions = 0;
  bool running = false;
  // The script in memory: `actions` slides, running or not.
  const auto setscript = [&] {
    scriptactions.assign(static_cast<std::size_t>(actions), TSingleAction{"NEWDIA, \"\", \"Diapositiva\", 802"});
    scriptstate.running = running;
  };
  struct Tcase {
    int actions;
    bool running;
    int animating;
    bool film, picture;
  };
  // The film follows the number of actions alone: with 2 of them it stays available while a script
  // runs or the animation goes. The picture ignores that number and needs `running` false and
  // `animating` 0, so {0, false, 0} allows the picture and not the film.
  for (const Tcase& c : {Tcase{0, false, 0, false, true}, Tcase{2, false, 0, true, true}, Tcase{2, true, 0, true, false},
                         Tcase{2, false, 1, true, false}, Tcase{0, false, 1, false, false}}) {
    actions = c.actions;
    running = c.running;
    setscript();
    animating = c.animating;
    // The items are brought up to date on this signal, so emitting it stands for opening the menu
    // without showing one.
    emit file->aboutToShow();
    EXPECT_EQ(film->isEnabled(), c.film) << c.actions << c.running << c.animating;
    EXPECT_EQ(picture->isEnabled(), c.picture) << c.actions << c.running << c.animating;
    EXPECT_EQ(querycommand(Tcommand::filmexport).enabled, c.film);
    EXPECT_TRUE(print->isEnabled());
  }
  // After a command the items follow without the menu being opened.
  actions = 0;
  running = false;
  setscript();
  animating = 0;
  // The command is just the occasion. The script and the animation were changed by hand above, and
  // the items must be right by the time menucommand() returns.
  menucommand(tocommand(2125));  // "Finestre di dialogo semplificate"
  EXPECT_FALSE(film->isEnabled());
  EXPECT_TRUE(picture->isEnabled());
  menucommand(tocommand(2125));
  animating = 0;
  resetscript();
}

// Covers an option whose group is off: the command asks whether to switch the group on, and the
// answer decides how the option's bit is handled.
TEST_F(Dispatcher, GroupOptionNoTogglesYesSwitchesTheGroupOn) {
  show_planets = 0;
  orbit_flags = 0;
  prompter.answers = {Tanswer::no};
  menucommand(Tcommand::satelliteorbits);  // "Orbite satelliti"
  // No switches the option alone: orbit_flags goes from 0 to 2 and the planets stay hidden.
  EXPECT_EQ(orbit_flags, 2);
  EXPECT_EQ(show_planets, 0);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, "Attivare la visualizzazione dei pianeti?");
  // The planets are still off, so the question comes again. Bit 2 is already set, and inverting it
  // now would give 0.
  prompter.answers = {Tanswer::yes};
  menucommand(Tcommand::satelliteorbits);
  EXPECT_EQ(orbit_flags, 2);  // set on Yes, not inverted
  EXPECT_EQ(show_planets, 1);
  // Both commands took a snapshot, whichever answer was given.
  EXPECT_EQ(snapshots(), 2);
}

TEST_F(Dispatcher, ItalianConstellationNamesTwice) {
  // With the group already on there is nothing to ask, so no answer is scripted. The names go from
  // 0 to 3 and back to 0.
  show_constellations = 1;
  constellation_names = 0;
  menucommand(Tcommand::constellationnamesfull);
  EXPECT_EQ(constellation_names, 3);
  menucommand(Tcommand::constellationnamesfull);
  EXPECT_EQ(constellation_names, 0);
  EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(Dispatcher, FieldSetsLoadAlwaysAndSaveOnlyWithFrames) {
  fieldsofview.reset();
  EXPECT_TRUE(querycommand(tocommand(2206)).enabled);
  EXPECT_FALSE(querycommand(tocommand(2207)).enabled);
  // A single frame is enough to make saving possible. Loading was available with the list empty.
  fieldsofview.frames.push_back(Tfield(fieldshape_circle, fieldmode_sky, 0.01, 0, 0, nullptr, T3fvector(0, 0, 1)));
  EXPECT_TRUE(querycommand(tocommand(2207)).enabled);
  // The fields are a global that SetUp does not reset, so the frame must not be left for later
  // tests.
  fieldsofview.reset();
}

TEST_F(Dispatcher, HorizonGraduationAsksForTheHorizonWhenItIsOff) {
  show_horizon = 0;
  horizon_options = 0;
  EXPECT_FALSE(querycommand(tocommand(2143)).enabled);
  EXPECT_FALSE(querycommand(tocommand(2082)).enabled);
  orientation_mode = 1;
  // A single answer is scripted. With the view already upright (mode 1) the horizon is the one
  // thing left to ask about, and Yes must both set the graduation bit and turn the horizon on.
  prompter.answers = {Tanswer::yes};
  menucommand(Tcommand::horizongraduation);
  EXPECT_EQ(horizon_options & horizon_graduation, horizon_graduation);
  EXPECT_EQ(show_horizon, 1);
  EXPECT_TRUE(querycommand(tocommand(2143)).enabled);
  EXPECT_EQ(querycommand(tocommand(2143)).check, 1);
}

// The panorama toggles its bit, offers the zenith up when the view is not held upright (whether or not the
// horizon line is on) and is greyed for an observer at an absolute position.
TEST_F(Dispatcher, PanoramaTogglesAndOffersTheZenithUp) {
  show_horizon = 0;
  // The cardinal points bit is set from the start to show that the toggle touches the panorama's
  // bit alone: this value must come back unchanged once the panorama is off again.
  horizon_options = horizon_cardinalpoints;
  orientation_mode = 0;
  EXPECT_TRUE(querycommand(tocommand(2088)).enabled);
  EXPECT_EQ(querycommand(tocommand(2088)).check, 0);
  // The horizon line is off here, and still the one question is about the zenith; Yes takes
  // orientation_mode from 0 to 1.
  prompter.answers = {Tanswer::yes};
  menucommand(Tcommand::panorama);
  EXPECT_EQ(horizon_options, horizon_cardinalpoints | horizon_panorama);
  EXPECT_EQ(orientation_mode, 1);
  EXPECT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(querycommand(tocommand(2088)).check, 1);
  // With the panorama on, the horizon's own options are offered without the horizon line.
  EXPECT_TRUE(querycommand(tocommand(2143)).enabled);
  menucommand(Tcommand::panorama);
  EXPECT_EQ(horizon_options, horizon_cardinalpoints);
  EXPECT_EQ(prompter.asked.size(), 1u);  // turning it off asks nothing
  // Back to a view that is not upright, so that turning the panorama on asks again. The count of
  // questions goes from 1 to 2, and No leaves the mode at 0.
  orientation_mode = 0;
  prompter.answers = {Tanswer::no};
  menucommand(Tcommand::panorama);
  EXPECT_EQ(orientation_mode, 0);
  EXPECT_EQ(prompter.asked.size(), 2u);
  observer_absolute = 1;
  EXPECT_FALSE(querycommand(tocommand(2088)).enabled);
  observer_absolute = 0;
}

TEST_F(Dispatcher, ZoomButtonsGreyAtTheTableEnds) {
  // The last step is the closest zoom, so zooming in (2030) is greyed and zooming out (2031) is
  // not; at step 0 it is the other way round.
  setzoomstep(zoommaxstep);
  EXPECT_FALSE(querycommand(tocommand(2030)).enabled);
  EXPECT_TRUE(querycommand(tocommand(2031)).enabled);
  setzoomstep(0);
  EXPECT_TRUE(querycommand(tocommand(2030)).enabled);
  EXPECT_FALSE(querycommand(tocommand(2031)).enabled);
  // One zoom in from step 0 gives 10. The Z key goes the same distance in the last test, from 100
  // to 110.
  menucommand(tocommand(2030));
  EXPECT_EQ(zoomstep, 10);
}

TEST_F(Dispatcher, PresentationModeIgnoresEveryCommand) {
  QWidget window;
  showscriptinterface(&window);  // the control bar: presentation mode
  show_stars = 1;
  view_dirty = 0;
  // The four commands differ in kind: a display switch, two keys and a file command. Unchanged
  // stars, no request for a frame and no snapshot show that they were dropped before doing
  // anything.
  for (Tcommand id : {Tcommand::showstars, Tcommand::keyescape, Tcommand::loadsituation, Tcommand::keyz}) menucommand(id);
  // Closing comes before the checks and before `window` goes out of scope. If the interface stayed
  // open, the commands of later tests would be ignored as well.
  closescriptinterface();
  EXPECT_EQ(show_stars, 1);
  EXPECT_EQ(view_dirty, 0);
  EXPECT_EQ(snapshots(), 0);
}

TEST_F(Dispatcher, AltTMovesTheDateByOneStepBackwardsWhenNegative) {
  // The step is in seconds and currentjd in days, so -60 moves the date by -60 / 86400, about
  // -0.00069 days.
  anim_step = -60;
  currentjd = 2451545.0;
  menucommand(Tcommand::animationstepforward);
  // A double near 2451545 has steps of about 4.7e-10 days, or 0.00004 seconds. The tolerance of
  // 0.0001 seconds leaves room for that rounding, and an exact comparison could fail.
  EXPECT_NEAR((currentjd - 2451545.0) * 86400.0, -60.0, 1e-4);
  EXPECT_EQ(snapshots(), 1);
}

TEST_F(Dispatcher, FrameChangeTakesASnapshotAndSetsTheMode) {
  prompter.answers = {Tanswer::no, Tanswer::no};  // the horizon question of whatever the start shows
  menucommand(Tcommand::followecliptic);
  EXPECT_EQ(orientation_mode, 3);
  // The tick follows orientation_mode: at 3 it stands on 2121, and its neighbour 2122 has none.
  EXPECT_EQ(querycommand(tocommand(2121)).check, 1);
  EXPECT_EQ(querycommand(tocommand(2122)).check, 0);
  EXPECT_EQ(snapshots(), 1);
}

TEST_F(Dispatcher, AnimationTextsFollowTheStep) {
  anim_step_text = "1 m";
  anim_step = 60;
  anim_mode = 0;
  animating = 0;
  EXPECT_EQ(querycommand(tocommand(2084)).text, "Avvia animazione a 1 m/passo");
  EXPECT_EQ(querycommand(tocommand(2144)).text, "Avanti di 1 m");
  // With the clock in use the text loses its "a 1 m/passo", and 2085 is greyed although anim_step
  // is still 60.
  anim_use_clock = 1;
  EXPECT_EQ(querycommand(tocommand(2084)).text, "Avvia animazione");
  EXPECT_FALSE(querycommand(tocommand(2085)).enabled);
}

TEST_F(Dispatcher, UndoAndRedoFollowTheRing) {
  undoring.reset();
  EXPECT_FALSE(querycommand(tocommand(2095)).enabled);
  EXPECT_FALSE(querycommand(tocommand(2094)).enabled);
  // Puts the ring by hand in the state of one kept snapshot. With current at 1 command 2095 has
  // something to go back to; after the reset, with current at 0, it had nothing.
  undoring.current = undoring.newest = 1;
  EXPECT_TRUE(querycommand(tocommand(2095)).enabled);
  // No snapshot stands behind the values set by hand, so they must not be left in the ring.
  undoring.reset();
}

// "Salva come default" writes the user's default situation in the per-user data folder, asking first only when
// there is one to overwrite; the start-up and F12 load that file again.
TEST_F(Dispatcher, SaveAsDefaultWritesTheSituationThatStartUpAndF12Load) {
  const std::string path = platform::userdatafolder() + "default.sit";
  // rfind() with start 0 gives 0 just when the path begins with the test's own folder. The test
  // below writes and removes this file, so it must not be the real user's.
  EXPECT_EQ(path.rfind(folders.root(), 0), 0u) << path;
  ASSERT_FALSE(std::filesystem::exists(path));
  // The grid switch tells the saves apart: the first file holds 0 and the overwriting one 1. When
  // a load further down turns 0 into 1, the save answered with Yes was written.
  show_altaz_grid = 0;
  menucommand(Tcommand::savedefaultsituation);
  EXPECT_TRUE(prompter.asked.empty()) << "no default situation yet: nothing to overwrite";
  ASSERT_TRUE(std::filesystem::exists(path));
  show_altaz_grid = 1;
  prompter.answers = {Tanswer::no};
  menucommand(Tcommand::savedefaultsituation);
  prompter.answers = {Tanswer::yes};
  menucommand(Tcommand::savedefaultsituation);
  ASSERT_EQ(prompter.asked.size(), 2u);
  EXPECT_EQ(prompter.asked[0].text, "Vuoi sovrascrivere la situazione di default esistente?");
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(defaultsituationfile(), path);

  // The program's services, for this test only.
  Tclockwindow* const clock = simulationclock.window;
  installcommandservices();
  show_altaz_grid = 0;
  std::string note;
  // 0 means that the default situation was loaded. The grid was switched off just before, so the 1
  // checked next can come only from the file.
  EXPECT_EQ(loadstartsituation(note), 0) << note;
  EXPECT_EQ(show_altaz_grid, 1);
  show_altaz_grid = 0;
  menucommand(Tcommand::loaddefaultsituation);  // F12
  EXPECT_EQ(show_altaz_grid, 1);
  // Without the file the start-up goes on with a note.
  std::filesystem::remove(path);
  // A missing default situation gives 1 and a note that names the file.
  EXPECT_EQ(loadstartsituation(note), 1);
  EXPECT_NE(note.find("default.sit"), std::string::npos);
  removecommandservices();
  // The clock's window was kept before the services were installed and is put back once they are
  // removed, so later tests find the clock as it was.
  simulationclock.window = clock;
}

// Every save of the window's commands that fails is told once: a name refused for what stands under it, in
// the words that say why; any other failure (no folder to write into) in the command's own words. Nothing under
// a refused name changes.
TEST_F(Dispatcher, EachFailedSaveIsToldOnce) {
  namespace fs = std::filesystem;
  // Crosses four saves with five obstacles at the path they write to. In every pair the user must
  // get exactly one message, with the expected words, and what stood under the name must keep its
  // type.
  Tscriptedfilechooser chooser;
  chooser.install(prompter);
  fieldsofview.reset();
  fieldsofview.frames.push_back(Tfield(fieldshape_circle, fieldmode_sky, 0.01, 0, 0, nullptr, T3fvector(0, 0, 1)));
  const std::string data = platform::userdatafolder();
  const std::string saved = folders.root() + "saved/";
  const std::string elsewhere = folders.root() + "elsewhere/";
  struct Tsave {
    const char* what;
    Tcommand command;
    std::string path;
    bool chosen;  // the name comes from the file chooser (else it is the command's own)
  } saves[] = {
      {"Salva situazione", Tcommand::savesituation, saved + "view.sit", true},
      {"Salva campi di vista", Tcommand::savefields, saved + "fields.vfov", true},
      {"Salva come default", Tcommand::savedefaultsituation, data + "default.sit", false},
      {"Ctrl+1", tocommand(2159), data + "qsit01.sit", false},
  };
  // The byte E8 is "è" in Windows-1252. The messages are compared byte for byte, so a UTF-8 "è"
  // here would not be found.
  const std::string notregular = "non \xE8 un file normale dell'utente";
  const std::string readonly = "File di sola lettura: ";
  const std::string writeerror = "Errore durante la scrittura del file";
  struct Tunder {
    const char* what;
    std::function<void(const std::string&)> make;
    // Refers to one of the three texts above, so they must be declared before the table and
    // outlive it.
    const std::string& told;
  } unders[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, notregular},
      {"a link to a FIFO",
       [&](const std::string& p) {
         // The pipe goes into the second folder, so that the save meets a link and not the pipe
         // itself. That folder is emptied before each round; otherwise mkfifo() would fail on the
         // pipe left by the round before.
         ASSERT_EQ(::mkfifo((elsewhere + "pipe").c_str(), 0600), 0);
         fs::create_symlink(elsewhere + "pipe", p);
       },
       notregular},
      {"a dangling link", [&](const std::string& p) { fs::create_symlink(elsewhere + "none", p); }, notregular},
      {"a read-only file",
       [](const std::string& p) {
         std::ofstream(p) << "old";
         // Takes away the write permission after the content is written, so the file is there and
         // regular but may not be written.
         fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       readonly},
      {"a file where the folder should be",
       [&](const std::string& p) {
         // Puts a plain file where the parent folder stood. Nothing then exists under the name
         // itself, so the command reports its general write error and not a refused name.
         const fs::path folder = fs::path(p).parent_path();
         fs::remove_all(folder);
         std::ofstream(folder.string()) << "not a folder";
       },
       writeerror},
  };
  for (const Tsave& save : saves) {
    for (const Tunder& under : unders) {
      SCOPED_TRACE(std::string(save.what) + " over " + under.what);
      for (const std::string& folder : {saved, elsewhere, data}) {
        // parent_path() drops the final slash: ".../saved/" becomes ".../saved". remove_all()
        // therefore also takes away the plain file that the last obstacle leaves there, which
        // create_directories() would fail on.
        fs::remove_all(fs::path(folder).parent_path());  // the folder, or a file of that name
        fs::create_directories(folder);
      }
      under.make(save.path);
      // symlink_status() looks at the link and not at its target, so a save that replaced a link
      // by a regular file would show as a change of type.
      const fs::file_status before = fs::symlink_status(save.path);
      platform::resetfilenotices();
      prompter.asked.clear();
      // "Salva come default" asks first whether to overwrite what it finds there.
      const bool asks = save.command == Tcommand::savedefaultsituation && fs::exists(fs::symlink_status(save.path));
      // More answers than one message needs: a failure told twice then shows as two texts in
      // `told` and does not run out of answers.
      prompter.answers = {Tanswer::ok, Tanswer::ok, Tanswer::ok};
      // The overwrite question comes before the message, so its Yes goes to the front. A dangling
      // link counts as something to overwrite too, since the link itself exists.
      if (asks) prompter.answers.push_front(Tanswer::yes);
      if (save.chosen) chooser.files = {{save.path, 1}};
      menucommand(save.command);
      std::vector<std::string> told;
      // Leaves out the overwrite question, which is no message about a failure.
      for (std::size_t i = asks ? 1 : 0; i < prompter.asked.size(); ++i) told.push_back(prompter.asked[i].text);
      ASSERT_EQ(told.size(), 1u) << (told.empty() ? "nothing told" : told[0] + " / " + told.back());
      EXPECT_NE(told[0].find(under.told), std::string::npos) << told[0];
      EXPECT_EQ(fs::symlink_status(save.path).type(), before.type());
    }
  }
  // The last round leaves a plain file in place of the user's data folder, and it must not stay
  // there for what runs next.
  fs::remove_all(fs::path(data).parent_path());
  fieldsofview.reset();
}

// Runs `action` on the next modal dialog that opens.
void onnextdialog(std::function<void(QDialog&)> action) {
  // The timer fires once an event loop runs, which is the loop of the modal dialog that the next
  // command opens. Hence this is called before the command, and `action` is copied because it runs
  // after this function has returned.
  QTimer::singleShot(0, [action] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no dialog opened";
      return;
    }
    // The action has to close the dialog, or the command that opened it does not return.
    action(*dialog);
  });
}

TEST_F(Dispatcher, TheDisplaySettingsAndTheirOptionDialogsAreNotGreyed) {
  struct Tcase {
    int id;
    Tmenu menu;
    const char* text;
  };
  // The last two, 2107 and 2108, stand in no menu and have no text, but they must still have a
  // function and be available.
  const Tcase cases[] = {
      {2027, Tmenu::settings, "&Stelle..."},
      {2056, Tmenu::settings, "Deep-s&ky..."},
      {2050, Tmenu::settings, "&Pianeti..."},
      {2052, Tmenu::settings, "Linee di ri&ferimento..."},
      {2053, Tmenu::settings, "Cos&tellazioni..."},
      {2089, Tmenu::settings, "In&quinamento luminoso..."},
      {2126, Tmenu::location, "&Rifrazione..."},
      {2055, Tmenu::view, "Orien&tamento..."},
      {2051, Tmenu::file, "&Imposta stampante..."},
      {2032, Tmenu::settings, "Passo dei tasti..."},
      {2107, Tmenu::none, ""},
      {2108, Tmenu::none, ""},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.id);
    const Tcommandrow* r = commandrow(tocommand(c.id));
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->run, nullptr);
    EXPECT_EQ(r->menu, c.menu);
    EXPECT_STREQ(r->text, c.text);
    EXPECT_TRUE(querycommand(tocommand(c.id)).enabled);
  }
}

TEST_F(Dispatcher, CatalogueSelectionTurnsTheFilterOffOrAsksForTheCatalogues) {
  // The filter starts on, so the first command switches it off at once. The second finds it off
  // and opens the selection, where cancel must leave it off; the last one takes the OK way with
  // the filter for types.
  only_selected_catalogs = 1;
  menucommand(tocommand(2107));
  EXPECT_EQ(only_selected_catalogs, 0) << "switched off without a dialog";
  EXPECT_EQ(snapshots(), 1);
  onnextdialog([](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Selezione cataloghi");
    qobject_cast<THelpDialog*>(&d)->click(idcancel);
  });
  menucommand(tocommand(2107));
  EXPECT_EQ(only_selected_catalogs, 0) << "a cancelled selection leaves the filter off";
  // The count goes from 1 to 2 although nothing was chosen: the snapshot belongs to the command
  // and not to its outcome.
  EXPECT_EQ(snapshots(), 2) << "the snapshot stays";
  EXPECT_EQ(querycommand(tocommand(2107)).check, 0);
  onnextdialog([](QDialog& d) { qobject_cast<THelpDialog*>(&d)->click(idok); });
  menucommand(tocommand(2108));
  EXPECT_EQ(only_selected_types, 1);
  EXPECT_EQ(querycommand(tocommand(2108)).check, 1);
}

TEST_F(Dispatcher, AGenericDialogFromTheMenuPutsItsSettingsBackOnCancel) {
  show_planets = 1;
  orbit_flags = 2;
  onnextdialog([](QDialog& d) {
    auto& dialog = *qobject_cast<THelpDialog*>(&d);
    EXPECT_EQ(dialog.windowTitle(), "Pianeti");
    EXPECT_EQ(dialog.checkstate(208), 0) << "inner orbits, bit 1 of orbit_flags";
    EXPECT_EQ(dialog.checkstate(210), 1) << "satellite orbits, bit 2";
    // The clicks act on the settings at once, before any OK: show_planets goes from 1 to 0, and
    // bit 1 joins orbit_flags, 2 becoming 3. Cancel must therefore bring both old values back.
    dialog.click(201);
    dialog.click(208);
    EXPECT_EQ(show_planets, 0);
    EXPECT_EQ(orbit_flags, 3);
    dialog.click(idcancel);
  });
  menucommand(tocommand(2050));
  EXPECT_EQ(show_planets, 1);
  EXPECT_EQ(orbit_flags, 2);
  // The orientation from the view menu: the radio buttons are the orientation modes.
  orientation_mode = 1;
  onnextdialog([](QDialog& d) {
    auto& dialog = *qobject_cast<THelpDialog*>(&d);
    // The ids of the radio buttons are 701 plus the mode: 702 is ticked for mode 1, and choosing
    // 705 gives mode 4.
    EXPECT_EQ(dialog.checkstate(702), 1);
    dialog.click(705);
    dialog.click(idok);
  });
  menucommand(tocommand(2055));
  EXPECT_EQ(orientation_mode, 4);
}

TEST_F(Dispatcher, PrinterSetUpChoosesThePageThatPrintingAndExportUse) {
  // The printer is taken by reference, so the change made by the dialog is read from this same
  // object afterwards. It starts in portrait so that landscape shows as a change.
  QPrinter& printer = programprinter();
  printer.setPageOrientation(QPageLayout::Portrait);
  onnextdialog([](QDialog& d) {
    EXPECT_NE(qobject_cast<QPageSetupDialog*>(&d), nullptr);
    QRadioButton* landscape = nullptr;
    for (QRadioButton* b : d.findChildren<QRadioButton*>())
      if (b->objectName() == "landscape") landscape = b;
    ASSERT_NE(landscape, nullptr);
    landscape->click();
    d.accept();
  });
  menucommand(tocommand(2051));
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(snapshots(), 0) << "the page set-up takes no snapshot";
  onnextdialog([](QDialog& d) { d.reject(); });
  // 2 is the answer for a page set-up that was cancelled.
  EXPECT_EQ(printersetup(nullptr), 2);
  // The program's printer outlives this test and would otherwise stay in landscape.
  printer.setPageOrientation(QPageLayout::Portrait);
}

// A change of the reference frame offers to hide what belongs to the horizon's frame: the horizon (line or
// panorama) and the atmosphere together, or whichever of them is shown.
TEST_F(Dispatcher, FrameChangeOffersToHideTheHorizonAndTheAtmosphere) {
  struct Tcase {
    const char* name;
    int command;
    std::int32_t horizon, panorama, atmosphere;
    Tanswer answer;
    const char* question;  // empty: nothing asked
    std::int32_t horizonafter, panoramaafter, atmosphereafter;
  };
  const char* both = "Vuoi nascondere l'orizzonte e gli effetti atmosferici?";
  const char* horizon = "Vuoi nascondere l'orizzonte?";
  const char* atmosphere = "Vuoi nascondere gli effetti atmosferici?";
  // In the second row, for example, the line is off but the panorama and the atmosphere are shown.
  // One question names both, and Yes clears the two together. A No leaves the three values as they
  // were, yet the frame still changes.
  const Tcase cases[] = {
      {"line and atmosphere, yes", 2120, 1, 0, 1, Tanswer::yes, both, 0, 0, 0},
      {"panorama and atmosphere, yes", 2121, 0, 1, 1, Tanswer::yes, both, 0, 0, 0},
      {"line and atmosphere, no", 2122, 1, 1, 1, Tanswer::no, both, 1, 1, 1},
      {"line only, yes", 2123, 1, 0, 0, Tanswer::yes, horizon, 0, 0, 0},
      {"panorama only, yes", 2208, 0, 1, 0, Tanswer::yes, horizon, 0, 0, 0},
      {"atmosphere only, yes", 2120, 0, 0, 1, Tanswer::yes, atmosphere, 0, 0, 0},
      {"atmosphere only, no", 2121, 0, 0, 1, Tanswer::no, atmosphere, 0, 0, 1},
      {"nothing shown", 2122, 0, 0, 0, Tanswer::yes, "", 0, 0, 0},
  };
  const std::int32_t atmospheresaved = atmospheric_effects;
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    show_horizon = c.horizon;
    // The graduation bit is set in every row as a witness: hiding the panorama must clear its own
    // bit and leave this one.
    horizon_options = horizon_graduation | (c.panorama ? horizon_panorama : 0);
    atmospheric_effects = c.atmosphere;
    // The command of the row before has changed the frame, so each row starts again from mode 1.
    orientation_mode = 1;
    prompter.asked.clear();
    prompter.answers.clear();
    // A row without a question gets no answer, and the list of questions must then stay empty.
    if (*c.question) prompter.answers.push_back(c.answer);
    const int before = snapshots();
    menucommand(static_cast<Tcommand>(c.command));
    // One snapshot for each change of frame, whatever the answer and also when nothing is asked.
    EXPECT_EQ(snapshots(), before + 1);
    EXPECT_EQ(querycommand(tocommand(c.command)).check, 1);  // the chart follows the new frame
    if (*c.question) {
      ASSERT_EQ(prompter.asked.size(), 1u);
      EXPECT_EQ(prompter.asked[0].text, c.question);
      EXPECT_EQ(prompter.asked[0].caption, "Attenzione");
      EXPECT_EQ(prompter.asked[0].buttons, Tbuttons::yesno);
    } else {
      EXPECT_TRUE(prompter.asked.empty());
    }
    EXPECT_EQ(show_horizon, c.horizonafter);
    EXPECT_EQ((horizon_options & horizon_panorama) != 0, c.panoramaafter != 0);
    EXPECT_EQ(horizon_options & horizon_graduation, horizon_graduation);
    EXPECT_EQ(atmospheric_effects, c.atmosphereafter);
  }
  // atmospheric_effects is put back to the value kept before the loop, since the rows leave their
  // own value in it.
  atmospheric_effects = atmospheresaved;
}

// The developer menu's checks and switches: the heap check and the memory figures as messages, the polygon
// filler's switch and the star lists of the cluster pictures with their ticks. The first three act only in
// developer mode.
TEST_F(Dispatcher, DeveloperMessagesAndSwitches) {
  // The messages, owned by the sky view that shows them (the main window stands in for it here).
  struct Tcatcher : Tanswerer {
    // A catcher of its own takes the place of the prompter because the test needs the owner window
    // passed with each message, as well as its text and caption.
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<QWidget*> owners;
    Tanswer ask(const Tquestion& question, QWidget* owner) override {
      messages.emplace_back(question.text, question.caption);
      owners.push_back(owner);
      return Tanswer::ok;
    }
  } catcher;
  std::vector<std::pair<std::string, std::string>>& messages = catcher.messages;
  windowservices.setanswerer(&catcher);
  QWidget frame;
  QWidget* const wasmain = windowservices.mainwindow;
  windowservices.mainwindow = &frame;
  const std::uint8_t wasdebug = startdebug;
  const bool wasbilinear = rasterpolystate.bilinear;
  const int wasstarlists = backgroundstate.useclusterstarlists;
  const int wassectors = sectorstore.loadedsectors;
  const std::int64_t wasstars = sectorstore.totalstarbytes, wasdeepsky = sectorstore.totaldeepskybytes;
  // Just the counters are changed and no sector is loaded. The figures are easy to recognise in
  // the message and must be put back at the end, or the store's own count would be wrong.
  sectorstore.loadedsectors = 37;
  sectorstore.totalstarbytes = 123456;
  sectorstore.totaldeepskybytes = 7890;

  // Outside developer mode the heap check, the memory figures and the filler's switch must do
  // nothing: no message and no change.
  startdebug = 0;
  menucommand(Tcommand::heapcheck);
  menucommand(Tcommand::memoryuse);
  menucommand(Tcommand::mmx);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(rasterpolystate.bilinear, wasbilinear);

  startdebug = 1;
  menucommand(Tcommand::heapcheck);
  menucommand(Tcommand::memoryuse);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].first, "heapcheck()=0");
  EXPECT_EQ(messages[0].second, "Controllo integrit\xE0 heap");
  // The pictures and textures are counted by chartmemory(), so their figures are asked for here
  // and not set by hand like those of the stars and objects.
  const Tchartmemory held = chartmemory();
  EXPECT_EQ(messages[1].first, "settori in memoria: 37\nimmagini in memoria: " + std::to_string(held.pictures) +
                                   "\nMemoria stelle: 123456\nMemoria oggetti: 7890\nMemoria sfondo: " +
                                   std::to_string(held.picturebytes) +
                                   "\nMemoria texture: " + std::to_string(held.texturebytes));
  EXPECT_EQ(messages[1].second, "Utilizzo memoria");
  for (QWidget* owner : catcher.owners) EXPECT_EQ(owner, windowservices.owner(skyview));

  // Starts from a known state, so the first choice must switch the filler off and the second on
  // again, with the tick following both times.
  rasterpolystate.bilinear = true;
  menucommand(Tcommand::mmx);
  EXPECT_FALSE(rasterpolystate.bilinear);
  EXPECT_EQ(querycommand(tocommand(2129)).check, 0);
  menucommand(Tcommand::mmx);
  EXPECT_TRUE(rasterpolystate.bilinear);
  EXPECT_EQ(querycommand(tocommand(2129)).check, 1);

  // The star lists are switched with developer mode off, which shows that this command does not
  // depend on it.
  startdebug = 0;
  backgroundstate.useclusterstarlists = 1;
  const int before = snapshots();
  menucommand(Tcommand::clusterstarlists);
  EXPECT_EQ(backgroundstate.useclusterstarlists, 0);
  EXPECT_EQ(querycommand(tocommand(2199)).check, 0);
  menucommand(Tcommand::clusterstarlists);
  EXPECT_EQ(backgroundstate.useclusterstarlists, 1);
  EXPECT_EQ(querycommand(tocommand(2199)).check, 1);
  // The two switches took no snapshot, so undo does not bring the star lists back.
  EXPECT_EQ(snapshots(), before);

  // "Usa DirectDraw" is ticked while frames are shown straight from the frame buffer; choosing it switches that
  // off, and nothing switches it on again during the run.
  ASSERT_TRUE(skyviewstate.directdraw);
  EXPECT_TRUE(querycommand(tocommand(2200)).enabled);
  EXPECT_EQ(querycommand(tocommand(2200)).check, 1);
  // The second pass shows that this is no toggle: choosing the command again leaves it off.
  for (int k = 0; k < 2; ++k) {
    menucommand(Tcommand::directdraw);
    EXPECT_FALSE(skyviewstate.directdraw);
    EXPECT_EQ(querycommand(tocommand(2200)).check, 0);
  }
  // No command switches this on again, so the test does it by hand for those that follow.
  skyviewstate.directdraw = true;

  // `frame` and `catcher` are locals. windowservices must stop pointing to them before they go out
  // of scope.
  windowservices.mainwindow = wasmain;
  windowservices.setanswerer(&prompter);
  startdebug = wasdebug;
  rasterpolystate.bilinear = wasbilinear;
  backgroundstate.useclusterstarlists = wasstarlists;
  sectorstore.loadedsectors = wassectors;
  sectorstore.totalstarbytes = wasstars;
  sectorstore.totaldeepskybytes = wasdeepsky;
}

TEST_F(Dispatcher, TheDataDiscSearchIsAskedThenSwitchedAndGreyedWhenFullyInstalled) {
  const int wassearch = cdsearch;
  const bool wasfull = preferences.fullinstall;
  preferences.fullinstall = false;
  cdsearch = 1;
  // Each step starts from what the one before left. cdsearch goes 1, 1, 0, 0, 1: a No keeps it and
  // a Yes switches it. Its value also picks the question: at 1 the user is offered the installed
  // data alone, at 0 the search of the disc.
  struct {
    Tanswer answer;
    const char* question;
    int after;
  } const steps[] = {{Tanswer::no, "Si desidera utilizzare solo i dati installati?", 1},
                     {Tanswer::yes, "Si desidera utilizzare solo i dati installati?", 0},
                     {Tanswer::no, "Si desidera cercare i dati non installati nel CD di Quilmar?", 0},
                     {Tanswer::yes, "Si desidera cercare i dati non installati nel CD di Quilmar?", 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.question);
    prompter.asked.clear();
    prompter.answers = {step.answer};
    menucommand(Tcommand::searchcd);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, step.question);
    EXPECT_EQ(prompter.asked[0].caption, "Attenzione");
    EXPECT_EQ(cdsearch, step.after);
    const Tcommandenable q = querycommand(tocommand(2183));
    EXPECT_TRUE(q.enabled);
    // The tick follows cdsearch itself, so after a No it must stay as it was.
    EXPECT_EQ(q.check, step.after);
  }
  EXPECT_EQ(snapshots(), 0);
  // With everything installed there is nothing to look for on the disc, so the command is greyed
  // while cdsearch is still 1.
  preferences.fullinstall = true;
  EXPECT_FALSE(querycommand(tocommand(2183)).enabled);
  preferences.fullinstall = wasfull;
  cdsearch = wassearch;
}

TEST_F(Dispatcher, MenusAndKeysComeFromTheTable) {
  auto* view = new TClientWindow;
  TDecoratedFrame2 frame(view);
  QAction* load = nullptr;
  QAction* zoomkey = nullptr;
  // The actions are found by their shortcuts, which shows that the frame has taken the keys over
  // from the table. Z is looked for in the same way as F9.
  for (QAction* a : frame.findChildren<QAction*>()) {
    if (a->shortcut() == QKeySequence(Qt::Key_F9)) load = a;
    if (a->shortcut() == QKeySequence(Qt::Key_Z)) zoomkey = a;
  }
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->text(), "&Carica situazione...");
  ASSERT_NE(zoomkey, nullptr);
  setzoomstep(100);
  // Triggering the action stands for pressing the key, and the step must go from 100 to 110
  // through the same command table.
  zoomkey->trigger();
  EXPECT_EQ(zoomstep, 110);
  QStringList titles;
  for (QAction* a : frame.menuBar()->actions()) titles << a->text();
  EXPECT_TRUE(titles.contains("&Tempo"));
  EXPECT_TRUE(titles.contains("A&nnotazioni"));
}

}  // namespace
