// The lunar and solar eclipse circumstances dialogs.
#include "eclipses/windows/circumstancesdialogs.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTextOption>

#include <algorithm>

#include "core/base/timescales.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "eclipses/earthmap.h"
#include "eclipses/windows/mapwindows.h"
#include "platform/platform.h"
#include "widgets/bitmaps.h"
#include "widgets/toolbar.h"

namespace {

QString qtext(const std::string& cp1252) { return QString::fromStdString(platform::cp1252toutf8(cp1252)); }

// Sizes of the dialogs' parts, in pixels (the dialog units of the layout at the usual 1.5 x 1.625 pixels).
constexpr QSize textsize(270, 150);     // 180 x 92
constexpr QSize diagramsize(264, 150);  // 176 x 92
constexpr QSize mapsize(600, 296);      // 400 x 182

constexpr int idprint = 603;

// The circumstances text: lines "label<TAB>value", the values in one column. The tab stop lies past the widest
// label, whatever the font (the texts pad some labels with blanks for a narrower font).
class TTabbedText : public QLabel {
 public:
  explicit TTabbedText(QWidget* parent) : QLabel(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString& line : text().split(QLatin1Char('\n'))) {
      const qsizetype tab = line.indexOf(QLatin1Char('\t'));
      if (tab >= 0) widest = std::max(widest, metrics.horizontalAdvance(line.left(tab)));
    }
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(widest + 2 * metrics.horizontalAdvance(QLatin1Char(' ')));
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(QRectF(contentsRect()), text(), option);
  }
};

// The text control 801, with the initial text of the templates.
void textcontrol(QLabel* label) {
  label->setText(QStringLiteral("Eclisse totale\nP1\nU1\nU2\nmax\nU3\nU4\nP4"));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setMinimumSize(textsize);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

// The observer onto the Earth's surface at a place of the map (observer_longitude east negative).
void moveobserver(const Tmapplace& place) {
  observer_body = bodyearth;
  observer_height = 0;
  observer_absolute = 0;
  observer_latitude = place.latitude;
  observer_longitude = place.longitude();
}

// The chart follows the new place and time.
void chartfollows() {
  site_changed = 1;
  chartchanged();
}

// The magnifier icons of the zoom buttons (the toolbar's zoom pictures).
QIcon zoomicon(int id, int toolbarpicture) {
  registertoolbarglyphs();
  if (!hasbitmap(id)) registerbitmap(id, [toolbarpicture] { return loadglyph(toolbarpicture, Tglyphface::plain); });
  // The glyph's background (the colour of its top-left pixel) shows the button's face.
  QImage picture = loadbitmaporblank(id, QSize(16, 16)).convertToFormat(QImage::Format_ARGB32);
  const QRgb background = picture.pixel(0, 0);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) == background) picture.setPixel(x, y, qRgba(0, 0, 0, 0));
  return QIcon(QPixmap::fromImage(picture));
}

}  // namespace

// ---- Lunar eclipses ------------------------------------------------------------------------------------------------

TMoonEclipseCircumstancesDialog::TMoonEclipseCircumstancesDialog(QWidget* parent, Teclipsehost& host,
                                                                 TMoonEclipse* record)
    : THelpDialog(parent, 4077), host_(host), record_(record) {
  setWindowTitle(QStringLiteral("Eclisse di Luna"));
  // Contacts and positions into the record (kept there), then the windows' vectors.
  const Tlunarmapdata data = lunarmapdata(*record_);
  row();
  textcontrol(addcontrol(801, new TTabbedText(this)));
  path_ = addcontrol(803, new TMoonUmbraPathWindow(this, host_, data));
  path_->setFixedSize(diagramsize);
  end();
  map_ = addcontrol(802, new TMoonMapWindow(this, host_, data));
  map_->setMinimumSize(mapsize);
  map_->SetupWindow();
  row();
  stretch();
  addbutton(idprint, QStringLiteral("Stampa..."));
  addbutton(idok, QStringLiteral("Chiudi"))->setDefault(true);
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
  oncommand(idprint, [this] { map_->printmap(this, windowTitle()); });
  connect(map_, &TEarthMapWindow::pressed, this, [this](int x, int y) { EvMapClick(static_cast<std::uint32_t>(x), y, true); });
  connect(map_, &TEarthMapWindow::dragged, this, [this](int x, int y) { EvMapClick(static_cast<std::uint32_t>(x), y, false); });
}

void TMoonEclipseCircumstancesDialog::setupwindow() {
  settext(801, qtext(lunarcircumstancestext(*record_)));
  ready_ = true;
}

void TMoonEclipseCircumstancesDialog::EvMapClick(std::uint32_t x256, int y256, bool press) {
  if (!ready_) return;
  if (press) host_.undosnapshot();
  const QSize size = map_->mapsize();
  moveobserver(mapplaceofclick(x256, y256, size.width(), size.height()));
  currentjd = record_->jd;
  chartfollows();
}

// ---- Solar eclipses --------------------------------------------------------------------------------------------------

TSolarEclipseCircumstancesDialog::TSolarEclipseCircumstancesDialog(QWidget* parent, Teclipsehost& host,
                                                                   TSolarEclipse* record)
    : THelpDialog(parent, 4081), host_(host), record_(record) {
  setWindowTitle(QStringLiteral("Eclisse di Sole"));
  row();
  textcontrol(addcontrol(801, new TTabbedText(this)));
  local_ = addcontrol(803, new TSolarUmbraPathWindow(this, host_, record_, &cache_));
  local_->setFixedSize(diagramsize);
  column();
  QPushButton* zoomin = addbutton(601, QString());
  QPushButton* zoomout = addbutton(602, QString());
  zoomin->setIcon(zoomicon(4030, 2030));
  zoomout->setIcon(zoomicon(4031, 2031));
  for (QPushButton* b : {zoomin, zoomout}) b->setFixedSize(27, 29);  // 18 x 18
  stretch();
  end();
  end();
  map_ = addcontrol(802, new TSolarMapWindow(this, host_, *record_));
  map_->setMinimumSize(mapsize);
  map_->SetupWindow();
  row();
  stretch();
  addbutton(idprint, QStringLiteral("Stampa..."));
  addbutton(idok, QStringLiteral("Chiudi"))->setDefault(true);
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
  oncommand(601, [this] { CmZoomIn(); });
  oncommand(602, [this] { CmZoomOut(); });
  oncommand(idprint, [this] { map_->printmap(this, windowTitle()); });
  connect(map_, &TEarthMapWindow::pressed, this, [this](int x, int y) { EvMapClick(static_cast<std::uint32_t>(x), y, true); });
  connect(map_, &TEarthMapWindow::dragged, this, [this](int x, int y) { EvMapClick(static_cast<std::uint32_t>(x), y, false); });
}

void TSolarEclipseCircumstancesDialog::setupwindow() {
  writetext();
  ready_ = true;
}

void TSolarEclipseCircumstancesDialog::writetext() {
  const Tlocalcircumstances& local = cache_.at(*record_, eclipsesitevector());
  settext(801, qtext(solarglobaltext(*record_) + solarlocaltext(local)));
}

void TSolarEclipseCircumstancesDialog::EvMapClick(std::uint32_t x256, int y256, bool press) {
  if (!ready_) return;
  if (press) host_.undosnapshot();
  const QSize size = map_->mapsize();
  moveobserver(mapplaceofclick(x256, y256, size.width(), size.height()));
  // One search of the local circumstances at the observer's new place serves the clock, the text and the view.
  currentjd = cache_.at(*record_, eclipsesitevector()).time;
  chartfollows();
  writetext();
  local_->repaint();
}

void TSolarEclipseCircumstancesDialog::CmZoomIn() {
  zoom_ = std::min(zoom_ + 1, earthmaplevels - 1);
  map_->SetMapImage(zoom_);
}

void TSolarEclipseCircumstancesDialog::CmZoomOut() {
  zoom_ = std::max(zoom_ - 1, 0);
  map_->SetMapImage(zoom_);
}
