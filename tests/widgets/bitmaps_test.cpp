// Picture buttons: auto-repeat, click position, night pictures, missing pictures; the program's style's own
// pictures.
#include "widgets/bitmaps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QStyle>
#include <QToolBar>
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

// A name registered twice: the same error as a number.
TEST(PictureRegistry, ANameRegisteredTwiceIsAnError) {
  const auto registertwice = [] {
    registerpicture("test twice", [] { return picture(qRgb(1, 1, 1)); });
    registerpicture("test twice", [] { return picture(qRgb(2, 2, 2)); });
  };
#ifdef QT_NO_DEBUG
  testing::internal::CaptureStderr();
  registertwice();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("picture \"test twice\" is registered twice"),
            std::string::npos);
  EXPECT_EQ(loadpicture("test twice").pixel(1, 1), qRgb(1, 1, 1));
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(registertwice(), "picture \"test twice\" is registered twice");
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

// ---- The program's style ---------------------------------------------------------------------------------------

// Where the ink of a picture ends along a row or a column: the largest (or, with `first`, the smallest) x of row y
// with alpha, or -1.
int inkend(const QImage& image, int y, bool first) {
  int found = -1;
  for (int x = 0; x < image.width(); ++x)
    if (qAlpha(image.pixel(x, y)) > 0 && (found < 0 || !first)) found = x;
  return found;
}

// The bars' overflow chevrons point along the bar: the middle row's ink reaches further that way than the top
// ink row's (the tips), right in a left-to-right layout, left in a right-to-left one, down on a vertical bar.
TEST(ProgramStyle, TheOverflowChevronsPointAlongTheBar) {
  widgettest::app();
  const QColor ink(20, 30, 40);
  struct Tcase {
    bool vertical;
    Qt::LayoutDirection direction;
    int way;  // +1 towards larger coordinates
  };
  for (const Tcase& c : {Tcase{false, Qt::LeftToRight, +1}, Tcase{false, Qt::RightToLeft, -1},
                         Tcase{true, Qt::LeftToRight, +1}}) {
    for (const int side : {16, 32}) {
      QImage image = overflowpicture(c.vertical, side, ink, c.direction);
      ASSERT_EQ(image.size(), QSize(side, side));
      if (c.vertical) image = image.transformed(QTransform().rotate(-90));  // down becomes right
      int top = -1;
      for (int y = 0; y < side && top < 0; ++y)
        if (inkend(image, y, false) >= 0) top = y;
      ASSERT_GE(top, 0) << "no ink";
      const bool first = c.way < 0;
      const int middle = inkend(image, side / 2, first), edge = inkend(image, top, first);
      EXPECT_GT(c.way * (middle - edge), side / 8) << c.vertical << " " << c.direction << " " << side;
      // Drawn in the colour given: its opaque pixels are of it.
      int opaque = 0;
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
          if (qAlpha(image.pixel(x, y)) == 255) {
            ++opaque;
            EXPECT_EQ(image.pixel(x, y), ink.rgb()) << x << "," << y;
          }
      EXPECT_GT(opaque, 0);
    }
  }
}

// The menu bar's overflow button shows the program's chevrons, in the bar's text colour.
TEST(ProgramStyle, TheMenuBarsOverflowButtonShowsTheProgramsChevrons) {
  widgettest::app();
  installprogramstyle();
  QMainWindow window;
  QMenuBar* bar = window.menuBar();
  const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, bar);
  const QImage shown = icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage drawn =
      overflowpicture(false, 16, bar->palette().color(QPalette::ButtonText), bar->layoutDirection());
  EXPECT_EQ(shown, drawn);
}

// Making a menu bar and a toolbar under the program's style reads no image-format plug-in: Qt's own overflow
// pictures are PNG files whose reading loads every such plug-in there is, which the program's start paid for. Run
// in a process of its own, where no other test has read a picture.
TEST(ProgramStyle, AMenuBarAndAToolBarMadeUnderItLoadNoImagePlugin) {
  const auto pluginsmapped = [] {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return -1;
    std::set<QByteArray> files;
    for (const QByteArray& line : maps.readAll().split('\n'))
      if (line.contains("/imageformats/")) files.insert(line.mid(line.lastIndexOf(' ') + 1));
    return static_cast<int>(files.size());
  };
  if (qEnvironmentVariableIsSet("QUILMAR_STYLE_CHILD")) {
    widgettest::app();
    installprogramstyle();
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("Esci"));
    window.addToolBar(QStringLiteral("Strumenti"))->addAction(QStringLiteral("Zoom"));
    window.show();
    QApplication::processEvents();
    std::printf("image plug-ins mapped: %d\n", pluginsmapped());
    return;
  }
  widgettest::app();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QUILMAR_STYLE_CHILD"), QStringLiteral("1"));
  for (const char* name : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"})
    env.remove(QString::fromLatin1(name));
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=ProgramStyle.AMenuBarAndAToolBarMadeUnderItLoadNoImagePlugin")});
  ASSERT_TRUE(child.waitForFinished(120000));
  EXPECT_EQ(child.exitCode(), 0);
  const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QStringLiteral("image plug-ins mapped: 0\n"))) << out.toStdString();
}

}  // namespace
