// The lunar and solar eclipse circumstances dialogs.
#include "eclipses/windows/circumstancesdialogs.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTextOption>

#include <algorithm>

#include "chart/view/commandids.h"
#include "core/base/timescales.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "eclipses/earthmap.h"
#include "eclipses/windows/mapwindows.h"
#include "platform/platform.h"
#include "settings/sites.h"
#include "widgets/toolbar.h"

namespace {

QString qtext(const std::string& cp1252) { return QString::fromStdString(platform::cp1252toutf8(cp1252)); }

// Sizes of the dialogs' parts, in pixels (the dialog units of the layout at the usual 1.5 x 1.625 pixels).
constexpr QSize textsize(270, 150);     // 180 x 92
constexpr QSize diagramsize(264, 150);  // 176 x 92
constexpr QSize mapsize(600, 296);      // 400 x 182

// The controls' ids (their names for tests and help pages).
enum : int {
  idtext = 801,
  idmap = 802,
  iddiagram = 803,
  idzoomin = 601,
  idzoomout = 602,
  idprint = 603,
};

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

// The circumstances text, with the initial text of the templates.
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
  // A place clicked on the map is the user's own, as one typed in the location dialog.
  makesiteuserdefined();
}

// The chart follows the new place and time.
void chartfollows() {
  site_changed = 1;
  chartchanged();
}

// The magnifier icons of the zoom buttons: the toolbar's pictures of the zoom commands.
QIcon zoomicon(Tcommand command) {
  registertoolbarglyphs();
  QImage picture = loadglyph(static_cast<int>(command), Tglyphface::plain).convertToFormat(QImage::Format_ARGB32);
  if (picture.isNull()) {
    picture = QImage(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
  }
  // The glyph's background (the colour of its top-left pixel) shows the button's face.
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
  text_ = addcontrol(idtext, new TTabbedText(this));
  textcontrol(text_);
  path_ = addcontrol(iddiagram, new TMoonUmbraPathWindow(this, host_, data));
  path_->setFixedSize(diagramsize);
  end();
  map_ = addcontrol(idmap, new TMoonMapWindow(this, host_, data));
  map_->setMinimumSize(mapsize);
  map_->SetupWindow();
  row();
  stretch();
  QPushButton* print = addbutton(idprint, QStringLiteral("Stampa..."));
  addbutton(idok, QStringLiteral("Chiudi"))->setDefault(true);
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
  oncommand(print, [this] { map_->printmap(this, windowTitle()); });
  connect(map_, &TEarthMapWindow::pressed, this, [this](int x, int y) { EvMapClick(static_cast<std::uint32_t>(x), y, true); });
  connect(map_, &TEarthMapWindow::dragged, this, [this](int x, int y) { EvMapClick(static_cast<std::uint32_t>(x), y, false); });
}

void TMoonEclipseCircumstancesDialog::setupwindow() {
  text_->setText(qtext(lunarcircumstancestext(*record_)));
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
  text_ = addcontrol(idtext, new TTabbedText(this));
  textcontrol(text_);
  local_ = addcontrol(iddiagram, new TSolarUmbraPathWindow(this, host_, record_, &cache_));
  local_->setFixedSize(diagramsize);
  column();
  QPushButton* zoomin = addbutton(idzoomin, QString());
  QPushButton* zoomout = addbutton(idzoomout, QString());
  zoomin->setIcon(zoomicon(Tcommand::zoomin));
  zoomout->setIcon(zoomicon(Tcommand::zoomout));
  for (QPushButton* b : {zoomin, zoomout}) b->setFixedSize(27, 29);  // 18 x 18
  stretch();
  end();
  end();
  map_ = addcontrol(idmap, new TSolarMapWindow(this, host_, *record_));
  map_->setMinimumSize(mapsize);
  map_->SetupWindow();
  row();
  stretch();
  QPushButton* print = addbutton(idprint, QStringLiteral("Stampa..."));
  addbutton(idok, QStringLiteral("Chiudi"))->setDefault(true);
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
  oncommand(zoomin, [this] { CmZoomIn(); });
  oncommand(zoomout, [this] { CmZoomOut(); });
  oncommand(print, [this] { map_->printmap(this, windowTitle()); });
  connect(map_, &TEarthMapWindow::pressed, this, [this](int x, int y) { EvMapClick(static_cast<std::uint32_t>(x), y, true); });
  connect(map_, &TEarthMapWindow::dragged, this, [this](int x, int y) { EvMapClick(static_cast<std::uint32_t>(x), y, false); });
}

void TSolarEclipseCircumstancesDialog::setupwindow() {
  writetext();
  ready_ = true;
}

void TSolarEclipseCircumstancesDialog::writetext() {
  const Tlocalcircumstances& local = cache_.at(*record_, eclipsesitevector());
  text_->setText(qtext(solarglobaltext(*record_) + solarlocaltext(local)));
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
