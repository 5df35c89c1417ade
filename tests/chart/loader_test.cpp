// The chart's start-up loader on the data folder the build generated, and on broken folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chart/layers/charttextures.h"
#include "chart/layers/surface.h"
#include "chart/startup/loader.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/base/datafiles.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "raster/fonts.h"
#include "raster/sprites.h"
#include "sky/sectors.h"
#include "tests/chart/charttestsupport.h"
#include "tests/chart/headless/headless.h"
#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;

// A window's side of the start-up that records what it is told and asked; its own steps answer `status`
// with the note "test".
struct Trecordingclient : Tloaderclient {
  std::vector<std::string> steps, notes, asked;
  int configurationstatus = 0, situationstatus = 0;
  void step(const std::string& text) override { steps.push_back(text); }
  void note(const std::string& text) override { notes.push_back(text); }
  int configuration(std::string& note) override {
    asked.push_back("configuration");
    note = "test";
    return configurationstatus;
  }
  int situation(std::string& note) override {
    asked.push_back("situation");
    note = "test";
    return situationstatus;
  }
};

const fs::path datafolder = fs::path(QUILMAR_BIN_DIR) / "dati";

bool haveskydata(std::string& why) {
  if (fs::exists(datafolder / "sectors.hdr")) return true;
  std::ifstream reason(datafolder / "skydata-unavailable.txt");
  std::getline(reason, why);
  if (why.empty()) why = "the build made no sky data and gave no reason";
  return false;
}

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    user = coretest::freshfolder("chartloader");
    platform::setmessagehandler([this](const std::string& text, const std::string&) { messages += text + "\n"; });
  }
  void TearDown() override {
    freeskyview();
    freesectorstore();
    font_size = 0;
    charttest::resetchart();
    platform::setmessagehandler({});
    platform::setprogramfolder("");
    cdsearch = 1;
    fs::remove_all(user);
  }
  bool noted(const std::string& part) const {
    return std::any_of(loaderstate.notes.begin(), loaderstate.notes.end(),
                       [&](const std::string& n) { return n.find(part) != std::string::npos; });
  }
  fs::path user;
  std::string messages;
};

TEST_F(Loader, LoadsTheDataFolderAndGoesOnWithoutOptionalData) {
  std::string why;
  if (!haveskydata(why)) GTEST_SKIP() << "sky data not built: " << why;
  Trecordingclient client;
  const std::vector<std::string>& steps = client.steps;
  // The user's own colour set, saved by the colour dialog in the per-user data folder, is read at start-up.
  Tcolourtable screen = defaultscreencolours;
  screen[2].green = 99;
  const std::string colours = encodecolorset(screen, defaultprintcolours);
  coretest::writebytes(user / "data" / "quilmar" / "dati" / "default.clr",
                       std::vector<std::uint8_t>(colours.begin(), colours.end()));
  const Tloadresult r = headless::start(headless::buildprogramfolder(), user.string(), &client);
  ASSERT_EQ(r.exitcode, 0) << r.message;
  EXPECT_EQ(chartdata_loaded, 1);
  EXPECT_EQ(sectorstore.headers.size(), static_cast<std::size_t>(sectorcount));
  EXPECT_GT(chartfonts.small.count, 200u);
  EXPECT_EQ(chartfonts.label.glyphs, chartfonts.small.glyphs);
  EXPECT_TRUE(starbitmaps.loaded);
  EXPECT_EQ(zoomstep, zoomstartstep);
  EXPECT_EQ(screencolours[2].green, 99);
  EXPECT_EQ(screencolours[3], defaultscreencolours[3]);
  EXPECT_DOUBLE_EQ(chartview.field, zoomtable[zoomstartstep]);
  // The splash steps in their order, ending with the completion.
  ASSERT_GE(steps.size(), 10u);
  auto at = [&](int id) { return std::find(steps.begin(), steps.end(), uistring(uitextofid(id))) - steps.begin(); };
  const int order[] = {40442, 40420, 40421, 40428, 40422, 40423, 40424, 40425, 40426, 40427, 40429, 40430,
                       40431, 40432, 40433, 40447, 40449, 40450, 40448, 40451, 40436, 40437, 40438};
  // data drives, time tables, sectors, fonts, constellations, body renderer, colours, refraction, grids,
  // spectral colours, time, shapes, boundaries, star sprites, picture memory, corona, comets, flare, sky
  // palettes, satellites, sites, situation, done
  for (std::size_t k = 1; k < std::size(order); ++k) EXPECT_LT(at(order[k - 1]), at(order[k])) << order[k];
  EXPECT_EQ(steps.back(), uistring(ui::start_done));
  // The window's two steps, and every note of the start told to the window.
  EXPECT_EQ(client.asked, (std::vector<std::string>{"configuration", "situation"}));
  EXPECT_EQ(client.notes, loaderstate.notes);
  // The body data the build generates (shapes, corona and deep-sky textures) load without a note.
  EXPECT_FALSE(noted("corona.tga"));
  EXPECT_FALSE(noted("galaxy.tga"));
  EXPECT_FALSE(noted("forme oggetti"));
  EXPECT_NE(charttextures.corona.pixels, nullptr);
  EXPECT_EQ(messages.find(uistring(ui::outofmemory)), std::string::npos) << "no out-of-memory message for a missing texture";
  // Freed, and loaded again.
  EXPECT_EQ(freeskyview(), 0);
  EXPECT_EQ(chartdata_loaded, 0);
  EXPECT_EQ(loadskydata(client).exitcode, 0);
  EXPECT_EQ(chartdata_loaded, 1);
}

TEST_F(Loader, AFatalStepOfTheWindowStopsTheStart) {
  std::string why;
  if (!haveskydata(why)) GTEST_SKIP() << "sky data not built: " << why;
  // Missing data of the window's: noted, the start goes on.
  Trecordingclient client;
  client.configurationstatus = 1;
  client.situationstatus = 1;
  ASSERT_EQ(headless::start(headless::buildprogramfolder(), user.string(), &client).exitcode, 0);
  EXPECT_TRUE(noted("configurazione: test"));
  EXPECT_TRUE(noted("situazione iniziale: test"));
  EXPECT_EQ(client.asked, (std::vector<std::string>{"configuration", "situation"}));
  // A failure that must end the program: its exit code and message, and nothing after it runs.
  freeskyview();
  client = Trecordingclient{};
  client.configurationstatus = -2;
  const Tloadresult r = loadskydata(client);
  EXPECT_EQ(r.exitcode, 2);
  EXPECT_EQ(r.message, "test");
  EXPECT_EQ(client.asked, (std::vector<std::string>{"configuration"}));
  EXPECT_EQ(std::find(client.steps.begin(), client.steps.end(), uistring(ui::start_timescales)), client.steps.end());
  EXPECT_EQ(chartdata_loaded, 0);
}

// What no first frame needs waits: the deep-sky textures, the surface features, the flare and the satellites
// that are not shown are looked for but not read at the start. The first frame that needs one reads it, and is
// the frame drawn when everything was read at once; the window's call after its first frame reads the rest.
TEST_F(Loader, WhatTheFirstFrameDoesNotNeedIsReadAtItsFirstUse) {
  std::string why;
  if (!haveskydata(why)) GTEST_SKIP() << "sky data not built: " << why;
  Trecordingclient client;
  ASSERT_EQ(headless::start(headless::buildprogramfolder(), user.string(), &client).exitcode, 0);
  ASSERT_EQ(show_satellites, 0);
  EXPECT_TRUE(deferredchartdata());
  EXPECT_EQ(charttextures.galaxy.pixels, nullptr);
  EXPECT_EQ(flaresprite.pixels, nullptr);
  EXPECT_TRUE(flaredeferred());
  EXPECT_TRUE(surfacestate.deferred);
  EXPECT_EQ(satellitecount, 0);
  EXPECT_NE(satellitestate.deferred, nullptr);
  // Nothing missing is noted: the files are there.
  EXPECT_FALSE(noted("flare.png"));
  EXPECT_FALSE(noted("satellit.txt"));
  EXPECT_FALSE(noted("surface.dat"));
  EXPECT_FALSE(noted("galaxy.tga"));

  // The Sun in the middle at noon, with its flare; the Moon large enough for its surface names.
  headless::Tscene sun;
  sun.hour = 11;
  sun.target = bodysun;
  sun.zoomstep = 14;
  headless::Tscene moon = sun;
  moon.day = 12;
  moon.hour = 20;
  moon.target = bodymoon;
  moon.zoomstep = 70;
  show_sun_flare = 1;
  show_surface_names = 1;
  const auto draw = [](const headless::Tscene& scene) {
    headless::set(scene);
    headless::frame();
    return headless::pixels();
  };
  const std::vector<unsigned char> sunfirst = draw(sun);
  EXPECT_NE(flaresprite.pixels, nullptr) << "the frame with the Sun read the flare";
  const std::vector<unsigned char> moonfirst = draw(moon);
  EXPECT_FALSE(surfacestate.deferred) << "the frame with the Moon's names read the surface features";
  EXPECT_FALSE(surfacefeatures[bodymoon].empty());
  // The same frames with every file read at once.
  ASSERT_EQ(loadflare(), 0);
  ASSERT_EQ(loadsurfacefeatures(), 0);
  EXPECT_TRUE(draw(sun) == sunfirst) << "the flare drawn by the first frame that needs it";
  EXPECT_TRUE(draw(moon) == moonfirst) << "the surface names drawn by the first frame that needs them";

  // The window's call after the first frame reads what is left, once.
  EXPECT_TRUE(loaddeferredchartdata());
  EXPECT_FALSE(deferredchartdata());
  EXPECT_NE(charttextures.galaxy.pixels, nullptr);
  EXPECT_GT(satellitecount, 0);
  EXPECT_FALSE(loaddeferredchartdata());
}

// Satellites that are not shown are read when the object search or a saved satellite looks for them.
TEST_F(Loader, SatellitesThatWaitAreReadWhenLookedFor) {
  std::string why;
  if (!haveskydata(why)) GTEST_SKIP() << "sky data not built: " << why;
  ASSERT_EQ(headless::start(headless::buildprogramfolder(), user.string()).exitcode, 0);
  headless::Tscene scene;
  scene.width = 320;
  scene.height = 240;
  headless::set(scene);
  headless::frame();  // a frame that shows no satellite does not read them
  ASSERT_EQ(satellitecount, 0);
  ASSERT_NE(satellitestate.deferred, nullptr);
  EXPECT_TRUE(ensuresatellites().ok());
  const int all = satellitecount;
  EXPECT_GT(all, 0);
  // Read once: a second call leaves the list as it is; freeing forgets the file.
  EXPECT_TRUE(ensuresatellites().ok());
  EXPECT_EQ(satellitecount, all);
  defersatellites("dati\\satellit.txt");
  EXPECT_EQ(satellitecount, 0);
  calcsatellites(currentjd);  // a frame showing satellites
  EXPECT_EQ(satellitecount, all);
  defersatellites("dati\\satellit.txt");
  freesatellites();
  EXPECT_TRUE(ensuresatellites().ok());
  EXPECT_EQ(satellitecount, 0);
}

// Without the sector headers the chart cannot run: exit code 4 after the store's message.
TEST_F(Loader, MissingSectorHeadersEndTheStart) {
  fs::create_directories(user / "prog" / "dati");
  const Tloadresult r = headless::start((user / "prog").string() + "/", (user / "home").string());
  EXPECT_EQ(r.exitcode, 4);
  EXPECT_NE(messages.find(uistring(ui::headerreaderror)), std::string::npos);
  EXPECT_EQ(chartdata_loaded, 0);
}

// An uncompressed true-colour TGA of w x h pixels.
std::vector<std::uint8_t> tga(int w, int h) {
  std::vector<std::uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(w), 0,
                                 static_cast<std::uint8_t>(h), 0, 24, 0x20};
  for (int i = 0; i < w * h; ++i) b.insert(b.end(), {200, 100, 50});
  return b;
}

class LoaderTextures : public coretest::DataFolderTest {
 protected:
  LoaderTextures() : coretest::DataFolderTest("chartloadertextures") {}
  void SetUp() override {
    coretest::DataFolderTest::SetUp();
    initrasterlib();
    loaderstate.notes.clear();
  }
  void TearDown() override {
    loaderstate.chartdata_loaded = 1;
    freeskyview();
    coretest::DataFolderTest::TearDown();
  }
};

TEST_F(LoaderTextures, MissingOrBrokenTexturesLeaveTheirLayerOffWithoutAnExit) {
  // Missing: noted, empty.
  EXPECT_EQ(loadcoronatexture(), 0);
  EXPECT_EQ(charttextures.corona.pixels, nullptr);
  ASSERT_EQ(loaderstate.notes.size(), 1u);
  EXPECT_NE(loaderstate.notes[0].find("file mancante"), std::string::npos);
  // Broken: tried again after freeing cached sky data (there is none here), then noted; no fatal message.
  coretest::writebytes(root / "prog" / "dati" / "comatext.tga", {1, 2, 3, 4, 5});
  coretest::writebytes(root / "prog" / "dati" / "tailtext.tga", tga(4, 2));
  EXPECT_EQ(loadcomettextures(), 1);
  EXPECT_EQ(charttextures.coma.pixels, nullptr);
  ASSERT_NE(charttextures.tail.pixels, nullptr);
  EXPECT_EQ(charttextures.tail.width, 4u);
  EXPECT_EQ(charttextures.tail.height, 2u);
  EXPECT_NE(loaderstate.notes.back().find("illeggibile"), std::string::npos);
  EXPECT_TRUE(messages.empty()) << messages;
  // The deep-sky textures: each on its own.
  coretest::writebytes(root / "prog" / "dati" / "nebula.tga", tga(2, 2));
  EXPECT_EQ(loaddeepskytextures(), 1);
  EXPECT_NE(charttextures.nebula.pixels, nullptr);
}

// A font built because its file is missing is saved under the name it was looked for, so that the next start
// finds it: the size asked, not a fixed size.
TEST_F(LoaderTextures, FontsAreSavedUnderTheSizeAsked) {
  const fs::path cache = root / "cache";
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  struct {
    int size;
    const char* small;
    const char* medium;
  } cases[] = {{3, "smallfn3.dat", "medfn3.dat"}, {7, "smallfnt.dat", "medfnt.dat"}, {-1, "smallfn0.dat", "medfn0.dat"}};
  for (const auto& c : cases) {
    font_size = c.size;
    std::string why;
    ASSERT_EQ(loadchartfonts(&why), 0) << why;
    EXPECT_TRUE(fs::exists(cache / "quilmar" / "dati" / c.small)) << c.small;
    EXPECT_TRUE(fs::exists(cache / "quilmar" / "dati" / c.medium)) << c.medium;
  }
  font_size = 0;
  freechartfonts();
}

}  // namespace
