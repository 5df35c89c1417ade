// Picture buttons: auto-repeat, click position, night pictures, missing pictures.
#include "widgets/bitmaps.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QtTest/QTest>

#include "tests/widgets/widgettestsupport.h"

namespace {

// A 4 x 4 picture of one colour, with a light grey pixel at (0, 0).
QImage picture(QRgb colour) {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(colour);
  image.setPixel(0, 0, qRgb(192, 192, 192));
  return image;
}

class PictureButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    widgettest::app();
    // The pictures are registered once for all the tests (a number is registered once).
    static bool registered = false;
    if (registered) return;
    registered = true;
    const QRgb colours[4] = {qRgb(10, 0, 0), qRgb(20, 0, 0), qRgb(30, 0, 0), qRgb(40, 0, 0)};
    for (int k = 0; k < 4; ++k) registerbitmap(6004 + k, [c = colours[k]] { return picture(c); });
    registerbitmap(2019, [] { return picture(qRgb(1, 2, 3)); });
  }
  void TearDown() override { presentation.night = false; }
  // The four faces the fixture registers, in their order.
  const Tbitbuttonpictures numbered{6004, 6005, 6006, 6007};
};

TEST_F(PictureButtons, AShortClickFiresOnceAndAHeldButtonRepeatsEvery100Ms) {
  TBitButton button(nullptr, numbered);
  button.resize(40, 20);
  QSignalSpy clicks(&button, &QAbstractButton::clicked);
  QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
  EXPECT_EQ(clicks.count(), 1);
  clicks.clear();
  QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
  QTest::qWait(1050);
  QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
  // Once at the press and then every 100 ms: about eleven in a second (timers may run late, never early).
  EXPECT_GE(clicks.count(), 6);
  EXPECT_LE(clicks.count(), 11);
  const int held = clicks.count();
  QTest::qWait(250);
  EXPECT_EQ(clicks.count(), held);  // released: no more
}

TEST_F(PictureButtons, ClickPositionIsClampedToTheButton) {
  TBitButton button(nullptr, numbered);
  button.resize(40, 20);
  QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
  float x = -1, y = -1;
  button.ClickPosition(x, y);
  EXPECT_FLOAT_EQ(x, 0.25f);
  EXPECT_FLOAT_EQ(y, 0.25f);
  QTest::mouseMove(&button, QPoint(-30, 50));  // dragged out below the left edge
  button.ClickPosition(x, y);
  EXPECT_FLOAT_EQ(x, 0.0f);
  EXPECT_FLOAT_EQ(y, 1.0f);
  QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(-30, 50));
}

TEST_F(PictureButtons, PressedAndNightPicturesAndTheGreyFace) {
  bool& night = presentation.night;
  TBitButton button(nullptr, numbered);
  const QRgb face = button.palette().color(QPalette::Button).rgb();
  EXPECT_EQ(button.currentpicture().pixel(1, 1), qRgb(10, 0, 0));
  EXPECT_EQ(button.currentpicture().pixel(0, 0), face);
  button.setDown(true);
  EXPECT_EQ(button.currentpicture().pixel(1, 1), qRgb(20, 0, 0));
  night = true;
  EXPECT_EQ(button.currentpicture().pixel(1, 1), qRgb(40, 0, 0));  // the night pressed face
  button.setDown(false);
  EXPECT_EQ(button.currentpicture().pixel(1, 1), qRgb(30, 0, 0));
}

TEST_F(PictureButtons, MissingPicturesShowBlank) {
  testing::internal::CaptureStderr();
  TBitButton button(nullptr, Tbitbuttonpictures{7000, 7001, 7002, 7003});  // nothing draws 7000..7003
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("7000"), std::string::npos);
  EXPECT_EQ(qAlpha(button.currentpicture().pixel(3, 3)), 0);
  TBMPButton keys(nullptr, 2019, 2519);
  EXPECT_EQ(keys.currentpicture().pixel(1, 1), qRgb(1, 2, 3));
  presentation.night = true;
  EXPECT_EQ(keys.currentpicture().pixel(1, 1), qRgb(1, 2, 3));  // no night picture 2519: the day one
  TBMPButton none(nullptr, 2020, 2520);
  EXPECT_FALSE(none.currentpicture().isNull());
}

// A plain picture button shows the pictures it is given, whatever its control id: by day the first, in night
// vision the second.
TEST_F(PictureButtons, APlainPictureButtonShowsThePicturesItIsGiven) {
  struct Case {
    int day, night;
    bool nightvision;
    QRgb shown;
  } cases[] = {{6004, 6007, false, qRgb(10, 0, 0)}, {6004, 6007, true, qRgb(40, 0, 0)},
               {6005, 6006, false, qRgb(20, 0, 0)}, {6005, 6006, true, qRgb(30, 0, 0)}};
  for (const Case& c : cases) {
    presentation.night = c.nightvision;
    TBMPButton button(nullptr, c.day, c.night);
    EXPECT_EQ(button.currentpicture().pixel(1, 1), c.shown) << c.day << " " << c.night << " " << c.nightvision;
  }
}

// A numbered picture button shows each of its four faces by the number it was given for that face.
TEST_F(PictureButtons, ANumberedPictureButtonShowsEachFaceByItsOwnNumber) {
  TBitButton button(nullptr, Tbitbuttonpictures{6007, 6006, 6005, 6004});
  button.resize(4, 4);
  struct Case {
    bool night, pressed;
    QRgb shown;
  } cases[] = {{false, false, qRgb(40, 0, 0)},
               {false, true, qRgb(30, 0, 0)},
               {true, false, qRgb(20, 0, 0)},
               {true, true, qRgb(10, 0, 0)}};
  for (const Case& c : cases) {
    presentation.night = c.night;
    button.setDown(c.pressed);
    EXPECT_EQ(button.currentpicture().pixel(1, 1), c.shown) << "night " << c.night << " pressed " << c.pressed;
  }
  presentation.night = false;
}

// A number registered twice: an error in debug builds; otherwise the first drawer stays.
TEST(PictureRegistry, ANumberRegisteredTwiceIsAnError) {
  const auto registertwice = [] {
    registerbitmap(7901, [] { return picture(qRgb(1, 1, 1)); });
    registerbitmap(7901, [] { return picture(qRgb(2, 2, 2)); });
  };
#ifdef QT_NO_DEBUG
  registertwice();
  EXPECT_EQ(loadbitmap(7901).pixel(1, 1), qRgb(1, 1, 1));
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(registertwice(), "picture 7901 is registered twice");
#endif
}

// Named pictures of a picture button: the normal, pressed and night faces by their names.
TEST(PictureRegistry, APictureButtonTakesItsFacesByName) {
  widgettest::app();
  const QRgb colours[4] = {qRgb(50, 0, 0), qRgb(60, 0, 0), qRgb(70, 0, 0), qRgb(80, 0, 0)};
  for (int k = 0; k < 4; ++k)
    registerpicture(bitbuttonpicture("test button", k % 2 == 1, k >= 2), [c = colours[k]] { return picture(c); });
  TBitButton button(nullptr, std::string("test button"));
  button.resize(4, 4);
  for (const bool night : {false, true})
    for (const bool pressed : {false, true}) {
      presentation.night = night;
      button.setDown(pressed);
      EXPECT_EQ(button.currentpicture().pixel(2, 2), colours[(night ? 2 : 0) + (pressed ? 1 : 0)])
          << "night " << night << " pressed " << pressed;
    }
  presentation.night = false;
}

}  // namespace
