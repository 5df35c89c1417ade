// The sky view with a stand-in chart: frames only when needed, the display conversions, the mouse rules and
// the command queue.
#include "shell/skyview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

#include "annotations/script.h"
#include "core/base/projection.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "shell/commandline.h"
#include "shell/displayconvert.h"
#include "shell/mainframe.h"
#include "shell/media.h"
#include "shell/nightvision.h"
#include "testsupport.h"

namespace {

// A real event loop (it waits for events, so the view's idle work runs as in the program) until `done` holds
// or the time is up.
bool waitfor(const std::function<bool()>& done, int ms = 5000) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  if (!done()) loop.exec();
  return done();
}

void spin(int ms) { waitfor([] { return false; }, ms); }

void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

void wheel(QWidget* w, int delta) {
  const QPointF at(50, 50);
  QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &event);
}

T3dvector forward() { return {skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]}; }

// A stand-in chart: a gnomonic view with the zoom table's fields, a uniform frame.
struct Tfakechart {
  int frames = 0;
  int zoom = 12;
  std::vector<int> zoomcalls;
  std::function<void()> duringpaint;
  std::vector<Tobjectpick> picks;

  void geometry() {
    const int w = rasterclip.width, h = rasterclip.height;
    const double field = 1.907348632813 * std::pow(0.96, zoom);
    chartview.field = field;
    chartview.cx = (w - 1) / 2;
    chartview.cy = (h - 1) / 2;
    chartview.hx = w >= h ? field : w * field / h;
    chartview.hy = w >= h ? h * field / w : field;
    chartview.sx = chartview.sy = 0.5 * w / chartview.hx;
    chartview.ux = chartview.uy = 1.0 / chartview.sx;
    projectionkind = gnomonic;
    initprojection();
  }
  void install() {
    services.paintsky = [this] {
      ++frames;
      geometry();
      clearframebuffer(0x203040);
      if (duringpaint) duringpaint();
      view_dirty = 0;
    };
    services.chartdataloaded = [] { return true; };
    services.zoomstep = [this] { return zoom; };
    services.setzoomstep = [this](int step) {
      step = std::clamp(step, 0, 340);
      zoomcalls.push_back(step);
      if (step == zoom) return 0;
      zoom = step;
      geometry();
      view_dirty = 1;
      return 1;
    };
    services.objectsnear = [this](std::vector<Tobjectpick>& out, int capacity, int) {
      out.assign(picks.begin(), picks.begin() + std::min<std::size_t>(picks.size(), static_cast<std::size_t>(capacity)));
      return static_cast<int>(out.size());
    };
  }
};

class SkyView : public ::testing::Test {
 protected:
  void SetUp() override {
    services.reset();
    skyviewstate.reset();
    commandqueue.reset();
    skycamera.view = identitymatrix;
    pointing_mode = 0;
    orientation_mode = 0;
    mirror_view = 0;
    animating = 0;
    setprompter(&prompter);
    chart.install();
    view = std::make_unique<TClientWindow>();
    view->resize(400, 300);
    view->setready(true);
    view->show();
    ASSERT_TRUE(waitfor([&] { return chart.frames > 0 && view_dirty == 0; }));
    chart.geometry();
  }
  void TearDown() override {
    view.reset();
    setprompter(nullptr);
    services.reset();
    animating = 0;
    pointing_mode = 0;
    skycamera.view = identitymatrix;
    freebackbuffer();
  }
  Tfakechart chart;
  Tscriptedprompter prompter;
  std::unique_ptr<TClientWindow> view;
};

TEST_F(SkyView, ShowsTheFrameBufferAndSleepsWhenNothingChanges) {
  EXPECT_EQ(backbuffer.width, 402);  // the client area plus 2
  EXPECT_EQ(backbuffer.height, 302);
  EXPECT_EQ(view->lastshown().pixel(10, 10) & 0xFFFFFF, 0x203040u);
  // The image wraps the frame buffer itself.
  EXPECT_EQ(view->lastshown().constBits(), rasterstate.bits);
  const int frames = chart.frames;
  spin(300);
  EXPECT_EQ(chart.frames, frames);
  EXPECT_FALSE(view->idlearmed());
  invalidateview();
  EXPECT_TRUE(waitfor([&] { return chart.frames == frames + 1; }));
  spin(100);
  EXPECT_EQ(chart.frames, frames + 1);
}

TEST_F(SkyView, WithoutTheDirectWayFramesAreShownFromACopy) {
  ASSERT_EQ(view->lastshown().constBits(), rasterstate.bits);
  skyviewstate.directdraw = false;
  const int frames = chart.frames;
  invalidateview();
  ASSERT_TRUE(waitfor([&] { return chart.frames > frames && view->lastshown().constBits() != rasterstate.bits; }));
  EXPECT_EQ(view->lastshown().format(), QImage::Format_RGB32);
  EXPECT_EQ(view->lastshown().pixel(10, 10) & 0xFFFFFF, 0x203040u);
  // A new frame is copied again.
  chart.duringpaint = [] { clearframebuffer(0x506070); };
  invalidateview();
  EXPECT_TRUE(waitfor([&] { return (view->lastshown().pixel(10, 10) & 0xFFFFFF) == 0x506070u; }));
  skyviewstate.directdraw = true;
}

TEST_F(SkyView, AnimationKeepsFramesComingUntilItStops) {
  const int frames = chart.frames;
  animating = 1;
  invalidateview();
  spin(300);
  EXPECT_GT(chart.frames, frames + 3);
  animating = 0;
  spin(100);
  const int stopped = chart.frames;
  spin(200);
  EXPECT_EQ(chart.frames, stopped);
}

TEST_F(SkyView, NightAndLowDepthConversions) {
  setnightmode(1);
  ASSERT_TRUE(waitfor([&] { return view->lastshown().format() == QImage::Format_Indexed8; }));
  QRgb night = view->lastshown().pixel(10, 10);
  // The luminance (0x40 + 2 * 0x30 + 0x20) / 4 = 48 in red, shown through the night ramp's red (i / 255)^0.7 x
  // 65280: python3 -c "print(int((48/255)**0.7*65280)>>8)" gives 79.
  EXPECT_EQ(qRed(night), 79);
  EXPECT_EQ(qGreen(night), 0);
  EXPECT_EQ(qBlue(night), 0);
  setnightmode(0);
  view->setdisplaydepth(16);
  invalidateview();
  ASSERT_TRUE(waitfor([&] { return view->lastshown().format() == QImage::Format_RGB555; }));
  view->setdisplaydepth(8);
  invalidateview();
  ASSERT_TRUE(waitfor([&] { return view->lastshown().format() == QImage::Format_Indexed8; }));
  EXPECT_EQ(view->lastshown().colorCount(), 256);
  view->setdisplaydepth(4);
  invalidateview();
  ASSERT_TRUE(waitfor([&] { return view->lastshown().colorCount() == 16; }));
  view->setdisplaydepth(0);
}

TEST_F(SkyView, NightVisionRedrawsTheProgramsOwnWindowsOnly) {
  const QColor base = QApplication::palette().color(QPalette::Active, QPalette::Base);
  const QColor text = QApplication::palette().color(QPalette::Active, QPalette::Text);
  const QPalette before = QApplication::palette();
  setnightmode(1);
  EXPECT_EQ(nightvisionstate.nightvision, 1);
  // The luminance 48 of the stand-in frame in red, through the night ramp's red (i / 255)^0.7 x 65280:
  // python3 -c "print(int((48/255)**0.7*65280)>>8)" gives 79.
  ASSERT_TRUE(waitfor([&] { return view->lastshown().format() == QImage::Format_Indexed8; }));
  const QRgb night = view->lastshown().pixel(10, 10);
  EXPECT_EQ(qRed(night), 79);
  EXPECT_EQ(qGreen(night), 0);
  EXPECT_EQ(qBlue(night), 0);
  // Green and blue darkened to the exponent about 4 and capped at 16051 (65535 less 139 steps of 356).
  EXPECT_EQ(presentationramp()[255], 65280);
  EXPECT_EQ(presentationramp()[256 + 255], 16051);
  EXPECT_EQ(presentationramp()[512 + 255], 16051);
  EXPECT_LT(presentationramp()[256 + 128], 256 * 128 / 8);
  // The interface colours of the program, shown through the same ramp: edit fields dark red (element 5, 0x40),
  // their text bright (8, 0xF0): python3 -c "print(int((64/255)**0.7*65280)>>8, int((240/255)**0.7*65280)>>8)"
  // gives 96 244.
  EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Base), QColor(96, 0, 0));
  EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Text), QColor(244, 0, 0));
  EXPECT_EQ(qGreen(QApplication::windowIcon().pixmap(64).toImage().pixel(32, 32)), 0);
  // Off: every colour as before, the ramp back to identity, the frame in its own colours again.
  setnightmode(0);
  EXPECT_EQ(nightvisionstate.nightvision, 0);
  EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Base), base);
  EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Text), text);
  // Roles that share one colour element with another (alternate rows with the edit fields) come back too.
  EXPECT_TRUE(QApplication::palette() == before);
  EXPECT_TRUE(presentationramp() == Tnightvisionstate::identityramp());
  ASSERT_TRUE(waitfor([&] { return view->lastshown().format() != QImage::Format_Indexed8; }));
  forgetnightvisionwindow();
}

// Switching on twice switches once (the ramp saved by the first stays the one brought back), and the arrow over
// the program's windows is the red one while the mode is on.
TEST_F(SkyView, NightVisionSwitchesOnceAndGivesTheArrowBack) {
  QWidget window;
  window.show();
  setnightvision(true);
  const Tgammaramp night = presentationramp();
  EXPECT_EQ(night, nightramp());
  EXPECT_EQ(nightvisionstate.savedgammaramp, Tnightvisionstate::identityramp());
  EXPECT_TRUE(window.testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);
  const QImage arrow = window.cursor().pixmap().toImage();
  ASSERT_FALSE(arrow.isNull());
  EXPECT_GT(qRed(arrow.pixel(3, 8)), 200);  // inside the arrow, near its tip
  EXPECT_LT(qGreen(arrow.pixel(3, 8)), 60);
  setnightvision(true);
  EXPECT_EQ(nightvisionstate.savedgammaramp, Tnightvisionstate::identityramp());
  setnightvision(false);
  EXPECT_TRUE(presentationramp() == Tnightvisionstate::identityramp());
  // A window's own cursor is the arrow again (Qt keeps a top-level window's cursor attribute once set).
  EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
  forgetnightvisionwindow();
}

// A move over the view latches the pointer for the redraw: what the chart reads as the mouse position.
TEST_F(SkyView, AMoveLatchesThePointerForTheRedraw) {
  ASSERT_TRUE(waitfor([&] { return view_dirty == 0; }));
  mouse(view.get(), QEvent::MouseMove, QPoint(12, 34), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(skyviewstate.mouse.x, 12);
  EXPECT_EQ(mouseposition.x, 12);
  EXPECT_EQ(mouseposition.y, 34);
}

TEST_F(SkyView, WheelZoomsTwoStepsPerNotch) {
  wheel(view.get(), 60);
  EXPECT_TRUE(chart.zoomcalls.empty());
  wheel(view.get(), 60);
  EXPECT_EQ(chart.zoomcalls, std::vector<int>{14});
  wheel(view.get(), -240);
  EXPECT_EQ(chart.zoomcalls, (std::vector<int>{14, 10}));
}

TEST_F(SkyView, ZoomRectangle) {
  // Too small: nothing.
  mouse(view.get(), QEvent::MouseButtonPress, {100, 80}, Qt::LeftButton, Qt::LeftButton);
  mouse(view.get(), QEvent::MouseMove, {109, 89}, Qt::NoButton, Qt::LeftButton);
  mouse(view.get(), QEvent::MouseButtonRelease, {109, 89}, Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(chart.zoomcalls.empty());
  // A real one: the view turns to the band's centre and the band's corners come to the screen's corners.
  const T3dvector centre = viewtoscene(unproject(160, 125), skycamera.view);
  const double bandcorner = 0.5 * (anglebetweenview(unproject(100, 80), unproject(160, 125)) +
                                   anglebetweenview(unproject(220, 170), unproject(160, 125)));
  mouse(view.get(), QEvent::MouseButtonPress, {100, 80}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(skyviewstate.rubberband.visible);
  mouse(view.get(), QEvent::MouseMove, {220, 170}, Qt::NoButton, Qt::LeftButton);
  mouse(view.get(), QEvent::MouseButtonRelease, {220, 170}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(skyviewstate.rubberband.visible);
  ASSERT_FALSE(chart.zoomcalls.empty());
  EXPECT_LT(anglebetweenview(forward(), centre), 1e-6);
  const double screencorner = anglebetweenview(T3dvector(unprojectf(0, 0)), T3dvector(0, 0, 1));
  EXPECT_NEAR(screencorner / bandcorner, 1.0, 0.021);  // within half a zoom step (4 %)
  EXPECT_GT(chart.zoom, 12);
}

// A clip being placed follows the pointer at any width of the view: the layer keeps it in pixels of the
// script's reference width and shows it scaled to the view, so the pointer's view pixels reach it scaled back.
TEST_F(SkyView, AClipBeingPlacedFollowsThePointerAtAnyViewWidth) {
  const int referencewidth = scriptstate.referencewidth;
  for (const int reference : {2 * backbuffer.width, backbuffer.width, backbuffer.width / 2}) {
    SCOPED_TRACE(reference);
    scriptstate.referencewidth = reference;
    const int id = medialayer().showaviform(nullptr, view.get(), "clip.avi", 0, 0, backbuffer.width, reference, 0);
    aviplacement.formid = id;
    mouse(view.get(), QEvent::MouseMove, {100, 80}, Qt::NoButton, Qt::NoButton);
    const double k = static_cast<double>(reference) / backbuffer.width;
    EXPECT_EQ(medialayer().aviformx(id), std::lround(100 * k));
    EXPECT_EQ(medialayer().aviformy(id), std::lround(80 * k));
    aviplacement.reset();
    medialayer().deleteaviforms();
  }
  scriptstate.referencewidth = referencewidth;
}

TEST_F(SkyView, ClickOnObjects) {
  int infos = 0, infox = 0, infoy = 0, locks = 0;
  services.openobjectinfo = [&](const Tobjectpick& pick, int x, int y) {
    ++infos;
    infox = x;
    infoy = y;
    EXPECT_EQ(pick.name, "Vega");
  };
  services.lockobject = [&](const Tobjectpick& pick) {
    ++locks;
    EXPECT_EQ(pick.object.kind, Objectkind::star);
  };
  chart.picks = {Tobjectpick{Object::star(5, 100), "Vega"}};
  mouse(view.get(), QEvent::MouseButtonPress, {30, 40}, Qt::LeftButton, Qt::LeftButton);
  mouse(view.get(), QEvent::MouseButtonRelease, {30, 40}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(infos, 1);  // one object: at once, no menu
  EXPECT_EQ(infoy, 80);
  EXPECT_EQ(infox, infowindowx(skyviewstate.clickonright, skyviewstate.halfdesktopwidth));
  EXPECT_FALSE(skyviewstate.rubberband.visible);
  pickmode = 1;
  mouse(view.get(), QEvent::MouseButtonPress, {30, 40}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(pointing_mode, 3);
  EXPECT_EQ(pickmode, 0);
  EXPECT_EQ(infos, 1);
}

TEST_F(SkyView, DragTurnsTheViewAndAsksBeforeUnlocking) {
  const T3x3matrix start = skycamera.view;
  pointing_mode = 3;
  prompter.answers = {Tanswer::no};
  mouse(view.get(), QEvent::MouseButtonPress, {200, 150}, Qt::RightButton, Qt::RightButton);
  mouse(view.get(), QEvent::MouseMove, {230, 150}, Qt::NoButton, Qt::RightButton);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].caption, "Attenzione");
  EXPECT_EQ(prompter.asked[0].buttons, Tbuttons::yesno);
  EXPECT_EQ(skycamera.view, start);
  EXPECT_EQ(pointing_mode, 3);
  prompter.answers = {Tanswer::yes};
  mouse(view.get(), QEvent::MouseMove, {240, 150}, Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(pointing_mode, 0);
  EXPECT_TRUE(skyviewstate.drag.dragging);
  EXPECT_NE(skycamera.view, start);
  // The sky moved with the pointer: the direction first under (200, 150) is now under (240, 150).
  mouse(view.get(), QEvent::MouseButtonRelease, {240, 150}, Qt::RightButton, Qt::NoButton);
  EXPECT_FALSE(skyviewstate.drag.dragging);
}

TEST_F(SkyView, RightClickCentresTheView) {
  const T3dvector target = viewtoscene(unproject(300, 60), skycamera.view);
  mouse(view.get(), QEvent::MouseButtonPress, {300, 60}, Qt::RightButton, Qt::RightButton);
  mouse(view.get(), QEvent::MouseButtonRelease, {300, 60}, Qt::RightButton, Qt::NoButton);
  T3dvector t = target;
  t.Normalize();
  EXPECT_LT(anglebetweenview(forward(), t), 1e-6);
  EXPECT_EQ(view_dirty, 1);
}

TEST_F(SkyView, CommandQueueInOrder) {
  std::vector<std::string> done;
  services.loadsituation = [&](const std::string& path) { done.push_back("load " + path); };
  services.executescript = [&](const std::string& path) { done.push_back("script " + path); };
  services.showscriptinterface = [&] { done.push_back("bar"); };
  for (const char* s : {"--load_situation", "/a b.vsit", "--bogus", "--execute_script", "/s.vscr",
                        "--show_script_interface", "--load_situation"})
    pushcommand(s);
  view->armidle();
  ASSERT_TRUE(waitfor([&] { return commandqueue.strings.empty(); }));
  EXPECT_EQ(done, (std::vector<std::string>{"load /a b.vsit", "script /s.vscr", "bar"}));
  // The file of the last option comes with a later hand-over.
  pushcommand("/late.vsit");
  view->armidle();
  ASSERT_TRUE(waitfor([&] { return done.size() == 4; }));
  EXPECT_EQ(done.back(), "load /late.vsit");
}

// "--full_screen=yes" ends in mode 2 (through mode 1 from the normal window); "--full_screen=no" ends in mode 0
// (through mode 2 from mode 1).
TEST_F(SkyView, FullScreenOptionsEndInModesTwoAndZero) {
  struct Tcase {
    const char* option;
    int from;
    std::vector<int> modes;
  };
  const Tcase cases[] = {
      {"--full_screen=yes", 0, {1, 2}}, {"--full_screen=yes", 1, {2}}, {"--full_screen=yes", 2, {2}},
      {"--full_screen=no", 1, {2, 0}},  {"--full_screen=no", 2, {0}},  {"--full_screen=no", 0, {0}},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " from mode " + std::to_string(c.from));
    int mode = c.from;
    std::vector<int> set;
    services.windowmode = [&mode] { return mode; };
    services.setfullscreen = [&](int m) {
      set.push_back(m);
      mode = m;
    };
    pushcommand(c.option);
    view->armidle();
    ASSERT_TRUE(waitfor([&] { return commandqueue.strings.empty(); }));
    EXPECT_EQ(set, c.modes);
  }
}

TEST_F(SkyView, NoticeRaisedInsideAFrameIsShownAfterIt) {
  std::size_t askedduring = 99;
  chart.duringpaint = [&] {
    showmessage("Prova");
    askedduring = prompter.asked.size();
  };
  prompter.answers = {Tanswer::ok};
  invalidateview();
  ASSERT_TRUE(waitfor([&] { return prompter.asked.size() == 1; }));
  EXPECT_EQ(askedduring, 0u);
  EXPECT_EQ(prompter.asked[0].text, "Prova");
  EXPECT_EQ(prompter.asked[0].caption, "Messaggio");
  chart.duringpaint = nullptr;
}

TEST_F(SkyView, KeysForAWaitingSlideShowAndThePresentation) {
  int steps = 0, ends = 0;
  bool waiting = true, bar = false;
  services.scriptwaitingforkey = [&] { return waiting; };
  services.scriptbarshown = [&] { return bar; };
  services.playscript = [&] { return ++steps == 2; };
  services.endscript = [&] { ++ends; };
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  QKeyEvent pageup(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
  QApplication::sendEvent(view.get(), &pageup);
  EXPECT_EQ(steps, 0);
  QApplication::sendEvent(view.get(), &space);
  QApplication::sendEvent(view.get(), &space);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(ends, 1);
  // Presentation mode: Esc closes the window without the exit question.
  bar = true;
  ask_on_exit = 1;
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(view.get(), &escape);
  EXPECT_EQ(ask_on_exit, 0);
  EXPECT_FALSE(view->isVisible());
  EXPECT_TRUE(prompter.asked.empty());
  ask_on_exit = 1;
}

TEST_F(SkyView, WithoutAChartNothingLoops) {
  services.reset();
  invalidateview();
  spin(200);
  EXPECT_EQ(view_dirty, 0);
  EXPECT_FALSE(view->idlearmed());
}

}  // namespace
