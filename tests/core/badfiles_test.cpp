// Readers of outside files meet FIFOs, devices, folders, links and files larger than they can hold: the
// whole-file helpers and the data-file locator take regular files only, never wait on a FIFO and never read
// without end; writes never go through a link to anything but a regular file of the user's; temporary files
// of killed writers are told apart by their lock; notices about a file come once per file and problem.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/datafiles.h"
#include "core/base/filenotices.h"
#include "core/base/wholefile.h"
#include "platform/platform.h"
#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;

class Badfiles : public ::testing::Test {
 public:
  void SetUp() override {
    root = coretest::freshfolder("badfiles", {"prog/dati", "user/quilmar/dati", "cache/quilmar"});
    coretest::pointlocatorat(root / "prog", root / "user", root / "cache");
    cdsearch = 0;
    platform::resetfilenotices();
  }
  void TearDown() override {
    platform::setprogramfolder("");
    platform::setmessagehandler({});
    platform::resetfilenotices();
    cdsearch = 1;
    fs::remove_all(root);
  }
  std::string path(const std::string& relative) const { return (root / relative).string(); }
  void write(const std::string& relative, const std::string& content) const {
    std::ofstream(root / relative, std::ios::binary) << content;
  }
  void fifo(const std::string& relative) const { ASSERT_EQ(mkfifo(path(relative).c_str(), 0600), 0); }
  void link(const std::string& target, const std::string& relative) const {
    ASSERT_EQ(symlink(target.c_str(), path(relative).c_str()), 0);
  }
  fs::path root;
};

// Each kind of thing that may stand under a file's name, made at `relative`.
enum class Tkind { regular, fifo, device, folder, linktodevice, linktofifo, dangling };
struct Tcase {
  const char* name;
  Tkind kind;
  bool regular;  // what a reader may take
};
const Tcase kinds[] = {
    {"regular file", Tkind::regular, true},     {"FIFO without a writer", Tkind::fifo, false},
    {"link to /dev/null", Tkind::device, false},           {"folder", Tkind::folder, false},
    {"link to /dev/zero", Tkind::linktodevice, false}, {"link to a FIFO", Tkind::linktofifo, false},
    {"dangling link", Tkind::dangling, false},
};

void make(Badfiles& t, Tkind kind, const std::string& relative) {
  switch (kind) {
    case Tkind::regular: t.write(relative, "sound"); break;
    case Tkind::fifo: t.fifo(relative); break;
    case Tkind::device: t.link("/dev/null", relative); break;
    case Tkind::folder: fs::create_directories(t.root / relative); break;
    case Tkind::linktodevice: t.link("/dev/zero", relative); break;
    case Tkind::linktofifo: t.fifo(relative + ".fifo"), t.link(t.path(relative + ".fifo"), relative); break;
    case Tkind::dangling: t.link(t.path("nowhere/at/all"), relative); break;
  }
}

TEST_F(Badfiles, ReadersTakeRegularFilesOnlyAndNeverWait) {
  for (const Tcase& c : kinds) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("f") + std::to_string(static_cast<int>(c.kind));
    make(*this, c.kind, name);
    std::vector<char> bytes;
    std::string error;
    EXPECT_EQ(readwholefile(path(name), bytes, error), c.regular) << error;
    if (c.regular) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "sound");
    }
    if (!c.regular) {
      EXPECT_FALSE(error.empty());
    }
    std::FILE* f = openregularfile(path(name));
    EXPECT_EQ(f != nullptr, c.regular);
    if (f) std::fclose(f);
  }
}

TEST_F(Badfiles, LocatorPassesOverWhatIsNotARegularFile) {
  // The per-user folder holds something else under the name: the installed file is the one found.
  write("prog/dati/a.dat", "installed");
  for (const Tcase& c : kinds) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "user/quilmar/dati");
    fs::create_directories(root / "user/quilmar/dati");
    make(*this, c.kind, "user/quilmar/dati/a.dat");
    std::FILE* f = opendatafile("dati\\a.dat", "rb");
    ASSERT_NE(f, nullptr);
    char buffer[32] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buffer, n), c.regular ? "sound" : "installed");
  }
  // Nothing else at all: not found, and readdatafilebytes says so.
  fs::remove(root / "prog/dati/a.dat");
  fs::remove_all(root / "user/quilmar/dati");
  fs::create_directories(root / "user/quilmar/dati");
  fifo("user/quilmar/dati/a.dat");
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(readdatafilebytes("dati\\a.dat", bytes));
  EXPECT_EQ(opendatafile("dati\\a.dat", "rb"), nullptr);
}

TEST_F(Badfiles, WholeReadsStopAtTheirLimit) {
  write("big", std::string(5000, 'x'));
  std::string bytes, error;
  EXPECT_FALSE(readwholefile(path("big"), bytes, error, 4999));
  EXPECT_TRUE(bytes.empty());
  EXPECT_NE(error.find("larger than 4999"), std::string::npos) << error;
  EXPECT_TRUE(readwholefile(path("big"), bytes, error, 5000));
  EXPECT_EQ(bytes.size(), 5000u);
  write("prog/dati/big.dat", std::string(5000, 'y'));
  std::vector<std::uint8_t> data;
  EXPECT_FALSE(readdatafilebytes("dati\\big.dat", data, 4096));
  EXPECT_TRUE(data.empty());
  EXPECT_TRUE(readdatafilebytes("dati\\big.dat", data, 5000));
}

TEST_F(Badfiles, WritesGoOnlyToNewOrRegularFilesOfTheUser) {
  write("mine", "x");
  write("target", "x");
  fifo("pipe");
  fs::create_directories(root / "folder");
  link(path("target"), "tomine");
  link("/dev/null", "todevice");
  link(path("pipe"), "topipe");
  link(path("missing/file"), "dangling");
  struct Twrite {
    const char* name;
    bool writable;
  } cases[] = {{"absent", true},    {"mine", true},      {"tomine", true},   {"pipe", false},
               {"folder", false},   {"todevice", false}, {"topipe", false},  {"dangling", false}};
  for (const Twrite& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wholefile::writablepath(path(c.name)), c.writable);
    EXPECT_EQ(wholefile::usableuserfile(path(c.name), 1 << 20), c.writable);
  }
  EXPECT_FALSE(wholefile::usableuserfile(path("mine"), 0));
  // The locator's writes: a FIFO in place of a cache file is not opened (it would wait for a reader).
  fifo("cache/quilmar/table.bin");
  EXPECT_EQ(openincachefolder("table.bin", "ab"), nullptr);
  std::FILE* f = openincachefolder("other.bin", "ab");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

TEST_F(Badfiles, OrphanTemporariesAreThoseNoWriterHolds) {
  const std::string folder = path("cache/quilmar");
  const auto age = [&](const std::string& name, long seconds) {
    const timeval then[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimes((folder + "/" + name).c_str(), then), 0);
  };
  for (const char* name : {"qsit-1.sit.Ab12Cd", "default.sit.zz9zzz", "young.sit.AAAA1A", "held.sit.BB2BBB",
                           "other.dat.CC3CCC", "notes.sit.backup", "short.sit.ABC"})
    write(std::string("cache/quilmar/") + name, "half");
  for (const char* name : {"qsit-1.sit.Ab12Cd", "default.sit.zz9zzz", "held.sit.BB2BBB", "other.dat.CC3CCC",
                           "notes.sit.backup", "short.sit.ABC"})
    age(name, 3600);
  // A writer still holds this one.
  const int held = open((folder + "/held.sit.BB2BBB").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  EXPECT_EQ(wholefile::removeorphantemporaries(folder, {".sit", ".vsit"}), 2);
  close(held);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"held.sit.BB2BBB", "notes.sit.backup", "other.dat.CC3CCC",
                                            "short.sit.ABC", "young.sit.AAAA1A"}));
}

// The temporary file of a save under the longest name a folder takes is cut to fit, and still told apart and
// cleared as the temporary of a killed writer.
TEST_F(Badfiles, TheTemporaryOfTheLongestNameIsClearedAsAnyOther) {
  const std::string folder = path("cache/quilmar");
  const std::string name = std::string(251, 'q') + ".sit";
  std::string temporary = platform::temporarypattern(folder + "/" + name);
  temporary.replace(temporary.size() - 6, 6, "Ab12Cd");
  write("cache/quilmar/" + temporary.substr(temporary.rfind('/') + 1), "half");
  const timeval then[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimes(temporary.c_str(), then), 0);
  EXPECT_TRUE(wholefile::temporaryname(temporary.substr(temporary.rfind('/') + 1), {".sit"}));
  EXPECT_EQ(wholefile::removeorphantemporaries(folder, {".sit", ".vsit"}), 1);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(Badfiles, AWriterHoldsItsTemporaryUntilItIsInPlace) {
  const std::string target = path("cache/quilmar/a.sit");
  int seen = 0;
  ASSERT_EQ(writefileatomically(target,
                                [&](std::FILE*) {
                                  // Inside the write: the temporary exists and is locked.
                                  for (const auto& e : fs::directory_iterator(path("cache/quilmar"))) {
                                    const int fd = open(e.path().c_str(), O_RDONLY);
                                    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << e.path();
                                    close(fd);
                                    ++seen;
                                  }
                                  return true;
                                }),
            0);
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(fs::is_regular_file(target));
}

// A save refused for what stands under its name is told once, saying why, and its caller learns that it was
// (savetold: it adds nothing); any other failure is left to the caller to tell in its own words (saveuntold).
TEST_F(Badfiles, ARefusedSaveIsToldOnceWithItsReason) {
  std::vector<std::string> shown;
  platform::setmessagehandler([&](const std::string& text, const std::string&) { shown.push_back(text); });
  const std::string notregular = "non \xE8 un file normale dell'utente";
  const std::string readonly = "File di sola lettura: ";
  struct Trefusal {
    const char* name;
    std::function<void(Badfiles&, const std::string&)> make;
    const std::string& why;
  } cases[] = {
      {"FIFO", [](Badfiles& t, const std::string& r) { t.fifo(r); }, notregular},
      {"link to a FIFO", [](Badfiles& t, const std::string& r) { make(t, Tkind::linktofifo, r); }, notregular},
      {"dangling link", [](Badfiles& t, const std::string& r) { make(t, Tkind::dangling, r); }, notregular},
      {"link to /dev/null", [](Badfiles& t, const std::string& r) { make(t, Tkind::device, r); }, notregular},
      {"folder", [](Badfiles& t, const std::string& r) { make(t, Tkind::folder, r); }, notregular},
      {"read-only file", [](Badfiles& t, const std::string& r) {
         t.write(r, "sound");
         ASSERT_EQ(chmod(t.path(r).c_str(), 0444), 0);
       }, readonly},
  };
  const auto save = [&](const std::string& relative) {
    return replacefile(path(relative), [](std::FILE* f) { return std::fputs("new", f) >= 0; });
  };
  int n = 0;
  for (const Trefusal& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "user/quilmar/saved" + std::to_string(n++) + ".sit";
    c.make(*this, name);
    shown.clear();
    EXPECT_EQ(save(name), savetold);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(c.why), std::string::npos) << shown[0];
    // Told before in this run: the caller tells the second refusal.
    EXPECT_EQ(save(name), saveuntold);
    EXPECT_EQ(shown.size(), 1u);
  }
  // A read-only file keeps its text.
  std::ifstream kept(root / "user/quilmar/saved5.sit");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "sound");
  // A folder that is not there: not this layer's to tell.
  shown.clear();
  EXPECT_EQ(save("user/quilmar/nofolder/saved.sit"), saveuntold);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(save("user/quilmar/fine.sit"), 0);
  EXPECT_TRUE(shown.empty());
}

TEST_F(Badfiles, OneNoticePerFileAndProblem) {
  std::vector<std::string> shown;
  platform::setmessagehandler([&](const std::string& text, const std::string&) { shown.push_back(text); });
  for (int i = 0; i < 50; ++i) {
    noticefile("dati\\deepsky.tab", platform::Tfileproblem::damaged);
    noticefile("dati\\sect_6.tab", platform::Tfileproblem::damaged);
    noticefile("dati\\deepsky.tab", platform::Tfileproblem::missing);
  }
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "Il file dati/deepsky.tab \xE8 danneggiato: le parti illeggibili non sono mostrate.");
  EXPECT_EQ(shown[1], "Il file dati/sect_6.tab \xE8 danneggiato: le parti illeggibili non sono mostrate.");
  EXPECT_EQ(shown[2], "Il file dati/deepsky.tab non \xE8 stato trovato: quello che contiene non \xE8 mostrato.");
  platform::resetfilenotices();
  EXPECT_TRUE(noticefile("dati\\deepsky.tab", platform::Tfileproblem::damaged));
  EXPECT_EQ(shown.size(), 4u);
}

}  // namespace
