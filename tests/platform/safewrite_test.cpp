// The program's one writer: what each kind of name gets, in both modes, and what a save keeps of the file it
// replaces. Runs in a fresh folder of its own; no test here writes to a device (a FIFO stands for one).
#include "platform/safewrite.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class Safewrite : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("safewrite-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "outside");
  }
  void TearDown() override { fs::remove_all(root); }
  std::string path(const std::string& name) const { return (root / name).string(); }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  static int save(const std::string& at, platform::Tsavemode mode) {
    return platform::savefile(at, [](std::FILE* f) { return std::fputs("new", f) >= 0; }, mode);
  }
  fs::path root;
};

TEST_F(Safewrite, EachKindOfNameInEachMode) {
  write(root / "regular", "old");
  write(root / "outside" / "file", "old");
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_directories(root / "folder");
  fs::create_symlink(root / "outside" / "file", root / "linktofile");
  fs::create_symlink(root / "fifo", root / "linktofifo");
  fs::create_symlink(root / "outside" / "none", root / "dangling");
  write(root / "readonly", "old");
  ASSERT_EQ(::chmod(path("readonly").c_str(), 0444), 0);
  write(root / "outside" / "readonly", "old");
  ASSERT_EQ(::chmod(path("outside/readonly").c_str(), 0400), 0);
  fs::create_symlink(root / "outside" / "readonly", root / "linktoreadonly");
  using platform::Tsavemode;
  struct Tcase {
    const char* name;
    Tsavemode mode;
    int result;
    const char* leadsto;  // the file whose text is then "new" (empty: none)
  } cases[] = {
      {"absent", Tsavemode::replace, platform::savedone, "absent"},
      {"absent2", Tsavemode::createonly, platform::savedone, "absent2"},
      {"regular", Tsavemode::createonly, platform::savealreadythere, ""},
      {"regular", Tsavemode::replace, platform::savedone, "regular"},
      {"linktofile", Tsavemode::replace, platform::savedone, "outside/file"},
      {"fifo", Tsavemode::replace, platform::savenotregular, ""},
      {"fifo", Tsavemode::createonly, platform::savenotregular, ""},
      {"linktofifo", Tsavemode::replace, platform::savenotregular, ""},
      {"dangling", Tsavemode::replace, platform::savenotregular, ""},
      {"folder", Tsavemode::replace, platform::savenotregular, ""},
      {"nofolder/file", Tsavemode::replace, platform::savefailed, ""},
      {"readonly", Tsavemode::replace, platform::savereadonly, ""},
      {"linktoreadonly", Tsavemode::replace, platform::savereadonly, ""},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.mode == Tsavemode::replace ? " replace" : " createonly"));
    EXPECT_EQ(save(path(c.name), c.mode), c.result);
    if (c.leadsto[0] != '\0') {
      EXPECT_EQ(read(root / c.leadsto), "new");
    }
  }
  // The names refused are what they were; the link followed is still a link; no temporary file is left.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(root / "fifo")));
  EXPECT_TRUE(fs::is_symlink(root / "linktofile"));
  EXPECT_TRUE(fs::is_symlink(root / "linktofifo"));
  EXPECT_TRUE(fs::is_symlink(root / "dangling"));
  EXPECT_FALSE(fs::exists(root / "outside" / "none"));
  EXPECT_TRUE(fs::is_directory(root / "folder"));
  EXPECT_TRUE(fs::is_empty(root / "folder"));
  EXPECT_EQ(read(root / "readonly"), "old");
  EXPECT_EQ(read(root / "outside" / "readonly"), "old");
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) files += fs::is_regular_file(entry.symlink_status());
  EXPECT_EQ(files, 6);  // absent, absent2, regular, readonly, outside/file, outside/readonly
}

// Whether `text` holds only whole UTF-8 characters of one or two bytes (the names below have no longer ones).
bool wholecharacters(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    if ((c & 0xE0) != 0xC0 || i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80)
      return false;
    ++i;
  }
  return true;
}

// Every name a folder takes can be saved, up to the longest: the temporary file beside it keeps within that
// length, in the same folder, and ends with the name's extension and six characters as any other.
TEST_F(Safewrite, NamesUpToTheLongestAreSaved) {
  const std::string accented = "\xC3\xA8";  // "è" in UTF-8: two bytes that are never cut apart
  struct Tcase {
    const char* what;
    std::string name;
  } cases[] = {
      {"248 bytes", std::string(244, 'a') + ".sit"},
      {"249 bytes", std::string(245, 'a') + ".sit"},
      {"252 bytes", std::string(248, 'b') + ".png"},
      {"255 bytes", std::string(250, 'c') + ".vsit"},
      {"255 bytes, no extension", std::string(255, 'd')},
      {"255 bytes of accented letters", std::string(1, 'e') + [&] {
         std::string s;
         for (int i = 0; i < 125; ++i) s += accented;
         return s;
       }() + ".sit"},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LE(c.name.size(), std::size_t{NAME_MAX});
    const std::string pattern = platform::temporarypattern(path(c.name));
    const std::string temporary = pattern.substr(pattern.rfind('/') + 1);
    EXPECT_EQ(pattern.substr(0, pattern.rfind('/')), root.string());
    EXPECT_LE(temporary.size(), std::size_t{NAME_MAX});
    EXPECT_EQ(temporary.substr(temporary.size() - 7), ".XXXXXX");
    const std::size_t dot = c.name.rfind('.');
    if (dot != std::string::npos) {
      const std::string extension = c.name.substr(dot);
      EXPECT_EQ(temporary.substr(temporary.size() - 7 - extension.size(), extension.size()), extension);
    }
    // The name is cut between characters, never inside one.
    EXPECT_TRUE(wholecharacters(temporary)) << temporary;
    EXPECT_EQ(save(path(c.name), platform::Tsavemode::replace), platform::savedone);
    EXPECT_EQ(read(root / c.name), "new");
    EXPECT_EQ(save(path(c.name), platform::Tsavemode::replace), platform::savedone);
    fs::remove(root / c.name);
  }
  // Nothing else is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);  // outside
}

TEST_F(Safewrite, AReplacedFileKeepsItsPermissionsAndAFailedSaveKeepsTheFile) {
  write(root / "kept", "old");
  ASSERT_EQ(::chmod(path("kept").c_str(), 0640), 0);
  ASSERT_EQ(save(path("kept"), platform::Tsavemode::replace), platform::savedone);
  struct stat info {};
  ASSERT_EQ(::stat(path("kept").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(platform::savefile(path("kept"), [](std::FILE* f) { return std::fputs("half", f) < 0; }),
            platform::savefailed);
  EXPECT_EQ(read(root / "kept"), "new");
  // A save dropped before its commit leaves nothing.
  {
    platform::Tsafewrite unfinished;
    ASSERT_EQ(unfinished.open(path("never")), platform::savedone);
    std::fputs("half", unfinished.stream());
  }
  EXPECT_FALSE(fs::exists(root / "never"));
  EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);  // kept, outside
}

// What is under the name when the save is put in place decides, not what was there when it began: another save
// of the same file meanwhile is replaced (the last one wins), a FIFO or a link put there meanwhile is left alone.
TEST_F(Safewrite, TheNameIsCheckedAgainWhenTheSaveIsPutInPlace) {
  struct Tcase {
    const char* what;
    int (*meanwhile)(const std::string& at);
    int result;
    bool replaced;  // the name then holds this save's text
  };
  const Tcase cases[] = {
      {"another save", [](const std::string& at) { return save(at, platform::Tsavemode::replace); },
       platform::savedone, true},
      {"removed", [](const std::string& at) { return ::unlink(at.c_str()); }, platform::savedone, true},
      {"a FIFO", [](const std::string& at) { return ::unlink(at.c_str()) + ::mkfifo(at.c_str(), 0600); },
       platform::savenotregular, false},
      {"a link", [](const std::string& at) { return ::unlink(at.c_str()) + ::symlink("/etc/hostname", at.c_str()); },
       platform::savenotregular, false},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "file");
    write(root / "file", "old");
    platform::Tsafewrite later;
    ASSERT_EQ(later.open(path("file")), platform::savedone);
    ASSERT_EQ(c.meanwhile(path("file")), 0);
    std::fputs("late", later.stream());
    EXPECT_EQ(later.commit(), c.result);
    struct stat info {};
    ASSERT_EQ(::lstat(path("file").c_str(), &info), 0);
    EXPECT_EQ(S_ISREG(info.st_mode), c.replaced);
    if (c.replaced) {
      EXPECT_EQ(read(root / "file"), "late");
    }
  }
}

}  // namespace
