// The sky view over the chart of the build's data folder, in the program's main frame: frames only when needed,
// the display conversions, the mouse rules, the keys of a slide show and the command queue.
#include "shell/skyview.h"

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "annotations/script.h"
#include "annotations/scriptpackage.h"
#include "annotations/scriptplayer.h"
#include "annotations/windows/scriptwindows.h"
#include "chart/frame/painter.h"
#include "chart/layers/objectsnear.h"
#include "chart/startup/loader.h"
#include "chart/view/camera.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/base/projection.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "shell/commandline.h"
#include "shell/decorations.h"
#include "shell/dispatcher.h"
#include "shell/displayconvert.h"
#include "shell/mainframe.h"
#include "shell/media.h"
#include "shell/nightvision.h"
#include "shell/chartservices.h"
#include "shell/scriptcommands.h"
#include "shell/situation.h"
#include "shell/splash.h"
#include "shell/undo.h"
#include "tests/chart/chartdatatest.h"
#include "tools/windows/objectinfowindow.h"
#include "widgets/statusbars.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

// A real event loop (it waits for events, so the view's idle work runs as in the program) until `done` holds
// or the time is up.
bool waitfor(const std::function<bool()>& done, int ms = 10000) {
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

void key(QWidget* w, int k) {
  QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

T3dvector forward() { return {skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]}; }

// The frame buffer's pixel (x, y) as 0xRRGGBB.
std::uint32_t bufferpixel(int x, int y) {
  return *reinterpret_cast<const std::uint32_t*>(rasterstate.bits + static_cast<std::size_t>(y) * backbuffer.stride +
                                                 4 * static_cast<std::size_t>(x)) &
         0xFFFFFF;
}

// Whether the start-up log at `path` holds the first frame's line.
bool firstframelogged(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str().find(firstframelogline) != std::string::npos;
}

// Runs `seen` whenever `watched` gets an event of `type`, before the object handles it.
class Teventspy final : public QObject {
 public:
  Teventspy(QObject* watched, QEvent::Type type, std::function<void()> seen)
      : watched_(watched), type_(type), seen_(std::move(seen)) {
    watched->installEventFilter(this);
  }
  ~Teventspy() override {
    if (watched_) watched_->removeEventFilter(this);
  }
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == watched_ && event->type() == type_) seen_();
    return false;
  }

 private:
  QPointer<QObject> watched_;
  QEvent::Type type_;
  std::function<void()> seen_;
};

// Sees every chart frame as the painter's telescope source (asked once per frame) and runs the test's work there,
// inside the frame.
class Tframewatch final : public Ttelescopesource {
 public:
  Tframewatch() : saved_(painterclients.telescope) { painterclients.telescope = this; }
  ~Tframewatch() { painterclients.telescope = saved_; }
  bool position(double&, double&) override {
    if (duringframe) duringframe();
    return false;
  }
  std::function<void()> duringframe;

 private:
  Ttelescopesource* saved_;
};

// The sky color of the scene: the frame's corners show it.
constexpr std::uint32_t sky = 0x203040;

class SkyView : public charttest::ChartDataTest {
 protected:
  void SetUp() override {
    ChartDataTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    static const bool commands = [] {
      installdispatcher();
      return true;
    }();
    (void)commands;
    skyviewstate.reset();
    commandqueue.reset();
    windowmodestate.reset();
    framestate.reset();
    pointing_mode = 0;
    mirror_view = 0;
    animating = 0;
    installscriptcommands();  // the script host of the program (its per-user folder in this test's folders)
    resetscript();
    undoring.reset();
    windowservices.setanswerer(&prompter);
    // The chart data again when a test before this one ended the program (its close frees them).
    if (!chartdata_loaded) {
      ASSERT_EQ(loadchartdata(), 0);
    }
    // The chart: a plain sky without stars or deep-sky objects behind the frame's corners, a field of a few degrees.
    headless::Tscene scene;
    scene.width = 402;
    scene.height = 302;
    scene.background = sky;
    scene.zoomstep = 60;
    headless::set(scene);
    headless::showstars(false);
    view = new TClientWindow;
    frame = std::make_unique<TDecoratedFrame2>(view);
    frame->show();
    view->resize(400, 300);
    view->setready(true);
    ASSERT_TRUE(waitfor([&] { return view->framecount() > 0 && view_dirty == 0; }));
    ASSERT_EQ(bufferpixel(10, 10), sky);
  }
  void TearDown() override {
    if (!frame) return;
    view->setready(false);
    ask_on_exit = 0;
    frame.reset();
    removescriptcommands();
    resetscript();
    undoring.reset();
    removeundofolder();
    windowservices.setanswerer(nullptr);
    animating = 0;
    pointing_mode = 0;
    pickmode = 0;
    locked_object = Object{};
    for (TStarDialog* d : openobjectdialogs()) delete d;
    headless::showstars(true);
  }
  int frames() const { return view->framecount(); }

  Tuserfolders users;
  Tscriptedprompter prompter;
  TClientWindow* view = nullptr;
  std::unique_ptr<TDecoratedFrame2> frame;
};

TEST_F(SkyView, ShowsTheFrameBufferAndSleepsWhenNothingChanges) {
  EXPECT_EQ(backbuffer.width, 402);  // the client area plus 2
  EXPECT_EQ(backbuffer.height, 302);
  EXPECT_EQ(view->lastshown().pixel(10, 10) & 0xFFFFFF, sky);
  // The image wraps the frame buffer itself.
  EXPECT_EQ(view->lastshown().constBits(), rasterstate.bits);
  const int before = frames();
  spin(300);
  EXPECT_EQ(frames(), before);
  EXPECT_FALSE(view->idlearmed());
  invalidateview();
  EXPECT_TRUE(waitfor([&] { return frames() == before + 1; }));
  spin(100);
  EXPECT_EQ(frames(), before + 1);
}

// The window activated (the display may have changed under it) or the view given another size: a view of the
// same size keeps its buffer and shows the frame in it again; another size gets a new buffer and a new frame.
TEST_F(SkyView, AViewOfTheSameSizeKeepsItsBufferAndFrame) {
  struct Tcase {
    const char* what;
    std::function<void(TClientWindow*)> change;
    QSize buffer;  // the back buffer's size after the change
    bool kept;
  };
  const Tcase cases[] = {
      {"activated", [](TClientWindow*) { emit qApp->applicationStateChanged(Qt::ApplicationActive); }, {402, 302}, true},
      {"deactivated", [](TClientWindow*) { emit qApp->applicationStateChanged(Qt::ApplicationInactive); }, {402, 302},
       true},
      {"resized", [](TClientWindow* v) { v->resize(420, 310); }, {422, 312}, false},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    view->resize(400, 300);
    ASSERT_TRUE(waitfor([&] { return resize_pending == 0 && view_dirty == 0 && backbuffer.width == 402; }));
    const std::uint8_t* bits = rasterstate.bits;
    const int before = frames();
    c.change(view);
    ASSERT_TRUE(waitfor([&] { return resize_pending == 0; }));
    spin(100);
    EXPECT_EQ(QSize(backbuffer.width, backbuffer.height), c.buffer);
    EXPECT_EQ(rasterstate.bits == bits, c.kept);
    EXPECT_EQ(frames(), c.kept ? before : before + 1);
    EXPECT_EQ(view->lastshown().constBits(), rasterstate.bits);
    EXPECT_EQ(view->lastshown().pixel(10, 10) & 0xFFFFFF, sky);
  }
}

// The main window made unseen at its size before it is shown: the image Qt shows it from is there at that size,
// its pages brought in once, and the first frame is copied into that very image; a new size makes a new image,
// brought in once more; frames of the same size bring nothing in again.
TEST_F(SkyView, TheWindowsImageIsMadeBeforeTheWindowIsShownAndBroughtInOnce) {
  view->setready(false);
  ask_on_exit = 0;
  frame.reset();
  view = new TClientWindow;
  frame = std::make_unique<TDecoratedFrame2>(view);
  const auto image = [&]() -> const QImage* {
    QBackingStore* store = frame->backingStore();
    const QPaintDevice* device = store ? store->paintDevice() : nullptr;
    return device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
  };
  const int before = windowimageprefaults();
  makewindowimage(frame.get(), QRect(0, 0, 500, 400));
  EXPECT_FALSE(frame->isVisible());
  ASSERT_NE(image(), nullptr);
  EXPECT_EQ(image()->size(), QSize(500, 400) * frame->devicePixelRatio());
  EXPECT_EQ(windowimageprefaults(), before + 1);
  const uchar* made = image()->constBits();
  ASSERT_TRUE(waitfor(windowimageprefaulted));  // as the data load

  frame->show();
  view->setready(true);
  ASSERT_TRUE(waitfor([&] { return frames() > 0 && view_dirty == 0; }));
  EXPECT_EQ(frame->size(), QSize(500, 400));
  ASSERT_NE(image(), nullptr);
  EXPECT_EQ(image()->constBits(), made);
  EXPECT_EQ(windowimageprefaults(), before + 1);
  const auto shownsky = [&] {
    const QPoint at = view->mapTo(frame.get(), QPoint(10, 10)) * frame->devicePixelRatio();
    return image() && (image()->pixel(at) & 0xFFFFFF) == sky;
  };
  EXPECT_TRUE(shownsky());

  const int drawn = frames();
  invalidateview();
  ASSERT_TRUE(waitfor([&] { return frames() == drawn + 1; }));
  EXPECT_EQ(windowimageprefaults(), before + 1);

  frame->resize(520, 410);
  ASSERT_TRUE(waitfor([&] { return frames() > drawn + 1 && view_dirty == 0 && resize_pending == 0; }));
  ASSERT_NE(image(), nullptr);
  EXPECT_EQ(image()->size(), QSize(520, 410) * frame->devicePixelRatio());
  EXPECT_EQ(windowimageprefaults(), before + 2);
  EXPECT_TRUE(shownsky());
}

// The first frame ends the splash window at once; its line in the start-up log comes once the frame is on its way
// to the screen: after the paint and Qt's sending of the window's image (both inside repaint), at the event
// loop's next turn.
TEST_F(SkyView, TheFirstFramesLogLineFollowsTheFramesWayToTheScreen) {
  QTemporaryDir dir;
  const std::string log = dir.filePath("start.log").toStdString();
  const auto logged = [&] { return firstframelogged(log); };
  startupwindow = new TStartupWindow("Quilmar", log, loadsplashglyphs());
  const int before = frames();
  view_dirty = 1;
  view->repaint();
  EXPECT_EQ(frames(), before + 1);
  EXPECT_EQ(startupwindow, nullptr);
  EXPECT_FALSE(logged());
  QCoreApplication::processEvents();
  EXPECT_TRUE(logged());
}

// At the start (the splash window up, no frame yet) the window's first paint sends its image as it is, for the
// display server to bring in while the frame is drawn; the first frame is drawn at the event loop's next turn and
// shown at once by a paint of its own, which finds it drawn; the splash goes with that frame and the log's line
// comes after its paint. The view takes its cursor in that paint, not before (made on the display before, at the
// pointer's entry, it would wait for the server's reading).
TEST_F(SkyView, AtTheStartTheWindowsImageIsSentBeforeTheFirstFrameWhichFollowsAtOnce) {
  QTemporaryDir dir;
  const std::string log = dir.filePath("start.log").toStdString();
  const auto logged = [&] { return firstframelogged(log); };
  view->setready(false);
  ask_on_exit = 0;
  frame.reset();
  view = new TClientWindow;
  frame = std::make_unique<TDecoratedFrame2>(view);
  makewindowimage(frame.get(), QRect(0, 0, 500, 400));
  QBackingStore* store = frame->backingStore();
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->paintDevice()->devType(), QInternal::Image);
  auto* image = static_cast<QImage*>(store->paintDevice());
  const auto pixel = [&] { return image->pixel(view->mapTo(frame.get(), QPoint(10, 10)) * frame->devicePixelRatio()); };
  constexpr QRgb unpainted = 0xFF123456u;
  image->fill(unpainted);
  // What each paint of the view finds when it comes: frames drawn, the image at the view, the splash, the log.
  struct Tseen {
    int frames;
    QRgb pixel;
    bool splash, logged, cursor;
  };
  std::vector<Tseen> paints;
  Teventspy spy(view, QEvent::Paint, [&] {
    paints.push_back({frames(), pixel(), startupwindow != nullptr, logged(), view->testAttribute(Qt::WA_SetCursor)});
  });
  startupwindow = new TStartupWindow("Quilmar", log, loadsplashglyphs());
  view_dirty = 1;
  frame->show();
  view->setready(true);
  ASSERT_TRUE(waitfor([&] { return frames() > 0 && view_dirty == 0 && logged(); }));
  ASSERT_GE(paints.size(), 2u);
  EXPECT_EQ(paints[0].frames, 0);
  EXPECT_EQ(paints[0].pixel, unpainted);
  EXPECT_TRUE(paints[0].splash);
  // The next paint: the frame already drawn (the splash gone with it), the image still as it was sent.
  EXPECT_EQ(paints[1].frames, 1);
  EXPECT_EQ(paints[1].pixel, unpainted);
  EXPECT_FALSE(paints[1].splash);
  EXPECT_FALSE(paints[1].logged);
  EXPECT_FALSE(paints[0].cursor);
  EXPECT_FALSE(paints[1].cursor);
  EXPECT_EQ(view->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(frames(), 1);
  EXPECT_EQ(pixel() & 0xFFFFFF, sky);
}

TEST_F(SkyView, WithoutTheDirectWayFramesAreShownFromACopy) {
  ASSERT_EQ(view->lastshown().constBits(), rasterstate.bits);
  skyviewstate.directdraw = false;
  const int before = frames();
  invalidateview();
  ASSERT_TRUE(waitfor([&] { return frames() > before && view->lastshown().constBits() != rasterstate.bits; }));
  EXPECT_EQ(view->lastshown().format(), QImage::Format_RGB32);
  EXPECT_EQ(view->lastshown().pixel(10, 10) & 0xFFFFFF, sky);
  // A new frame is copied again.
  screencolours[colour_background].red = 0x50;
  screencolours[colour_background].green = 0x60;
  screencolours[colour_background].blue = 0x70;
  invalidateview();
  EXPECT_TRUE(waitfor([&] { return (view->lastshown().pixel(10, 10) & 0xFFFFFF) == 0x506070u; }));
  EXPECT_EQ(bufferpixel(10, 10), 0x506070u);
  skyviewstate.directdraw = true;
}

TEST_F(SkyView, AnimationKeepsFramesComingUntilItStops) {
  const int before = frames();
  animating = 1;
  invalidateview();
  spin(1000);
  EXPECT_GT(frames(), before + 3);
  animating = 0;
  spin(300);
  const int stopped = frames();
  spin(300);
  EXPECT_EQ(frames(), stopped);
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

// What the window shows of a converted frame is the converted image in the colours of its table, pixel for pixel,
// in each indexed conversion, and the frame itself again once the conversion ends: a frame buffer of many colours
// (every grey level, ramps of each channel) is converted, and the window's picture compared with the image.
TEST_F(SkyView, TheWindowShowsTheConvertedImageItself) {
  const auto paintpattern = [] {
    for (int y = 0; y < backbuffer.height; ++y)
      for (int x = 0; x < backbuffer.width; ++x) {
        const std::uint32_t v = static_cast<std::uint32_t>((x + 7 * y) & 255);
        const std::uint32_t pixel = y % 4 == 0 ? v * 0x010101u : v << (8 * (y % 3)) | ((x * y) & 0x3F);
        std::memcpy(rasterstate.bits + static_cast<std::ptrdiff_t>(y) * backbuffer.stride + 4 * x, &pixel, 4);
      }
  };
  struct Tcase {
    const char* what;
    int night, depth;
  };
  const Tcase cases[] = {{"night vision", 1, 0}, {"256 colours", 0, 8}, {"16 colours", 0, 4}, {"full colour", 0, 0}};
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    setnightmode(c.night);
    view->setdisplaydepth(c.depth);
    invalidateview();
    spin(200);
    ASSERT_TRUE(waitfor([&] { return view_dirty == 0; }));
    paintpattern();
    skyviewstate.displayinvalid = true;
    view->repaint();  // the conversion of the pattern, without a new frame
    const QImage shown = view->lastshown();
    ASSERT_EQ(shown.format(), c.night || c.depth ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    const QImage window = view->grab().toImage();
    ASSERT_EQ(window.size(), view->size());
    int wrong = 0;
    for (int y = 0; y < window.height(); ++y)
      for (int x = 0; x < window.width(); ++x)
        wrong += (window.pixel(x, y) & 0xFFFFFF) != (shown.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(wrong, 0);
  }
  view->setdisplaydepth(0);
  setnightmode(0);
}

TEST_F(SkyView, NightVisionRedrawsTheProgramsOwnWindowsOnly) {
  const QColor base = QApplication::palette().color(QPalette::Active, QPalette::Base);
  const QColor text = QApplication::palette().color(QPalette::Active, QPalette::Text);
  const QPalette before = QApplication::palette();
  setnightmode(1);
  EXPECT_EQ(nightvisionstate.nightvision, 1);
  // The luminance 48 of the sky in red, through the night ramp's red (i / 255)^0.7 x 65280:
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
  mouse(view, QEvent::MouseMove, QPoint(12, 34), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(skyviewstate.mouse.x, 12);
  EXPECT_EQ(mouseposition.x, 12);
  EXPECT_EQ(mouseposition.y, 34);
}

TEST_F(SkyView, ThePointerComingOverTheViewIsWhereTheStatusBarsMeasureBeforeAnyMove) {
  decorateframe(frame.get());
  auto* bars = frame->findChild<TStatusBars*>();
  ASSERT_NE(bars, nullptr);
  frame->resize(900, 700);
  ASSERT_TRUE(waitfor([&] { return view->height() > 300 && view_dirty == 0; }));
  view->repaint();
  // No move yet: the view's corner, some ten degrees from the centre of this field.
  EXPECT_NE(bars->field(Tstatusfield::distance)->text().indexOf(QChar(0xB0)), -1)
      << bars->field(Tstatusfield::distance)->text().toStdString();
  const QPoint centre(view->width() / 2, view->height() / 2);
  QEnterEvent enter{QPointF(centre), QPointF(centre), view->mapToGlobal(QPointF(centre))};
  QApplication::sendEvent(view, &enter);
  EXPECT_EQ(skyviewstate.mouse.x, centre.x());
  EXPECT_EQ(mouseposition.y, centre.y());
  // Over the centre: minutes of arc from it, no whole degree.
  EXPECT_EQ(bars->field(Tstatusfield::distance)->text().indexOf(QChar(0xB0)), -1)
      << bars->field(Tstatusfield::distance)->text().toStdString();
  // A drag with the right button goes on from where its pointer is, wherever it comes back over the view.
  const QPoint moved = centre + QPoint(10, 0), corner(5, 5);
  mouse(view, QEvent::MouseButtonPress, centre, Qt::RightButton, Qt::RightButton);
  ASSERT_TRUE(waitfor([] { return view_dirty == 0; }));
  mouse(view, QEvent::MouseMove, moved, Qt::NoButton, Qt::RightButton);
  ASSERT_TRUE(skyviewstate.drag.dragging);
  QEnterEvent during{QPointF(corner), QPointF(corner), view->mapToGlobal(QPointF(corner))};
  QApplication::sendEvent(view, &during);
  EXPECT_EQ(skyviewstate.mouse.x, moved.x());
  mouse(view, QEvent::MouseButtonRelease, moved, Qt::RightButton, Qt::NoButton);
}

TEST_F(SkyView, WheelZoomsTwoStepsPerNotch) {
  wheel(view, 60);
  EXPECT_EQ(zoomstep, 60);
  wheel(view, 60);
  EXPECT_EQ(zoomstep, 62);
  wheel(view, -240);
  EXPECT_EQ(zoomstep, 58);
}

TEST_F(SkyView, ZoomRectangle) {
  // Too small: nothing.
  mouse(view, QEvent::MouseButtonPress, {100, 80}, Qt::LeftButton, Qt::LeftButton);
  mouse(view, QEvent::MouseMove, {109, 89}, Qt::NoButton, Qt::LeftButton);
  mouse(view, QEvent::MouseButtonRelease, {109, 89}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(zoomstep, 60);
  // A real one: the view turns to the band's centre and the band's corners come to the screen's corners.
  const T3dvector centre = viewtoscene(unproject(160, 125), skycamera.view);
  const double bandcorner = 0.5 * (anglebetweenview(unproject(100, 80), unproject(160, 125)) +
                                   anglebetweenview(unproject(220, 170), unproject(160, 125)));
  mouse(view, QEvent::MouseButtonPress, {100, 80}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(skyviewstate.rubberband.visible);
  mouse(view, QEvent::MouseMove, {220, 170}, Qt::NoButton, Qt::LeftButton);
  mouse(view, QEvent::MouseButtonRelease, {220, 170}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(skyviewstate.rubberband.visible);
  EXPECT_LT(anglebetweenview(forward(), centre), 1e-6);
  const double screencorner = anglebetweenview(T3dvector(unprojectf(0, 0)), T3dvector(0, 0, 1));
  EXPECT_NEAR(screencorner / bandcorner, 1.0, 0.021);  // within half a zoom step (4 %)
  EXPECT_GT(zoomstep, 60);
}

// A clip being placed follows the pointer at any width of the view: the layer keeps it in pixels of the
// script's reference width and shows it scaled to the view, so the pointer's view pixels reach it scaled back.
TEST_F(SkyView, AClipBeingPlacedFollowsThePointerAtAnyViewWidth) {
  const int referencewidth = scriptstate.referencewidth;
  for (const int reference : {2 * backbuffer.width, backbuffer.width, backbuffer.width / 2}) {
    SCOPED_TRACE(reference);
    scriptstate.referencewidth = reference;
    const int id = medialayer().showaviform(nullptr, view, "clip.avi", 0, 0, backbuffer.width, reference, 0);
    aviplacement.formid = id;
    mouse(view, QEvent::MouseMove, {100, 80}, Qt::NoButton, Qt::NoButton);
    const double k = static_cast<double>(reference) / backbuffer.width;
    EXPECT_EQ(medialayer().aviformx(id), std::lround(100 * k));
    EXPECT_EQ(medialayer().aviformy(id), std::lround(80 * k));
    aviplacement.reset();
    medialayer().deleteaviforms();
  }
  scriptstate.referencewidth = referencewidth;
}

TEST_F(SkyView, ClickOnObjects) {
  // The stars back, and a place in the frame where one star lies alone.
  headless::showstars(true);
  invalidateview();
  const int before = frames();
  ASSERT_TRUE(waitfor([&] { return frames() > before && view_dirty == 0; }));
  QPoint at(-1, -1);
  Object star;
  for (int y = 20; y < 280 && at.x() < 0; y += 2)
    for (int x = 20; x < 380 && at.x() < 0; x += 2) {
      const std::uint32_t c = bufferpixel(x, y);
      if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 300) continue;
      std::vector<Tobjecthit> hits;
      mouseposition = {x, y};
      if (objectsnear(hits, 8, 3) == 1 && hits[0].object.kind == Objectkind::star) {
        at = QPoint(x, y);
        star = hits[0].object;
      }
    }
  ASSERT_GE(at.x(), 0) << "no star alone in the frame";
  // One object: its information window at once, no menu.
  mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  mouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(openobjectdialogs().size(), 1u);
  EXPECT_EQ(openobjectdialogs()[0]->parentWidget(), frame.get());
  EXPECT_FALSE(skyviewstate.rubberband.visible);
  // The lock choice: the view is locked on the star.
  pickmode = 1;
  mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(locked_object, star);
  EXPECT_EQ(pointing_mode, 3);
  EXPECT_EQ(pickmode, 0);
  EXPECT_EQ(openobjectdialogs().size(), 1u);
}

TEST_F(SkyView, DragTurnsTheViewAndAsksBeforeUnlocking) {
  const T3x3matrix start = skycamera.view;
  pointing_mode = 3;
  prompter.answers = {Tanswer::no};
  mouse(view, QEvent::MouseButtonPress, {200, 150}, Qt::RightButton, Qt::RightButton);
  mouse(view, QEvent::MouseMove, {230, 150}, Qt::NoButton, Qt::RightButton);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].caption, "Attenzione");
  EXPECT_EQ(prompter.asked[0].buttons, Tbuttons::yesno);
  EXPECT_EQ(skycamera.view, start);
  EXPECT_EQ(pointing_mode, 3);
  prompter.answers = {Tanswer::yes};
  mouse(view, QEvent::MouseMove, {240, 150}, Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(pointing_mode, 0);
  EXPECT_TRUE(skyviewstate.drag.dragging);
  EXPECT_NE(skycamera.view, start);
  mouse(view, QEvent::MouseButtonRelease, {240, 150}, Qt::RightButton, Qt::NoButton);
  EXPECT_FALSE(skyviewstate.drag.dragging);
}

TEST_F(SkyView, RightClickCentresTheView) {
  const T3dvector target = viewtoscene(unproject(300, 60), skycamera.view);
  mouse(view, QEvent::MouseButtonPress, {300, 60}, Qt::RightButton, Qt::RightButton);
  mouse(view, QEvent::MouseButtonRelease, {300, 60}, Qt::RightButton, Qt::NoButton);
  T3dvector t = target;
  t.Normalize();
  EXPECT_LT(anglebetweenview(forward(), t), 1e-6);
  EXPECT_EQ(view_dirty, 1);
}

// The strings of the command line and of later starts: a file option takes the next string (one handed over
// later too), an unknown string is ignored.
TEST_F(SkyView, CommandQueueInOrder) {
  // A situation at zoom step 150, and a script package of one slide at zoom step 170 that waits for a key.
  const std::string situation = users.root() + "a b.vsit";
  setzoomstep(150);
  ASSERT_EQ(savesituation(situation), 0);
  setzoomstep(170);
  ASSERT_EQ(savesituation(scriptstate.folder + "SS000000.SIT"), 0);
  setzoomstep(60);
  scriptactions = {TSingleAction{"NEWDIA \"SS000000.SIT\",Y,802"}, TSingleAction{"WAITKEY"}};
  const std::string package = users.root() + "s.vscr";
  ASSERT_TRUE(writescriptpackage(package).ok());
  resetscript();
  fs::remove(scriptstate.folder + "SS000000.SIT");
  for (const char* s : {"--load_situation", situation.c_str(), "--bogus", "--execute_script", package.c_str(),
                        "--show_script_interface", "--load_situation"})
    pushcommand(s);
  view->armidle();
  ASSERT_TRUE(waitfor([&] { return commandqueue.strings.empty(); }));
  // The situation was loaded (after an undo snapshot), then the script's slide.
  EXPECT_EQ(undoring.current, 1);
  EXPECT_EQ(zoomstep, 170);
  EXPECT_EQ(scriptactioncount(), 2);
  EXPECT_TRUE(scriptstate.running);
  EXPECT_TRUE(scriptstate.waitingforkey);
  EXPECT_TRUE(scriptbarshown());
  // The file of the last option comes with a later hand-over.
  pushcommand(situation);
  view->armidle();
  ASSERT_TRUE(waitfor([&] { return zoomstep == 150; }));
  EXPECT_TRUE(commandqueue.strings.empty());
  EXPECT_EQ(undoring.current, 2);
}

// "--full_screen=yes" ends in mode 2 (through mode 1 from the normal window); "--full_screen=no" ends in mode 0
// (through mode 2 from mode 1); the bars come back as they were.
TEST_F(SkyView, FullScreenOptionsEndInModesTwoAndZero) {
  struct Tcase {
    const char* option;
    int from, to;
  };
  const Tcase cases[] = {
      {"--full_screen=yes", 0, 2}, {"--full_screen=yes", 1, 2}, {"--full_screen=yes", 2, 2},
      {"--full_screen=no", 1, 0},  {"--full_screen=no", 2, 0},  {"--full_screen=no", 0, 0},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " from mode " + std::to_string(c.from));
    setfullscreen(0);
    if (c.from > 0) setfullscreen(c.from);
    ASSERT_EQ(windowmodestate.windowmode, c.from);
    pushcommand(c.option);
    view->armidle();
    ASSERT_TRUE(waitfor([&] { return commandqueue.strings.empty(); }));
    EXPECT_EQ(windowmodestate.windowmode, c.to);
    if (c.to == 0) {
      EXPECT_TRUE(statusbarsshown);
      EXPECT_TRUE(toolbarshown);
    }
  }
  setfullscreen(0);
}

TEST_F(SkyView, NoticeRaisedInsideAFrameIsShownAfterIt) {
  std::size_t askedduring = 99;
  Tframewatch watch;
  watch.duringframe = [&] {
    showmessage("Prova");
    askedduring = prompter.asked.size();
  };
  prompter.answers = {Tanswer::ok};
  invalidateview();
  ASSERT_TRUE(waitfor([&] { return prompter.asked.size() == 1; }));
  watch.duringframe = nullptr;
  EXPECT_EQ(askedduring, 0u);
  EXPECT_EQ(prompter.asked[0].text, "Prova");
  EXPECT_EQ(prompter.asked[0].caption, "Messaggio");
}

TEST_F(SkyView, KeysForAWaitingSlideShowAndThePresentation) {
  // One slide that waits for a key twice.
  scriptactions = {TSingleAction{"NEWDIA \"\",Y,802"}, TSingleAction{"WAITKEY"}, TSingleAction{"WAITKEY"}};
  runscriptcommand();
  ASSERT_EQ(playscript(), 0);
  ASSERT_TRUE(scriptstate.waitingforkey);
  key(view, Qt::Key_Shift);  // a key that does not go on
  EXPECT_EQ(scriptstate.nextaction, 2);
  key(view, Qt::Key_Space);  // on to the second wait
  EXPECT_EQ(scriptstate.nextaction, 3);
  EXPECT_TRUE(scriptstate.running);
  EXPECT_TRUE(scriptstate.waitingforkey);
  key(view, Qt::Key_Space);  // the end
  EXPECT_FALSE(scriptstate.running);
  // Presentation mode: Esc closes the window without the exit question.
  showscriptinterface(frame.get());
  ASSERT_TRUE(scriptbarshown());
  ask_on_exit = 1;
  key(view, Qt::Key_Escape);
  EXPECT_EQ(ask_on_exit, 0);
  EXPECT_FALSE(view->isVisible());
  EXPECT_TRUE(prompter.asked.empty());
}

// Without chart data (freed at the program's end) a paint draws nothing, and a view that takes no idle work
// does not loop on the frame it cannot draw.
TEST_F(SkyView, WithoutChartDataNothingIsDrawnAndNothingLoops) {
  view->setready(false);
  freeskyview();
  ASSERT_EQ(chartdata_loaded, 0);
  const int before = frames();
  invalidateview();
  spin(300);
  EXPECT_EQ(frames(), before);
  EXPECT_EQ(view_dirty, 0);
  EXPECT_FALSE(view->idlearmed());
}

}  // namespace
