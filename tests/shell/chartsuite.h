// The chart of the build's data folder for a suite of window tests: started once per suite with per-user
// folders of its own under the temporary folder, and everything it loaded freed at the end.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "chart/loader.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "sky/sectors.h"
#include "tests/chart/charttestsupport.h"
#include "tests/chart/headless/headless.h"

namespace chartsuite {

inline bool running = false;
inline std::filesystem::path user;

// Starts the chart for the suite `tag`; false when the build made no sky data (the tests then skip).
inline bool start(const char* tag) {
  namespace fs = std::filesystem;
  if (!fs::exists(fs::path(QUILMAR_BIN_DIR) / "dati" / "sectors.hdr")) return false;
  user = fs::temp_directory_path() / (std::string("quilmar-") + tag + "-" + std::to_string(::getpid()));
  fs::remove_all(user);
  const Tloadresult r = headless::start(headless::buildprogramfolder(), user.string());
  EXPECT_EQ(r.exitcode, 0) << r.message;
  running = r.exitcode == 0;
  return running;
}

inline void stop() {
  if (!running) return;
  headless::useplotstars(false);
  freeskyview();
  freesectorstore();
  freebackbuffer();
  charttest::resetchart();
  platform::setprogramfolder("");
  std::filesystem::remove_all(user);
  running = false;
}

}  // namespace chartsuite
