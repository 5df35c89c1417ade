// The find-object dialog's lists and lookups without the window: the Bayer letter codes, the order of the bodies,
// the list files, the Messier list.
#include "tools/findobject.h"

#include <gtest/gtest.h>

#include "core/solarsystem/bodies.h"
#include "sky/indexfiles.h"
#include "tests/core/testsupport.h"

namespace {

TEST(Bayerletters, ItemsAndCodes) {
  const std::vector<std::string> items = bayerletteritems();
  ASSERT_EQ(items.size(), 67u);
  EXPECT_EQ(items[0], "alfa");
  EXPECT_EQ(items[23], "omega");
  EXPECT_EQ(items[24], "a");
  EXPECT_EQ(items[49], "z");
  EXPECT_EQ(items[50], "A");
  EXPECT_EQ(items[66], "Q");  // the upper-case letters stop before R
  struct Case {
    int position, code;
  } cases[] = {{0, 0}, {2, 2}, {23, 23}, {24, 0xE1}, {25, 0xE2}, {49, 0xFA}, {50, 0xC1}, {66, 0xD1}, {67, -1}, {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(bayerlettercode(c.position), c.code) << c.position;
}

// The bodies in order: planets unindented, satellites after their planet with five blanks; the barycentre left out.
TEST(Planetlist, OrderAndIndentation) {
  ASSERT_EQ(planetlistcount, 33);
  int planets = 0;
  for (int i = 0; i < planetlistcount; ++i) {
    const Tplanetlistentry& e = planetlistorder[i];
    SCOPED_TRACE(e.body);
    EXPECT_NE(e.body, bodybarycentre);
    const int planet = planetof(e.body);
    EXPECT_EQ(e.indent, planet < 0 ? 0 : 5);
    if (planet >= 0) {
      // A satellite follows its planet or another satellite of it.
      const int before = planetlistorder[i - 1].body;
      EXPECT_TRUE(before == planet || planetof(before) == planet);
    } else {
      ++planets;
    }
  }
  EXPECT_EQ(planets, 10);  // the Sun and the nine planets
  EXPECT_EQ(planetlistorder[3].body, bodyearth);
  EXPECT_EQ(planetlistorder[4].body, bodymoon);
  EXPECT_EQ(planetlisttext(planetlistorder[4]), "     Luna");
  EXPECT_EQ(planetlisttext(planetlistorder[0]), "Sole");
}

class ListFiles : public coretest::DataFolderTest {
 protected:
  ListFiles() : DataFolderTest("findlists") {}
};

// The first record of a constellation and letter: two alphas of one constellation give the first.
TEST_F(ListFiles, FirstMatchingRecord) {
  const std::vector<Tlistrecord> records = {{60, 0, 1, 0}, {60, 1, 0, 0}, {60, 0, 2, 0}, {61, 0, 0, 0}, {60, 0xE2, 0, 0}};
  coretest::writebytes(root / "prog" / "dati" / "BAYER.LST", encodelistrecords(records));
  EXPECT_EQ(findlistrecord(bayerlistfile, 60, 0), 0);
  EXPECT_EQ(findlistrecord(bayerlistfile, 60, 1), 1);
  EXPECT_EQ(findlistrecord(bayerlistfile, 61, 0), 3);
  EXPECT_EQ(findlistrecord(bayerlistfile, 60, 0xE2), 4);
  EXPECT_EQ(findlistrecord(bayerlistfile, 60, 2), -1);
  EXPECT_EQ(findlistrecord(flamsteedlistfile, 60, 0), -1);  // no file
  // Entry 0 of a missing index: not found, and the index counts as missing.
  catalogindexmissing = 0;
  Tfound found;
  EXPECT_FALSE(findindexentry(bayerindexfile, false, 0, found));
  EXPECT_EQ(catalogindexmissing, 1);
  catalogindexmissing = 0;
}

// The Messier list: the non-empty lines in order, numbered from 1; a last line without its line end is read too.
TEST_F(ListFiles, MessierList) {
  const std::string text = "M 1 - Nebulosa del Granchio\r\n\nM 2\nM 3 - ultimo";
  coretest::writebytes(root / "prog" / "dati" / "MESSIER.LST", std::vector<std::uint8_t>(text.begin(), text.end()));
  const std::vector<Tmessieritem> list = messierlist();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].text, "M 1 - Nebulosa del Granchio");
  EXPECT_EQ(list[0].number, 1);
  EXPECT_EQ(list[1].text, "M 2");
  EXPECT_EQ(list[1].number, 2);
  EXPECT_EQ(list[2].text, "M 3 - ultimo");
  EXPECT_EQ(list[2].number, 3);
}

}  // namespace
