// The fuzz bodies of the shell's doors (a situation file by path, the preferences file, the hand-over stream, the
// star name list) over their committed seeds, whole, cut and changed.
#include <gtest/gtest.h>

#include <string>

#include "chart/view/display.h"
#include "settings/configuration.h"
#include "tests/fuzzreplay.h"
#include "tests/shell/fuzz/doorsfuzz.h"
#include "testsupport.h"

namespace {

class DoorsFuzzReplay : public ::testing::Test {
 protected:
  void TearDown() override {
    fuzzfolder::release();
    preferences.reset();
    displaywords.reset();
    resetconfiguration();
    situationstate.reset();
    viewstate.reset();
  }
  static void replay(const char* seeds, void (*body)(const std::uint8_t*, std::size_t), int changes) {
    for (const std::string& failure :
         fuzzreplay::replayseeds(std::string(QUILMAR_SOURCE_DIR) + "/tests/shell/fuzz/" + seeds, body, changes))
      ADD_FAILURE() << failure;
  }
  Tuserfolders folders;
};

TEST_F(DoorsFuzzReplay, SituationFileByPath) { replay("seeds_situationfile", doorsfuzz::situationfile, 24); }
TEST_F(DoorsFuzzReplay, PreferencesFile) { replay("seeds_preferences", doorsfuzz::preferencesfile, 24); }
TEST_F(DoorsFuzzReplay, HandoverStream) { replay("seeds_handover", doorsfuzz::handoverstream, 48); }
TEST_F(DoorsFuzzReplay, StarNameList) { replay("seeds_nameslist", doorsfuzz::nameslist, 24); }

}  // namespace
