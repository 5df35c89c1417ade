// The settings store of the telescope code shares the program's preferences file: a FIFO, a device or a link
// to anything but a regular file of the user's under its name is neither read (QSettings would wait or read
// without end) nor written through.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "telescope/ascomwrapper.h"
#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;

TEST(Settingsfile, AFifoOrALinkToADeviceIsLeftAlone) {
  const fs::path root = coretest::freshfolder("telescopesettings");
  const std::string path = (root / "settings.conf").string();
  const char* key = "SOFTWARE\\Kestrova\\Quilmar\\AppData";
  auto store = makesettingsregistry(path);
  for (int thing = 0; thing < 2; ++thing) {
    SCOPED_TRACE(thing == 0 ? "FIFO" : "link to /dev/null");
    fs::remove(path);
    ASSERT_EQ(thing == 0 ? mkfifo(path.c_str(), 0600) : symlink("/dev/null", path.c_str()), 0);
    std::string value;
    EXPECT_FALSE(store->read(HKEY_LOCAL_MACHINE, key, "ASCOM Driver ID", &value));
    EXPECT_FALSE(store->write(HKEY_LOCAL_MACHINE, key, "ASCOM Driver ID", "x"));
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(S_ISFIFO(st.st_mode), thing == 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), thing == 1);
  }
  // Once the name holds nothing or a regular file, the store works again.
  fs::remove(path);
  EXPECT_TRUE(store->write(HKEY_LOCAL_MACHINE, key, "ASCOM Driver ID", "x"));
  std::string value;
  EXPECT_TRUE(store->read(HKEY_LOCAL_MACHINE, key, "ASCOM Driver ID", &value));
  EXPECT_EQ(value, "x");
  fs::remove_all(root);
}

}  // namespace
