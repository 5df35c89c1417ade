// The sky view.
#include "shell/skyview.h"

#include <QAbstractEventDispatcher>
#include <QBackingStore>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <thread>

#include "annotations/annotationlist.h"
#include "annotations/callouts.h"
#include "annotations/script.h"
#include "annotations/textlabels.h"
#include "annotations/windows/scripteditor.h"
#include "chart/editors/backgroundeditor.h"
#include "chart/layers/backgroundimages.h"
#include "chart/layers/fovframes.h"
#include "core/base/projection.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "platform/pages.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "annotations/scriptplayer.h"
#include "annotations/windows/scriptwindows.h"
#include "annotations/windows/trackdialog.h"
#include "chart/startup/loader.h"
#include "chart/view/camera.h"
#include "chart/view/clock.h"
#include "chart/view/commandids.h"
#include "shell/chartservices.h"
#include "shell/commandline.h"
#include "shell/dispatcher.h"
#include "shell/displayconvert.h"
#include "shell/decorations.h"
#include "shell/lockpopups.h"
#include "shell/mainframe.h"
#include "shell/media.h"
#include "shell/nightvision.h"
#include "shell/scriptcommands.h"
#include "shell/situation.h"
#include "widgets/bitmaps.h"
#include "widgets/windowservices.h"
#include "shell/splash.h"
#include "shell/undo.h"
#include "sky/sectors.h"
#include "tools/windows/objectinfowindow.h"
#include "widgets/statusbars.h"
#include "widgets/toolbar.h"

Tskyviewstate skyviewstate;
TClientWindow* skyview = nullptr;

namespace {

std::deque<std::function<void()>>& afterframequeue() {
  static std::deque<std::function<void()>> queue;
  return queue;
}

bool pacing() { return simulationclock.timerpending(); }
bool chartloaded() { return chartdata_loaded != 0; }

// ---- Cursors, drawn here: 32 x 32, hot spot in the middle ----------------------------------------------------

QPixmap cursorpicture(int shape, bool night) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = night ? QColor(255, 40, 40) : QColor(255, 255, 255);
  const QColor edge(0, 0, 0, 200);
  const auto stroke = [&](const std::function<void()>& draw) {
    p.setPen(QPen(edge, 3.0, Qt::SolidLine, Qt::RoundCap));
    draw();
    p.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap));
    draw();
  };
  if (shape == cursor_drag) {
    // A closed hand: the palm and four bent fingers.
    p.setPen(QPen(edge, 1.5));
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(9, 13, 14, 12), 4, 4);
    for (int i = 0; i < 4; ++i) p.drawEllipse(QRectF(9 + 3.5 * i, 9.5, 4, 6));
    p.drawEllipse(QRectF(6, 15, 5, 4));
    return pixmap;
  }
  stroke([&] {
    p.drawLine(QPointF(16, 3), QPointF(16, 11));
    p.drawLine(QPointF(16, 21), QPointF(16, 29));
    p.drawLine(QPointF(3, 16), QPointF(11, 16));
    p.drawLine(QPointF(21, 16), QPointF(29, 16));
  });
  if (shape == cursor_one || shape == cursor_many) {
    p.setBrush(Qt::NoBrush);
    stroke([&] { p.drawEllipse(QPointF(16, 16), 7, 7); });
  }
  if (shape == cursor_many) {
    // A small double arrow at the lower right.
    stroke([&] {
      p.drawLine(QPointF(22, 27), QPointF(30, 27));
      p.drawLine(QPointF(22, 27), QPointF(24.5, 24.5));
      p.drawLine(QPointF(22, 27), QPointF(24.5, 29.5));
      p.drawLine(QPointF(30, 27), QPointF(27.5, 24.5));
      p.drawLine(QPointF(30, 27), QPointF(27.5, 29.5));
    });
  }
  return pixmap;
}

const QCursor& cursorfor(int id) {
  static std::map<int, QCursor> cursors;
  auto it = cursors.find(id);
  if (it == cursors.end()) {
    const bool night = id >= cursor_cross + 100;
    it = cursors.emplace(id, QCursor(cursorpicture(night ? id - 100 : id, night), 16, 16)).first;
  }
  return it->second;
}

int nightcursor(int id) { return nightmode ? id + 100 : id; }

// The window's image that Qt copies the frame into and hands to the display server: made anew (fresh memory shared
// with the server) whenever the window's size changes, its pages would come one by one, at their first touch, in
// the frame's copy (8 MB for a full-HD window: tens of milliseconds). A helper brings them in beforehand: while the
// data load when the window's size is known then, else while the chart is drawn. Qt frees the image when the
// window's size changes or the window goes: the helper is stopped before (at the window's resize, when its native
// window changes, with the sky view), in a few pages' time.
class Timageprefault {
 public:
  ~Timageprefault() { stop(); }
  // The pages of the window's image, once for each new image (by its memory and size).
  void start(QWidget* window) {
    QBackingStore* store = window ? window->backingStore() : nullptr;
    const QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return;
    const QImage& image = *static_cast<const QImage*>(device);
    const uchar* bits = image.constBits();
    const auto bytes = static_cast<std::size_t>(image.sizeInBytes());
    if (!bits || bytes == 0 || (bits == bits_ && bytes == bytes_)) return;
    stop();
    bits_ = bits;
    bytes_ = bytes;
    ++started_;
    finished_ = true;
    if (platform::usableprocessors() <= 1) return;  // the frame's copy brings them in as soon
    stopping_ = false;
    finished_ = false;
    thread_ = std::thread([this, bits, bytes] {
      constexpr std::size_t chunk = std::size_t{256} << 10;
      std::size_t done = 0;
      for (; done < bytes && !stopping_.load(std::memory_order_relaxed); done += chunk)
        platform::prefaultpages(bits + done, std::min(chunk, bytes - done));
      finished_ = done >= bytes;
    });
  }
  // Stops the helper (the image may go). An image left half done is brought in again at the next start, even at
  // the same place.
  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (!finished_) {
      bits_ = nullptr;
      bytes_ = 0;
    }
  }
  int started() const { return started_; }
  bool finished() const { return finished_; }

 private:
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> finished_{true};
  const uchar* bits_ = nullptr;
  std::size_t bytes_ = 0;
  int started_ = 0;
};

Timageprefault& imageprefault() {
  static Timageprefault prefault;
  return prefault;
}

}  // namespace

void latchmouseposition() { mouseposition = skyviewstate.mouse; }

void makewindowimage(QWidget* window, const QRect& geometry) {
  window->setGeometry(geometry);
  window->winId();
  if (QBackingStore* store = window->backingStore()) store->resize(window->size());
  imageprefault().start(window);
}

void prefaultwindowimage(QWidget* window) { imageprefault().start(window); }

int windowimageprefaults() { return imageprefault().started(); }

bool windowimageprefaulted() { return imageprefault().finished(); }

void invalidateview() {
  view_dirty = 1;
  if (skyview) {
    skyview->update();
    skyview->armidle();
  }
}

void setnightmode(int on) {
  on = on ? 1 : 0;
  if (nightmode == on) return;
  nightmode = on;
  presentation.night = on != 0;
  // The ramp, the interface colours, the icons and the arrow of the program's windows (shell/nightvision.h); the
  // sky view's own conversion and cursors follow nightmode.
  setnightvision(on != 0);
  skyviewstate.cursorrefresh = 1;
  skyviewstate.displayinvalid = true;
  invalidateview();
}

void runafterframe() {
  while (!paintinprogress && !afterframequeue().empty()) {
    auto work = std::move(afterframequeue().front());
    afterframequeue().pop_front();
    work();
  }
  windowservices.shownotices();
}

void afterframe(std::function<void()> work) {
  if (!paintinprogress) {
    work();
    return;
  }
  afterframequeue().push_back(std::move(work));
}

// ---- Construction -----------------------------------------------------------------------------------------

TClientWindow::TClientWindow(QWidget* parent) : QWidget(parent) {
  skyview = this;
  setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers everything: nothing is erased first
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The view takes its cursor at its first frame's paint (see updatecursor). Made on the display earlier, at the
  // pointer's first entry into the shown window, it would wait for the display server reading the window's first
  // image.
  skyviewstate.cursorrefresh = 1;
  idletimer_.setSingleShot(true);
  idletimer_.setInterval(0);
  connect(&idletimer_, &QTimer::timeout, this, &TClientWindow::IdleAction);
  // What the start-up deferred waits for a quiet moment after the first frame (see deferredreadingdue).
  quiettimer_.setSingleShot(true);
  quiettimer_.setInterval(quietbeforedeferredms);
  connect(&quiettimer_, &QTimer::timeout, this, [this] {
    deferredallowed_ = true;
    armidle();
  });
  qApp->installEventFilter(this);
  // Whenever the event loop (the main one, a menu's, a dialog's) is about to wait, look for idle work.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TClientWindow::armidle);
  }
}

TClientWindow::~TClientWindow() {
  imageprefault().stop();
  qApp->removeEventFilter(this);
  if (skyview == this) skyview = nullptr;
}

// ---- Idle ---------------------------------------------------------------------------------------------------

bool TClientWindow::eventFilter(QObject* watched, QEvent* event) {
  // The top-level window's image may go when its size or its native window changes or the window is hidden: the
  // helper bringing its pages in stops first.
  if (watched == window() && (event->type() == QEvent::Resize || event->type() == QEvent::WinIdChange ||
                              event->type() == QEvent::PlatformSurface || event->type() == QEvent::Hide))
    imageprefault().stop();
  // The user's input anywhere in the program: what the start-up deferred waits until a frame has answered it, and
  // then for a quiet moment.
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
      if (frames_ > 0 && !deferredallowed_) {
        inputwaiting_ = true;
        quiettimer_.start();
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

bool TClientWindow::deferredreadingdue() const { return frames_ > 0 && deferredallowed_; }

bool TClientWindow::idlework() const {
  if (!ready_) return false;
  if (!commandqueue.strings.empty()) return true;
  if (deferredreadingdue() && deferredchartdata()) return true;
  if (!afterframequeue().empty() && !paintinprogress) return true;
  if (windowservices.pendingnotices() > 0 && !paintinprogress) return true;
  // A frame is wanted only by a window that can show it, and only once until it is painted.
  if (!isVisible() || isMinimized() || window()->isMinimized() || updaterequested_) return false;
  if (view_dirty && !chartloaded()) return true;
  return view_dirty != 0 || (animating && !pacing());
}

void TClientWindow::armidle() {
  if (!idletimer_.isActive() && idlework()) idletimer_.start();
}

void TClientWindow::IdleAction() {
  // 1. A frame is wanted.
  if (((animating && !pacing()) || view_dirty) && isVisible()) {
    if (!chartloaded()) {
      // Chart data freed (or never loaded): load them here, outside any paint.
      const int status = loadchartdata();
      if (status != 0) {
        QCoreApplication::exit(status);
        return;
      }
    }
    updaterequested_ = true;
    update();
  }
  // What the start-up left for after its first frame (chart/startup/loader.h), before anything else may ask for it,
  // once the user's first input has been answered or nothing has come for a while.
  if (deferredreadingdue()) loaddeferredchartdata();
  // 2. The queued command strings, in order.
  while (auto text = popcommand()) executecommand(*text);
  // Work left over after a frame.
  runafterframe();
  memorycheck();
}

void TClientWindow::executecommand(const std::string& text) {
  if (!skyviewstate.fileoption.empty()) {
    const std::string option = std::move(skyviewstate.fileoption);
    skyviewstate.fileoption.clear();
    if (option == option_execute_script) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      executescriptfile(text);
      QGuiApplication::restoreOverrideCursor();
    } else {
      undosnapshot();
      if (loadsituationfile(text) == -1) shownotice(uistring(ui::readerror));  // "Errore durante la lettura del file"
    }
    return;
  }
  if (text == option_execute_script || text == option_load_situation) {
    skyviewstate.fileoption = text;
  } else if (text == option_activate) {
    QWidget* top = window();
    if (top->isMinimized()) top->showMaximized();
    top->raise();
    top->activateWindow();
  } else if (text == option_full_screen_yes || text == option_full_screen_no) {
    // Full screen ends in mode 2, passing through mode 1 from the normal window (which keeps the bars' states
    // for the way back); the normal window is reached from mode 1 through mode 2 likewise.
    const int mode = windowmodestate.windowmode;
    if (text == option_full_screen_yes) {
      if (mode == 0) setfullscreen(1);
      setfullscreen(2);
    } else {
      if (mode == 1) setfullscreen(2);
      setfullscreen(0);
    }
  } else if (text == option_show_script_interface) {
    if (mainframe) showscriptinterface(mainframe);
    invalidateview();
  }
  // Any other string is ignored.
}

void TClientWindow::memorycheck() {
  // Little physical memory left: free one cache entry per idle pass (looked at no more than once a second).
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  const long long now = clock.elapsed();
  if (now - lastmemorycheckms_ < 1000) return;
  lastmemorycheckms_ = now;
  const std::uint64_t total = platform::physicalmemorybytes();
  const std::uint64_t available = platform::availablememorybytes();
  if (total > 0 && available > 0 && available < (total >> 4)) freeleastusedsector(0);
}

// ---- Paint ----------------------------------------------------------------------------------------------------

int TClientWindow::displaydepth() const { return depthoverride_ > 0 ? depthoverride_ : depth(); }

void TClientWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  resize_pending = 1;
  view_dirty = 1;
  update();
}

void TClientWindow::resizebackbuffer() {
  // Two pixels more than the client area each way, as the painter expects. A client area of the same size (the
  // window activated, its decoration or bars changed around the view) keeps the buffer and the frame in it.
  const int w = std::max(width(), 1), h = std::max(height(), 1);
  if (ownbackbufferis(w + 2, h + 2)) {
    setupframebuffer();
  } else {
    createbackbuffer(w, h);
    view_dirty = 1;
  }
  resize_pending = 0;
  skyviewstate.displayinvalid = true;
  const QPoint offset = mapTo(window(), QPoint(0, 0));
  medialayer().setclipping(offset.x(), offset.y(), offset.x() + width(), offset.y() + height());
  // The clips over the chart keep their place and size relative to the width the script was made for.
  medialayer().scaleaviforms(backbuffer.width, scriptstate.referencewidth);
}

void TClientWindow::paintEvent(QPaintEvent*) {
  updaterequested_ = false;
  if (skyviewstate.paintbusy) return;
  skyviewstate.paintbusy = true;
  QPainter painter(this);
  if (avirecording) {
    painter.fillRect(rect(), Qt::black);
    skyviewstate.paintbusy = false;
    return;
  }
  if (resize_pending) resizebackbuffer();
  // A new frame when one is wanted and the chart can draw it.
  if (view_dirty && rasterstate.bits) {
    if (!chartloaded()) {
      view_dirty = 0;  // nothing can be drawn until the chart data are there
    } else if (startupwindow && frames_ == 0 && !firstimagesent_) {
      // The start's first paint sends the window's image as it is (nothing drawn into it yet: black), so that the
      // display server brings the image's memory in (its first reading of a new image, tens of milliseconds)
      // while the first frame is drawn, at the event loop's next turn.
      firstimagesent_ = true;
      skyviewstate.paintbusy = false;
      QTimer::singleShot(0, this, [this] { drawfirstframe(); });
      return;
    } else {
      drawframe();
    }
  }
  present(painter);
  followpointer();
  // A running animation wants the next frame at once unless its pacing timer will ask for it.
  if (animating && !pacing()) view_dirty = 1;
  skyviewstate.paintbusy = false;
  if (!afterframequeue().empty() || windowservices.pendingnotices() > 0) QTimer::singleShot(0, this, [] { runafterframe(); });
}

void TClientWindow::drawframe() {
  // The window's image is being painted (Qt has made it for the window's size): its fresh pages come in beside
  // the frame's drawing.
  imageprefault().start(window());
  paintinprogress = true;
  platform::setframeinprogress(true);
  paintchartframe();
  platform::setframeinprogress(false);
  paintinprogress = false;
  ++frames_;
  if (frames_ == 1) quiettimer_.start();
  // A frame drawn after the user's input answers it: what the start-up deferred may be read now.
  if (inputwaiting_) {
    inputwaiting_ = false;
    deferredallowed_ = true;
  }
  skyviewstate.displayinvalid = true;
  skyviewstate.movesthisframe = 0;
  if (startupwindow) {
    // The first complete frame ends the splash window. The log tells it once the frame is on its way to the
    // screen: Qt sends the window's image to the display server after the paint that shows it, in the same
    // event, and the line is written at the event loop's next turn.
    auto log = std::make_shared<Tstartlog>(startupwindow->takelog());
    closestartupwindow();
    QTimer::singleShot(0, qApp, [log] { log->write(firstframelogline, false); });
  }
}

void TClientWindow::drawfirstframe() {
  if (frames_ > 0 || skyviewstate.paintbusy) return;  // a paint has drawn it meanwhile
  if (resize_pending) resizebackbuffer();
  if (!view_dirty || !rasterstate.bits || !chartloaded()) {
    update();
    return;
  }
  skyviewstate.paintbusy = true;
  drawframe();
  skyviewstate.paintbusy = false;
  // Shown at once: the paint finds the frame drawn, and Qt sends the image before the log's line is written.
  repaint();
}

void TClientWindow::present(QPainter& painter) {
  if (!rasterstate.bits) {
    painter.fillRect(rect(), Qt::black);
    shown_ = QImage();
    return;
  }
  // The frame buffer as an image over its own memory.
  QImage frame(rasterstate.bits, backbuffer.width, backbuffer.height, backbuffer.stride, QImage::Format_RGB32);
  const Tpixels32 pixels{rasterstate.bits, backbuffer.width, backbuffer.height, backbuffer.stride};
  const int depth = displaydepth();
  const int target = nightmode ? -1 : lowdepthtarget(depth);
  if (target == lowdepth_none && skyviewstate.directdraw) {
    shown_ = frame;
    expandedcopy_ = expandedbuffer_ = QImage();  // no conversion: its memory goes back
  } else {
    // A converted copy, made again only after a new frame or a change of depth or mode.
    if (skyviewstate.displayinvalid || depth != skyviewstate.lastdisplaydepth || target != skyviewstate.lastconversion ||
        displaycopy_.width() != frame.width() || displaycopy_.height() != frame.height()) {
      // The images of the last conversion are written again in place (they share no pixels then).
      shown_ = QImage();
      expandedcopy_ = QImage();
      if (target == lowdepth_none) {
        // The direct way switched off: the frame is shown from a copy of its pixels.
        displaycopy_ = frame.copy();
      } else if (target == lowdepth_555) {
        displaycopy_ = QImage(frame.width(), frame.height(), QImage::Format_RGB555);
        convert555(pixels, reinterpret_cast<std::uint16_t*>(displaycopy_.bits()), static_cast<int>(displaycopy_.bytesPerLine()));
      } else {
        if (displaycopy_.format() != QImage::Format_Indexed8 || displaycopy_.size() != frame.size())
          displaycopy_ = QImage(frame.width(), frame.height(), QImage::Format_Indexed8);
        QList<QRgb> table;
        if (target == -1) {
          for (std::uint32_t c : nightpalette()) table.push_back(0xFF000000u | c);
          convertnight(pixels, displaycopy_.bits(), static_cast<int>(displaycopy_.bytesPerLine()));
        } else if (target == lowdepth_256colours) {
          for (std::uint32_t c : palette256()) table.push_back(0xFF000000u | c);
          convert256(pixels, displaycopy_.bits(), static_cast<int>(displaycopy_.bytesPerLine()));
        } else {
          for (std::uint32_t c : palette16()) table.push_back(0xFF000000u | c);
          convert16colours(pixels, displaycopy_.bits(), static_cast<int>(displaycopy_.bytesPerLine()));
        }
        for (QRgb& c : table) c = throughramp(c);
        displaycopy_.setColorTable(table);
        // The painter would turn the indices into 32-bit pixels itself at every drawing, in a new image each
        // time (a frame of a 4K screen in some twenty milliseconds); the same pixels are made once here, into
        // an image that is kept while its size stays.
        if (expandedbuffer_.size() != frame.size()) expandedbuffer_ = QImage(frame.size(), QImage::Format_RGB32);
        std::array<std::uint32_t, 256> colours{};
        std::copy_n(table.cbegin(), std::min<qsizetype>(table.size(), 256), colours.begin());
        expandindices(displaycopy_.constBits(), static_cast<int>(displaycopy_.bytesPerLine()), frame.width(),
                      frame.height(), colours.data(), reinterpret_cast<std::uint32_t*>(expandedbuffer_.bits()),
                      static_cast<int>(expandedbuffer_.bytesPerLine()));
        expandedcopy_ = expandedbuffer_;
      }
      skyviewstate.displayinvalid = false;
      skyviewstate.lastdisplaydepth = depth;
      skyviewstate.lastconversion = target;
    }
    shown_ = displaycopy_;
  }
  painter.drawImage(QPoint(0, 0), expandedcopy_.isNull() ? shown_ : expandedcopy_);
  // The zoom rectangle over the picture, inverting what it covers.
  const Trubberband& band = skyviewstate.rubberband;
  if (band.visible) {
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const int x0 = std::min(band.x0, band.x1), y0 = std::min(band.y0, band.y1);
    const int w = std::abs(band.x1 - band.x0) - 1, h = std::abs(band.y1 - band.y0) - 1;
    const QColor white(255, 255, 255);
    painter.fillRect(QRect(x0, y0, 1, std::max(h, 1)), white);
    painter.fillRect(QRect(x0 + 1, y0, std::max(w, 1), 1), white);
    painter.fillRect(QRect(x0, y0 + h, std::max(w, 1), 1), white);
    painter.fillRect(QRect(x0 + w, y0 + 1, 1, std::max(h, 1)), white);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
}

void TClientWindow::updatehover() {
  latchmouseposition();
  skyviewstate.hovername.clear();
  skyviewstate.hovermany = false;
  if (!chartloaded()) return;
  const int n = nearestobjectname(skyviewstate.hovername, 1);
  skyviewstate.hovermany = n > 1;
}

void TClientWindow::followpointer() {
  const bool hadname = !skyviewstate.hovername.empty();
  const bool hadmany = skyviewstate.hovermany;
  updatehover();
  refreshstatusbars();
  refreshcommandactions();  // a dialog or a frame may have changed what the commands show
  if (!skyviewstate.drag.dragging) updatecursor(hadname, hadmany);
}

void TClientWindow::updatecursor(bool hadname, bool hadmany) {
  const bool hasname = !skyviewstate.hovername.empty();
  if (hasname && (!hadname || skyviewstate.cursorrefresh || skyviewstate.hovermany != hadmany)) {
    setcursorshape(nightcursor(skyviewstate.hovermany ? cursor_many : cursor_one));
    skyviewstate.cursorrefresh = 0;
  } else if (!hasname && (hadname || skyviewstate.cursorrefresh)) {
    setcursorshape(nightcursor(cursor_cross));
    skyviewstate.cursorrefresh = 0;
  }
}

void TClientWindow::setcursorshape(int id) { setCursor(cursorfor(id)); }

// ---- Mouse ------------------------------------------------------------------------------------------------------

void TClientWindow::storepoint(const QPoint& point, bool latch) {
  skyviewstate.mouse = Tpoint{point.x(), point.y()};
  if (latch) latchmouseposition();
}

bool TClientWindow::confirmunlock() {
  if (pointing_mode != 3) return true;
  if (ask(uistring(ui::unlockquestion), uistring(ui::unlockcaption), Tbuttons::yesno) != Tanswer::yes) return false;
  pointing_mode = 0;
  pickmode = 0;
  locked_object = Object{};
  return true;
}

void TClientWindow::enddrag() {
  skyviewstate.drag.dragging = false;
  setcursorshape(nightcursor(cursor_cross));
  invalidateview();
}

void TClientWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const bool right = event->buttons() & Qt::RightButton;
  Tskyviewstate& s = skyviewstate;
  // 1. The frame asked for by the last change is not drawn yet (or one move was handled this animation frame).
  if ((view_dirty == 1 && !animating) || (s.movesthisframe > 0 && animating == 1 && !pacing())) return;
  ++s.movesthisframe;
  // 2. The zoom rectangle follows the pointer.
  if (s.rubberband.visible) {
    updaterubberband();
    s.rubberband.x1 = point.x();
    s.rubberband.y1 = point.y();
    updaterubberband();
    return;
  }
  // A clip of the script editor follows the pointer. The layer keeps clips in pixels of the width the script
  // was made for (it scales them to the view itself): the pointer's view pixels are scaled back to that width.
  if (aviplacement.formid > 0) {
    const double k = scriptstate.referencewidth > 0 && backbuffer.width > 0
                         ? static_cast<double>(scriptstate.referencewidth) / backbuffer.width
                         : 1.0;
    medialayer().moveaviform(aviplacement.formid, static_cast<int>(std::lround(point.x() * k)),
                             static_cast<int>(std::lround(point.y() * k)));
  }
  // A callout of the script editor follows the pointer: the chart is drawn on every move.
  if (placingcallout()) {
    storepoint(point, false);
    view_dirty = 1;
    invalidateview();
    return;
  }
  // 3. A drag begins at the previous pointer position.
  const Tpoint previous = s.mouse;
  if (right && !s.drag.dragging) begindrag(s.drag, unprojectf(previous.x, previous.y), skycamera.view);
  // 4-5.
  storepoint(point, false);
  if (!right && s.drag.dragging) enddrag();
  // 6. A text label or a frame being placed follows the pointer.
  if (annotationplacing()) {
    latchmouseposition();
    view_dirty = 1;
    invalidateview();
  }
  // 7-8. The name under the pointer and the cursor.
  followpointer();
  // 9. Turning the view.
  if (right && !s.rubberband.visible && (point.x() != previous.x || point.y() != previous.y)) {
    if (!confirmunlock()) return;
    if (!s.drag.dragging) setcursorshape(nightcursor(cursor_drag));
    dragturnview(s.drag, unprojectf(point.x(), point.y()), skycamera.view, orientation_mode, (mirror_view & 1) != 0);
    invalidateview();
  }
}

void TClientWindow::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (skyviewstate.drag.dragging || QGuiApplication::mouseButtons() != Qt::NoButton) return;
  storepoint(event->position().toPoint(), true);
  // Before the first frame its paint reads the place; after it, the bars and the name under the pointer follow.
  if (frames_ == 0 || skyviewstate.paintbusy) return;
  followpointer();
}

void TClientWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  Tskyviewstate& s = skyviewstate;
  storepoint(point, true);
  if (event->button() == Qt::RightButton) {
    clearcallouts();
    closeaviforms();
    undosnapshot();
    return;
  }
  if (event->button() == Qt::MiddleButton) {
    if (!s.drag.dragging) beginrubberband(point.x(), point.y());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  s.clickchose = false;
  // A left click puts down what the script editor is placing (as Enter does).
  if (placingcallout() || aviplacement.formid > 0) {
    followmouse();  // where the click is, whether or not a frame has been drawn since the last move
    if (diaplacementkey(commandid(Tcommand::keyenter)) != 0) calloutplacekey(commandid(Tcommand::keyenter));
    view_dirty = 1;
    invalidateview();
    return;
  }
  // A click keeps the text label or the field-of-view frame being placed where it is.
  if (textlabels.placing >= 0 || fieldsofview.placing >= 0) {
    if (textlabels.placing >= 0)
      textlabelplacekey(commandid(Tcommand::keyenter));
    else
      fieldplacekey(commandid(Tcommand::keyenter));
    view_dirty = 1;
    invalidateview();
    return;
  }
  if (backgroundstate.threepointstep != 0) {  // a click of the pictures' three-point registration
    backgroundpickpoint(point.x(), point.y());
    invalidateview();
    return;
  }
  if (s.halfdesktopwidth < 0) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    s.halfdesktopwidth = screen ? screen->virtualGeometry().width() / 2 : 0;
  }
  s.clickonright = mapToGlobal(point).x() >= s.halfdesktopwidth;
  s.objectpicks.clear();
  const int found = chartloaded() ? objectsnear(s.objectpicks, maxobjectpicks, 3) : 0;
  if (s.objectpicks.size() > static_cast<std::size_t>(maxobjectpicks)) s.objectpicks.resize(maxobjectpicks);
  switch (leftclickaction(false, std::min<int>(found, static_cast<int>(s.objectpicks.size())), s.drag.dragging)) {
    case Tclickaction::rubberband: beginrubberband(point.x(), point.y()); break;
    case Tclickaction::chooseone:
      s.clickchose = true;
      chooseobject(0);
      break;
    case Tclickaction::popup: {
      s.clickchose = true;
      QMenu menu(this);
      for (std::size_t i = 0; i < s.objectpicks.size(); ++i) {
        QAction* action = menu.addAction(QString::fromStdString(platform::cp1252toutf8(s.objectpicks[i].text)));
        action->setData(static_cast<int>(i));
      }
      // Centred on the click, four pixels below it.
      const QPoint at = mapToGlobal(point) + QPoint(-menu.sizeHint().width() / 2, 4);
      if (QAction* chosen = menu.exec(at)) chooseobject(chosen->data().toInt());
      break;
    }
    default: break;
  }
}

void TClientWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && skyviewstate.clickchose) {
    event->accept();
    return;
  }
  mousePressEvent(event);
}

void TClientWindow::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  Tskyviewstate& s = skyviewstate;
  if (event->button() == Qt::RightButton) {
    if (s.drag.dragging) {
      enddrag();
      return;
    }
    // A click: centre the view on it.
    storepoint(point, true);
    if (!confirmunlock()) return;
    centreonpick();
    invalidateview();
    return;
  }
  storepoint(point, true);
  if ((event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) && s.rubberband.visible) {
    s.rubberband.x1 = point.x();
    s.rubberband.y1 = point.y();
    zoomtorectangle();
  }
}

void TClientWindow::wheelEvent(QWheelEvent* event) {
  const Twheel wheel = wheelnotches(skyviewstate.wheelaccumulator, event->angleDelta().y());
  skyviewstate.wheelaccumulator = wheel.accumulator;
  if (wheel.notches == 0) return;
  undosnapshot();
  setzoomstep(zoomstep + 2 * wheel.notches);
  invalidateview();
}

// ---- Keys before the menus' shortcuts ----------------------------------------------------------------------

void TClientWindow::keyPressEvent(QKeyEvent* event) {
  // In presentation mode Esc ends the program without the exit question.
  if (scriptbarshown()) {
    if (event->key() == Qt::Key_Escape) {
      ask_on_exit = 0;
      window()->close();
    }
  } else if (scriptstate.running && scriptstate.waitingforkey && advancesslideshow(event->key())) {
    // A slide show waiting for a key takes it.
    if (playscript() != 0) {
      endscript();
    } else {
      syncavitime();
    }
    event->accept();
    return;
  } else if (event->key() == Qt::Key_Escape && scriptstate.running) {
    // Esc stops a running slide show (an open lock or track choice closes first).
    menucommand(Tcommand::keyescape);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- Zoom rectangle ----------------------------------------------------------------------------------------------

void TClientWindow::beginrubberband(int x, int y) {
  skyviewstate.rubberband = Trubberband{true, x, y, x, y};
  updaterubberband();
}

void TClientWindow::updaterubberband() {
  const Trubberband& b = skyviewstate.rubberband;
  update(QRect(QPoint(std::min(b.x0, b.x1), std::min(b.y0, b.y1)), QPoint(std::max(b.x0, b.x1), std::max(b.y0, b.y1)))
             .adjusted(-1, -1, 1, 1));
}

void TClientWindow::zoomtorectangle() {
  Trubberband& band = skyviewstate.rubberband;
  updaterubberband();
  band.visible = false;
  if (!rubberbandzooms(band)) return;
  if (!confirmunlock()) return;
  undosnapshot();
  int cx = 0, cy = 0;
  rubberbandcentre(band, cx, cy);
  const T3dvector centre = unproject(cx, cy);
  const double target =
      (anglebetweenview(unproject(band.x0, band.y0), centre) + anglebetweenview(unproject(band.x1, band.y1), centre)) * 0.5;
  setviewdirectiond(viewtoscene(centre, skycamera.view));
  const T3dvector forward(0.0, 0.0, 1.0);
  const int step = closestzoomstep(target, [&](int s) {
    setzoomstep(s);
    return anglebetweenview(T3dvector(unprojectf(0, 0)), forward);
  });
  setzoomstep(step);
  invalidateview();
}

// ---- Object choice -------------------------------------------------------------------------------------------------

void TClientWindow::chooseobject(int i) {
  Tskyviewstate& s = skyviewstate;
  if (i < 0 || i >= static_cast<int>(s.objectpicks.size())) return;
  const Tobjecthit pick = s.objectpicks[static_cast<std::size_t>(i)];
  if (pickmode == 1) {
    // The view is locked on the object; the lock choice closes.
    closepickpopup();
    locked_object = pick.object;
    pickmode = 0;
    pointing_mode = 3;
    invalidateview();
  } else if (pickmode == 2) {
    // The track choice closes, then the track dialog runs for the object.
    closepickpopup();
    addtrack(this, pick.object);
    pickmode = 0;
  } else {
    // The information window, over the main frame.
    openobjectinfo(pick.object, mainframe ? static_cast<QWidget*>(mainframe) : this,
                   infowindowx(s.clickonright, s.halfdesktopwidth), infowindowy);
  }
}
