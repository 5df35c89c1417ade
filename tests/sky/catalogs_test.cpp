// The catalogue classes over a small sky written in the test: every index form at its boundaries, the
// correction overlay, the word tests, the zone parser and the designation rules.
#include "sky/catalogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/uistrings.h"
#include "sky/corrections.h"
#include "sky/indexfiles.h"
#include "sky/objectrecords.h"
#include "sky/records.h"
#include "skytestsupport.h"

namespace {

// ---- Texts ----

TEST(ZoneDesignations, ParseLikeTheStoredZoneByte) {
  struct Case {
    const char* text;
    int zone, number, suffix;
  };
  const Case cases[] = {
      {"+12 1234", 12, 1234, 0},  {"+12 1234a", 12, 1234, 'A'}, {"-00 123", -1, 123, 0},
      {"+00 123", 0, 123, 0},     {"-12 5", -13, 5, 0},         {"12   77 ", 12, 77, 0},
      {"+12", -1, -1, -1},        {"", -1, -1, -1},             {"-89 1b", -90, 1, 'B'},
  };
  for (const Case& c : cases) {
    int zone, number, suffix;
    parsezonedesignation(c.text, zone, number, suffix);
    EXPECT_EQ(zone, c.zone) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
    EXPECT_EQ(suffix, c.suffix) << c.text;
  }
}

TEST(ZoneDesignations, BucketsOfTheThreeCatalogues) {
  const TBDCatalog bd;
  const TCDCatalog cd;
  const TCPCatalog cp;
  struct Case {
    const TZoneCatalog* catalogue;
    int zone, number, bucket;
  };
  const Case cases[] = {
      {&bd, 0, 123, 9001},   {&bd, -1, 123, 8901},  {&bd, 0, 6929, 9098}, {&bd, 0, 6930, 9099},
      {&bd, 0, 65535, 9099}, {&cd, -23, 4000, 6720}, {&cp, -60, 299, 3001}, {&bd, 90, 0, 18000},
      {&bd, -90, 0, 0},      {&bd, -91, 0, -1},      {&bd, 91, 5, -1},      {&bd, 5, -1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.catalogue->bucket(c.zone, c.number), c.bucket) << c.catalogue->shortname << " " << c.zone << " " << c.number;
}

TEST(DesignationRules, RangesAndTheZonePicture) {
  struct Case {
    Tdesignationrule rule;
    const char* text;
    bool accepted;
  };
  const Tdesignationrule hip{Tdesignationrule::range, 0, 258997};
  const Tdesignationrule messier{Tdesignationrule::range, 1, 110};
  const Tdesignationrule zone{Tdesignationrule::zonepicture, 0, 0};
  const Case cases[] = {
      {hip, "258997", true}, {hip, "258998", false}, {hip, "0", true},     {hip, "-1", false},
      {hip, "12a", false},   {hip, "", false},        {messier, "0", false}, {messier, "110", true},
      {zone, "+12 1234", true}, {zone, "-0 1", true},   {zone, "12 1", true}, {zone, "+123 1", false},
      {zone, "+12", false},  {zone, "+12 ", false},   {zone, "+12  1", false}, {zone, "+12 1a", false},
      {{}, "anything", true},
  };
  for (const Case& c : cases) EXPECT_EQ(acceptsdesignation(c.rule, c.text), c.accepted) << c.text;
}

std::vector<std::uint8_t> starwithdesignation(const char* text) {
  Tstarrecord s;
  s.position = {1, 0, 0};
  s.mask = 1u << star_designation;
  s.designation = text;
  return skytest::encoded(s);
}

TEST(DesignationWords, WordAndPrefixTests) {
  struct Case {
    const char* field;  // null: no field 15
    const char* text;
    bool word, prefix;
  };
  const Case cases[] = {
      {"HD 123", "HD", true, true},        {"HD123", "HD", true, true},      {"HDE 123", "HD", false, true},
      {"WDS 1@hd 5", "HD", true, true},    {"HD 12345", "HD1", false, true}, {"HD 12345", "HD 12", true, true},
      {"@@HR 7", "HR", true, true},        {"GC 5", "HD", false, false},      {nullptr, "HD", false, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> r;
    if (c.field) {
      r = starwithdesignation(c.field);
    } else {
      Tstarrecord s;
      s.mask = 1u << star_hd;
      r = skytest::encoded(s);
    }
    EXPECT_EQ(designationhasword(r.data(), r.data() + r.size(), c.text), c.word) << (c.field ? c.field : "-") << " / " << c.text;
    EXPECT_EQ(designationhasprefix(r.data(), r.data() + r.size(), c.text), c.prefix) << (c.field ? c.field : "-") << " / " << c.text;
  }
}

TEST(DesignationWords, HasNumberUsesFieldOrWord) {
  const THDCatalog hd;
  const THRCatalog hr;
  const TGCCatalog gc;
  const std::vector<std::uint8_t> word = starwithdesignation("HD 4711@GC 99");
  const std::uint8_t* b = word.data();
  const std::uint8_t* e = b + word.size();
  EXPECT_TRUE(hd.HasNumber(b, e));
  EXPECT_TRUE(gc.HasNumber(b, e));
  EXPECT_FALSE(hr.HasNumber(b, e));
  EXPECT_TRUE(hd.Matches(b, e, "4711"));
  EXPECT_TRUE(hd.Matches(b, e, "47"));  // without an HD field the word's prefix "HD47" is enough
  EXPECT_FALSE(hd.Matches(b, e, "48"));
  EXPECT_TRUE(gc.Matches(b, e, "99"));
  // A number field decides when present.
  Tstarrecord s;
  s.mask = (1u << star_hd) | (1u << star_designation);
  s.hd = 10;
  s.designation = "HD 20";
  const std::vector<std::uint8_t> both = skytest::encoded(s);
  EXPECT_TRUE(hd.Matches(both.data(), both.data() + both.size(), "10"));
  EXPECT_FALSE(hd.Matches(both.data(), both.data() + both.size(), "20"));
}

TEST(DeepskyMembership, FlagsAndTheAbellSplit) {
  const auto record = [](std::uint32_t mask, int type) {
    Tdeepskyrecord d;
    d.position = {1, 0, 0};
    d.mask = mask;
    d.type = static_cast<std::uint8_t>(type);
    return skytest::encoded(d);
  };
  const std::vector<std::uint8_t> cluster = record(1u << deepsky_abellflag, 4);
  const std::vector<std::uint8_t> nebula = record(1u << deepsky_abellflag, 16);
  const std::vector<std::uint8_t> sharpless = record(1u << deepsky_sharplessflag, 1);
  const auto has = [](int i, const std::vector<std::uint8_t>& r) {
    return deepskycatalog(i)->HasNumber(r.data(), r.data() + r.size());
  };
  EXPECT_TRUE(has(7, cluster));
  EXPECT_FALSE(has(8, cluster));
  EXPECT_FALSE(has(7, nebula));
  EXPECT_TRUE(has(8, nebula));
  EXPECT_TRUE(has(9, sharpless));
  EXPECT_FALSE(has(10, sharpless));
  EXPECT_TRUE(has(16, sharpless));  // the generic catalogue holds everything
  EXPECT_TRUE(deepskyinselectedcatalogs(sharpless.data(), sharpless.data() + sharpless.size(), 1u << 9));
  EXPECT_FALSE(deepskyinselectedcatalogs(sharpless.data(), sharpless.data() + sharpless.size(), 1u << 10));
  // Bit 16 is the generic catalogue, never offered for selection.
  EXPECT_FALSE(deepskyinselectedcatalogs(sharpless.data(), sharpless.data() + sharpless.size(), 1u << 16));
}

TEST(CatalogueTables, OrderAndNames) {
  const char* const stars[] = {"HIP", "TYC", "GSC", "PPM", "SAO", "HD", "GC", "BD", "CD", "CP", "AC 2000", "Generic"};
  for (int i = 0; i < starcatalogcount; ++i) EXPECT_STREQ(starcatalog(i)->shortname, stars[i]);
  const char* const deepsky[] = {"Messier",   "NGC",       "IC",       "UGC",           "UGCA",     "MCG",
                                 "PGC",       "Abell Galaxy Cl.", "Abell Pln.", "Sharpless", "Barnard",
                                 "van den Bergh", "Perek-Kohoutek", "Melotte", "Collinder", "IRAS", "Generic"};
  for (int i = 0; i < deepskycatalogcount; ++i) EXPECT_STREQ(deepskycatalog(i)->shortname, deepsky[i]);
  EXPECT_STREQ(starcatalog(0)->prompt, uistring(ui::find_starhint));
  EXPECT_STREQ(deepskycatalog(16)->prompt, uistring(ui::find_deepskyhint));
  EXPECT_EQ(starcatalog(starcatalogcount), nullptr);
  EXPECT_EQ(deepskycatalog(-1), nullptr);
  // The flag-only catalogues have neither index nor prompt.
  for (int i : {4, 5, 8, 9, 10, 11, 12, 13, 14, 15}) {
    EXPECT_EQ(deepskycatalog(i)->indexfile, nullptr) << i;
    EXPECT_EQ(deepskycatalog(i)->prompt, nullptr) << i;
  }
  freestarcatalogs();
  freedeepskycatalogs();
  EXPECT_EQ(catalogtables.starcatalogs[0], nullptr);
  EXPECT_STREQ(starcatalog(0)->shortname, "HIP");  // built again on use
}

// ---- A small sky with every index form ----

class Catalogues : public skytest::SkyFolders {
 protected:
  // The stars of the sky, one per case.
  enum Star { hip, bdnorth, bdsouth, gsc, tycho, ppmlow, ppmhigh, worded, sao, ac, zonefar, count };

  void SetUp() override {
    skytest::SkyFolders::SetUp();
    resetcatalogstate();
    std::vector<Tstarrecord> stars(count);
    for (int i = 0; i < count; ++i) {
      const double a = 0.3 * i;
      stars[static_cast<std::size_t>(i)].position = {static_cast<float>(1e17 * std::cos(a)), static_cast<float>(2e16 * i - 1e17),
                                                     static_cast<float>(1e17 * std::sin(a))};
      stars[static_cast<std::size_t>(i)].magnitude = static_cast<std::int16_t>(200 + 13 * i);
    }
    auto& s = stars;
    s[hip].mask = 1u << star_hipparcos;
    s[hip].hipparcos = (32349u << 8) | 'A';
    s[bdnorth].mask = 1u << star_bd;
    s[bdnorth].bd = {0, 123, 0};
    s[bdsouth].mask = 1u << star_bd;
    s[bdsouth].bd = {-1, 123, 'a'};
    s[zonefar].mask = 1u << star_bd;
    s[zonefar].bd = {0, 7000, 0};
    s[gsc].mask = 1u << star_gsctycho;
    s[gsc].gsctycho = (1234u << 18) | (2u << 14) | 567u;
    s[tycho].mask = (1u << star_gsctycho) | (1u << star_tychoflag);
    s[tycho].gsctycho = (1234u << 18) | (1u << 14) | 568u;
    s[ppmlow].mask = 1u << star_ppm;
    s[ppmlow].ppm = 699999;
    s[ppmhigh].mask = 1u << star_ppm;
    s[ppmhigh].ppm = 700000;
    s[worded].mask = (1u << star_designation) | (1u << star_sao);
    s[worded].designation = "WDS 12345+1234@Wolf 359";
    s[worded].sao = 1;
    s[sao].mask = 1u << star_sao;
    s[sao].sao = 151881;
    s[ac].mask = 1u << star_ac2000;
    s[ac].ac2000 = 500;
    writesky(stars, {});
    for (int i = 0; i < count; ++i) where[i] = {report.starsector[static_cast<std::size_t>(i)], report.staroffset[static_cast<std::size_t>(i)]};

    // Numbered: HIP 32349 and SAO 151881; PPM 699999 is the last entry of PPM.SCH, 700000 entry 0 of PPM3.
    std::vector<Tindexentry> hipentries(32350);
    hipentries[32349] = where[hip];
    write("HIP.SCH", encodenumberedindex(hipentries));
    std::vector<Tindexentry> saoentries(151882);
    saoentries[151881] = where[sao];
    write("SAO.SCH", encodenumberedindex(saoentries));
    std::vector<Tindexentry> ppm(700000);
    ppm[699999] = where[ppmlow];
    write("PPM.SCH", encodenumberedindex(ppm));
    write("ppm3.SCH", encodenumberedindex({where[ppmhigh]}));
    // Sorted: AC 2000 with the star's number between two others.
    write("AC2000O.SCH", encodesortedindex({{100, where[sao]}, {500, where[ac]}, {900, where[hip]}}));
    // Text list: the generic star catalogue.
    std::vector<std::uint8_t> list;
    appendtextlistentry(list, "WOLF359", where[worded]);
    appendtextlistentry(list, "WDS12345+1234", where[worded]);
    write("STAR.SCH", list);
    // Zone buckets (BD, 32 bytes): zone +00 bucket 1 and 99 name the star's sector; zone -00 bucket 1 too.
    std::vector<std::uint8_t> bd(static_cast<std::size_t>(18100) * 32, 0xFF);
    const auto bucket = [&](int b, std::vector<int> sectors) {
      for (std::size_t i = 0; i < sectors.size(); ++i)
        storeu16le(bd.data() + static_cast<std::size_t>(b) * 32 + 2 * i, static_cast<std::uint16_t>(sectors[i]));
    };
    bucket(9001, {7000, where[bdnorth].sector});  // a sector number outside the store first
    bucket(8901, {where[bdsouth].sector});
    bucket(9099, {where[zonefar].sector});
    // A bucket full of sector numbers without the end marker.
    for (int i = 0; i < 16; ++i) storeu16le(bd.data() + 9002 * 32 + 2 * i, static_cast<std::uint16_t>(where[bdnorth].sector));
    write("BD.SCH", bd);
    // Region buckets (GSC and Tycho): region 1234.
    std::vector<std::uint8_t> gscindex(static_cast<std::size_t>(1235) * 44, 0xFF);
    storeu16le(gscindex.data() + 1234 * 44, static_cast<std::uint16_t>(where[gsc].sector));
    storeu16le(gscindex.data() + 1234 * 44 + 2, static_cast<std::uint16_t>(where[tycho].sector));
    write("GSC.SCH", gscindex);
    ASSERT_EQ(allocsectorstore(), 0);
    ASSERT_EQ(loadsectorstore(), 0);
  }
  void TearDown() override {
    resetcatalogstate();
    skytest::SkyFolders::TearDown();
  }
  void write(const char* name, const std::vector<std::uint8_t>& bytes) { skytest::writebytes(datafolder() / name, bytes); }

  // The catalogue of the short name finds the text at the star (or nothing with Star count).
  void expectfinds(const TCatalog& c, const char* text, int star) {
    Tfound f;
    const bool found = c.Find(text, f);
    if (star == count) {
      EXPECT_FALSE(found) << c.shortname << " " << text;
      return;
    }
    ASSERT_TRUE(found) << c.shortname << " " << text;
    EXPECT_EQ(f.object, Object::star(where[star].sector, where[star].offset)) << c.shortname << " " << text;
    ASSERT_GT(f.record.size(), static_cast<std::size_t>(recordpairsize));
    // The index is trusted: the AC 2000 entries 100 and 900 name stars of other catalogues.
    if (c.HasNumber(f.record.data(), f.record.data() + f.record.size() - recordpairsize)) {
      EXPECT_TRUE(c.Matches(f.record.data(), f.record.data() + f.record.size() - recordpairsize, text))
          << c.shortname << " " << text;
    }
  }

  Tindexentry where[count];
};

TEST_F(Catalogues, EveryIndexFormAtItsBoundaries) {
  const THRCatalog hr;
  struct Case {
    const TCatalog* catalogue;
    const char* text;
    int star;
  };
  const Case cases[] = {
      {starcatalog(0), "32349", hip},     {starcatalog(0), "32350", count},   {starcatalog(0), "-1", count},
      {starcatalog(0), "32348", count},  // an empty entry
      {starcatalog(4), "151881", sao},    {starcatalog(3), "699999", ppmlow}, {starcatalog(3), "700000", ppmhigh},
      {starcatalog(3), "700001", count},  {starcatalog(10), "500", ac},        {starcatalog(10), "100", sao},
      {starcatalog(10), "900", hip},      {starcatalog(10), "99", count},      {starcatalog(10), "901", count},
      {starcatalog(10), "501", count},    {starcatalog(11), "Wolf 359", worded}, {starcatalog(11), "wds 12345+1234", worded},
      {starcatalog(11), "Wolf 360", count}, {starcatalog(7), "+00 123", bdnorth}, {starcatalog(7), "-00 123", bdsouth},
      {starcatalog(7), "+00 7000", zonefar}, {starcatalog(7), "+00 124", count},  {starcatalog(7), "+00", count},
      {starcatalog(7), "-95 1", count},   {starcatalog(7), "+00 140", count},  // bucket without its end marker
      {starcatalog(2), "1234-567", gsc},  {starcatalog(2), "1234-568", tycho}, {starcatalog(1), "1234-568-1", tycho},
      {starcatalog(1), "1234-567-1", count}, {starcatalog(1), "1234-567-2", count},  // a GSC star is no Tycho star
      {starcatalog(2), "5000-1", count},  {&hr, "12", count},
  };
  for (const Case& c : cases) expectfinds(*c.catalogue, c.text, c.star);
}

TEST_F(Catalogues, MissingIndexSetsTheFlagEmptyOnesDoNot) {
  catalogindexmissing = 0;
  int s, o;
  EXPECT_FALSE(starcatalog(5)->Locate("48915", s, o));  // no HD.SCH
  EXPECT_EQ(catalogindexmissing, 1);
  EXPECT_EQ(s, -1);
  EXPECT_EQ(o, -1);
  catalogindexmissing = 0;
  write("HD.SCH", {});
  write("PGCO.SCH", {});
  write("CD.SCH", {});
  EXPECT_FALSE(starcatalog(5)->Locate("1", s, o));
  EXPECT_FALSE(deepskycatalog(6)->Locate("1", s, o));
  EXPECT_FALSE(starcatalog(8)->Locate("-23 1", s, o));
  EXPECT_EQ(catalogindexmissing, 0);
  const std::vector<std::string> missing = missingcatalogindexes();
  for (const char* present : {"HIP", "SAO", "PPM", "BD", "GSC", "TYC", "AC 2000", "HD", "PGC"})
    EXPECT_EQ(std::count(missing.begin(), missing.end(), present), 0) << present;
  for (const char* absent : {"CP", "GC", "HR", "Messier", "NGC", "IC", "UGC", "Abell Galaxy Cl.", "Generic"})
    EXPECT_EQ(std::count(missing.begin(), missing.end(), absent), 1) << absent;
}

// The overlay: pairs of sector where[sao] delete that star; the record file holds a replacement of the HIP
// star and a star of its own that only the scan finds.
TEST_F(Catalogues, CorrectionsReplaceDeleteAndAdd) {
  std::vector<std::uint8_t> records;
  Tstarrecord replacement;
  replacement.position = {0, 1e17f, 0};
  replacement.mask = 1u << star_hipparcos;
  replacement.hipparcos = 32349u << 8;
  Tstarrecord added;
  added.position = {0, 0, 1e17f};
  added.mask = 1u << star_sao;
  added.sao = 151881;  // the deleted star's number
  records = skytest::encoded(replacement);
  const std::int32_t addedat = static_cast<std::int32_t>(records.size());
  const std::vector<std::uint8_t> more = skytest::encoded(added);
  records.insert(records.end(), more.begin(), more.end());
  ASSERT_NE(where[hip].sector, where[sao].sector);
  // The star overlay as its loader leaves it: every sector's pairs end with {-1, -1}.
  Tcorrections& overlay = starcorrections;
  overlay.pairs = {-1, -1};
  overlay.first.assign(static_cast<std::size_t>(sectorcount), 0);
  overlay.first[static_cast<std::size_t>(where[hip].sector)] = overlay.pairs.size();
  overlay.pairs.insert(overlay.pairs.end(), {where[hip].offset, 0, -1, -1});
  overlay.first[static_cast<std::size_t>(where[sao].sector)] = overlay.pairs.size();
  overlay.pairs.insert(overlay.pairs.end(), {where[sao].offset, -1, -1, -1});
  overlay.records = records;

  Tfound f;
  ASSERT_TRUE(starcatalog(0)->Find("32349", f));
  EXPECT_EQ(f.object, Object::star(-2, 0));
  EXPECT_EQ(f.record.size(), records.size() - more.size() + recordpairsize);
  ASSERT_TRUE(starcatalog(4)->Find("151881", f));
  EXPECT_EQ(f.object, Object::star(-2, addedat));
  std::int32_t r = 0;
  EXPECT_EQ(starcatalog(4)->Corrected(where[sao].sector, where[sao].offset, r), -1);
  EXPECT_EQ(starcatalog(4)->Corrected(where[ppmlow].sector, where[ppmlow].offset, r), 0);
  // Deep-sky catalogues read the deep-sky overlay, which is empty.
  EXPECT_EQ(deepskycatalog(0)->ScanCorrections("1"), -1);
  correctionstate.reset();
}

}  // namespace
