// The undo ring's indices: snapshots, undo, redo, the 100-snapshot window, renormalisation, failed writes and
// the quick-situation names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/view/camera.h"
#include "platform/platform.h"
#include "shell/undo.h"
#include "testsupport.h"
#include "tests/widgets/scriptedanswerer.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The ring over real situation files in private user folders. Each state is told apart by its zoom step, which
// every snapshot stores and every load brings back: state i has zoom step i.
class Undo : public ::testing::Test {
 protected:
  void SetUp() override {
    undoring.reset();
    removeundofolder();  // the run's folder is made again in this test's user folders
    setzoomstep(0);
  }
  void TearDown() override {
    undoring.reset();
    removeundofolder();
    setzoomstep(zoomstartstep);
  }
  // The chart shows state i (then the caller takes a snapshot, or undoes).
  static void show(int i) { setzoomstep(i); }
  // The state the chart shows now.
  static int shown() { return zoomstep; }
  static void snapshot(int i) {
    show(i);
    undosnapshot();
  }
  static std::string name(int i) { return undofile(i).substr(undofile(i).size() - 11); }
  Tuserfolders folders;
};

TEST_F(Undo, NothingToUndoOrRedoAtStart) {
  EXPECT_FALSE(canundo());
  EXPECT_FALSE(canredo());
  show(7);
  undostep();
  redostep();
  EXPECT_EQ(shown(), 7);
  EXPECT_TRUE(fs::is_empty(undofolder()));
}

TEST_F(Undo, FirstUndoSavesTheChangedStateForRedo) {
  snapshot(0);  // index 0: the state before the change
  show(1);      // the change
  undostep();   // writes index 1 (the changed state), loads 0
  EXPECT_TRUE(fs::exists(undofile(1)));
  EXPECT_EQ(shown(), 0);
  EXPECT_TRUE(canredo());
  redostep();
  EXPECT_EQ(shown(), 1);
  EXPECT_FALSE(canredo());
  show(5);
  redostep();  // current == newest: nothing
  EXPECT_EQ(shown(), 5);
}

// After 150 snapshots the ring holds indices 50..149 in its 100 files. The first undo must keep the displayed
// state for redo: it goes to index 150, whose file is the one of index 50, so 99 undo steps remain and none of
// them loads a file that was written over.
TEST_F(Undo, HundredFiftySnapshotsNeverLoadAnOverwrittenFile) {
  for (int i = 0; i < 150; ++i) snapshot(i);
  EXPECT_EQ(undoring.current, 150);
  EXPECT_EQ(undoring.oldest, 50);
  show(150);
  int undos = 0;
  while (canundo()) {
    undostep();
    ++undos;
    EXPECT_EQ(shown(), 150 - undos);
  }
  EXPECT_EQ(undos, 99);
  EXPECT_EQ(shown(), 51);
  undostep();  // one more does nothing
  EXPECT_EQ(shown(), 51);
  // Redo goes all the way back to the state that was displayed (kept in the file of index 50).
  while (canredo()) redostep();
  EXPECT_EQ(shown(), 150);
}

TEST_F(Undo, RenormalisedAfterTwoHundredKeepingTheFiles) {
  for (int i = 0; i < 199; ++i) snapshot(i);
  EXPECT_EQ(undoring.newest, 199);
  snapshot(199);
  EXPECT_EQ(undoring.newest, 100);
  EXPECT_EQ(undoring.current, 100);
  EXPECT_EQ(undoring.oldest, 0);
  // Index 99 names the file written as index 199.
  EXPECT_EQ(undofile(99), undofile(199));
  show(200);
  undostep();
  EXPECT_EQ(shown(), 199);
}

// A snapshot that cannot be written (a folder stands where its file goes) leaves the ring as it was, and the
// user is told once that the name holds no file of theirs.
TEST_F(Undo, FailedWriteLeavesTheRingUnchanged) {
  Tscriptedanswerer answerer;
  snapshot(0);
  fs::create_directories(undofile(1) + "/in the way");
  snapshot(1);
  EXPECT_EQ(answerer.asked.size(), 1u);
  EXPECT_EQ(undoring.current, 1);
  EXPECT_EQ(undoring.newest, 1);
  EXPECT_EQ(undoring.oldest, 0);
  EXPECT_TRUE(fs::is_directory(undofile(1)));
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
  show(3);
  EXPECT_EQ(savequicksituation(3), 0);
  EXPECT_TRUE(fs::exists(quicksituationfile(3)));
  show(4);
  loadquicksituation(3);
  EXPECT_EQ(shown(), 3);
}

// The ten user slots and the exit slot are kept in the per-user data folder across runs; the end of a run removes
// its snapshots only.
TEST_F(Undo, QuickSituationsOutliveTheRun) {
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
