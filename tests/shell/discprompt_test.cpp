/*
 * Tests what opening a data file does when the program folder does not hold it: the disc folders
 * are searched, and if they fail too the user is asked for the disc. The fixture builds both
 * folders under the temporary folder, so a test decides what is found by writing files. Questions
 * reach a scripted prompter through windowservices, and its answers must be set before the file is
 * opened. The opener shares cdsearch with the tests: a cancel sets it to 0, and the discs are left
 * out until it is 1 again.
 */
#include "shell/discprompt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

// A program folder without the file and a "disc" folder, with the window's question answered from a script.
class DiscPrompt : public ::testing::Test {
 protected:
  void SetUp() override {
    testapplication();
    // The process id and the test's name keep runs at the same time out of each other's folders.
    root = fs::temp_directory_path() / ("quilmar-discprompt-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    for (const char* folder : {"prog/dati", "disc"}) fs::create_directories(root / folder);
    platform::setprogramfolder((root / "prog").string());
    cdfolders = {(root / "disc").string() + "/"};
    cdsearch = 1;
    windowservices.setanswerer(&prompter);
  }
  void TearDown() override {
    windowservices.setanswerer(nullptr);
    platform::setprogramfolder("");
    cdfolders.clear();
    cdsearch = 1;
    fs::remove_all(root);
  }
  // Reads at most 63 bytes. A file that was not opened and an empty file both give "".
  std::string read(const char* name) {
    int index = -1, fromcd = -1;
    std::FILE* f = opendatafileasking(name, "rb", &fromcd, &index);
    if (!f) return {};
    char buffer[64] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    return std::string(buffer, n);
  }

  fs::path root;
  Tscriptedprompter prompter;
};

TEST_F(DiscPrompt, CancelGivesUpAndStopsSearchingTheDiscs) {
  prompter.answers = {Tanswer::cancel};
  EXPECT_EQ(read("dati\\none.dat"), "");
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, "Inserire il CD di Quilmar");
  EXPECT_EQ(prompter.asked[0].caption, "CD richiesto");
  EXPECT_EQ(prompter.asked[0].buttons, Tbuttons::okcancel);
  EXPECT_EQ(cdsearch, 0);
  // After a cancel the discs are neither searched nor asked for (a further question would fail the test).
  std::ofstream(root / "disc" / "late.dat") << "disc";
  fs::create_directories(root / "disc" / "dati");
  std::ofstream(root / "disc" / "dati" / "late.dat") << "disc";
  EXPECT_EQ(read("dati\\late.dat"), "");
  EXPECT_EQ(prompter.asked.size(), 1u);
  // Switching the search on again finds the file written above, with no further question.
  cdsearch = 1;
  EXPECT_EQ(read("dati\\late.dat"), "disc");
}

TEST_F(DiscPrompt, OkLooksAgainUntilTheDiscIsThere) {
  prompter.answers = {Tanswer::ok, Tanswer::ok};
  // First OK: still no disc, asked again; then the disc holds the file.
  int calls = 0;
  struct Tinserting : Tanswerer {
    Tscriptedprompter* inner = nullptr;
    fs::path disc;
    int* calls = nullptr;
    Tanswer ask(const Tquestion& q, QWidget* owner) override {
      // The file appears before the second answer is given, so the search after that OK finds it.
      // Its upper-case letters show that case is ignored.
      if (++*calls == 2) {
        fs::create_directories(disc / "DATI");
        std::ofstream(disc / "DATI" / "Disc.dat") << "found";
      }
      return inner->ask(q, owner);
    }
  } inserting;
  inserting.inner = &prompter;
  inserting.disc = root / "disc";
  inserting.calls = &calls;
  windowservices.setanswerer(&inserting);
  int index = -1, fromcd = 0;
  std::FILE* f = opendatafileasking("dati\\disc.dat", "rb", &fromcd, &index);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(fromcd, 1);
  EXPECT_EQ(cdsearch, 1);
}

TEST_F(DiscPrompt, AFileThatIsThereIsNotAskedFor) {
  std::ofstream(root / "prog" / "dati" / "here.dat") << "here";
  EXPECT_EQ(read("dati\\here.dat"), "here");
  EXPECT_TRUE(prompter.asked.empty());
}

}  // namespace
