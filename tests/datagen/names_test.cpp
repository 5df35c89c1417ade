// The names the generator writes: one proper name per star, a deep-sky name shared by several objects kept
// by one of them, and names in Windows-1252 with the letters it lacks as Latin letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datagen/skydata/skybuilder.h"
#include "datagen/skydata/textfiles.h"
#include "datagen/transliterate.h"

namespace {

// Rows as the western sky culture's star_names.fab gives them (file order), with their references.
Tstarlabel row(std::int32_t hip, const char* name, std::vector<int> references) {
  return {hip, name, std::move(references)};
}

std::string nameof(const Tstarnames& n, std::int32_t hip) {
  for (const Tstarname& s : n.names)
    if (s.hip == hip) return s.name;
  return "(none)";
}

TEST(StarNames, OneNamePerStarFromTheIauElseFromKunitzschAndSmart) {
  // Rows of the package's file (HIP, name, references).
  const std::vector<Tstarlabel> rows = {
      row(32349, "Sirius", {1, 2, 6, 11, 12, 13, 23, 37, 38}),
      row(677, "Alpheratz", {1, 2, 5, 6, 11, 12, 37, 38}),
      row(677, "Sirrah", {23, 37}),                       // a second name: left out
      row(42313, "Minazal I", {11}),                      // numbered variant of one compilation only
      row(43109, "Minazal III", {11}),
      row(20535, "Beemim", {12}),                         // the IAU's name comes first whatever the order
      row(20535, "Theemim", {1, 2, 11}),
      row(102488, "Gienah Cygni", {1, 2, 5, 11}),         // Kunitzsch and Smart's name listed first ...
      row(102488, "Aljanah", {12}),                       // ... the IAU's wins
      row(68002, "Alnair", {1, 11}),                      // the IAU gives "Alnair" to another star
      row(109268, "Alnair", {1, 2, 6, 11, 12, 23, 38}),
      row(18246, "Atik", {1, 2, 11, 37, 38}),             // the same, the IAU's star listed after it
      row(17448, "Atik", {1, 2, 11, 12, 37}),
      row(65477, "Alcor", {1, 2, 6, 11, 12, 18, 23}),
      row(65378, "Alcor", {37}),                          // another star's name, from another reference only
      row(71957, "Rigilawwa", {}),                        // no reference at all
      row(100345, "Algedi Prima", {1}),                   // Kunitzsch and Smart only: kept
      row(100346, "Algedi Prima", {1}),                   // ... once
  };
  const Tstarnames n = choosestarnames(rows);
  struct Tcase {
    std::int32_t hip;
    const char* name;
  } const cases[] = {
      {32349, "Sirius"},  {677, "Alpheratz"},  {42313, "(none)"},       {43109, "(none)"},   {20535, "Beemim"},
      {102488, "Aljanah"}, {68002, "(none)"},  {109268, "Alnair"},      {18246, "(none)"},   {17448, "Atik"},
      {65477, "Alcor"},   {65378, "(none)"},   {71957, "(none)"},       {100345, "Algedi Prima"}, {100346, "(none)"},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.hip);
    EXPECT_EQ(nameof(n, c.hip), c.name);
  }
  // One entry per star, the IAU's marked.
  EXPECT_EQ(n.names.size(), 8u);
  int iau = 0;
  for (const Tstarname& s : n.names) iau += s.iau;
  EXPECT_EQ(iau, 7);
}

TEST(StarNames, ReferenceListsAreRead) {
  const std::string path = testing::TempDir() + "star_names_refs.fab";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("# c\n 87937|_(\"Barnard's Star\") 3,12\n32349|_(\"Sirius\")\n  677|_(\"Sirrah\") 23, 37\n"
               "  111|_(\"Bad\") 1,x\n",
               f);
    std::fclose(f);
  }
  int skipped = 0;
  const auto rows = readpropernames(path, &skipped);
  std::remove(path.c_str());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].references, (std::vector<int>{3, 12}));
  EXPECT_TRUE(rows[1].references.empty());
  EXPECT_EQ(rows[2].references, (std::vector<int>{23, 37}));
  EXPECT_EQ(skipped, 1);  // a reference that is not a number
}

TEST(DeepSkyNames, ASharedNameStaysWithTheBrightestObject) {
  // Markarian's Chain as the name list gives it: NGC 4374 (M84, V 9.1), NGC 4406 (M86, V 8.9), NGC 4435;
  // the Running Man Nebula on three objects without magnitude; a name of one object only.
  std::vector<Tnamedobject> objects = {
      {9.1, {"Markarian's Chain"}},
      {8.9, {"Markarian's Chain"}},
      {10.8, {"Markarian's Chain", "The Eyes"}},
      {99, {"Running Man Nebula"}},
      {99, {"Running Man Nebula"}},
      {99, {"Running Man Nebula", "Sh 2-279"}},
      {4.0, {"Orion Nebula", "Great Orion Nebula"}},
  };
  EXPECT_EQ(keepsharednames(objects), 2);
  EXPECT_TRUE(objects[0].names.empty());
  EXPECT_EQ(objects[1].names, (std::vector<std::string>{"Markarian's Chain"}));
  EXPECT_EQ(objects[2].names, (std::vector<std::string>{"The Eyes"}));
  EXPECT_EQ(objects[3].names, (std::vector<std::string>{"Running Man Nebula"}));  // none brighter: the first named
  EXPECT_TRUE(objects[4].names.empty());
  EXPECT_EQ(objects[5].names, (std::vector<std::string>{"Sh 2-279"}));
  EXPECT_EQ(objects[6].names.size(), 2u);
}

// No control character is left in a name: each is a blank, blanks run together, the ends trimmed.
TEST(PlainNames, ControlCharactersBecomeOneBlank) {
  struct Tcase {
    const char* text;
    const char* want;
  } const cases[] = {
      {"Ammasso \t January Salt-and-Pepper", "Ammasso January Salt-and-Pepper"},
      {"\tNebulosa\r\n", "Nebulosa"},
      {"Prima\nseconda", "Prima seconda"},
      {"Campana\x07\x7F", "Campana"},
      {"  Galassia   di  Andromeda ", "Galassia di Andromeda"},
      {"Citt\xC3\xA0 del Capo", "Citt\xC3\xA0 del Capo"},  // UTF-8 letters stay
      {"\x01\x1F", ""},
  };
  for (const Tcase& c : cases) {
    EXPECT_EQ(plainname(c.text), c.want) << c.text;
    EXPECT_FALSE(hascontrolcharacter(plainname(c.text))) << c.text;
  }
  EXPECT_TRUE(hascontrolcharacter("a\tb"));
  EXPECT_FALSE(hascontrolcharacter("Sale e Pepe dell'Auriga"));
}

TEST(Transliteration, LettersWindows1252LacksBecomeLatinLetters) {
  struct Tcase {
    const char* utf8;
    const char* cp1252;
  } const cases[] = {
      {"Rup\xc4\x93s", "Rupes"},                          // e with macron
      {"Thol\xc4\xab", "Tholi"},                          // i with macron
      {"\xc5\x81\xc3\xb3" "d\xc5\xba", "L\xf3" "dz"},     // L with stroke, o acute (kept), z acute
      {"\xc5\xa0" "afa\xc5\x99\xc3\xadk", "\x8a" "afar\xedk"},  // S caron kept, r caron, i acute kept
      {"Ni\xc7\x92", "Nio"},                              // pinyin o with caron
      {"\xc8\x98tef\xc4\x83nescu", "Stefanescu"},         // S comma below, a breve
      {"s\xcc\xa6" "a", "sa"},                            // combining comma below left out
      {"\xce\xb1 Per Moving Group", "alpha Per Moving Group"},
      {"\xce\xa3 and \xcf\x89", "Sigma and omega"},
      {"Ha\xca\xbb" "ena", "Ha'ena"},
      {"Caf\xc3\xa9", "Caf\xe9"},
      {"plain", "plain"},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.utf8);
    int dropped = 0;
    EXPECT_EQ(datagen::tocp1252latin(c.utf8, &dropped), c.cp1252);
    EXPECT_EQ(dropped, 0);
  }
  // A character with no Latin form is left out and counted, never written as "?".
  int dropped = 0;
  EXPECT_EQ(datagen::tocp1252latin("a\xe2\x98\x85" "b\xe4\xb8\xad", &dropped), "ab");
  EXPECT_EQ(dropped, 2);
  // Bytes that are not UTF-8 stay as they are.
  EXPECT_EQ(datagen::tocp1252latin("\xe9t\xc3"), "\xe9t\xc3");
}

}  // namespace
