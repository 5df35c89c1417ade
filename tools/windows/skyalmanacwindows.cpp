// The almanac windows of the sky's day and year.
#include "tools/windows/skyalmanacwindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "chart/view/camera.h"
#include "core/base/datafiles.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/observer.h"
#include "widgets/bitmaps.h"
#include "widgets/uitext.h"
#include "widgets/windowservices.h"

namespace {

constexpr double pi = std::numbers::pi;

// Top-level windows shown over the whole screen, also where no window manager maximises them.
void showmaximised(QWidget* window, QWidget* parent) {
  if (QScreen* screen = parent ? parent->screen() : window->screen()) window->setGeometry(screen->availableGeometry());
  window->showMaximized();
}

void bringforward(QWidget* window) {
  window->activateWindow();
  window->raise();
}

void focustoparent(QWidget* window) {
  if (QWidget* p = window->parentWidget()) p->activateWindow();
}

}  // namespace

// ---- Altitude graph ------------------------------------------------------------------------------------------

namespace {

constexpr int graphwidth = 640, graphheight = 350;

// The graph's place in the dialog: its layout scaled to the widget.
class TAltitudeGraph final : public QWidget {
 public:
  TAltitudeGraph(QWidget* parent, const TAltezze& owner) : QWidget(parent), owner_(owner) {
    setMinimumSize(graphwidth, graphheight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Off screen first, then copied in one piece.
    QImage image = owner_.rendergraph(size());
    QPainter(this).drawImage(0, 0, image);
  }

 private:
  const TAltezze& owner_;
};

int altitudey(double a) { return static_cast<int>(329 - 288 * a * 0.6366197723675814); }

}  // namespace

TAltezze::TAltezze(QWidget* parent) : THelpDialog(parent, 4004) {
  setWindowTitle(uitext(ui::altitudes_caption));
  setModal(false);
  graph_ = addcontrol(id_graph, new TAltitudeGraph(this, *this));
  row();
  addbutton(id_previousday, uitext(ui::altitudes_buttons));
  addbutton(id_nextday, uitext(ui::altitudes_buttons + 1));
  stretch();
  addbutton(id_earlier, uitext(ui::altitudes_buttons + 2));
  addbutton(id_later, uitext(ui::altitudes_buttons + 3));
  stretch();
  addbutton(idcancel, uitext(ui::altitudes_close));
  end();
  setProperty("contextid", 1204);
  resetaltitudes(tables_);
}

void TAltezze::restart() {
  resetaltitudes(tables_);
  calcaltitudes(tables_, currentjd, 0, viewdirection);
  setWindowTitle(uitext(ui::altitudes_paintcaption));
  if (graph_) graph_->update();
}

void TAltezze::command(int id) {
  switch (id) {
    case id_previousday: stepaltitudedays(tables_, -1, viewdirection); break;
    case id_nextday: stepaltitudedays(tables_, 1, viewdirection); break;
    case id_earlier: stepaltitudehour(tables_, -1, viewdirection); break;
    case id_later: stepaltitudehour(tables_, 1, viewdirection); break;
    case idcancel: focustoparent(this); THelpDialog::command(id); return;
    default: THelpDialog::command(id); return;
  }
  graph_->update();
}

QImage TAltezze::rendergraph(QSize size) const {
  QImage image(size, QImage::Format_RGB32);
  image.fill(palette().color(QPalette::Button));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const double s = std::min(size.width() / double(graphwidth), size.height() / double(graphheight));
  painter.translate((size.width() - graphwidth * s) / 2, 0);
  painter.scale(s, s);
  drawgraph(painter);
  return image;
}

void TAltezze::drawgraph(QPainter& p) const {
  const Taltitudetables& t = tables_;
  const bool night = nightmodeon();
  const QColor suncolour = night ? QColor(255, 0, 0) : QColor(255, 255, 0);
  const QColor moonpen = night ? QColor(64, 0, 0) : QColor(32, 32, 32);
  const QColor moonfill = night ? QColor(96, 0, 0) : QColor(48, 48, 48);
  const QColor centrecolour = night ? QColor(128, 0, 0) : QColor(0, 128, 0);
  const QColor centreoutline = night ? QColor(255, 0, 0) : QColor(255, 255, 0);
  const QColor gridcolour = night ? QColor(80, 0, 0) : QColor(56, 56, 56);
  const QColor backgrounds[4] = {night ? QColor(48, 0, 0) : QColor(0, 0, 64), night ? QColor(88, 0, 0) : QColor(48, 48, 92),
                                 night ? QColor(128, 0, 0) : QColor(96, 96, 128),
                                 night ? QColor(176, 0, 0) : QColor(192, 192, 64)};
  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  const QColor text = palette().color(QPalette::ButtonText);
  auto marker = [&p](int x, int y, const QColor& outline, const QColor& fill) {
    p.setPen(QPen(outline, 1));
    p.setBrush(fill);
    p.drawEllipse(QRect(x - 3, y - 3, 6, 6));
  };
  // Legend.
  const QColor markerfills[3] = {suncolour, moonfill, centrecolour};
  const QColor markerlines[3] = {Qt::black, Qt::black, centreoutline};
  for (int k = 0; k < 3; ++k) {
    marker(40 + 60 * k, 15, markerlines[k], markerfills[k]);
    p.setPen(text);
    p.drawText(50 + 60 * k, 20, uitext(ui::altitudes_legend + k));
  }
  const QRect plot(30, 41, 576, 288);
  // Background by categories, clipped to the plot.
  p.setClipRect(plot);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < altitudesamples - 1; ++i)
    p.fillRect(QRect(30 + 2 * i, 41, 3, 288), backgrounds[altitudebackground(t.sunaltitude[i], t.moonaltitude[i])]);
  p.setClipping(false);
  // Hour grid and labels.
  const QFontMetrics metrics(font);
  for (int m = 0; m <= 48; ++m) {
    const int i = 6 * m;
    if (t.hourlabel[i] < 0) continue;
    const int x = 30 + 12 * m;
    p.setPen(QPen(gridcolour, 1));
    p.drawLine(x, 41, x, 329);
    p.setPen(text);
    const QString hour = QString::number(t.hourlabel[i]);
    p.drawText(x - metrics.horizontalAdvance(hour) / 2, 332 + metrics.ascent(), hour);
    if (t.hourlabel[i] == 12 && t.datelabel[i] >= 0) {
      const int d = t.datelabel[i];
      const int year = d >> 16, month = (d >> 8) & 0xFF, day = d & 0xFF;
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "- %d/%s/%d -", day,
                    uistring(ui::monthabbreviations + std::clamp(month - 1, 0, 11)), year);
      const QString date = fromcp1252(buffer);
      p.drawText(x - metrics.horizontalAdvance(date) / 2, 38 - metrics.descent(), date);
    }
  }
  // Altitude grid.
  for (int k = 0; k <= 9; ++k) {
    const int y = 41 + 32 * k;
    p.setPen(QPen(gridcolour, 1));
    p.drawLine(30, y, 606, y);
    p.setPen(text);
    const QString label = QString::number(90 - 10 * k) + QChar(0xB0);
    p.drawText(26 - metrics.horizontalAdvance(label), y + 4, label);
  }
  // Curves and markers.
  p.setClipRect(plot);
  const double* curves[3] = {t.moonaltitude, t.sunaltitude, t.centrealtitude};
  const QColor pens[3] = {moonpen, suncolour, centrecolour};
  p.setBrush(Qt::NoBrush);
  for (int k = 0; k < 3; ++k) {
    QPolygon line(altitudesamples);
    for (int i = 0; i < altitudesamples; ++i) line[i] = QPoint(30 + 2 * i, altitudey(curves[k][i]));
    p.setPen(QPen(pens[k], 1));
    p.drawPolyline(line);
  }
  const QColor fills[3] = {moonfill, suncolour, centrecolour};
  const QColor outlines[3] = {Qt::black, Qt::black, centreoutline};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < altitudesamples; i += 6) marker(30 + 2 * i, altitudey(curves[k][i]), outlines[k], fills[k]);
  p.setClipping(false);
}

namespace {
QPointer<TAltezze> altezze;
}

TAltezze* openaltezze(QWidget* parent) {
  if (!altezze) altezze = new TAltezze(parent);
  if (altezze->isVisible()) {
    bringforward(altezze);
    return altezze;
  }
  altezze->restart();
  altezze->Create();
  return altezze;
}

// ---- Inner planets -------------------------------------------------------------------------------------------

TInterni::TInterni(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(uitext(ui::innerplanets_title));
  setProperty("contextid", 20001);
}

QImage TInterni::render(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  drawview(painter, size);
  return image;
}

void TInterni::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawview(painter, size());
  setWindowTitle(formatuitext(ui::innerplanets_caption, table_.tabledate.year));
}

void TInterni::drawview(QPainter& p, QSize size) {
  if (!innertablecurrent(table_, options, currentjd)) {
    // The busy cursor while the year is computed, and the usual one again afterwards.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    computeinnertable(table_, options, currentjd);
    QApplication::restoreOverrideCursor();
  }
  const int W = size.width(), H = size.height();
  // The sky: from (80, 80, 175) at the top towards (179, 179, 76) at the bottom.
  for (int i = 0; i < H; ++i) {
    const int v = i * 100 / std::max(H, 1) + 80;
    p.fillRect(0, i, W, 1, QColor(v, v, 255 - v));
  }
  const int x0 = W / 2, y0 = H - 20;
  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  const QFontMetrics metrics(font);
  const QColor colours[4] = {QColor(255, 255, 0), QColor(0, 255, 0), QColor(255, 255, 255), QColor(0, 0, 255)};
  auto shown = [this](int series) {
    const bool planet = series < 2 ? options.showmercury : options.showvenus;
    const bool event = series % 2 == 0 ? options.showdawn : options.showdusk;
    return planet && event;
  };
  const int n = table_.days;
  std::vector<int> labelday, labelmonth;
  innerdatelabels(table_, options.datemarks, labelday, labelmonth);
  auto labeltext = [&](int m) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d %s", labelday[m], uistring(ui::monthabbreviations + (labelmonth[m] - 1)));
    return fromcp1252(buffer);
  };
  // The scale in pixels per unit of the table: the window's width less 10 pixels, or twice its height less 20
  // when that is smaller, made smaller still where a shown track's dots or date labels would run past an edge
  // (Venus far from the Sun in a window wider than high), so that the whole of every track stays in view.
  double s = std::min(W - 10, 2 * H - 20);
  constexpr int margin = 6;  // pixels kept between a dot and the window's edge
  auto fit = [&s](double room, double extent) {
    if (extent > 0) s = std::min(s, std::max(room, 0.0) / extent);
  };
  for (int series = 0; series < 4; ++series) {
    if (!shown(series)) continue;
    for (int d = 0; d < n; ++d) {
      const double u = table_.eventtable[series][d][0], w = table_.eventtable[series][d][1];
      const int label = d < n - 1 && labelday[d] ? metrics.horizontalAdvance(labeltext(d)) : 0;
      fit(x0 - margin, -u);                 // the dot inside the left edge
      fit(W - margin - x0 - label, u);      // the dot and its label, which runs to the right, inside the right edge
      fit(y0 - margin - (label ? 20 + metrics.ascent() : 0), w);  // the dot, its tick and label below the top
    }
  }
  auto point = [&](const float (&v)[2]) { return QPoint(static_cast<int>(x0 + s * v[0]), static_cast<int>(y0 - s * v[1])); };
  // Altitude grid every 5 degrees.
  const double step = s * 0.061086523819801536;
  for (int k = 1; k <= 18 && step > 0; ++k) {
    const int y = static_cast<int>(y0 - k * step);
    if (y <= 0) break;
    p.setPen(QColor(80, 80, 80));
    p.drawLine(0, y, W - 10, y);
    p.setPen(Qt::black);
    const QString label = QString::number(5 * k) + QChar(0xB0);
    p.drawText(W - 10 - metrics.horizontalAdvance(label), y - metrics.descent(), label);
  }
  for (int series = 0; series < 4; ++series) {
    if (!shown(series)) continue;
    p.setPen(colours[series]);
    p.setBrush(colours[series]);
    for (int d = 0; d < n; ++d) p.drawEllipse(QRect(point(table_.eventtable[series][d]) - QPoint(2, 2), QSize(4, 4)));
  }
  // Tracks and date labels.
  for (int m = 1; m < n; ++m)
    for (int series = 0; series < 4; ++series) {
      if (!shown(series)) continue;
      const QPoint a = point(table_.eventtable[series][m - 1]), b = point(table_.eventtable[series][m]);
      p.setPen(colours[series]);
      p.drawLine(a, b);
      if (labelday[m - 1]) {
        p.drawLine(a.x(), a.y() - 5, a.x(), a.y() - 20);
        p.setPen(Qt::black);
        p.drawText(a.x(), a.y() - 20, labeltext(m - 1));
      }
    }
  // The Sun's disc, half hidden by the ground.
  const int r = static_cast<int>(s * 0.003272492347489368);
  p.setPen(Qt::black);
  p.setBrush(QColor(255, 255, 0));
  p.drawEllipse(QPoint(x0, y0), r, r);
  p.drawLine(0, y0, W, y0);
  p.setBrush(QColor(0, 255, 0));
  p.drawRect(0, y0, W, H - y0);
  // Legend and scale.
  const int rows[4] = {12, 52, 32, 72};  // Mercury at sunrise, Mercury at sunset, Venus at sunrise, at sunset
  const int texts[4] = {0, 2, 1, 3};
  for (int series = 0; series < 4; ++series) {
    if (!shown(series)) continue;
    const int y = rows[series];
    p.setPen(colours[series]);
    p.setBrush(colours[series]);
    p.drawEllipse(QRect(8, y - 2, 4, 4));
    p.drawEllipse(QRect(22, y - 2, 4, 4));
    p.drawLine(10, y, 24, y);
    p.setPen(Qt::white);
    p.drawText(34, y - 2 + metrics.ascent(), uitext(ui::innerplanets_legend + texts[series]));
  }
  p.setPen(Qt::white);
  const int x1 = static_cast<int>(10 + s * 0.7 * pi / 18);
  p.drawLine(10, 90, 10, 94);
  p.drawLine(x1, 90, x1, 94);
  p.drawLine(10, 92, x1, 92);
  p.drawText(x1 + 10, 90 + metrics.ascent() - 4, uitext(ui::innerplanets_scale));
}

void TInterni::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TInterni::closeEvent(QCloseEvent* event) {
  focustoparent(this);
  event->accept();
}

TInterniDialog::TInterniDialog(QWidget* parent, TInterni& target) : THelpDialog(parent, 4024), target_(target) {
  setWindowTitle(uitext(ui::innerdialog_caption));
  row();
  group(id_planetsgroup, uitext(ui::innerdialog_planets));
  mercury_ = addcheck(id_mercury, uitext(ui::innerdialog_mercury));
  venus_ = addcheck(id_venus, uitext(ui::innerdialog_venus));
  dawn_ = addcheck(id_dawn, uitext(ui::innerdialog_dawn));
  dusk_ = addcheck(id_dusk, uitext(ui::innerdialog_dusk));
  end();
  group(id_marksgroup, uitext(ui::innerdialog_marks));
  for (int k = 0; k < 4; ++k) marks_[k] = addradio(markids[k], uitext(ui::innerdialog_markchoices + k));
  end();
  group(id_periodgroup, uitext(ui::innerdialog_period));
  for (int k = 0; k < 4; ++k) periods_[k] = addradio(periodids[k], uitext(ui::innerdialog_periodchoices + k));
  end();
  end();
  addbuttons(true);
}

void TInterniDialog::setupwindow() {
  const Tinneroptions& o = target_.options;
  setcheck(marks_[std::clamp(o.datemarks, 0, 3)], 1);
  setcheck(periods_[std::clamp(o.period, 0, 3)], 1);
  setcheck(mercury_, o.showmercury);
  setcheck(venus_, o.showvenus);
  setcheck(dawn_, o.showdawn);
  setcheck(dusk_, o.showdusk);
}

bool TInterniDialog::canclose() {
  Tinneroptions o;
  o.showmercury = checkstate(mercury_) == 1;
  o.showvenus = checkstate(venus_) == 1;
  o.showdawn = checkstate(dawn_) == 1;
  o.showdusk = checkstate(dusk_) == 1;
  o.datemarks = 0;
  for (int k = 3; k >= 0; --k)
    if (checkstate(marks_[k]) == 1) o.datemarks = k;
  o.period = 0;
  for (int k = 3; k >= 0; --k)
    if (checkstate(periods_[k]) == 1) o.period = k;
  if (!(o == target_.options)) {
    target_.options = o;
    target_.invalidatetable();
  }
  return true;
}

namespace {
QPointer<TInterni> interni;
}

TInterni* openinterni(QWidget* parent) {
  if (!interni) interni = new TInterni(parent);
  if (interni->isVisible()) {
    bringforward(interni);
    return interni;
  }
  TInterniDialog dialog(parent, *interni);
  if (dialog.Execute() != idok) return nullptr;
  showmaximised(interni, parent);
  return interni;
}

// ---- Visibility map ------------------------------------------------------------------------------------------

namespace {
// The map picture and the blank that stands in for it.
constexpr const char* visibilitymapname = "dati\\earth_3.jpg";
constexpr QSize visibilitymapblank(1440, 720);
}  // namespace

TVisibilityMap::TVisibilityMap(QWidget* parent) : TJPGWindow(parent) {}

void TVisibilityMap::SetupWindow() {
  if (LoadImage(visibilitymapname) != 0) {
    QImage blank(visibilitymapblank, QImage::Format_RGB32);
    blank.fill(QColor(32, 48, 64));
    setpicture(blank);
  }
  setnightvision(nightmodeon());
  zenith_ = visibilityzenith(viewdirection);
  viewport()->update();
}

void TVisibilityMap::paintEvent(QPaintEvent* event) {
  TJPGWindow::paintEvent(event);
  if (!haspicture()) return;
  QPainter painter(viewport());
  painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  painter.scale(zoom() / double(picturezoomunit), zoom() / double(picturezoomunit));
  drawoverlay(painter, nightmodeon());
}

void TVisibilityMap::drawoverlay(QPainter& p, bool night) const {
  const int w = picture().width(), h = picture().height();
  const QColor observer = night ? QColor(192, 0, 0) : QColor(255, 0, 0);
  const QColor zenith = night ? QColor(128, 0, 0) : QColor(0, 0, 255);
  const QColor circle = night ? QColor(255, 0, 0) : QColor(255, 255, 255);
  auto dot = [&p](Tmappixel m, const QColor& c) {
    p.setPen(c);
    p.setBrush(c);
    p.drawEllipse(QRect(m.x - 3, m.y - 3, 6, 6));
  };
  dot(visibilitymappixel(-observer_longitude, observer_latitude, w, h), observer);
  dot(visibilitymappoint(zenith_, w, h), zenith);
  p.setBrush(Qt::NoBrush);
  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  const int ascent = QFontMetrics(font).ascent();
  for (int i = 1; i <= 9; ++i) {
    const auto pieces = visibilitycircle(zenith_, i, w, h);
    p.setPen(i == 9 ? observer : circle);
    for (const auto& piece : pieces) {
      QPolygon line(static_cast<int>(piece.size()));
      for (std::size_t k = 0; k < piece.size(); ++k) line[static_cast<int>(k)] = QPoint(piece[k].x, piece[k].y);
      p.drawPolyline(line);
    }
    if (!pieces.empty() && !pieces.front().empty()) {
      const Tmappixel start = pieces.front().front();
      p.setPen(circle);
      p.drawText(start.x, start.y + ascent, QString::number((9 - i) * 10) + QChar(0xB0));
    }
  }
}

TVisibilita::TVisibilita(QWidget* parent) : QWidget(parent, Qt::Window), map_(new TVisibilityMap(this)) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(uitext(ui::visibility_title));
  setProperty("contextid", 1206);
}

void TVisibilita::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  p.setPen(palette().color(QPalette::ButtonText));
  const int ascent = QFontMetrics(font).ascent();
  for (int k = 0; k < 3; ++k) p.drawText(100, 20 + 15 * k + ascent, uitext(ui::visibility_lines + k));
}

void TVisibilita::resizeEvent(QResizeEvent*) {
  map_->setGeometry(5, 80, std::max(width() - 10, 1), std::max(height() - 85, 1));
  update();
}

void TVisibilita::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TVisibilita::closeEvent(QCloseEvent* event) {
  focustoparent(this);
  event->accept();
}

namespace {
QPointer<TVisibilita> visibilita;
}

TVisibilita* openvisibilita(QWidget* parent) {
  if (!visibilita) visibilita = new TVisibilita(parent);
  if (visibilita->isVisible()) {
    bringforward(visibilita);
    return visibilita;
  }
  visibilita->map()->SetupWindow();
  showmaximised(visibilita, parent);
  return visibilita;
}

// ---- Supernova finder charts ---------------------------------------------------------------------------------

TCartine::TCartine(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(uitext(ui::finderchart_caption));
  setProperty("contextid", 1207);
  chart_ = new TJPGWindow(this);
  list_ = new QListWidget(this);
  list_->setObjectName(QString::number(id_list));
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { ShowChart(); });
  for (int k = 0; k < 4; ++k) {
    const int id = buttonids[k];
    buttons_[k] = new QPushButton(uitext(ui::finderchart_buttons + k), this);
    buttons_[k]->setObjectName(QString::number(id));
    connect(buttons_[k], &QPushButton::clicked, this, [this, id] { command(id); });
  }
}

QPushButton* TCartine::button(int id) const {
  for (int k = 0; k < 4; ++k)
    if (buttonids[k] == id) return buttons_[k];
  return nullptr;
}

void TCartine::fill(const std::vector<Tfinderchart>& index) {
  index_ = index;
  list_->clear();
  for (const Tfinderchart& c : index_) list_->addItem(fromcp1252(c.name));
  list_->setCurrentRow(-1);
  list_->clearSelection();
}

void TCartine::command(int id) {
  switch (id) {
    case id_show: ShowChart(); break;
    case id_zoomin: chart_->ZoomIn(); break;
    case id_zoomout: chart_->ZoomOut(); break;
    case id_print: chart_->Print(); break;
    default: break;
  }
}

bool TCartine::ShowChart() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(index_.size()) || list_->selectedItems().isEmpty()) return false;
  // The first entry of the name wins, as the list shows both of two equal names.
  const std::string file = finderchartfile(index_, index_[static_cast<std::size_t>(row)].name);
  if (!file.empty() && chart_->LoadImage("cartine\\" + file) == 0) return true;
  windowservices.notice(this, uistring(ui::readerror), uistring(ui::finderchart_caption));
  return false;
}

void TCartine::resizeEvent(QResizeEvent*) {
  constexpr int column = 120, margin = 5, listtop = 120;
  const int cx = width(), cy = height();
  chart_->setGeometry(margin, margin, std::max(cx - 3 * margin - column, 1), std::max(cy - 2 * margin, 1));
  list_->setGeometry(cx - column - margin, margin + listtop, column, std::max(cy - 2 * margin - listtop, 1));
  for (int k = 0; k < 4; ++k) buttons_[k]->setGeometry(cx - column - margin, margin + 30 * k, column, 25);
  update();
}

void TCartine::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TCartine::focusNextPrevChild(bool) {
  // Tab: the list -> 601 -> 602 -> 603 -> 604 -> the list.
  QWidget* now = focusWidget();
  QWidget* next = list_;
  if (now == list_) next = buttons_[0];
  for (int k = 0; k < 3; ++k)
    if (now == buttons_[k]) next = buttons_[k + 1];
  next->setFocus(Qt::TabFocusReason);
  return true;
}

void TCartine::closeEvent(QCloseEvent* event) {
  focustoparent(this);
  event->accept();
}

namespace {
QPointer<TCartine> cartine;
}

TCartine* opencartine(QWidget* parent) {
  std::vector<Tfinderchart> index;
  // A notice that says what is wrong: a missing index, or one that is there but cannot be read.
  if (const int problem = readfinderchartindex(index); problem != 0) {
    const Tuitext text = problem == datafilenotregular ? ui::finderchart_notregular
                     : problem == datafiletoolarge ? ui::finderchart_toolarge
                     : problem == datafileunreadable ? ui::finderchart_unreadable
                                                     : ui::finderchart_none;
    windowservices.notice(parent, uistring(text), uistring(ui::finderchart_caption));
    return nullptr;
  }
  if (!cartine) cartine = new TCartine(parent);
  if (cartine->isVisible()) {
    bringforward(cartine);
    return cartine;
  }
  cartine->fill(index);
  showmaximised(cartine, parent);
  return cartine;
}
