#include "core/base/datafiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;

// A program folder, a per-user data folder and two "CD" folders under a fresh temporary folder.
class Locator : public ::testing::Test {
 protected:
  void SetUp() override {
    root = coretest::freshfolder("locator", {"prog", "user/quilmar", "cache/quilmar", "cd0", "cd1"});
    coretest::pointlocatorat(root / "prog", root / "user", root / "cache");
    cdfolders = {(root / "cd0").string() + "/", (root / "cd1").string() + "/"};
    cdsearch = 1;
    prompts = 0;
    answer = false;
    platform::setquestionhandler([this](const std::string& text, const std::string& caption) {
      ++prompts;
      EXPECT_EQ(text, "Inserire il CD di Quilmar");
      EXPECT_EQ(caption, "CD richiesto");
      return answer;
    });
  }
  void TearDown() override {
    platform::setquestionhandler({});
    platform::setprogramfolder("");
    cdfolders.clear();
    cdsearch = 1;
    fs::remove_all(root);
  }

  void write(const std::string& relative, const std::string& content) {
    const fs::path p = root / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << content;
  }

  // Opens through the locator and returns the content ("" when not found).
  std::string read(const char* name, int* index = nullptr, int* fromcd = nullptr) {
    int scratch = -1;
    std::FILE* f = opendatafileat(name, "rb", fromcd, index ? index : &scratch);
    if (!f) return {};
    char buffer[64] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    return std::string(buffer, n);
  }

  fs::path root;
  int prompts = 0;
  bool answer = false;
};

TEST_F(Locator, SearchOrderUserThenProgramThenCd) {
  write("cd1/DATI/a.dat", "cd");
  int fromcd = -1, index = -1;
  EXPECT_EQ(read("dati\\a.dat", &index, &fromcd), "cd");
  EXPECT_EQ(fromcd, 1);
  EXPECT_EQ(index, 1);

  write("prog/dati/a.dat", "prog");
  index = -1;
  EXPECT_EQ(read("dati\\a.dat", &index, &fromcd), "prog");
  EXPECT_EQ(fromcd, 0);

  write("user/quilmar/Dati/A.DAT", "user");
  EXPECT_EQ(read("dati\\a.dat", &index, &fromcd), "user");
  EXPECT_EQ(prompts, 0);
}

TEST_F(Locator, RememberedCdFolderIsTriedFirst) {
  write("prog/dati/b.dat", "prog");
  write("cd0/dati/b.dat", "cd0");
  int index = 0, fromcd = -1;
  EXPECT_EQ(read("dati/b.dat", &index, &fromcd), "cd0");
  EXPECT_EQ(fromcd, 1);
  // A remembered folder that lacks the file falls back to the installed folders.
  index = 1;
  EXPECT_EQ(read("dati/b.dat", &index, &fromcd), "prog");
  EXPECT_EQ(index, -1);
  EXPECT_EQ(fromcd, 0);
}

// The locator itself never asks: it tells that a disc may be missing while the discs are searched, and that
// the file is simply missing once they are not.
TEST_F(Locator, LocatorReportsAMissingDiscWithoutAsking) {
  Tstatus status;
  int index = -1;
  EXPECT_EQ(opendatafileat("dati\\none.dat", "rb", nullptr, &index, &status), nullptr);
  EXPECT_EQ(status.code, datafilemedianeeded);
  EXPECT_EQ(status.message, "Inserire il CD di Quilmar");
  EXPECT_EQ(prompts, 0);
  EXPECT_EQ(cdsearch, 1);
  cdsearch = 0;
  EXPECT_EQ(opendatafileat("dati\\none.dat", "rb", nullptr, &index, &status), nullptr);
  EXPECT_EQ(status.code, datafilenotfound);
  write("prog/dati/none.dat", "here");
  std::FILE* f = opendatafileat("dati\\none.dat", "rb", nullptr, &index, &status);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(status.ok());
}

// A thread that looks without the discs (a file that can be rebuilt or done without) leaves them out for its own
// look-ups only: another thread looking at the same time still finds a file on a disc, and is told of a missing
// disc; the switch itself stays as the user set it.
TEST_F(Locator, LookingWithoutTheDiscsIsTheLookingThreadsAlone) {
  write("cd1/dati/ondisc.dat", "cd");
  struct Tlook {
    std::string content;
    int code = 0;
  };
  const auto look = [this](const char* name) {
    Tstatus status;
    int index = -1;
    Tlook seen;
    if (std::FILE* f = opendatafileat(name, "rb", nullptr, &index, &status)) {
      std::fclose(f);
      seen.content = read(name);
    }
    seen.code = status.code;
    return seen;
  };
  std::mutex mutex;
  std::condition_variable changed;
  int stage = 0;  // 1: the first thread holds its mode; 2: the other thread has looked
  Tlook without, missingwithout, other, missingother;
  std::thread first([&] {
    const Tnodiscsearch nodiscs;
    without = look("dati\\ondisc.dat");
    missingwithout = look("dati\\none.dat");
    std::unique_lock lock(mutex);
    stage = 1;
    changed.notify_all();
    changed.wait(lock, [&] { return stage == 2; });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return stage == 1; });
    other = look("dati\\ondisc.dat");
    missingother = look("dati\\none.dat");
    stage = 2;
    changed.notify_all();
  }
  first.join();
  EXPECT_EQ(without.content, "");
  EXPECT_EQ(missingwithout.code, datafilenotfound);
  EXPECT_EQ(other.content, "cd");
  EXPECT_EQ(missingother.code, datafilemedianeeded);
  EXPECT_EQ(cdsearch, 1);
  // Once it is gone the thread searches the discs again; modes nest.
  EXPECT_EQ(look("dati\\ondisc.dat").content, "cd");
  {
    const Tnodiscsearch outer;
    {
      const Tnodiscsearch inner;
    }
    EXPECT_EQ(look("dati\\none.dat").code, datafilenotfound);
  }
  EXPECT_EQ(look("dati\\none.dat").code, datafilemedianeeded);
  EXPECT_EQ(prompts, 0);
}

TEST_F(Locator, WritesGoToThePerUserFolders) {
  std::FILE* f = openindatafolder("dati\\new.dat", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  std::fclose(f);
  EXPECT_TRUE(fs::exists(root / "user/quilmar/dati/new.dat"));
  EXPECT_FALSE(fs::exists(root / "prog/dati/new.dat"));
  EXPECT_EQ(read("DATI\\NEW.DAT"), "x");

  f = openincachefolder("dati\\sortdeep.tab", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(fs::exists(root / "cache/quilmar/dati/sortdeep.tab"));

  // An existing folder is reused whatever its case.
  fs::create_directories(root / "user/quilmar/SAVED");
  EXPECT_EQ(makepath((root / "user/quilmar").string() + "/", "saved\\x.sit"),
            (root / "user/quilmar/SAVED/x.sit").string());
}

TEST_F(Locator, FindPathMatchesEveryComponentWithoutCase) {
  write("prog/Dati/Sub/File.TXT", "");
  const std::string prog = (root / "prog").string() + "/";
  EXPECT_EQ(findpath(prog, "dati\\sub\\file.txt"), (root / "prog/Dati/Sub/File.TXT").string());
  EXPECT_EQ(findpath(prog, "dati/none.txt"), "");
  EXPECT_EQ(findpath(prog, ""), "");
}

// A folder's entries are listed once for the look-ups without case and listed again when the folder changes: a
// file added, removed or renamed after a look-up is seen by the next one, in a folder changed a moment ago as in
// one whose modification time was set back between the changes.
TEST_F(Locator, FindPathSeesWhatChangedInAFolderSinceItsLastLookUp) {
  const fs::path folder = root / "prog/Dati";
  fs::create_directories(folder);
  const std::string prog = (root / "prog").string() + "/";
  const auto age = [&] {
    // The folder's modification time an hour back.
    const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
  };
  for (bool old : {true, false}) {
    SCOPED_TRACE(old ? "a folder changed long ago" : "a folder changed just now");
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Looks up the name (after setting the folder's time back) and expects `found`.
    const auto lookup = [&](const std::string& found) {
      if (old) age();
      EXPECT_EQ(findpath(prog, "dati\\satellit.txt"), found.empty() ? found : (folder / found).string());
    };
    lookup("");
    write("prog/Dati/SATELLIT.TXT", "");
    lookup("SATELLIT.TXT");
    fs::rename(folder / "SATELLIT.TXT", folder / "Satellit.Txt");
    lookup("Satellit.Txt");
    // Of two names equal without case, the first in sorted order, whatever the order of their making.
    write("prog/Dati/SATELLIT.txt", "");
    lookup("SATELLIT.txt");
    fs::remove(folder / "SATELLIT.txt");
    lookup("Satellit.Txt");
    fs::remove(folder / "Satellit.Txt");
    lookup("");
  }
}

// Names read from files (an index naming its pictures, a list naming its shapes) stay inside the folders: a
// name that climbs out finds nothing, even where the file it names exists.
TEST_F(Locator, ANameNeverLeadsOutOfItsFolder) {
  write("files/x.jpg", "outside");
  write("prog/cartine/a.jpg", "inside");
  write("prog/cartine/sub/b.jpg", "inside");
  const std::string prog = (root / "prog").string() + "/";
  for (const char* name : {"cartine\\..\\..\\files\\x.jpg", "cartine/../../files/x.jpg", "..\\files\\x.jpg",
                           "cartine\\.\\a.jpg", "cartine\\sub\\..\\a.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(findpath(prog, name), "");
    EXPECT_EQ(read(name), "");
  }
  EXPECT_EQ(read("cartine\\a.jpg"), "inside");
  EXPECT_EQ(read("cartine\\sub\\b.jpg"), "inside");
  EXPECT_EQ(read("\\cartine\\a.jpg"), "inside");  // a leading separator stays in the folder too
}

TEST_F(Locator, ReplaceFileSwapsInAWholeFileOrKeepsTheOldOne) {
  write("user/table.tab", "old");
  const std::string path = (root / "user/table.tab").string();
  const auto contents = [&] {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };

  // A writer that reports a failure, or leaves the stream in error, replaces nothing.
  EXPECT_EQ(replacefile(path, [](std::FILE* f) {
              std::fputs("half", f);
              return false;
            }), -1);
  EXPECT_EQ(contents(), "old");
  EXPECT_EQ(replacefile(path, [](std::FILE* f) { return std::fgetc(f) == EOF; }), -1);  // read on a write stream
  EXPECT_EQ(contents(), "old");
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  EXPECT_EQ(replacefile(path, [](std::FILE* f) { return std::fputs("new", f) >= 0; }), 0);
  EXPECT_EQ(contents(), "new");
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  // No folder to write in.
  EXPECT_EQ(replacefile((root / "none/table.tab").string(), [](std::FILE*) { return true; }), -1);
}

// Two writers of one file each get a temporary file of their own, and a failure leaves nothing beside the file.
TEST_F(Locator, ReplaceFileUsesTemporaryNamesOfItsOwnAndLeavesNoneBehind) {
  write("user/table.tab", "old");
  const fs::path folder = root / "user";
  const std::string path = (folder / "table.tab").string();
  // What another writer (or an earlier run) left under the name "<file>.tmp" is neither used nor removed.
  fs::create_directories(path + ".tmp");
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind("table.tab", 0) == 0) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };

  // A second writer of the same file while the first is writing: both end whole, the last one wins.
  EXPECT_EQ(replacefile(path, [&](std::FILE* f) {
              EXPECT_EQ(replacefile(path, [](std::FILE* g) { return std::fputs("inner", g) >= 0; }), 0);
              return std::fputs("outer", f) >= 0;
            }), 0);
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "outer");
  EXPECT_EQ(names(), (std::vector<std::string>{"table.tab", "table.tab.tmp"}));

  EXPECT_EQ(replacefile(path, [](std::FILE* f) { return std::fputs("half", f) < 0; }), -1);
  EXPECT_EQ(names(), (std::vector<std::string>{"table.tab", "table.tab.tmp"}));
  EXPECT_TRUE(fs::is_directory(path + ".tmp"));
}

TEST(MemoryBudgets, FollowPhysicalMemoryWithinTheirClamps) {
  constexpr std::uint64_t MB = 1048576;
  struct Case {
    std::uint64_t physical;
    std::uint32_t images, textures, sectors;  // MB
  } cases[] = {
      {16 * MB, 4, 4, 6},      {64 * MB, 6, 6, 8},   {256 * MB, 12, 12, 20},
      {448 * MB, 12, 12, 32},  {0, 4, 4, 6},         {64ull * 1024 * MB, 12, 12, 32},  // 64 GB: no 32-bit wrap
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.physical);
    const Tmemorybudgets b = memorybudgetsfor(c.physical);
    EXPECT_EQ(b.images, c.images * MB);
    EXPECT_EQ(b.textures, c.textures * MB);
    EXPECT_EQ(b.sectors, c.sectors * MB);
  }
  setmemorybudgets();
  EXPECT_EQ(&sectormemorybudget, &memorybudgets.sectors);
  EXPECT_GE(sectormemorybudget, 6 * MB);
}

}  // namespace
