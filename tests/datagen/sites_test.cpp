// The site file generator (datagen/sites/locationgen.cpp) on a small fixture: a city table in the layout of
// kstars-data's citydb.sqlite, a few GeoNames rows to check it against, a CLDR folder with the Italian names it
// needs, and the Italian message catalogue of the table's own program. The names and region tags it writes, and
// the elevations, are read back from "location.dat".
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;

void writetext(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A row of the city table: name, province, country, latitude and longitude texts, zone, elevation.
struct Tcityrow {
  const char* name;
  const char* province;
  const char* country;
  const char* latitude;
  const char* longitude;
  double zone, elevation;
};

// The rows of kstars-data's table for these cities (elevations as the table keeps them, single-precision).
const Tcityrow kCities[] = {
    {"Munich", "", "Germany", " 48\xC2\xB0 07' 59\"", " 11\xC2\xB0 34' 59\"", 1, 515.0},
    {"Cologne", "", "Germany", " 50\xC2\xB0 57' 00\"", " 6\xC2\xB0 58' 00\"", 1, 44.1599998},
    {"Moscow", "Central Region", "Russia", " 55\xC2\xB0 46' 00\"", " 37\xC2\xB0 40' 00\"", 3, 144.940002},
    {"Moscow", "Idaho", "USA", " 46\xC2\xB0 43' 59\"", "-117\xC2\xB0 00' 00\"", -7, 787.97998},
    {"Petersburg", "Alaska", "USA", " 56\xC2\xB0 48' 36\"", "-132\xC2\xB0 56' 59\"", -9, 19.1800003},
    {"Monticello", "Utah", "USA", " 37\xC2\xB0 55' 01\"", "-109\xC2\xB0 25' 01\"", -7, 2293.68994},
    {"Paris", "Paris", "France", " 48\xC2\xB0 52' 00\"", " 2\xC2\xB0 20' 00\"", 1, 35.0},
    {"Milan", "", "Italy", " 45\xC2\xB0 28' 59\"", " 9\xC2\xB0 11' 59\"", 1, 123.410004},
    {"St. Petersburg", "Florida", "USA", " 27\xC2\xB0 46' 15\"", "-82\xC2\xB0 40' 46\"", -5, 13.0},
    // A city the table puts in the state of a namesake: Monticello of Illinois as "Monticello, Indiana".
    {"Monticello", "Indiana", "USA", " 40\xC2\xB0 01' 40\"", "-88\xC2\xB0 34' 24\"", -6, 198.0},
    {"Sydney", "Nova Scotia", "Canada", " 46\xC2\xB0 08' 06\"", "-60\xC2\xB0 10' 59\"", -4, 20.0},
    {"Sydney", "New South Wales", "Australia", "-33\xC2\xB0 52' 04\"", " 151\xC2\xB0 12' 26\"", 10, 58.0},
    {"Meudon (observatory)", "Hauts-de-Seine", "France", " 48\xC2\xB0 48' 18\"", " 2\xC2\xB0 13' 51\"", 1, 162.0},
};

// The GeoNames rows that confirm them (19 tab-separated columns; name, ASCII name, alternate names, latitude,
// longitude, country code, first-order division, population, elevation).
std::string gazetteer() {
  const struct {
    const char *name, *latitude, *longitude, *country, *division, *population;
  } rows[] = {{"Munich", "48.13743", "11.57549", "DE", "02", "1260391"},
              {"Koeln", "50.93333", "6.95", "DE", "07", "963395"},
              {"Moscow", "55.75222", "37.61556", "RU", "48", "10381222"},
              {"Moscow", "46.73239", "-117.00017", "US", "ID", "25435"},
              {"Petersburg", "56.81250", "-132.95556", "US", "AK", "3200"},
              {"Monticello", "37.91700", "-109.41700", "US", "UT", "2069"},
              {"Paris", "48.85341", "2.3488", "FR", "11", "2138551"},
              {"Milan", "45.46427", "9.18951", "IT", "09", "1236837"},
              {"St. Petersburg", "27.77086", "-82.67927", "US", "FL", "258308"},
              {"Monticello", "40.02781", "-88.5734", "US", "IL", "5509"},
              {"Monticello", "40.74532", "-86.76473", "US", "IN", "5322"},
              {"Sydney", "46.1351", "-60.1831", "CA", "07", "105968"},
              {"Sydney", "-33.86785", "151.20732", "AU", "02", "5231147"},
              {"Meudon", "48.81381", "2.235", "FR", "11", "44652"}};
  std::string out;
  int id = 1;
  for (const auto& r : rows) {
    // The alternate names, Italian ones among them as GeoNames lists them.
    const std::map<std::string, std::string> more = {{"Koeln", "Cologne,Colonia,Koln"},
                                                     {"Munich", "Monaco di Baviera,Muenchen"},
                                                     {"Moscow", "Mosca,Moskva"}};
    const auto extra = more.find(r.name);
    const std::string alternates = extra == more.end() ? r.name : extra->second;
    out += std::to_string(id++) + "\t" + r.name + "\t" + r.name + "\t" + alternates + "\t" + r.latitude + "\t" +
           r.longitude + "\tP\tPPL\t" + r.country + "\t\t" + r.division + "\t\t\t\t" + r.population +
           "\t\t100\tEurope/Rome\t2020-01-01\n";
  }
  return out;
}

// The CLDR files the generator reads, with the entries that matter here: the exemplar cities of the time zones
// (America/Indiana/Petersburg is "Petersburg, Indiana", which names another Petersburg), the countries and the
// subdivisions.
void writecldr(const fs::path& common) {
  writetext(common / "main/it.xml",
            "<ldml>\n"
            "<territory type=\"DE\">Germania</territory>\n<territory type=\"RU\">Russia</territory>\n"
            "<territory type=\"US\">Stati Uniti</territory>\n<territory type=\"FR\">Francia</territory>\n"
            "<territory type=\"IT\">Italia</territory>\n<territory type=\"CA\">Canada</territory>\n"
            "<territory type=\"AU\">Australia</territory>\n"
            "<zone type=\"Europe/Paris\">\n<exemplarCity>Parigi</exemplarCity>\n</zone>\n"
            "<zone type=\"Europe/Moscow\">\n<exemplarCity>Mosca</exemplarCity>\n</zone>\n"
            "<zone type=\"America/Indiana/Petersburg\">\n<exemplarCity>Petersburg, Indiana</exemplarCity>\n</zone>\n"
            "<zone type=\"America/Kentucky/Monticello\">\n<exemplarCity>Monticello, Kentucky</exemplarCity>\n"
            "</zone>\n</ldml>\n");
  writetext(common / "bcp47/timezone.xml",
            "<ldmlBCP47>\n"
            "<type name=\"frpar\" description=\"Paris, France\" alias=\"Europe/Paris\"/>\n"
            "<type name=\"rumow\" description=\"Moscow, Russia\" alias=\"Europe/Moscow W-SU\"/>\n"
            "<type name=\"uspet\" description=\"Petersburg, Indiana, United States\" "
            "alias=\"America/Indiana/Petersburg\"/>\n"
            "<type name=\"usmoc\" description=\"Monticello, Kentucky, United States\" "
            "alias=\"America/Kentucky/Monticello\"/>\n</ldmlBCP47>\n");
  writetext(common / "subdivisions/en.xml",
            "<ldml>\n<subdivision type=\"usak\">Alaska</subdivision>\n<subdivision type=\"usid\">Idaho</subdivision>\n"
            "<subdivision type=\"usut\">Utah</subdivision>\n<subdivision type=\"itmi\">Milan</subdivision>\n"
            "<subdivision type=\"usil\">Illinois</subdivision>\n<subdivision type=\"usin\">Indiana</subdivision>\n"
            "<subdivision type=\"cans\">Nova Scotia</subdivision>\n<subdivision type=\"fr75\">Paris</subdivision>\n"
            "</ldml>\n");
  writetext(common / "subdivisions/it.xml",
            "<ldml>\n<subdivision type=\"usak\">Alaska</subdivision>\n<subdivision type=\"usid\">Idaho</subdivision>\n"
            "<subdivision type=\"usut\">Utah</subdivision>\n"
            "<subdivision type=\"itmi\">citt\xC3\xA0 metropolitana di Milano</subdivision>\n"
            "<subdivision type=\"usil\">Illinois</subdivision>\n<subdivision type=\"usin\">Indiana</subdivision>\n"
            "<subdivision type=\"cans\">Nuova Scozia</subdivision>\n<subdivision type=\"fr75\">Parigi</subdivision>\n"
            "</ldml>\n");
}

// A GNU message catalogue (little-endian) of (context\x04source, translation) pairs, sorted as gettext sorts them.
std::string messagecatalogue(std::map<std::string, std::string> messages) {
  messages.emplace("", "Content-Type: text/plain; charset=UTF-8\n");  // the header entry
  const std::uint32_t count = static_cast<std::uint32_t>(messages.size());
  std::string head, tables, texts;
  const auto word = [](std::string& to, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) to.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const std::uint32_t sources = 28, translations = sources + 8 * count, start = translations + 8 * count;
  word(head, 0x950412deu), word(head, 0), word(head, count), word(head, sources), word(head, translations);
  word(head, 0), word(head, start);
  std::string sourcetable, translationtable;
  for (const auto& [source, translation] : messages) {
    word(sourcetable, static_cast<std::uint32_t>(source.size()));
    word(sourcetable, start + static_cast<std::uint32_t>(texts.size()));
    texts += source + '\0';
  }
  for (const auto& [source, translation] : messages) {
    word(translationtable, static_cast<std::uint32_t>(translation.size()));
    word(translationtable, start + static_cast<std::uint32_t>(texts.size()));
    texts += translation + '\0';
  }
  return head + sourcetable + translationtable + texts;
}

// The catalogue's entries for the fixture: the cities and regions of the table's own rows.
std::map<std::string, std::string> kstarsmessages() {
  return {{"City in Germany\x04Munich", "Monaco di Baviera"},
          {"City in Germany\x04" "Cologne", "Colonia"},
          {"City in Central Region Russia\x04Moscow", "Mosca"},
          {"City in Idaho USA\x04Moscow", "Moscow"},
          {"City in Alaska USA\x04Petersburg", "Petersburg"},
          {"Region/state in Russia\x04" "Central Region", "Regione Centrale"},
          {"Region/state in USA\x04" "Alaska", "Alaska"},
          {"Country name\x04Germany", "Germania"},
          {"City in Florida USA\x04St. Petersburg", "San Pietroburgo"}};
}

void writecities(const fs::path& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE city (id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Province TEXT, "
                         "Country TEXT, Latitude TEXT, Longitude TEXT, TZ REAL, TZRule TEXT, Elevation REAL NOT NULL "
                         "DEFAULT -10)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "INSERT INTO city (Name, Province, Country, Latitude, Longitude, TZ, TZRule, Elevation) "
                               "VALUES (?, ?, ?, ?, ?, ?, '--', ?)",
                               -1, &insert, nullptr),
            SQLITE_OK);
  for (const Tcityrow& c : kCities) {
    sqlite3_reset(insert);
    sqlite3_bind_text(insert, 1, c.name, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, c.province, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, c.country, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, c.latitude, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, c.longitude, -1, SQLITE_STATIC);
    sqlite3_bind_double(insert, 6, c.zone);
    sqlite3_bind_double(insert, 7, static_cast<float>(c.elevation));  // stored as the table stores them
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

// The sites of a "location.dat" in the file's order: name (Windows-1252) and height in metres.
std::vector<std::pair<std::string, double>> readsitelist(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::pair<std::string, double>> out;
  std::size_t at = 4;
  while (at < b.size()) {
    const std::size_t end = b.find('\0', at);
    if (end == std::string::npos || end + 1 + 28 > b.size()) break;
    double height = 0;
    std::memcpy(&height, b.data() + end + 1 + 16, 8);  // little-endian doubles on the machines we build on
    out.emplace_back(b.substr(at, end - at), height);
    at = end + 1 + 28;
  }
  return out;
}

// The same by name.
std::map<std::string, double> readsites(const fs::path& path) {
  const auto list = readsitelist(path);
  return {list.begin(), list.end()};
}

class SiteGenerator : public ::testing::Test {
 protected:
  void SetUp() override {
    root = coretest::freshfolder("sitegenerator", {});
    writecities(root / "citydb.sqlite");
    writetext(root / "cities500.txt", gazetteer());
    writetext(root / "countries.txt", "Germany|DE\nRussia|RU\nUSA|US\nFrance|FR\nItaly|IT\nCanada|CA\nAustralia|AU\n");
    writetext(root / "observatories.txt", "Milano - Osservatorio di Brera [Italia] | 45.4697 | 9.1997 | 128 | 1\n");
    writecldr(root / "common");
    writetext(root / "kstars.mo", messagecatalogue(kstarsmessages()));
  }
  void TearDown() override { fs::remove_all(root); }
  // Runs the generator with the catalogue given or "-"; its exit status.
  int run(const std::string& catalogue) {
    const std::string line = "cd '" + root.string() + "' && ASAN_OPTIONS=detect_leaks=0 " + QUILMAR_LOCATIONGEN +
                             " citydb.sqlite cities500.txt countries.txt observatories.txt location.dat common " +
                             catalogue + " >output.txt 2>&1";
    const int status = std::system(line.c_str());
    return status == -1 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
  }
  std::string output() const {
    std::ifstream in(root / "output.txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::path root;
};

// The names the location search finds: the Italian names the table program's own catalogue gives its rows
// ("Monaco di Baviera", "Colonia") where GeoNames knows them for the place (not "San Pietroburgo" for the city of
// Florida), else the CLDR's ("Parigi", "Milano"); region tags that are true and in one language: no state of
// another place from a time zone's name ("Petersburg, Indiana, Alaska"), the region of Moscow in Italian.
TEST_F(SiteGenerator, ItalianNamesAndTrueRegionTags) {
  ASSERT_EQ(run("kstars.mo"), 0) << output();
  const std::map<std::string, double> sites = readsites(root / "location.dat");
  for (const char* name : {"Monaco di Baviera [Germania]", "Colonia [Germania]", "Mosca, Regione Centrale [Russia]",
                           "Moscow, Idaho [Stati Uniti]", "Petersburg, Alaska [Stati Uniti]",
                           "Monticello, Utah [Stati Uniti]", "Parigi [Francia]", "Milano [Italia]",
                           "St. Petersburg, Florida [Stati Uniti]",
                           "Milano - Osservatorio di Brera [Italia]"})
    EXPECT_EQ(sites.count(name), 1u) << name << "\n" << output();
  for (const auto& [name, height] : sites) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name.find("Indiana"), std::string::npos);
    EXPECT_EQ(name.find("Kentucky"), std::string::npos);
    EXPECT_EQ(name.find("Central Region"), std::string::npos);
  }
  // Without the catalogue the CLDR's names stay, still without another place's state.
  ASSERT_EQ(run("-"), 0) << output();
  const std::map<std::string, double> plain = readsites(root / "location.dat");
  for (const char* name : {"Munich [Germania]", "Mosca, Central Region [Russia]", "Petersburg, Alaska [Stati Uniti]",
                           "Monticello, Utah [Stati Uniti]"})
    EXPECT_EQ(plain.count(name), 1u) << name << "\n" << output();
}

// The states and provinces of the United States and Canada are those of the GeoNames places the check found (the
// table's "Monticello, Indiana" lies in Illinois); a province that repeats its city's name is left out; a row the
// table calls "(observatory)" is named as the other observatories are; of the places of one name the most
// populous comes first, so that typing "Sydney" in the site list finds the city of Australia.
TEST_F(SiteGenerator, TrueStatesNoRepeatsAndTheLargestPlaceOfANameFirst) {
  ASSERT_EQ(run("kstars.mo"), 0) << output();
  std::vector<std::string> names;
  for (const auto& [name, height] : readsitelist(root / "location.dat")) names.push_back(name);
  const auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  const long none = static_cast<long>(names.size());
  for (const char* name : {"Monticello, Illinois [Stati Uniti]", "Parigi [Francia]", "Meudon - Osservatorio [Francia]",
                           "Sydney, New South Wales [Australia]", "Sydney, Nuova Scozia [Canada]"})
    EXPECT_NE(at(name), none) << name << "\n" << output();
  for (const char* name : {"Monticello, Indiana [Stati Uniti]", "Parigi, Parigi [Francia]", "Meudon (observatory) [Francia]"})
    EXPECT_EQ(at(name), none) << name;
  const struct {
    const char *first, *then;
  } orders[] = {{"Sydney, New South Wales [Australia]", "Sydney, Nuova Scozia [Canada]"},   // 5.2 million, 106 000
                {"Monticello, Illinois [Stati Uniti]", "Monticello, Utah [Stati Uniti]"},  // 5509, 2069
                {"Milano [Italia]", "Milano - Osservatorio di Brera [Italia]"},
                {"Monticello, Utah [Stati Uniti]", "Mosca, Regione Centrale [Russia]"}};
  for (const auto& o : orders) EXPECT_LT(at(o.first), at(o.then)) << o.first << " before " << o.then;
}

// The table keeps its elevations as single-precision numbers (123.410004 for 123.41 m): the site file has them
// to the centimetre, so that the dialogs and the printed legend show 123.41 m.
TEST_F(SiteGenerator, ElevationsToTheCentimetre) {
  ASSERT_EQ(run("kstars.mo"), 0) << output();
  const std::map<std::string, double> sites = readsites(root / "location.dat");
  const struct {
    const char* name;
    double metres;
  } cases[] = {{"Milano [Italia]", 123.41}, {"Colonia [Germania]", 44.16}, {"Mosca, Regione Centrale [Russia]", 144.94},
               {"Monaco di Baviera [Germania]", 515.0}, {"Monticello, Utah [Stati Uniti]", 2293.69}};
  for (const auto& c : cases) {
    const auto it = sites.find(c.name);
    ASSERT_NE(it, sites.end()) << c.name;
    EXPECT_EQ(it->second, c.metres) << c.name;  // exactly the double of the decimal
  }
}

// A file that is not a message catalogue ends the generator with a message, not with a site file without names.
TEST_F(SiteGenerator, ADamagedCatalogueIsRefused) {
  std::string bytes = messagecatalogue(kstarsmessages());
  struct Tcase {
    const char* name;
    std::string image;
  } const cases[] = {{"no magic", std::string(bytes).replace(0, 4, "abcd")},
                     {"cut short", bytes.substr(0, 40)},
                     {"empty", ""}};
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    writetext(root / "damaged.mo", c.image);
    EXPECT_EQ(run("damaged.mo"), 1) << output();
    EXPECT_NE(output().find("damaged.mo"), std::string::npos) << output();
  }
}

}  // namespace
