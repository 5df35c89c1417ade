// The searches by designation and name: the forms of findstar and finddeepsky over a small sky written in
// the test, the order of findobjectbyname, namematchscore, and real look-ups in the generated data folder.
#include "sky/find.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/orbits.h"
#include "sky/indexfiles.h"
#include "sky/objectrecords.h"
#include "sky/nametables.h"
#include "sky/names.h"
#include "sky/records.h"
#include "skytestsupport.h"

namespace {

namespace fs = std::filesystem;

// IAU constellation indexes (alphabetical order of the Latin names, counted from 0).
constexpr int kCMa = 13, kCen = 18, kCyg = 30;

TEST(NameMatchScore, Scores) {
  struct Case {
    const char* name;
    const char* typed;
    int score;
  };
  const Case cases[] = {
      {"Ceres", "ceres", 5},       {"CERES", "Ceres", 5},        {"Hale-Bopp", "bopp", 3},
      {"Smith Hale", "hale", 4},   {"Comet Lake", "com", 2},     {"Vesta", "est", 1},
      {"Vesta", "xyz", 0},         {"Eros", "ero", 0},           {"Eros", "eros", 5},
      {"ISS (ZARYA)", "iss", 4},   {"Hale Bopp", "hale", 4},     {"Kleopatra", "pat", 1},
      {"Io", "io", 5},             {"Pallas", "PALLAS", 5},      {"Vesta", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(namematchscore(c.name, c.typed), c.score) << c.name << " / " << c.typed;
}

TEST(FindTables, GreekAliasesInTheirOrder) {
  const char* const order[] = {"alfa",  "alpha", "beta",    "gamma",   "delta", "epsilon", "zeta",    "eta",
                               "teta",  "theta", "iota",    "cappa",   "kappa", "lambda",  "mi",      "mu",
                               "ni",    "nu",    "xi",      "csi",     "omicron", "omikron", "pi",    "ro",
                               "rho",   "sigma", "tau",     "ipsilon", "ypsilon", "upsilon", "fi",    "phi",
                               "chi",   "ki",    "psi",     "omega"};
  const int letter[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 8, 9, 9, 10, 11, 11, 12, 12,
                        13, 13, 14, 14, 15, 16, 16, 17, 18, 19, 19, 19, 20, 20, 21, 21, 22, 23};
  for (int i = 0; i < greekaliascount; ++i) {
    EXPECT_STREQ(greekletteraliases[i].text, order[i]);
    EXPECT_EQ(greekletteraliases[i].letter, letter[i]) << order[i];
  }
}

TEST(FindTables, ConstellationTexts) {
  struct Case {
    const char* text;
    int index;
  };
  const Case cases[] = {{"Cyg", kCyg},      {"CYGNI", kCyg},    {"cygnus", kCyg},   {"Cigno", kCyg},
                        {"Canis Major", kCMa}, {"Cane maggiore", kCMa}, {"CMa", kCMa}, {"Centauri", kCen},
                        {"And", 0},         {"Vul", 87},        {"Cy", -1},         {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(constellationlookup(c.text), c.index) << c.text;
}

// ---- A small sky ----

class Find : public skytest::SkyFolders {
 protected:
  enum Star { f61cyg, f9cma, alpha1cen, alpha2cen, betacen, hr, hipstar, starcount };
  enum Deep { m31, mel45, mrk123, vdbha12, dodz5, abell12, ap13, abell1656, m32, deepcount };

  void SetUp() override {
    skytest::SkyFolders::SetUp();
    resetcatalogstate();
    findstate.reset();
    std::vector<Tstarrecord> stars(starcount);
    for (int i = 0; i < starcount; ++i) {
      const double a = 0.5 * i;
      stars[static_cast<std::size_t>(i)].position = {static_cast<float>(1e17 * std::cos(a)), 3e16f,
                                                     static_cast<float>(1e17 * std::sin(a))};
      stars[static_cast<std::size_t>(i)].magnitude = static_cast<std::int16_t>(100 + 20 * i);
    }
    stars[f61cyg].mask = 1u << star_flamsteed;
    stars[f61cyg].flamsteed = {kCyg, 61, 0, 0};
    stars[f9cma].mask = 1u << star_flamsteed;
    stars[f9cma].flamsteed = {kCMa, 9, 0, 0};
    stars[alpha1cen].mask = 1u << star_bayer;
    stars[alpha1cen].bayer = {kCen, 0, 1, 0};
    stars[alpha2cen].mask = 1u << star_bayer;
    stars[alpha2cen].bayer = {kCen, 0, 2, 0};
    stars[betacen].mask = 1u << star_bayer;
    stars[betacen].bayer = {kCen, 1, 0, 0};
    stars[hr].mask = 1u << star_hr;
    stars[hr].hr = 2491;
    stars[hipstar].mask = 1u << star_hipparcos;
    stars[hipstar].hipparcos = 7u << 8;

    std::vector<Tdeepskyrecord> deep(deepcount);
    for (int i = 0; i < deepcount; ++i) {
      const double a = 0.6 * i + 0.2;
      deep[static_cast<std::size_t>(i)].position = {static_cast<float>(1e22 * std::cos(a)), -2e21f,
                                                    static_cast<float>(1e22 * std::sin(a))};
      deep[static_cast<std::size_t>(i)].magnitude = static_cast<std::int16_t>(400 + 10 * i);
    }
    deep[m31].mask = 1u << deepsky_messier;
    deep[m31].messier = 31;
    deep[abell1656].mask = 1u << deepsky_abellflag;
    deep[abell1656].type = 4;
    writesky(stars, deep);
    for (int i = 0; i < starcount; ++i) star[i] = {report.starsector[static_cast<std::size_t>(i)], report.staroffset[static_cast<std::size_t>(i)]};
    for (int i = 0; i < deepcount; ++i) deepsky[i] = {report.deepskysector[static_cast<std::size_t>(i)], report.deepskyoffset[static_cast<std::size_t>(i)]};

    write("FLAMSTEE.LST", encodelistrecords({{kCMa, 9, 0, 0}, {kCyg, 61, 0, 0}}));
    write("FLAMSTEE.SCH", encodenumberedindex({star[f9cma], star[f61cyg]}));
    write("BAYER.LST", encodelistrecords({{kCen, 1, 0, 0}, {kCen, 0, 1, 0}, {kCen, 0, 2, 0}}));
    write("BAYER.SCH", encodenumberedindex({star[betacen], star[alpha1cen], star[alpha2cen]}));
    std::vector<Tindexentry> hrindex(2492);
    hrindex[2491] = star[hr];
    write("HR.SCH", encodenumberedindex(hrindex));
    write("HIP.SCH", encodenumberedindex({{}, {}, {}, {}, {}, {}, {}, star[hipstar]}));
    std::vector<Tindexentry> messier(33);
    messier[31] = deepsky[m31];
    write("M.SCH", encodenumberedindex(messier));
    std::vector<Tindexentry> abell(1657);
    abell[1656] = deepsky[abell1656];
    write("ABELL.SCH", encodenumberedindex(abell));
    std::vector<std::uint8_t> list;
    const struct {
      const char* text;
      Deep object;
    } texts[] = {{"MEL45", mel45},      {"MRK123", mrk123}, {"VDB-HA12", vdbha12}, {"DO-DZ5", dodz5},
                 {"ABELL12", abell12},  {"AP13", ap13},     {"ABELL1657", abell1656}, {"M32", m32}};
    for (const auto& t : texts) appendtextlistentry(list, t.text, deepsky[t.object]);
    write("DEEPSKY.SCH", list);
    write("STAR.SCH", {});

    // Name tables: one star entry holding two names, one deep-sky name.
    std::vector<std::vector<Tnameentry>> starnames(sectorcount), deepnames(sectorcount);
    starnames[static_cast<std::size_t>(star[f61cyg].sector)].push_back({static_cast<std::uint32_t>(star[f61cyg].offset), "Stella di Prova@Altra"});
    deepnames[static_cast<std::size_t>(deepsky[m32].sector)].push_back({static_cast<std::uint32_t>(deepsky[m32].offset), "Nebulosa di Prova"});
    std::vector<std::uint8_t> header, blob;
    ASSERT_EQ(encodenametable(starnames, header, blob), 0);
    write("sectname.hdr", header);
    write("sectname.dat", blob);
    ASSERT_EQ(encodenametable(deepnames, header, blob), 0);
    write("sectdsna.hdr", header);
    write("sectdsna.dat", blob);
    ASSERT_EQ(allocsectorstore(), 0);
    ASSERT_EQ(loadsectorstore(), 0);
  }
  void TearDown() override {
    resetcatalogstate();
    minorbodylists.reset();
    satellitestate.reset();
    skytest::SkyFolders::TearDown();
  }
  void write(const char* name, const std::vector<std::uint8_t>& bytes) { skytest::writebytes(datafolder() / name, bytes); }

  Tindexentry star[starcount];
  Tindexentry deepsky[deepcount];
};

TEST_F(Find, StarForms) {
  struct Case {
    const char* text;
    int star;  // starcount: nothing
  };
  const Case cases[] = {
      {"61 Cyg", f61cyg},       {"61 Cygni", f61cyg},     {"61cygnus", f61cyg},    {"61 Cigno", f61cyg},
      {"9 CMa", f9cma},         {"9 Canis Majoris", starcount},  // a constellation text with a blank
      {"62 Cyg", starcount},    {"0 Cyg", starcount},     {"317 Cyg", starcount},  // 317 = 61 + 256
      {"alpha Cen", alpha1cen}, {"alfa Cen", alpha1cen},  {"ALPHA CEN", alpha1cen}, {"alpha2 Cen", alpha2cen},
      {"alpha 2 Cen", alpha2cen}, {"alpha3 Cen", alpha1cen}, {"alpha12 Cen", starcount}, {"beta Cen", betacen},
      {"beta1 Centauri", betacen}, {"gamma Cen", starcount}, {"alpha Xyz", starcount},
      {"HR 2491", hr},          {"hr2491", hr},           {"HIP 7", hipstar},      {"HIP 8", starcount},
  };
  for (const Case& c : cases) {
    Tfound f;
    const bool found = findstar(c.text, f);
    if (c.star == starcount) {
      EXPECT_FALSE(found) << c.text;
      continue;
    }
    ASSERT_TRUE(found) << c.text;
    EXPECT_EQ(f.object, Object::star(star[c.star].sector, star[c.star].offset)) << c.text;
  }
}

TEST_F(Find, FlamsteedBeyondTheFieldIsReportedNotWrapped) {
  Tfound f;
  EXPECT_FALSE(findstar("317 Cyg", f));
  EXPECT_EQ(findstate.flamsteedoutofrange, 1);
  EXPECT_TRUE(findstar("61 Cyg", f));
  EXPECT_EQ(findstate.flamsteedoutofrange, 0);
}

TEST_F(Find, DeepskyFormsAndAliases) {
  struct Case {
    const char* text;
    int object;  // deepcount: nothing
  };
  const Case cases[] = {
      {"M 31", m31},          {"m31", m31},           {"M 32", m32},  // not in the Messier index: the generic list
      {"Melotte 45", mel45},  {"Mel 45", mel45},      {"MK 123", mrk123}, {"Markarian 123", mrk123},
      {"vandenBergh-Hagen 12", vdbha12}, {"vdBHa 12", vdbha12}, {"vdB-Ha 12", vdbha12},
      {"Dolidze-Dzimselejsvili 5", dodz5}, {"DoDz 5", dodz5},
      {"AP 12", abell12},     {"AP 13", ap13},        // ABELL13 is not listed: then AP13 through the alias step
      {"ABELL 1656", abell1656}, {"ABELL 1657", deepcount},  // only the cluster index, never the generic list
      {"Mel 46", deepcount},
  };
  for (const Case& c : cases) {
    Tfound f;
    const bool found = finddeepsky(c.text, f);
    if (c.object == deepcount) {
      EXPECT_FALSE(found) << c.text;
      continue;
    }
    ASSERT_TRUE(found) << c.text;
    EXPECT_EQ(f.object, Object::deepsky(deepsky[c.object].sector, deepsky[c.object].offset)) << c.text;
  }
}

TEST_F(Find, MissingIndexIsToldApart) {
  fs::remove(datafolder() / "M.SCH");
  Tfound f;
  EXPECT_TRUE(finddeepsky("M 32", f));  // found in the generic list
  EXPECT_EQ(catalogindexmissing, 1);
  EXPECT_FALSE(findobjectbyname("M 33", f));
  EXPECT_EQ(catalogindexmissing, 1);  // the deep-sky search missed its file; the star search cleared nothing
}

TEST_F(Find, ByNameInOrder) {
  // Minor bodies and satellites: equal scores keep the earlier record; a better score later wins. "hale" is
  // a whole word (4) of both "Alpha Hale" and "Beta Hale". Names as the data folder stores them come
  // after the bare ones: an asteroid named after a comet's discoverer, and a comet of discovery that
  // shares its bracketed name with an asteroid.
  Tminorbody a{}, b{}, c{}, d{}, comet{};
  std::strcpy(a.name, "Alpha Hale");
  std::strcpy(b.name, "Beta Hale");
  std::strcpy(c.name, "Ceres");
  std::strcpy(c.designation, "1");
  std::strcpy(comet.designation, "1P");
  std::strcpy(comet.name, "Halley");
  std::strcpy(d.name, "Missouri");  // holds "iss" (score 1): the satellite's 4 wins over it
  const auto body = [](const char* designation, const char* name) {
    Tminorbody m{};
    std::strcpy(m.designation, designation);
    std::strcpy(m.name, name);
    return m;
  };
  asteroidlist.records = {a, b, c, d, body("02000", "(2000) Herschel"), body("09134", "(9134) Encke")};
  asteroidlist.loaded = true;
  cometlist.records = {comet, body("CI86P010", "C/1786 P1 (Herschel)"), body("0002P", "2P/Encke"),
                       body("CJ95O010", "C/1995 O1 (Hale-Bopp)")};
  cometlist.loaded = true;
  satellitestate.storage.resize(2);
  std::strcpy(satellitestate.storage[0].name, "NOAA 19");
  std::strcpy(satellitestate.storage[1].name, "ISS (ZARYA)");
  satellitelist = satellitestate.storage.data();
  satellitecount = 2;

  // The chart's label table as the search sees it: Andromeda without a label, every other constellation's
  // first label one row after its number (so a label row is never taken for a constellation number).
  struct Tlabels : Tchartobjects {
    bool copy(const Object&, std::vector<std::uint8_t>&) const override { return false; }
    void place(Object&) const override {}
    std::int32_t constellationlabel(std::int32_t constellation) const override {
      return constellation == 0 ? -1 : constellation + 1;
    }
  } labels;
  struct Tinstalled {
    explicit Tinstalled(const Tchartobjects* t) { chartobjects = t; }
    ~Tinstalled() { chartobjects = nullptr; }
  } installed(&labels);

  struct Case {
    const char* text;
    Object object;
  };
  const Object none{};
  const Case cases[] = {
      {"giove", Object::body(5)},
      {"Orione", Object::constellation(60)},
      {"orion", Object::constellation(60)},
      {"ORI", Object::constellation(60)},
      {"Vul", Object::constellation(88)},
      {"Andromeda", none},  // no label: not a constellation the chart can show
      {"stella di prova@altra", Object::star(star[f61cyg].sector, star[f61cyg].offset)},
      {"Nebulosa di prova", Object::deepsky(deepsky[m32].sector, deepsky[m32].offset)},
      {"61 Cyg", Object::star(star[f61cyg].sector, star[f61cyg].offset)},
      {"M 31", Object::deepsky(deepsky[m31].sector, deepsky[m31].offset)},
      {"hale", Object::asteroid(0)},
      {"ceres", Object::asteroid(2)},
      {"halley", Object::comet(0)},
      {"iss", Object::satellite(1)},
      {"Encke", Object::comet(2)},  // the periodic comet's own name, not the asteroid (9134) Encke
      {"ENCKE", Object::comet(2)},
      {"2P/Encke", Object::comet(2)},
      {"2P", Object::comet(2)},
      {"(9134) Encke", Object::asteroid(5)},
      {"9134", Object::asteroid(5)},
      {"Herschel", Object::asteroid(4)},  // a comet of discovery outranks nothing
      {"C/1786 P1", Object::comet(1)},
      {"Hale-Bopp", Object::comet(3)},
      {"C/1995 O1 (Hale-Bopp)", Object::comet(3)},
      {"Stella di Prova", Object::star(star[f61cyg].sector, star[f61cyg].offset)},  // each name of the entry
      {"ALTRA", Object::star(star[f61cyg].sector, star[f61cyg].offset)},            // (Italian and catalogue)
      {"Stella di", none},
      {"zzzz", none},
  };
  for (const Case& k : cases) {
    Tfound f;
    EXPECT_EQ(findobjectbyname(k.text, f), k.object.valid() ? 1 : 0) << k.text;
    EXPECT_EQ(f.object, k.object) << k.text;
  }
}

// ---- The generated data folder ----

const fs::path kData = fs::path(QUILMAR_BIN_DIR) / "dati";

class GeneratedFind : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kData / "skydata.txt")) QUILMAR_SKIP_UNLESS_DATA_REQUIRED("no generated sky data");
    root = coretest::freshfolder("generatedfind", {"user", "cache"});
    coretest::pointlocatorat(QUILMAR_BIN_DIR, root / "user", root / "cache");
    cdfolders.clear();
    cdsearch = 0;
    resetcatalogstate();
    ASSERT_EQ(allocsectorstore(), 0);
    ASSERT_EQ(loadsectorstore(), 0);
  }
  void TearDown() override {
    freesectorstore();
    resetcatalogstate();
    minorbodylists.reset();
    satellitestate.reset();
    platform::setprogramfolder("");
    cdsearch = 1;
    fs::remove_all(root);
  }
  fs::path root;
};

// The catalogue numbers of Sirius (HIP 32349, SAO 151881, HD 48915, HR 2491, 9 CMa, alpha CMa) and of the
// Andromeda galaxy (M 31, NGC 224, UGC 454, PGC 2557), as SIMBAD lists them, and their names, Italian
// ("Sirio", "Galassia di Andromeda": the sky package's Italian translation catalogue) and English.
TEST_F(GeneratedFind, RealDesignations) {
  const char* const sirius[] = {"HIP 32349", "SAO 151881", "HD 48915", "HR 2491", "9 CMa",
                                "alpha CMa", "ALFA CMA",   "Sirius",  "Sirio",   "sirio"};
  for (const char* text : sirius) {
    Tfound f;
    ASSERT_EQ(findobjectbyname(text, f), 1) << text;
    ASSERT_EQ(f.object.kind, Objectkind::star) << text;
    Tstarrecord r;
    ASSERT_GT(decodestarrecord(f.record.data(), f.record.data() + f.record.size() - recordpairsize, r), 0) << text;
    EXPECT_EQ(r.hipparcos >> 8, 32349u) << text;
  }
  const char* const andromeda[] = {"M 31", "NGC 224", "UGC 454", "PGC 2557", "Andromeda Galaxy", "Galassia di Andromeda"};
  for (const char* text : andromeda) {
    Tfound f;
    ASSERT_EQ(findobjectbyname(text, f), 1) << text;
    ASSERT_EQ(f.object.kind, Objectkind::deepsky) << text;
    Tdeepskyrecord r;
    ASSERT_GT(decodedeepskyrecord(f.record.data(), f.record.data() + f.record.size() - recordpairsize, r), 0) << text;
    EXPECT_EQ(r.messier, 31) << text;
    EXPECT_EQ(r.ngc.number, 224) << text;
  }
}

// A name that a constellation and a star share finds the constellation: the search asks for the constellations'
// names before the stars' (bodies, constellations, stars, deep-sky objects). The constellations' Italian names
// take no bright star's name: Norma is "Squadra", so "Regolo" finds the star (Regulus, HIP 49669). "Pavone" is
// Pavo's only Italian name and finds the constellation; its brightest star is found as "Peacock" (HIP 100751).
// A name is typed whole: "Polare" alone is no name of the Pole Star (HIP 11767).
TEST_F(GeneratedFind, NamesSharedByAStarAndAConstellation) {
  struct Tlabels : Tchartobjects {
    bool copy(const Object&, std::vector<std::uint8_t>&) const override { return false; }
    void place(Object&) const override {}
    std::int32_t constellationlabel(std::int32_t constellation) const override { return constellation; }
  } labels;
  struct Tinstalled {
    explicit Tinstalled(const Tchartobjects* t) { chartobjects = t; }
    ~Tinstalled() { chartobjects = nullptr; }
  } installed(&labels);
  minorbodylists.reset();  // empty lists taken as loaded: no fuzzy match among minor bodies
  asteroidlist.loaded = cometlist.loaded = true;
  constexpr int norma = 56, pavo = 60;
  struct Tcase {
    const char* text;
    Objectkind kind;     // Objectkind::none: nothing found
    std::int32_t which;  // the constellation's number, or the star's HIP number
  } const cases[] = {
      {"Regolo", Objectkind::star, 49669},          {"Regulus", Objectkind::star, 49669},
      {"Squadra", Objectkind::constellation, norma}, {"Norma", Objectkind::constellation, norma},
      {"Nor", Objectkind::constellation, norma},     {"Pavone", Objectkind::constellation, pavo},
      {"Pavo", Objectkind::constellation, pavo},     {"Peacock", Objectkind::star, 100751},
      {"Stella Polare", Objectkind::star, 11767},    {"Polaris", Objectkind::star, 11767},
      {"Polare", Objectkind::none, 0},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.text);
    Tfound f;
    ASSERT_EQ(findobjectbyname(c.text, f), c.kind == Objectkind::none ? 0 : 1);
    if (c.kind == Objectkind::none) continue;
    ASSERT_EQ(f.object.kind, c.kind);
    if (c.kind == Objectkind::constellation) {
      EXPECT_EQ(f.object.index, c.which);
    } else {
      Tstarrecord r;
      ASSERT_GT(decodestarrecord(f.record.data(), f.record.data() + f.record.size() - recordpairsize, r), 0);
      EXPECT_EQ(r.hipparcos >> 8, static_cast<std::uint32_t>(c.which));
    }
  }
}

// IC 434 is in the full sky only (the reduced sky keeps the deep-sky objects with a Messier or NGC number);
// IC 1539, listed as an NGC object's second number, stands for it there.
TEST_F(GeneratedFind, IndexCatalogueThroughTheGenericList) {
  const std::vector<std::uint8_t> summary = coretest::readbytes(kData / "skydata.txt");
  const bool full = std::string(summary.begin(), summary.end()).find("(reduced") == std::string::npos;
  for (int number : {434, 1539}) {
    if (number == 434 && !full) continue;
    Tfound f;
    const std::string text = "IC " + std::to_string(number);
    ASSERT_EQ(findobjectbyname(text, f), 1) << text;
    ASSERT_EQ(f.object.kind, Objectkind::deepsky) << text;
    Tdeepskyrecord r;
    ASSERT_GT(decodedeepskyrecord(f.record.data(), f.record.data() + f.record.size() - recordpairsize, r), 0) << text;
    EXPECT_TRUE(r.has(deepsky_ic) || r.has(deepsky_designation)) << text;
    if (r.has(deepsky_ic)) {
      EXPECT_EQ(r.ic.number, number) << text;
    }
  }
}

TEST_F(GeneratedFind, MinorBodiesAndSatellites) {
  ASSERT_TRUE(loadsatellites("dati\\satellit.txt").ok());
  Tfound f;
  // The minor bodies by their names and numbers in the generated tables: a comet by its designation,
  // number or name; the asteroid named after Halley only by its number.
  struct Case {
    const char* text;
    Objectkind kind;
    const char* name;  // the stored name of the body found
  };
  const Case cases[] = {
      {"Ceres", Objectkind::asteroid, "(1) Ceres"},
      {"Halley", Objectkind::comet, "1P/Halley"},
      {"halley", Objectkind::comet, "1P/Halley"},
      {"1P/Halley", Objectkind::comet, "1P/Halley"},
      {"(2688) Halley", Objectkind::asteroid, "(2688) Halley"},
      {"2688", Objectkind::asteroid, "(2688) Halley"},
      {"Encke", Objectkind::comet, "2P/Encke"},
      {"Hale-Bopp", Objectkind::comet, "C/1995 O1 (Hale-Bopp)"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(findobjectbyname(c.text, f), 1) << c.text;
    ASSERT_EQ(f.object.kind, c.kind) << c.text;
    const Tminorbodylist& list = c.kind == Objectkind::comet ? cometlist : asteroidlist;
    EXPECT_STREQ(list.records[static_cast<std::size_t>(f.object.index)].name, c.name) << c.text;
  }
  ASSERT_EQ(findobjectbyname("ISS", f), 1);
  ASSERT_EQ(f.object.kind, Objectkind::satellite);
  EXPECT_EQ(std::strncmp(satellitelist[f.object.index].name, "ISS", 3), 0);
}

}  // namespace
