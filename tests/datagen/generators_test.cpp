// The build-time generators run as the build runs them, on small inputs in a test folder: they write only
// where they are told, and bad inputs end them with a message and a failure code, never with an abort.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <utility>
#include <string>
#include <system_error>
#include <vector>

#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;

// A few bodies in the layout of the JPL query results the minor-body generator reads.
constexpr const char* kAsteroids = R"json({"fields":["full_name","H","G","epoch_mjd","e","a","i","om","w","ma"],
"data":[["     1 Ceres (A801 AA)","3.33","0.12","60600","0.0789","2.7658","10.5868","80.2494","73.2980","60.0787"],
["       (2022 HK5)","20.1",null,"60600","0.3","1.9","5.1","120.5","33.3","200.2"]]})json";
constexpr const char* kComets = R"json({"fields":["full_name","epoch.mjd","q","e","i","w","om","tp","M1"],
"data":[["1P/Halley","39857","0.5860","0.9671","162.19","111.87","59.11","2446467.39","5.5"]]})json";

// Runs `command` through the shell in `folder` with HOME at folder/home and no XDG variables; the exit
// status, or -1 when the program did not exit (a signal ended it).
int runin(const fs::path& folder, const std::string& command) {
  const std::string line = "cd '" + folder.string() + "' && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME HOME='" +
                           (folder / "home").string() + "' ASAN_OPTIONS=detect_leaks=0 " + command + " >output.txt 2>&1";
  const int status = std::system(line.c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string output(const fs::path& folder) {
  std::ifstream in(folder / "output.txt");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writetext(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class Generators : public ::testing::Test {
 protected:
  void SetUp() override {
    root = coretest::freshfolder("generators", {"home"});
    writetext(root / "asteroids.dat", kAsteroids);
    writetext(root / "comets.dat", kComets);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(Generators, MinorBodiesWithARelativeWorkFolderStayInsideIt) {
  ASSERT_EQ(runin(root, std::string(QUILMAR_MINORBODYGEN) + " asteroids.dat comets.dat work out"), 0) << output(root);
  EXPECT_TRUE(fs::exists(root / "out/asteroid.tab"));
  EXPECT_TRUE(fs::exists(root / "out/comet.tab"));
  // Nothing in the per-user folders of the (test's) home.
  EXPECT_FALSE(fs::exists(root / "home/.local")) << "the generator wrote into the user's data folder";
}

// The comets' magnitude slope comes from the list where it gives one (JPL's K1 of M1 + K1 log10 r, kept as
// K = K1 / 2.5 of the 2.5 K log10 r term): 1P/Halley with the MPC's H 5.5 and K 3.2 (CometEls.txt of
// September 2026) written in JPL's form, M1 5.5 and K1 8.0; a comet without K1 takes the usual K 4.0.
// The name, absolute magnitude H and slope K of each record of a comet table the generator wrote.
struct Tcometrecord {
  std::string name;
  float h, slope;
};
std::vector<Tcometrecord> cometrecords(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Tcometrecord> records;
  if (bytes.size() < 15 || bytes.substr(0, 11) != "COMETTABLE1") return records;
  // Each record: name, NUL, designation, NUL, then 85 bytes with H and K as little-endian floats at 61 and 65.
  const auto floatat = [&](std::size_t at) {
    std::uint32_t u = 0;
    for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(k)));
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  };
  std::size_t at = 15;
  while (at < bytes.size()) {
    const std::size_t nameend = bytes.find('\0', at);
    if (nameend == std::string::npos) break;
    const std::size_t fixed = bytes.find('\0', nameend + 1) + 1;
    if (fixed == 0 || fixed + 85 > bytes.size()) break;
    records.push_back({bytes.substr(at, nameend - at), floatat(fixed + 61), floatat(fixed + 65)});
    at = fixed + 85;
  }
  return records;
}

TEST_F(Generators, CometsTakeTheSlopeTheListGives) {
  writetext(root / "comets.dat", R"json({"fields":["full_name","epoch.mjd","q","e","i","w","om","tp","M1","K1"],
"data":[["1P/Halley","39857","0.5860","0.9671","162.19","111.87","59.11","2446467.39","5.5","8.0"],
["     C/1995 O1 (Hale-Bopp)","54724",".9174143409263262",".9949607008417696","89.21708989130315","130.662020526416",
"282.9487539423989","2450538.437848275592","4.0",null]]})json");
  ASSERT_EQ(runin(root, std::string(QUILMAR_MINORBODYGEN) + " asteroids.dat comets.dat work out"), 0) << output(root);
  const std::vector<Tcometrecord> records = cometrecords(root / "out/comet.tab");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "1P/Halley");
  EXPECT_EQ(records[0].h, 5.5f);
  EXPECT_EQ(records[0].slope, 3.2f);
  EXPECT_EQ(records[1].name, "C/1995 O1 (Hale-Bopp)");
  EXPECT_EQ(records[1].slope, 4.0f);
  EXPECT_NE(output(root).find("2 comets (1 with their magnitude slope"), std::string::npos) << output(root);
}

// Without K1 in the list, a non-periodic comet takes the MPC's H and slope from the comet magnitudes file
// (sections of Stellarium's ssystem_1000comets.ini): Hale-Bopp's H -2.0 and slope 4.0 replace the list's M1 4.0,
// which made it 4.3 at its brightest instead of about -0.7. A designation the file names twice is ambiguous and
// left as the list gives it; periodic comets' apparitions ("P/Halley (1066)") are not matched; the list's own K1
// comes first.
TEST_F(Generators, CometsTakeTheMpcMagnitudesWhereTheListHasNoSlope) {
  writetext(root / "comets.dat", R"json({"fields":["full_name","epoch.mjd","q","e","i","w","om","tp","M1","K1"],
"data":[["1P/Halley","39857","0.5860","0.9671","162.19","111.87","59.11","2446467.39","5.5","8.0"],
["     C/1995 O1 (Hale-Bopp)","54724",".9174143409263262",".9949607008417696","89.21708989130315","130.662020526416",
"282.9487539423989","2450538.437848275592","4.0",null],
["     C/1996 B2 (Hyakutake)","50157",".2302235310262354",".9998916470450123","124.9220493922234","130.1751209780967",
"188.045131992156","2450204.894144996451","7.4",null],
["     C/2006 P1 (McNaught)","54065",".1707364648528884",".9999","77.83700054890942","155.9749681149126",
"267.4148026435385","2454113.298843632772","5.4",null]]})json");
  writetext(root / "comets.ini", R"ini([C_1995O1%28Hale-Bopp%29]
absolute_magnitude=-2.0
name=C/1995 O1 (Hale-Bopp)
slope_parameter=4.0
type=comet

[C_1996B2%28Hyakutake%29]
absolute_magnitude=5.0
name=C/1996 B2 (Hyakutake)
slope_parameter=4.0

[C_1996B2%28Hyakutake%29b]
absolute_magnitude=5.5
name=C/1996 B2 (Hyakutake)
slope_parameter=3.0

[P_Halley%281066%29]
absolute_magnitude=0.5
name=P/Halley (1066)
slope_parameter=4.0

[C_2006P1%28McNaught%29]
name=C/2006 P1 (McNaught)
slope_parameter=3.6
absolute_magnitude=2.0
)ini");
  ASSERT_EQ(runin(root, std::string(QUILMAR_MINORBODYGEN) + " asteroids.dat comets.dat work out comets.ini"), 0)
      << output(root);
  const std::vector<Tcometrecord> records = cometrecords(root / "out/comet.tab");
  ASSERT_EQ(records.size(), 4u);
  const struct {
    const char* name;
    float h, slope;
  } expected[] = {{"1P/Halley", 5.5f, 3.2f},
                  {"C/1995 O1 (Hale-Bopp)", -2.0f, 4.0f},
                  {"C/1996 B2 (Hyakutake)", 7.4f, 4.0f},
                  {"C/2006 P1 (McNaught)", 2.0f, 3.6f}};
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(records[i].name, expected[i].name);
    EXPECT_EQ(records[i].h, expected[i].h);
    EXPECT_EQ(records[i].slope, expected[i].slope);
  }
  EXPECT_NE(output(root).find("4 comets (1 with their magnitude slope, 2 with the MPC's H and slope"),
            std::string::npos)
      << output(root);
  // A magnitudes file that cannot be read fails the build, naming it.
  EXPECT_EQ(runin(root, std::string(QUILMAR_MINORBODYGEN) + " asteroids.dat comets.dat work out missing.ini"), 1);
  EXPECT_NE(output(root).find("missing.ini"), std::string::npos) << output(root);
}

// Each generator given a folder where it expects a file (an input, or the output it compares and replaces):
// a failure with the path named, not an abort.
TEST_F(Generators, AFolderForAFileIsReportedNotAborted) {
  const std::string moontables = std::string(QUILMAR_SOURCE_DIR) + "/core/data/galilean_meeus1991.txt " +
                                 QUILMAR_SOURCE_DIR + "/core/data/gust86.txt ";
  fs::create_directories(root / "folder");
  fs::create_directories(root / "de405/table.f0");
  const struct {
    const char* what;
    std::string command;
    const char* named;
  } cases[] = {
      {"asteroid list", std::string(QUILMAR_MINORBODYGEN) + " folder comets.dat work out", "folder"},
      {"comet list", std::string(QUILMAR_MINORBODYGEN) + " asteroids.dat folder work out", "folder"},
      {"ephemeris table", std::string(QUILMAR_FITMOONORIENTATION) + " de405", "table.f0"},
      {"series table", std::string(QUILMAR_MOONTABLEGEN) + " folder " + QUILMAR_SOURCE_DIR + "/core/data/gust86.txt x.cpp",
       "folder"},
      {"generated source", std::string(QUILMAR_MOONTABLEGEN) + " " + moontables + "folder", "folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(runin(root, c.command), 1) << output(root);
    EXPECT_NE(output(root).find(c.named), std::string::npos) << output(root);
  }
  EXPECT_TRUE(fs::is_directory(root / "folder"));
}

// The sky generator killed while it writes its files: the data folder keeps the files it had (here a stand-in
// sector header) and holds no cut file, and no completion mark.
TEST_F(Generators, SkyDataKilledWhileWritingLeavesTheFolderAsItWas) {
  std::ifstream list(fs::path(QUILMAR_BIN_DIR) / "dati/skydata-sources.txt");
  std::string key, sky, reference;
  list >> key >> sky >> key >> reference;
  if (sky.empty() || reference.empty()) QUILMAR_SKIP_UNLESS_DATA_REQUIRED("the sky data sources were not fetched");
  sky = fs::path(sky).parent_path().parent_path().parent_path().string();  // .../stellarium/stars/default/
  const fs::path out = root / "dati";
  fs::create_directories(out);
  writetext(out / "sectors.hdr", "old");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    ::execl(QUILMAR_DATAGEN, QUILMAR_DATAGEN, "--sky", sky.c_str(), "--reference", reference.c_str(), "--out",
            out.c_str(), "--reduced", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Killed once a first file holds data, wherever it is written.
  const auto started = [&] {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(out, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->path() != out / "sectors.hdr" && it->is_regular_file(ec) && it->file_size(ec) > 0) return true;
    return false;
  };
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 60000 && !started(); ++i) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    ::usleep(2000);
  }
  ::kill(child, SIGKILL);
  if (!ended) ::waitpid(child, &status, 0);
  ASSERT_FALSE(ended) << "the generator ended before writing (status " << status << ")";

  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(out))
    if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"sectors.hdr"});
  std::ifstream header(out / "sectors.hdr");
  std::string text;
  header >> text;
  EXPECT_EQ(text, "old");
}

// The source files of the sky generator, under the sky package's folder.
constexpr const char* kSkySources[] = {
    "stars/default/stars_0_0v0_8.cat",      "stars/default/stars_1_0v0_8.cat",       "stars/default/stars_2_0v0_8.cat",
    "stars/default/stars_3_1v0_4.cat",      "stars/default/stars_hip_sp_0v0_4.cat",  "stars/default/stars_hip_cids_0v0_0.cat",
    "stars/default/hip_pm.dat",             "stars/default/cross-id.dat",            "stars/default/name.fab",
    "stars/default/extra_name.fab",         "stars/default/gcvs_hip_part.dat",       "stars/default/wds_hip_part.dat",
    "skycultures/western/star_names.fab",   "nebulae/default/catalog.dat",           "nebulae/default/names.dat",
    "skycultures/western/constellationship.fab", "data/constellation_boundaries.dat",
    "translations/stellarium-skycultures/it.qm", "translations/stellarium/it.qm"};

// The folders of the fetched sky sources (the sky package's root and the reference folder); empty when the
// build fetched none.
std::pair<fs::path, fs::path> skysources() {
  std::ifstream list(fs::path(QUILMAR_BIN_DIR) / "dati/skydata-sources.txt");
  std::string key, stars, reference;
  list >> key >> stars >> key >> reference;
  if (stars.empty() || reference.empty()) return {};
  return {fs::path(stars).parent_path().parent_path().parent_path(), reference};  // .../stellarium/
}

// A copy of `from` made of links to every file in `files` except `left`, which `replace` gives instead (its
// original path and the path of the copy; nothing written leaves it missing).
void linkedcopy(const fs::path& from, const fs::path& copy, std::span<const char* const> files, const std::string& left,
                const std::function<void(const fs::path&, const fs::path&)>& replace) {
  fs::remove_all(copy);
  for (const char* file : files) {
    fs::create_directories((copy / file).parent_path());
    if (file == left)
      replace(from / file, copy / file);
    else
      fs::create_symlink(from / file, copy / file);
  }
}

std::string datagencommand(const fs::path& root, const fs::path& sky, const fs::path& reference) {
  return std::string(QUILMAR_DATAGEN) + " --sky " + sky.string() + " --reference " + reference.string() + " --out " +
         (root / "dati").string() + " --reduced";
}

// The sky generator given sources with one file missing or empty fails, naming the file, and writes nothing.
TEST_F(Generators, SkyDataWithASourceFileMissingFailsNamingIt) {
  const auto [sky, reference] = skysources();
  if (sky.empty()) QUILMAR_SKIP_UNLESS_DATA_REQUIRED("the sky data sources were not fetched");
  for (const char* left : {"stars/default/name.fab", "stars/default/cross-id.dat", "skycultures/western/star_names.fab",
                           "translations/stellarium-skycultures/it.qm",
                           "nebulae/default/names.dat", "stars/default/hip_pm.dat",
                           "skycultures/western/constellationship.fab", "data/constellation_boundaries.dat"}) {
    SCOPED_TRACE(left);
    linkedcopy(sky, root / "sky", kSkySources, left, [&](const fs::path&, const fs::path& copy) {
      if (std::string(left) == "stars/default/hip_pm.dat") writetext(copy, "");  // empty instead of missing
    });
    EXPECT_EQ(runin(root, datagencommand(root, root / "sky", reference)), 1) << output(root);
    EXPECT_NE(output(root).find(fs::path(left).filename().string()), std::string::npos) << output(root);
    EXPECT_FALSE(fs::exists(root / "dati/sectors.hdr"));
  }
}

// The first `share` of a file's bytes, or of its rows when `atrow` (cut after a line end).
std::string cutshort(const fs::path& path, double share, bool atrow) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text.resize(static_cast<std::size_t>(static_cast<double>(text.size()) * share));
  if (atrow) text.resize(text.rfind('\n') + 1);
  return text;
}

// A source file cut short, inside a row or at a row boundary, fails the run naming it. Before, a Hipparcos
// motion list cut in half left most stars with the zone encoding's coarse motions, and a reference list cut in
// half the fainter stars with coarse magnitudes, and the run ended with 0.
TEST_F(Generators, SkyDataWithASourceFileCutShortFailsNamingIt) {
  const auto [sky, reference] = skysources();
  if (sky.empty()) QUILMAR_SKIP_UNLESS_DATA_REQUIRED("the sky data sources were not fetched");
  struct Tcase {
    const char* file;  // under the sky folder, or the reference folder's stars.dat
    double share;
    bool atrow;
  };
  const Tcase cases[] = {
      {"stars/default/hip_pm.dat", 0.5, true},        {"stars/default/hip_pm.dat", 0.999, false},
      {"stars/default/cross-id.dat", 0.7, false},     {"nebulae/default/names.dat", 0.3, false},
      {"stars.dat", 0.5, true},                       {"stars.dat", 0.9, false},
  };
  constexpr const char* kReferenceFiles[] = {"stars.dat", "cnames.dat", "OpenNGC.kscat"};
  for (const Tcase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " cut at " + std::to_string(c.share) + (c.atrow ? " after a row" : ""));
    const auto cut = [&](const fs::path& original, const fs::path& copy) {
      writetext(copy, cutshort(original, c.share, c.atrow));
    };
    const bool inreference = std::string(c.file) == "stars.dat";
    linkedcopy(sky, root / "sky", kSkySources, inreference ? "" : c.file, cut);
    linkedcopy(reference, root / "reference", kReferenceFiles, inreference ? c.file : "", cut);
    EXPECT_EQ(runin(root, datagencommand(root, root / "sky", root / "reference")), 1) << output(root);
    EXPECT_NE(output(root).find(fs::path(c.file).filename().string() + ": "), std::string::npos) << output(root);
    EXPECT_NE(output(root).find("cut short"), std::string::npos) << output(root);
    EXPECT_FALSE(fs::exists(root / "dati/sectors.hdr"));
  }
}

// The satellite names of the element database are padded to a column: a run of blanks inside a name becomes one
// ("GPS BIIR-3  (PRN 11)" is "GPS BIIR-3 (PRN 11)"), so that the name reads and is found as typed.
TEST_F(Generators, SatelliteNamesWithoutRunsOfBlanks) {
  const std::string line1 = "1 41866U 16071A   18019.87773469 -.00000245  00000-0  00000-0 0  9992",
                    line2 = "2 41866   0.0069 115.0916 0001074 269.6956 335.2025  1.00271237  4322";
  const struct {
    const char *name, *want;
  } cases[] = {{"GPS BIIR-3  (PRN 11)", "GPS BIIR-3 (PRN 11)"},
               {"GPS BIIF-12   (PRN 32)", "GPS BIIF-12 (PRN 32)"},
               {"GOES 16", "GOES 16"}};
  std::string database, want;
  int number = 1;
  for (const auto& c : cases) {
    database += "[" + std::to_string(number++) + "]\nNAME=" + c.name + "\nTLE1=" + line1 + "\nTLE2=" + line2 + "\n";
    want += std::string(c.want) + "\n" + line1 + "\n" + line2 + "\n";
  }
  writetext(root / "satellites.dat", database);
  ASSERT_EQ(runin(root, std::string(QUILMAR_SATELLITGEN) + " satellites.dat satellit.txt"), 0) << output(root);
  std::ifstream in(root / "satellit.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), want);
}

}  // namespace
