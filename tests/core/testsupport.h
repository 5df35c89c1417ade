// Helpers shared by the tests of several modules: a fresh temporary folder per test, the data-file locator
// pointed at folders inside it, whole files as bytes, and calendar dates written field by field.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/calendar.h"
#include "core/base/datafiles.h"
#include "platform/platform.h"

namespace coretest {

// Whether data the build generates from fetched packages must be there: set in CI (.ci/run exports
// QUILMAR_REQUIRE_DATA=1; a CI environment's own CI variable counts too), so that a catalogue package that
// cannot be fetched fails the tests that need its data. Elsewhere those tests skip, saying why.
inline bool datarequired() {
  for (const char* name : {"QUILMAR_REQUIRE_DATA", "CI"})
    if (const char* value = std::getenv(name); value && *value && std::string(value) != "0") return true;
  return false;
}

// A new folder for the running test, <temp>/quilmar-<tag>-<pid>-<test name>, holding the given subfolders
// and nothing else (whatever an earlier run left there is removed first).
inline std::filesystem::path freshfolder(const std::string& tag, std::initializer_list<const char*> subfolders = {}) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("quilmar-" + tag + "-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  for (const char* folder : subfolders) std::filesystem::create_directories(root / folder);
  return root;
}

// While it lives, files of this process cannot grow beyond `bytes` (a full disc, for root too): writes past
// it fail with EFBIG instead of ending the process.
class Tfilesizelimit {
 public:
  explicit Tfilesizelimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved_;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~Tfilesizelimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
  }
  Tfilesizelimit(const Tfilesizelimit&) = delete;
  Tfilesizelimit& operator=(const Tfilesizelimit&) = delete;

 private:
  struct rlimit saved_ {};
  void (*handler_)(int) = nullptr;
};

// Points the data-file locator at test folders: `program` as the program folder, XDG_DATA_HOME at `user`
// and, when one is given, XDG_CACHE_HOME at `cache`.
inline void pointlocatorat(const std::filesystem::path& program, const std::filesystem::path& user,
                           const std::filesystem::path& cache = {}) {
  platform::setprogramfolder(program.string());
  setenv("XDG_DATA_HOME", user.c_str(), 1);
  if (!cache.empty()) setenv("XDG_CACHE_HOME", cache.c_str(), 1);
}

// Fixture of the loader tests: a fresh folder (named after `tag`) holding prog/dati and user, the locator
// pointed there with no CD search, and the texts shown to the user collected in `messages`, one line each.
// All of it is put back after the test.
class DataFolderTest : public ::testing::Test {
 protected:
  explicit DataFolderTest(const char* tag) : tag_(tag) {}
  void SetUp() override {
    root = freshfolder(tag_, {"prog/dati", "user"});
    pointlocatorat(root / "prog", root / "user");
    cdsearch = 0;
    // A fresh data folder is a fresh run: its files' notices have not been posted yet.
    platform::resetfilenotices();
    platform::setmessagehandler([this](const std::string& text, const std::string&) { messages += text + "\n"; });
  }
  void TearDown() override {
    platform::resetfilenotices();
    platform::setmessagehandler({});
    platform::setprogramfolder("");
    cdsearch = 1;
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
  std::string messages;

 private:
  const char* tag_;
};

// The bytes of the file at `path`; empty when it cannot be read.
inline std::vector<std::uint8_t> readbytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes `bytes` as the whole file at `path`, making its folder first.
inline void writebytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A date record from its fields (weekday 0).
inline Tdatetime makedate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                          int millisecond = 0) {
  Tdatetime d;
  d.year = year;
  d.month = static_cast<std::uint16_t>(month);
  d.day = static_cast<std::uint16_t>(day);
  d.hour = static_cast<std::uint16_t>(hour);
  d.minute = static_cast<std::uint16_t>(minute);
  d.second = static_cast<std::uint16_t>(second);
  d.millisecond = static_cast<std::uint16_t>(millisecond);
  return d;
}

}  // namespace coretest

// In a test or its SetUp: fails when the generated data are required (coretest::datarequired), else skips;
// `reason` says what is missing and why.
#define QUILMAR_SKIP_UNLESS_DATA_REQUIRED(reason)       \
  do {                                                  \
    if (coretest::datarequired()) FAIL() << (reason);   \
    GTEST_SKIP() << (reason);                           \
  } while (0)

