/*
 * Checks the text shown for stars, deep-sky objects, minor bodies and constellations. The star and
 * deep-sky tests encode a record to bytes and ask for its designation in a given mode, which picks
 * names, catalogue numbers or both. Names can also come from the global name tables, looked up by
 * sector and offset, so a test that needs them loads them first and the fixture clears them
 * afterwards.
 */
#include "sky/designations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/solarsystem/minorbodies.h"
#include "sky/names.h"
#include "sky/nametables.h"
#include "sky/records.h"

namespace {

constexpr int kSector = 17;
// Has to stay below 256: the test with a copied record writes it as one low byte followed by three
// zeros.
constexpr std::uint32_t kOffset = 240;

// Loads name tables with the given entries for sector kSector.
void setnames(const std::vector<Tnameentry>& stars, const std::vector<Tnameentry>& deepsky) {
  // Both tables are built on each call, also when a list is empty. A failed ASSERT in here leaves
  // this helper only, and the calling test goes on.
  for (auto [entries, table] : {std::pair{&stars, &skynames.stars}, std::pair{&deepsky, &skynames.deepsky}}) {
    // A sector's place in the outer vector is its number, so kSector + 1 lists are needed to reach
    // it, and the ones before it stay empty.
    std::vector<std::vector<Tnameentry>> sectors(kSector + 1);
    sectors[kSector] = *entries;
    std::vector<std::uint8_t> header, blob;
    ASSERT_EQ(encodenametable(sectors, header, blob), 0);
    ASSERT_EQ(makenametable(header, blob, *table).code, 0);
  }
}

// The name tables and `startdebug` are global, so without this reset the names or the debug text
// of one test would show up in the next.
class Designations : public ::testing::Test {
 protected:
  void TearDown() override {
    skynames.reset();
    startdebug = 0;
  }
};

// Uses EXPECT because ASSERT can't be used in a function that returns a value.
std::vector<std::uint8_t> starbytes(const Tstarrecord& r) {
  std::vector<std::uint8_t> b;
  EXPECT_GT(encodestarrecord(r, b), 0);
  return b;
}
std::vector<std::uint8_t> deepskybytes(const Tdeepskyrecord& r) {
  std::vector<std::uint8_t> b;
  EXPECT_GT(encodedeepskyrecord(r, b), 0);
  return b;
}

// The separator is two spaces, which makes it visible in the expected texts where an item is
// closed by it and where it is not.
std::string star(const std::vector<std::uint8_t>& b, int mode, int sector = kSector, int offset = kOffset) {
  return stardesignation(b.data(), b.data() + b.size(), mode, "  ", sector, offset);
}
std::string deepsky(const std::vector<std::uint8_t>& b, int mode, int labels) {
  return deepskydesignation(b.data(), b.data() + b.size(), mode, "  ", kSector, kOffset, labels);
}

TEST_F(Designations, StarWithTableNameAndHdAcrossModes) {
  // The @ divides several names within one entry. The second entry, 40 bytes further on, must not
  // leak into the results for the first.
  setnames({{kOffset, "Sirio@Canicola"}, {kOffset + 40, "Altra"}}, {});
  Tstarrecord r;
  r.mask = 1u << star_hd;
  r.hd = 48915;
  const auto b = starbytes(r);
  EXPECT_EQ(star(b, designation_all), "Sirio  Canicola  HD 48915  ");
  EXPECT_EQ(star(b, designation_first), "Sirio  ");
  EXPECT_EQ(star(b, designation_allnames), "Sirio  Canicola  HD 48915  ");
  EXPECT_EQ(star(b, designation_catalogue), "HD 48915");
  EXPECT_EQ(star(b, designation_label), "Sirio");
  // Another record of the sector: no name of its own.
  EXPECT_EQ(star(b, designation_label, kSector, kOffset + 8), "HD 48915");
}

// The label and first modes fall back to a generic word, while the full list stays empty unless
// `startdebug` adds the position.
TEST_F(Designations, StarWithoutNamesOrNumbers) {
  const auto b = starbytes(Tstarrecord{});
  EXPECT_EQ(star(b, designation_label), "Stella");
  EXPECT_EQ(star(b, designation_first), "Stella");
  EXPECT_EQ(star(b, designation_all), "");
  startdebug = 1;
  EXPECT_EQ(star(b, designation_all), "sec 17 ofs 240  ");
}

TEST_F(Designations, StarCatalogueFieldsInOrder) {
  Tstarrecord r;
  r.mask = (1u << star_bayer) | (1u << star_flamsteed) | (1u << star_sao) | (1u << star_hipparcos) |
           (1u << star_ppm) | (1u << star_bd) | (1u << star_cd) | (1u << star_hd) | (1u << star_hr) |
           (1u << star_gsctycho) | (1u << star_tychoflag) | (1u << star_ac2000) | (1u << star_designation) |
           (1u << star_propername);
  r.propername = "Nome@Secondo";
  r.bayer = {0, 0, 2, 'A'};          // alfa^2 Andromedae A
  r.flamsteed = {1, 21, 0, 'B'};     // 21 Antliae B
  r.sao = 73765;
  // The number sits above the low 8 bits, which hold the component letter.
  r.hipparcos = (677u << 8) | 'A';
  r.ppm = 88771;
  r.bd = {28, 4, 'a'};               // BD +28 0004a
  // Zone -1 prints as -00, which keeps it apart from a zone of +00.
  r.cd = {-1, 12, 0};                // CD -00 0012
  r.hd = 358;
  r.hr = 15;
  // One packed value feeds two texts: 1735 from bit 18 up, 2 from bit 14 and 1234 in the low 14
  // bits become TYC 1735-1234-2 and GSC 1735-1234.
  r.gsctycho = (1735u << 18) | (2u << 14) | 1234u;
  r.ac2000 = 99;
  r.designation = "WDS 00084+2905";
  const auto b = starbytes(r);
  EXPECT_EQ(star(b, designation_all, -3, 0),
            "Nome  Secondo  alfa 2 Andromedae A  21 Antliae B  SAO 73765  HIP 677 A  PPM 88771  BD +28 0004a  "
            "CD -00 0012  HD 358  HR 15  TYC 1735-1234-2  GSC 1735-1234  AC2000 99  WDS 00084+2905  ");
  EXPECT_EQ(star(b, designation_first, -3, 0), "Nome  ");
  // Catalogue mode skips the proper name and takes the first catalogue entry in the order above,
  // without a closing separator.
  EXPECT_EQ(star(b, designation_catalogue, -3, 0), "alfa 2 Andromedae A");
  EXPECT_EQ(star(b, designation_label, -3, 0), "Nome");
}

TEST_F(Designations, LatinBayerLetterAndPairFromTheCopy) {
  setnames({{kOffset, "Copia"}}, {});
  Tstarrecord r;
  r.mask = 1u << star_bayer;
  // The high bit marks a Latin letter, with the character itself in the low 7 bits; in the test
  // above, a plain 0 gave alfa.
  r.bayer = {87, 0x80 | 'h', 0, 0};  // h Vulpeculae
  auto b = starbytes(r);
  EXPECT_EQ(star(b, designation_catalogue, -1, -1), "h Vulpeculae");
  // A copy carries (sector, offset) behind the record; -1, -1 takes them from there.
  for (std::uint8_t byte : {kSector, 0, 0, 0, static_cast<int>(kOffset), 0, 0, 0}) b.push_back(byte);
  // The eight added bytes are two little-endian 32-bit values, 17 and 240, which lead to the entry
  // loaded at the start. Before they were added, the same -1, -1 gave only the catalogue text.
  EXPECT_EQ(star(b, designation_label, -1, -1), "Copia");
}

TEST_F(Designations, DeepSkyLabelsAndModes) {
  setnames({}, {{kOffset, "Nebulosa Nord America"}});
  Tdeepskyrecord r;
  r.mask = (1u << deepsky_messier) | (1u << deepsky_ngc) | (1u << deepsky_designation);
  r.messier = 31;
  r.ngc = {224, 'A', 'B'};
  r.designation = "UGC 454@Andromeda";
  const auto b = deepskybytes(r);
  struct Case {
    // `labels` decides in label and first mode whether a table name may be used. With 0 a label is
    // empty, but first mode still gives the number. Catalogue mode ignores the names flag.
    int mode, labels;
    const char* expected;
  };
  const Case cases[] = {
      {designation_label, deepskylabel_numbers, "M31"},
      {designation_label, 0, ""},
      {designation_label, deepskylabel_names, "Nebulosa Nord America"},
      {designation_label, deepskylabel_names | deepskylabel_numbers, "Nebulosa Nord America"},
      {designation_first, 0, "M 31"},
      {designation_first, deepskylabel_names, "Nebulosa Nord America  "},
      {designation_catalogue, deepskylabel_names, "M 31"},
      {designation_all, 0, "M 31  NGC 224A-B  UGC 454  Andromeda  "},
      {designation_allnames, 0, "Nebulosa Nord America  M 31  NGC 224A-B  UGC 454  Andromeda  "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(deepsky(b, c.mode, c.labels), c.expected) << c.mode << " " << c.labels;

  Tdeepskyrecord ic;
  ic.mask = 1u << deepsky_ic;
  ic.ic = {434, 0, 0};
  const auto bi = deepskybytes(ic);
  // A map label uses the short form I434, while the other modes write the catalogue out as IC 434.
  EXPECT_EQ(deepsky(bi, designation_label, deepskylabel_numbers), "I434");
  EXPECT_EQ(deepsky(bi, designation_first, 0), "IC 434");
}

TEST_F(Designations, TruncatedRecordGivesNoText) {
  Tstarrecord r;
  r.mask = 1u << star_designation;
  r.designation = "Wolf 359";
  const auto b = starbytes(r);
  // The end pointer is moved through every length short of the full record, 0 included; a partial
  // text is never returned.
  for (std::size_t n = 0; n < b.size(); ++n)
    EXPECT_EQ(stardesignation(b.data(), b.data() + n, designation_all, " ", -3, 0), "") << n;
}

TEST_F(Designations, OtherKinds) {
  EXPECT_EQ(minorbodyname("(1)", "Ceres"), "(1) Ceres");
  EXPECT_EQ(minorbodyname("", "Halley"), "Halley");
  EXPECT_EQ(minorbodyname("", ""), "Senza nome");
  // The constellation list has no closing separator, unlike the star lists. The last argument
  // picks the form used for a label, 2 the abbreviation and 3 the Italian name, while first mode
  // gives the Latin name even with 3. Indices run from 0 to 87, so 88 gives an empty text.
  EXPECT_EQ(constellationname(0, designation_all, ", ", 0), "Andromeda, Andromeda, And");
  EXPECT_EQ(constellationname(87, designation_label, "", 2), "Vul");
  EXPECT_EQ(constellationname(87, designation_label, "", 3), "Volpetta");
  EXPECT_EQ(constellationname(87, designation_first, "", 3), "Vulpecula");
  EXPECT_EQ(constellationname(88, designation_first, "", 3), "");
}

}  // namespace
