#include "sky/names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "sky/nametables.h"
#include "sky/sectors.h"
#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;

Tnametable table(const std::vector<std::vector<Tnameentry>>& sectors) {
  std::vector<std::uint8_t> header, blob;
  EXPECT_EQ(encodenametable(sectors, header, blob), 0);
  Tnametable t;
  EXPECT_TRUE(makenametable(header, blob, t).ok());
  return t;
}

TEST(NameTables, SettingANameOnAnEmptySectorShiftsTheLaterSpans) {
  Tnametable t = table({{{4, "Uno"}}, {}, {{0, "Due"}, {9, "Tre"}}});
  const Tnamespan before2 = t.spans[2];
  ASSERT_TRUE(setname(t, 1, 12, "Nuovo"));
  EXPECT_EQ(t.spans[1].length, 5 + 5);
  EXPECT_EQ(t.spans[2].offset, before2.offset + 10);
  EXPECT_EQ(t.spans[2].length, before2.length);
  EXPECT_EQ(t.find(1, 12), "Nuovo");
  EXPECT_EQ(t.find(2, 9), "Tre");
  EXPECT_EQ(t.find(0, 4), "Uno");
}

TEST(NameTables, ReplacingKeepsTheEntriesSortedAndDeletingTheLastClearsTheSpan) {
  Tnametable t = table({{{4, "Uno"}, {8, "Due"}, {20, "Tre"}}, {{1, "Quattro"}}});
  ASSERT_TRUE(setname(t, 0, 8, "Due@Bis"));
  ASSERT_TRUE(setname(t, 0, 6, "Sei"));
  std::vector<Tnameentry> entries;
  ASSERT_TRUE(decodenameentries(t.blob.data(), t.blob.size(), t.spans[0], entries));
  const std::vector<Tnameentry> expected{{4, "Uno"}, {6, "Sei"}, {8, "Due@Bis"}, {20, "Tre"}};
  EXPECT_EQ(entries, expected);

  deletename(t, 1, 1);
  EXPECT_EQ(t.spans[1], (Tnamespan{0, 0}));
  EXPECT_EQ(t.find(1, 1), "");
  deletename(t, 1, 1);  // nothing there: no change
  const Tnamespan first = t.spans[0];
  deletename(t, 0, 4);
  EXPECT_EQ(t.spans[0].length, first.length - 8);
  EXPECT_EQ(t.find(0, 6), "Sei");
  // A later name on the emptied sector goes to the end of the blob and moves nothing else.
  ASSERT_TRUE(setname(t, 1, 3, "Cinque"));
  EXPECT_EQ(t.find(1, 3), "Cinque");
  EXPECT_EQ(t.find(0, 20), "Tre");
}

TEST(NameTables, ATextThatCannotBeStoredLeavesTheOldName) {
  Tnametable t = table({{{4, "Vecchio"}}});
  const std::vector<std::uint8_t> blob = t.blob;
  EXPECT_FALSE(setname(t, 0, 4, std::string("A\0B", 3)));
  EXPECT_EQ(t.find(0, 4), "Vecchio");
  EXPECT_EQ(t.blob, blob);
  EXPECT_FALSE(setname(t, 6820, 4, "Fuori"));
  Tnametable empty;
  EXPECT_FALSE(setname(empty, -1, 4, "Fuori"));
}

// Without name files the table is empty and takes names: the first edit makes it a table of every sector.
TEST(NameTables, WithoutNameFilesTheTableIsEmptyAndEditable) {
  Tnametable t;
  EXPECT_FALSE(t.loaded());
  ASSERT_TRUE(setname(t, 5, 12, "Nuova"));
  ASSERT_TRUE(t.loaded());
  EXPECT_EQ(t.spans.size(), 6820u);
  EXPECT_EQ(t.find(5, 12), "Nuova");
  EXPECT_EQ(t.find(4, 12), "");
  EXPECT_EQ(t.find(6819, 12), "");
  ASSERT_TRUE(setname(t, 6819, 3, "Ultima"));
  EXPECT_EQ(t.find(6819, 3), "Ultima");
  EXPECT_EQ(t.find(5, 12), "Nuova");
  deletename(t, 5, 12);
  EXPECT_EQ(t.find(5, 12), "");
  EXPECT_EQ(t.spans[5], (Tnamespan{0, 0}));
}

TEST(NameTables, BrokenImagesAreRejected) {
  std::vector<std::uint8_t> header, blob;
  ASSERT_EQ(encodenametable({{{4, "Uno"}}, {{2, "Due"}}}, header, blob), 0);
  Tnametable t;
  EXPECT_FALSE(makenametable(std::vector<std::uint8_t>(header.begin(), header.end() - 1), blob, t).ok());
  EXPECT_FALSE(makenametable(header, std::vector<std::uint8_t>(blob.begin(), blob.end() - 1), t).ok());
  EXPECT_FALSE(t.loaded());
  ASSERT_TRUE(makenametable(header, blob, t).ok());
  EXPECT_EQ(t.find(1, 2), "Due");
  EXPECT_EQ(t.find(-1, 2), "");
  EXPECT_EQ(t.find(6820, 2), "");
}

TEST(NameTables, SavedTablesGoToTheUserFolderAndComeBack) {
  const fs::path root = coretest::freshfolder("skynames", {"prog/dati", "user"});
  coretest::pointlocatorat(root / "prog", root / "user");
  std::vector<std::uint8_t> header, blob;
  ASSERT_EQ(encodenametable({{{4, "Installato"}}}, header, blob), 0);
  coretest::writebytes(root / "prog" / "dati" / "sectname.hdr", header);
  coretest::writebytes(root / "prog" / "dati" / "sectname.dat", blob);
  skynames.reset();
  ASSERT_TRUE(loadnametables().code != 0);  // the deep-sky files are missing
  ASSERT_EQ(skynames.stars.find(0, 4), "Installato");
  ASSERT_TRUE(setname(skynames.stars, 0, 4, "Modificato"));
  ASSERT_TRUE(savestarnames().ok());
  // The installed files stay as they were; the user's copy is found first.
  EXPECT_EQ(coretest::readbytes(root / "prog" / "dati" / "sectname.dat"), blob);
  skynames.reset();
  loadnametables();
  EXPECT_EQ(skynames.stars.find(0, 4), "Modificato");
  skynames.reset();
  platform::setprogramfolder("");
  fs::remove_all(root);
}

// The user's tables belong to the data they were made for: after the data folder is rebuilt (other records at
// the old offsets) the old names are not read, and a per-user copy under the installed names is never taken.
TEST(NameTables, TheUserTablesOfOtherDataAreNotRead) {
  const fs::path root = coretest::freshfolder("skynamekeys", {"prog/dati", "user/quilmar/dati"});
  coretest::pointlocatorat(root / "prog", root / "user");
  std::vector<std::uint8_t> header, blob;
  ASSERT_EQ(encodenametable({{{4, "Installato"}}}, header, blob), 0);
  coretest::writebytes(root / "prog" / "dati" / "sectname.hdr", header);
  coretest::writebytes(root / "prog" / "dati" / "sectname.dat", blob);
  // A per-user copy under the installed names (as earlier versions wrote it): not the installed table.
  std::vector<std::uint8_t> strayheader, strayblob;
  ASSERT_EQ(encodenametable({{{4, "Estraneo"}}}, strayheader, strayblob), 0);
  coretest::writebytes(root / "user" / "quilmar" / "dati" / "sectname.hdr", strayheader);
  coretest::writebytes(root / "user" / "quilmar" / "dati" / "sectname.dat", strayblob);
  const std::uint64_t savedkey = sectorstore.contentkey;
  struct Case {
    std::uint64_t key;  // the data read by the store
    const char* expected;
  };
  sectorstore.contentkey = 0x1111;
  skynames.reset();
  loadnametables();
  EXPECT_EQ(skynames.stars.find(0, 4), "Installato");
  ASSERT_TRUE(setname(skynames.stars, 0, 4, "Modificato"));
  ASSERT_TRUE(savestarnames().ok());
  const Case cases[] = {{0x1111, "Modificato"}, {0x2222, "Installato"}, {0x1111, "Modificato"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.key);
    sectorstore.contentkey = c.key;
    skynames.reset();
    loadnametables();
    EXPECT_EQ(skynames.stars.find(0, 4), c.expected);
  }
  // The other data get their own edited table beside the first.
  sectorstore.contentkey = 0x2222;
  skynames.reset();
  loadnametables();
  ASSERT_TRUE(setname(skynames.stars, 0, 4, "Altro"));
  ASSERT_TRUE(savestarnames().ok());
  sectorstore.contentkey = 0x1111;
  skynames.reset();
  loadnametables();
  EXPECT_EQ(skynames.stars.find(0, 4), "Modificato");
  sectorstore.contentkey = savedkey;
  skynames.reset();
  platform::setprogramfolder("");
  fs::remove_all(root);
}

// Without any name files the tables are empty and take names.
TEST(NameTables, WithoutFilesTheTablesAreEmptyAndEditable) {
  const fs::path root = coretest::freshfolder("skynamesnone", {"prog/dati", "user"});
  coretest::pointlocatorat(root / "prog", root / "user");
  skynames.reset();
  EXPECT_FALSE(loadnametables().ok());
  EXPECT_FALSE(skynames.stars.loaded());
  EXPECT_TRUE(skynames.stars.find(12, 40).empty());
  ASSERT_TRUE(setname(skynames.stars, 12, 40, "Nuova"));
  ASSERT_TRUE(setname(skynames.deepsky, 6819, 8, "Nebulosa@Altra"));
  EXPECT_EQ(skynames.stars.find(12, 40), "Nuova");
  EXPECT_EQ(skynames.deepsky.find(6819, 8), "Nebulosa@Altra");
  ASSERT_TRUE(savestarnames().ok());
  ASSERT_TRUE(savedeepskynames().ok());
  skynames.reset();
  loadnametables();
  EXPECT_EQ(skynames.stars.find(12, 40), "Nuova");
  EXPECT_EQ(skynames.deepsky.find(6819, 8), "Nebulosa@Altra");
  skynames.reset();
  platform::setprogramfolder("");
  fs::remove_all(root);
}

}  // namespace
