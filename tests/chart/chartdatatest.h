// A test suite on the data folder the build generated: the headless chart is started once for the suite
// (fresh per-user folders), and every test is skipped with the build's reason when there is no sky data, or
// fails when the data are required (coretest::datarequired: CI). Suites with settings of their own derive
// from it and call ChartDataTest::SetUp first.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "chart/startup/loader.h"
#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "sky/sectors.h"
#include "tests/chart/charttestsupport.h"
#include "tests/chart/headless/headless.h"
#include "tests/core/testsupport.h"

namespace charttest {

class ChartDataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startsuite(nullptr); }
  // The suite's start, whose loader tells `client` (when given) what the window would be told and asks it for
  // the configuration and the situations.
  static void startsuite(Tloaderclient* client) {
    startsuitewith([client] {
      Tloaderclient quiet;
      return loadskydata(client ? *client : quiet);
    });
  }
  // The suite's start with `load` loading the chart data in its own way.
  static void startsuitewith(const std::function<Tloadresult()>& load) {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(QUILMAR_BIN_DIR) / "dati";
    if (!fs::exists(data / "sectors.hdr")) {
      std::ifstream reason(data / "skydata-unavailable.txt");
      std::getline(reason, skipreason);
      if (skipreason.empty()) skipreason = "the build made no sky data and gave no reason";
      return;
    }
    user = fs::temp_directory_path() / ("quilmar-chartdata-" + std::to_string(::getpid()));
    fs::remove_all(user);
    const Tloadresult r = headless::startwith(headless::buildprogramfolder(), user.string(), load);
    ASSERT_EQ(r.exitcode, 0) << r.message;
    started = true;
  }
  static void TearDownTestSuite() {
    if (!started) return;
    headless::showstars(true);  // the layers of a fresh start
    freeskyview();
    freesectorstore();
    freebackbuffer();
    resetchart();
    platform::setprogramfolder("");
    cdsearch = 1;
    std::filesystem::remove_all(user);
    started = false;
  }
  void SetUp() override {
    if (!started) QUILMAR_SKIP_UNLESS_DATA_REQUIRED("sky data not built: " + skipreason);
  }
  // The data folder of the build.
  static std::filesystem::path datafolder() { return std::filesystem::path(QUILMAR_BIN_DIR) / "dati"; }

  static inline bool started = false;
  static inline std::string skipreason;
  static inline std::filesystem::path user;
};

}  // namespace charttest
