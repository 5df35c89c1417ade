// The Italian names of the translation catalogues: the compiled Qt translation files read without Qt, damaged
// files refused, and the rules that put the Italian names in front of the catalogue's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "datagen/skydata/skybuilder.h"
#include "datagen/skydata/translations.h"
#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;

// A translation file built field by field in the layout datagen/skydata/translations.h describes.
struct Tqmfile {
  std::vector<std::uint8_t> messages;

  static void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  Tqmfile& field(std::uint8_t tag, const std::string& bytes) {
    messages.push_back(tag);
    put32(messages, static_cast<std::uint32_t>(bytes.size()));
    messages.insert(messages.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A translation in UTF-16 big-endian from code units.
  Tqmfile& translation(const std::u16string& text) {
    std::string bytes;
    for (char16_t u : text) bytes += static_cast<char>(u >> 8), bytes += static_cast<char>(u & 0xFF);
    return field(3, bytes);
  }
  Tqmfile& end() {
    messages.push_back(1);
    return *this;
  }
  // One whole message: source, comment (none when empty), translation.
  Tqmfile& message(const std::string& source, const std::string& comment, const std::u16string& text) {
    translation(text).field(6, source).field(7, "");
    if (!comment.empty()) field(8, comment);
    return end();
  }
  std::vector<std::uint8_t> image() const {
    std::vector<std::uint8_t> out = {0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
                                     0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD};
    out.push_back(0x42);  // hashes: not read
    put32(out, 8);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(i));
    out.push_back(0x69);
    put32(out, static_cast<std::uint32_t>(messages.size()));
    out.insert(out.end(), messages.begin(), messages.end());
    out.push_back(0x88);  // plural rules: not read
    put32(out, 1);
    out.push_back(0);
    return out;
  }
};

Ttranslations decoded(const std::vector<std::uint8_t>& image) {
  Ttranslations t;
  std::string error;
  EXPECT_EQ(decodetranslations(image.data(), image.size(), t, error), 0) << error;
  return t;
}

TEST(TranslationFile, MessagesWithoutACommentByTheirSourceText) {
  Tqmfile qm;
  qm.message("Sirius", "", u"Sirio");
  qm.message("Orion", "asterism", u"Asterismo");  // a homonym of another kind: not a name of the sky
  qm.message("Orion", "", u"Orione");
  qm.message("Orion", "", u"Orione bis");         // the first of two messages stays
  qm.message("Vega", "", u"Vega");
  // "Citt\u00e0 \U0001D400": a letter with an accent and one outside the basic plane (a surrogate pair).
  qm.message("Town", "", u"Citt\u00e0 \U0001D400");
  // A plural message (two translations: the first), an obsolete field and the old 16-bit source text.
  qm.translation(u"Stella").translation(u"Stelle").field(2, "xx").field(6, "Star").end();
  qm.messages.push_back(5), Tqmfile::put32(qm.messages, 0), qm.field(6, "Old").translation(u"Vecchio").end();
  // A message whose translation is missing (0xFFFFFFFF).
  qm.messages.push_back(3), Tqmfile::put32(qm.messages, 0xFFFFFFFFu), qm.field(6, "Untranslated").end();
  const Ttranslations t = decoded(qm.image());
  const std::map<std::string, std::string> want = {{"Sirius", "Sirio"}, {"Orion", "Orione"}, {"Vega", "Vega"},
                                                   {"Town", "Citt\xC3\xA0 \xF0\x9D\x90\x80"},
                                                   {"Star", "Stella"}, {"Old", "Vecchio"}};
  const std::map<std::string, std::string> got(t.names.begin(), t.names.end());
  EXPECT_EQ(got, want);
}

TEST(TranslationFile, DamagedFilesAreRefused) {
  const auto good = [] {
    Tqmfile qm;
    qm.message("Sirius", "", u"Sirio");
    return qm;
  };
  struct Tcase {
    const char* what;
    std::function<std::vector<std::uint8_t>()> image;
  } const cases[] = {
      {"no signature", [&] { auto i = good().image(); i[3] ^= 1; return i; }},
      {"empty", [] { return std::vector<std::uint8_t>{}; }},
      {"cut inside the messages", [&] { auto i = good().image(); i.resize(16 + 5 + 8 + 5 + 10); return i; }},
      {"a section header cut short", [&] { auto i = good().image(); i.resize(i.size() - 4); return i; }},
      {"no message section",
       [] {
         auto i = Tqmfile{}.image();
         i[16 + 5 + 8] = 0x2F;  // the messages become contexts
         return i;
       }},
      {"an unknown field", [] { Tqmfile qm; qm.field(0x0A, "x").end(); return qm.image(); }},
      {"a field past its section",
       [] {
         Tqmfile qm;
         qm.messages = {6, 0, 0, 0, 200, 'a', 1};
         return qm.image();
       }},
      {"a translation of odd length", [] { Tqmfile qm; qm.field(3, "abc").field(6, "A").end(); return qm.image(); }},
      {"the last message without its end", [] { Tqmfile qm; qm.translation(u"Sirio").field(6, "Sirius"); return qm.image(); }},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> image = c.image();
    Ttranslations t;
    t.names["stale"] = "x";
    std::string error;
    EXPECT_EQ(decodetranslations(image.data(), image.size(), t, error), -1);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(t.names.empty());
  }
  // A file that is not there names itself.
  Ttranslations t;
  std::string error;
  EXPECT_EQ(readtranslations("/nonexistent/it.qm", t, error), -1);
  EXPECT_NE(error.find("/nonexistent/it.qm"), std::string::npos) << error;
}

TEST(TranslationFile, TheFirstCatalogueThatTranslatesANameGivesIt) {
  Ttranslations sky, program;
  sky.names = {{"Sirius", "Sirio"}, {"Vega", "Vega"}, {"Blank", " "}};
  program.names = {{"Sirius", "Sirio B"}, {"Vega", "Vega B"}, {"Moon", "Luna"}};
  const std::vector<const Ttranslations*> both = {&sky, &program};
  EXPECT_EQ(translatedname(both, "Sirius"), "Sirio");
  EXPECT_EQ(translatedname(both, "Vega"), "");   // the name itself: nothing to add, and no other catalogue asked
  EXPECT_EQ(translatedname(both, "Blank"), "");  // a blank translation
  EXPECT_EQ(translatedname(both, "Moon"), "Luna");
  EXPECT_EQ(translatedname(both, "Deneb"), "");
}

TEST(ItalianNames, StarsGetTheirItalianNameUnlessAnotherStarHasIt) {
  Ttranslations t;
  t.names = {{"Sirius", "Sirio"}, {"Polaris", "Stella Polare"}, {"Alpha", "Beta"}, {"Gamma", "Sirio"},
             {"Vega", "Vega"}};
  Tstarnames names;
  for (const char* n : {"Sirius", "Polaris", "Alpha", "Beta", "Gamma", "Vega"}) names.names.push_back({0, n, true, {}});
  const Tstarnames out = italianstarnames(names, {&t});
  const char* const want[] = {"Sirio", "Stella Polare", "", "", "", ""};  // "Beta" is a star's; "Sirio" given
  ASSERT_EQ(out.names.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(out.names[i].italian, want[i]) << out.names[i].name;
    EXPECT_EQ(out.names[i].name, names.names[i].name);
  }
}

TEST(ItalianNames, DeepSkyObjectsListTheirItalianNamesFirst) {
  Ttranslations t;
  t.names = {{"Andromeda Galaxy", "Galassia di Andromeda"}, {"Andromeda Nebula", "Nebulosa di Andromeda"},
             {"Great Nebula", "Galassia di Andromeda"}, {"Spaghetti Nebula", "Simeis 147"}, {"Same", "Same"},
             {"Skull and Crossbones Nebula", "Skull Nebula"}, {"Cartwheel Galaxy", "Galassia Ruota di Carro"},
             {"Cartwheel Ring Galaxy", "Galassia  Ruota di Carro "}};
  // Every name of the list: "Skull Nebula" names another object (NGC 246; the catalogue gives it as the Italian
  // of NGC 2467's "Skull and Crossbones Nebula").
  const std::unordered_set<std::string> all = {"Andromeda Galaxy", "Andromeda Nebula", "Great Nebula",
                                               "Spaghetti Nebula", "Simeis 147", "Same", "Untranslated",
                                               "Skull Nebula", "Skull and Crossbones Nebula", "Cartwheel Galaxy",
                                               "Cartwheel Ring Galaxy"};
  struct Tcase {
    std::vector<std::string> names, want;
  } const cases[] = {
      {{"Andromeda Galaxy", "Andromeda Nebula"},
       {"Galassia di Andromeda", "Nebulosa di Andromeda", "Andromeda Galaxy", "Andromeda Nebula"}},
      {{"Andromeda Galaxy", "Great Nebula"}, {"Galassia di Andromeda", "Andromeda Galaxy", "Great Nebula"}},
      {{"Spaghetti Nebula", "Simeis 147"}, {"Simeis 147", "Spaghetti Nebula"}},  // its own other name, in front
      {{"Skull and Crossbones Nebula"}, {"Skull and Crossbones Nebula"}},       // another object's name: left out
      {{"Same", "Untranslated"}, {"Same", "Untranslated"}},
      // Two translations that differ only in their blanks are one name.
      {{"Cartwheel Galaxy", "Cartwheel Ring Galaxy"},
       {"Galassia Ruota di Carro", "Cartwheel Galaxy", "Cartwheel Ring Galaxy"}},
      {{}, {}},
  };
  for (const Tcase& c : cases) EXPECT_EQ(italiannames(c.names, {&t}, all), c.want);
}

// The words the Italian catalogues misspell are spelt right, as whole words only.
TEST(ItalianNames, MisspeltWordsAreSpeltRight) {
  Ttranslations t;
  t.names = {{"Wild Duck Cluster", "Amasso dell'Anitra Selvatica"}, {"Tarantula Nebula", "Nebulosa Taratola"},
             {"Double Cluster", "Doppio  Amasso"}, {"Amassoma", "Amassoma"}, {"Town", "Amassoma"}};
  struct Tcase {
    const char *english, *want;
  } const cases[] = {{"Wild Duck Cluster", "Ammasso dell'Anitra Selvatica"},
                     {"Tarantula Nebula", "Nebulosa Tarantola"},
                     {"Double Cluster", "Doppio Ammasso"},
                     {"Amassoma", ""},
                     {"Town", "Amassoma"}};
  for (const Tcase& c : cases) EXPECT_EQ(translatedname({&t}, c.english), c.want) << c.english;
}

// A translation holding a tab or another control character is damaged: it is not taken (the next catalogue is
// asked), so that the object's sound Italian name comes first. The sky package's catalogue translates M 37's
// "January Salt-and-Pepper Cluster" as "Ammasso \t January Salt-and-Pepper" and its "Auriga Salt and Pepper
// Cluster" as "Ammasso Sale e Pepe dell'Auriga".
TEST(ItalianNames, TranslationsWithControlCharactersAreNotTaken) {
  Ttranslations sky, program;
  sky.names = {{"January Salt-and-Pepper Cluster", "Ammasso \t January Salt-and-Pepper"},
               {"Auriga Salt and Pepper Cluster", "Ammasso Sale e Pepe dell'Auriga"},
               {"Line", "Prima\nseconda"}, {"Bell", "Campana\x07"}, {"Delete", "Cancella\x7F"}};
  program.names = {{"Line", "Riga"}};
  const std::vector<const Ttranslations*> both = {&sky, &program};
  struct Tcase {
    const char* english;
    const char* want;
  } const cases[] = {{"January Salt-and-Pepper Cluster", ""},
                     {"Auriga Salt and Pepper Cluster", "Ammasso Sale e Pepe dell'Auriga"},
                     {"Line", "Riga"},
                     {"Bell", ""},
                     {"Delete", ""}};
  for (const Tcase& c : cases) EXPECT_EQ(translatedname(both, c.english), c.want) << c.english;
  const std::vector<std::string> m37 = {"January Salt-and-Pepper Cluster", "Auriga Salt and Pepper Cluster"};
  const std::unordered_set<std::string> all(m37.begin(), m37.end());
  const std::vector<std::string> want = {"Ammasso Sale e Pepe dell'Auriga", "January Salt-and-Pepper Cluster",
                                         "Auriga Salt and Pepper Cluster"};
  EXPECT_EQ(italiannames(m37, both, all), want);
}

// The catalogues the sky build fetched, read whole: the names of the chart are there.
TEST(TranslationFile, TheSkyPackagesItalianCatalogues) {
  std::ifstream list(fs::path(QUILMAR_BIN_DIR) / "dati/skydata-sources.txt");
  std::string key, stars;
  list >> key >> stars;
  if (stars.empty()) QUILMAR_SKIP_UNLESS_DATA_REQUIRED("the sky data sources were not fetched");
  const std::string sky = fs::path(stars).parent_path().parent_path().parent_path().string() + "/";
  Ttranslations names, program;
  std::string error;
  ASSERT_EQ(readtranslations(sky + namecataloguefiles[0], names, error), 0) << error;
  ASSERT_EQ(readtranslations(sky + namecataloguefiles[1], program, error), 0) << error;
  EXPECT_GT(names.names.size(), 5000u);
  EXPECT_GT(program.names.size(), 3000u);
  const std::vector<const Ttranslations*> both = {&names, &program};
  for (const auto& [english, italian] : std::vector<std::pair<const char*, const char*>>{
           {"Sirius", "Sirio"}, {"Arcturus", "Arturo"}, {"Procyon", "Procione"}, {"Polaris", "Stella Polare"},
           {"Orion", "Orione"}, {"Andromeda Galaxy", "Galassia di Andromeda"}, {"Barnard's Star", "Stella di Barnard"},
           {"Pleiades", "Pleiadi"}})
    EXPECT_EQ(translatedname(both, english), italian) << english;
}

}  // namespace
