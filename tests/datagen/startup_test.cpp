// The start-up sequence of the computation layers run on the data folder the build generated: every loader
// finds its file through the locator, and the first frame computed from them puts the Sun, the Moon and
// Jupiter where an independent ephemeris does.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/calendar.h"
#include "core/base/datafiles.h"
#include "core/base/frames.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/minorbodies.h"
#include "platform/platform.h"
#include "sky/sectors.h"
#include "tests/core/skymodeltestsupport.h"
#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path datafolder = fs::path(QUILMAR_BIN_DIR) / "dati";

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installed data beside the executable; empty per-user folders, so that nothing a user wrote counts.
    user = coretest::freshfolder("startup", {"data", "cache"});
    coretest::pointlocatorat(QUILMAR_BIN_DIR, user / "data", user / "cache");
    cdsearch = 0;
  }
  void TearDown() override {
    freesectorstore();
    platform::setprogramfolder("");
    cdsearch = 1;
    fs::remove_all(user);
  }
  fs::path user;
};

TEST_F(StartUp, EveryLoaderFindsItsDataAndTheFirstFrameIsRight) {
  if (!fs::exists(datafolder / "sectors.hdr")) {
    std::ifstream reason(datafolder / "skydata-unavailable.txt");
    std::string why;
    std::getline(reason, why);
    ASSERT_FALSE(why.empty()) << "the build made no sky data and gave no reason";
    QUILMAR_SKIP_UNLESS_DATA_REQUIRED("sky data not built: " + why);
  }

  // In the order of the chart's loader.
  setmemorybudgets();
  loadtimescales();
  initclock();
  ASSERT_EQ(buildrefractiontables(), 0);
  ASSERT_EQ(allocsectorstore(), 0);
  ASSERT_EQ(loadsectorstore(), 0);
  ASSERT_EQ(loadskymodel(), 0);  // series, rotation terms, Saturn's satellites
  if (fs::exists(datafolder / "satellit.txt")) {
    EXPECT_TRUE(loadsatellites("dati\\satellit.txt").ok());
    EXPECT_GT(satellitecount, 500);
  }
  if (fs::exists(datafolder / "asteroid.tab")) {
    loadminorbodytables();
    EXPECT_GT(asteroidlist.records.size(), 7000u);
    EXPECT_GT(cometlist.records.size(), 3000u);
  }
  // The shipped leap-second table, not the built-in one alone: the 2017 leap second is there.
  Tdatetime tt;
  utctott(tt, coretest::makedate(2017, 1, 1, 12));
  EXPECT_NEAR((datetojd(tt) - datetojd(coretest::makedate(2017, 1, 1, 12))) * 86400.0, 69.184, 0.002);

  // 2026 December 21 12:00 UT, from the centre of the Earth.
  skytest::placeatearthcentre();
  Tdatetime ut = coretest::makedate(2026, 12, 21, 12);
  utctott(tt, ut);
  currentjd = datetojd(tt);
  skyframe();

  // PyEphem 4.1.4, apparent geocentric places (g_ra, g_dec) at that instant:
  //   /usr/bin/python3 -c "import ephem; d=ephem.Date('2026/12/21 12:00:00'); [print(b.name, repr(float(b.g_ra)),
  //   repr(float(b.g_dec))) for b in (ephem.Sun(), ephem.Moon(), ephem.Jupiter()) if b.compute(d) or True]"
  struct {
    int row;
    double ra, dec;  // radians
    double tolerance;  // arcseconds: PyEphem's own theories (VSOP87 truncated, ELP abridged) are looser
  } cases[] = {
      {bodysun, 4.705261666937215, -0.40905109805939494, 2.0},
      {bodymoon, 0.8689619420788642, 0.4119376811473934, 5.0},
      {bodyjupiter, 2.6081253899205072, 0.2334677732736757, 2.0},
  };
  for (const auto& c : cases) {
    double ra, dec;
    skytest::angles(skytest::apparent(c.row), equatormatrix, ra, dec);
    const double err = skytest::separation(ra, dec, c.ra, c.dec) * 206264.80624709636;
    EXPECT_LE(err, c.tolerance) << "body " << c.row;
    std::printf("body %d against PyEphem: %.2f\"\n", c.row, err);
  }
}

}  // namespace
