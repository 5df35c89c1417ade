// The horizon editor (see annotations/windows/horizoneditor.h).
#include "annotations/windows/horizoneditor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "annotations/horizonfile.h"
#include "chart/layers/skysurfaces.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/datafiles.h"
#include "core/base/uistrings.h"
#include "core/base/wholefile.h"
#include "platform/platform.h"
#include "raster/imagefiles.h"
#include "widgets/bitmaps.h"
#include "widgets/chartwindow.h"
#include "widgets/help.h"
#include "widgets/uitext.h"
#include "widgets/windowservices.h"


namespace {

QPointer<THorizonWindow> editor;

constexpr int margintop = 140, marginbottom = 80, marginleft = 5, marginright = 25;


void notice(QWidget* owner, Tuitext t) { windowservices.notice(owner, uistring(t), "Messaggio"); }

void redrawchart() {
  view_dirty = 1;
  chartwindow().invalidate();
}

// The panorama files in the per-user data folder.
std::string userpanorama(const char* suffix = "") {
  return platform::userdatafolder() + "dati/horizon.png" + suffix;
}

bool exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

void removefile(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
}

// Copies the regular file `from` over `to` through the program's writer (replacefile).
bool copyfile(const std::string& from, const std::string& to) {
  platform::makefolders(platform::userdatafolder() + "dati/");
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!readwholefile(from, bytes, error, datafilebyteslimit)) return false;
  return replacefile(to, [&](std::FILE* f) {
           return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
         }) == 0;
}

bool renamefile(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  return !error;
}

}  // namespace

// ---- The panel ------------------------------------------------------------------------------------------------------

TPointWindow::TPointWindow(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TPointWindow::buildpreview() {
  preview = QImage();
  const std::vector<std::uint32_t> pixels = horizonpanoramapreview();
  if (pixels.empty()) return;
  preview = QImage(horizonpreviewwidth, horizonpreviewheight, QImage::Format_RGB32);
  for (int i = 0; i < horizonpreviewheight; ++i)
    std::memcpy(preview.scanLine(i), pixels.data() + static_cast<std::size_t>(i) * horizonpreviewwidth,
                horizonpreviewwidth * 4);
}

void TPointWindow::paintEvent(QPaintEvent*) {
  // The panel's colours by day, and in shades of red under night vision.
  const bool night = nightmodeon();
  const QColor fill = night ? QColor(64, 0, 0) : QColor(0, 0, 128);
  const QColor border = night ? QColor(255, 0, 0) : QColor(255, 255, 255);
  const QColor gridcolour = night ? QColor(128, 0, 0) : QColor(0, 0, 255);
  const QColor linecolour = night ? QColor(192, 0, 0) : QColor(255, 255, 0);
  const QColor pointcolour = night ? QColor(255, 0, 0) : QColor(255, 255, 255);
  QPainter p(this);
  p.setWindow(0, 0, horizonpanelwidth, horizonpanelheight);
  p.setViewport(0, 0, width(), height());
  if (panoramashown) {
    if (preview.isNull()) buildpreview();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, horizonpanelwidth, horizonpanelheight), preview);
  } else {
    p.fillRect(QRect(0, 0, horizonpanelwidth, horizonpanelheight), fill);
  }
  // The grid: dotted every 10 degrees, solid along the horizon.
  QPen grid(gridcolour, 0, Qt::DotLine);
  p.setPen(grid);
  for (int x = 100; x <= 3500; x += 100) p.drawLine(x, 0, x, horizonpanelheight);
  for (int y = 100; y <= 1700; y += 100) p.drawLine(0, y, horizonpanelwidth, y);
  grid.setStyle(Qt::SolidLine);
  p.setPen(grid);
  p.drawLine(0, 900, horizonpanelwidth, 900);
  if (lineshown) {
    p.setPen(QPen(linecolour, 0));
    const std::vector<Thorizonpoint> line = horizonpolyline(points);
    QPolygon polygon;
    for (const Thorizonpoint& q : line) polygon << QPoint(q.azimuth, q.zenith);
    p.drawPolyline(polygon);
    // Every point a filled circle of two screen pixels.
    p.resetTransform();
    p.setViewport(rect());
    p.setWindow(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(pointcolour);
    for (const Thorizonpoint& q : points)
      p.drawEllipse(QPointF(static_cast<double>(q.azimuth) * width() / horizonpanelwidth,
                            static_cast<double>(q.zenith) * height() / horizonpanelheight), 2.0, 2.0);
  }
  if (!panoramashown) {
    p.resetTransform();
    p.setViewport(rect());
    p.setWindow(rect());
    p.setPen(border);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TPointWindow::mousePressEvent(QMouseEvent* event) {
  if (!lineshown) return;
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton)
    horizonclick(points, horizonpanelx(at.x(), width()), horizonpanely(at.y(), height()));
  else if (event->button() == Qt::RightButton)
    horizondelete(points, at.x(), at.y(), width(), height());
  else
    return;
  update();
}

// ---- The editor window --------------------------------------------------------------------------------------------

THorizonWindow::THorizonWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(uitext(ui::horizoneditortitle));
  setAttribute(Qt::WA_DeleteOnClose);
  setProperty("contextid", 15000);  // F1 opens the page its "Aiuto" opens
  panel_ = new TPointWindow(this);
  struct Tcontrol {
    int id;
    bool check;
    Tuitext caption;
    int x, y;
  };
  const Tcontrol table[] = {
      {idshowline, true, ui::horizonshowline, 5, 5},
      {idflat, false, ui::horizonflat, 5, 30},
      {idloadline, false, ui::horizonloadline, 5, 55},
      {idsaveline, false, ui::horizonsaveline, 5, 80},
      {idshowpanorama, true, ui::horizonshowpanorama, 135, 5},
      {idloadpanorama, false, ui::horizonloadpanorama, 135, 30},
      {idshowgraduation, true, ui::horizonshowgraduation, 265, 30},
      {idshowcardinals, true, ui::horizonshowcardinals, 265, 55},
      {idapply, false, ui::horizonok, 5, 105},
      {iddiscard, false, ui::horizoncancel, 135, 105},
      {idhelpbutton, false, ui::horizonhelp, 265, 105},
  };
  // The controls' small variable-width font. The three columns are 120 pixels wide 10 apart, wider when a text
  // of theirs needs it; the instructions start 40 pixels after them and the window is wide enough for them.
  QFont small = font();
  small.setPointSizeF(std::max(6.0, font().pointSizeF() * 0.8));
  int columnwidth[3] = {120, 120, 120};
  for (const Tcontrol& c : table) {
    QWidget* w = c.check ? static_cast<QWidget*>(new QCheckBox(uitext(c.caption), this))
                         : static_cast<QWidget*>(new QPushButton(uitext(c.caption), this));
    w->setFont(small);
    w->setProperty("controlid", c.id);
    int& widest = columnwidth[(c.x - 5) / 130];
    widest = std::max(widest, w->sizeHint().width());
    controls_.push_back(w);
    switch (c.id) {
      case idshowpanorama: showpanorama_ = static_cast<QCheckBox*>(w); break;
      case idshowline: showline_ = static_cast<QCheckBox*>(w); break;
      case idshowgraduation: showgraduation_ = static_cast<QCheckBox*>(w); break;
      case idshowcardinals: showcardinals_ = static_cast<QCheckBox*>(w); break;
      default: break;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w))
      connect(b, &QAbstractButton::clicked, this, [this, id = c.id] { click(id); });
  }
  const int columnx[3] = {5, 5 + columnwidth[0] + 10, 5 + columnwidth[0] + 10 + columnwidth[1] + 10};
  for (std::size_t k = 0; k < controls_.size(); ++k) {
    const int column = (table[k].x - 5) / 130;
    controls_[k]->setGeometry(columnx[column], table[k].y, columnwidth[column], 22);
  }
  instructionx_ = columnx[2] + columnwidth[2] + 40;
  int instructionwidth = 0;
  for (int i = 0; i < 5; ++i)
    instructionwidth = std::max(instructionwidth, fontMetrics().horizontalAdvance(uitext(ui::horizoninstruction1 + i)));
  resize(std::max(800, instructionx_ + instructionwidth + 10), 560);
  // The graduation and cardinal-point switches are carried but not shown.
  showgraduation_->hide();
  showcardinals_->hide();
  showpanorama_->setChecked((horizon_options & horizon_panorama) != 0);
  showline_->setChecked(show_horizon != 0);
  showgraduation_->setChecked((horizon_options & horizon_graduation) != 0);
  showcardinals_->setChecked((horizon_options & horizon_cardinalpoints) != 0);
  panel_->panoramashown = (horizon_options & horizon_panorama) != 0;
  panel_->lineshown = show_horizon != 0;
}

QWidget* THorizonWindow::control(int id) const {
  for (QWidget* w : controls_)
    if (w->property("controlid").toInt() == id) return w;
  return nullptr;
}

void THorizonWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  panel_->setGeometry(marginleft, margintop, std::max(1, width() - marginleft - marginright),
                      std::max(1, height() - margintop - marginbottom));
  update();
}

void THorizonWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().button());
  p.setPen(Qt::black);
  for (int i = 0; i < 5; ++i) p.drawText(instructionx_, 10 + 15 * i + fontMetrics().ascent(), uitext(ui::horizoninstruction1 + i));
  const int w = panel_->width(), h = panel_->height(), bottom = height(), right = width();
  for (int a = 0; a <= 360; a += 10) {
    const QString label = QString::number(a);
    const int x = 5 + a * w / 360 - fontMetrics().horizontalAdvance(label) / 2;
    const int y = (a % 20 == 0 ? bottom - 80 + 2 : bottom - 80 + 17) + fontMetrics().ascent();
    p.drawText(x, y, label);
  }
  for (int k = 0; k <= 180; k += 10) p.drawText(right - 25 + 2, 140 + k * h / 180, QString::number(90 - k));
}

void THorizonWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  panel_->points = horizonpoints;
  rememberedsource_ = horizonpanoramasource;
  // The user's picture as it is now, for Cancel.
  userpanorama_ = exists(userpanorama());
  removefile(userpanorama(".orig"));
  if (userpanorama_) copyfile(userpanorama(), userpanorama(".orig"));
  panel_->buildpreview();
  update();
}

void THorizonWindow::click(int id) {
  switch (id) {
    case idshowpanorama: case idshowline: case idshowgraduation: case idshowcardinals:
      panel_->panoramashown = showpanorama_->isChecked();
      panel_->lineshown = showline_->isChecked();
      panel_->update();
      break;
    case idflat:
      panel_->points.clear();
      panel_->update();
      break;
    case idsaveline: saveline(); break;
    case idloadline: loadline(); break;
    case idloadpanorama: replacepanorama(); break;
    case idapply: ok(); break;
    case iddiscard: cancel(); break;
    case idhelpbutton: showhelpcontext(this, property("contextid").toInt()); break;
    default: break;
  }
}

void THorizonWindow::saveline() {
  std::string path;
  if (!windowservices.choosesavefolderfile(this, true, uistring(ui::horizonsavetitle), uistring(ui::horizonfilter), "ori", path))
    return;
  if (writehorizonfile(path, panel_->points) == Thorizonfileerror::cannotwrite) notice(this, ui::writeerror);
}

void THorizonWindow::loadline() {
  std::string path;
  if (!windowservices.choosesavefolderfile(this, false, uistring(ui::horizonloadtitle), uistring(ui::horizonfilter), "", path))
    return;
  std::vector<Thorizonpoint> points = panel_->points;
  switch (readhorizonfile(path, points)) {
    case Thorizonfileerror::none:
      panel_->points = points;
      // The chart shows the loaded line from its next frame.
      buildhorizonprofile(static_cast<int>(points.size()), points.data());
      redrawchart();
      panel_->update();
      break;
    case Thorizonfileerror::nottag: notice(this, ui::horizonnotfile); break;
    default: notice(this, ui::readerror); break;
  }
}

void THorizonWindow::replacepanorama() {
  std::string path;
  if (!windowservices.choosesavefolderfile(this, false, uistring(ui::horizonpanoramatitle),
                                           uistring(ui::horizonpanoramafilter), "", path))
    return;
  {
    Tcbuffer<std::uint8_t[]> pixels;
    int w = 0, h = 0;
    if (loadpngfile(path.c_str(), pixels, &w, &h) != 0) {
      notice(this, ui::horizonpanoramabad);
      return;
    }
  }
  const std::string target = userpanorama(), backup = userpanorama(".bak");
  const bool hadone = exists(target);
  if (hadone) renamefile(target, backup);
  if (copyfile(path, target)) {
    removefile(backup);
    horizonpanoramasource = path;
    reloadhorizonpanorama();
    panel_->buildpreview();
    redrawchart();
    panel_->update();
    return;
  }
  notice(this, ui::horizonpanoramaunusable);
  removefile(target);
  if (hadone) renamefile(backup, target);
  reloadhorizonpanorama();
}

void THorizonWindow::ok() {
  if (closing_) return;
  sethorizonpoints(panel_->points);
  const bool panoramabefore = (horizon_options & horizon_panorama) != 0;
  show_horizon = showline_->isChecked() ? 1 : 0;
  horizon_options = (horizon_options & ~7) | (showgraduation_->isChecked() ? horizon_graduation : 0) |
                    (showcardinals_->isChecked() ? horizon_cardinalpoints : 0) |
                    (showpanorama_->isChecked() ? horizon_panorama : 0);
  if (!panoramabefore && (horizon_options & horizon_panorama)) reloadhorizonpanorama();
  removefile(userpanorama(".orig"));
  finish();
}

void THorizonWindow::cancel() {
  if (closing_) return;
  panel_->points = horizonpoints;
  horizonpanoramasource = rememberedsource_;
  // The picture as it was when the editor opened: the user's own again, or none (the installed one shows).
  const std::string orig = userpanorama(".orig");
  if (exists(orig)) {
    removefile(userpanorama());
    renamefile(orig, userpanorama());
  } else if (!userpanorama_) {
    removefile(userpanorama());
  }
  reloadhorizonpanorama();
  buildhorizonprofile();
  finish();
}

void THorizonWindow::finish() {
  closing_ = true;
  redrawchart();
  chartwindow().focus();
  close();
}

void THorizonWindow::closeEvent(QCloseEvent* event) {
  // The close box is Cancel.
  if (!closing_) cancel();
  event->accept();
}

void THorizonWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

void showhorizoneditor(QWidget* chart) {
  if (editor) {
    editor->raise();
    editor->activateWindow();
    return;
  }
  editor = new THorizonWindow(chart);
  editor->show();
}

THorizonWindow* horizoneditor() { return editor; }
