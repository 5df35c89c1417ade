// Night vision: switching once, restoring ramp, colours and cursors, a presentation that refuses ramps, and
// the user's cursor settings.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "raster/nightvision.h"

namespace {

// A window layer that records what night vision does to it.
struct Tfakewindow {
  Tgammaramp ramp = Tnightvisionstate::identityramp();
  bool refuseall = false;  // refuse every ramp but the identity
  // Only accepted ramps count: the setramp hook returns before the increment when it refuses one.
  int rampsset = 0, palettes = 0, refreshes = 0;
  bool nightpalette = false;
  std::array<std::uint32_t, 32> colours{};
  std::pair<int, int> icons{32000, 32001};
  std::map<int, int> cursors;            // cursor -> resource
  std::map<int, std::string> cursorfiles;
  std::map<std::string, std::string> settings;
  std::vector<std::string> loadablefiles;

  // Points the global hooks at this object. The lambdas capture `this`, so the hooks must be
  // replaced before the window is destroyed.
  void install() {
    nightvisionhooks.getramp = [this](Tgammaramp& r) { r = ramp; return true; };
    nightvisionhooks.setramp = [this](const Tgammaramp& r) {
      if (refuseall && r != Tnightvisionstate::identityramp()) return false;
      ramp = r;
      ++rampsset;
      return true;
    };
    nightvisionhooks.setpalette = [this](bool night) { nightpalette = night, ++palettes; };
    nightvisionhooks.getcolours = [this](std::array<std::uint32_t, 32>& c) { c = colours; };
    nightvisionhooks.setcolours = [this](const std::array<std::uint32_t, 32>& c) { colours = c; };
    nightvisionhooks.seticons = [this](int big, int small) { icons = {big, small}; };
    // A cursor sits in at most one of the two maps: setting a resource drops its file and the
    // reverse. A test's `at()` therefore throws if the last successful change was of the other
    // kind.
    nightvisionhooks.setcursorresource = [this](int cursor, int resource) {
      cursors[cursor] = resource;
      cursorfiles.erase(cursor);
      return true;
    };
    // A file that is not listed as loadable is refused with both maps unchanged, so any fallback
    // has to arrive as a separate setcursorresource call.
    nightvisionhooks.setcursorfile = [this](int cursor, const std::string& file) {
      if (std::find(loadablefiles.begin(), loadablefiles.end(), file) == loadablefiles.end()) return false;
      cursorfiles[cursor] = file;
      cursors.erase(cursor);
      return true;
    };
    nightvisionhooks.usercursor = [this](const char* name) {
      auto it = settings.find(name);
      return it == settings.end() ? std::string() : it->second;
    };
    nightvisionhooks.refresh = [this] { ++refreshes; };
  }
};

class NightVision : public ::testing::Test {
 protected:
  void SetUp() override {
    nightvisionstate.reset();
    // No byte overflows up to k = 31 (0x1F3E5D), so all 32 entries differ and one restored to the
    // wrong place would show.
    for (int k = 0; k < 32; ++k) window.colours[static_cast<std::size_t>(k)] = 0x010203u * static_cast<std::uint32_t>(k);
    window.install();
  }
  void TearDown() override {
    // The hooks still point into `window`, a member of this fixture, so they are emptied while it
    // exists.
    nightvisionhooks = Tnightvisionhooks{};
    nightvisionstate.reset();
  }
  Tfakewindow window;
};

TEST_F(NightVision, SwitchingOnTwiceSwitchesOnce) {
  setnightvision(true);
  EXPECT_EQ(nightvisionstate.nightvision, 1);
  // Counted after the first switch, so the second call has to add nothing to either number.
  const int ramps = window.rampsset, refreshes = window.refreshes;
  setnightvision(true);
  EXPECT_EQ(window.rampsset, ramps);
  EXPECT_EQ(window.refreshes, refreshes);
  EXPECT_TRUE(window.nightpalette);
  EXPECT_EQ(window.colours, nightcolours);
  EXPECT_EQ(window.icons, std::make_pair(32002, 32003));
  EXPECT_EQ(window.cursors.at(32512), 1700);
  EXPECT_EQ(window.cursors.size(), 14u);
}

TEST_F(NightVision, NightRampIsRedWithDarkGreenAndBlue) {
  setnightvision(true);
  const Tgammaramp& r = window.ramp;
  // The ramp holds 256 red, then 256 green, then 256 blue values, hence the offsets 256 and 512
  // below. The last red value stays at full strength, 255 * 256 = 65280.
  EXPECT_EQ(r[255], static_cast<std::uint16_t>(65280));
  // (128 / 255)^0.7 is about 0.62, which puts red near 40300, against 32768 on a straight line.
  EXPECT_GT(r[128], 128 * 256) << "red boosted (exponent 0.7)";
  // Green and blue at the strongest darkening an accepting presentation allows: exponent about 4, cap 16051.
  EXPECT_LE(r[256 + 255], 16051);
  EXPECT_LE(r[512 + 255], 16051);
  // (128 / 255)^4 * 65280 is about 4144, so 4400 leaves a little room for an exponent just under
  // 4.
  EXPECT_LT(r[256 + 128], 4400) << "about (1/2)^4";
}

TEST_F(NightVision, OnAndOffRestoreRampAndColours) {
  Tgammaramp before = window.ramp;
  before[10] = 1234;  // a display ramp that is not the identity
  // Placed straight in the window, so switching on reads it through getramp. Switching off must
  // bring back this copy; writing the identity would lose the 1234.
  window.ramp = before;
  const auto colours = window.colours;
  setnightvision(true);
  setnightvision(false);
  EXPECT_EQ(window.ramp, before);
  EXPECT_EQ(window.colours, colours);
  EXPECT_FALSE(window.nightpalette);
  EXPECT_EQ(window.icons, std::make_pair(32000, 32001));
  EXPECT_EQ(nightvisionstate.nightvision, 0);
}

TEST_F(NightVision, RefusedRampsLeaveTheRampButSwitchTheRest) {
  window.refuseall = true;
  // This is the identity, the one ramp the window still accepts, so writing it back would not
  // break the comparisons below.
  const Tgammaramp before = window.ramp;
  EXPECT_FALSE(buildnightramp());
  EXPECT_EQ(window.ramp, before);
  setnightvision(true);
  EXPECT_EQ(window.ramp, before);
  EXPECT_TRUE(window.nightpalette);
  EXPECT_EQ(window.colours, nightcolours);
  EXPECT_EQ(window.cursors.at(32514), 1702);
}

TEST_F(NightVision, NoRampAtAll) {
  // Only reading fails. The setramp hook still works and counts, so rampsset staying 0 proves that
  // neither call wrote a ramp.
  nightvisionhooks.getramp = [](Tgammaramp&) { return false; };
  EXPECT_FALSE(buildnightramp());
  EXPECT_FALSE(restoregammaramp());
  EXPECT_EQ(window.rampsset, 0);
}

TEST_F(NightVision, UserCursorsComeBackAndMissingFilesFallBack) {
  window.settings["Arrow"] = "/home/user/arrow.cur";
  // Not in loadablefiles, so setcursorfile refuses it and cursor 32514 ends on its standard
  // resource, 1702 - 1600 = 102. Cursor 32515 has no setting at all and gets 103.
  window.settings["Wait"] = "/missing/wait.ani";
  window.loadablefiles = {"/home/user/arrow.cur"};
  setnightvision(true);
  setnightvision(false);
  EXPECT_EQ(window.cursorfiles.at(32512), "/home/user/arrow.cur");
  EXPECT_EQ(window.cursors.at(32514), 102) << "the standard resource of the row";
  EXPECT_EQ(window.cursors.at(32515), 103);
  // Every standard resource is its night resource minus 1600.
  for (const Tnightcursor& c : nightcursors) EXPECT_EQ(c.standardresource, c.nightresource - 1600);
}

}  // namespace
