// The overview, the legend and the about box (see settings/windows/skywindows.h).
#include "settings/windows/skywindows.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

#include "chart/view/camera.h"
#include "chart/view/colours.h"
#include "core/base/frames.h"
#include "core/solarsystem/observer.h"
#include "core/base/uistrings.h"
#include "settings/windows/skyimages.h"
#include "widgets/bitmaps.h"
#include "widgets/chartwindow.h"
#include "widgets/uitext.h"
#include "sky/sectors.h"

TYouAreHere* skyoverview = nullptr;
TLegenda* legendwindow = nullptr;

namespace {

// A picture of the program, or a plain dark one of that size when it cannot be drawn.
QImage orblank(const Tskypicture& picture, int width, int height) {
  QImage image = toqimage(picture);
  if (image.isNull()) {
    image = QImage(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
  }
  return image;
}

T3dvector viewdirectionj2000() {
  const T3dvector forward(skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]);
  return j2000matrix * forward;
}

}  // namespace

const QImage& overviewimage(bool night) {
  static QImage made[2];
  QImage& image = made[night ? 1 : 0];
  if (image.isNull()) image = orblank(overviewmap(night), overviewwidth, overviewheight);
  return image;
}

// ---- The overview ----

TYouAreHere::TYouAreHere(QWidget* parent) : THelpDialog(parent, 4007) {
  setWindowTitle(QStringLiteral("Posizione in cielo"));
  setModal(false);
  setFixedSize(overviewwidth, overviewheight);
  setMouseTracking(false);
}

void TYouAreHere::markpoint(double& x, double& y) const {
  overviewpoint(viewdirectionj2000(), width(), height(), x, y);
}

void TYouAreHere::turnto(int x, int y) {
  double ra = 0, dec = 0;
  if (!overviewradec(x, y, width(), height(), ra, dec)) return;
  chartwindow().centrej2000(ra, dec);
  chartwindow().invalidate();
  update();
}

void TYouAreHere::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  QPainter p(this);
  const bool night = nightmodeon();
  p.drawImage(0, 0, overviewimage(night));
  double x = 0, y = 0;
  markpoint(x, y);
  const QColor red(255, 0, 0);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(red);
  const QPointF c(x, y);
  if (night) {
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(x - 3, y - 3, 6, 6));
    p.drawRect(QRectF(x - 4, y - 4, 8, 8));
  } else {
    p.setBrush(red);
    p.drawEllipse(QRectF(x - 2, y - 2, 4, 4));
  }
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 10, 10);
}

void TYouAreHere::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) turnto(event->position().toPoint().x(), event->position().toPoint().y());
}

void TYouAreHere::mouseMoveEvent(QMouseEvent* event) {
  // A drag, or a move with Shift or Ctrl held.
  if (event->buttons() != Qt::NoButton || (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
    turnto(event->position().toPoint().x(), event->position().toPoint().y());
}

void TYouAreHere::closeEvent(QCloseEvent* event) {
  shown = 0;
  chartwindow().overviewclosed();
  event->accept();
}

void TYouAreHere::reject() {
  // Esc closes it as the close box does.
  close();
}

void openskyoverview(QWidget* parent) {
  if (!skyoverview) skyoverview = new TYouAreHere(parent);
  skyoverview->shown = 1;
  skyoverview->show();
  skyoverview->raise();
}

void closeskyoverview() {
  if (!skyoverview) return;
  skyoverview->shown = 0;
  skyoverview->hide();
}

// ---- The legend ----

TLegenda::TLegenda(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle(uitext(ui::legendcaption));
  setProperty("contextid", 2804);  // F1 opens the page of the menu item "Legenda" (command 2804)
  // The picture's width, or more when a name or the title needs it.
  int width = legendwidth;
  const QFontMetrics names(legendfont(font()));
  for (const Tlegendrow& row : legendrows())
    width = std::max(width, legendtextx + names.horizontalAdvance(uitext(row.text)) + 4);
  QFont bold = font();
  bold.setBold(true);
  width = std::max(width, QFontMetrics(bold).horizontalAdvance(windowTitle()) + titlebarextra);
  setFixedSize(width, legendheight);
  move(0, 38);
}

QFont TLegenda::legendfont(QFont font) {
  font.setPixelSize(9);
  return font;
}

void TLegenda::paintEvent(QPaintEvent*) {
  const bool night = nightmodeon();
  QPainter p(this);
  const QImage image = orblank(legendwithstars(night, star_limit_mag, steps), legendwidth, legendheight);
  p.fillRect(rect(), Qt::black);  // the picture's background, where the window is wider
  p.drawImage(0, 0, image);
  const QColor ink = night ? QColor(255, 0, 0) : QColor(0, 255, 0);
  p.setFont(legendfont(p.font()));
  p.setPen(ink);
  for (const Tlegendrow& row : legendrows()) p.drawText(legendtextx, row.y + 4, uitext(row.text));
  p.drawText(8, legendheadingy, uitext(ui::legendstars));
  for (const Tlegendstar& step : steps) p.drawText(step.x + step.extent + 5, step.y + 5, QString::number(step.magnitude));
}

void TLegenda::closeEvent(QCloseEvent* event) {
  shown = 0;
  event->accept();
}

bool TLegenda::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void TLegenda::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void openlegenda(QWidget* parent) {
  if (!legendwindow) legendwindow = new TLegenda(parent);
  legendwindow->shown = 1;
  legendwindow->show();
  legendwindow->raise();
  legendwindow->activateWindow();
}

void closelegenda() {
  if (!legendwindow) return;
  legendwindow->shown = 0;
  legendwindow->hide();
}

bool legendshown() { return legendwindow && legendwindow->shown; }

void refreshskywindows() {
  if (skyoverview && skyoverview->shown) skyoverview->update();
  if (legendwindow && legendwindow->shown) legendwindow->update();
}

// ---- The about box ----

TAboutDialog::TAboutDialog(QWidget* parent, const std::string& versiontext)
    : THelpDialog(parent, 100), version(fromcp1252(versiontext)), credits(uitext(ui::aboutcredits)) {
  setWindowTitle(QStringLiteral("Informazioni su Quilmar"));
  picture = orblank(aboutpicture(), aboutwidth, aboutheight);
  stretch();
  row();
  stretch();
  addbutton(idok, QStringLiteral("Chiudi"));
  end();
  setFixedSize(aboutwidth, aboutheight);
}

void TAboutDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, picture);
  p.setPen(QColor(235, 235, 245));
  QFont font = p.font();
  font.setPixelSize(15);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRect(14, 10, aboutwidth - 28, 44), Qt::AlignLeft | Qt::TextWordWrap, version);
  font.setPixelSize(10);
  font.setBold(false);
  p.setFont(font);
  p.fillRect(QRect(8, 54, aboutwidth - 16, 198), QColor(0, 0, 0, 120));
  p.setPen(QColor(205, 210, 225));
  p.drawText(QRect(14, 58, aboutwidth - 28, 190), Qt::AlignLeft | Qt::TextWordWrap, credits);
}

int runaboutdialog(QWidget* parent, const std::string& version) {
  TAboutDialog dialog(parent, version);
  return dialog.Execute();
}
