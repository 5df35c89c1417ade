/*
 * Checks how the chart decides whether a deep-sky object is drawn. User switches are turned into a
 * filter by `makedeepskyfilter`, and `deepskyverdict` then judges an object key by type,
 * magnitude, catalogue mask and half-size. The verdict's three flags are tested separately, since
 * an object can be fainter than the limit and still be shown for its size or by a switch. A table
 * covers the combinations of switches, and separate tests cover the size threshold, catalogue
 * membership, the half-size calculation and the view cone.
 */
#include "sky/deepskyfilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "sky/records.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr std::uint32_t bit(int b) { return 1u << b; }

// The switches refer to the two selection arrays held beside them, so this object has to outlive
// the use of `s`. The setup functions take it by reference: a copy would still refer to the arrays
// of the original.
struct Switches {
  Tdeepskyswitches s;
  std::int32_t types[26] = {};
  std::int32_t catalogues[30] = {};
  Switches() {
    s.type_selected = types;
    s.catalogue_selected = catalogues;
    // A field of 1 rad is the base for the size rows in the table; a test that needs another field
    // overwrites it.
    s.field = 1.0;
  }
};

// One object against one set of switches: what the chart must do with it.
struct Case {
  const char* what;
  // Runs on freshly built switches and changes only what the row needs, so everything else keeps
  // its default.
  void (*setup)(Switches&);
  // Filled in the order type, magnitude in hundredths, catalogue mask, half-size in radians.
  Tdeepskyobjectkey object;
  // True for the picture pass, in which the type and catalogue selections are not applied: type 13
  // is shown there even with only type 5 selected.
  bool pictures;
  // `fainter` and `smaller` report comparisons and do not follow from `shown`. A dark nebula
  // without magnitude that its switch lets through has both `shown` and `fainter` true.
  bool shown, fainter, smaller;
};

void none(Switches&) {}
// Lets type 3 through when it has no magnitude; a galaxy of magnitude 1200 stays hidden under the
// same switch.
void darknebulae(Switches& w) { w.s.all_dark_nebulae = 1; }
// Values 8999 and 9999 both count as no magnitude, while 8998 is compared with the limit like any
// other. The switch changes `shown` only; `fainter` stays true.
void unknownmag(Switches& w) { w.s.unknown_mag = 1; }
// `types` is indexed by the type number itself. It has 26 entries, so the row with type 40 checks
// that a number beyond them counts as not selected.
void galaxiesonly(Switches& w) { w.s.only_types = 1; w.types[5] = 1; }
// The index in `catalogues` is not the mask bit: entry 0 is matched by bit 1.
void messieronly(Switches& w) { w.s.only_catalogues = 1; w.catalogues[0] = 1; }
void irasonly(Switches& w) { w.s.only_catalogues = 1; w.catalogues[15] = 1; }
// Entries 7 and 8 both look at mask bit 8, and the object's type separates them: type 16 belongs
// to entry 8 and type 4 to entry 7.
void abellclusters(Switches& w) { w.s.only_catalogues = 1; w.catalogues[7] = 1; }
void abellplanetaries(Switches& w) { w.s.only_catalogues = 1; w.catalogues[8] = 1; }
void catalogueswitchoff(Switches& w) { w.catalogues[0] = 1; }  // a selection without the switch changes nothing
// Size adds to the magnitude test and does not replace it: a bright object below the threshold is
// still shown.
void bysize(Switches& w) { w.s.by_size = 1; }                  // field 1 rad: threshold 0.005 rad
// The limit applies to the half-size and lies between 0.99 and 1.01 degrees. Of the types tried,
// 15 is hidden by it, while 13 and 20 are kept even at 3 degrees.
void hidebig(Switches& w) { w.s.hide_big_clusters = 1; }
void bysizedark(Switches& w) { w.s.by_size = 1; w.s.all_dark_nebulae = 1; }
void bysizeunknown(Switches& w) { w.s.by_size = 1; w.s.unknown_mag = 1; }

// The rows rely on the default limit falling at 750. In "faint but large", 1400 is past it, so
// `fainter` is true, but 0.0051 reaches the threshold of 0.005, so `smaller` is false and the
// object is shown. Without a magnitude, size alone is enough for type 1 but not for type 3, which
// also needs one of the two switches.
const Case cases[] = {
    // what                          setup               type mag   mask             halfsize   pic  shown  faint small
    {"at the limit",                  none,               {5, 750, 0, 0},                       false, true,  false, false},
    {"one hundredth fainter",         none,               {5, 751, 0, 0},                       false, false, true,  false},
    {"no magnitude, no switch",       none,               {5, 9999, 0, 0},                      false, false, true,  false},
    {"no magnitude, switch on",       unknownmag,         {5, 8999, 0, 0},                      false, true,  true,  false},
    {"8998 is a magnitude",           unknownmag,         {5, 8998, 0, 0},                      false, false, true,  false},
    {"dark nebula, no switch",        none,               {3, 9999, 0, 0},                      false, false, true,  false},
    {"dark nebula, dark switch",      darknebulae,        {3, 9999, 0, 0},                      false, true,  true,  false},
    {"dark nebula, unknown switch",   unknownmag,         {3, 9999, 0, 0},                      false, true,  true,  false},
    {"faint galaxy, dark switch",     darknebulae,        {5, 1200, 0, 0},                      false, false, true,  false},
    {"type selected",                 galaxiesonly,       {5, 500, 0, 0},                       false, true,  false, false},
    {"type not selected",             galaxiesonly,       {13, 500, 0, 0},                      false, false, false, false},
    {"type ignored in picture pass",  galaxiesonly,       {13, 500, 0, 0},                      true,  true,  false, false},
    {"type out of range",             galaxiesonly,       {40, 500, 0, 0},                      false, false, false, false},
    {"in Messier",                    messieronly,        {5, 500, bit(1) | bit(2), 0},         false, true,  false, false},
    {"NGC only, Messier wanted",      messieronly,        {5, 500, bit(2), 0},                  false, false, false, false},
    {"catalogue in picture pass",     messieronly,        {5, 500, bit(2), 0},                  true,  true,  false, false},
    {"IRAS flag is bit 18",           irasonly,           {5, 500, bit(18), 0},                 false, true,  false, false},
    {"bit 17 is not IRAS",            irasonly,           {5, 500, bit(17), 0},                 false, false, false, false},
    {"Abell cluster wanted, cluster", abellclusters,      {4, 500, bit(8), 0},                  false, true,  false, false},
    {"Abell cluster wanted, PN",      abellclusters,      {16, 500, bit(8), 0},                 false, false, false, false},
    {"Abell PN wanted, PN",           abellplanetaries,   {16, 500, bit(8), 0},                 false, true,  false, false},
    {"Abell PN wanted, cluster",      abellplanetaries,   {4, 500, bit(8), 0},                  false, false, false, false},
    {"selection without switch",      catalogueswitchoff, {5, 500, 0, 0},                       false, true,  false, false},
    {"faint but large",               bysize,             {5, 1400, 0, 0.0051},                 false, true,  true,  false},
    {"faint and small",               bysize,             {5, 1400, 0, 0.0049},                 false, false, true,  true},
    {"bright and small",              bysize,             {5, 400, 0, 0.0049},                  false, true,  false, true},
    {"large nebula, no magnitude",    bysize,             {1, 9999, 0, 0.02},                   false, true,  true,  false},
    {"large dark nebula, no mag",     bysize,             {3, 9999, 0, 0.02},                   false, false, true,  false},
    {"large dark nebula, dark on",    bysizedark,         {3, 9999, 0, 0.02},                   false, true,  true,  false},
    {"large dark nebula, unknown on", bysizeunknown,      {3, 9999, 0, 0.02},                   false, true,  true,  false},
    {"small dark nebula, by size",    bysize,             {3, 9999, 0, 0.0049},                 false, false, true,  true},
    {"large faint dark nebula",       bysize,             {3, 1400, 0, 0.02},                   false, true,  true,  false},
    {"size ignored without switch",   none,               {5, 1400, 0, 0.5},                    false, false, true,  false},
    {"big open cluster hidden",       hidebig,            {15, 300, 0, 1.01 * kDeg},            false, false, false, false},
    {"1 degree open cluster kept",    hidebig,            {15, 300, 0, 0.99 * kDeg},            false, true,  false, false},
    {"type 13 never hidden so",       hidebig,            {13, 300, 0, 3 * kDeg},               false, true,  false, false},
    {"type 20 never hidden so",       hidebig,            {20, 300, 0, 3 * kDeg},               false, true,  false, false},
    {"big cluster, switch off",       none,               {15, 300, 0, 3 * kDeg},               false, true,  false, false},
};

TEST(DeepskyFilter, TableOfCases) {
  for (const Case& c : cases) {
    Switches w;
    c.setup(w);
    const Tdeepskyverdict v = deepskyverdict(makedeepskyfilter(w.s), c.object, c.pictures);
    EXPECT_EQ(v.shown, c.shown) << c.what;
    EXPECT_EQ(v.fainter, c.fainter) << c.what;
    EXPECT_EQ(v.smaller, c.smaller) << c.what;
  }
}

TEST(DeepskyFilter, SizeThresholdFollowsTheField) {
  Switches w;
  w.s.by_size = 1;
  // With the limit at 0 an object of magnitude 1500 can only be shown for its size, so `shown`
  // follows the threshold alone.
  w.s.limit_mag = 0;
  const Tdeepskyobjectkey key{5, 1500, 0, 0.01};  // a half-size of 0.01 rad
  w.s.field = 1.9;  // threshold 0.0095: shown
  EXPECT_TRUE(deepskyverdict(makedeepskyfilter(w.s), key).shown);
  w.s.field = 2.1;  // threshold 0.0105: not shown, and it ends a size walk
  const Tdeepskyverdict v = deepskyverdict(makedeepskyfilter(w.s), key);
  EXPECT_FALSE(v.shown);
  EXPECT_TRUE(v.smaller);
  // A threshold computed as 0.005 times 0 would make every object large enough; the expected
  // result is the opposite.
  w.s.field = 0;  // no field: nothing is large
  EXPECT_FALSE(deepskyverdict(makedeepskyfilter(w.s), key).shown);
}

TEST(DeepskyFilter, CatalogueMembershipPerEntry) {
  // The presence bit that places an object in each of the 16 selectable catalogues.
  const int bits[16] = {1, 2, 3, 4, 15, 16, 5, 8, 8, 9, 10, 11, 12, 13, 14, 18};
  for (int c = 0; c < 16; ++c) {
    // Entry 8 accepts bit 8 only for type 16, and entry 7 takes the same bit for other types, so
    // the type must change for this one entry.
    const int type = c == 8 ? 16 : 5;
    EXPECT_TRUE(deepskyincatalogue(c, bit(bits[c]), type)) << c;
    // With all bits set except the right one, no other bit may let the object in.
    EXPECT_FALSE(deepskyincatalogue(c, ~bit(bits[c]), type)) << c;
    // The filter built from that one selection agrees.
    Switches w;
    w.s.only_catalogues = 1;
    w.catalogues[c] = 1;
    const Tdeepskyfilter f = makedeepskyfilter(w.s);
    // Magnitude 100 is well within the default limit, so the catalogue selection alone decides the
    // result.
    EXPECT_TRUE(deepskyverdict(f, {type, 100, bit(bits[c]), 0}).shown) << c;
    EXPECT_FALSE(deepskyverdict(f, {type, 100, ~bit(bits[c]) & 0xFFFFFu, 0}).shown) << c;
  }
  EXPECT_FALSE(deepskyincatalogue(16, 0xFFFFFFFFu, 5));  // the generic catalogue is not selectable
  EXPECT_FALSE(deepskyincatalogue(-1, 0xFFFFFFFFu, 5));
}

// The half-size is the length of the vector over the distance: (3, 4, 0) has length 5, and 5 / 10
// = 0.5. A distance that is zero, negative or not finite gives 0. NaN needs its own row because it
// fails every ordered comparison, so a plain test for <= 0 would let it pass.
TEST(DeepskyFilter, HalfSizeGuardsTheDistance) {
  EXPECT_DOUBLE_EQ(deepskyhalfsize({3, 4, 0}, 10), 0.5);
  EXPECT_EQ(deepskyhalfsize({3, 4, 0}, 0), 0.0);
  EXPECT_EQ(deepskyhalfsize({3, 4, 0}, -1), 0.0);
  EXPECT_EQ(deepskyhalfsize({3, 4, 0}, NAN), 0.0);
  EXPECT_EQ(deepskyhalfsize({3, 4, 0}, INFINITY), 0.0);
}

TEST(DeepskyFilter, ViewConeReachesTheObjectsEdge) {
  // An object at angle t from the view direction with half-size s = tan(a) reaches within t - a of it: it
  // touches a cone of half-angle g exactly when t - a <= g (or when it covers the view direction, a >= t).
  struct ConeCase {
    // All three are in degrees. With t = 40 and g = 30, a = 12 leaves 28 and is in, while a = 8
    // leaves 32 and is out.
    double t, a, g;
    bool in;
  } const table[] = {
      {40, 12, 30, true},  {40, 8, 30, false}, {29, 0, 30, true}, {31, 0, 30, false},
      {5, 6, 3, true},     {170, 5, 30, false}, {0, 0, 1, true},   {80, 0, 0, true},  // cone cosine 1 is the axis
  };
  for (const ConeCase& c : table) {
    // An entry with g = 0 passes a cosine of 0, not cos(0) = 1, and the object 80 degrees away is
    // expected to be in.
    const double conecos = c.g == 0 ? 0 : std::cos(c.g * kDeg);
    EXPECT_EQ(deepskyinviewcone(std::cos(c.t * kDeg), std::tan(c.a * kDeg), conecos), c.in)
        << c.t << " " << c.a << " " << c.g;
  }
  EXPECT_TRUE(deepskyinviewcone(1.0000001, 0, 0.5));  // rounding above 1 stays a direction on the axis
}

}  // namespace
