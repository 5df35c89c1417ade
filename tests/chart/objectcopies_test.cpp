// Objects of the chart's own tables on the generated data folder: a constellation found by name is its label
// for the copy, the position, the stream form and the objects under the pointer; surface features get their
// copies through the hooks the chart's start-up installs, and objects known only by such a copy still have a
// position and a magnitude.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart/layers/constellations.h"
#include "chart/layers/objectcopies.h"
#include "chart/layers/objectsnear.h"
#include "chart/layers/surface.h"
#include "chart/view/display.h"
#include "core/base/bytes.h"
#include "core/base/vecmath.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "sky/catalogs.h"
#include "sky/find.h"
#include "sky/objectrecords.h"
#include "sky/positions.h"
#include "tests/chart/chartdatatest.h"

namespace {

class ObjectCopies : public charttest::ChartDataTest {};

// The angle between two directions, radians.
double anglebetween(T3dvector a, T3dvector b) {
  normalize(a);
  normalize(b);
  return std::atan2(length(a % b), a * b);
}

// Written and read back through the stream form.
Object streamed(const Object& o) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(writeobject(bytes, o).ok());
  Tbytereader r(bytes.data(), bytes.size());
  Object back;
  EXPECT_TRUE(readobject(r, back).ok());
  EXPECT_EQ(r.remaining(), 0u);
  return back;
}

// The start-up gives the record copies the chart's tables: a label's copy comes from the label table.
TEST_F(ObjectCopies, StartUpGivesTheRecordsTheChartsTables) {
  ASSERT_NE(chartobjects, nullptr);
  std::vector<std::uint8_t> copy;
  ASSERT_TRUE(copyobjectrecord(Object::constellation(0), copy).ok());
  std::vector<std::uint8_t> direct;
  ASSERT_TRUE(chartobjectcopy(Object::constellation(0), direct));
  EXPECT_EQ(copy, direct);
  EXPECT_EQ(chartobjects->constellationlabel(60), constellationlabelrow(60));
}

// Orion lies before the second label of Serpens, so its label row is its number; Vulpecula lies after it, one
// row further on: the search must give the row, never the number.
TEST_F(ObjectCopies, AConstellationFoundByNameIsItsLabelForCopyPositionStreamAndPointer) {
  ASSERT_EQ(constellationlabels.size(), 89u);
  headless::Tscene scene;
  scene.width = 640;
  scene.height = 480;
  headless::set(scene);
  headless::frame();
  struct Restore {
    int shown = show_constellations, names = constellation_names;
    ~Restore() { show_constellations = shown, constellation_names = names; }
  } restore;
  struct Case {
    const char* text;
    std::int32_t constellation, row;
    const char* italian;
  };
  const Case cases[] = {
      {"Orione", 59, 59, "Orione"}, {"Ori", 59, 59, "Orione"}, {"Vulpecula", 87, 88, "Volpetta"}, {"vul", 87, 88, "Volpetta"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tfound f;
    ASSERT_EQ(findobjectbyname(c.text, f), 1);
    ASSERT_EQ(f.object.kind, Objectkind::constellation);
    ASSERT_EQ(f.object.index, c.row);
    const Tconlabel& label = constellationlabels[static_cast<std::size_t>(c.row)];
    EXPECT_EQ(label.constellation, c.constellation);

    // The copy is the label's entry.
    std::vector<std::uint8_t> copy;
    ASSERT_TRUE(copyobjectrecord(f.object, copy).ok());
    ASSERT_EQ(copy.size(), static_cast<std::size_t>(constellationcopybytes));
    EXPECT_EQ(loadf32le(copy.data()), label.direction.x);
    EXPECT_EQ(loadi32le(copy.data() + 12), label.sector);
    EXPECT_EQ(loadi32le(copy.data() + 16), c.constellation);

    // The position: the label's direction at an effectively infinite distance.
    T3dvector p;
    ASSERT_TRUE(objectposition(f.object, p, false));
    EXPECT_NEAR(length(p), 1e35, 1e29);
    EXPECT_LT(anglebetween(p, T3dvector(label.direction)), 1e-7);
    int mag = 0;
    ASSERT_TRUE(objectmagnitude(f.object, mag));
    EXPECT_EQ(mag, 9999);

    // Read back it is placed at its row again, and the same object.
    const Object back = streamed(f.object);
    EXPECT_EQ(back.index, c.row);
    EXPECT_TRUE(sameobject(back, f.object));

    // Known only by its copy (the row gone), it still has its position, and is still the same object.
    Object bycopy;
    bycopy.kind = Objectkind::constellation;
    bycopy.index = -1;
    bycopy.record = copy;
    T3dvector q;
    ASSERT_TRUE(objectposition(bycopy, q, false));
    EXPECT_EQ(length(q - p), 0.0);
    EXPECT_TRUE(sameobject(bycopy, f.object));

    // Under the pointer: the view turned onto the label, the pointer in the middle of the chart.
    setviewdirectiond(T3dvector(label.direction));
    keepviewupright();
    mouseposition = {chartview.cx, chartview.cy};
    show_constellations = 1;
    constellation_names = 3;
    std::vector<Tobjecthit> hits;
    objectsnear(hits, 16, 0);
    bool seen = false;
    for (const Tobjecthit& h : hits)
      if (h.object.kind == Objectkind::constellation && sameobject(h.object, f.object)) {
        seen = true;
        EXPECT_EQ(h.object.index, c.row);
        EXPECT_EQ(h.text.rfind(std::string("Costellazione :") + c.italian + " [", 0), 0u) << h.text;
      }
    EXPECT_TRUE(seen);
  }
  // A label the table does not hold (another direction) reads back unplaced, known by its copy.
  std::vector<std::uint8_t> moved;
  encodeconstellationcopy({0.6f, 0.8f, 0.0f}, 3, 59, moved);
  Object stranger;
  ASSERT_TRUE(objectfromcopy(Objectkind::constellation, moved, stranger).ok());
  EXPECT_EQ(stranger.index, -1);
  T3dvector s;
  ASSERT_TRUE(objectposition(stranger, s, false));
  EXPECT_LT(anglebetween(s, T3dvector(0.6, 0.8, 0.0)), 1e-7);
  EXPECT_FALSE(sameobject(stranger, Object::constellation(59)));
}

TEST_F(ObjectCopies, SurfaceFeaturesAreCopiedPlacedAndPositionedThroughTheHooks) {
  ensuresurfacefeatures();  // the start-up leaves them to their first reader
  const std::vector<Tsurfacefeature>& moon = surfacefeatures[bodymoon];
  ASSERT_GT(moon.size(), 2u);
  ASSERT_NE(bodytable[bodymoon].position, nullptr);
  const std::int32_t row = 2;
  const Object feature = Object::surfacefeature(bodymoon, row);
  std::vector<std::uint8_t> copy;
  ASSERT_TRUE(copyobjectrecord(feature, copy).ok());
  EXPECT_EQ(copy.size(), 65 + moon[row].name.size());
  EXPECT_EQ(surfacefeaturecopyname(copy), moon[row].name);
  EXPECT_EQ(loadi32le(copy.data() + 40), bodymoon);
  // The next feature is another object; a row past the list has no copy.
  EXPECT_FALSE(sameobject(feature, Object::surfacefeature(bodymoon, row + 1)));
  std::vector<std::uint8_t> none;
  EXPECT_FALSE(copyobjectrecord(Object::surfacefeature(bodymoon, static_cast<std::int32_t>(moon.size())), none).ok());

  // Read back: placed on its body at its row.
  const Object back = streamed(feature);
  EXPECT_EQ(back.sector, bodymoon);
  EXPECT_EQ(back.index, row);
  EXPECT_TRUE(sameobject(back, feature));

  // The position lies on the Moon (the observer's aberration moves it by about |d| 1e-4, some 40 km).
  T3dvector p;
  ASSERT_TRUE(objectposition(feature, p, false));
  EXPECT_LT(length(p - *bodytable[bodymoon].position), bodytable[bodymoon].radius[0] + 1e5);
  int mag = 0;
  ASSERT_TRUE(objectmagnitude(feature, mag));
  EXPECT_EQ(mag, 9999);

  // Known only by its copy (the feature list unloaded), the same position and magnitude.
  Object bycopy;
  bycopy.kind = Objectkind::surfacefeature;
  bycopy.index = -1;
  bycopy.record = copy;
  T3dvector q;
  ASSERT_TRUE(objectposition(bycopy, q, false));
  EXPECT_LT(length(q - p), 1.0);
  ASSERT_TRUE(objectmagnitude(bycopy, mag));
  EXPECT_EQ(mag, 9999);
  EXPECT_TRUE(sameobject(bycopy, feature));
}

}  // namespace
