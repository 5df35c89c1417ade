// The planet table: the row format at its rounding edges, and a whole month written from the sky model.
#include "tools/planettable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/filenotices.h"
#include "tests/core/skymodeltestsupport.h"
#include "tests/core/testsupport.h"

namespace {

TEST(Planettablerow, RoundingAndSigns) {
  struct Case {
    const char* name;
    double ra, dec;
    const char* rafield;
    const char* decfield;
  } cases[] = {
      {"23h 59.97m rounds to 00h 00.0m", 23 + 59.97 / 60, 10, "00h 00.0m", "  10\xB0 00'"},
      {"23h 59.94m stays", 23 + 59.94 / 60, 10, "23h 59.9m", "  10\xB0 00'"},
      {"-0.004 degrees: no sign", 1, -0.004, "01h 00.0m", "  00\xB0 00'"},
      {"-0.01 degrees rounds to -1'", 1, -0.01, "01h 00.0m", " -00\xB0 01'"},
      {"-23.5 degrees", 6, -23.5, "06h 00.0m", " -23\xB0 30'"},
      {"+0.004 degrees", 12.5, 0.004, "12h 30.0m", "  00\xB0 00'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tplanetrow r;
    r.day = 29, r.month = 2, r.year = 2024;
    r.rahours = c.ra;
    r.decdegrees = c.dec;
    r.hour[0] = 6, r.minute[0] = 5, r.daylight[0] = 1;
    r.hour[1] = 12, r.minute[1] = 30;
    r.hour[2] = 18, r.minute[2] = 59;
    r.magnitude = -2.3;
    r.diameter = 40.25;
    r.elongation = 123.4;
    const std::string line = planettablerow(r);
    EXPECT_EQ(line, std::string(";            29/02/2024; ") + c.rafield + ";" + c.decfield +
                        "; e06h 05m; 12h 30m; 18h 59m;  -2.3;   40.2\"; " + " 123\xB0  \n");
  }
  Tplanetrow sun;
  sun.sun = true;
  const std::string line = planettablerow(sun);
  EXPECT_EQ(line.substr(line.size() - 10), "\"; " + std::string("      \n"));
}

class PlanettableTest : public skytest::SkyModelTest {};

TEST_F(PlanettableTest, LeapFebruaryHas29RowsPerBodyAndTheClockComesBack) {
  const std::filesystem::path folder = coretest::freshfolder("planettable", {});
  frame(2460355.0);  // 2024 February 14, 12:00 TT
  const double jd = currentjd;
  const T3dvector mars = *bodytable[bodymars].position;
  ASSERT_TRUE(writeplanetstable((folder / "planets.txt").string()).ok());
  EXPECT_EQ(currentjd, jd);
  EXPECT_EQ(bodytable[bodymars].position->x, mars.x);
  std::ifstream in(folder / "planets.txt", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 1u + 9 * 30);
  EXPECT_EQ(lines[0].substr(0, 12), "--Pianeta---");
  // The Sun's rows end with six blanks; a planet's with its elongation.
  EXPECT_EQ(lines[2].substr(lines[2].size() - 6), "      ");
  EXPECT_NE(lines[1 + 30 + 1].find("\xB0  "), std::string::npos);
  EXPECT_NE(lines[2].find("01/02/2024"), std::string::npos);
  EXPECT_NE(lines[30].find("29/02/2024"), std::string::npos);
  // A folder that does not exist: reported, nothing written.
  const Tstatus missing = writeplanetstable((folder / "missing" / "planets.txt").string());
  EXPECT_FALSE(missing.ok());
  // Said to the user in the program's words.
  EXPECT_EQ(missing.message, (folder / "missing" / "planets.txt").string() + ": Impossibile scrivere il file");
  EXPECT_EQ(missing.code, saveuntold);
  // A FIFO under the name: refused, and the user told why by the writer, so the status says it was told.
  ASSERT_EQ(::mkfifo((folder / "fifo.txt").c_str(), 0600), 0);
  EXPECT_EQ(writeplanetstable((folder / "fifo.txt").string()).code, savetold);
  EXPECT_TRUE(std::filesystem::is_fifo(folder / "fifo.txt"));
  std::filesystem::remove_all(folder);
}

}  // namespace
