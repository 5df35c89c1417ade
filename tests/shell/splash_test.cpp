// The splash window and the start-up log.
#include "shell/splash.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/solarsystem/minorbodies.h"
#include "platform/platform.h"
#include "raster/fonts.h"
#include "testsupport.h"

namespace {

std::vector<std::string> readlines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Splash, ProgressBarAndPercentage) {
  // The inner bar of the 359-pixel picture is 325 pixels wide.
  EXPECT_EQ(progressfill(325, 8, 32), 81);  // a quarter
  EXPECT_EQ(progresspercent(8, 32), 25);
  EXPECT_EQ(progressfill(325, 32, 32), 325);
  EXPECT_EQ(progresspercent(32, 32), 100);
  EXPECT_EQ(progresspercent(3, 32), 9);
  EXPECT_EQ(progressfill(325, 0, 32), 0);
  EXPECT_EQ(progressfill(325, 5, 0), 0);
}

TEST(Splash, LogHoldsTimeAndTextOfEveryStep) {
  QTemporaryDir dir;
  const std::string log = dir.filePath("start.log").toStdString();
  {
    TStartupWindow splash("Quilmar   versione 0.1\n", log, loadsplashglyphs());
    splash.Step("Crea finestra principale");
    startdebug = 1;
    splash.Step("Carica caratteri \xE0");  // Windows-1252 a-grave
    startdebug = 0;
    EXPECT_EQ(splash.stepcount(), 2);
  }
  const auto lines = readlines(log);
  ASSERT_EQ(lines.size(), 5u);
  const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"));
  EXPECT_TRUE(time.match(QString::fromStdString(lines[0])).hasMatch()) << lines[0];
  EXPECT_EQ(lines[1], "Crea finestra principale");
  EXPECT_TRUE(time.match(QString::fromStdString(lines[2])).hasMatch()) << lines[2];
  EXPECT_EQ(lines[3], "Carica caratteri \xC3\xA0");  // UTF-8 in the log
  EXPECT_EQ(lines[4], "heap check result: 0");
}

TEST(Splash, LogThatCannotBeCreatedIsNoError) {
  TStartupWindow splash("", "/nonexistent/folder/start.log", loadsplashglyphs());
  splash.Step("Avvio");
  EXPECT_EQ(splash.stepcount(), 1);
}

TEST(Splash, PictureBarAndTexts) {
  TStartupWindow splash("Quilmar   versione 0.1\n", "", loadsplashglyphs());
  EXPECT_EQ(splash.size(), QSize(359, 297));
  for (int i = 0; i < 8; ++i) splash.Step("passo");
  const QImage image = splash.render();
  // Inner bar from x = 17: the first quarter (81 pixels) blue, the rest the picture.
  EXPECT_EQ(image.pixel(20, 214) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(96, 224) & 0xFFFFFF, 0x0000FFu);
  EXPECT_NE(image.pixel(100, 224) & 0xFFFFFF, 0x0000FFu);
  EXPECT_NE(image.pixel(330, 214) & 0xFFFFFF, 0x0000FFu);
  // The frame of the bar is black.
  EXPECT_EQ(image.pixel(16, 215) & 0xFFFFFF, 0u);
  EXPECT_EQ(image.pixel(200, 210) & 0xFFFFFF, 0u);
  // Some black text pixels in the version area.
  int dark = 0;
  for (int y = 16; y < 40; ++y)
    for (int x = 125; x < 300; ++x) dark += qGray(image.pixel(x, y)) < 80;
  EXPECT_GT(dark, 20);
}

// The emblem at the sizes the program uses it (the splash picture's 98 pixels, the window icon's 64, the printed
// legend's 300): the same layout, a night sky disc in a ring, with a crescent Moon and hills, scaled.
TEST(Splash, TheEmblemIsTheSameNightSkyDiscAtAnySize) {
  const struct {
    const char* what;
    double x, y;  // in the emblem's 98-unit square
    QRgb colour;
    int alpha;
  } points[] = {
      {"outside the disc", 3, 3, 0, 0},
      {"sky at the centre", 49, 49, qRgb(24, 44, 96), 255},
      {"sky near the rim", 5, 49, qRgb(8, 13, 39), 255},
      {"lit part of the Moon", 78, 30, qRgb(246, 236, 190), 255},
      {"the Moon's dark bite", 63, 22, qRgb(13, 23, 56), 255},
      {"hills", 49, 90, qRgb(10, 16, 12), 255},
      {"ring", 49, 0.8, qRgb(60, 70, 100), 255},
  };
  for (const int size : {64, 98, 300}) {
    const QImage icon = programicon(size);
    ASSERT_EQ(icon.size(), QSize(size, size));
    for (const auto& p : points) {
      const QColor c = QColor::fromRgba(icon.pixel(static_cast<int>(p.x * size / 98), static_cast<int>(p.y * size / 98)));
      EXPECT_EQ(c.alpha(), p.alpha) << p.what << " at " << size;
      if (p.alpha == 0) continue;
      EXPECT_NEAR(c.red(), qRed(p.colour), 6) << p.what << " at " << size;
      EXPECT_NEAR(c.green(), qGreen(p.colour), 6) << p.what << " at " << size;
      EXPECT_NEAR(c.blue(), qBlue(p.colour), 6) << p.what << " at " << size;
    }
  }
  // On the splash picture, over its pale ground, with the disc's top left corner at (14, 14).
  const QImage picture = splashpicture();
  EXPECT_EQ(QColor(picture.pixel(16, 16)).lightness(), QColor(picture.pixel(200, 16)).lightness());
  EXPECT_GT(QColor(picture.pixel(200, 16)).lightness(), 230);
  EXPECT_EQ(picture.pixel(14 + 49, 14 + 49) & 0xFFFFFF, programicon(98).pixel(49, 49) & 0xFFFFFF);
}

// The splash's glyphs as the window reads them.
Tbitmapfont splashglyphs(bool bold) {
  Tfontrequest request;
  request.height = bold ? splashboldcell : splashtextcell;
  request.weight = bold ? 700 : 400;
  Tbitmapfont font;
  EXPECT_EQ(loadorbuildfont(font, bold ? splashboldfontname : splashtextfontname, request), 0);
  return font;
}

TEST(Splash, VersionTextIsDrawnInTheProgramsOwnGlyphs) {
  if (findsystemfont(700).empty()) GTEST_SKIP() << "no system font";
  Tuserfolders users;
  TStartupWindow splash("Q", "", loadsplashglyphs());
  const QImage image = splash.render();
  const QImage picture = splashpicture();
  Tbitmapfont bold = splashglyphs(true);
  ASSERT_EQ(bold.count, 224u);
  // The glyph's cell with its top left corner at (125, 16): black where the glyph is set, the picture elsewhere.
  const Tbitmapglyph& q = bold.glyphs['Q' - 32];
  int set = 0;
  for (int y = 0; y < static_cast<int>(q.height); ++y)
    for (int x = 0; x < static_cast<int>(q.width); ++x) {
      const bool ink = q.bits[y * (q.width + 1) + x] != 0;
      set += ink;
      const QRgb expected = ink ? qRgb(0, 0, 0) : picture.pixel(125 + x, 16 + y);
      ASSERT_EQ(image.pixel(125 + x, 16 + y) & 0xFFFFFF, expected & 0xFFFFFF) << x << "," << y;
    }
  EXPECT_GT(set, 20);
  // The glyphs were built once, with the data folder or by the first window, which saved them: a second window
  // reads them.
  for (const char* name : {"dati/splashfb.dat", "dati/splashfn.dat"})
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(platform::programfolder() + name)) ||
                QFileInfo::exists(QString::fromStdString(platform::usercachefolder() + name)))
        << name;
  freefont(bold);
}

TEST(Splash, PercentageIsWhiteOverTheBarAndBlackBeyondIt) {
  if (findsystemfont(400).empty()) GTEST_SKIP() << "no system font";
  Tuserfolders users;
  TStartupWindow splash("", "", loadsplashglyphs());
  for (int i = 0; i < 16; ++i) splash.Step("passo");
  const QImage image = splash.render();
  // 50 %: the inner bar (x 17..341, y 211..226) is blue up to x = 17 + 162, and "50%" is centred on x = 179.
  const int edge = 17 + progressfill(325, 16, 32);
  int white = 0, black = 0;
  for (int y = 211; y <= 226; ++y)
    for (int x = 150; x < 210; ++x) {
      const QRgb c = image.pixel(x, y) & 0xFFFFFF;
      if (x < edge) {
        EXPECT_TRUE(c == 0x0000FFu || c == 0xFFFFFFu) << x << "," << y;
        white += c == 0xFFFFFFu;
      } else {
        EXPECT_NE(c, 0x0000FFu) << x << "," << y;
        EXPECT_NE(c, 0xFFFFFFu) << x << "," << y;
        black += c == 0u;
      }
    }
  EXPECT_GT(white, 5);
  EXPECT_GT(black, 5);
}

// Each step draws its texts and the bar over the picture as it was: nothing of an earlier step stays, whatever
// its texts covered (a long step text, a version text that reaches the step rows).
TEST(Splash, AStepLeavesNothingOfTheStepsBefore) {
  if (findsystemfont(700).empty() || findsystemfont(400).empty()) GTEST_SKIP() << "no system font";
  Tuserfolders users;
  const std::string tall = "Quilmar\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n";
  for (const std::string& version : {std::string("Quilmar versione 0.1\n"), tall}) {
    SCOPED_TRACE(version.size());
    TStartupWindow a(version, "", loadsplashglyphs()), b(version, "", loadsplashglyphs());
    a.Step("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\nMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM\n@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@");
    a.render();
    a.Step("fine");
    b.Step(".");
    b.Step("fine");
    const QImage image = a.render();
    EXPECT_EQ(image, b.render());
    // A version text that reaches the step rows is still there, between "Caricamento..." and the bar.
    int dark = 0;
    for (int y = 190; y < 209; ++y)
      for (int x = 125; x < 160; ++x) dark += qGray(image.pixel(x, y)) < 80;
    if (version == tall) {
      EXPECT_GT(dark, 10);
    } else {
      EXPECT_EQ(dark, 0);
    }
  }
}

TEST(Splash, StepShowsItsLastLinesThatFit) {
  Tuserfolders users;
  // Three lines of the regular glyphs fit the step area (52 pixels high); a fourth line pushes out the first.
  TStartupWindow four("", "", loadsplashglyphs()), three("", "", loadsplashglyphs());
  four.Step("uno\ndue\ntre\nquattro");
  three.Step("due\ntre\nquattro");
  EXPECT_EQ(four.render(), three.render());
  TStartupWindow two("", "", loadsplashglyphs());
  two.Step("tre\nquattro");
  EXPECT_NE(two.render(), three.render());
}

}  // namespace
