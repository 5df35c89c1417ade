// Content of the UI string table: telling texts across the id ranges, the texts with embedded bytes, the
// constellation rows, and the well-formedness of the resource text itself.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/base/uistrings.h"
#include "platform/platform.h"

namespace {

const char* ui(int id) { return uistring(uitextofid(id)); }

// Expected texts as Windows-1252 bytes (accents written as escapes so that a mis-encoded source file
// cannot hide a fault).
struct Case {
  int id;
  const char* text;
};

TEST(UiStringsContent, TellingTextsAcrossTheRanges) {
  const Case cases[] = {
      {40206, "Errore durante il caricamento della tabella dei colori"},  // message
      {40211, "CD richiesto"},                                              // caption
      {42367, "Attenzione"},                                                // caption of a Yes/No question
      {41892, "File JPEG|*.jpg;*.jpeg|File BMP|*.bmp|File TGA|*.tga|File PNG|*.png|"},  // filter list
      {40215, "File .TGA|*.tga|"},
      {40402, "Errore nel caricamento %s %d"},                // printf format
      {42330, "%d oggetti letti\n%d oggetti importati"},      // \n escape
      {40593, "Classificazione\t\t%s\n"},                     // \t escapes
      {43151, "\r\nda: %s"},                                  // \r escape
      {40592, "Luminosit\xe0 superficiale\t%.2f mag./\"^2\n"},  // embedded double quote
      {40510, "Testo: \""},
      {40515, "\" "},
      {41840, "Esegui dalla &diapositiva..."},  // accelerator
      {42550, "HIP "},                          // trailing blanks
      {40280, "   versione "},
      {40220, "dist. %3d'     Mv %5.2f     "},
      {40081,
       "Il planetario \xe8 configurato per rimanere puntato su un oggetto.\n"
       "Vuoi cambiare ugualmente la direzione di puntamento?"},  // accent in Windows-1252
      {42351,
       "Il numero di oggetti importati ha raggiunto 20000. Poich\xe9 il programma non pu\xf2 gestire un numero "
       "di oggetti maggiore, la lettura verr\xe0 interrotta."},
      {40660, "Fotometria Tycho:\tB (T) %.3f \xb1 %.3f\n"},  // plus-minus sign
      {40190, "0\xb0"},                                         // degree sign
      {41580, "Luned\xec"},
      {40700, "alfa"},  // Greek letters
      {40707, "theta"},
      {40713, "csi"},
      {40719, "ipsilon"},
      {40720, "fi"},
      {40723, "omega"},
      {40750, "alfa"},
      {40773, "omega"},
      {40950, "a"},
      {40975, "z"},
      {41450, "A"},
      {41475, "Z"},
      {41001, "Andromeda"},  // constellations
      {41002, "Macchina pneumatica"},
      {41122, "Chamaeleon"},  // the IAU spelling
      {41222, "Chamaeleontis"},
      {41213, "Canum Venaticorum"},
      {41109, "Bo\xf6tes"},
      {41188, "Vulpecula"},
      {41366, "Psc"},
      {41367, "PsA"},
      {41383, "UMa"},
      {42601, "in "},  // preposition before the Italian name of constellation 1
      {40900, "Asterismo"},  // deep-sky types
      {40902, "Ammasso con nebulosit\xe0"},
      {40924, "Stella"},
      {40925, "Gruppo di stelle"},
      {42000, "Sole"},  // body names
      {42011, "B"},
      {42033, "Nereide"},
      {42400, "Senza nome"},
      {43105, "Inserire una longitudine compresa tra 0 e 359"},
      {43261, "VI"},
  };
  for (const Case& c : cases) EXPECT_STREQ(ui(c.id), c.text) << "id " << c.id;
}

TEST(UiStringsContent, IdsReferencedWithoutATextStayEmpty) {
  for (int id = 42801; id <= 42831; ++id) EXPECT_STREQ(ui(id), "") << "id " << id;  // day suffixes
  EXPECT_STREQ(ui(41000), "");  // "no constellation"
  EXPECT_STREQ(ui(41506), "");  // base of the month abbreviations
}

// The filter texts separate description and pattern with '|'; the filter form is the NUL-separated list
// that a file dialog takes, ended by an empty text.
TEST(UiStringsContent, FilterTextsBecomeNulSeparatedLists) {
  const char* list = uistringfilter(uitextofid(41892));
  std::vector<std::string> parts;
  for (const char* p = list; *p != '\0' && parts.size() < 20; p += std::strlen(p) + 1) parts.emplace_back(p);
  const std::vector<std::string> expected = {"File JPEG", "*.jpg;*.jpeg", "File BMP", "*.bmp",
                                             "File TGA",  "*.tga",        "File PNG", "*.png"};
  EXPECT_EQ(parts, expected);

  const char* tga = uistringfilter(uitextofid(40215));
  EXPECT_EQ(std::string(tga, 17), std::string("File .TGA\0*.tga\0\0", 17));
  EXPECT_STREQ(ui(40215), "File .TGA|*.tga|");  // the shared text keeps its separators
}

// Each deep-sky type group is "name", NUL, the type numbers of the group, 0xFF. Every type except 17
// belongs to exactly one group.
TEST(UiStringsContent, DeepSkyTypeGroupsCarryTheirTypeBytes) {
  const char* names[14] = {"Nebulose",           "Ammassi con nebulosit\xe0", "Ammassi aperti",
                           "Ammassi globulari",  "Galassie",                  "Nebulose planetarie",
                           "Nebulose oscure",    "Ammassi di galassie",       "Resti di supernova",
                           "Quasar",             "Asterismi",                 "Stelle singole",
                           "Gruppi di stelle",   "Incerti"};
  const std::vector<int> expected[14] = {{1, 7, 11, 18}, {2, 9, 10}, {15, 13, 20}, {6, 8, 12, 19}, {5},  {16}, {3},
                                         {4},            {21},       {22},         {0},            {24}, {25}, {23, 14}};
  std::multiset<int> seen;
  for (int g = 0; g < 14; ++g) {
    const char* text = ui(42500 + g);
    EXPECT_STREQ(text, names[g]);
    std::vector<int> types;
    const auto* p = reinterpret_cast<const unsigned char*>(text + std::strlen(text) + 1);
    for (int n = 0; n < 27 && *p != 0xFF; ++n, ++p) types.push_back(*p);
    EXPECT_EQ(*p, 0xFF) << "group " << g << " is not ended by 0xFF";
    EXPECT_EQ(types, expected[g]) << "group " << g;
    seen.insert(types.begin(), types.end());
  }
  for (int type = 0; type < 26; ++type) EXPECT_EQ(seen.count(type), type == 17 ? 0u : 1u) << "type " << type;
}

// The 88 rows are in the alphabetical order of the Latin names, and every row has its four texts.
TEST(UiStringsContent, ConstellationRowsAreCompleteAndInLatinOrder) {
  for (int k = 0; k < 88; ++k) {
    EXPECT_STRNE(ui(41001 + k), "") << "Italian name " << k;
    EXPECT_STRNE(ui(41201 + k), "") << "genitive " << k;
    EXPECT_EQ(std::strlen(ui(41301 + k)), 3u) << "abbreviation " << k;
    EXPECT_STRNE(ui(42601 + k), "") << "preposition " << k;
    if (k > 0) {
      EXPECT_LT(std::strcmp(ui(41100 + k), ui(41101 + k)), 0) << "Latin names " << k - 1 << ", " << k;
    }
  }
  EXPECT_STREQ(ui(41089), "");
  EXPECT_STREQ(ui(41189), "");
  EXPECT_STREQ(ui(41289), "");
  EXPECT_STREQ(ui(41389), "");
}

// The resource text itself: "id<TAB>text" lines in ascending id order, only known escapes, and every
// text survives the conversion to Windows-1252 (nothing turned into '?', no malformed UTF-8).
TEST(UiStringsContent, ResourceLinesAreWellFormedAndLossless) {
  std::ifstream in(QUILMAR_SOURCE_DIR "/core/base/uistrings.txt", std::ios::binary);
  ASSERT_TRUE(in);
  std::string line;
  int previous = 39999;
  int count = 0;
  std::string last;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    char* stop = nullptr;
    const long id = std::strtol(line.c_str(), &stop, 10);
    ASSERT_EQ(stop, line.c_str() + tab) << line;
    EXPECT_GT(id, previous) << "ids out of order or repeated at " << line;
    EXPECT_LE(id, 43999);
    previous = static_cast<int>(id);
    const std::string text = line.substr(tab + 1);
    last = text;
    ++count;

    EXPECT_EQ(platform::cp1252toutf8(platform::utf8tocp1252(text)), text) << "not lossless in Windows-1252: " << id;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      EXPECT_GE(c, 0x20) << "raw control character in " << id;
      if (c != '\\') continue;
      ASSERT_LT(i + 1, text.size()) << "dangling backslash in " << id;
      const char e = text[++i];
      if (e == 'x') {
        EXPECT_TRUE(i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                    std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            << "bad \\x escape in " << id;
        i += 2;
      } else {
        EXPECT_NE(std::strchr("ntr\\", e), nullptr) << "unknown escape \\" << e << " in " << id;
      }
    }
    if (id < 43999) {
      EXPECT_STRNE(ui(static_cast<int>(id)), "") << "line not loaded: " << id;
    }
  }
  EXPECT_EQ(previous, 43999);
  EXPECT_EQ(last, "EndEndEndEnd");
  EXPECT_GT(count, 1500);
}

}  // namespace
