// Record copies of every kind, their comparison and the stream form of an object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/orbits.h"
#include "sky/objectrecords.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "skytestsupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A star copy with the given pair behind the record.
Bytes starcopy(std::int16_t magnitude, std::int32_t sector, std::int32_t offset) {
  // The pair is appended by hand and not taken from a store, so tests can build places that no
  // store would give, such as sector -1 or 6820.
  Tstarrecord r;
  r.position = {1e17f, 2e16f, -3e16f};
  r.magnitude = magnitude;
  r.mask = 1u << star_hd;
  r.hd = 48915;
  Bytes b = skytest::encoded(r);
  appendi32le(b, sector);
  appendi32le(b, offset);
  return b;
}
// Same layout as the star copy: the encoded record, then sector and offset.
Bytes deepskycopy(std::int32_t sector, std::int32_t offset) {
  Tdeepskyrecord r;
  r.position = {1e22f, 0, 0};
  r.mask = 1u << deepsky_messier;
  r.messier = 31;
  Bytes b = skytest::encoded(r);
  appendi32le(b, sector);
  appendi32le(b, offset);
  return b;
}
// Every body gets the same orbit and magnitude, so two of them differ only in number, texts and
// kind. Copying at most size - 1 characters into the zeroed struct keeps a terminator at the end
// of both texts.
Tminorbody minorbody(std::int32_t number, const char* designation, const char* name, std::int32_t kind) {
  Tminorbody m{};
  m.number = number;
  std::strncpy(m.designation, designation, sizeof m.designation - 1);
  std::strncpy(m.name, name, sizeof m.name - 1);
  m.kind = kind;
  m.distance = 2.77;
  m.eccentricity = 0.0785;
  m.epoch = 2460000.5;
  m.magnitude = 712;
  return m;
}
// The body inside is an asteroid whatever kind the caller pairs the copy with. In the asteroid and
// comet case below both copies are therefore equal byte for byte, and only the object kind tells
// them apart.
Bytes minorcopy(std::int32_t number, const char* designation, const char* name) {
  Bytes b;
  encodeminorbodycopy(minorbody(number, designation, name, minorbodyasteroid), b);
  return b;
}
// All elements are fixed, so the name alone tells two of these satellites apart.
Tsatellite satellite(const char* name) {
  Tsatellite s{};
  s.epoch = 2460000.5;
  s.xincl = 0.9;
  s.eo = 0.0005;
  s.xno = 0.0676;  // about 15.5 revolutions a day, radians per minute
  std::strncpy(s.name, name, sizeof s.name - 1);
  return s;
}
Bytes satcopy(const char* name) {
  Bytes b;
  encodesatellitecopy(satellite(name), b);
  return b;
}
Bytes featurecopy(const char* name) {
  Bytes b;
  encodesurfacefeaturecopy(2, {1e6f, 0, 0}, {0, 0, 0}, bodymoon, name, b);
  return b;
}
// Only x and the constellation vary; x is enough to make two labels of one constellation differ.
Bytes labelcopy(float x, std::int32_t constellation) {
  Bytes b;
  encodeconstellationcopy({x, 0.6f, 0}, 0, constellation, b);
  return b;
}

// Each kind has its own idea of sameness. Stars go by sector and offset, but when both sectors are
// -1 the offsets are ignored and the records compared; deep-sky copies at -1 with offsets 0 and 4
// stay different. Asteroids need equal number and names, case included. Satellites ignore the case
// of the name, surface features do not.
TEST(ObjectCopies, SameObjectByKind) {
  struct Case {
    const char* what;
    Objectkind ka;
    Bytes a;
    Objectkind kb;
    Bytes b;
    bool same;
  };
  const Case cases[] = {
      {"star, same place", Objectkind::star, starcopy(300, 12, 340), Objectkind::star, starcopy(300, 12, 340), true},
      {"star, other sector", Objectkind::star, starcopy(300, 12, 340), Objectkind::star, starcopy(300, 13, 340), false},
      {"star, other offset", Objectkind::star, starcopy(300, 12, 340), Objectkind::star, starcopy(300, 12, 344), false},
      {"stars outside the store, offsets differ", Objectkind::star, starcopy(300, -1, 0), Objectkind::star,
       starcopy(300, -1, 77), true},
      {"stars outside the store, records differ", Objectkind::star, starcopy(300, -1, 0), Objectkind::star,
       starcopy(301, -1, 0), false},
      {"one star outside the store", Objectkind::star, starcopy(300, -1, 340), Objectkind::star, starcopy(300, 12, 340),
       false},
      {"deep sky outside the store, offsets differ", Objectkind::deepsky, deepskycopy(-1, 0), Objectkind::deepsky,
       deepskycopy(-1, 4), false},
      {"deep sky, same place", Objectkind::deepsky, deepskycopy(5, 8), Objectkind::deepsky, deepskycopy(5, 8), true},
      {"star and deep sky", Objectkind::star, starcopy(300, 1, 1), Objectkind::deepsky, deepskycopy(1, 1), false},
      {"asteroid, same number and names", Objectkind::asteroid, minorcopy(1, "A801 AA", "Ceres"), Objectkind::asteroid,
       minorcopy(1, "A801 AA", "Ceres"), true},
      {"asteroid, other number", Objectkind::asteroid, minorcopy(1, "A801 AA", "Ceres"), Objectkind::asteroid,
       minorcopy(2, "A801 AA", "Ceres"), false},
      {"asteroid, name case", Objectkind::asteroid, minorcopy(1, "A801 AA", "Ceres"), Objectkind::asteroid,
       minorcopy(1, "A801 AA", "ceres"), false},
      {"asteroid and comet", Objectkind::asteroid, minorcopy(1, "", "X"), Objectkind::comet, minorcopy(1, "", "X"), false},
      {"satellites differ in case only", Objectkind::satellite, satcopy("ISS (ZARYA)"), Objectkind::satellite,
       satcopy("iss (zarya)"), true},
      {"satellites of other names", Objectkind::satellite, satcopy("HST"), Objectkind::satellite, satcopy("HST 2"), false},
      {"features differ in case only", Objectkind::surfacefeature, featurecopy("Tycho"), Objectkind::surfacefeature,
       featurecopy("TYCHO"), false},
      {"features of one name", Objectkind::surfacefeature, featurecopy("Tycho"), Objectkind::surfacefeature,
       featurecopy("Tycho"), true},
      {"labels, same bytes", Objectkind::constellation, labelcopy(0.8f, 3), Objectkind::constellation, labelcopy(0.8f, 3),
       true},
      {"labels, other direction", Objectkind::constellation, labelcopy(0.8f, 3), Objectkind::constellation,
       labelcopy(0.7f, 3), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sameobjectrecords(c.ka, c.a, c.kb, c.b), c.same) << c.what;
    // The comparison has to be symmetric, so each case also runs with its sides exchanged.
    EXPECT_EQ(sameobjectrecords(c.kb, c.b, c.ka, c.a), c.same) << c.what << " (swapped)";
  }
}

TEST(ObjectCopies, Sizes) {
  const Bytes star = starcopy(300, 12, 340);
  EXPECT_EQ(objectrecordsize(Objectkind::star, star.data(), star.size()), static_cast<int>(star.size()));
  // 18-byte head, the HD field (4 bytes), the pair.
  EXPECT_EQ(star.size(), 18u + 4u + 8u);
  // One byte short is an error, not a smaller record.
  EXPECT_EQ(objectrecordsize(Objectkind::star, star.data(), star.size() - 1), -1);
  const Bytes feature = featurecopy("Copernicus12");  // a 12-character name
  // 64 bytes of fixed fields, 12 characters and the closing NUL make 77.
  EXPECT_EQ(objectrecordsize(Objectkind::surfacefeature, feature.data(), feature.size()), 77);
  EXPECT_EQ(surfacefeaturecopyname(feature), "Copernicus12");
  const Bytes a = minorcopy(1, "", "Ceres");
  EXPECT_EQ(objectrecordsize(Objectkind::asteroid, a.data(), a.size()), 272);
  // These kinds have a fixed size, so a null pointer will do: the answer must come without reading
  // the data. For a body it is 198 even though no bytes are offered.
  EXPECT_EQ(objectrecordsize(Objectkind::satellite, nullptr, 978), 978);
  EXPECT_EQ(objectrecordsize(Objectkind::constellation, nullptr, 20), 20);
  EXPECT_EQ(objectrecordsize(Objectkind::body, nullptr, 0), 198);
  EXPECT_EQ(objectrecordsize(Objectkind::none, nullptr, 0), 0);
}

// Goes from struct to image and back, then to an image again.
TEST(ObjectCopies, SatelliteImageKeepsTheElements) {
  Tsatellite s = satellite("NOAA 19");
  s.bstar = 1.25e-4;
  s.position = {1, 2, 3};
  s.inshadow = 1;
  Bytes image;
  encodesatellitecopy(s, image);
  ASSERT_EQ(image.size(), 978u);
  Tsatellite back;
  decodesatellitecopy(image.data(), back);
  EXPECT_EQ(back.bstar, s.bstar);
  EXPECT_EQ(back.xno, s.xno);
  EXPECT_STREQ(back.name, "NOAA 19");
  EXPECT_EQ(back.position.z, 3);
  EXPECT_EQ(back.inshadow, 1);
  Bytes again;
  encodesatellitecopy(back, again);
  // Comparing the second image with the first also covers the fields not checked by name above: a
  // value lost in decoding would change some bytes.
  EXPECT_EQ(again, image);
}

// ---- The stream form ----

class ObjectStream : public skytest::SkyFolders {
 protected:
  // The tests below fill these global lists; rows left behind would be found by later tests, such
  // as the one that expects asteroid 5 and satellite 0 not to exist.
  void TearDown() override {
    minorbodylists.reset();
    satellitestate.reset();
    skytest::SkyFolders::TearDown();
  }
};

// Writes one object and reads it back, checking that the reader used up the whole stream. The
// write status is only handed out on request, so callers judge by the object returned.
Object roundtrip(const Object& o, Tstatus* written = nullptr) {
  Bytes stream;
  const Tstatus w = writeobject(stream, o);
  if (written) *written = w;
  Tbytereader r(stream.data(), stream.size());
  Object back;
  EXPECT_TRUE(readobject(r, back).ok());
  // Bytes left over would be taken for the start of the next object when several share a stream.
  EXPECT_EQ(r.remaining(), 0u);
  return back;
}

TEST_F(ObjectStream, StarsCopiedFromTheStoreAndFromTheirCopyAreOne) {
  std::vector<Tstarrecord> stars(12);
  for (std::size_t i = 0; i < stars.size(); ++i) {
    stars[i].position = {1e17f, static_cast<float>(i) * 1e15f, 0};
    stars[i].magnitude = static_cast<std::int16_t>(200 + i);
    stars[i].mask = 1u << star_hd;
    stars[i].hd = static_cast<std::int32_t>(1000 + i);
  }
  writesky(stars, {});
  ASSERT_EQ(allocsectorstore(), 0);
  ASSERT_EQ(loadsectorstore(), 0);
  int sector = -1;
  // Stops at the first sector that holds any stars; which one it is depends on the mesh, so the
  // number is not fixed here.
  for (int s = 0; s < sectorcount && sector < 0; ++s)
    if (sectorstore.headers[static_cast<std::size_t>(s)].starlevelbytes[sectorlevelcount - 1] > 0) sector = s;
  ASSERT_GE(sector, 0);
  // Known by place only. Offset 0 is the start of the sector's first record.
  const Object placed = Object::star(sector, 0);
  Bytes fromstore;
  ASSERT_TRUE(copyobjectrecord(placed, fromstore).ok());
  Object fromcopy;
  // Sector and offset are recovered from the pair at the end of the copy.
  ASSERT_TRUE(objectfromcopy(Objectkind::star, fromstore, fromcopy).ok());
  EXPECT_EQ(fromcopy.sector, sector);
  EXPECT_EQ(fromcopy.offset, 0);
  Bytes again;
  ASSERT_TRUE(copyobjectrecord(fromcopy, again).ok());
  // A copy made from a copy must equal the one made from the store, pair included, or an object
  // would change each time it is passed on.
  EXPECT_EQ(again, fromstore);
  EXPECT_TRUE(sameobject(placed, fromcopy));
  EXPECT_TRUE(placed == fromcopy);

  const Object back = roundtrip(placed);
  EXPECT_EQ(back.kind, Objectkind::star);
  EXPECT_EQ(back.sector, sector);
  EXPECT_EQ(back.offset, 0);
  // The stream carried the record itself, although the object written was given only as a place.
  EXPECT_EQ(back.record, fromstore);
  // The next record of the sector is another star.
  const int next = static_cast<int>(fromstore.size()) - recordpairsize;
  // Its offset is the size of the first record without the pair, so the two places differ.
  EXPECT_FALSE(sameobject(placed, Object::star(sector, next)));
}

TEST_F(ObjectStream, EveryKindComesBackAndIsPlacedAgain) {
  asteroidlist.records = {minorbody(1, "A801 AA", "Ceres", minorbodyasteroid),
                          minorbody(4, "A807 FA", "Vesta", minorbodyasteroid)};
  situationcomets.records = {minorbody(0, "1P", "Halley", minorbodycomet)};
  satellitestate.storage = {satellite("HST"), satellite("ISS (ZARYA)")};
  // The list is a raw pointer with a separate count into the vector's storage. Both have to be set
  // again whenever the vector changes, as is done after the erase below.
  satellitelist = satellitestate.storage.data();
  satellitecount = 2;

  EXPECT_EQ(roundtrip(Object::body(bodysaturn)), Object::body(bodysaturn));
  EXPECT_EQ(roundtrip(Object{}), Object{});

  // Row 1 is Vesta. The object comes back with its row and also with the 272-byte copy that
  // identifies it.
  const Object vesta = roundtrip(Object::asteroid(1));
  EXPECT_EQ(vesta.index, 1);
  EXPECT_EQ(vesta.situation, 0);
  EXPECT_EQ(vesta.record.size(), 272u);
  EXPECT_TRUE(sameobject(vesta, Object::asteroid(1)));

  // The flag true selects the situation's own comet list, and the stream has to bring that choice
  // back: situation is 1 here but 0 for Vesta.
  const Object halley = roundtrip(Object::comet(0, true));
  EXPECT_EQ(halley.index, 0);
  EXPECT_EQ(halley.situation, 1);

  const Object iss = roundtrip(Object::satellite(1));
  EXPECT_EQ(iss.index, 1);
  EXPECT_EQ(iss.record.size(), 978u);

  // Read back after the lists changed: found again by its copy, or known by the copy alone.
  Bytes stream;
  // Two objects go into one stream, so writing appends, and they must be read in the same order.
  ASSERT_TRUE(writeobject(stream, Object::asteroid(1)).ok());
  ASSERT_TRUE(writeobject(stream, Object::satellite(0)).ok());
  // After the swap Vesta is in row 0 and Ceres in her old row 1, so trusting the old row would
  // give the wrong body.
  std::swap(asteroidlist.records[0], asteroidlist.records[1]);
  // HST was row 0, and erasing it moves the ISS there. The old row is still valid but holds
  // another satellite, so only the name in the copy can show that HST is gone.
  satellitestate.storage.erase(satellitestate.storage.begin());
  satellitelist = satellitestate.storage.data();
  satellitecount = 1;
  Tbytereader r(stream.data(), stream.size());
  Object a, s;
  ASSERT_TRUE(readobject(r, a).ok());
  ASSERT_TRUE(readobject(r, s).ok());
  EXPECT_EQ(a.index, 0);  // Vesta moved to row 0
  EXPECT_EQ(s.index, -1);  // HST is gone
  EXPECT_FALSE(s.placed());
  // The name starts at byte 88 of a satellite's copy.
  EXPECT_STREQ(reinterpret_cast<const char*>(s.record.data() + 88), "HST");
  // An unplaced object is written again from its copy.
  EXPECT_EQ(roundtrip(s).record, s.record);

  // Labels and features without the chart's tables are known by their copies.
  Object label;
  // Made from copies directly, as no chart tables are filled here.
  ASSERT_TRUE(objectfromcopy(Objectkind::constellation, labelcopy(0.8f, 3), label).ok());
  const Object labelback = roundtrip(label);
  EXPECT_EQ(labelback.record, label.record);
  Object feature;
  ASSERT_TRUE(objectfromcopy(Objectkind::surfacefeature, featurecopy("Tycho"), feature).ok());
  EXPECT_EQ(surfacefeaturecopyname(roundtrip(feature).record), "Tycho");
}

TEST_F(ObjectStream, ObjectsThatCannotBeCopiedAreWrittenEmpty) {
  Bytes stream;
  // Row 5 and satellite 0 lie outside the empty lists, bodycount is one past the last body, and a
  // star at sector -1 without a copy has no record to write.
  for (const Object& o : {Object::asteroid(5), Object::satellite(0), Object::body(bodycount), Object::star(-1, 0)}) {
    stream.clear();
    EXPECT_FALSE(writeobject(stream, o).ok());
    // The braces make a vector of one byte with the value 255, not of 255 bytes. A failed write
    // leaves just this kind byte, with no length or copy behind it.
    EXPECT_EQ(stream, Bytes{255});
  }
}

// Each stream breaks one rule of the form: a kind byte, then a 32-bit length and the copy, or for
// a body (kind 2) a 32-bit row instead.
TEST(ObjectStreamReader, RejectsBrokenStreams) {
  // A well-formed frame whose length matches, so any error must come from the kind or from what
  // the copy holds.
  const auto object = [](std::uint8_t kind, const Bytes& copy) {
    Bytes b{kind};
    appendi32le(b, static_cast<std::int32_t>(copy.size()));
    b.insert(b.end(), copy.begin(), copy.end());
    return b;
  };
  // The stated length n and the number of zero bytes that really follow are set apart, so the two
  // can disagree.
  const auto withlength = [](std::uint8_t kind, std::int32_t n, std::size_t bytes) {
    Bytes b{kind};
    appendi32le(b, n);
    b.resize(b.size() + bytes, 0);
    return b;
  };
  Bytes nameless = featurecopy("Tycho");
  // The last byte of a feature's copy is the NUL that ends its name.
  nameless.back() = 'x';  // the name runs to the end without its NUL
  Bytes twonames = featurecopy("Tycho");
  // The name starts at byte 64, so byte 66 is the "c" of Tycho: the text now ends after "Ty" with
  // bytes still to come.
  twonames[66] = 0;  // a NUL inside: the copy is longer than its name
  Bytes longer = starcopy(300, 1, 0);
  // Head (18 bytes) and HD field (4) end at byte 22, where the pair starts.
  longer.insert(longer.begin() + 22, 0);  // a byte between the record and its pair
  Bytes shortstar = starcopy(300, 1, 0);
  // The HD field fills bytes 18 to 21. With the last two gone, reading four bytes would run into
  // the pair and take part of the sector for the number.
  shortstar.erase(shortstar.begin() + 20, shortstar.begin() + 22);  // the HD field cut in half
  Bytes body34{2};
  appendi32le(body34, bodycount);
  Bytes bodyminus{2};
  appendi32le(bodyminus, -1);
  struct Case {
    const char* what;
    Bytes stream;
  };
  // The fixed sizes are tried on one or both sides, as with 271 and 273 around an asteroid's 272.
  // The huge length claims 2147483647 bytes with 16 present, so it has to be checked against what
  // is left in the stream. A feature of 64 bytes has no room even for the NUL of an empty name,
  // and 6820 is one past the last sector.
  const Case cases[] = {
      {"empty", {}},
      {"kind 5", {5, 0, 0, 0, 0}},
      {"kind 9", object(9, Bytes(20))},
      {"kind 254", {254}},
      {"body row past the table", body34},
      {"body row -1", bodyminus},
      {"body row cut", {2, 1, 0}},
      {"length cut", {0, 30, 0}},
      {"negative length", withlength(0, -1, 0)},
      {"huge length", withlength(1, 0x7FFFFFFF, 16)},
      {"asteroid of 271 bytes", withlength(3, 271, 271)},
      {"asteroid of 273 bytes", withlength(3, 273, 273)},
      {"label of 19 bytes", withlength(6, 19, 19)},
      {"satellite of 977 bytes", withlength(7, 977, 977)},
      {"feature of 64 bytes", withlength(8, 64, 64)},
      {"feature without the NUL", object(8, nameless)},
      {"feature with a NUL inside", object(8, twonames)},
      {"star with a byte before its pair", object(0, longer)},
      {"star shorter than its record", object(0, shortstar)},
      {"star from sector -7", object(0, starcopy(300, -7, 0))},
      {"star from sector 6820", object(0, starcopy(300, 6820, 0))},
      {"star at a negative offset", object(0, starcopy(300, 3, -4))},
      {"deep sky read as a star", object(0, deepskycopy(1, 0))},
  };
  for (const Case& c : cases) {
    Tbytereader r(c.stream.data(), c.stream.size());
    // Starts as a real body, so the checks show that a failed read resets the object and does not
    // leave the old one in place.
    Object out = Object::body(3);
    EXPECT_FALSE(readobject(r, out).ok()) << c.what;
    EXPECT_TRUE(r.bad) << c.what;
    EXPECT_EQ(out, Object{}) << c.what;
    // Checked apart from ==, which in the store test above also holds between a star given by
    // place and one carrying its copy.
    EXPECT_TRUE(out.record.empty()) << c.what;
  }
  // Every cut of a valid stream is an error.
  Bytes valid;
  // A feature ends in a name of variable length. "Plato" gives a copy of 64 + 5 + 1 = 70 bytes, 75
  // with the kind and the length.
  ASSERT_TRUE(writeobject(valid, [] {
                Object o;
                EXPECT_TRUE(objectfromcopy(Objectkind::surfacefeature, featurecopy("Plato"), o).ok());
                return o;
              }()).ok());
  // Runs from the empty stream to one byte short; the full size is left out because that stream is
  // valid.
  for (std::size_t cut = 0; cut < valid.size(); ++cut) {
    Tbytereader r(valid.data(), cut);
    Object out;
    EXPECT_FALSE(readobject(r, out).ok()) << cut;
    EXPECT_FALSE(out.valid());
  }
}

}  // namespace
