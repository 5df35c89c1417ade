/*
 * Checks that a record copied out of the sector store carries its sector and offset in its last
 * bytes, and that such a copy is enough to name an object. The first tests write a small sky and
 * walk the store record by record. The GeneratedNames fixture loads the built data folder instead
 * and goes from a catalogue number through its index entry to the copy and the designation. The
 * last tests feed hand-made copies to objectname, and one of them changes the shared asteroid
 * list, which it has to put back.
 */
#include "sky/objectrecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/orbits.h"
#include "sky/designations.h"
#include "sky/indexfiles.h"
#include "sky/names.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "skytestsupport.h"

namespace {

namespace fs = std::filesystem;

// ---- A small sky of our own ----

class ObjectRecords : public skytest::SkyFolders {};

// The stars lie close together, y growing from 0 to 3.9e15 against an x of 1e17, and carry HD
// numbers 1000 to 1039, so no two records are alike.
TEST_F(ObjectRecords, CopiesCarryTheirPlaceAndMatchTheStoredBytes) {
  std::vector<Tstarrecord> stars(40);
  for (std::size_t i = 0; i < stars.size(); ++i) {
    stars[i].position = {1e17f, static_cast<float>(i) * 1e14f, 0};
    stars[i].magnitude = static_cast<std::int16_t>(100 + 10 * i);
    stars[i].mask = 1u << star_hd;
    stars[i].hd = static_cast<std::int32_t>(1000 + i);
  }
  writesky(stars, {});
  ASSERT_EQ(allocsectorstore(), 0);
  ASSERT_EQ(loadsectorstore(), 0);
  int copied = 0;
  for (int s = 0; s < static_cast<int>(sectorstore.headers.size()); ++s) {
    const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
    // The last level's byte count is taken as the length of all the star records of the sector.
    const int total = h.starlevelbytes[sectorlevelcount - 1];
    // The loop header has no step: the offset moves on by the size of each copy less its pair,
    // which is the stored length of the record. The size assertion keeps that step above zero, so
    // a bad copy ends the test instead of looping forever.
    for (int offset = 0; offset < total;) {
      std::vector<std::uint8_t> copy;
      ASSERT_EQ(copysectorrecord(Object::star(s, offset), copy).code, 0) << s << " " << offset;
      ASSERT_GT(copy.size(), static_cast<std::size_t>(recordpairsize));
      // The pair is found from the end because records vary in length: the sector in its first
      // four bytes, the offset in the next four, both little endian.
      const std::uint8_t* pair = copy.data() + copy.size() - recordpairsize;
      EXPECT_EQ(loadi32le(pair), s);
      EXPECT_EQ(loadi32le(pair + 4), offset);
      const auto& data = sectorstore.stardata[static_cast<std::size_t>(s)];
      EXPECT_TRUE(std::equal(copy.begin(), copy.end() - recordpairsize, data.data() + offset));
      // The designation of a copy finds its place by itself.
      Tstarrecord r;
      // The end given here takes in the pair, so the decoder has to cope with bytes that follow
      // the record.
      ASSERT_GT(decodestarrecord(copy.data(), copy.data() + copy.size(), r), 0);
      EXPECT_EQ(stardesignation(copy.data(), copy.data() + copy.size(), designation_label, " ", -1, -1),
                "HD " + std::to_string(r.hd));
      offset += static_cast<int>(copy.size()) - recordpairsize;
      ++copied;
    }
  }
  // A wrong record length would throw the walk off the record boundaries, and the count would
  // hardly come out at the 40 stars written.
  EXPECT_EQ(copied, 40);
}

TEST_F(ObjectRecords, PlacesOutsideTheStoreAreErrors) {
  Tstarrecord one;
  one.position = {1e17f, 0, 0};
  writesky({one}, {});
  ASSERT_EQ(allocsectorstore(), 0);
  ASSERT_EQ(loadsectorstore(), 0);
  // Filled beforehand, so the check for an empty vector shows that a failed copy clears its output
  // and does not just leave it alone.
  std::vector<std::uint8_t> copy{1, 2, 3};
  // Sectors run from 0 to 6819, so -1 and 6820 are the nearest values outside. The offsets lie
  // before and far past the sector's data, a body has no sector record at all, and no deep-sky
  // object was written.
  for (const Object& o : {Object::star(-1, 0), Object::star(6820, 0), Object::star(0, -4),
                          Object::star(0, 1 << 30), Object::body(3), Object::deepsky(0, 0)}) {
    EXPECT_NE(copysectorrecord(o, copy).code, 0) << o.sector << " " << o.offset;
    EXPECT_TRUE(copy.empty());
  }
}

// ---- The generated data folder ----

const fs::path kData = fs::path(QUILMAR_BIN_DIR) / "dati";

std::string readtext(const fs::path& p) {
  const std::vector<std::uint8_t> bytes = coretest::readbytes(p);
  return {bytes.begin(), bytes.end()};
}

// Runs on the built data folder but keeps the user and cache folders in scratch space, so edited
// names in a real user folder cannot change the expected texts. Without skydata.txt the tests go
// through the skip macro, which quotes the reason file if there is one.
class GeneratedNames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kData / "skydata.txt")) {
      const fs::path why = kData / "skydata-unavailable.txt";
      QUILMAR_SKIP_UNLESS_DATA_REQUIRED("no generated sky data" +
                                        (fs::exists(why) ? ": " + readtext(why) : std::string()));
    }
    root = coretest::freshfolder("generatednames", {"user", "cache"});
    coretest::pointlocatorat(QUILMAR_BIN_DIR, root / "user", root / "cache");
    // Global settings, not members: TearDown has to turn cdsearch on again for the tests that
    // follow.
    cdfolders.clear();
    cdsearch = 0;
    ASSERT_EQ(allocsectorstore(), 0);
    ASSERT_EQ(loadsectorstore(), 0);
  }
  // gtest calls TearDown even when SetUp has skipped, so this also runs with root still an empty
  // path.
  void TearDown() override {
    freesectorstore();
    platform::setprogramfolder("");
    cdsearch = 1;
    fs::remove_all(root);
  }
  // Looks up catalogue number n in an index file. A file that does not open and a failed read both
  // give a default entry, so the caller only has to ask found().
  static Tindexentry numbered(const char* file, long long n) {
    Tindexentry e;
    std::FILE* f = opendatafile(file, "rb");
    if (f == nullptr) return e;
    if (!readnumberedentry(f, n, e)) e = Tindexentry{};
    std::fclose(f);
    return e;
  }
  fs::path root;
};

TEST_F(GeneratedNames, RealNamesComeBack) {
  // No test code here calls loadnametables: the names must already be in place once SetUp has
  // loaded the store.
  ASSERT_TRUE(skynames.stars.loaded());
  ASSERT_TRUE(skynames.deepsky.loaded());
  struct Case {
    Objectkind kind;
    const char* index;
    long long number;
    int mode;
    const char* expected;
  };
  // Names of the generated name tables (the data generator's sources: the proper names of python3-ephem's
  // star list and the deep-sky common names); a label shows the Italian name of the sky package's Italian
  // translation catalogue, which comes first.
  const Case cases[] = {
      {Objectkind::star, hipindexfile, 32349, designation_label, "Sirio"},
      {Objectkind::star, hipindexfile, 32349, designation_catalogue, "alfa Canis Majoris"},
      {Objectkind::deepsky, messierindexfile, 31, designation_label, "Galassia di Andromeda"},
      {Objectkind::deepsky, ngcindexfile, 7000, designation_label, "Nebulosa Nord America"},
      {Objectkind::deepsky, ngcindexfile, 7000, designation_catalogue, "NGC 7000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.index) + " " + std::to_string(c.number));
    const Tindexentry e = numbered(c.index, c.number);
    ASSERT_TRUE(e.found());
    std::vector<std::uint8_t> copy;
    // The index entry supplies only the place; the designation below is then made from the copy
    // alone, with -1, -1 in place of sector and offset.
    ASSERT_EQ(copysectorrecord(c.kind, e.sector, e.offset, copy).code, 0);
    const std::uint8_t* end = copy.data() + copy.size();
    const std::string text =
        c.kind == Objectkind::star
            ? stardesignation(copy.data(), end, c.mode, "  ", -1, -1)
            : deepskydesignation(copy.data(), end, c.mode, "  ", -1, -1, deepskylabel_names | deepskylabel_numbers);
    EXPECT_EQ(text, c.expected);
  }
}

// ---- The name of an object ----

// An object known only by the copy it carries.
Object bycopy(Objectkind kind, std::vector<std::uint8_t> copy) {
  // With index -1 there is no row to look at, so a name can only come from the record.
  Object o;
  o.kind = kind;
  o.index = -1;
  o.record = std::move(copy);
  return o;
}

// The zeroed struct and snprintf leave both texts terminated, cutting any that are too long.
Tminorbody minorbody(std::int32_t number, const char* designation, const char* name) {
  Tminorbody b{};
  b.number = number;
  std::snprintf(b.designation, sizeof b.designation, "%s", designation);
  std::snprintf(b.name, sizeof b.name, "%s", name);
  b.kind = minorbodyasteroid;
  return b;
}

Object minorbodycopy(const Tminorbody& b) {
  std::vector<std::uint8_t> copy;
  encodeminorbodycopy(b, copy);
  return bycopy(Objectkind::asteroid, copy);
}

// The two styles the windows use: a chart label (the track names) and every name '@'-separated (the object
// information window).
TEST(ObjectNames, EachKindInBothStyles) {
  Tsatellite iss{};
  std::snprintf(iss.name, sizeof iss.name, "%s", "ISS (ZARYA)");
  std::vector<std::uint8_t> satellite, orion, crater;
  encodesatellitecopy(iss, satellite);
  // Constellation 59 is the one whose names come out below as Orione, Orion and Ori.
  encodeconstellationcopy({0.1f, 0.99f, 0}, 12, 59, orion);
  encodesurfacefeaturecopy(1, {1, 2, 3}, {4, 5, 6}, bodymoon, "Tycho", crater);
  struct Case {
    Object object;
    int constellationnames;  // the label style's constellation name setting
    const char* label;
    const char* all;
  };
  // Number 0 means unnumbered: the designation then serves as the name, and "Senza nome" when that
  // is empty too. A copy of three bytes is too short to read and gives no name. Settings 1, 2 and
  // 3 pick the Latin name, the abbreviation and the Italian name.
  const Case cases[] = {
      {Object{}, 1, "", ""},
      {Object::body(bodymars), 1, "Marte", "Marte"},
      {Object::body(bodymoon), 1, "Luna", "Luna"},
      {Object::body(-1), 1, "", ""},
      {minorbodycopy(minorbody(433, "1898 DQ", "Eros")), 1, "433 Eros", "433 Eros"},
      {minorbodycopy(minorbody(0, "2004 MN4", "")), 1, "2004 MN4", "2004 MN4"},
      {minorbodycopy(minorbody(0, "", "")), 1, "Senza nome", "Senza nome"},
      {bycopy(Objectkind::asteroid, {1, 2, 3}), 1, "", ""},
      {bycopy(Objectkind::satellite, satellite), 1, "ISS (ZARYA)", "ISS (ZARYA)"},
      {bycopy(Objectkind::constellation, orion), 1, "Orion", "Orione@Orion@Ori"},
      {bycopy(Objectkind::constellation, orion), 2, "Ori", "Orione@Orion@Ori"},
      {bycopy(Objectkind::constellation, orion), 3, "Orione", "Orione@Orion@Ori"},
      {bycopy(Objectkind::surfacefeature, crater), 1, "Tycho", "Tycho"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " / " + c.all);
    EXPECT_EQ(objectname(c.object, designation_label, "", deepskylabel_names, c.constellationnames), c.label);
    // The constellation setting is 0 here, yet all three names are expected: this style does not
    // choose among them.
    EXPECT_EQ(objectname(c.object, designation_allnames, "@", deepskylabel_names, 0), c.all);
  }
}

// A minor body is named by its row while the row holds it, and by the copy it carries once the list has
// another body in that row.
TEST(ObjectNames, AMinorBodyByItsRowWhileTheRowHoldsIt) {
  // The list is global, so it is saved and restored around the test. The checks are EXPECT and not
  // ASSERT, as an early return would skip the restore.
  const Tminorbodylists saved = minorbodylists;
  minorbodylists.reset();
  asteroidlist.records = {minorbody(1, "A801 AA", "Ceres"), minorbody(4, "A807 FA", "Vesta")};
  asteroidlist.loaded = true;
  Object vesta = Object::asteroid(1);
  EXPECT_EQ(objectname(vesta, designation_label, "", 0, 0), "4 Vesta");
  vesta.record.clear();
  // The copy has to be taken before the next line overwrites row 1, or it would hold Hygiea.
  encodeminorbodycopy(asteroidlist.records[1], vesta.record);
  asteroidlist.records[1] = minorbody(10, "1849 GA", "Hygiea");
  EXPECT_EQ(objectname(vesta, designation_label, "", 0, 0), "4 Vesta") << "the row holds another body now";
  // Without a copy there is nothing to compare with, so the object simply follows its row.
  EXPECT_EQ(objectname(Object::asteroid(1), designation_label, "", 0, 0), "10 Hygiea");
  minorbodylists = saved;
}

}  // namespace
