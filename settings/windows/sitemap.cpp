// The site world map (see settings/windows/sitemap.h).
#include "settings/windows/sitemap.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "settings/location.h"
#include "settings/windows/locationdialog.h"
#include "widgets/bitmaps.h"
#include "widgets/uitext.h"

namespace {
constexpr int kDotRadius = 3;
constexpr QSize kMapSize{600, 450};
constexpr QSize kMapMinimum{400, 300};

QPointer<TLocationMap>& themap() {
  static QPointer<TLocationMap> map;
  return map;
}
}  // namespace

// ---- TLocMap --------------------------------------------------------------------------------------------------

TLocMap::TLocMap(QWidget* parent, TLocationDialog* owner) : TJPGWindow(parent), dialog(owner) {
  LoadImage("dati\\earth_3.jpg");
}

bool TLocMap::dotposition(double& x, double& y) const {
  if (!haspicture() || !dialog) return false;
  double latitude = 0, longitude = 0, height = 0;
  int body = 3;
  bool absolute = false, centre = false;
  dialog->shownposition(latitude, longitude, height, body, absolute, centre);
  mappoint(latitude, longitude, picture().width(), picture().height(), x, y);
  return true;
}

void TLocMap::refresh() {
  double x = 0, y = 0;
  if (!dotposition(x, y)) return;
  const double scale = static_cast<double>(zoom()) / picturezoomunit;
  const double sx = x * scale - horizontalScrollBar()->value(), sy = y * scale - verticalScrollBar()->value();
  const QSize view = viewport()->size();
  if (sx >= 0 && sy >= 0 && sx < view.width() && sy < view.height()) return;
  horizontalScrollBar()->setValue(std::max(0, static_cast<int>(x * scale - view.width() / 2)));
  verticalScrollBar()->setValue(std::max(0, static_cast<int>(y * scale - view.height() / 2)));
  viewport()->update();
}

void TLocMap::paintEvent(QPaintEvent* event) {
  TJPGWindow::paintEvent(event);
  double x = 0, y = 0;
  if (!dotposition(x, y)) return;
  const double scale = static_cast<double>(zoom()) / picturezoomunit;
  const int cx = static_cast<int>(x * scale) - horizontalScrollBar()->value();
  const int cy = static_cast<int>(y * scale) - verticalScrollBar()->value();
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QColor red = nightmodeon() ? QColor(192, 0, 0) : QColor(255, 0, 0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(red);
  painter.drawEllipse(QRect(cx - kDotRadius, cy - kDotRadius, 2 * kDotRadius, 2 * kDotRadius));
}

// ---- TLocationMap ----------------------------------------------------------------------------------------------

TLocationMap::TLocationMap(TLocationDialog* owner) : QWidget(owner, Qt::Window), dialog(owner) {
  setWindowTitle(uitext(ui::sitemapcaption));
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(5, 40, 5, 5);
  map = new TLocMap(this, owner);
  map->setObjectName(QStringLiteral("locmap"));
  map->setnightvision(nightmodeon());
  box->addWidget(map);
  connect(map, &TJPGWindow::pressed, this, &TLocationMap::clicked);
  connect(map, &TJPGWindow::dragged, this, &TLocationMap::clicked);
}

void TLocationMap::clicked(int x256, int y256) {
  if (!dialog || !map->haspicture()) return;
  double latitude = 0, longitude = 0;
  mapposition(x256, y256, map->picture().width(), map->picture().height(), latitude, longitude);
  dialog->setposition(latitude, longitude, 0, 3, false, false);
  map->viewport()->update();
  update();
}

void TLocationMap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().button());
  painter.setPen(Qt::black);
  painter.drawText(QPoint(100, 20), uitext(ui::sitemapclick));
}

void TLocationMap::closeEvent(QCloseEvent* event) {
  // The close box hides the map; the dialog takes the focus back.
  event->ignore();
  hide();
  if (dialog) dialog->activateWindow();
}

void TLocationMap::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hide();
    if (dialog) dialog->activateWindow();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- The one map --------------------------------------------------------------------------------------------------

TLocationMap* locationmap() { return themap().data(); }

void openlocationmap(TLocationDialog* dialog) {
  closelocationmap();
  auto* map = new TLocationMap(dialog);
  themap() = map;
  // Beside the dialog, on the desktop, at least 400 x 300.
  const QRect frame = dialog->frameGeometry();
  QRect r(QPoint(frame.right() + 1, frame.top()), kMapSize);
  QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect desk = screen->availableGeometry();
    r.setRight(std::min(r.right(), desk.right()));
    r.setBottom(std::min(r.bottom(), desk.bottom()));
    if (r.width() < kMapMinimum.width()) r.moveLeft(desk.right() + 1 - kMapMinimum.width()), r.setWidth(kMapMinimum.width());
    if (r.height() < kMapMinimum.height()) r.moveTop(desk.bottom() + 1 - kMapMinimum.height()), r.setHeight(kMapMinimum.height());
  }
  map->setGeometry(r);
  map->show();
  map->activateWindow();
  map->picture()->setFocus();
}

void closelocationmap() {
  if (TLocationMap* map = themap().data()) {
    map->hide();
    delete map;
  }
  themap() = nullptr;
}

void refreshlocationmap() {
  if (TLocationMap* map = themap().data(); map && map->isVisible()) map->picture()->refresh();
}

void repaintlocationmap() {
  if (TLocationMap* map = themap().data(); map && map->isVisible()) {
    map->picture()->viewport()->update();
    map->update();
  }
}
