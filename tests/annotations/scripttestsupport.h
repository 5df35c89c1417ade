// Shared set-up of the slide-show tests: a fresh working folder per test, a fake script host that stands for
// the window (a clock the test sets, situation files of its own small format, recorded media calls, notices and
// questions), and the chart state the player touches put back after each test.
//
// The fake host replaces the script host for the test (setscripthost) and the quiet host is put back when
// the test ends.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "annotations/callouts.h"
#include "annotations/script.h"
#include "annotations/scripthost.h"
#include "annotations/scriptplayer.h"
#include "annotations/slideinterpolation.h"
#include "chart/view/camera.h"
#include "chart/view/clock.h"
#include "chart/view/display.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "settings/configuration.h"
#include "tests/core/testsupport.h"

namespace scripttest {

// The host of the tests. Its situation files hold the date, the zoom step, the pointing and orientation
// modes, the observer (body, site, camera), the locked body (-1 none) and the camera's view, as text.
class Tfakehost : public Tscripthost {
 public:
  std::int64_t now = 1000;
  bool film = false;
  bool answer = false;  // the answer to every question
  struct Tsound {
    std::string path;
    int ms;
  };
  struct Tclip {
    std::string path;
    int x, y, width, ms;
  };
  std::vector<Tsound> sounds;
  std::vector<Tclip> clips;
  std::vector<int> cliptimes;
  std::vector<std::string> notices, questions, loaded, saved;
  int closes = 0, toolbars = 0, fullscreenexits = 0, invalidates = 0, ends = 0;
  // Called inside every load (a nested event loop under the player, in the re-entry test).
  std::function<void()> duringload;

  void endscript() override {
    ++ends;
    stopscript();
  }
  std::int64_t ticks() override { return now; }
  int loadsituation(const std::string& path) override {
    loaded.push_back(path);
    std::ifstream in(path);
    if (!in) return -1;
    int lockedbody = -1;
    in >> currentjd >> zoomstep >> pointing_mode >> orientation_mode >> observer_body >> skycamera.position.x >>
        skycamera.position.y >> skycamera.position.z >> observer_latitude >> observer_longitude >> observer_height >>
        lockedbody;
    for (double& v : skycamera.view.m) in >> v;
    locked_object = lockedbody >= 0 ? Object::body(lockedbody) : Object{};
    if (duringload) duringload();
    return in ? 0 : -1;
  }
  int savesituation(const std::string& path) override {
    saved.push_back(path);
    std::ofstream out(path);
    char line[256];
    std::snprintf(line, sizeof line, "%.17g %d %d %d %d %.17g %.17g %.17g %.17g %.17g %.17g %d\n", currentjd, zoomstep,
                  pointing_mode, orientation_mode, observer_body, skycamera.position.x, skycamera.position.y,
                  skycamera.position.z, observer_latitude, observer_longitude, observer_height,
                  locked_object.kind == Objectkind::body ? locked_object.index : -1);
    out << line;
    for (double v : skycamera.view.m) {
      std::snprintf(line, sizeof line, "%.17g ", v);
      out << line;
    }
    out << "\n";
    return out ? 0 : -1;
  }
  bool filmrecording() override { return film; }
  void playsound(const std::string& path, int ms) override { sounds.push_back({path, ms}); }
  void showclip(const std::string& path, int x, int y, int width, int ms) override {
    clips.push_back({path, x, y, width, ms});
  }
  void setcliptime(int ms) override { cliptimes.push_back(ms); }
  void closemedia() override { ++closes; }
  void refreshtoolbar() override { ++toolbars; }
  void leavefullscreen() override { ++fullscreenexits; }
  void invalidate() override { ++invalidates; }
  bool askyes(const std::string& text, const std::string&) override {
    questions.push_back(text);
    return answer;
  }
  void notice(const std::string& text) override { notices.push_back(text); }
};

// A fixture with the fake host, a fresh working folder and the chart state at its start-up values.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = coretest::freshfolder("script", {"SCRIPT", "elsewhere"});
    resetall();
    scriptstate.folder = (folder / "SCRIPT").string() + "/";
    setscripthost(&host);
    simulationclock.hooks.ticks = [this] { return host.now; };
  }
  void TearDown() override {
    setscripthost(nullptr);
    resetall();
    scriptstate.folder.clear();
    std::filesystem::remove_all(folder);
  }
  static void resetall() {
    resetscript();
    clearcallouts();
    simulationclock = Tsimulationclock{};
    skymodelstate.reset();
    displaywords.reset();
    vieworientation.reset();
    observerstate.reset();
    viewstate.zoomstep = zoomstartstep;
    interpolationchoice.reset();
    clockstate.reset();
    script_anim_flag = 1;
  }

  // A file in the working folder.
  std::filesystem::path scriptfile(const std::string& name) const { return folder / "SCRIPT" / name; }
  // Writes a slide file of the fake format with the chart as it is, under a name of the working folder.
  void writeslide(const std::string& name) { host.savesituation(scriptfile(name).string()); }
  // The script as lines.
  static void setscript(const std::vector<std::string>& lines) {
    scriptactions.clear();
    for (const std::string& l : lines) scriptactions.push_back(TSingleAction{l});
  }
  static std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const TSingleAction& a : scriptactions) out.push_back(a.text);
    return out;
  }
  // The names in the working folder, sorted.
  std::vector<std::string> folderfiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder / "SCRIPT")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path folder;
  Tfakehost host;
};

}  // namespace scripttest
