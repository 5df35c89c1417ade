// The script package: its exact layout, round trips through the working folder, and packages that must be
// refused without touching the script in memory or the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "annotations/scriptpackage.h"
#include "core/base/bytes.h"
#include "tests/annotations/scripttestsupport.h"

namespace {

using scripttest::ScriptTest;
namespace fs = std::filesystem;

// Checks the package format in both directions, by comparing written files byte for byte and by
// feeding hand-made ones to readscriptpackage. A package is the script's lines, each ended by a
// zero byte, then an empty line, then the files the lines name, each as a zero-ended name, a
// 32-bit little-endian length and its bytes, and at last a zero length. A successful read replaces
// the lines, the folder's script files, the path and the position together. The refusal tests
// therefore put a script and its file in place first and expect both unchanged afterwards.
std::vector<std::uint8_t> bytesof(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The stream is a temporary, so the file is closed when the statement ends and a read that follows
// sees all its bytes.
void writebytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}
// Lines and member names end with a zero byte; the contents of a file do not, since their length
// is written before them, and pass nul as false.
void append(std::vector<std::uint8_t>& out, const std::string& text, bool nul = true) {
  out.insert(out.end(), text.begin(), text.end());
  if (nul) out.push_back(0);
}

class Package : public ScriptTest {};

TEST_F(Package, AnEmptyScriptIsFiveZeroBytes) {
  const fs::path path = folder / "elsewhere" / "vuoto.vscr";
  ASSERT_TRUE(writescriptpackage(path.string()).ok());
  // One byte for the empty line that closes the lines, and four for the zero length that closes
  // the files.
  EXPECT_EQ(bytesof(path), (std::vector<std::uint8_t>{0, 0, 0, 0, 0}));
  EXPECT_FALSE(scriptstate.untitled);
  EXPECT_EQ(scriptstate.path, path.string());
  // A line is put in memory first, so the count of 0 below shows that reading replaced the script.
  setscript({"NEWDIA \"x\",Y,1"});
  ASSERT_TRUE(readscriptpackage(path.string()).ok());
  EXPECT_EQ(scriptactioncount(), 0);
}

TEST_F(Package, ASlideWithASoundRoundTrips) {
  std::ofstream(scriptfile("SS000000.SIT"), std::ios::binary) << "slide";
  std::ofstream(scriptfile("tono.wav"), std::ios::binary) << "RIFFwave";
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "STARTSOUND tono.wav"});
  const fs::path path = folder / "elsewhere" / "suono.vscr";
  // Set before writing, to show that writing the package leaves the flag as it was.
  scriptstate.modified = true;
  ASSERT_TRUE(writescriptpackage(path.string()).ok());
  EXPECT_TRUE(scriptstate.modified);  // the caller's
  std::vector<std::uint8_t> want;
  append(want, "NEWDIA \"SS000000.SIT\",Y,802");
  append(want, "STARTSOUND tono.wav");
  // The empty line, a lone zero byte, parts the lines from the files. The files follow in the
  // order in which the lines name them.
  want.push_back(0);
  append(want, "SS000000.SIT");
  appendu32le(want, 5);
  append(want, "slide", false);
  append(want, "tono.wav");
  appendu32le(want, 8);
  append(want, "RIFFwave", false);
  // A zero length where a further file would begin ends the package.
  appendu32le(want, 0);
  EXPECT_EQ(bytesof(path), want);

  // Another script in memory, with its own files in the folder: reading leaves exactly the package's two.
  std::ofstream(scriptfile("SS000001.SIT")) << "old";
  std::ofstream(scriptfile("vecchio.jpg")) << "old";
  // Both old files are named by the script in memory, which is what lets the read remove them. The
  // position is set away from the start below, so that its reset to 0 and -1 can be seen.
  setscript({"NEWDIA \"SS000001.SIT\",Y,802", "SHOWJPG 0,0,0,0,0,vecchio.jpg"});
  scriptstate.currentslide = 0;
  scriptstate.nextaction = 2;
  ASSERT_TRUE(readscriptpackage(path.string()).ok());
  EXPECT_EQ(folderfiles(), (std::vector<std::string>{"SS000000.SIT", "tono.wav"}));
  EXPECT_EQ(bytesof(scriptfile("tono.wav")), (std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 'w', 'a', 'v', 'e'}));
  EXPECT_EQ(lines(), (std::vector<std::string>{"NEWDIA \"SS000000.SIT\",Y,802", "STARTSOUND tono.wav"}));
  // Positioned before the first slide, not untitled.
  EXPECT_EQ(scriptstate.nextaction, 0);
  EXPECT_EQ(scriptstate.currentslide, -1);
  EXPECT_FALSE(scriptstate.untitled);
  EXPECT_EQ(scriptstate.path, path.string());
}

TEST_F(Package, AReadOnlyMediumLosesTheAttribute) {
  std::ofstream(scriptfile("SS000000.SIT")) << "slide";
  std::ofstream(scriptfile("tono.wav")) << "RIFF";
  ::chmod(scriptfile("tono.wav").c_str(), 0444);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "STARTSOUND tono.wav"});
  ASSERT_TRUE(writescriptpackage((folder / "elsewhere" / "p.vscr").string()).ok());
  // The word struct is needed, because the function stat hides the type of the same name.
  struct stat info {};
  ASSERT_EQ(::stat(scriptfile("tono.wav").c_str(), &info), 0);
  // Writing the package gives the owner's write permission back to the file in the folder, which
  // chmod above had reduced to 0444.
  EXPECT_NE(info.st_mode & S_IWUSR, 0u);
}

TEST_F(Package, AMissingFileFailsTheWriteAndLeavesTheOldPackage) {
  const fs::path path = folder / "elsewhere" / "p.vscr";
  // Three bytes that are no package stand in for an older file: a write that fails must not have
  // emptied or shortened it. The slide's file does exist, so manca.wav is the sole cause of the
  // failure.
  writebytes(path, {1, 2, 3});
  std::ofstream(scriptfile("SS000000.SIT")) << "slide";
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "STARTSOUND manca.wav"});
  const Tstatus status = writescriptpackage(path.string());
  EXPECT_EQ(status.code, scriptpackage_missingfile);
  EXPECT_EQ(bytesof(path), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(scriptstate.untitled);
}

// A package made of lines and members, as the format writes them.
std::vector<std::uint8_t> package(const std::vector<std::string>& lines,
                                  const std::vector<std::pair<std::string, std::string>>& members) {
  // The parts are encoded as given, without asking whether names and lines agree or whether a name
  // may be used, and the tests below depend on that to build packages the reader must refuse.
  Tscriptpackage p;
  p.lines = lines;
  for (const auto& [name, body] : members) p.members.push_back({name, std::vector<std::uint8_t>(body.begin(), body.end())});
  return encodescriptpackage(p);
}

TEST_F(Package, ADamagedOrUnsafePackageLeavesTheScriptAndTheFolderAlone) {
  std::vector<std::uint8_t> longer = package({"NEWDIA \"SS000000.SIT\",Y,802"}, {{"SS000000.SIT", "slide"}});
  // Counted back from the end: 4 bytes of closing zero length, 5 of "slide" and 4 of its length
  // reach the lowest byte of that length. It turns from 5 into 200, far more than the bytes that
  // are left.
  longer[longer.size() - 4 - 5 - 4] = 200;  // the member's length runs past the end
  std::vector<std::uint8_t> nolineend = {'P', 'A', 'U', 'S', 'E'};
  // The last byte becomes the zero that ends the line, which leaves scriptlinemaxbytes + 1
  // characters, one more than a line may have.
  std::vector<std::uint8_t> hugeline(scriptlinemaxbytes + 2, 'x');
  hugeline[hugeline.size() - 1] = 0;
  struct Tcase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int code;
  };
  // Where the line and the member name the same file, nothing but the name itself can be the
  // reason for the refusal. The name with a control byte matches no line and still gives
  // scriptpackage_unsafename, so names are judged before they are compared with the lines.
  const Tcase cases[] = {
      {"a name climbing out of the folder", package({"STARTSOUND ../x.wav"}, {{"../x.wav", "x"}}), scriptpackage_unsafename},
      {"a name with a folder", package({"STARTSOUND a/x.wav"}, {{"a/x.wav", "x"}}), scriptpackage_unsafename},
      {"an absolute name", package({"STARTSOUND /tmp/x.wav"}, {{"/tmp/x.wav", "x"}}), scriptpackage_unsafename},
      {"a backslash name", package({"STARTSOUND ..\\x.wav"}, {{"..\\x.wav", "x"}}), scriptpackage_unsafename},
      {"a name with a control byte", package({"STARTSOUND x"}, {{"a\nb", "x"}}), scriptpackage_unsafename},
      // 200 letters "\xe9" are 200 bytes in the package but 400 in the UTF-8 name of the file on the disc.
      {"the folder itself as a name", package({"STARTSOUND x"}, {{".", ""}}), scriptpackage_unsafename},
      {"a name too long for the disc", package({"STARTSOUND x"}, {{std::string(200, '\xe9'), "x"}}),
       scriptpackage_unsafename},
      {"a length past the end", longer, scriptpackage_damaged},
      {"a line without its end", nolineend, scriptpackage_damaged},
      {"a line too long", hugeline, scriptpackage_damaged},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    // The script and its file are put back for each case, so that harm done by one case cannot be
    // hidden or passed on to the next.
    std::ofstream(scriptfile("SS000009.SIT")) << "mine";
    setscript({"NEWDIA \"SS000009.SIT\",Y,802", "PAUSE 1 s"});
    scriptstate.path = "old.vscr";
    scriptstate.untitled = false;
    const fs::path path = folder / "elsewhere" / "bad.vscr";
    writebytes(path, c.bytes);
    const Tstatus status = readscriptpackage(path.string());
    EXPECT_EQ(status.code, c.code) << status.message;
    EXPECT_EQ(lines(), (std::vector<std::string>{"NEWDIA \"SS000009.SIT\",Y,802", "PAUSE 1 s"}));
    EXPECT_EQ(folderfiles(), (std::vector<std::string>{"SS000009.SIT"}));
    EXPECT_EQ(scriptstate.path, "old.vscr");
    // The place where "../x.wav" would land, one level above the script's folder.
    EXPECT_FALSE(fs::exists(folder / "x.wav"));
    EXPECT_FALSE(fs::exists(folder / "elsewhere" / "a"));
  }
  // A file that cannot be opened has a code of its own, apart from damaged, and leaves the two
  // lines in memory too.
  EXPECT_EQ(readscriptpackage((folder / "none.vscr").string()).code, scriptpackage_cannotopen);
  EXPECT_EQ(scriptactioncount(), 2);
}

// A package is taken only whole, as the writer makes it: one cut short anywhere, one with a file missing or
// more, or a file that is no package at all, is refused and changes nothing.
TEST_F(Package, APackageThatIsNotWholeOrNotAPackageIsRefused) {
  const std::vector<std::string> twoslides = {"NEWDIA \"SS000000.SIT\",Y,802", "WAITKEY", "NEWDIA \"SS000001.SIT\",Y,802"};
  const std::vector<std::uint8_t> whole = package(twoslides, {{"SS000000.SIT", "uno"}, {"SS000001.SIT", "due"}});
  // A NEWDIA line is 27 characters and its zero byte, WAITKEY is 7 and one, and the empty line is
  // a single zero: 65 bytes in all.
  const std::size_t linesend = 28 + 8 + 28 + 1;           // the line section with its empty line
  // A name of 12 characters and its zero, the length, and the three bytes of "uno": the first file
  // ends at byte 85.
  const std::size_t firstmember = linesend + 13 + 4 + 3;  // and the first slide's file
  std::vector<std::uint8_t> after = whole;
  after.push_back(0);
  const std::vector<std::uint8_t> situation = bytesof(std::string(QUILMAR_SOURCE_DIR) +
                                                      "/tests/shell/fuzz/seeds_situation/minimal_v10.sit");
  // bytesof gives an empty vector when the file cannot be read, and the refusal below would then
  // prove no more than the case of no bytes.
  ASSERT_FALSE(situation.empty());
  struct Tcase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int code;
  };
  const auto cut = [&whole](std::size_t n) { return std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)); };
  // The cuts at linesend and firstmember fall exactly between two parts, where all that was read
  // so far is sound and just the missing end gives them away. In the cases built by package the
  // layout is whole, and it is the comparison of lines with files that must refuse them.
  const Tcase cases[] = {
      {"no bytes", {}, scriptpackage_damaged},
      {"cut after its lines", cut(linesend), scriptpackage_damaged},
      {"cut after its first file", cut(firstmember), scriptpackage_damaged},
      {"cut inside its terminator", cut(whole.size() - 2), scriptpackage_damaged},
      {"cut before its empty line", cut(linesend - 1), scriptpackage_damaged},
      {"a byte after its terminator", after, scriptpackage_damaged},
      {"a slide's file missing", package(twoslides, {{"SS000000.SIT", "uno"}}), scriptpackage_damaged},
      {"a file under another name", package(twoslides, {{"SS000000.SIT", "uno"}, {"SS000002.SIT", "due"}}),
       scriptpackage_damaged},
      {"a file no line names", package({"NEWDIA \"SS000000.SIT\",Y,802"}, {{"SS000000.SIT", "uno"}, {"x.wav", "x"}}),
       scriptpackage_damaged},
      {"a script that does not begin with a slide", package({"PAUSE 1 s", "NEWDIA \"SS000000.SIT\",Y,802"},
                                                             {{"SS000000.SIT", "uno"}}),
       scriptpackage_damaged},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(scriptfile("SS000009.SIT")) << "mine";
    setscript({"NEWDIA \"SS000009.SIT\",Y,802", "PAUSE 1 s"});
    const fs::path path = folder / "elsewhere" / "cut.vscr";
    writebytes(path, c.bytes);
    EXPECT_EQ(readscriptpackage(path.string()).code, c.code);
    EXPECT_EQ(lines(), (std::vector<std::string>{"NEWDIA \"SS000009.SIT\",Y,802", "PAUSE 1 s"}));
    EXPECT_EQ(folderfiles(), (std::vector<std::string>{"SS000009.SIT"}));
  }
  // A situation file given as a script.
  const fs::path path = folder / "elsewhere" / "SS000001.SIT";
  writebytes(path, situation);
  EXPECT_FALSE(readscriptpackage(path.string()).ok());
  EXPECT_EQ(lines(), (std::vector<std::string>{"NEWDIA \"SS000009.SIT\",Y,802", "PAUSE 1 s"}));
  // The whole package is taken.
  writebytes(folder / "elsewhere" / "whole.vscr", whole);
  // The uncut package is accepted in the same surroundings, so the refusals above come from the
  // changes made to it. Reading it also takes away SS000009.SIT, the file of the script it
  // replaces.
  ASSERT_TRUE(readscriptpackage((folder / "elsewhere" / "whole.vscr").string()).ok());
  EXPECT_EQ(lines(), twoslides);
  EXPECT_EQ(folderfiles(), (std::vector<std::string>{"SS000000.SIT", "SS000001.SIT"}));
}

// More lines than any script holds: refused as too large, before the members are looked at.
TEST_F(Package, AScriptOfMoreLinesThanAnyHoldsIsTooLarge) {
  std::vector<std::uint8_t> bytes;
  append(bytes, "NEWDIA \"SS000000.SIT\",Y,802");
  // With the NEWDIA line this makes scriptmaxlines + 1, one too many.
  for (std::size_t i = 0; i < scriptmaxlines; ++i) append(bytes, "X");
  bytes.push_back(0);
  // The slide's file is present, with length 0, and the closing zero length follows, so the number
  // of lines is the one thing wrong with this package.
  append(bytes, "SS000000.SIT");
  appendu32le(bytes, 0);
  appendu32le(bytes, 0);
  const fs::path path = folder / "elsewhere" / "lunghissimo.vscr";
  writebytes(path, bytes);
  setscript({"NEWDIA \"SS000009.SIT\",Y,802"});
  EXPECT_EQ(readscriptpackage(path.string()).code, scriptpackage_toolarge);
  EXPECT_EQ(scriptactioncount(), 1);
  // One line fewer is a script.
  bytes.erase(bytes.begin() + 28, bytes.begin() + 30);
  writebytes(path, bytes);
  ASSERT_TRUE(readscriptpackage(path.string()).ok());
  EXPECT_EQ(static_cast<std::size_t>(scriptactioncount()), scriptmaxlines);
}

TEST_F(Package, WritingRefusesALineNamingAFileOutsideTheFolder) {
  // The file exists, so the refusal must come from its name and not from the file being missing,
  // which has a different code. No package may be left behind either.
  std::ofstream(folder / "elsewhere" / "secret.txt") << "x";
  setscript({"STARTSOUND ../elsewhere/secret.txt"});
  EXPECT_EQ(writescriptpackage((folder / "elsewhere" / "p.vscr").string()).code, scriptpackage_unsafename);
  EXPECT_FALSE(fs::exists(folder / "elsewhere" / "p.vscr"));
}

}  // namespace
