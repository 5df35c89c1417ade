/*
 * Checks that minor-body records survive the trip through files byte for byte, that loading and
 * importing tables treat the global asteroid and comet lists correctly, and that the ten-test
 * filter accepts the right bodies. Most tests build records with makebody, write them to a scratch
 * folder, load or import them into asteroidlist or cometlist, and compare the result with
 * expectsamerecord. The lists, their dated flags and dates, the filter and the observer's position
 * are globals, so a test calls resetstate between saving and reloading: what it then finds can
 * only have come from disk.
 */
#include "core/solarsystem/minorbodies.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/frames.h"
#include "core/base/timescales.h"
#include "tests/core/minorbodytestsupport.h"

namespace {

namespace fs = std::filesystem;
// The elements of a record hold distances in astronomical units, but body positions, the
// observer's position and the filter's limits on observer and Sun distance are in metres. This
// factor converts between the two.
constexpr double kAu = 149597870660.0;  // metres
constexpr double kPi = std::numbers::pi;

// Builds a record with every stored field filled, so that a field lost or swapped by the reader
// shows up. The fixed values are mostly binary fractions such as 1.25 and 0.125, which compare
// exactly. The epoch moves with the number, so two bodies with different numbers also differ
// there. The argument a goes straight into distance; for the open orbits of the filter tests that
// value is the perihelion distance.
Tminorbody makebody(std::int32_t number, const char* designation, const char* name, std::int32_t kind,
                    std::int32_t shown, double a, double e) {
  // Value-initialised, so fields not set below, such as position and magnitude, start at zero
  // instead of holding stack contents.
  Tminorbody b{};
  b.number = number;
  std::snprintf(b.designation, sizeof b.designation, "%s", designation);
  std::snprintf(b.name, sizeof b.name, "%s", name);
  b.kind = kind;
  b.shown = shown;
  b.perihelion = 1.25;
  b.node = 2.5;
  b.inclination = 0.125;
  b.distance = a;
  b.eccentricity = e;
  b.meananomaly = kind == minorbodycomet ? 0.0 : 0.75;
  b.epoch = 2451545.0 + number;
  b.absolutemagnitude = 5.5f;
  b.slope = 0.25f;
  b.osculationepoch = 2451600.5;
  b.spare = -3.0;
  // Comes after the three angles are set, because the matrix is derived from them. A test that
  // changes an angle later must call this again if it uses the matrix.
  orbitmatrix(b);
  return b;
}

// The stored fields of two records (texts, flags, elements; not the computed caches).
void expectsamerecord(const Tminorbody& a, const Tminorbody& b) {
  // Comparison is exact, without a tolerance: the file holds the raw bits of each number, so a
  // round trip must not change even the last one. The checks are EXPECT, so one run reports all
  // the fields that differ.
  EXPECT_EQ(a.number, b.number);
  EXPECT_STREQ(a.designation, b.designation);
  EXPECT_STREQ(a.name, b.name);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.shown, b.shown);
  EXPECT_EQ(a.perihelion, b.perihelion);
  EXPECT_EQ(a.node, b.node);
  EXPECT_EQ(a.inclination, b.inclination);
  EXPECT_EQ(a.distance, b.distance);
  EXPECT_EQ(a.eccentricity, b.eccentricity);
  EXPECT_EQ(a.meananomaly, b.meananomaly);
  EXPECT_EQ(a.epoch, b.epoch);
  EXPECT_EQ(a.absolutemagnitude, b.absolutemagnitude);
  EXPECT_EQ(a.slope, b.slope);
  EXPECT_EQ(a.osculationepoch, b.osculationepoch);
  EXPECT_EQ(a.spare, b.spare);
  // The matrix takes no room in a table record; the reader recomputes it. Exact equality still
  // holds, because the same computation runs on the same element bits.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(a.orbit.m[i], b.orbit.m[i]) << i;
}

// Turns pairs of hex digits into bytes: "e807" gives the two bytes 0xe8 and 0x07. Writing i + 1 <
// size, not i < size - 1, keeps an empty string from wrapping round the unsigned size, and an odd
// last digit is dropped.
std::string hexbytes(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Writes records as a table file at path (version 2 when dated).
void writetable(const std::string& path, std::int32_t kind, std::vector<Tminorbody> records, bool dated = false,
                Tdatetime date = {}) {
  // A fatal assertion in a helper leaves only the helper. The calling test goes on and fails
  // later, when it reads the table.
  ASSERT_EQ(writeminorbodytable(path, kind, dated, date, records), 0);
}

// Pins the table format against bytes that do not come from the writer itself, so a change made to
// both writer and reader alike is still caught. The number 0x01020304 has four different bytes,
// which makes the byte order visible.
TEST(MinorBodyRecord, TableRecordHasTheStoredByteLayout) {
  Tminorbody b{};
  std::snprintf(b.name, sizeof b.name, "Ab");
  std::snprintf(b.designation, sizeof b.designation, "1");
  b.kind = minorbodyasteroid;
  b.shown = 1;
  b.number = 0x01020304;
  b.perihelion = 1.0;
  b.node = 2.0;
  b.inclination = 0.5;
  b.distance = 2.5;
  b.eccentricity = 0.25;
  b.meananomaly = -1.0;
  b.epoch = 2451545.0;
  b.absolutemagnitude = 3.5f;
  b.slope = 0.25f;
  b.osculationepoch = 2451000.5;
  b.spare = -2.0;
  // Bytes written out by hand (doubles from /usr/bin/python3 struct.pack('<d', x)).
  const std::string want = std::string("Ab\0" "1\0", 5) + hexbytes(
      "07"                  // flags: shown 1 | kind 3 << 1
      "04030201"            // number
      "000000000000f03f"    // argument of perihelion 1.0
      "0000000000000040"    // node 2.0
      "000000000000e03f"    // inclination 0.5
      "0000000000000440"    // a 2.5
      "000000000000d03f"    // e 0.25
      "000000000000f0bf"    // M0 -1.0
      "000000802cb44241"    // epoch 2451545.0
      "00006040"            // H 3.5f
      "0000803e"            // G 0.25f
      "000000401cb34241"    // epoch of osculation 2451000.5
      "00000000000000c0");  // spare -2.0
  // The texts come first, name before designation, each with its NUL: 3 + 2 = 5 bytes. The fixed
  // part is 1 for the flags, 4 for the number, 7 doubles (56), 2 floats (8) and 2 more doubles
  // (16), 85 in all.
  ASSERT_EQ(want.size(), 5u + 85u);

  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(writeminorbodies(&b, 1, f), 0);
  std::rewind(f);
  std::string got(200, '\0');
  // The buffer is larger than the 90 bytes expected and is cut to what was read, so surplus bytes
  // from the writer would make the comparison fail too.
  got.resize(std::fread(got.data(), 1, got.size(), f));
  EXPECT_EQ(got, want);

  // And back: flags split into shown and kind, orbit matrix recomputed.
  std::rewind(f);
  Tminorbody back{};
  EXPECT_EQ(readminorbodies(&back, 1, f), 0);
  // This record was filled by hand and has no matrix yet, while the one read back has; without
  // this call the nine matrix entries would differ.
  orbitmatrix(b);
  expectsamerecord(back, b);
  std::fclose(f);
}

// The in-memory image has fixed offsets, unlike the table record with its variable texts, and puts
// the designation before the name. The designation takes 16 bytes from 4 and the name 64 bytes
// from 20, so the doubles begin at 84. The nine matrix entries run from 108 to 180, which is why
// m[8] is at 108 + 8 * 8 = 172.
TEST(MinorBodyRecord, SituationImageHasTheStoredOffsets) {
  Tminorbody b = makebody(77, "K24A00A", "Prova", minorbodycomet, 1, 3.0, 0.5);
  b.position = T3dvector(1.0, 2.0, 3.0);
  // Magnitudes are kept as integers in hundredths, so this is -1.5.
  b.magnitude = -150;
  unsigned char image[minorbodyrecordbytes];
  encodeminorbody(b, image);
  // Offsets such as 84 are not multiples of eight, so the values go through the little-endian
  // loaders and not through a cast pointer, which would need alignment and the host's byte order.
  const auto f64 = [&](std::size_t offset) { return loadf64le(image + offset); };
  const auto i32 = [&](std::size_t offset) { return loadi32le(image + offset); };
  EXPECT_EQ(i32(0), 77);
  EXPECT_STREQ(reinterpret_cast<const char*>(image + 4), "K24A00A");
  EXPECT_STREQ(reinterpret_cast<const char*>(image + 20), "Prova");
  EXPECT_EQ(f64(84), 1.25);
  EXPECT_EQ(f64(92), 2.5);
  EXPECT_EQ(f64(100), 0.125);
  EXPECT_EQ(f64(108), b.orbit.m[0]);
  EXPECT_EQ(f64(172), b.orbit.m[8]);
  EXPECT_EQ(f64(180), 3.0);
  EXPECT_EQ(f64(188), 0.5);
  EXPECT_EQ(f64(204), b.epoch);
  EXPECT_EQ(i32(212), minorbodycomet);
  EXPECT_EQ(f64(224), 2451600.5);
  EXPECT_EQ(f64(232), -3.0);
  EXPECT_EQ(f64(240), 1.0);
  EXPECT_EQ(f64(256), 3.0);
  EXPECT_EQ(i32(264), -150);
  EXPECT_EQ(i32(268), 1);
}

// A text longer than the buffer must be cut, yet read up to its NUL. If the reader stopped when
// the buffer was full, the next call would return the other A's and every later field of a record
// would be out of step.
TEST(MinorBodyRecord, ReadStringStaysInsideItsBuffer) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const std::string longname(100, 'A');
  std::fwrite(longname.c_str(), 1, longname.size() + 1, f);
  // Seven bytes are written: "xyz", its NUL and "abc". The terminator of the literal itself is
  // left out, so the last text ends with the file.
  std::fwrite("xyz\0abc", 1, 7, f);
  std::rewind(f);
  char buffer[16];
  EXPECT_EQ(readstring(buffer, sizeof buffer, f), 0);
  EXPECT_EQ(std::string(buffer), std::string(15, 'A'));
  EXPECT_EQ(readstring(buffer, sizeof buffer, f), 0);
  EXPECT_STREQ(buffer, "xyz");
  // The file ends before the NUL: the text read so far, and 1.
  EXPECT_EQ(readstring(buffer, sizeof buffer, f), 1);
  EXPECT_STREQ(buffer, "abc");
  // With nothing left to read the buffer must become empty, not keep the "abc" of the call before.
  EXPECT_EQ(readstring(buffer, sizeof buffer, f), 1);
  EXPECT_STREQ(buffer, "");
  std::fclose(f);
}

TEST(MinorBodyRecord, OverlongTextsAreCutAndTheRecordStillReads) {
  // A foreign table with a 100-character name and a 40-character designation.
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // Only the fixed part of this record is wanted. The writer works from fields that cannot hold
  // such long texts, so the file is put together by hand: the two long texts, then the 85 fixed
  // bytes copied from a normal record.
  Tminorbody b = makebody(5, "D", "N", minorbodyasteroid, 0, 2.0, 0.1);
  const std::string name(100, 'n'), designation(40, 'd');
  std::fwrite(name.c_str(), 1, name.size() + 1, f);
  std::fwrite(designation.c_str(), 1, designation.size() + 1, f);
  std::FILE* g = std::tmpfile();
  writeminorbodies(&b, 1, g);
  std::rewind(g);
  char skip[4];
  ASSERT_EQ(std::fread(skip, 1, 4, g), 4u);  // "N\0D\0"
  char fixed[85];
  ASSERT_EQ(std::fread(fixed, 1, 85, g), 85u);
  std::fwrite(fixed, 1, 85, f);
  std::fclose(g);
  std::rewind(f);
  Tminorbody back{};
  EXPECT_EQ(readminorbodies(&back, 1, f), 0);
  // The fields hold 64 and 16 bytes, one of them for the NUL, hence 63 and 15 characters.
  EXPECT_EQ(std::string(back.name), std::string(63, 'n'));
  EXPECT_EQ(std::string(back.designation), std::string(15, 'd'));
  // These fields lie after the texts, so they come out right only if the reader skipped the
  // cut-off characters up to each NUL.
  EXPECT_EQ(back.number, 5);
  EXPECT_EQ(back.distance, 2.0);
  std::fclose(f);
}

// The developer switch once cleared low bits of six elements while writing (in the records too): the writer
// now leaves both the records and the bytes alone whatever the switch says.
TEST(MinorBodyRecord, DeveloperSwitchChangesNothingWritten) {
  Tminorbody b = makebody(1, "1", "Ceres", minorbodyasteroid, 0, 2.7653485, 0.0791382);
  // Values with many decimals use the low bits of the mantissa. In a round number such as 1.25
  // those bits are already zero, and clearing them would go unnoticed.
  b.perihelion = 1.2669449372473693;
  b.meananomaly = 1.9793919934938487;
  const Tminorbody before = b;
  std::string written[2];
  for (int debug : {0, 1}) {
    startdebug = static_cast<std::uint8_t>(debug);
    std::FILE* f = std::tmpfile();
    ASSERT_EQ(writeminorbodies(&b, 1, f), 0);
    std::rewind(f);
    char buffer[256];
    written[debug].assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
    std::fclose(f);
  }
  // The switch is a global, so it goes back to 0 for the tests that follow.
  startdebug = 0;
  EXPECT_EQ(written[0], written[1]);
  // The fixed 85 bytes, "Ceres" with its NUL (6) and "1" with its NUL (2).
  EXPECT_EQ(written[0].size(), 85u + 6 + 2);
  EXPECT_EQ(std::memcmp(&b.perihelion, &before.perihelion, 8), 0);
  EXPECT_EQ(std::memcmp(&b.meananomaly, &before.meananomaly, 8), 0);
  double m;
  // Inside the fixed part the mean anomaly follows the flags (1), the number (4) and five doubles
  // (40), so it starts at 45; the texts add 8 in front, giving byte 53.
  std::memcpy(&m, written[0].data() + 8 + 45, 8);  // mean anomaly, after the two texts
  EXPECT_EQ(m, 1.9793919934938487);
}

// Adds nothing to the common fixture; it gives the table tests a suite name of their own.
class MinorBodyTables : public MinorBodyTest {};

// Each case saves a list, checks the header bytes, clears the state, loads the file and saves
// again. Both kinds and both versions run through the same steps, so a rule that holds for only
// one of the four formats fails under its traced name.
TEST_F(MinorBodyTables, EveryVersionRoundTrips) {
  // The third field is the weekday: 10 September 2024 was a Tuesday, counted as 2 from Sunday 0.
  const Tdatetime date{2024, 9, 2, 10, 12, 30, 15, 250};
  struct Case {
    const char* name;
    std::int32_t kind;
    bool dated;
    const char* file;
    const char* tag;
  } cases[] = {
      {"asteroids, version 1", minorbodyasteroid, false, "asteroid.tab", "ASTERTABLE1"},
      {"asteroids, version 2", minorbodyasteroid, true, "asteroid.tab", "ASTERTABLE2"},
      {"comets, version 1", minorbodycomet, false, "comet.tab", "COMETTABLE1"},
      {"comets, version 2", minorbodycomet, true, "comet.tab", "COMETTABLE2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetstate();
    const bool comet = c.kind == minorbodycomet;
    Tminorbodylist& list = comet ? cometlist : asteroidlist;
    // A shown record, a hidden one with an empty name, and one of the other kind: the kind travels in
    // the flags byte, not in the tag.
    const std::vector<Tminorbody> records = {
        makebody(1, "00001", "(1) Ceres", c.kind, 1, 2.7653485, 0.0791382),
        makebody(0, "K04PB2C", "", c.kind, 0, 44.348104, 0.0417836),
        makebody(1, "0001P", "1P/Halley", comet ? minorbodyasteroid : minorbodycomet, 1, 17.8, 0.967),
    };
    list.records = records;
    // Saving is skipped for a list that is not marked as loaded, so records placed by hand need
    // the flag as well.
    list.loaded = true;
    (comet ? comettabledated : asteroidtabledated) = c.dated ? 1 : 0;
    (comet ? comettabledate : asteroidtabledate) = date;
    comet ? savecomettable() : saveasteroidtable();

    const std::string bytes = readfile(usertable(c.file));
    // Eleven bytes of tag and four of count are the shortest header. The check is fatal because
    // substr throws when it starts beyond the end of the text.
    ASSERT_GE(bytes.size(), 15u);
    EXPECT_EQ(bytes.substr(0, 11), c.tag);
    // In version 2 the date stands between tag and count and takes 18 bytes, moving the count from
    // 11 to 29.
    const std::size_t countat = c.dated ? 29 : 11;
    EXPECT_EQ(bytes.substr(countat, 4), std::string("\x03\0\0\0", 4));
    if (c.dated) {
      // The year takes four bytes and the other seven fields two each, little-endian: e8070000 is
      // 2024, 0900 the month, 0200 the weekday, and so on to fa00, 250 milliseconds.
      EXPECT_EQ(bytes.substr(11, 18), hexbytes("e8070000090002000a000c001e000f00fa00"));
    }
    // No temporary file may stay beside the table after a save that succeeded.
    EXPECT_FALSE(fs::exists(usertable(c.file).string() + ".tmp"));

    // Without this the records still in memory could pass for loaded ones.
    resetstate();
    ASSERT_EQ(comet ? loadcomettable() : loadasteroidtable(), 0);
    EXPECT_TRUE(list.loaded);
    ASSERT_EQ(list.records.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) expectsamerecord(list.records[i], records[i]);
    EXPECT_EQ(comet ? comettabledated : asteroidtabledated, c.dated ? 1 : 0);
    if (c.dated) {
      EXPECT_EQ(comparedates(comet ? comettabledate : asteroidtabledate, date), 0);
    }
    // The date was set before every save, also in the undated cases; there it must not reach the
    // file, so the weekday reads 0 after loading.
    EXPECT_EQ((comet ? comettabledate : asteroidtabledate).weekday, c.dated ? 2 : 0);

    // Saving again keeps the version and the date.
    comet ? savecomettable() : saveasteroidtable();
    // Equal bytes show that the loader restored all that the writer uses, the dated flag and the
    // date included.
    EXPECT_EQ(readfile(usertable(c.file)), bytes);
  }
}

// What decides whether a save happens is the loaded flag, not the number of records. Saving a list
// that was never loaded would write an empty user table, and that would hide the installed one
// from then on.
TEST_F(MinorBodyTables, AListNeverLoadedIsNotSaved) {
  writetable((root / "prog" / "dati" / "asteroid.tab").string(), minorbodyasteroid,
             {makebody(4, "00004", "(4) Vesta", minorbodyasteroid, 0, 2.36, 0.089)});
  saveasteroidtable();  // nothing loaded yet
  EXPECT_FALSE(fs::exists(usertable("asteroid.tab")));
  ASSERT_EQ(loadasteroidtable(), 0);
  EXPECT_EQ(asteroidlist.records.size(), 1u);
  // A loaded list emptied by the user is saved, and shadows the installed table.
  asteroidlist.records.clear();
  saveasteroidtable();
  ASSERT_EQ(loadasteroidtable(), 0);
  // The load succeeds with zero records: an empty table is valid and is not a reason to fall back
  // to the installed one.
  EXPECT_TRUE(asteroidlist.records.empty());
}

// Records whose elements cannot describe an orbit are left out at the reader, and the loader says how many.
TEST_F(MinorBodyTables, RecordsWithNonsenseElementsAreLeftOutAndCounted) {
  std::vector<std::string> notices;
  // The handler refers to the local vector, so it is taken out again right after the load, before
  // the vector goes out of scope.
  platform::setmessagehandler([&](const std::string& text, const std::string&) { notices.push_back(text); });
  std::vector<Tminorbody> records = {makebody(1, "00001", "(1) Ceres", minorbodyasteroid, 1, 2.7653485, 0.0791382)};
  const struct {
    const char* what;
    void (*spoil)(Tminorbody&);
  } cases[] = {
      {"NaN node", [](Tminorbody& b) { b.node = std::nan(""); }},
      {"semi-major axis 1e308", [](Tminorbody& b) { b.distance = 1e308; }},
      {"negative distance", [](Tminorbody& b) { b.distance = -2; }},
      {"infinite eccentricity", [](Tminorbody& b) { b.eccentricity = INFINITY; }},
      {"NaN epoch", [](Tminorbody& b) { b.epoch = std::nan(""); }},
      {"mean anomaly 1e300", [](Tminorbody& b) { b.meananomaly = 1e300; }},
  };
  for (const auto& c : cases) {
    // Each bad record starts as a good one and has a single field spoiled, so that field alone
    // must be enough to reject it.
    Tminorbody bad = makebody(4, "00004", c.what, minorbodyasteroid, 1, 2.36, 0.089);
    c.spoil(bad);
    records.push_back(bad);
  }
  // A good record after the bad ones shows that the reader drops a record only after consuming its
  // bytes. Eight are written, six dropped, and Astraea ends up at index 1.
  records.push_back(makebody(5, "00005", "(5) Astraea", minorbodyasteroid, 1, 2.57, 0.19));
  writetable((root / "prog" / "dati" / "asteroid.tab").string(), minorbodyasteroid, records);
  ASSERT_EQ(loadasteroidtable(), 0);
  platform::setmessagehandler({});
  ASSERT_EQ(asteroidlist.records.size(), 2u);
  EXPECT_STREQ(asteroidlist.records[1].name, "(5) Astraea");
  // One notice covers the whole load, not one for each record.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("6 corpi"), std::string::npos) << notices[0];
}

// One record left out is told in the singular, with the table named as the system writes it.
TEST_F(MinorBodyTables, OneRecordLeftOutIsToldInTheSingular) {
  std::vector<std::string> notices;
  platform::setmessagehandler([&](const std::string& text, const std::string&) { notices.push_back(text); });
  // The bad record is last in the file here, where the test above has its bad ones in the middle.
  Tminorbody bad = makebody(4, "00004", "(4) Vesta", minorbodycomet, 1, 2.36, 0.089);
  bad.node = std::nan("");
  writetable((root / "prog" / "dati" / "comet.tab").string(), minorbodycomet,
             {makebody(1, "00001", "1P/Halley", minorbodycomet, 1, 17.8, 0.967), bad});
  ASSERT_EQ(loadcomettable(), 0);
  platform::setmessagehandler({});
  EXPECT_EQ(cometlist.records.size(), 1u);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "dati/comet.tab: 1 corpo con elementi orbitali non validi ignorato");
}

TEST_F(MinorBodyTables, LoaderPrefersTheUserCopyAndFallsBackToTheInstalledTable) {
  writetable((root / "prog" / "dati" / "asteroid.tab").string(), minorbodyasteroid,
             {makebody(4, "00004", "(4) Vesta", minorbodyasteroid, 0, 2.36, 0.089)});
  ASSERT_EQ(loadasteroidtable(), 0);
  ASSERT_EQ(asteroidlist.records.size(), 1u);
  EXPECT_STREQ(asteroidlist.records[0].name, "(4) Vesta");

  // Nothing has been saved yet in this test, so the user's folder is made by hand before a table
  // is put in it.
  fs::create_directories(usertable("").parent_path());
  writetable(usertable("asteroid.tab").string(), minorbodyasteroid,
             {makebody(1, "00001", "(1) Ceres", minorbodyasteroid, 0, 2.77, 0.079),
              makebody(2, "00002", "(2) Pallas", minorbodyasteroid, 0, 2.77, 0.23)});
  ASSERT_EQ(loadasteroidtable(), 0);
  // Two, not three: the user's table replaces the installed one and is not merged with it.
  EXPECT_EQ(asteroidlist.records.size(), 2u);
}

// Failures fall into two groups. Until tag and count have been read whole, the list in memory is
// left alone; once reading of records has begun, a failure empties the list and marks it as not
// loaded. Both return -1, so the caller cannot tell them apart by the result.
TEST_F(MinorBodyTables, LoaderFailures) {
  const std::string path = (root / "prog" / "dati" / "asteroid.tab").string();
  writetable(path, minorbodyasteroid,
             {makebody(1, "00001", "(1) Ceres", minorbodyasteroid, 1, 2.77, 0.079),
              makebody(2, "00002", "(2) Pallas", minorbodyasteroid, 0, 2.77, 0.23)});
  const std::string good = readfile(path);

  // The good file has its tag in bytes 0 to 10, its count in 11 to 14 and its records from 15.
  // Cutting at 13 halves the count, and cutting at 16 leaves one character of the first name. The
  // replaced counts are little-endian: ff ff ff 7f is 2147483647 and fe ff ff ff is -2. The
  // explicit length 4 fixes the number of bytes taken from the literal.
  struct Case {
    const char* name;
    std::string content;  // empty: no file
    bool untouched;       // the list keeps its records; otherwise it is emptied and unloaded
  } cases[] = {
      {"missing file", "", true},
      {"unknown tag", "COMETTABLE1" + good.substr(11), true},
      {"tag only", good.substr(0, 11), true},
      {"count cut short", good.substr(0, 13), true},
      {"ends inside the last record", good.substr(0, good.size() - 10), false},
      {"ends inside a text", good.substr(0, 16), false},
      {"count larger than the file can hold", good.substr(0, 11) + std::string("\xff\xff\xff\x7f", 4) + good.substr(15),
       false},
      {"negative count", good.substr(0, 11) + std::string("\xfe\xff\xff\xff", 4) + good.substr(15), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the case before; otherwise the missing-file case would depend on the
    // order of the table.
    fs::remove(path);
    if (!c.content.empty()) writefile("prog/dati/asteroid.tab", c.content);
    const std::vector<Tminorbody> before = {makebody(9, "9", "Old", minorbodyasteroid, 1, 2.0, 0.1)};
    asteroidlist.records = before;
    asteroidlist.loaded = true;
    EXPECT_EQ(loadasteroidtable(), -1);
    if (c.untouched) {
      ASSERT_EQ(asteroidlist.records.size(), 1u);
      EXPECT_STREQ(asteroidlist.records[0].name, "Old");
    } else {
      EXPECT_TRUE(asteroidlist.records.empty());
      // Being marked as not loaded also keeps a later save from writing the emptied list over a
      // table.
      EXPECT_FALSE(asteroidlist.loaded);
    }
  }
}

// The asteroid table does not exist at start-up and appears afterwards. The list must then be
// loaded by the first calculation that needs it, without a second start-up call.
TEST_F(MinorBodyTables, StartUpInstallsTheLazyLoaders) {
  writetable((root / "prog" / "dati" / "comet.tab").string(), minorbodycomet,
             {makebody(1, "0001P", "1P/Halley", minorbodycomet, 1, 17.8, 0.967)});
  loadminorbodytables();
  EXPECT_FALSE(asteroidlist.loaded);  // no asteroid table: looked for again later
  ASSERT_TRUE(cometlist.loaded);
  EXPECT_EQ(cometlist.records.size(), 1u);

  writetable((root / "prog" / "dati" / "asteroid.tab").string(), minorbodyasteroid,
             {makebody(1, "00001", "(1) Ceres", minorbodyasteroid, 1, 2.77, 0.079)});
  // The observer is put 1 AU from the Sun before the calculation, so the body is seen from a
  // definite place.
  skycamera.position = T3dvector(kAu, 0, 0);
  calcasteroids(2451545.0);
  ASSERT_TRUE(asteroidlist.loaded);
  ASSERT_EQ(asteroidlist.records.size(), 1u);
  // The shown body was computed: about 2.6 AU from the Sun.
  const double r = length(asteroidlist.records[0].position) / kAu;
  // With a = 2.77 and e = 0.079 the distance lies between 2.77 * 0.921 = 2.55 and 2.77 * 1.079 =
  // 2.99 AU, so the bounds hold wherever the body is on its orbit.
  EXPECT_GT(r, 2.5);
  EXPECT_LT(r, 3.0);
}

// The tables the data build makes from the JPL lists (scripts/run.sh; not in the offline test build).
TEST_F(MinorBodyTables, GeneratedTablesLoadAtStartUp) {
  const fs::path dati = fs::path(QUILMAR_BIN_DIR) / "dati";
  if (!fs::exists(dati / "asteroid.tab") || !fs::exists(dati / "comet.tab"))
    GTEST_SKIP() << "no generated tables in " << dati;
  // Points the loader at the build's own tables instead of the scratch folder used by the other
  // tests.
  platform::setprogramfolder(QUILMAR_BIN_DIR);
  loadminorbodytables();
  ASSERT_TRUE(asteroidlist.loaded);
  ASSERT_TRUE(cometlist.loaded);
  EXPECT_GT(asteroidlist.records.size(), 7000u);
  EXPECT_GT(cometlist.records.size(), 3000u);
  const Tminorbody& ceres = asteroidlist.records[0];
  EXPECT_STREQ(ceres.name, "(1) Ceres");
  EXPECT_NEAR(ceres.distance, 2.77, 0.01);
  // The kind comes from the flags of each record and not from the tag of the table, so it is
  // checked body by body.
  for (const Tminorbody& body : cometlist.records) EXPECT_EQ(body.kind, minorbodycomet);
  // The reader takes every record the generator wrote (C/1933 D1 (Peltier), a = 1.0e6 AU, among them): no notice.
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_TRUE(std::any_of(cometlist.records.begin(), cometlist.records.end(),
                          [](const Tminorbody& b) { return std::strcmp(b.name, "C/1933 D1 (Peltier)") == 0; }));
  // The great comets take the MPC's absolute magnitude and slope (the JPL list's M1 4.0 made Hale-Bopp 4.3 at
  // its brightest; with H -2.0 it is -1.6, observed about -0.7).
  const auto halebopp = std::find_if(cometlist.records.begin(), cometlist.records.end(),
                                     [](const Tminorbody& b) { return std::strcmp(b.name, "C/1995 O1 (Hale-Bopp)") == 0; });
  // Fatal, because the next two lines dereference the iterator.
  ASSERT_NE(halebopp, cometlist.records.end());
  EXPECT_EQ(halebopp->absolutemagnitude, -2.0f);
  EXPECT_EQ(halebopp->slope, 4.0f);
}

// Imports of table files: the database export read back, and every failure leaving both the list and the
// table on disk as they were.
TEST_F(MinorBodyTables, TableImportReplacesTheListAndSavesIt) {
  const std::string path = (root / "export.tab").string();
  const Tdatetime date{2023, 3, 0, 18, 0, 0, 0, 0};
  writetable(path, minorbodyasteroid,
             {makebody(1, "00001", "(1) Ceres", minorbodyasteroid, 1, 2.77, 0.079),
              makebody(1, "0001P", "1P/Halley", minorbodycomet, 1, 17.8, 0.967)},
             true, date);
  // An old body in the list makes it visible that an import replaces the contents and does not
  // append: two records must remain, not three.
  asteroidlist.records = {makebody(9, "9", "Old", minorbodyasteroid, 1, 2.0, 0.1)};
  asteroidlist.loaded = true;
  ASSERT_EQ(importasteroidtable(path.c_str(), monitor()).code, 0);
  ASSERT_EQ(asteroidlist.records.size(), 2u);
  EXPECT_EQ(asteroidlist.records[0].shown, 0);  // imported bodies start hidden
  EXPECT_EQ(asteroidlist.records[1].shown, 0);
  // A comet inside an asteroid table keeps its kind; the importer does not adapt it to the list it
  // goes into.
  EXPECT_EQ(asteroidlist.records[1].kind, minorbodycomet);
  EXPECT_EQ(asteroidtabledated, 1);
  EXPECT_EQ(comparedates(asteroidtabledate, date), 0);
  // Saved as version 2 with the imported date.
  const std::string saved = readfile(usertable("asteroid.tab"));
  EXPECT_EQ(saved.substr(0, 11), "ASTERTABLE2");
  // The reload from an empty state proves that the import wrote the table itself, with no separate
  // save call.
  resetstate();
  ASSERT_EQ(loadasteroidtable(), 0);
  EXPECT_EQ(asteroidlist.records.size(), 2u);
}

TEST_F(MinorBodyTables, FailedTableImportsKeepTheListAndTheTable) {
  // A database in memory and on disk.
  const std::string good = (root / "good.tab").string();
  writetable(good, minorbodycomet,
             {makebody(1, "0001P", "1P/Halley", minorbodycomet, 0, 17.8, 0.967),
              makebody(2, "0002P", "2P/Encke", minorbodycomet, 0, 2.2, 0.85)});
  // A successful import sets up both things the failures must not touch, the list in memory and
  // the user's table on disk.
  ASSERT_EQ(importcomettable(good.c_str(), monitor()).code, 0);
  const std::string table = readfile(usertable("comet.tab"));
  const std::string bytes = readfile(good);

  // Unlike the loader, an import changes nothing on any of these failures, even when the file
  // breaks off in the last record. The records therefore have to be complete before they replace
  // the list. The count 10 27 00 00 is 10000, set before only two records.
  struct Case {
    const char* name;
    std::string content;  // empty: no file
    int result;
  } cases[] = {
      {"missing file", "", importcannotopen},
      {"garbage", "Questo non \xe8 un file di elementi.\n", importbadformat},
      {"asteroid tag", "ASTERTABLE1" + bytes.substr(11), importbadformat},
      {"tag only", bytes.substr(0, 11), importbadformat},
      {"ends inside the last record", bytes.substr(0, bytes.size() - 1), importbadformat},
      {"count larger than the file can hold", bytes.substr(0, 11) + std::string("\x10\x27\0\0", 4) + bytes.substr(15),
       importbadformat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (root / "bad.tab").string();
    // The same path serves all cases, so the file is removed first and the missing-file case finds
    // none.
    fs::remove(path);
    if (!c.content.empty()) writefile("bad.tab", c.content);
    EXPECT_EQ(importcomettable(path.c_str(), monitor()).code, c.result);
    ASSERT_EQ(cometlist.records.size(), 2u);
    EXPECT_STREQ(cometlist.records[1].name, "2P/Encke");
    EXPECT_EQ(readfile(usertable("comet.tab")), table);
  }
}

// Writes `count` numbered asteroids as a table file and returns its path.
std::string bigtable(const fs::path& root, int count) {
  std::vector<Tminorbody> records;
  records.reserve(static_cast<std::size_t>(count));
  // Numbers run from 1 in file order, so the number of the last body kept tells where an import
  // stopped. The empty texts keep each record at 85 + 2 bytes.
  for (int i = 1; i <= count; ++i) records.push_back(makebody(i, "", "", minorbodyasteroid, 0, 2.5, 0.1));
  const std::string path = (root / "big.tab").string();
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used in
  // a function that returns one.
  EXPECT_EQ(writeminorbodytable(path, minorbodyasteroid, false, Tdatetime{}, records), 0);
  return path;
}

TEST_F(MinorBodyTables, TenThousandBodiesAskOnce) {
  const std::string path = bigtable(root, 10050);
  answer = false;  // "No": keep the first 10000
  // Answering no is not an error: the import ends with code 0 and the first 10000 bodies are kept.
  ASSERT_EQ(importasteroidtable(path.c_str(), monitor()).code, 0);
  EXPECT_EQ(asteroidlist.records.size(), 10000u);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0],
            "Attenzione: Il numero di oggetti importati \xe8 superiore a 10000. Continuando, il programma potr\xe0 "
            "risultare notevolmente rallentato. Continuare?");
  // Reloading shows that the shortened list is also what was saved, and number 10000 at its end
  // that it was cut in file order.
  resetstate();
  ASSERT_EQ(loadasteroidtable(), 0);
  EXPECT_EQ(asteroidlist.records.size(), 10000u);
  EXPECT_EQ(asteroidlist.records.back().number, 10000);
}

TEST_F(MinorBodyTables, TwentyThousandIsTheLimit) {
  const std::string path = bigtable(root, 20010);
  answer = true;
  // Reaching the limit also counts as success: the last 10 of the 20010 bodies are left out with a
  // message, and the rest is imported.
  ASSERT_EQ(importasteroidtable(path.c_str(), monitor()).code, 0);
  EXPECT_EQ(asteroidlist.records.size(), 20000u);
  // Consent at 10000 holds for the rest of the import, so the user is not asked again on the way
  // to 20000.
  EXPECT_EQ(questions.size(), 1u);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "Attenzione: Il numero di oggetti importati ha raggiunto 20000. Poich\xe9 il programma non pu\xf2 "
            "gestire un numero di oggetti maggiore, la lettura verr\xe0 interrotta.");
  // 200 progress texts, one every 100 bodies read.
  EXPECT_EQ(progress.size(), 200u);
}

TEST_F(MinorBodyTables, ProgressAndCancel) {
  const std::string path = bigtable(root, 250);
  ASSERT_EQ(importasteroidtable(path.c_str(), monitor()).code, 0);
  // With 250 bodies there is a text at 100 and one at 200, and none for the last 50. The text is
  // issued before the body in hand is added, so it says 99 imported for 100 read.
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0], "100 oggetti letti\n99 oggetti importati");
  EXPECT_EQ(progress[1], "200 oggetti letti\n199 oggetti importati");

  // Stopped at the first text: the body in hand is kept, the import saved.
  resetstate();
  progress.clear();
  cancelafter = 1;
  ASSERT_EQ(importasteroidtable(path.c_str(), monitor()).code, 0);
  // One hundred, not the 99 of the progress text, because the body in hand is added before the
  // import ends.
  EXPECT_EQ(asteroidlist.records.size(), 100u);
  resetstate();
  ASSERT_EQ(loadasteroidtable(), 0);
  EXPECT_EQ(asteroidlist.records.size(), 100u);

  // A filter that rejects everything can still be stopped.
  resetstate();
  progress.clear();
  // The filter applies during an import too. Every body has a = 2.5, above the maximum of 1.0, so
  // none is accepted.
  minorbodyfilter.on = 1;
  minorbodyfilter.enabled[filtersemimajoraxis] = 1;
  minorbodyfilter.maximum[filtersemimajoraxis] = 1.0;
  ASSERT_EQ(importasteroidtable(path.c_str(), monitor()).code, 0);
  // One text instead of the two that 250 bodies would give shows that the stop took effect.
  // Progress follows the bodies read and not those accepted; otherwise an import that accepts
  // nothing could not be interrupted.
  EXPECT_EQ(progress.size(), 1u);
  EXPECT_TRUE(asteroidlist.records.empty());
}

// ---- The list filter --------------------------------------------------------------------------------------------
class MinorBodyFilter : public MinorBodyTest {};

TEST_F(MinorBodyFilter, TheTenTests) {
  // Bodies: an ellipse (a 2, e 0.1, q 1.8, H 5), a hyperbolic comet (q 0.5, e 1.2, H 8) and a body on a
  // circular orbit of 2 AU at ecliptic longitude 90 degrees (H 5), seen from 1 AU on the far side of the
  // Sun: 3 AU away at phase angle 0, so m = 5 + 5 log10(2 * 3) = 8.89; right ascension 90 degrees and
  // declination 23.44 degrees (the obliquity) in the equator of date of J2000.
  currentjd = 2451545.0;
  // Brings the frames to the same date as currentjd, so that the right ascension and declination
  // tests use the equator the expected values are given in.
  calcframesfor(currentjd);
  Tminorbody ellipse = makebody(1, "1", "ellisse", minorbodyasteroid, 0, 2.0, 0.1);
  ellipse.absolutemagnitude = 5;
  Tminorbody comet = makebody(2, "2", "cometa", minorbodycomet, 0, 0.5, 1.2);
  comet.absolutemagnitude = 8;
  Tminorbody placed = makebody(3, "3", "posto", minorbodyasteroid, 0, 2.0, 0.0);
  // With perihelion, inclination and mean anomaly at 0 and the epoch equal to the current date,
  // the body stands exactly at its node, 90 degrees of longitude, and no motion has to be worked
  // out.
  placed.perihelion = 0;
  placed.inclination = 0;
  placed.node = kPi / 2;
  placed.meananomaly = 0;
  placed.epoch = currentjd;
  placed.absolutemagnitude = 5;
  // makebody computed the matrix from its own angles; those have just changed, so it is computed
  // again.
  orbitmatrix(placed);
  const double obliquity = 0.40909260143931053;
  // The second axis points to the north pole of the equator and the third to right ascension 90
  // degrees. The sine of the obliquity therefore comes second and gives the declination of 23.44
  // degrees.
  const T3dvector u(0, std::sin(obliquity), std::cos(obliquity));  // ecliptic longitude 90 degrees
  // One AU from the Sun in the direction opposite to the body: the distances add up to 2 + 1 = 3
  // AU, and Sun and observer lie on one line as seen from the body.
  skycamera.position = u * -kAu;
  observer_near_flag = 0;

  enum Which { E, C, P };
  // The value that turns a limit off depends on the test. For perihelion distance and semi-major
  // axis a maximum of 0 is off; for eccentricity and the two distances it is -1, so a maximum of 0
  // on the observer distance is real and rejects the body; for magnitudes, which may be negative,
  // it is -1000 or less. The ellipse has q = 2 * (1 - 0.1) = 1.8, which is why it passes a minimum
  // of 1.5 and fails one of 2.0.
  struct Case {
    const char* name;
    int test;
    double minimum, maximum;
    Which body;
    bool passes;
  } cases[] = {
      {"q above a minimum", filterperihelion, 1.5, 0, E, true},
      {"q below a minimum", filterperihelion, 2.0, 0, E, false},
      {"q above a maximum", filterperihelion, 0, 1.0, E, false},
      {"comet q within a maximum", filterperihelion, 0, 1.0, C, true},
      {"q without limits", filterperihelion, 0, 0, E, true},
      {"a within a maximum", filtersemimajoraxis, 0, 5, E, true},
      {"open orbit fails any maximum of a", filtersemimajoraxis, 0, 5, C, false},
      {"a below a minimum", filtersemimajoraxis, 3, 0, E, false},
      {"open orbit passes a minimum of a", filtersemimajoraxis, 3, 0, C, true},
      {"e within 0..1", filtereccentricity, 0, 1, E, true},
      {"hyperbolic e above 1", filtereccentricity, 0, 1, C, false},
      {"e below a minimum", filtereccentricity, 1.1, -1, E, false},
      {"e with both limits off", filtereccentricity, -1, -1, C, true},
      {"H above a maximum", filterabsolutemagnitude, -1000, 4, E, false},
      {"H within limits", filterabsolutemagnitude, 4.5, 5.5, E, true},
      {"H with both limits off", filterabsolutemagnitude, -2000, -2000, E, true},
      {"observer distance within", filterobserverdistance, 2 * kAu, 4 * kAu, P, true},
      {"observer distance above a maximum", filterobserverdistance, -1, 2.9 * kAu, P, false},
      {"observer distance below a minimum", filterobserverdistance, 3.1 * kAu, -1, P, false},
      {"observer distance with maximum 0", filterobserverdistance, 0, 0, P, false},
      {"Sun distance within", filtersundistance, kAu, 3 * kAu, P, true},
      {"Sun distance above a maximum", filtersundistance, -1, 1.9 * kAu, P, false},
      {"magnitude within a maximum", filtermagnitude, -1000, 9, P, true},
      {"magnitude above a maximum", filtermagnitude, -1000, 8.5, P, false},
      {"magnitude below a minimum", filtermagnitude, 9, -1000, P, false},
      {"right ascension within", filterrightascension, 1.5, 1.6, P, true},
      {"right ascension outside", filterrightascension, 0, 1.5, P, false},
      {"declination within", filterdeclination, 0.40, 0.42, P, true},
      {"declination outside", filterdeclination, -kPi / 2, 0.40, P, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from the defaults, so only the one test enabled below can decide the
    // result.
    resetminorbodyfilter();
    minorbodyfilter.on = 1;
    minorbodyfilter.enabled[c.test] = 1;
    minorbodyfilter.minimum[c.test] = c.minimum;
    minorbodyfilter.maximum[c.test] = c.maximum;
    // A fresh copy for each case, because the position tests write the computed place and
    // magnitude into the body they are given.
    Tminorbody body = c.body == E ? ellipse : c.body == C ? comet : placed;
    EXPECT_EQ(passesfilter(body), c.passes);
  }

  // Test 10: the angular distance from the screen centre.
  struct Centre {
    // The limit is a cosine, so a larger value means a smaller circle. Seen from the observer the
    // body lies in direction u: with the centre on u the cosine is 1 and passes cos(0.01); with
    // the centre 90 degrees away it is 0, which fails 0.5 but passes -1, the limit that admits the
    // whole sky.
    const char* name;
    T3dvector centre;
    double cosinelimit;
    bool passes;
  } centres[] = {
      {"centre on the body", u, std::cos(0.01), true},
      {"centre 90 degrees away", T3dvector(1, 0, 0), 0.5, false},
      {"centre 90 degrees away, whole sky", T3dvector(1, 0, 0), -1, true},
  };
  for (const Centre& c : centres) {
    SCOPED_TRACE(c.name);
    resetminorbodyfilter();
    minorbodyfilter.on = 1;
    minorbodyfilter.enabled[filtercentredistance] = 1;
    minorbodyfilter.centre = c.centre;
    minorbodyfilter.cosinelimit = c.cosinelimit;
    Tminorbody body = placed;
    EXPECT_EQ(passesfilter(body), c.passes);
  }

  // The position tests computed the body for the current date: its magnitude is that of phase 0.
  Tminorbody body = placed;
  resetminorbodyfilter();
  minorbodyfilter.enabled[filtermagnitude] = 1;
  // Both limits are off, so the magnitude test accepts any value, but it still has to compute the
  // body first. That computed magnitude is what the last check looks at.
  minorbodyfilter.minimum[filtermagnitude] = minorbodyfilter.maximum[filtermagnitude] = -1000;
  EXPECT_TRUE(passesfilter(body));
  // The product of the two distances is 2 * 3 = 6, so the magnitude is 5 + 5 * 0.778 = 8.89,
  // stored as 889 after the cast drops the fraction.
  EXPECT_EQ(body.magnitude, static_cast<std::int32_t>((5 + 5 * std::log10(6.0)) * 100));
}

TEST_F(MinorBodyFilter, ShowFilteredBodiesNeverClearsAFlag) {
  std::vector<Tminorbody> bodies = {
      makebody(1, "1", "vicino", minorbodyasteroid, 0, 2.0, 0.1),   // passes: becomes shown
      makebody(2, "2", "lontano", minorbodyasteroid, 1, 40.0, 0.1), // fails but was shown: stays shown
      makebody(3, "3", "lontano", minorbodyasteroid, 0, 40.0, 0.1), // fails: stays hidden
  };
  resetminorbodyfilter();
  minorbodyfilter.on = 1;
  minorbodyfilter.enabled[filtersemimajoraxis] = 1;
  minorbodyfilter.maximum[filtersemimajoraxis] = 5;
  // The filter only raises the shown flag. With a maximum of 5 the body at 2 AU gains it, and the
  // bodies at 40 AU keep whatever they had.
  showfilteredbodies(bodies.data(), static_cast<int>(bodies.size()));
  EXPECT_EQ(bodies[0].shown, 1);
  EXPECT_EQ(bodies[1].shown, 1);
  EXPECT_EQ(bodies[2].shown, 0);
}

TEST_F(MinorBodyFilter, DefaultsOfTheDialog) {
  resetminorbodyfilter();
  EXPECT_EQ(minorbodyfilter.on, 0);
  for (int i = 0; i < filtertestcount; ++i) EXPECT_EQ(minorbodyfilter.enabled[i], 0) << i;
  // An infinite maximum is an enabled limit that finite values pass, unlike the 0 or -1 that turns
  // a maximum off.
  constexpr double inf = std::numeric_limits<double>::infinity();
  for (int test : {filterperihelion, filtersemimajoraxis, filtereccentricity, filterobserverdistance, filtersundistance}) {
    EXPECT_EQ(minorbodyfilter.minimum[test], 0) << test;
    EXPECT_EQ(minorbodyfilter.maximum[test], inf) << test;
  }
  // Magnitudes can be negative, so their default minimum is minus infinity and not 0.
  for (int test : {filterabsolutemagnitude, filtermagnitude}) {
    EXPECT_EQ(minorbodyfilter.minimum[test], -inf) << test;
    EXPECT_EQ(minorbodyfilter.maximum[test], inf) << test;
  }
  // With every test enabled at its defaults, every closed orbit passes; an open orbit has no semi-major axis
  // and fails any positive maximum of it, +infinity too, and passes every other test.
  for (auto& enabled : minorbodyfilter.enabled) enabled = 1;
  minorbodyfilter.on = 1;
  Tminorbody body = makebody(1, "1", "Ceres", minorbodyasteroid, 0, 2.77, 0.08);
  Tminorbody open = makebody(2, "2", "C/2000", minorbodycomet, 0, 0.9, 1.1);
  EXPECT_TRUE(passesfilter(body));
  EXPECT_FALSE(passesfilter(open));
  // With this single test off the same body passes, which shows that none of the other nine had
  // rejected it.
  minorbodyfilter.enabled[filtersemimajoraxis] = 0;
  EXPECT_TRUE(passesfilter(open));
  // The filter is a global, so its switches are cleared again; the limits checked below are
  // untouched by this.
  for (auto& enabled : minorbodyfilter.enabled) enabled = 0;
  minorbodyfilter.on = 0;
  // The default limits span the full circle of right ascension, all declinations and, with a
  // cosine limit of -1, any distance from the centre. This is why enabling these tests alone shuts
  // out no body, wherever it stands.
  EXPECT_EQ(minorbodyfilter.maximum[filterrightascension], 2 * kPi);
  EXPECT_EQ(minorbodyfilter.minimum[filterdeclination], -kPi / 2);
  EXPECT_EQ(minorbodyfilter.maximum[filterdeclination], kPi / 2);
  EXPECT_EQ(minorbodyfilter.centre, T3dvector(1, 0, 0));
  EXPECT_EQ(minorbodyfilter.cosinelimit, -1);
}

}  // namespace
