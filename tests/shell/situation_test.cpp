// Situation files: the tag table, a hand-made version 10 file, round trips over the version triggers, old
// versions, colour blocks of other lengths and damaged files that must change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "annotations/horizonfile.h"
#include "annotations/tracks.h"
#include "chart/layers/fovframes.h"
#include "chart/view/camera.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/bytes.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "settings/configuration.h"
#include "shell/situation.h"
#include "sky/marks.h"
#include "sky/objectrecords.h"
#include "tests/shell/testsupport.h"

#include <QColor>
#include <QImage>

namespace {

using Tbytes = std::vector<std::uint8_t>;

void tag(Tbytes& b, const char* t) { appendbytes(b, t, 10); }
void text(Tbytes& b, const std::string& t) { appendbytes(b, t.c_str(), t.size() + 1); }
void systemtime(Tbytes& b, std::uint16_t year) {
  for (std::uint16_t v : {year, std::uint16_t{1}, std::uint16_t{6}, std::uint16_t{1}, std::uint16_t{12},
                          std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{0}})
    appendu16le(b, v);
}
void matrix(Tbytes& b) {
  for (int i = 0; i < 9; ++i) appendf64le(b, i % 4 == 0 ? 1.0 : 0.0);
}

// Block 1 as the file table lists it: three SYSTEMTIMEs, DST, three doubles, zoom, site, latitude, longitude,
// height, body, absolute (version 6 and later), camera position (3 and later), camera rows, three frames.
void viewblock(Tbytes& b, int version, std::int32_t zoom, const std::string& site) {
  systemtime(b, 2000);
  systemtime(b, 2000);
  systemtime(b, 2000);
  appendi32le(b, 0);
  appendf64le(b, 2451545.0);
  appendf64le(b, 0.0);
  appendf64le(b, 1.0);
  appendi32le(b, zoom);
  text(b, site);
  appendf64le(b, 0.7929);
  appendf64le(b, -0.1609);
  appendf64le(b, 120.0);
  appendi32le(b, version >= 6 ? 4 : 99);  // Mars (ignored before version 6)
  appendi32le(b, 0);
  if (version < 4) {
    appendi32le(b, 2);
    appendu16le(b, 0xABCD);
    appendi32le(b, 0);
  }
  if (version >= 3)
    for (int i = 0; i < 3; ++i) appendf64le(b, 0.0);
  for (int i = 0; i < 4; ++i) matrix(b);
}

// The minimal complete version 10 file, written from the format's table: no horizon points, the two
// animation texts, no fields, labels or tracks, no lock, no panorama, no colours, three settings words.
Tbytes minimalv10() {
  Tbytes b;
  tag(b, "SITUFILE10");
  viewblock(b, 10, 120, "Brera");
  appendi32le(b, 0);  // 2: horizon points
  text(b, "1 h");     // 3: animation texts
  text(b, "2 s");
  appendi32le(b, 0);   // 4: fields
  appendi32le(b, 0);   // 5: labels
  appendi32le(b, 0);   // 6: tracks
  appendi32le(b, -1);  // 7: no lock
  appendi32le(b, 0);   // 8: no panorama
  appendi32le(b, 0);   // 9: no colours
  for (int w = 0; w < 3; ++w) appendu32le(b, configword(w));  // 15: the first settings words
  return b;
}

std::string hex(const Tbytes& b, std::size_t from, std::size_t n) {
  std::string out;
  char two[4];
  for (std::size_t i = from; i < from + n && i < b.size(); ++i) {
    std::snprintf(two, sizeof two, "%02x", b[i]);
    out += two;
  }
  return out;
}

class Situations : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    displaywords.reset();
    chartcolourstate.reset();
    resetconfiguration();
    situationstate.reset();
    viewstate.reset();
    fieldsofview.reset();
    trackstate.reset();
    keep_tracks_once = 0;
    objectmarkstate.reset();
    pointing_mode = 0;
    observer_body = 3;
    observer_absolute = 0;
    currentjd = 2451545.0;
  }
};

TEST_F(Situations, TagTable) {
  struct Row {
    const char* tag;
    int version;
  };
  const Row rows[] = {{"SITUAZIONE", 0}, {"situazione", 0}, {"SITUFILE01", 1}, {"situfile14", 14},
                      {"SITUFILE10", 10}, {"SITUFILE15", -1}, {"SITUFILE00", -1}, {"SITUFILExx", -1},
                      {"JUNKJUNKJU", -2}, {"SITUAZIONI", -2}};
  for (const Row& r : rows)
    EXPECT_EQ(situationtagversion(reinterpret_cast<const std::uint8_t*>(r.tag), 10), r.version) << r.tag;
  Tsituation s;
  const std::string newer = "SITUFILE15";
  EXPECT_EQ(decodesituation(reinterpret_cast<const std::uint8_t*>(newer.data()), newer.size(), s),
            Tsituationerror::newerversion);
  const std::string junk = "0123456789abcdef";
  EXPECT_EQ(decodesituation(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size(), s),
            Tsituationerror::nottag);
}

TEST_F(Situations, HandMadeVersion10File) {
  const Tbytes file = minimalv10();
  // The start of the file: the tag, then the first SYSTEMTIME (2000-01, Saturday 6, day 1, 12:00).
  EXPECT_EQ(hex(file, 0, 26), "5349545546494c453130d0070100060001000c00000000000000");
  // The site name after the zoom step (0x78 = 120): "Brera" and its NUL.
  EXPECT_EQ(hex(file, 86, 10), "78000000427265726100");
  Tsituation s;
  ASSERT_EQ(decodesituation(file.data(), file.size(), s), Tsituationerror::none);
  EXPECT_EQ(s.version, 10);
  EXPECT_EQ(s.view.zoomstep, 120);
  EXPECT_EQ(s.view.sitename, "Brera");
  EXPECT_EQ(s.view.body, 4);
  EXPECT_EQ(s.animsteptext, "1 h");
  EXPECT_EQ(s.animwaittext, "2 s");
  EXPECT_EQ(s.lock.kind, -1);
  EXPECT_EQ(s.settings.size(), 12u);
  // Written again, byte for byte the same.
  EXPECT_EQ(encodesituation(s), file);
}

TEST_F(Situations, AppliedFileSetsTheViewAndTheAnimation) {
  const Tbytes file = minimalv10();
  Tsituation s;
  ASSERT_EQ(decodesituation(file.data(), file.size(), s), Tsituationerror::none);
  applysituation(s);
  EXPECT_EQ(zoomstep, 120);
  EXPECT_DOUBLE_EQ(anim_step, 3600.0);
  EXPECT_DOUBLE_EQ(anim_wait, 2.0);
  EXPECT_EQ(observer_body, 4);
  EXPECT_DOUBLE_EQ(observer_height, 120.0);
}

TEST_F(Situations, Version5FileIsOnTheEarth) {
  Tbytes b;
  tag(b, "SITUFILE05");
  viewblock(b, 5, 50, "Vecchio");
  appendi32le(b, 0);
  text(b, "1 s");
  text(b, "1 s");
  appendi32le(b, 0);
  appendi32le(b, 0);
  appendi32le(b, 0);
  appendi32le(b, -1);
  observer_body = 5;
  observer_absolute = 1;
  Tsituation s;
  ASSERT_EQ(decodesituation(b.data(), b.size(), s), Tsituationerror::none);
  applysituation(s);
  EXPECT_EQ(observer_body, 3);
  EXPECT_EQ(observer_absolute, 0);
  EXPECT_EQ(zoomstep, 50);
}

TEST_F(Situations, Version0And3FilesSkipTheOldBlocks) {
  for (int version : {0, 3}) {
    Tbytes b;
    tag(b, version == 0 ? "SITUAZIONE" : "SITUFILE03");
    viewblock(b, version, 77, "Antico");
    appendi32le(b, 0);
    if (version == 3) {
      text(b, "1 s");
      text(b, "1 s");
      for (int block = 0; block < 3; ++block) appendi32le(b, 0);
      appendi32le(b, -1);
    }
    Tsituation s;
    ASSERT_EQ(decodesituation(b.data(), b.size(), s), Tsituationerror::none) << version;
    EXPECT_EQ(s.view.zoomstep, 77);
    EXPECT_EQ(s.view.sitename, "Antico");
  }
}

// The colour block: 44 entries copy the newer entries from the older ones; 50 entries read 48 and skip 2.
TEST_F(Situations, ColourBlocksOfOtherLengths) {
  for (int n : {44, 50}) {
    reset();
    Tsituation s = capturesituation(false, 0);
    s.colourcount = n;
    s.colours.clear();
    for (int i = 0; i < n; ++i) {
      const std::uint8_t v = static_cast<std::uint8_t>(i + 1);
      for (std::uint8_t byte : {v, v, v, std::uint8_t{0}, std::uint8_t{0}}) appendu8(s.colours, byte);
      appendi32le(s.colours, 0);
    }
    const Tbytes file = encodesituation(s);
    Tsituation back;
    ASSERT_EQ(decodesituation(file.data(), file.size(), back), Tsituationerror::none) << n;
    applysituation(back);
    if (n == 44) {
      EXPECT_EQ(screencolours[44].red, 19);  // entry 18
      EXPECT_EQ(screencolours[45].red, 17);  // entry 16
      EXPECT_EQ(screencolours[46].red, 17);
      EXPECT_EQ(screencolours[43].red, 44);
    } else {
      EXPECT_EQ(screencolours[44].red, 45);
      EXPECT_EQ(screencolours[47].red, 48);
      EXPECT_EQ(back.settings.size(), configfilebytes);  // the two extra entries were not taken as settings
    }
  }
}

// A projection chosen in "Impostazioni mappa" (automatic projection off) comes back with the situation, as the
// exit situation brings it back at the next start: a stereographic view of 28 zoom steps was 3 degrees wider
// across the diagonal after the start (the projection of the automatic choice, azimuthal equidistant).
TEST_F(Situations, AChosenProjectionComesBack) {
  for (const int kind : {gnomonic, stereographic, azimuthalequidistant, orthographic}) {
    SCOPED_TRACE(kind);
    reset();
    setzoomstep(28);
    projection_auto = 0;
    projectionkind = kind;
    const Tbytes file = encodesituation(capturesituation(false, 0));
    // The next start: the settings' start-up values, the automatic choice on.
    reset();
    projection_auto = 1;
    setzoomstep(100);
    Tsituation back;
    ASSERT_EQ(decodesituation(file.data(), file.size(), back), Tsituationerror::none);
    applysituation(back);
    EXPECT_EQ(zoomstep, 28);
    EXPECT_EQ(projection_auto, 0);
    EXPECT_EQ(projectionkind, kind);
  }
}

// Round trips over the writer's version triggers: 10 plain, 11 shown minor bodies, 12 a lock on a satellite,
// 13 marks, 14 partial.
TEST_F(Situations, RoundTripsOverTheVersionTriggers) {
  Tsituationstate& st = situationstate;
  struct Row {
    int version;
  };
  for (int version : {10, 11, 12, 13, 14}) {
    reset();
    if (version == 11) {
      show_asteroids = 1;
      situationasteroids.records.assign(2, Tminorbody{});
      std::snprintf(situationasteroids.records[1].name, sizeof situationasteroids.records[1].name, "Vesta");
      situationasteroids.records[1].number = 4;
    }
    if (version == 12) {
      pointing_mode = 3;
      Tsatellite sat{};
      std::snprintf(sat.name, sizeof sat.name, "HST");
      Tbytes copy;
      encodesatellitecopy(sat, copy);
      st.carried.lock = Tsituationlock{7, 0, copy};
    }
    Tbytes marks;
    if (version == 13) {
      appendi32le(marks, 1);
      appendu8(marks, 255);  // a null object
      appendi32le(marks, 4);
      appendi32le(marks, 0xFF0000);
      text(marks, "M");
      setobjectmark(Object{}, 4, 0xFF0000, "M");
    }
    zoomstep = 200;
    const Tsituation s = capturesituation(version == 14, sitblock_view | sitblock_settings);
    EXPECT_EQ(s.version, version);
    const Tbytes file = encodesituation(s);
    char expected[11];
    std::snprintf(expected, sizeof expected, "SITUFILE%02d", version);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 10), expected);
    Tsituation back;
    ASSERT_EQ(decodesituation(file.data(), file.size(), back), Tsituationerror::none) << version;
    EXPECT_EQ(encodesituation(back), file) << version;
    EXPECT_EQ(back.view.zoomstep, 200);
    if (version == 11) {
      EXPECT_EQ(back.asteroidcount, 2);
      situationasteroids.records.clear();
      applysituation(back);
      ASSERT_EQ(situationasteroids.records.size(), 2u);
      EXPECT_STREQ(situationasteroids.records[1].name, "Vesta");
      EXPECT_EQ(situationasteroids.records[1].number, 4);
      situationasteroids.records.clear();
    }
    if (version == 12) {
      EXPECT_EQ(back.lock.record, st.carried.lock.record);
    }
    if (version == 13) {
      EXPECT_EQ(back.marks, marks);
      clearobjectmarks();
      applysituation(back);
      EXPECT_EQ(objectmarktext(Object{}), "M");
      clearobjectmarks();
    }
    if (version == 14) {
      EXPECT_TRUE(back.partial);
      EXPECT_FALSE(back.has(sitblock_colours));
    }
    show_asteroids = 0;
  }
}

TEST_F(Situations, PartialFieldFileChangesOnlyItsBlock) {
  zoomstep = 80;
  Tsituation s = capturesituation(true, sitblock_fields);
  Tbytes fields;
  appendi32le(fields, 1);
  fields.resize(fields.size() + 44, 0);
  text(fields, "Oculare");
  s.fields = fields;
  const Tbytes file = encodesituation(s);
  setzoomstep(30);
  Tsituation back;
  ASSERT_EQ(decodesituation(file.data(), file.size(), back), Tsituationerror::none);
  applysituation(back);
  EXPECT_EQ(zoomstep, 30);
  ASSERT_EQ(fieldsofview.frames.size(), 1u);
  EXPECT_EQ(fieldsofview.frames[0].label, "Oculare");
  // Written back as read.
  EXPECT_EQ(capturesituation(true, sitblock_fields).fields, fields);
}

// The frames go through the file with a composite's members; a composite whose members are announced but
// missing refuses the file and leaves the frames on the chart as they were.
TEST_F(Situations, FieldFramesKeepCompositeMembersAndRefuseMissingOnes) {
  Tfield group(fieldshape_composite, fieldmode_view, 0, 0, 0, "gruppo", T3fvector(0, 0, 1));
  group.children.emplace_back(fieldshape_circle, fieldmode_sky, 0.01, 0, 0, "a", T3fvector(0.1f, 0, 1));
  group.children.emplace_back(fieldshape_rectangle, fieldmode_sky, 0.02, 0.01, 0.3, nullptr, T3fvector(0, 0.1f, 1));
  fieldsofview.frames = {group, Tfield(fieldshape_circle, fieldmode_sky, 0.005, 0, 0, "b", T3fvector(1, 0, 0))};
  const std::vector<Tfield> before = fieldsofview.frames;
  const Tbytes file = encodesituation(capturesituation(false, 0));
  fieldsofview.reset();
  Tsituation back;
  ASSERT_EQ(decodesituation(file.data(), file.size(), back), Tsituationerror::none);
  applysituation(back);
  EXPECT_EQ(fieldsofview.frames, before);

  // The composite's reserved word says 4 members where the list holds 3 more entries.
  Tbytes damaged = file;
  Tbytes block;
  appendfieldlist(block, before);
  auto where = std::search(damaged.begin(), damaged.end(), block.begin(), block.end());
  ASSERT_NE(where, damaged.end());
  const std::size_t reserved = static_cast<std::size_t>(where - damaged.begin()) + 4 + 40;
  ASSERT_EQ(loadu32le(damaged.data() + reserved), 0xF1000002u);
  storeu32le(damaged.data() + reserved, 0xF1000004u);
  fieldsofview.frames.resize(1);
  const std::vector<Tfield> kept = fieldsofview.frames;
  EXPECT_EQ(decodesituation(damaged.data(), damaged.size(), back), Tsituationerror::damaged);
  EXPECT_EQ(fieldsofview.frames, kept);
}

TEST_F(Situations, LockBlockNoneWithLockedSettingsLeavesTheViewFree) {
  pointing_mode = 3;
  Tsituation s = capturesituation(false, 0);
  const Tbytes file = encodesituation(s);  // settings say 3, the lock block says -1
  pointing_mode = 0;
  Tsituation back;
  ASSERT_EQ(decodesituation(file.data(), file.size(), back), Tsituationerror::none);
  applysituation(back);
  EXPECT_EQ(pointing_mode, 0);
}

// A lock on a minor body or a satellite is written as its copy and found again in the lists when read, even
// after they have moved; a copy that its kind cannot have makes the file damaged.
TEST_F(Situations, LocksOnObjectsWithCopiesComeBack) {
  Tminorbody vesta{};
  vesta.number = 4;
  std::snprintf(vesta.name, sizeof vesta.name, "Vesta");
  vesta.kind = minorbodyasteroid;
  Tminorbody ceres = vesta;
  ceres.number = 1;
  std::snprintf(ceres.name, sizeof ceres.name, "Ceres");
  asteroidlist.records = {ceres, vesta};
  satellitestate.storage.assign(2, Tsatellite{});
  std::snprintf(satellitestate.storage[0].name, sizeof satellitestate.storage[0].name, "HST");
  std::snprintf(satellitestate.storage[1].name, sizeof satellitestate.storage[1].name, "ISS (ZARYA)");
  satellitelist = satellitestate.storage.data();
  satellitecount = 2;
  struct Case {
    Object locked;
    int version;
    int index;  // the row after the lists have been reversed
  };
  const Case cases[] = {{Object::asteroid(1), 10, 0}, {Object::satellite(1), 12, 0}};
  for (const Case& c : cases) {
    pointing_mode = 3;
    locked_object = c.locked;
    const Tsituation s = capturesituation(false, 0);
    EXPECT_EQ(s.version, c.version);
    EXPECT_EQ(s.lock.kind, static_cast<int>(c.locked.kind));
    const Tbytes file = encodesituation(s);
    std::reverse(asteroidlist.records.begin(), asteroidlist.records.end());
    std::reverse(satellitestate.storage.begin(), satellitestate.storage.end());
    locked_object = Object{};
    pointing_mode = 0;
    Tsituation back;
    ASSERT_EQ(decodesituation(file.data(), file.size(), back), Tsituationerror::none);
    applysituation(back);
    EXPECT_EQ(pointing_mode, 3);
    EXPECT_EQ(locked_object.kind, c.locked.kind);
    EXPECT_EQ(locked_object.index, c.index);
    // The lock record cut by one byte is no copy of its kind.
    Tsituation cut = s;
    cut.lock.record.pop_back();
    const Tbytes broken = encodesituation(cut);
    EXPECT_EQ(decodesituation(broken.data(), broken.size(), back), Tsituationerror::damaged);
    std::reverse(asteroidlist.records.begin(), asteroidlist.records.end());
    std::reverse(satellitestate.storage.begin(), satellitestate.storage.end());
  }
  asteroidlist.records.clear();
  satellitestate.reset();
}

// Every cut of a valid file and a set of damaged counts: refused or read whole, never half-applied.
TEST_F(Situations, DamagedFilesAreRefusedAndChangeNothing) {
  const Tbytes good = minimalv10();
  Tscriptedprompter prompter;
  windowservices.setanswerer(&prompter);
  const auto damaged = [](Tbytes b, std::size_t at, std::int32_t value) {
    storei32le(b.data() + at, value);
    return b;
  };
  // The zoom step sits after the tag, three SYSTEMTIMEs, DST and three doubles: 10 + 48 + 4 + 24.
  const std::size_t zoomat = 86;
  std::vector<Tbytes> bad = {damaged(good, zoomat, 341), damaged(good, zoomat, -1)};
  for (std::size_t cut = 11; cut < good.size() - 12; cut += 7) bad.emplace_back(good.begin(), good.begin() + cut);
  Tbytes hugecount = good;
  // The horizon point count right after block 1.
  const std::size_t pointsat = good.size() - 12 - 4 * 6 - 8 - 4;
  storei32le(hugecount.data() + pointsat, 0x7FFFFFFF);
  bad.push_back(hugecount);
  const std::string path = ::testing::TempDir() + "damaged.sit";
  for (const Tbytes& b : bad) {
    setzoomstep(33);
    anim_step = 7;
    observer_body = 3;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    prompter.asked.clear();
    prompter.answers = {Tanswer::ok};
    EXPECT_EQ(loadsituationfile(path), -2) << b.size();
    ASSERT_EQ(prompter.asked.size(), 1u) << b.size();
    EXPECT_EQ(prompter.asked[0].text, "Questo non \xE8 un file situazione valido");
    EXPECT_EQ(zoomstep, 33);
    EXPECT_DOUBLE_EQ(anim_step, 7);
    EXPECT_EQ(observer_body, 3);
  }
  windowservices.setanswerer(nullptr);
  std::remove(path.c_str());
}

// The view's axes turn the sky onto the screen: axes that are no rotation (all zeros, stretched, skewed) make the
// file damaged, refused with the notice of any damaged file; a mirrored chart's axes are taken.
TEST_F(Situations, AViewThatIsNoRotationIsRefused) {
  const Tbytes good = minimalv10();
  // The axes follow the tag, three SYSTEMTIMEs, DST, three doubles, the zoom, "Brera", the site's three numbers,
  // the body, the absolute flag and the camera's position: 10 + 48 + 4 + 24 + 4 + 6 + 24 + 4 + 4 + 24.
  const std::size_t axesat = 152;
  ASSERT_EQ(loadf64le(good.data() + axesat), 1.0);
  const auto withaxes = [&](std::initializer_list<double> axes) {
    Tbytes b = good;
    std::size_t at = axesat;
    for (double v : axes) {
      storef64le(b.data() + at, v);
      at += 8;
    }
    return b;
  };
  struct Tcase {
    const char* name;
    Tbytes bytes;
    Tsituationerror error;
  };
  const Tcase cases[] = {
      {"zeros", withaxes({0, 0, 0, 0, 0, 0, 0, 0, 0}), Tsituationerror::damaged},
      {"stretched", withaxes({2, 0, 0, 0, 2, 0, 0, 0, 2}), Tsituationerror::damaged},
      {"skewed", withaxes({1, 0, 0, 0.6, 0.8, 0, 0, 0, 1}), Tsituationerror::damaged},
      {"turned", withaxes({0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1}), Tsituationerror::none},
      {"mirrored", withaxes({-1, 0, 0, 0, 1, 0, 0, 0, 1}), Tsituationerror::none},
  };
  Tscriptedprompter prompter;
  windowservices.setanswerer(&prompter);
  const std::string path = ::testing::TempDir() + "axes.sit";
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    Tsituation s;
    EXPECT_EQ(decodesituation(c.bytes.data(), c.bytes.size(), s), c.error);
    if (c.error == Tsituationerror::none) continue;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                static_cast<std::streamsize>(c.bytes.size()));
    setzoomstep(33);
    prompter.asked.clear();
    prompter.answers = {Tanswer::ok};
    EXPECT_EQ(loadsituationfile(path), -2);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, "Questo non \xE8 un file situazione valido");
    EXPECT_EQ(zoomstep, 33);
  }
  windowservices.setanswerer(nullptr);
  std::remove(path.c_str());
}

// A partial file of horizon points or of field-of-view frames beyond what any file holds is refused before it is
// read, with the notice that names it as too large; at the bound it is read.
TEST_F(Situations, MorePointsOrFramesThanAnyFileHoldsAreTooLarge) {
  const auto partial = [](std::uint32_t mask) {
    Tbytes b;
    tag(b, "SITUFILE14");
    appendu8(b, 1);
    appendu32le(b, mask);
    return b;
  };
  const auto points = [&](std::int32_t n) {
    Tbytes b = partial(sitblock_horizonpoints);
    appendi32le(b, n);
    for (std::int32_t i = 0; i < n; ++i) {
      appendi32le(b, i % 3600);
      appendi32le(b, i % 2 == 0 ? 0 : 1800);
    }
    return b;
  };
  const auto frames = [&](std::int32_t n) {
    Tbytes b = partial(sitblock_fields);
    std::vector<Tfield> list(static_cast<std::size_t>(n), Tfield(fieldshape_circle, fieldmode_sky, 0.01, 0, 0, "", T3fvector(0, 0, 1)));
    appendfieldlist(b, list);
    return b;
  };
  struct Tcase {
    const char* name;
    Tbytes bytes;
    Tsituationerror error;
  };
  const Tcase cases[] = {
      {"points at the bound", points(horizonfilemaxpoints), Tsituationerror::none},
      {"one point more", points(horizonfilemaxpoints + 1), Tsituationerror::toolarge},
      {"frames at the bound", frames(situationfieldsmax), Tsituationerror::none},
      {"one frame more", frames(situationfieldsmax + 1), Tsituationerror::toolarge},
  };
  Tscriptedprompter prompter;
  windowservices.setanswerer(&prompter);
  const std::string path = ::testing::TempDir() + "troppi.vfov";
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    Tsituation s;
    EXPECT_EQ(decodesituation(c.bytes.data(), c.bytes.size(), s), c.error);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                static_cast<std::streamsize>(c.bytes.size()));
    prompter.asked.clear();
    prompter.answers = {Tanswer::ok};
    if (c.error == Tsituationerror::none) {
      EXPECT_EQ(loadsituationfile(path), 0);
      EXPECT_TRUE(prompter.asked.empty());
      continue;
    }
    EXPECT_EQ(loadsituationfile(path), -2);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, path + " non \xE8 un file normale o \xE8 troppo grande e non viene letto.");
  }
  windowservices.setanswerer(nullptr);
  // The points at the bound, read: brought into the editor's range, one for each tenth of a degree.
  EXPECT_EQ(horizonpoints.size(), 3600u);
  std::remove(path.c_str());
  sethorizonpoints({});
}

TEST_F(Situations, SavedFileLoadsBack) {
  const std::string path = ::testing::TempDir() + "saved.sit";
  setzoomstep(150);
  show_star_names = 1;
  currentjd = 2460000.25;
  ASSERT_EQ(savesituation(path), 0);
  setzoomstep(10);
  show_star_names = 0;
  currentjd = 2451545.0;
  ASSERT_EQ(loadsituationfile(path), 0);
  EXPECT_EQ(zoomstep, 150);
  EXPECT_EQ(show_star_names, 1);
  EXPECT_DOUBLE_EQ(currentjd, 2460000.25);
  EXPECT_EQ(loadsituationfile(path + ".missing"), -1);
  std::remove(path.c_str());
}

// The tracks go through a saved file record by record with their names, and the load keeps them through the
// change of view it makes (the frame painter would otherwise clear them at the next frame).
TEST_F(Situations, TracksComeBackFromASavedFile) {
  const std::string path = ::testing::TempDir() + "tracks.sit";
  Ttrack t;
  t.labelflags = tracklabel_day | tracklabel_month;
  t.name = "Marte";
  for (int k = 0; k < 3; ++k) {
    Ttrackpoint q;
    q.jd = 2461416.5 + k;
    q.direction[0] = 0.6f, q.direction[1] = 0.8f;
    q.magnitude = -120 + k;
    q.label = k == 1;
    q.ingress = k == 2;
    t.points.push_back(q);
  }
  tracks = {t, Ttrack{}};
  ASSERT_EQ(savesituation(path), 0);
  trackstate.reset();
  ASSERT_EQ(loadsituationfile(path), 0);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].name, "Marte");
  EXPECT_EQ(tracks[0].labelflags, t.labelflags);
  ASSERT_EQ(tracks[0].points.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const Ttrackpoint& q = tracks[0].points[static_cast<std::size_t>(k)];
    EXPECT_EQ(q.jd, t.points[static_cast<std::size_t>(k)].jd);
    EXPECT_EQ(q.magnitude, -120 + k);
    EXPECT_EQ(q.label, k == 1 ? 1 : 0);
    EXPECT_EQ(q.ingress, k == 2 ? 1 : 0);
    EXPECT_EQ(q.direction[1], 0.8f);
  }
  EXPECT_TRUE(tracks[1].points.empty());
  EXPECT_EQ(keep_tracks_once, 1);
  std::remove(path.c_str());
}

// Files before version 5 have no track names: the tracks read back without one, and are written in the
// named form.
TEST_F(Situations, TracksOfVersion4FilesHaveNoName) {
  Tbytes b;
  tag(b, "SITUFILE04");
  viewblock(b, 4, 50, "Vecchio");
  appendi32le(b, 0);  // 2: horizon points
  text(b, "1 s");     // 3: animation texts
  text(b, "1 s");
  appendi32le(b, 0);  // 4: fields
  appendi32le(b, 0);  // 5: labels
  appendi32le(b, 2);  // 6: two tracks, no names
  for (int t = 0; t < 2; ++t) {
    appendi32le(b, 1);
    appendi32le(b, tracklabel_year);
    Ttrackpoint q;
    q.jd = 2451545.0 + t;
    std::uint8_t record[trackpointbytes];
    encodetrackpoint(q, record);
    appendbytes(b, record, trackpointbytes);
  }
  appendi32le(b, -1);  // 7: no lock
  Tsituation s;
  ASSERT_EQ(decodesituation(b.data(), b.size(), s), Tsituationerror::none);
  applysituation(s);
  ASSERT_EQ(tracks.size(), 2u);
  for (const Ttrack& t : tracks) {
    EXPECT_EQ(t.name, "");
    ASSERT_EQ(t.points.size(), 1u);
    EXPECT_EQ(t.labelflags, tracklabel_year);
  }
  EXPECT_EQ(tracks[1].points[0].jd, 2451546.0);
  // Written back: each track ends with an empty name.
  Tbytes named;
  appendtracklist(named, tracks);
  EXPECT_EQ(capturesituation(true, sitblock_tracks).tracks, named);
}
// The horizon panorama (block 8): embedded in saved files, by the name of its picture in quick situations and
// undo steps, the start picture kept aside when no name is known; only a readable PNG becomes the panorama.
TEST_F(Situations, PanoramaBlockRoundTrips) {
  const Tuserfolders folders;
  const std::string data = folders.root() + "data/quilmar/dati/";
  std::filesystem::create_directories(data);
  const auto picture = [](const std::string& path, QColor colour) {
    QImage image(16, 8, QImage::Format_ARGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
  };
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto block = [](const std::string& path, std::int32_t& mode, std::string& rest) {
    const std::string file = [&] {
      std::ifstream in(path, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    Tsituation s;
    ASSERT_EQ(decodesituation(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), s), Tsituationerror::none);
    ASSERT_GE(s.panorama.size(), 4u);
    mode = static_cast<std::int32_t>(loadu32le(s.panorama.data()));
    rest.assign(s.panorama.begin() + 4, s.panorama.end());
  };
  const std::string inuse = data + "horizon.png", path = folders.root() + "panorama.sit";
  const std::string red = folders.root() + "rosso.png", blue = folders.root() + "blu.png";
  picture(red, Qt::red);
  picture(blue, Qt::blue);
  std::int32_t mode = -1;
  std::string rest;

  // Without the panorama option: mode 0, nothing else.
  horizon_options = 0;
  ASSERT_EQ(savesituation(path), 0);
  block(path, mode, rest);
  EXPECT_EQ(mode, 0);
  EXPECT_TRUE(rest.empty());

  // Saved files embed the picture in use; loading puts it back as the user's panorama.
  horizon_options = horizon_panorama;
  situation_quicksave = 0;
  std::filesystem::copy_file(red, inuse);
  ASSERT_EQ(savesituation(path), 0);
  block(path, mode, rest);
  EXPECT_EQ(mode, 1);
  ASSERT_GE(rest.size(), 4u);
  EXPECT_EQ(rest.substr(4), bytes(red));
  std::filesystem::copy_file(blue, inuse, std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(loadsituationfile(path), 0);
  EXPECT_EQ(bytes(inuse), bytes(red));

  // Quick situations name the picture the panorama was made from; loading copies it in again.
  situation_quicksave = 1;
  horizonpanoramasource = blue;
  ASSERT_EQ(savesituation(path), 0);
  block(path, mode, rest);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(rest, blue + std::string(1, '\0'));
  horizonpanoramasource.clear();
  ASSERT_EQ(loadsituationfile(path), 0);
  EXPECT_EQ(horizonpanoramasource, blue);
  EXPECT_EQ(bytes(inuse), bytes(blue));
  // The same step again (an undo of the panorama in use) leaves the user's picture as it is, unwritten.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(inuse, old);
  ASSERT_EQ(loadsituationfile(path), 0);
  EXPECT_EQ(std::filesystem::last_write_time(inuse), old);
  EXPECT_EQ(horizonpanoramasource, blue);

  // No name known: the picture in use is kept aside under the start name, and a load falls back to it.
  horizonpanoramasource.clear();
  ASSERT_EQ(savesituation(path), 0);
  block(path, mode, rest);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(rest, std::string("dati\\horizon_start.png") + '\0');
  EXPECT_EQ(bytes(data + "horizon.png.orig"), bytes(blue));
  std::filesystem::copy_file(red, inuse, std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(loadsituationfile(path), 0);
  EXPECT_EQ(bytes(inuse), bytes(blue));
  EXPECT_EQ(horizonpanoramasource, "dati\\horizon.png.orig");

  // A named file that is not a picture is never copied in: without the kept-aside picture the name is forgotten
  // and the panorama stays as it was.
  const std::string notes = folders.root() + "appunti.txt";
  std::ofstream(notes) << "non un'immagine";
  horizonpanoramasource = notes;
  ASSERT_EQ(savesituation(path), 0);
  std::filesystem::remove(data + "horizon.png.orig");
  std::filesystem::copy_file(red, inuse, std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(loadsituationfile(path), 0);
  EXPECT_EQ(bytes(inuse), bytes(red));
  EXPECT_EQ(horizonpanoramasource, "");

  // Nor is an embedded block that holds no picture.
  std::ofstream(inuse, std::ios::binary | std::ios::trunc) << "non un'immagine";
  situation_quicksave = 0;
  ASSERT_EQ(savesituation(path), 0);
  std::filesystem::copy_file(blue, inuse, std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(loadsituationfile(path), 0);
  EXPECT_EQ(bytes(inuse), bytes(blue));

  horizon_options = 0;
  situation_quicksave = 0;
  horizonpanoramasource.clear();
  std::remove(path.c_str());
}

}  // namespace
