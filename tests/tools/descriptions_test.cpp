// The descriptions file: keys, the line codec, the ordered rewrite, loading and saving through the locator.
#include "tools/descriptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/solarsystem/orbits.h"
#include "sky/objectrecords.h"
#include "sky/records.h"
#include "tests/core/testsupport.h"

namespace {

using coretest::readbytes;
using coretest::writebytes;

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
std::vector<std::uint8_t> bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

class Descriptions : public coretest::DataFolderTest {
 protected:
  Descriptions() : DataFolderTest("descriptions") {}
  std::filesystem::path userfile() const { return root / "user" / "quilmar" / "dati" / "desc.dat"; }
  std::filesystem::path installedfile() const { return root / "prog" / "dati" / "desc.dat"; }
  std::string saved() const { return text(readbytes(userfile())); }
};

// ---- Keys ------------------------------------------------------------------------------------------------------

Object starwith(std::uint32_t mask, const Tstarrecord& fields) {
  Tstarrecord r = fields;
  r.mask = mask;
  r.position = {1e17f, 0, 0};
  Object o = Object::star(-1, 0);
  encodestarrecord(r, o.record);
  std::uint8_t pair[8];
  storei32le(pair, -1);
  storei32le(pair + 4, 0);
  o.record.insert(o.record.end(), pair, pair + 8);
  return o;
}

TEST(Descriptionkey, StarsByIdentifierThenHipparcosPpmSao) {
  Tstarrecord r;
  r.gsctycho = (1234u << 18) | (5u << 14) | 678u;  // region 1234, star 678, component 5
  r.hipparcos = (27989u << 8) | 'A';
  r.ppm = 149643;
  r.sao = 113271;
  EXPECT_EQ(objectdescriptionkey(starwith(1u << star_gsctycho | 1u << star_hipparcos | 1u << star_sao, r)),
            "1234-678-5");
  EXPECT_EQ(objectdescriptionkey(starwith(1u << star_hipparcos | 1u << star_ppm | 1u << star_sao, r)), "HIP27989");
  EXPECT_EQ(objectdescriptionkey(starwith(1u << star_ppm | 1u << star_sao, r)), "PPM149643");
  EXPECT_EQ(objectdescriptionkey(starwith(1u << star_sao, r)), "SAO113271");
}

TEST(Descriptionkey, OtherKinds) {
  EXPECT_EQ(objectdescriptionkey(Object::body(5)), "Giove");
  EXPECT_EQ(objectdescriptionkey(Object::body(0)), "Sole");
  EXPECT_EQ(objectdescriptionkey(Object{}), "");
  Tminorbody ceres{};
  ceres.number = 1;
  std::strcpy(ceres.name, "Ceres");
  ceres.kind = minorbodyasteroid;
  minorbodylists.reset();
  asteroidlist.records = {ceres};
  EXPECT_EQ(objectdescriptionkey(Object::asteroid(0)), "1 Ceres");
  // Known by its copy alone once the row is gone.
  Object copy = Object::asteroid(-1);
  encodeminorbodycopy(ceres, copy.record);
  minorbodylists.reset();
  EXPECT_EQ(objectdescriptionkey(copy), "1 Ceres");
}

// ---- The line codec ---------------------------------------------------------------------------------------------

TEST(Descriptionline, LineBreaksAndAtSignsRoundTrip) {
  struct Case {
    const char* name;
    std::string text, picture, stored;
  } cases[] = {
      {"plain", "Una stella rossa", "", "K@Una stella rossa\n"},
      {"line breaks on one line", "riga 1\r\nriga 2\nriga 3", "",
       "K@riga 1\xFE\xFFriga 2\xFFriga 3\n"},
      {"with a picture", "testo", "m42.jpg", "K@testo@m42.jpg\n"},
      {"an at sign in the text", "mail: a@b", "foto.jpg", "K@mail: a\x1B" "ab@foto.jpg\n"},
      {"the escape and the stored bytes themselves", "\x1B\xFF\xFE", "", "K@\x1B" "e\x1B" "y\x1B" "t\n"},
      {"empty text with a picture", "", "p.jpg", "K@@p.jpg\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = encodedescriptionline("K", c.text, c.picture);
    EXPECT_EQ(line, c.stored);
    std::string key;
    Tdescription d;
    ASSERT_TRUE(decodedescriptionline(std::string_view(line).substr(0, line.size() - 1), key, d));
    EXPECT_EQ(key, "K");
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.picture, c.picture);
  }
  // Lines of older files: an unknown escape stays as it is; a CR ends the text and the picture name.
  std::string key;
  Tdescription d;
  ASSERT_TRUE(decodedescriptionline("HIP1@a\x1Bz\r", key, d));
  EXPECT_EQ(d.text, "a\x1Bz");
  ASSERT_TRUE(decodedescriptionline("HIP1@a@b.jpg\r", key, d));
  EXPECT_EQ(d.picture, "b.jpg");
  EXPECT_FALSE(decodedescriptionline("no separator", key, d));
}

TEST(Picturename, PlainNamesOnly) {
  for (const char* good : {"m42.jpg", "Orione 2.JPG", "a..jpg.x"}) {
    SCOPED_TRACE(good);
    EXPECT_EQ(validpicturename(good), std::string(good).find("..") == std::string::npos);
  }
  for (const char* bad : {"", "../segreto.jpg", "..", "sub/m42.jpg", "sub\\m42.jpg", "c:m42.jpg", "/etc/passwd",
                          "a@b.jpg", "a\nb.jpg"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(validpicturename(bad));
  }
}

// ---- The ordered rewrite ------------------------------------------------------------------------------------------

TEST(Rewritedescriptions, KeepsKeyOrderWithoutRegardToCase) {
  std::string file;
  for (const char* key : {"SAO5", "hip200", "ABC", "HIP100", "m31"}) file = rewritedescriptions(file, key, "t", "", false);
  EXPECT_EQ(file, "ABC@t\nHIP100@t\nhip200@t\nm31@t\nSAO5@t\n");
}

TEST(Rewritedescriptions, ReplacesEveryLineOfTheKeyAndDropsNonEntries) {
  const std::string old = "AAA@a\nintestazione senza separatore\nhip100@vecchio@x.jpg\r\nHIP100@doppio\nZZZ@z\n";
  EXPECT_EQ(rewritedescriptions(old, "HIP100", "nuovo", "", false), "AAA@a\nHIP100@nuovo\nZZZ@z\n");
  EXPECT_EQ(rewritedescriptions(old, "hip100", "", "", true), "AAA@a\nZZZ@z\n");
  // A key before all, after all, and into an empty file.
  EXPECT_EQ(rewritedescriptions("M@m\n", "A", "a", "", false), "A@a\nM@m\n");
  EXPECT_EQ(rewritedescriptions("M@m", "Z", "z", "", false), "M@m\nZ@z\n");
  EXPECT_EQ(rewritedescriptions("", "K", "k", "p.jpg", false), "K@k@p.jpg\n");
}

// ---- Loading and saving through the locator --------------------------------------------------------------------

TEST_F(Descriptions, MissingFileLoadsNothingAndSavingCreatesIt) {
  EXPECT_FALSE(loaddescription("HIP27989").found);
  ASSERT_TRUE(savedescription("HIP27989", "Betelgeuse\nsupergigante", "").ok());
  EXPECT_EQ(saved(), "HIP27989@Betelgeuse\xFFsupergigante\n");
  const Tdescription d = loaddescription("hip27989");
  EXPECT_TRUE(d.found);
  EXPECT_EQ(d.text, "Betelgeuse\nsupergigante");
}

// The installed file is read; the save goes to the per-user copy, in order, and the installed file is untouched.
TEST_F(Descriptions, SavesAPerUserCopyInKeyOrder) {
  writebytes(installedfile(), bytes("HIP100@cento\nhip300@trecento@t.jpg\n"));
  EXPECT_EQ(loaddescription("HIP300").picture, "t.jpg");
  ASSERT_TRUE(savedescription("HIP200", "duecento", "").ok());
  EXPECT_EQ(saved(), "HIP100@cento\nHIP200@duecento\nhip300@trecento@t.jpg\n");
  EXPECT_EQ(text(readbytes(installedfile())), "HIP100@cento\nhip300@trecento@t.jpg\n");
  // A key differing in case replaces the line.
  ASSERT_TRUE(savedescription("HIP300", "nuovo", "t.jpg").ok());
  EXPECT_EQ(saved(), "HIP100@cento\nHIP200@duecento\nHIP300@nuovo@t.jpg\n");
  // An empty text without a picture deletes the entry.
  ASSERT_TRUE(savedescription("hip100", "", "").ok());
  EXPECT_EQ(saved(), "HIP200@duecento\nHIP300@nuovo@t.jpg\n");
  EXPECT_FALSE(loaddescription("HIP100").found);
}

// A line far beyond 8 KiB is one entry, read and written whole.
TEST_F(Descriptions, LongLinesStayWhole) {
  const std::string longtext(20000, 'x');
  writebytes(installedfile(), bytes("A@a\nHIP5@" + longtext + "@p.jpg\nZ@z\n"));
  const Tdescription d = loaddescription("HIP5");
  EXPECT_EQ(d.text, longtext);
  EXPECT_EQ(d.picture, "p.jpg");
  ASSERT_TRUE(savedescription("B", "b", "").ok());
  EXPECT_EQ(saved(), "A@a\nB@b\nHIP5@" + longtext + "@p.jpg\nZ@z\n");
}

// A description holding "@" keeps its text and its picture.
TEST_F(Descriptions, AtSignInTheText) {
  ASSERT_TRUE(savedescription("M42", "vedi a@b", "m42.jpg").ok());
  const Tdescription d = loaddescription("M42");
  EXPECT_EQ(d.text, "vedi a@b");
  EXPECT_EQ(d.picture, "m42.jpg");
}

// A picture name with a folder or ".." is refused and nothing is written.
TEST_F(Descriptions, PictureNamesWithFoldersAreRefused) {
  EXPECT_EQ(savedescription("M42", "t", "../../.ssh/id").code, description_badpicture);
  EXPECT_EQ(savedescription("M42", "t", "sub/m42.jpg").code, description_badpicture);
  EXPECT_FALSE(std::filesystem::exists(userfile()));
}

// A save that cannot be written whole (the disc full) leaves the old file as it was.
TEST_F(Descriptions, FailedSaveKeepsTheOldFile) {
  const std::string old = "HIP100@cento\n";
  writebytes(userfile(), bytes(old));
  {
    coretest::Tfilesizelimit full(8);
    EXPECT_EQ(savedescription("HIP200", std::string(100, 'd'), "").code, description_writefailed);
  }
  EXPECT_EQ(saved(), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(userfile().parent_path()),
                          std::filesystem::directory_iterator{}),
            1);  // no temporary file left
}

}  // namespace
