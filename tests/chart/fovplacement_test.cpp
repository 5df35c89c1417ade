// Placing field-of-view frames: the placement keys, the frame following the pointer in each mode, the fading
// outline, the indexes kept across deletions, and the composite and move placements given back on Esc.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chart/layers/fovframes.h"
#include "chart/view/screencoords.h"
#include "charttestsupport.h"

namespace {

using namespace charttest;

T3x3matrix rotation(const T3dvector& axis, double angle) {
  T3x3matrix m;
  T3dvector a = axis;
  normalize(a);
  m.SetRotation(a, angle);
  return m;
}

int popupcloses = 0;
void countclose() { ++popupcloses; }

class FieldPlacement : public ChartTest {
 protected:
  FieldPlacement() : ChartTest(200, 150) {}
  void SetUp() override {
    ChartTest::SetUp();
    fieldsofview.reset();
    popupcloses = 0;
    closefieldpopuphook = countclose;
    aberrationvector = T3dvector(0, 0, 0);
    horizonmatrix = identitymatrix;
    chartcolours = screencolours.data();
    projectionkind = gnomonic;
    chartview.field = 0.5;
    setchartgeometry(200, 150);
    initprojection();
  }
  void TearDown() override {
    closefieldpopuphook = nullptr;
    fieldsofview.reset();
    horizonmatrix = identitymatrix;
    ChartTest::TearDown();
  }
  static void circle(int mode = fieldmode_sky) {
    addfield(fieldshape_circle, mode, 0.01, 0, 0, nullptr, T3fvector(0, 0, 1));
  }
};

TEST_F(FieldPlacement, KeysTurnKeepAndDropTheFrameBeingPlaced) {
  struct Case {
    int command;
    int result;
    double turn;  // degrees
  };
  const Case cases[] = {{2133, 0, 10}, {2134, 0, -10}, {1301, 0, 1}, {1302, 0, -1}, {1101, 1101, 0}, {2064, 2064, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    fieldsofview.reset();
    addfield(fieldshape_rectangle, fieldmode_sky, 0.01, 0.02, 0.3, nullptr, T3fvector(0, 0, 1));
    EXPECT_EQ(fieldplacekey(c.command), c.result);
    EXPECT_NEAR(fieldsofview.frames[0].angle, 0.3 + c.turn * degree, 1e-15);
    EXPECT_EQ(fieldsofview.placing, 0);
  }
  // Enter keeps the frame, Esc drops it; both close the popup.
  EXPECT_EQ(fieldplacekey(1303), 0);
  EXPECT_EQ(fieldsofview.placing, -1);
  EXPECT_EQ(fieldsofview.frames.size(), 1u);
  circle();
  EXPECT_EQ(fieldsofview.placing, 1);
  EXPECT_EQ(fieldplacekey(1304), 0);
  EXPECT_EQ(fieldsofview.placing, -1);
  EXPECT_EQ(fieldsofview.frames.size(), 1u);
  EXPECT_EQ(popupcloses, 2);
  // With nothing placed every command passes.
  for (int command : {1303, 1304, 2133, 1301}) EXPECT_EQ(fieldplacekey(command), command);
  EXPECT_EQ(popupcloses, 2);
}

TEST_F(FieldPlacement, IndexesFollowDeletionsAndAGrowingList) {
  for (int i = 0; i < 3; ++i) circle();
  fieldsofview.placing = 2;
  fieldsofview.highlighted = 1;
  // The list grows far beyond its first capacity: the indexes still name the same frames.
  fieldsofview.frames[2].size1 = 0.5;
  for (int i = 0; i < 100; ++i) fieldsofview.frames.push_back(Tfield());
  ASSERT_NE(placedfield(), nullptr);
  EXPECT_EQ(placedfield()->size1, 0.5);
  deletefield(0);
  EXPECT_EQ(fieldsofview.placing, 1);
  EXPECT_EQ(fieldsofview.highlighted, 0);
  EXPECT_EQ(placedfield()->size1, 0.5);
  deletefield(0);  // the highlighted frame goes
  EXPECT_EQ(fieldsofview.highlighted, -1);
  EXPECT_EQ(fieldsofview.placing, 0);
  deletefield(0);  // and the frame being placed
  EXPECT_EQ(fieldsofview.placing, -1);
  deletefield(-1);
  deletefield(1000);
  EXPECT_EQ(fieldsofview.frames.size(), 100u);
  clearfields();
  EXPECT_EQ(placedfield(), nullptr);
}

// The frame being placed lies under the pointer, in its own mode's frame.
TEST_F(FieldPlacement, FollowsThePointerInEachMode) {
  skycamera.view = rotation(T3dvector(0.3, 1, -0.2), 0.8);
  horizonmatrix = rotation(T3dvector(1, 0.4, 0.1), -1.1);
  initprojection();
  mouseposition = Tpoint{150, 40};
  T3fvector under;
  screentodirection(under, 150, 40, identitymatrix);
  for (int mode : {fieldmode_sky, fieldmode_horizon, fieldmode_view}) {
    SCOPED_TRACE(mode);
    fieldsofview.reset();
    circle(mode);
    followpointer(fieldsofview.frames[0]);
    T3dvector e[3];
    fieldorientation(T3dvector(fieldsofview.frames[0].direction), mode, e);
    EXPECT_NEAR(e[2] * T3dvector(under), 1.0, 1e-6);
    int x = 0, y = 0;
    EXPECT_EQ(vectortoscreen(e[2], x, y, identitymatrix) & clipinside, clipinside);
    EXPECT_NEAR(x, 150, 1);
    EXPECT_NEAR(y, 40, 1);
  }
}

TEST_F(FieldPlacement, FadeGoesToTheBackgroundAndBackEveryTwentyPoints) {
  const Tcolourentry frame{200, 100, 50, 0, 0, 0}, background{0, 10, 20, 0, 0, 0};
  struct Case {
    int index, c;
  };
  for (const Case& k : {Case{0, 0}, Case{5, 5}, Case{10, 10}, Case{11, 9}, Case{19, 1}, Case{20, 0}, Case{365, 5}}) {
    SCOPED_TRACE(k.index);
    const Tcolourentry out = fadedcolour(frame, background, k.index);
    EXPECT_EQ(out.blue, (k.c * 200 + (10 - k.c) * 0) / 10);
    EXPECT_EQ(out.green, (k.c * 100 + (10 - k.c) * 10) / 10);
    EXPECT_EQ(out.red, (k.c * 50 + (10 - k.c) * 20) / 10);
  }
}

// Drawn: the frame being placed fades (some of its pixels darker than the plain colour), a kept one does not.
TEST_F(FieldPlacement, ThePlacedFrameIsDrawnFading) {
  screencolours[colour_fieldofview] = Tcolourentry{0xFF, 0xFF, 0xFF, 0, 0, 0};
  screencolours[colour_background] = Tcolourentry{0, 0, 0, 0, 0, 0};
  linetype = 1;
  linethickness = 1;
  addfield(fieldshape_circle, fieldmode_sky, 0.1, 0, 0, nullptr, T3fvector(0, 0, 1));
  fieldsofview.placing = -1;
  // The light of the outline: the sum of the green channel over the buffer.
  const auto light = [&] {
    long sum = 0;
    for (auto [x, y] : lit()) sum += (pixel(x, y) >> 8) & 0xFF;
    return sum;
  };
  clearframebuffer(0);
  drawfields();
  const long plain = light();
  EXPECT_GT(plain, 0);
  fieldsofview.placing = 0;
  mouseposition = Tpoint{100, 75};  // the centre: the frame stays where it was
  clearframebuffer(0);
  drawfields();
  const long fading = light();
  // The fade averages c / 10 over c = 0..10..0: about half the light.
  EXPECT_GT(fading, plain / 4);
  EXPECT_LT(fading, plain * 3 / 4);
  fieldsofview.placing = -1;
  fieldsofview.highlighted = 0;  // the chooser's highlight fades as well
  clearframebuffer(0);
  drawfields();
  EXPECT_LT(light(), plain * 3 / 4);
}

// A composite being placed draws its members in the plain colour: as much light as once it is placed.
TEST_F(FieldPlacement, TheMembersOfAPlacedCompositeAreDrawnPlain) {
  const Tcolourentry keptframe = screencolours[colour_fieldofview], keptbackground = screencolours[colour_background];
  screencolours[colour_fieldofview] = Tcolourentry{0xFF, 0xFF, 0xFF, 0, 0, 0};
  screencolours[colour_background] = Tcolourentry{0, 0, 0, 0, 0, 0};
  linetype = 1;
  linethickness = 1;
  addfield(fieldshape_circle, fieldmode_sky, 0.1, 0, 0, nullptr, T3fvector(0, 0, 1));
  addfield(fieldshape_rectangle, fieldmode_sky, 0.05, 0.08, 0.3, nullptr, T3fvector(0, 0, 1));
  fieldsofview.placing = -1;
  makecompositefield();
  ASSERT_EQ(fieldsofview.placing, 0);
  const auto light = [&] {
    long sum = 0;
    for (auto [x, y] : lit()) sum += (pixel(x, y) >> 8) & 0xFF;
    return sum;
  };
  mouseposition = Tpoint{100, 75};  // the centre: the group stays where it was
  clearframebuffer(0);
  drawfields();
  const long placing = light();
  fieldsofview.placing = -1;
  clearframebuffer(0);
  drawfields();
  const long placed = light();
  EXPECT_GT(placed, 0);
  EXPECT_EQ(placing, placed);
  screencolours[colour_fieldofview] = keptframe;
  screencolours[colour_background] = keptbackground;
}

TEST_F(FieldPlacement, EscOnACompositeGivesTheFramesBack) {
  circle();
  addfield(fieldshape_rectangle, fieldmode_horizon, 0.01, 0.02, 0.4, "a", T3fvector(0.3f, 0.2f, 0.9f));
  fieldplacekey(1303);
  const std::vector<Tfield> before = fieldsofview.frames;
  makecompositefield();
  ASSERT_EQ(fieldsofview.frames.size(), 1u);
  EXPECT_EQ(fieldsofview.frames[0].shape, fieldshape_composite);
  EXPECT_EQ(fieldsofview.placing, 0);
  EXPECT_EQ(fieldplacekey(1304), 0);
  EXPECT_EQ(fieldsofview.frames, before);
  EXPECT_EQ(fieldsofview.placing, -1);
  // Kept, the composite stays and holds the frames.
  makecompositefield();
  EXPECT_EQ(fieldplacekey(1303), 0);
  ASSERT_EQ(fieldsofview.frames.size(), 1u);
  EXPECT_EQ(fieldsofview.frames[0].children.size(), 2u);
}

TEST_F(FieldPlacement, EscOnAMovedFramePutsItBack) {
  circle();
  addfield(fieldshape_rectangle, fieldmode_horizon, 0.01, 0.02, 0.4, nullptr, T3fvector(0.3f, 0.2f, 0.9f));
  fieldplacekey(1303);
  const std::vector<Tfield> before = fieldsofview.frames;
  ASSERT_TRUE(takeupfieldat(1));
  fieldsofview.frames[1].direction = T3fvector(0, 1, 0);
  fieldsofview.frames[1].angle = 2;
  EXPECT_EQ(fieldplacekey(1304), 0);
  EXPECT_EQ(fieldsofview.frames, before);
  // Kept, it stays at its new place, in its own mode.
  ASSERT_TRUE(takeupfieldat(1));
  fieldsofview.frames[1].direction = T3fvector(0, 1, 0);
  EXPECT_EQ(fieldplacekey(1303), 0);
  EXPECT_EQ(fieldsofview.frames[1].direction, T3fvector(0, 1, 0));
  EXPECT_EQ(fieldsofview.frames[1].mode, fieldmode_horizon);
  EXPECT_FALSE(takeupfieldat(2));
  EXPECT_EQ(fieldsofview.placing, -1);
}

}  // namespace
