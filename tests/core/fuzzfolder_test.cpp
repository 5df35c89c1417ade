// The sweep of scratch folders that fuzz processes leave behind when they die before their clean-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/fuzzfolder.h"

namespace {

namespace fs = std::filesystem;

// The id of a process that has ended (a child that exits at once, reaped).
pid_t deadpid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

void touch(const fs::path& file) { std::ofstream(file) << "x"; }

TEST(FuzzFolder, SweepRemovesOnlyFoldersOfEndedProcesses) {
  std::string made = (fs::temp_directory_path() / "fuzzfolder-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(made.data()), nullptr);
  const fs::path temp = made;
  const fs::path outside = temp / "outside";
  fs::create_directory(outside);
  touch(outside / "keep");

  const std::string dead = std::to_string(deadpid());
  const std::string alive = std::to_string(::getpid());
  const fs::path leftover = temp / ("quilmar-fuzz-" + dead + "-a1b2c3");
  fs::create_directories(leftover / "user" / "quilmar" / "dati");
  touch(leftover / "user" / "quilmar" / "dati" / "utc.dat");
  const fs::path running = temp / ("quilmar-fuzz-" + alive + "-d4e5f6");
  fs::create_directory(running);
  const fs::path unnamed = temp / "quilmar-fuzz-aMm3Em";  // no process id in the name
  fs::create_directory(unnamed);
  const fs::path link = temp / ("quilmar-fuzz-" + dead + "-link00");
  fs::create_directory_symlink(outside, link);
  const fs::path file = temp / ("quilmar-fuzz-" + dead + "-file00");
  touch(file);
  const fs::path stranger = temp / ("other-fuzz-" + dead + "-g7h8i9");
  fs::create_directory(stranger);

  fuzzfolder::sweep(temp);

  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::is_directory(running));
  EXPECT_TRUE(fs::is_directory(unnamed));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(outside / "keep"));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(fs::is_directory(stranger));
  fs::remove_all(temp);
}

// The folder a process makes carries its id, so that a later sweep can tell whether it still runs.
TEST(FuzzFolder, RootIsNamedAfterTheProcess) {
  const fs::path root = fuzzfolder::root();
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_EQ(root.filename().string().rfind("quilmar-fuzz-" + std::to_string(::getpid()) + "-", 0), 0u)
      << root;
}

}  // namespace
