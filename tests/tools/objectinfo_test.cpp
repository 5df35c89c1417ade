// What the information window shows besides its texts: the coordinate systems' frames, the names of an object,
// the icon numbers, the mark shapes, the telescope's target, and the user's proper names with their places in
// the name tables (the corrections searched, USNO-A stars refused).
#include "tools/objectinfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/base/datafiles.h"
#include "core/solarsystem/orbits.h"
#include "sky/corrections.h"
#include "sky/names.h"
#include "sky/nametables.h"
#include "sky/sectors.h"
#include "tests/core/skymodeltestsupport.h"
#include "tests/core/testsupport.h"

namespace {

using namespace skytest;

class ObjectInfo : public SkyModelTest {
 protected:
  void SetUp() override {
    SkyModelTest::SetUp();
    frame(2460385.33333333);
  }
};

// The apparent ecliptic is the true equator turned by the true obliquity about the true equinox: the same plane
// as the mean ecliptic of date (nutation moves the equator, not the ecliptic), with the equinox moved along it by
// the nutation in longitude.
TEST_F(ObjectInfo, ApparentEclipticFrame) {
  const T3x3matrix mean = coordinateframe(6), apparent = coordinateframe(7);
  const auto angle = [](const T3dvector& a, const T3dvector& b) { return std::atan2(length(a % b), a * b); };
  const T3dvector pole(0, 1, 0), equinox(1, 0, 0);
  EXPECT_LT(angle(pole * mean, pole * apparent), 0.01 * arcsec);
  EXPECT_NEAR(angle(equinox * mean, equinox * apparent), std::fabs(nutation.longitude), 0.01 * arcsec);
  EXPECT_GT(std::fabs(nutation.longitude), 1 * arcsec);  // a date with nutation to see
  // The true equinox lies on the true equator: apparent ecliptic and apparent equatorial longitude 0 agree.
  const T3dvector e = apparent * (equinox * equatormatrix);
  EXPECT_NEAR(std::atan2(e.z, e.x), 0.0, 1e-12);
  EXPECT_NEAR(e.y, 0.0, 1e-12);
  // The frames and labels of the table.
  EXPECT_EQ(coordinatesystem(0).longitudestyle, 1u);
  EXPECT_TRUE(coordinatesystem(0).refraction);
  EXPECT_FALSE(coordinatesystem(9).relative);
  EXPECT_EQ(&coordinatesystem(42), &coordinatesystem(1));
}

// The telescope's place is the apparent place in the true equator of date.
TEST_F(ObjectInfo, TelescopeTarget) {
  double ra = 0, dec = 0;
  ASSERT_TRUE(telescopetarget(Object::body(bodymars), ra, dec));
  T3dvector p = *bodytable[bodymars].position - skycamera.position;
  p += aberrationvector * length(p);
  const T3dvector q = equatormatrix * p;
  double wantra = std::atan2(q.z, q.x);
  if (wantra < 0) wantra += 2 * kPi;
  EXPECT_NEAR(ra, wantra, 1e-12);
  EXPECT_NEAR(dec, std::atan2(q.y, std::hypot(q.x, q.z)), 1e-12);
  EXPECT_FALSE(telescopetarget(Object{}, ra, dec));
}

TEST_F(ObjectInfo, NamesAndIcons) {
  const std::vector<std::string> mars = objectnames(Object::body(bodymars));
  ASSERT_EQ(mars.size(), 1u);
  EXPECT_EQ(mars[0], "Marte");
  EXPECT_TRUE(objectnames(Object{}).empty());
  struct Case {
    Object object;
    Tobjecticon icon;
  } cases[] = {{Object::body(0), Tobjecticon::sun},
               {Object::body(5), Tobjecticon::jupiter},
               {Object::body(9), Tobjecticon::pluto},
               {Object::body(10), Tobjecticon::moon},
               {Object::body(26), Tobjecticon::otherbody},
               {Object::asteroid(0), Tobjecticon::asteroid},
               {Object::comet(0), Tobjecticon::comet},
               {Object::constellation(0), Tobjecticon::constellation},
               {Object::satellite(0), Tobjecticon::satellite},
               {Object::surfacefeature(10, 0), Tobjecticon::surfacefeature},
               {Object::star(-1, 0), Tobjecticon::star}};
  for (const Case& c : cases)
    EXPECT_EQ(objecticonname(objecticon(c.object)), objecticonname(c.icon)) << static_cast<int>(c.object.kind);
}

TEST_F(ObjectInfo, MarkShapeTable) {
  const std::int32_t shapes[] = {4, 12, 3, 7, 1, 2, 16, 19};
  for (int i = 0; i < markshapecount; ++i) {
    EXPECT_EQ(markshapes[i], shapes[i]);
    EXPECT_EQ(markshapeindex(shapes[i]), i);
  }
  for (std::int32_t odd : {0, 5, 8, 32, 64, 31}) EXPECT_EQ(markshapeindex(odd), 0) << odd;
}

// ---- Proper names --------------------------------------------------------------------------------------------

class ProperNames : public coretest::DataFolderTest {
 protected:
  ProperNames() : DataFolderTest("propernames") {}
  void SetUp() override {
    DataFolderTest::SetUp();
    skynames.reset();
    correctionstate.reset();
    // An empty star table (every sector without names) and a correction pair in sector 17: the record at offset
    // 100 of that sector was replaced by record 40 of the correction records.
    std::vector<std::vector<Tnameentry>> sectors(sectorcount);
    std::vector<std::uint8_t> header, blob;
    ASSERT_EQ(encodenametable(sectors, header, blob), 0);
    ASSERT_TRUE(makenametable(header, blob, skynames.stars).ok());
    starcorrections.pairs = {-1, -1, 100, 40, -1, -1};
    starcorrections.first.assign(sectorcount, 0);
    starcorrections.first[17] = 2;
  }
  void TearDown() override {
    skynames.reset();
    correctionstate.reset();
    DataFolderTest::TearDown();
  }
};

TEST_F(ProperNames, PlacesOfTheName) {
  int sector = -9;
  std::uint32_t key = 0;
  EXPECT_EQ(propernameplace(Object::star(5, 1234), sector, key), 0);
  EXPECT_EQ(sector, 5);
  EXPECT_EQ(key, 1234u);
  EXPECT_EQ(propernameplace(Object::star(-1, 0), sector, key), propername_usno);
  EXPECT_EQ(propernameplace(Object::star(-2, 40), sector, key), 0);
  EXPECT_EQ(sector, 17);
  EXPECT_EQ(key, 100u);
  EXPECT_EQ(propernameplace(Object::star(-2, 41), sector, key), propername_corrected);
  EXPECT_EQ(propernameplace(Object::deepsky(-2, 40), sector, key), propername_corrected);
  EXPECT_EQ(propernameplace(Object::body(3), sector, key), propername_notable);
}

// A name given, replaced and removed; the table is written into the per-user data folder each time.
TEST_F(ProperNames, SetReplaceRemove) {
  const Object star = Object::star(-2, 40);  // the corrected record: its name goes to sector 17, offset 100
  ASSERT_TRUE(setpropername(star, "Stella del test").ok());
  EXPECT_EQ(skynames.stars.find(17, 100), "Stella del test");
  const std::filesystem::path saved = findpath(root.string() + "/user/quilmar/", usernametablename("dati\\sectname.dat"));
  EXPECT_TRUE(std::filesystem::exists(saved));
  ASSERT_TRUE(setpropername(star, "Nuovo nome").ok());
  EXPECT_EQ(skynames.stars.find(17, 100), "Nuovo nome");
  ASSERT_TRUE(setpropername(star, "").ok());
  EXPECT_TRUE(skynames.stars.find(17, 100).empty());
  EXPECT_EQ(setpropername(Object::star(-1, 0), "x").code, propername_usno);
  // Without deep-sky name files the table starts empty and takes the name.
  ASSERT_FALSE(skynames.deepsky.loaded());
  ASSERT_TRUE(setpropername(Object::deepsky(3, 8), "x").ok());
  EXPECT_EQ(skynames.deepsky.find(3, 8), "x");
  EXPECT_FALSE(findpath(root.string() + "/user/quilmar/", usernametablename("dati\\sectdsna.hdr")).empty());
}

}  // namespace
