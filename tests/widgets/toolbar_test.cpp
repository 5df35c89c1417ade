// The toolbar: tables, popups per button, glyph choice, night and disabled colours, the button frame and
// the gripper, buttons and popup items that follow their actions.
#include "widgets/toolbar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QStyleOption>
#include <QtTest/QTest>
#include <set>

#include "widgets/bitmaps.h"
#include "tests/widgets/widgettestsupport.h"

namespace {

class Toolbar : public ::testing::Test {
 protected:
  void SetUp() override {
    widgettest::app();
    registertoolbarglyphs();
  }
  void TearDown() override {
    presentation = Tpresentation{};
    toolbarstate = Ttoolbarstate{};
  }
};

TEST_F(Toolbar, TwentyThreeButtonsInOrderWithTheirTooltips) {
  TDockableGadgetWindow2 bar;
  const int order[] = {2030, 2031, 2001, 2003, 2004, 2015, 2096, 2035, 2098, 2097, 2029, 2011,
                       2013, 2055, 2012, 2033, 2036, 2063, 2064, 2084, 2095, 2094, 2092};
  ASSERT_EQ(std::size(order), toolbarbuttons.size());
  for (std::size_t k = 0; k < toolbarbuttons.size(); ++k) EXPECT_EQ(toolbarbuttons[k].command, order[k]) << k;
  EXPECT_EQ(bar.button(2030)->toolTip(), "Ingrandisci");
  EXPECT_EQ(bar.button(2035)->toolTip(), "Satelliti");
  EXPECT_EQ(bar.button(2095)->toolTip(), "Annulla ultima azione");
  EXPECT_EQ(bar.button(2092)->toolTip(), "");
  EXPECT_EQ(bar.windowTitle(), "Toolbar");
}

TEST_F(Toolbar, PopupItemsPerButton) {
  const struct {
    int button;
    std::size_t count;
    int first, last;
  } cases[] = {
      {2030, 2, 1161, 2044}, {2031, 2, 1162, 2044}, {2098, 15, 2211, 2204}, {2001, 9, 2078, 2027},
      {2003, 14, 2100, 2212}, {2096, 13, 2002, 2056}, {2035, 1, 2046, 2046}, {2004, 3, 2058, 2170},
      {2015, 4, 2059, 2114}, {2097, 5, 2006, 2117}, {2029, 7, 2074, 2188}, {2011, 3, 2040, 2042},
      {2013, 7, 2017, 2126}, {2064, 9, 2064, 2207}, {2063, 1, 1150, 1150}, {2084, 7, 2084, 2145},
      {2055, 7, 2119, 2192}, {2092, 1, 2093, 2093},
      {2012, 0, 0, 0}, {2033, 0, 0, 0}, {2036, 0, 0, 0}, {2095, 0, 0, 0}, {2094, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto items = buttonmenuitems(c.button);
    ASSERT_EQ(items.size(), c.count) << c.button;
    if (c.count == 0) continue;
    EXPECT_EQ(items.front().command, c.first) << c.button;
    EXPECT_EQ(items.back().command, c.last) << c.button;
  }
}

TEST_F(Toolbar, RightButtonOpensThePopupCentredUnderTheButton) {
  QMainWindow window;
  auto* bar = new TDockableGadgetWindow2(&window);
  window.addToolBar(Qt::TopToolBarArea, bar);
  window.resize(900, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The popup shows the actions given to the button, with their states.
  QAction fine(QStringLiteral("Ingrandimento fine"));
  QAction factor(QStringLiteral("Imposta fattore ingrandimento"));
  factor.setCheckable(true);
  factor.setChecked(true);
  factor.setEnabled(false);
  int chosen = 0;
  QObject::connect(&fine, &QAction::triggered, [&chosen] { ++chosen; });
  TButtonGadget2* zoom = bar->button(2030);
  zoom->setmenuactions({&fine, &factor});
  for (const int id : {2012, 2033, 2036, 2094, 2095}) {
    QTest::mousePress(bar->button(id), Qt::RightButton);
    EXPECT_FALSE(bar->buttonmenu()->isVisible()) << id;
  }
  QTest::mousePress(zoom, Qt::RightButton);
  QMenu* menu = bar->buttonmenu();
  ASSERT_TRUE(menu->isVisible());
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "Ingrandimento fine");
  EXPECT_EQ(menu->actions()[1]->text(), "Imposta fattore ingrandimento");
  EXPECT_TRUE(menu->actions()[1]->isChecked());
  EXPECT_FALSE(menu->actions()[1]->isEnabled());
  const QPoint at = bar->popupposition(zoom, 100);
  const QPoint bottommiddle = zoom->mapToGlobal(QPoint(zoom->width() / 2, zoom->height()));
  EXPECT_EQ(at, QPoint(bottommiddle.x() - 50, bottommiddle.y() - 3));
  // Choosing an item triggers its action.
  menu->actions()[0]->trigger();
  EXPECT_EQ(chosen, 1);
  menu->hide();
}

TEST_F(Toolbar, GlyphChoice) {
  using F = Tglyphface;
  const struct {
    int command, glyph;
    bool down, night, animating, script;
    int want;
    Tglyphface face;
  } cases[] = {
      {2084, 2084, false, false, false, false, 2084, F::plain}, {2084, 2084, false, false, true, false, 2082, F::plain},
      {2092, 2194, false, false, false, false, 2194, F::plain}, {2092, 2194, false, false, false, true, 2195, F::plain},
      {2012, 2012, true, false, false, false, 2012, F::pressed}, {2012, 2012, false, false, false, false, 2012, F::plain},
      {2033, 2033, false, true, false, false, 2033, F::night},  {2033, 2033, true, true, false, false, 2033, F::night},
      {2012, 2012, true, true, false, false, 2012, F::pressed}, {2030, 2030, true, false, false, false, 2030, F::plain},
      {2055, 2099, false, true, false, false, 2099, F::plain},
  };
  for (const auto& c : cases) {
    const Tglyphchoice g = toolbarglyph(c.command, c.glyph, c.down, c.night, {c.animating, c.script});
    EXPECT_EQ(g.id, c.want) << c.command;
    EXPECT_EQ(g.face, c.face) << c.command;
    EXPECT_EQ(g.nightglyph, c.face == F::night) << c.command;
  }
}

TEST_F(Toolbar, AnimatingSwapsTheGlyphAtOnce) {
  bool& animating = toolbarstate.animating;
  TDockableGadgetWindow2 bar;
  EXPECT_EQ(bar.button(2084)->glyph().id, 2084);
  animating = true;
  refreshtoolbar();
  EXPECT_EQ(bar.button(2084)->glyph().id, 2082);
  animating = false;
  refreshtoolbar();
  EXPECT_EQ(bar.button(2084)->glyph().id, 2084);
}

TEST_F(Toolbar, EveryGlyphIsDrawnWithItsBackgroundAtTheCorner) {
  for (const auto& [id, face] : toolbarfaces()) {
    const QImage g = loadglyph(id, face);
    ASSERT_FALSE(g.isNull()) << id;
    EXPECT_EQ(g.format(), QImage::Format_Indexed8) << id;
    EXPECT_EQ(g.size(), QSize(toolbarglyphsize, toolbarglyphsize)) << id;
    EXPECT_EQ(g.pixel(0, 0), qRgb(255, 0, 255)) << id;
    std::set<QRgb> colours;
    for (int y = 0; y < g.height(); ++y)
      for (int x = 0; x < g.width(); ++x) colours.insert(g.pixel(x, y));
    EXPECT_GE(colours.size(), 2u) << id;  // a drawing, not a blank
  }
}

TEST_F(Toolbar, NightVisionRecolours) {
  QPalette palette;
  const QRgb face = palette.color(QPalette::Button).rgb();
  // Button 2033: its night picture keeps palette entry 12.
  const QImage plain = loadglyph(2033, Tglyphface::night);
  const QImage night = toolbarglyphimage({2033, Tglyphface::night, true}, true, true, palette);
  EXPECT_EQ(night.colorTable()[12], plain.colorTable()[12]);
  EXPECT_EQ(night.colorTable()[13], face);  // the background
  // Any other button: shades of pure red on the face.
  const QImage stars = toolbarglyphimage({2001, Tglyphface::plain, false}, true, true, palette);
  const QList<QRgb> table = stars.colorTable();
  for (qsizetype k = 0; k < table.size(); ++k) {
    if (k == 13) {
      EXPECT_EQ(table[k], face);
      continue;
    }
    EXPECT_EQ(qGreen(table[k]), 0) << k;
    EXPECT_EQ(qBlue(table[k]), 0) << k;
  }
  EXPECT_EQ(table[11], qRgb(204, 0, 0));  // yellow: 0.3 x 255 + 0.5 x 255 = 204
  EXPECT_EQ(table[15], qRgb(255, 0, 0));  // white
}

TEST_F(Toolbar, ADisabledGlyphIsASilhouetteInTheHighlightColour) {
  QPalette palette;
  const QImage g = toolbarglyphimage({2001, Tglyphface::plain, false}, false, false, palette);
  const QRgb face = palette.color(QPalette::Button).rgb();
  const QRgb light = palette.color(QPalette::Light).rgb();
  for (const QRgb entry : g.colorTable()) EXPECT_TRUE(entry == face || entry == light);
}

// At night the glyphs' colours pass through the window's night ramp, the night picture's own entry 12 too; a
// disabled glyph's silhouette is the palette's highlight as it is (the night palette has made it dim already).
TEST_F(Toolbar, NightGlyphsPassThroughTheNightRamp) {
  QPalette palette;
  palette.setColor(QPalette::Disabled, QPalette::Light, QColor(60, 0, 0));
  const QRgb face = palette.color(QPalette::Button).rgb();
  for (int i = 0; i < 256; ++i) {
    presentation.ramp[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i / 2 * 256);
    presentation.ramp[static_cast<std::size_t>(256 + i)] = presentation.ramp[static_cast<std::size_t>(512 + i)] =
        static_cast<std::uint16_t>(i / 4 * 256);
  }
  const QImage stars = toolbarglyphimage({2001, Tglyphface::plain, false}, true, true, palette);
  EXPECT_EQ(stars.colorTable()[11], qRgb(102, 0, 0));  // yellow: 204 red, halved by the ramp
  EXPECT_EQ(stars.colorTable()[13], face);
  const QRgb own = loadglyph(2033, Tglyphface::night).colorTable()[12];
  const QImage night = toolbarglyphimage({2033, Tglyphface::night, true}, true, true, palette);
  EXPECT_EQ(night.colorTable()[12], qRgb(qRed(own) / 2, qGreen(own) / 4, qBlue(own) / 4));
  QPalette disabled = palette;  // as a disabled button's own palette is
  disabled.setCurrentColorGroup(QPalette::Disabled);
  const QImage off = toolbarglyphimage({2001, Tglyphface::plain, false}, false, true, disabled);
  const QRgb silhouette = qRgb(60, 0, 0), disabledface = disabled.color(QPalette::Button).rgb();
  for (const QRgb entry : off.colorTable()) EXPECT_TRUE(entry == disabledface || entry == silhouette);
}

TEST_F(Toolbar, AMissingGlyphIsBlank) {
  QPalette palette;
  const QImage g = toolbarglyphimage({4242, Tglyphface::plain, false}, true, false, palette);
  ASSERT_FALSE(g.isNull());
  for (int y = 0; y < g.height(); ++y)
    for (int x = 0; x < g.width(); ++x) ASSERT_EQ(g.pixel(x, y), palette.color(QPalette::Button).rgb());
}

// The colour of a button's frame pixels in a grab.
struct Tframe {
  QRgb top, left, bottom, right;
};
Tframe frameof(QWidget* button) {
  const QImage image = button->grab().toImage();
  const int w = image.width(), h = image.height();
  return {image.pixel(w / 2, 1), image.pixel(1, h / 2), image.pixel(w / 2, h - 2), image.pixel(w - 2, h / 2)};
}

TEST_F(Toolbar, FramesFlatRaisedAndSunken) {
  QAction zoomaction, lockaction;
  lockaction.setCheckable(true);
  TDockableGadgetWindow2 bar;
  bar.button(2030)->setaction(&zoomaction);
  bar.button(2012)->setaction(&lockaction);
  bar.show();
  const QPalette palette = bar.palette();
  const QRgb face = palette.color(QPalette::Button).rgb(), light = palette.color(QPalette::Light).rgb(),
             shadow = palette.color(QPalette::Dark).rgb();
  TButtonGadget2* zoom = bar.button(2030);
  ASSERT_TRUE(zoom->isEnabled());
  Tframe f = frameof(zoom);
  EXPECT_EQ(f.top, face);
  EXPECT_EQ(f.bottom, face);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(zoom, &enter);
  EXPECT_TRUE(bar.hotbutton() == 2030);
  f = frameof(zoom);
  EXPECT_EQ(f.top, light);
  EXPECT_EQ(f.left, light);
  EXPECT_EQ(f.bottom, shadow);
  EXPECT_EQ(f.right, shadow);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(zoom, &leave);
  EXPECT_EQ(frameof(zoom).top, face);
  // Locked: Down, sunken, with the closed padlock one pixel right and down.
  lockaction.setChecked(true);
  TButtonGadget2* lock = bar.button(2012);
  EXPECT_TRUE(lock->isdownstate());
  EXPECT_EQ(lock->glyph().face, Tglyphface::pressed);
  f = frameof(lock);
  EXPECT_EQ(f.top, shadow);
  EXPECT_EQ(f.bottom, light);
  const QImage down = lock->grab().toImage();
  const QImage glyph = toolbarglyphimage(lock->glyph(), true, false, palette);
  const int x0 = (lock->width() - toolbarglyphsize) / 2 + 1, y0 = (lock->height() - toolbarglyphsize) / 2 + 1;
  int same = 0;
  for (int y = 0; y < toolbarglyphsize; ++y)
    for (int x = 0; x < toolbarglyphsize; ++x) same += down.pixel(x0 + x, y0 + y) == glyph.pixel(x, y);
  EXPECT_EQ(same, toolbarglyphsize * toolbarglyphsize);
}

TEST_F(Toolbar, ButtonsFollowTheirActionsAndClicksTriggerThem) {
  QAction stars, planets;
  stars.setCheckable(true);
  int triggered = 0;
  QObject::connect(&stars, &QAction::triggered, [&triggered] { ++triggered; });
  TDockableGadgetWindow2 bar;
  EXPECT_FALSE(bar.button(2001)->isEnabled()) << "no action yet";
  bar.button(2001)->setaction(&stars);
  bar.button(2003)->setaction(&planets);
  EXPECT_TRUE(bar.button(2001)->isEnabled());
  EXPECT_FALSE(bar.button(2001)->isdownstate());
  stars.setChecked(true);
  EXPECT_TRUE(bar.button(2001)->isdownstate());
  planets.setEnabled(false);
  EXPECT_FALSE(bar.button(2003)->isEnabled());
  QTest::mouseClick(bar.button(2001), Qt::LeftButton);
  EXPECT_EQ(triggered, 1);
  QTest::mouseClick(bar.button(2003), Qt::LeftButton);  // greyed: nothing
  EXPECT_EQ(triggered, 1);
}

TEST_F(Toolbar, TheGripperTurnsWithTheToolbar) {
  TDockableGadgetWindow2 bar;
  const QPalette palette = bar.palette();
  QStyleOption option;
  option.palette = palette;
  // Docked at the left edge: 28 wide, 12 high, the bars running horizontally.
  option.rect = QRect(0, 0, 28, 12);
  option.state = QStyle::State_None;
  QImage image(28, 12, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    QPainter painter(&image);
    bar.style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, &bar);
  }
  EXPECT_EQ(bar.style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, &bar), 12);
  const QRgb light = palette.color(QPalette::Light).rgb(), shadow = palette.color(QPalette::Dark).rgb();
  for (int x = 2; x < 26; ++x) {
    EXPECT_EQ(image.pixel(x, 6), light) << x;
    EXPECT_EQ(image.pixel(x, 8), shadow) << x;
    EXPECT_EQ(image.pixel(x, 9), light) << x;
    EXPECT_EQ(image.pixel(x, 11), shadow) << x;
  }
  EXPECT_EQ(image.pixel(2, 7), light);   // the caps
  EXPECT_EQ(image.pixel(25, 7), shadow);
  EXPECT_EQ(image.pixel(12, 5), qRgb(0, 0, 0));
}

}  // namespace
