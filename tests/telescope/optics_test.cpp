// The optics databases (file form, damaged files, the per-user save) and the field sizes of an eyepiece and a
// sensor.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "telescope/optics.h"
#include "telescopetestsupport.h"
#include "tests/core/testsupport.h"

namespace {

std::vector<Toptics> withentry0() { return {Toptics{"Definito dall'utente", 1000, 100}}; }

// A file image built field by field: count, then the records.
std::vector<std::uint8_t> image(std::int32_t count, const std::vector<Toptics>& records) {
  std::vector<std::uint8_t> out(4);
  storei32le(out.data(), count);
  for (const Toptics& r : records) {
    out.insert(out.end(), r.name.begin(), r.name.end());
    out.push_back(0);
    std::uint8_t v[16];
    storef64le(v, r.first);
    storef64le(v + 8, r.second);
    out.insert(out.end(), v, v + 16);
  }
  return out;
}

TEST(OpticsFiles, ARoundTripKeepsNamesAndValues) {
  std::vector<Toptics> list = withentry0();
  list.push_back({"C8 f/10", 2032, 0});
  list.push_back({"Newton 200/1000", 1000, 0});
  list.push_back({"Rifrattore \xE0 lenti", 480.5, 0});
  const std::vector<std::uint8_t> bytes = encodeopticsfile(list);
  EXPECT_EQ(bytes, image(4, {list[1], list[2], list[3]}));  // entry 0 is never written
  std::vector<Toptics> back = withentry0();
  ASSERT_TRUE(readopticsfile(bytes.data(), bytes.size(), back).ok());
  ASSERT_EQ(back.size(), 4u);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(back[i].name, list[i].name);
    EXPECT_EQ(back[i].first, list[i].first);
    EXPECT_EQ(back[i].second, list[i].second);
  }
  // An empty database is a count of 1 and nothing else.
  EXPECT_EQ(encodeopticsfile(withentry0()), image(1, {}));
}

TEST(OpticsFiles, DamagedFilesAreReadNoFurtherThanTheyHold) {
  const std::vector<Toptics> two = {{"Plossl 25", 25, 52}, {"Nagler 13", 13, 82}};
  const std::vector<std::uint8_t> good = image(3, two);
  const std::vector<std::uint8_t> undercount = image(2, two);
  struct Tcase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int code;
    std::size_t entries;  // entry 0 included
  } cases[] = {
      {"whole", good, 0, 3},
      {"cut inside the last value", std::vector<std::uint8_t>(good.begin(), good.end() - 3), optics_short, 2},
      {"cut inside the last name", std::vector<std::uint8_t>(good.begin(), good.begin() + 4 + 10 + 16 + 4), optics_short, 2},
      {"cut before the count", std::vector<std::uint8_t>(good.begin(), good.begin() + 3), optics_badcount, 1},
      {"a count larger than the records", image(1000, two), optics_short, 3},
      {"a count smaller than the records", undercount, optics_extra, 3},
      {"a count smaller than the records, the last one cut",
       std::vector<std::uint8_t>(undercount.begin(), undercount.end() - 1), optics_short, 2},
      {"count 0", image(0, two), optics_badcount, 1},
      {"a negative count", image(-5, two), optics_badcount, 1},
      {"a huge count", image(0x7FFFFFFF, two), optics_badcount, 1},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Toptics> list = withentry0();
    EXPECT_EQ(readopticsfile(c.bytes.data(), c.bytes.size(), list).code, c.code);
    EXPECT_EQ(list.size(), c.entries);
  }
}

class OpticsFolders : public coretest::DataFolderTest {
 protected:
  OpticsFolders() : DataFolderTest("optics") {}
};

TEST_F(OpticsFolders, TheDatabasesAreReadFromTheInstalledDataAndSavedInThePerUserFolder) {
  const Toptics entry0[opticskinds] = {{"", 1000, 100}, {"", 10, 50}, {"", 10, 50}};
  Topticsdatabases db;
  EXPECT_TRUE(loadopticsdatabases(db, entry0).ok());  // no files: entry 0 only
  for (int k = 0; k < opticskinds; ++k) {
    ASSERT_EQ(db.lists[k].size(), 1u);
    EXPECT_EQ(db.lists[k][0].name, "Definito dall'utente");
  }
  EXPECT_EQ(db.lists[optics_eyepieces][0].second, 50);

  // An installed eyepiece database is read; a damaged sensor database keeps what it holds and says so.
  const std::vector<std::uint8_t> installed = image(2, {{"Plossl 25", 25, 52}});
  coretest::writebytes(root / "prog" / "dati" / "eyepiece.dat", installed);
  coretest::writebytes(root / "prog" / "dati" / "sensor.dat", image(9, {{"APS-C", 23.6, 15.7}}));
  const Tstatus s = loadopticsdatabases(db, entry0);
  EXPECT_EQ(s.code, optics_short);
  EXPECT_NE(s.message.find("sensor.dat"), std::string::npos);
  ASSERT_EQ(db.lists[optics_eyepieces].size(), 2u);
  EXPECT_EQ(db.lists[optics_eyepieces][1].name, "Plossl 25");
  EXPECT_EQ(db.lists[optics_sensors].size(), 2u);

  // Saving writes the per-user copies; the installed files stay as they were.
  db.lists[optics_telescopes].push_back({"C8", 2032, 0});
  ASSERT_TRUE(saveopticsdatabases(db).ok());
  for (const char* name : opticsfiles)
    EXPECT_TRUE(std::filesystem::exists(makepath(platform::userdatafolder(), name))) << name;
  EXPECT_FALSE(std::filesystem::exists(root / "prog" / "dati" / "telescop.dat"));
  EXPECT_EQ(coretest::readbytes(root / "prog" / "dati" / "eyepiece.dat"), installed);
  EXPECT_EQ(coretest::readbytes(makepath(platform::userdatafolder(), "dati\\sensor.dat")),
            image(2, {{"APS-C", 23.6, 15.7}}));
  Topticsdatabases again;
  ASSERT_TRUE(loadopticsdatabases(again, entry0).ok());  // the user's copies come first
  ASSERT_EQ(again.lists[optics_telescopes].size(), 2u);
  EXPECT_EQ(again.lists[optics_telescopes][1].name, "C8");
  EXPECT_EQ(again.lists[optics_sensors][1].second, 15.7);
  EXPECT_EQ(again.lists[optics_eyepieces].size(), 2u);
}

// A database under a refused name (a FIFO, a read-only file) is told once by the writer, saying why; the save
// itself reports nothing more, and the other databases are saved.
TEST_F(OpticsFolders, ARefusedDatabaseIsToldOnceByTheWriter) {
  const Toptics entry0[opticskinds] = {{"", 1000, 100}, {"", 10, 50}, {"", 10, 50}};
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "read-only file");
    const std::string user = makepath(platform::userdatafolder(), opticsfiles[optics_eyepieces]);
    std::filesystem::create_directories(std::filesystem::path(user).parent_path());
    std::filesystem::remove(user);
    for (const char* name : opticsfiles) std::filesystem::remove(makepath(platform::userdatafolder(), name));
    if (fifo) {
      ASSERT_EQ(::mkfifo(user.c_str(), 0600), 0);
    } else {
      coretest::writebytes(user, image(1, {}));
      ASSERT_EQ(::chmod(user.c_str(), 0444), 0);
    }
    Topticsdatabases db;
    EXPECT_TRUE(loadopticsdatabases(db, entry0).ok() || fifo);
    platform::resetfilenotices();
    messages.clear();
    db.lists[optics_telescopes].push_back({"C8", 2032, 0});
    EXPECT_TRUE(saveopticsdatabases(db).ok());
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    EXPECT_NE(messages.find(fifo ? "non \xE8 un file normale dell'utente" : "File di sola lettura: "), std::string::npos)
        << messages;
    EXPECT_TRUE(std::filesystem::exists(makepath(platform::userdatafolder(), "dati\\telescop.dat")));
    ::chmod(user.c_str(), 0644);
  }
}

// A damaged copy of the user's is told once, and the save after it does not write over it: the damaged file is
// kept aside, whole, under a name of its own, and the user is told where; the save after that replaces the
// new file as usual.
TEST_F(OpticsFolders, ADamagedFileOfTheUsersIsToldAndKeptAside) {
  const Toptics entry0[opticskinds] = {{"", 1000, 100}, {"", 10, 50}, {"", 10, 50}};
  // Five telescopes, cut short in the fourth: three can be read.
  const std::vector<std::uint8_t> whole = image(6, {{"C8", 2032, 0}, {"C11", 2800, 0}, {"Dobson", 1200, 0},
                                                    {"Newton", 1000, 0}, {"Rifrattore", 900, 0}});
  const std::vector<std::uint8_t> damaged(whole.begin(), whole.begin() + 4 + 19 + 20 + 23 + 5);
  const std::string user = makepath(platform::userdatafolder(), "dati\\telescop.dat");
  coretest::writebytes(user, damaged);
  Topticsdatabases db;
  EXPECT_EQ(loadopticsdatabases(db, entry0).code, optics_short);
  EXPECT_EQ(db.lists[optics_telescopes].size(), 4u);
  EXPECT_NE(messages.find("Il file dati/telescop.dat \xE8 danneggiato"), std::string::npos) << messages;
  // Opened again in the same run: not told again.
  messages.clear();
  EXPECT_EQ(loadopticsdatabases(db, entry0).code, optics_short);
  EXPECT_EQ(messages, "");

  // "Aggiungi al database...": the damaged file goes aside and the new one holds what could be read.
  db.lists[optics_telescopes].push_back({"Maksutov", 1500, 0});
  ASSERT_TRUE(saveopticsdatabases(db).ok());
  EXPECT_EQ(coretest::readbytes(user + ".danneggiato"), damaged);
  EXPECT_NE(messages.find(user + ".danneggiato"), std::string::npos) << messages;
  Topticsdatabases again;
  ASSERT_TRUE(loadopticsdatabases(again, entry0).ok());
  ASSERT_EQ(again.lists[optics_telescopes].size(), 5u);
  EXPECT_EQ(again.lists[optics_telescopes][4].name, "Maksutov");
  // The next save writes over the sound file; the one kept aside stays.
  messages.clear();
  again.lists[optics_telescopes].pop_back();
  ASSERT_TRUE(saveopticsdatabases(again).ok());
  EXPECT_EQ(messages, "");
  EXPECT_EQ(coretest::readbytes(user + ".danneggiato"), damaged);
  EXPECT_FALSE(std::filesystem::exists(user + ".danneggiato2"));
  // Another damaged copy later does not take the first one's place.
  coretest::writebytes(user, damaged);
  ASSERT_FALSE(loadopticsdatabases(again, entry0).ok());
  ASSERT_TRUE(saveopticsdatabases(again).ok());
  EXPECT_EQ(coretest::readbytes(user + ".danneggiato2"), damaged);
}

// A count smaller than the records (3 for 10): every record is read, the file is told as damaged, and the save
// after it keeps the file aside and writes all ten records with their count.
TEST_F(OpticsFolders, ACountSmallerThanTheRecordsLosesNoRecord) {
  const Toptics entry0[opticskinds] = {{"", 1000, 100}, {"", 10, 50}, {"", 10, 50}};
  std::vector<Toptics> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({"Telescopio " + std::to_string(i), 100.0 * (i + 1), 0});
  const std::vector<std::uint8_t> undercounted = image(3, ten);
  const std::string user = makepath(platform::userdatafolder(), "dati\\telescop.dat");
  coretest::writebytes(user, undercounted);
  Topticsdatabases db;
  EXPECT_EQ(loadopticsdatabases(db, entry0).code, optics_extra);
  ASSERT_EQ(db.lists[optics_telescopes].size(), 11u);
  EXPECT_EQ(db.lists[optics_telescopes][10].name, "Telescopio 9");
  EXPECT_EQ(db.lists[optics_telescopes][10].first, 1000);
  EXPECT_NE(messages.find("Il file dati/telescop.dat dichiara meno voci di quante ne contiene: sono mostrate tutte"),
            std::string::npos)
      << messages;

  // "Aggiungi al database...": the file as it was goes aside, the new one holds the ten records and the new one.
  db.lists[optics_telescopes].push_back({"Telescopio A", 2000, 0});
  ASSERT_TRUE(saveopticsdatabases(db).ok());
  EXPECT_EQ(coretest::readbytes(user + ".danneggiato"), undercounted);
  std::vector<Toptics> eleven = ten;
  eleven.push_back({"Telescopio A", 2000, 0});
  EXPECT_EQ(coretest::readbytes(user), image(12, eleven));
  Topticsdatabases again;
  ASSERT_TRUE(loadopticsdatabases(again, entry0).ok());
  EXPECT_EQ(again.lists[optics_telescopes].size(), 12u);
}

TEST(OpticsLists, NewNamesGoInAlphabeticalOrderWithoutRegardToCase) {
  std::vector<Toptics> list = withentry0();
  for (const char* n : {"Alfa", "delta", "Gamma"}) list.push_back({n, 1, 0});
  struct Tcase {
    const char* name;
    int position;
    bool exists;
  } cases[] = {
      {"beta", 2, false}, {"ALFA", 1, true}, {"Zeta", 4, false}, {"aaa", 1, false}, {"Delta", 2, true},
      {"\xC8lite", 4, false},  // E grave sorts after the ASCII letters
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    bool exists = true;
    EXPECT_EQ(opticsinsertposition(list, c.name, &exists), c.position);
    EXPECT_EQ(exists, c.exists);
  }
}

TEST(FieldSizes, EyepiecesAndSensors) {
  double size = 0, size2 = 0;
  // 25 mm with 52 degrees on 1000 mm: a true field of 1.3 degrees, tan of its half.
  ASSERT_TRUE(eyepiecefield(1000, 25, 52, &size));
  EXPECT_NEAR(size, std::tan(0.65 * degree), 1e-15);
  // An apparent field of 200 degrees counts as 180: tan(90 * 10/1000 degrees).
  ASSERT_TRUE(eyepiecefield(1000, 10, 200, &size));
  EXPECT_NEAR(size, std::tan(0.9 * degree), 1e-15);
  EXPECT_EQ(eyepieceapparentfield(200), 180);
  EXPECT_EQ(eyepieceapparentfield(52), 52);
  // 36 x 24 mm on 500 mm.
  ASSERT_TRUE(sensorfield(500, 36, 24, &size, &size2));
  EXPECT_NEAR(size, 0.036, 1e-15);
  EXPECT_NEAR(size2, 0.024, 1e-15);
  // A focal length that is no positive number, or other values that are not, make no frame.
  for (double bad : {0.0, -1000.0, double(NAN), double(INFINITY)}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(eyepiecefield(bad, 25, 52, &size));
    EXPECT_FALSE(eyepiecefield(1000, bad, 52, &size));
    EXPECT_FALSE(eyepiecefield(1000, 25, bad, &size));
    EXPECT_FALSE(sensorfield(bad, 36, 24, &size, &size2));
    EXPECT_FALSE(sensorfield(500, bad, 24, &size, &size2));
  }
}

TEST(FieldSizes, ValuesAreShownWithoutTrailingZeros) {
  EXPECT_EQ(opticsvaluetext(1000), "1000");
  EXPECT_EQ(opticsvaluetext(6.3), "6.3");
  EXPECT_EQ(opticsvaluetext(0.5), "0.5");
  EXPECT_EQ(opticsvaluetext(10.25), "10.25");
  EXPECT_EQ(opticsvaluetext(0), "0");
}

}  // namespace
