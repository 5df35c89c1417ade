// Object marks: the list's operations, the stream form of a mark and of the list (round trips over every kind
// of object, a stream assembled field by field written back byte for byte, duplicates dropped as setting a
// mark drops them), and damaged streams.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/orbits.h"
#include "sky/marks.h"
#include "sky/objectrecords.h"
#include "sky/records.h"
#include "skytestsupport.h"

namespace {

using Tbytes = std::vector<std::uint8_t>;

// A mark on a star known by its copy alone (the place behind the record says: not from the sector store).
TObjMark starmark(std::uint32_t hd, std::int32_t sector = -1, std::int32_t offset = -1) {
  Tstarrecord r;
  r.position = {1e17f, 2e16f, -3e16f};
  r.magnitude = 3;
  r.mask = 1u << star_hd;
  r.hd = hd;
  TObjMark m;
  m.object = Object::star(sector, offset);
  m.object.record = skytest::encoded(r);
  appendi32le(m.object.record, sector);
  appendi32le(m.object.record, offset);
  return m;
}
TObjMark deepskymark(std::uint16_t messier) {
  Tdeepskyrecord r;
  r.position = {1e22f, 0, 0};
  r.mask = 1u << deepsky_messier;
  r.messier = messier;
  TObjMark m;
  m.object = Object::deepsky(12, 345);
  m.object.record = skytest::encoded(r);
  appendi32le(m.object.record, 12);
  appendi32le(m.object.record, 345);
  return m;
}
TObjMark with(TObjMark m, std::int32_t shape, std::int32_t colour, const char* text) {
  m.shape = shape, m.colour = colour, m.text = text;
  return m;
}
TObjMark bodymark(int row, std::int32_t shape, std::int32_t colour, const char* text) {
  return TObjMark{Object::body(row), shape, colour, text};
}

class Marks : public ::testing::Test {
 protected:
  void SetUp() override { objectmarkstate.reset(); }
  void TearDown() override { objectmarkstate.reset(); }
};

TEST_F(Marks, GettersOfMarkedAndUnmarkedObjects) {
  const Object mars = Object::body(bodymars), moon = Object::body(bodymoon), venus = Object::body(bodyvenus);
  EXPECT_FALSE(hasobjectmarks());
  EXPECT_EQ(findobjectmark(mars), nullptr);
  EXPECT_EQ(objectmarkshape(mars), 0);
  EXPECT_EQ(objectmarkcolour(mars), 0xFFFFFF);
  EXPECT_EQ(objectmarktext(mars), "");

  setobjectmark(mars, markshape_circle | markshape_hticks, 0x00FF00, "Marte");
  setobjectmark(moon, markshape_square, 0x123456, nullptr);
  setobjectmark(venus, 0, 0xFF0000, "");
  EXPECT_TRUE(hasobjectmarks());
  struct Row {
    const Object* object;
    std::int32_t shape, colour;
    const char* text;
  };
  const Row rows[] = {{&mars, 0x05, 0x00FF00, "Marte"}, {&moon, 0x10, 0x123456, ""}, {&venus, 0, 0xFF0000, ""}};
  for (const Row& r : rows) {
    ASSERT_NE(findobjectmark(*r.object), nullptr);
    EXPECT_EQ(objectmarkshape(*r.object), r.shape);
    EXPECT_EQ(objectmarkcolour(*r.object), r.colour);
    EXPECT_EQ(objectmarktext(*r.object), r.text);
  }
  EXPECT_EQ(findobjectmark(Object::body(bodyjupiter)), nullptr);
  EXPECT_EQ(objectmarkcolour(Object::body(bodyjupiter)), 0xFFFFFF);
}

// Which marked objects are the same object.
TEST_F(Marks, SameObjectByKind) {
  struct Row {
    const char* what;
    TObjMark a, b;
    bool same;
  };
  TObjMark otherplace = starmark(48915, 7, 80);
  const Row rows[] = {
      {"one body", bodymark(bodymars, 0, 0, ""), bodymark(bodymars, 1, 1, "x"), true},
      {"two bodies", bodymark(bodymars, 0, 0, ""), bodymark(bodyvenus, 0, 0, ""), false},
      {"a star's copies, neither from the store, other offsets", starmark(48915, -1, 5), starmark(48915, -1, 9), true},
      {"a star's copies from two places", starmark(48915, 7, 80), starmark(48915, 7, 84), false},
      {"the same place", starmark(48915, 7, 80), otherplace, true},
      {"two stars", starmark(48915), starmark(48916), false},
      {"a star and a deep-sky object", starmark(31), deepskymark(31), false},
      {"two empty references", TObjMark{}, TObjMark{}, true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(sameobject(r.a.object, r.b.object), r.same) << r.what;
    EXPECT_EQ(sameobject(r.b.object, r.a.object), r.same) << r.what;
  }
}

TEST_F(Marks, SettingAMarkedObjectAgainMovesItsOneMarkToTheEnd) {
  const Object a = Object::body(bodymars), b = Object::body(bodyjupiter), c = Object::body(bodysaturn);
  setobjectmark(a, 1, 1, "a");
  setobjectmark(b, 2, 2, "b");
  setobjectmark(c, 4, 4, "c");
  setobjectmark(a, 8, 8, "a2");
  ASSERT_EQ(objectmarks.size(), 3u);
  EXPECT_EQ(objectmarks[0].text, "b");
  EXPECT_EQ(objectmarks[1].text, "c");
  EXPECT_EQ(objectmarks[2].text, "a2");
  EXPECT_EQ(objectmarkshape(a), 8);

  removeobjectmark(c);
  ASSERT_EQ(objectmarks.size(), 2u);
  EXPECT_EQ(objectmarks[0].text, "b");
  EXPECT_EQ(objectmarks[1].text, "a2");
  removeobjectmark(c);  // not marked: nothing
  EXPECT_EQ(objectmarks.size(), 2u);
  clearobjectmarks();
  EXPECT_FALSE(hasobjectmarks());
}

// One mark byte by byte: the object's stream form, shape, colour, the text with its NUL.
TEST_F(Marks, StreamFormOfOneMark) {
  const TObjMark m = bodymark(bodymars, 0x7F, 0x00ABCDEF, "Marte");
  Tbytes got;
  appendobjectmark(got, m);
  Tbytes want;
  appendu8(want, 2);
  appendi32le(want, bodymars);
  appendi32le(want, 0x7F);
  appendi32le(want, 0x00ABCDEF);
  appendbytes(want, "Marte", 6);
  EXPECT_EQ(got, want);
  // No text, and an empty text: a single NUL, read back without text.
  Tbytes bare;
  appendobjectmark(bare, TObjMark{});
  EXPECT_EQ(bare, (Tbytes{255, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(bare.size(), markminbytes);
}

TEST_F(Marks, ListRoundTripsOverEveryKind) {
  // A minor body known by its 272-byte copy.
  TObjMark vesta;
  vesta.object.kind = Objectkind::asteroid;
  vesta.object.index = -1;
  vesta.object.record.assign(272, 0);
  std::memcpy(vesta.object.record.data() + 20, "Vesta", 5);
  const std::vector<TObjMark> before = {with(starmark(172167), 0x01, 0x0000FF, "Vega"),
                                        with(deepskymark(31), 0x7F, 0xFFFFFF, ""),
                                        bodymark(bodymoon, 0x10, 0x808080, "Luna"),
                                        with(vesta, 0x20, 0x00FF00, "\xE8 una prova"),  // Windows-1252 text
                                        TObjMark{Object{}, 0x40, 0x010203, "nessuno"}};
  Tbytes bytes;
  appendobjectmarks(bytes, before);
  Tbytereader r(bytes.data(), bytes.size());
  ASSERT_TRUE(readobjectmarks(r));
  EXPECT_EQ(r.remaining(), 0u);
  ASSERT_EQ(objectmarks.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_TRUE(sameobject(objectmarks[i].object, before[i].object)) << i;
    EXPECT_EQ(objectmarks[i].object.kind, before[i].object.kind) << i;
    EXPECT_EQ(objectmarks[i].object.record, before[i].object.record) << i;
    EXPECT_EQ(objectmarks[i].shape, before[i].shape) << i;
    EXPECT_EQ(objectmarks[i].colour, before[i].colour) << i;
    EXPECT_EQ(objectmarks[i].text, before[i].text) << i;
  }
  // The place of the deep-sky object comes back from the pair behind its copy.
  EXPECT_EQ(objectmarks[1].object.sector, 12);
  EXPECT_EQ(objectmarks[1].object.offset, 345);
  // Written again, the same bytes.
  Tbytes again;
  writeobjectmarks(again);
  EXPECT_EQ(again, bytes);
}

// A marks stream of every kind of object, assembled field by field from its documented layout (not by the
// writer): it reads, each object comes back of its kind at its place or known by its copy, and it is written
// back byte for byte (the form situation files and mark lists hold).
TEST_F(Marks, StreamAssembledByHandIsWrittenBackByteForByte) {
  Tbytes bytes;
  const auto copyof = [&](std::uint8_t kind, const Tbytes& copy) {
    appendu8(bytes, kind);
    appendi32le(bytes, static_cast<std::int32_t>(copy.size()));
    appendbytes(bytes, copy.data(), copy.size());
  };
  const auto rest = [&](std::int32_t shape, std::int32_t colour, const char* text) {
    appendi32le(bytes, shape);
    appendi32le(bytes, colour);
    appendbytes(bytes, text, std::strlen(text) + 1);
  };
  const auto withpair = [](Tbytes record, std::int32_t sector, std::int32_t offset) {
    appendi32le(record, sector);
    appendi32le(record, offset);
    return record;
  };
  Tstarrecord vega;
  vega.position = {2.1e17f, -1.0e17f, 4.0e16f};
  vega.magnitude = 3;
  vega.mask = 1u << star_hd;
  vega.hd = 172167;
  Tdeepskyrecord m31;
  m31.position = {1e22f, 2e21f, 0};
  m31.mask = 1u << deepsky_messier;
  m31.messier = 31;
  Tbytes ceres(272, 0);
  storei32le(ceres.data(), 1);
  std::memcpy(ceres.data() + 20, "Ceres", 5);
  Tbytes halley(272, 0);
  std::memcpy(halley.data() + 4, "1P", 2);
  std::memcpy(halley.data() + 20, "Halley", 6);
  Tbytes label(20, 0);
  storef32le(label.data(), 0.6f), storef32le(label.data() + 4, 0.8f), storei32le(label.data() + 16, 59);
  Tbytes iss(978, 0);
  std::memcpy(iss.data() + 88, "ISS (ZARYA)", 11);
  Tbytes tycho(64, 0);
  storei32le(tycho.data() + 40, bodymoon);
  appendbytes(tycho, "Tycho", 6);

  const int count = 10;
  appendi32le(bytes, count);
  copyof(0, withpair(skytest::encoded(vega), 7, 80)), rest(0x01, 0x0000FF, "Vega");
  copyof(0, withpair(skytest::encoded(vega), -1, -1)), rest(0x02, 0x00FF00, "");
  copyof(1, withpair(skytest::encoded(m31), 12, 345)), rest(0x7F, 0xFFFFFF, "M 31");
  appendu8(bytes, 2), appendi32le(bytes, bodymoon), rest(0x10, 0x808080, "Luna");
  copyof(3, ceres), rest(0x04, 1, "Cerere");
  copyof(4, halley), rest(0x08, 2, "");
  copyof(6, label), rest(0x20, 3, "Orione");
  copyof(7, iss), rest(0x40, 4, "\xE8 la stazione");
  copyof(8, tycho), rest(0x03, 5, "Tycho");
  appendu8(bytes, 255), rest(0, 6, "nessuno");

  Tbytereader r(bytes.data(), bytes.size());
  ASSERT_TRUE(readobjectmarks(r));
  EXPECT_EQ(r.remaining(), 0u);
  ASSERT_EQ(objectmarks.size(), static_cast<std::size_t>(count));
  const Objectkind kinds[count] = {Objectkind::star,      Objectkind::star,          Objectkind::deepsky,
                                   Objectkind::body,      Objectkind::asteroid,      Objectkind::comet,
                                   Objectkind::constellation, Objectkind::satellite, Objectkind::surfacefeature,
                                   Objectkind::none};
  for (int i = 0; i < count; ++i) EXPECT_EQ(objectmarks[static_cast<std::size_t>(i)].object.kind, kinds[i]) << i;
  EXPECT_EQ(objectmarks[0].object.sector, 7);
  EXPECT_EQ(objectmarks[0].object.offset, 80);
  EXPECT_FALSE(objectmarks[1].object.placed());  // known by its copy alone
  EXPECT_EQ(objectmarks[2].object.sector, 12);
  EXPECT_EQ(objectmarks[3].object.index, bodymoon);
  for (int i : {4, 5, 6, 7, 8}) EXPECT_FALSE(objectmarks[static_cast<std::size_t>(i)].object.placed()) << i;
  EXPECT_EQ(surfacefeaturecopyname(objectmarks[8].object.record), "Tycho");
  EXPECT_EQ(objectmarks[7].text, "\xE8 la stazione");
  Tbytes again;
  writeobjectmarks(again);
  EXPECT_EQ(again, bytes);
}

// A mark on an asteroid of the database holds its copy: written, the list reloaded in another order, read
// back, it is the same asteroid at its new row (it used to be written as no object at all).
TEST_F(Marks, MarkOfAMinorBodyFollowsItAcrossAReloadedList) {
  struct Restore {
    ~Restore() { minorbodylists.reset(); }
  } restore;
  const auto body = [](std::int32_t number, const char* name) {
    Tminorbody b{};
    b.number = number;
    std::strncpy(b.name, name, sizeof b.name - 1);
    b.kind = minorbodyasteroid;
    return b;
  };
  asteroidlist.records = {body(1, "Ceres"), body(4, "Vesta")};
  setobjectmark(Object::asteroid(1), markshape_circle, 0x00FF00, "Vesta");
  Tbytes bytes;
  writeobjectmarks(bytes);
  EXPECT_EQ(bytes.size(), 4u + 1 + 4 + 272 + 4 + 4 + 6);

  asteroidlist.records = {body(2, "Pallas"), body(3, "Juno"), body(4, "Vesta"), body(1, "Ceres")};
  clearobjectmarks();
  Tbytereader r(bytes.data(), bytes.size());
  ASSERT_TRUE(readobjectmarks(r));
  ASSERT_EQ(objectmarks.size(), 1u);
  EXPECT_EQ(objectmarks[0].object.index, 2);
  EXPECT_EQ(objectmarkshape(Object::asteroid(2)), markshape_circle);
  EXPECT_EQ(objectmarkshape(Object::asteroid(3)), 0);
  EXPECT_EQ(objectmarkshape(Object::asteroid(1)), 0);
}

// Two marks of one object in a stream: the later one stays, at its place, as setting a mark does.
TEST_F(Marks, ReaderDropsDuplicatesAsSettingDoes) {
  std::vector<TObjMark> marks = {bodymark(bodymars, 1, 1, "first"), with(starmark(172167, -1, 4), 2, 2, "vega"),
                                 bodymark(bodymars, 4, 4, "again"), with(starmark(172167, -1, 8), 8, 8, "vega2"),
                                 bodymark(bodyvenus, 16, 16, "venere")};
  Tbytes bytes;
  appendobjectmarks(bytes, marks);
  Tbytereader r(bytes.data(), bytes.size());
  ASSERT_TRUE(readobjectmarks(r));
  std::vector<std::string> texts;
  for (const TObjMark& m : objectmarks) texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"again", "vega2", "venere"}));
}

TEST_F(Marks, DamagedListsAreRefusedAndLeaveTheListAlone) {
  std::vector<TObjMark> marks = {bodymark(bodymars, 1, 1, "Marte"), with(starmark(172167), 2, 2, "")};
  Tbytes good;
  appendobjectmarks(good, marks);
  setobjectmark(Object::body(bodysaturn), 3, 3, "kept");
  const auto kept = [] { return objectmarks.size() == 1 && objectmarks[0].text == "kept"; };
  for (std::size_t n = 0; n < good.size(); ++n) {
    Tbytereader r(good.data(), n);
    EXPECT_FALSE(readobjectmarks(r)) << n;
    EXPECT_TRUE(kept()) << n;
  }
  struct Row {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  const Row rows[] = {
      {"negative count", 0, 0x80000000u},
      {"count beyond the bytes", 0, 1000u},
      {"a body row outside the table", 5, 9999u},
  };
  for (const Row& row : rows) {
    Tbytes b = good;
    storeu32le(b.data() + row.at, row.value);
    Tbytereader r(b.data(), b.size());
    EXPECT_FALSE(readobjectmarks(r)) << row.what;
    EXPECT_TRUE(kept()) << row.what;
  }
  // An unknown object kind; a star copy one byte longer than its record and place.
  const std::size_t star = 4 + 1 + 4 + 4 + 4 + 6;  // where the second mark starts
  for (auto change : {std::function<void(Tbytes&)>([](Tbytes& b) { b[4] = 5; }),
                      std::function<void(Tbytes&)>([&](Tbytes& b) {
                        const std::int32_t n = loadi32le(b.data() + star + 1);
                        storei32le(b.data() + star + 1, n + 1);
                        b.insert(b.begin() + static_cast<std::ptrdiff_t>(star + 5 + n - 8), 0);  // before the place
                      })}) {
    Tbytes b = good;
    change(b);
    Tbytereader r(b.data(), b.size());
    EXPECT_FALSE(readobjectmarks(r));
    EXPECT_TRUE(kept());
  }
}

}  // namespace
