// The undo ring's indices: snapshots, undo, redo, the 100-snapshot window, renormalisation, failed writes and
// the quick-situation names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/undo.h"
#include "testsupport.h"

#include <filesystem>
#include <fstream>

namespace {

class Undo : public ::testing::Test {
 protected:
  void SetUp() override {
    undoring.reset();
    undohooks.write = [this](const std::string& path) {
      written.push_back(path);
      return failwrites ? -1 : 0;
    };
    undohooks.load = [this](const std::string& path) { loaded.push_back(path); };
  }
  void TearDown() override {
    undohooks.reset();
    undoring.reset();
    removeundofolder();
  }
  static std::string name(int i) { return undofile(i).substr(undofile(i).size() - 11); }
  std::vector<std::string> written, loaded;
  bool failwrites = false;
};

TEST_F(Undo, NothingToUndoOrRedoAtStart) {
  EXPECT_FALSE(canundo());
  EXPECT_FALSE(canredo());
  undostep();
  redostep();
  EXPECT_TRUE(loaded.empty());
  EXPECT_TRUE(written.empty());
}

TEST_F(Undo, FirstUndoSavesTheChangedStateForRedo) {
  undosnapshot();  // index 0: the state before the change
  undostep();      // writes index 1 (the changed state), loads 0
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1], undofile(1));
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], undofile(0));
  EXPECT_TRUE(canredo());
  redostep();
  EXPECT_EQ(loaded.back(), undofile(1));
  EXPECT_FALSE(canredo());
  redostep();  // current == newest: nothing
  EXPECT_EQ(loaded.size(), 2u);
}

// After 150 snapshots the ring holds indices 50..149 in its 100 files. The first undo must keep the displayed
// state for redo: it goes to index 150, whose file is the one of index 50, so 99 undo steps remain and none of
// them loads a file that was written over.
TEST_F(Undo, HundredFiftySnapshotsNeverLoadAnOverwrittenFile) {
  for (int i = 0; i < 150; ++i) undosnapshot();
  EXPECT_EQ(undoring.current, 150);
  EXPECT_EQ(undoring.oldest, 50);
  int undos = 0;
  while (canundo()) {
    undostep();
    ++undos;
  }
  EXPECT_EQ(undos, 99);
  EXPECT_EQ(loaded.back(), undofile(51));
  EXPECT_EQ(written.back(), undofile(50));  // the displayed state, kept for redo
  const std::size_t before = loaded.size();
  undostep();  // one more does nothing
  EXPECT_EQ(loaded.size(), before);
  // Redo goes all the way back to the state that was displayed.
  while (canredo()) redostep();
  EXPECT_EQ(loaded.back(), undofile(150));
}

TEST_F(Undo, RenormalisedAfterTwoHundredKeepingTheFiles) {
  for (int i = 0; i < 199; ++i) undosnapshot();
  EXPECT_EQ(undoring.newest, 199);
  undosnapshot();
  EXPECT_EQ(undoring.newest, 100);
  EXPECT_EQ(undoring.current, 100);
  EXPECT_EQ(undoring.oldest, 0);
  // Index 99 names the file written as index 199.
  EXPECT_EQ(undofile(99), written[199]);
  undostep();
  EXPECT_EQ(loaded.back(), written[199]);
}

TEST_F(Undo, FailedWriteLeavesTheRingUnchanged) {
  undosnapshot();
  failwrites = true;
  undosnapshot();
  EXPECT_EQ(undoring.current, 1);
  EXPECT_EQ(undoring.newest, 1);
  EXPECT_EQ(undoring.oldest, 0);
}

TEST_F(Undo, DropAfterACancelledDialogOffersNoRedo) {
  undosnapshot();
  undosnapshot();
  undodrop();
  EXPECT_EQ(undoring.current, 1);
  EXPECT_EQ(undoring.newest, 1);
  EXPECT_FALSE(canredo());
}

TEST_F(Undo, QuickSituationNames) {
  EXPECT_EQ(quicksituationfile(0).substr(quicksituationfile(0).size() - 10), "qsit00.sit");
  EXPECT_EQ(quicksituationfile(9).substr(quicksituationfile(9).size() - 10), "qsit09.sit");
  EXPECT_EQ(quicksituationfile(-1).substr(quicksituationfile(-1).size() - 10), "qsit-1.sit");
  EXPECT_EQ(name(0), "undo000.sit");
  EXPECT_EQ(name(105), "undo005.sit");
  savequicksituation(3);
  EXPECT_EQ(written.back(), quicksituationfile(3));
  loadquicksituation(3);
  EXPECT_EQ(loaded.back(), quicksituationfile(3));
}

// The ten user slots and the exit slot are kept in the per-user data folder across runs; the end of a run removes
// its snapshots only.
TEST_F(Undo, QuickSituationsOutliveTheRun) {
  Tuserfolders folders;
  undohooks.write = [](const std::string& path) {
    std::ofstream(path) << "SITUFILE10";
    return 0;
  };
  for (int n : {-1, 0, 9}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(std::filesystem::path(quicksituationfile(n)).parent_path(),
              std::filesystem::path(platform::userdatafolder()).parent_path());
    EXPECT_EQ(savequicksituation(n), 0);
  }
  undosnapshot();
  const std::string snapshot = undofile(0);
  ASSERT_TRUE(std::filesystem::exists(snapshot));
  EXPECT_EQ(snapshot.rfind(platform::usercachefolder(), 0), 0u);
  removeundofolder();  // the run ends
  EXPECT_FALSE(std::filesystem::exists(snapshot));
  for (int n : {-1, 0, 9}) EXPECT_TRUE(std::filesystem::exists(quicksituationfile(n))) << n;
}

}  // namespace
