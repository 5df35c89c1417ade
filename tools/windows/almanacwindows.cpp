// The almanac windows.
#include "tools/windows/almanacwindows.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/base/calendar.h"
#include "core/base/datafiles.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "widgets/picturewindows.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"
#include "core/solarsystem/scene.h"

namespace {

constexpr double pi = std::numbers::pi;

QColor rgb(std::uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

QFont sized(const QFont& base, int pixels, int weight) {
  QFont f = base;
  f.setPixelSize(std::max(pixels, 1));
  f.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
  return f;
}

}  // namespace

// ---- The month windows' common part --------------------------------------------------------------------------

TAlmanacWindow::TAlmanacWindow(QWidget* parent, const Tuitext* buttontexts, int helpid, int buttonx, int buttony,
                               int buttongap, QSize buttonsize)
    : QWidget(parent, Qt::Window),
      helpid_(helpid),
      buttonx_(buttonx),
      buttony_(buttony),
      buttongap_(buttongap),
      buttonsize_(buttonsize) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  for (int k = 0; k < 3; ++k) {
    const int id = buttonids[k];
    buttons_[k] = new QPushButton(uitext(buttontexts[k]), this);
    buttons_[k]->setObjectName(QString::number(id));
    buttons_[k]->resize(buttonsize_);
    connect(buttons_[k], &QPushButton::clicked, this, [this, id] { command(id); });
  }
  setProperty("contextid", helpid_);
}

QPushButton* TAlmanacWindow::button(int id) const {
  for (int k = 0; k < 3; ++k)
    if (buttonids[k] == id) return buttons_[k];
  return nullptr;
}

void TAlmanacWindow::restart() {
  offset_ = 0;
  recompute();
  update();
}

void TAlmanacWindow::command(int id) {
  if (id == id_next || id == id_previous) {
    offset_ += id == id_next ? 1 : -1;
    recompute();
    update();
  } else if (id == id_print) {
    const QSize page = printsize();
    printwindow(printtitle(), this, page.width(), page.height());
  }
}

void TAlmanacWindow::enablemonthbuttons(int year, int month) {
  buttons_[0]->setEnabled(canstepmonthforward(year, month));
  buttons_[1]->setEnabled(canstepmonthback(year, month));
}

QImage TAlmanacWindow::render(bool printing) {
  const QSize extent = printing ? printsize() / 10 : size();
  QImage image(extent, QImage::Format_RGB32);
  image.fill(palette().color(QPalette::Button));
  QPainter painter(&image);
  if (printing) {
    image.fill(Qt::white);
    painter.scale(0.1, 0.1);
    paintpage(painter, printsize(), true);
  } else {
    placebuttons();
    paintpage(painter, extent, false);
    for (QPushButton* b : buttons_) b->render(&painter, b->pos());
  }
  return image;
}

void TAlmanacWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (windowprinting) {
    paintpage(painter, printsize(), true);
    return;
  }
  painter.fillRect(rect(), palette().color(QPalette::Button));
  paintpage(painter, size(), false);
}

void TAlmanacWindow::placebuttons() {
  for (int k = 0; k < 3; ++k)
    buttons_[k]->setGeometry(width() - buttonx_, buttony_ + k * buttongap_, buttonsize_.width(),
                             buttonsize_.height());
}

void TAlmanacWindow::resizeEvent(QResizeEvent*) {
  placebuttons();
  update();
}

void TAlmanacWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    closetoparent();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TAlmanacWindow::focusNextPrevChild(bool) {
  // Tab: 601 -> 602 -> 603 -> 601.
  QWidget* now = focusWidget();
  int next = 0;
  for (int k = 0; k < 3; ++k)
    if (now == buttons_[k]) next = (k + 1) % 3;
  buttons_[next]->setFocus(Qt::TabFocusReason);
  return true;
}

void TAlmanacWindow::closeEvent(QCloseEvent* event) {
  if (QWidget* p = parentWidget()) p->activateWindow();
  event->accept();
}

void TAlmanacWindow::closetoparent() { close(); }

// ---- Darkness hours --------------------------------------------------------------------------------------------

namespace {
const Tuitext darknessbuttons[3] = {ui::darkness_buttons, ui::darkness_buttons + 1, ui::darkness_buttons + 2};
const Tuitext lunariobuttons[3] = {ui::lunariobuttons, ui::lunariobuttons + 1, ui::lunariobuttons + 2};
const Tuitext jupiterbuttons[3] = {ui::jupiterbuttons, ui::jupiterbuttons + 1, ui::jupiterbuttons + 2};
}  // namespace

TDarknessWindow::TDarknessWindow(QWidget* parent)
    : TAlmanacWindow(parent, darknessbuttons, 1202, 155, 5, 40, QSize(150, 30)) {}

void TDarknessWindow::recompute() {
  calcdarkness(month_, currentjd, monthoffset());
  enablemonthbuttons(month_.year, month_.month);
}

QString TDarknessWindow::printtitle() const { return uitext(ui::darkness_printtitle); }

void TDarknessWindow::paintpage(QPainter& p, QSize extent, bool printing) {
  recompute();
  const Tdarknessmonth& m = month_;
  const QString caption =
      formatuitext(ui::darkness_caption, settings_.sitename.c_str(), monthnames[m.month - 1], m.year);
  if (!printing) setWindowTitle(caption);
  const bool night = settings_.nightmode && !printing;
  const int thin = printing ? 10 : 1;
  struct Tool {
    QPen pen;
    QBrush brush;
  };
  const Tool sun = printing ? Tool{QPen(Qt::black, 10), QColor(231, 212, 0)}
                   : night  ? Tool{QPen(QColor(192, 0, 0), 1), QColor(192, 0, 0)}
                            : Tool{QPen(QColor(255, 255, 0), 1), QColor(255, 255, 0)};
  const Tool twilight = night ? Tool{QPen(QColor(128, 0, 0), 1), QColor(128, 0, 0)}
                              : Tool{QPen(QColor(0, 128, 0), thin), QColor(0, 128, 0)};
  const Tool light = printing ? Tool{QPen(Qt::black, 10), Qt::white}
                     : night  ? Tool{QPen(QColor(255, 0, 0), 1), QColor(255, 0, 0)}
                              : Tool{QPen(Qt::white, 1), Qt::white};
  const Tool dark{QPen(Qt::black, printing ? 5 : 1), Qt::black};
  const QPen nightpen = printing ? QPen(QColor(128, 128, 255), 50)
                        : night  ? QPen(QColor(64, 0, 0), 3)
                                 : QPen(QColor(0, 0, 128), 3);
  const int W = extent.width(), H = extent.height();

  const QFont titlefont = sized(font(), printing ? 270 : H / 20, 700);
  int T = 0;
  if (printing) {
    p.setFont(titlefont);
    p.setPen(Qt::black);
    const QFontMetrics fm(titlefont);
    p.drawText(QRect(0, 0, W, fm.height()), Qt::AlignHCenter | Qt::AlignTop, caption);
    T = fm.height();
  }
  const QFont textfont = printing ? sized(font(), 180, 400) : font();
  p.setFont(textfont);
  const QFontMetrics fm(textfont);
  // The column right of the graph: 20 X wide, or as wide as its widest text (the legend's texts start two and a
  // half marker sizes in).
  int X = fm.horizontalAdvance(QString(20, 'X'));
  const int L = fm.height();
  {
    const int widestmarker = std::max((W - X - 10) * 13 / 15 / 144, 1);
    for (int k = 0; k < 6; ++k)
      X = std::max(X, fm.horizontalAdvance(uitext(ui::darkness_legend + k)) + 5 * widestmarker / 2 + 10);
    for (int k = 0; k < 9; ++k) X = std::max(X, fm.horizontalAdvance(uitext(ui::darkness_notes + k)) + 10);
    for (int k = 0; k < 5; ++k) X = std::max(X, fm.horizontalAdvance(uitext(ui::darkness_changenotes + k)) + 10);
    for (int k = 0; k < 2; ++k) X = std::max(X, fm.horizontalAdvance(uitext(ui::darkness_summerfirst + k)) + 10);
  }
  const int x0 = W - X - 10;
  const int t = (W - X - 10) / 15;
  const int o = (W - X - 10) * 13 / 15;
  const int y0 = H / 18 + T;
  const int r = (H - T) / 35;
  const int u = std::max(o / 144, 1);
  const int q = std::max(o / 50, 1);
  const auto marker = [&](const Tool& tool, int x, int y) {
    p.setPen(tool.pen);
    p.setBrush(tool.brush);
    p.drawEllipse(QPoint(x, y), u, u);
  };

  // Legend and notes.
  p.setPen(Qt::black);
  int y = printing ? L + T : 120;
  const int tx = x0 + static_cast<int>(2.5 * u);
  const Tool* legendtools[6] = {&sun, &twilight, nullptr, &light, &dark, nullptr};
  for (int k = 0; k < 6; ++k, y += L) {
    if (legendtools[k]) marker(*legendtools[k], x0, y + L / 2);
    if (k == 5) {
      p.setPen(nightpen);
      p.drawLine(x0 - 2 * u, y + L / 2, x0 + 2 * u, y + L / 2);
    }
    p.setPen(Qt::black);
    p.drawText(tx, y + fm.ascent(), uitext(ui::darkness_legend + k));
  }
  y = (printing ? T : 120) + 9 * L;
  for (int k = 0; k < 9; ++k, y += L) p.drawText(x0, y + fm.ascent(), uitext(ui::darkness_notes + k));
  if (m.lastdst != m.referencedst) {
    for (int k = 0; k < 5; ++k, y += L) {
      Tuitext line = ui::darkness_changenotes + k;
      if (m.referencedst && k == 2) line = ui::darkness_summerfirst;
      if (m.referencedst && k == 4) line = ui::darkness_summerfirst + 1;
      p.drawText(x0, y + fm.ascent(), uitext(line));
    }
  }

  // Time axis.
  const int a = static_cast<int>(24 * m.rangestart), b = static_cast<int>(24 * m.rangeend);
  const int span = std::max(b - a, 1);
  const int bottom = y0 + m.daycount * r;
  const auto hourlabel = [](int h) { return QString::number(((h % 24) + 24) % 24); };
  for (int k = a; k <= b; ++k) {
    const int x = t + (k - a) * o / span;
    p.setPen(dark.pen);
    p.drawLine(x, y0, x, bottom);
    p.setPen(Qt::black);
    p.drawText(QRect(x - 200, y0 - 5 - L, 400, L), Qt::AlignHCenter | Qt::AlignBottom, hourlabel(k + 12));
    p.drawText(QRect(x - 200, bottom + 5, 400, L), Qt::AlignHCenter | Qt::AlignTop,
               hourlabel(k + 12 + m.dstshift / 60));
  }
  p.setPen(QPen(Qt::black, 1, Qt::DotLine));
  for (int j = 4 * a; j < 4 * b; ++j) {
    const int x = t + ((j - 4 * a) * o / span) / 4;
    p.drawLine(x, y0, x, bottom);
  }

  // Day rows.
  for (int k = 0; k <= m.daycount; ++k) {
    const int yy = y0 + k * r;
    p.setPen(dark.pen);
    p.drawLine(t, yy, t + o, yy);
    const auto daylabel = [&](int day, int x, Qt::Alignment side) {
      p.setPen((m.firstweekday + day - 1) % 7 == 0 ? QColor(255, 0, 0) : QColor(Qt::black));
      const QRect box = side & Qt::AlignRight ? QRect(x - 400, yy - L + fm.height() / 2, 400, L)
                                              : QRect(x, yy - L + fm.height() / 2, 400, L);
      p.drawText(box, side | Qt::AlignBottom, QString::number(day));
    };
    if (k >= 1) daylabel(k, t - 10, Qt::AlignRight);
    if (k < m.daycount) daylabel(k + 1, t + o + 10, Qt::AlignLeft);
  }

  // Nights.
  const auto xof = [&](double value) { return static_cast<int>((24 * value - a) * o / span + t); };
  for (int n = 0; n <= m.daycount; ++n) {
    const int yy = y0 + n * r;
    double s[2], e[2];
    const int spans = moonlessspans(m, n, s, e);
    p.setPen(nightpen);
    for (int k = 0; k < spans; ++k)
      if (xof(s[k]) < xof(e[k])) p.drawLine(xof(s[k]), yy, xof(e[k]), yy);
    const auto event = [&](const Tool& tool, double value) {
      if (value < 0) return;
      const int x = xof(value);
      if (x >= t && x <= t + o) marker(tool, x, yy);
    };
    event(sun, m.sunrise[n]);
    event(sun, m.sunset[n]);
    event(twilight, m.dawn[n]);
    event(twilight, m.dusk[n]);
    event(light, m.moonrise[n]);
    event(dark, m.moonset[n]);
  }

  // Phases.
  for (int k = 0; k < m.phasecount; ++k) {
    const int x = t + o / 2, yy = y0 + m.phasenight[k] * r;
    switch (m.phasekind[k]) {
      case 0:
        p.setPen(light.pen);
        p.setBrush(light.brush);
        p.drawEllipse(QPoint(x, yy), q, q);
        break;
      case 2:
        p.setPen(dark.pen);
        p.setBrush(dark.brush);
        p.drawEllipse(QPoint(x, yy), q, q);
        break;
      case 1:
      case 3: {
        // First quarter: the right half of a disc centred q/2 to the left; last quarter the mirror image.
        const int cx = m.phasekind[k] == 1 ? x - q / 2 : x + q / 2;
        QPainterPath half;
        half.moveTo(cx, yy - q);
        half.arcTo(QRectF(cx - q, yy - q, 2 * q, 2 * q), 90, m.phasekind[k] == 1 ? -180 : 180);
        half.closeSubpath();
        p.setPen(light.pen);
        p.setBrush(light.brush);
        p.drawPath(half);
        break;
      }
      default:
        break;
    }
  }
  p.setBrush(Qt::NoBrush);
}

// ---- Lunar calendar -----------------------------------------------------------------------------------------------

TLunario::TLunario(QWidget* parent) : TAlmanacWindow(parent, lunariobuttons, 1203, 180, 300, 40, QSize(160, 30)) {
  std::vector<std::uint8_t> bytes;
  if (!readdatafilebytes(lunariopictures, bytes)) return;
  const QImage strip = QImage::fromData(bytes.data(), static_cast<int>(bytes.size())).convertToFormat(QImage::Format_RGB32);
  if (strip.width() != lunariopicturecount * lunariopictureside || strip.height() != lunariopictureside) return;
  for (int i = 0; i < lunariopicturecount; ++i) {
    QImage picture = strip.copy(i * lunariopictureside, 0, lunariopictureside, lunariopictureside);
    // The unlit part: a grey of a quarter of each pixel's green.
    QImage dark = picture;
    for (int y = 0; y < dark.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(dark.scanLine(y));
      for (int x = 0; x < dark.width(); ++x) {
        const int g = qGreen(row[x]) / 4;
        row[x] = qRgb(g, g, g);
      }
    }
    moonimages_.push_back(std::move(picture));
    darkimages_.push_back(std::move(dark));
  }
}

void TLunario::recompute() {
  calclunario(month_, currentjd, monthoffset());
  enablemonthbuttons(month_.year, month_.month);
}

QString TLunario::printtitle() const { return uitext(ui::lunario_printtitle); }

std::string TLunario::phaseline(int k) const {
  const Tdatetime& d = month_.eventdate[k];
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, uistring(ui::lunario_phaseline), uistring(ui::lunario_phasenames + month_.eventkind[k]),
                d.day, d.hour, d.minute, month_.eventdst[k] ? uistring(ui::lunario_daylight) : "");
  return buffer;
}

void TLunario::paintpage(QPainter& p, QSize extent, bool printing) {
  recompute();
  const Tlunariomonth& m = month_;
  const QString caption = formatuitext(ui::lunario_caption, monthnames[m.month - 1], m.year);
  if (!printing) setWindowTitle(caption);
  const QColor linecolour = rgb(settings_.linecolour);
  const int width = printing ? 10 : 1;
  const QPen linepen(linecolour, width), blackpen(Qt::black, width);
  if (settings_.backcolourset) p.fillRect(QRect(QPoint(-20, -20), extent + QSize(40, 40)), rgb(settings_.backcolour));

  const QFont textfont = printing ? sized(font(), 180, 400) : font();
  const QFontMetrics fm(textfont);
  const QString xs(27, 'X');
  QRect R(QPoint(0, 0), extent);
  // The text column: 27 X wide, or wider when a phase line needs it (the tab stop lies past the longest phase
  // name).
  int tab = 0;
  for (int k = 0; k < 4; ++k) tab = std::max(tab, fm.horizontalAdvance(uitext(ui::lunario_phasenames + k)));
  tab = printing ? 1100 : tab + fm.horizontalAdvance("XX");
  int column = fm.horizontalAdvance(xs);
  for (int k = 0; k < m.eventcount; ++k) {
    const QString line = fromcp1252(phaseline(k));
    column = std::max(column, tab + fm.horizontalAdvance(line.mid(line.indexOf('\t') + 1)));
  }
  int wleft = 0, wtop = 0, wright = R.right(), wbottom = R.bottom();
  wright -= column + wleft + 10;
  const QFont titlefont = sized(font(), printing ? R.bottom() / 24 : R.bottom() / 20, 700);
  const QFontMetrics tm(titlefont);
  const int T = tm.height();
  p.setPen(linecolour);
  if (printing) {
    p.setFont(titlefont);
    p.drawText(QRect(wleft, wtop, wright - wleft, T), Qt::AlignHCenter | Qt::AlignTop, caption);
  }
  wtop = printing ? static_cast<int>(2.5 * T + 5) : T + 5;
  wbottom -= wtop;
  const int gx = printing ? wleft + 20 : wleft, gy = printing ? wtop + 20 : wtop;
  const int rows = settings_.fiverows ? 5 : 6;
  int cw = printing ? (wright - 40) / 7 : wright / 7;
  int ch = printing ? (wbottom - 40) / 6 : wbottom / 6;
  if (settings_.fiverows) ch = wbottom / 5;
  if (ch < 1.2 * cw) cw = static_cast<int>(ch * 0.8333333333333334);
  ch = static_cast<int>(cw * 1.2);

  // The phase list and the note.
  p.setFont(textfont);
  const int L = fm.height();
  const int x0 = R.right() - column - 5;
  int y = printing ? static_cast<int>(2.5 * T + 10) : 10;
  p.drawText(x0, y + fm.ascent(), uitext(ui::lunario_phasetitle));
  for (int k = 0; k < m.eventcount; ++k) {
    y += L;
    const QString line = fromcp1252(phaseline(k));
    const int at = line.indexOf('\t');
    p.drawText(x0, y + fm.ascent(), line.left(at));
    p.drawText(x0 + tab, y + fm.ascent(), line.mid(at + 1));
  }
  y = 7 * L + (printing ? static_cast<int>(2.5 * T) : 0);
  for (int k = 0; k < 8; ++k, y += L) p.drawText(x0, y + fm.ascent(), uitext(ui::lunario_notes + k));

  // The grid and the weekdays.
  p.setPen(linepen);
  for (int j = 0; j <= 7; ++j) p.drawLine(gx + j * cw, gy, gx + j * cw, gy + rows * ch);
  for (int k = 0; k <= rows; ++k) p.drawLine(gx, gy + k * ch, gx + 7 * cw, gy + k * ch);
  p.setFont(titlefont);
  const int headery = printing ? static_cast<int>(1.5 * T) : 5;
  for (int j = 0; j < 7; ++j) {
    p.setPen(j == 6 ? QColor(255, 0, 0) : linecolour);
    p.drawText(QRect(gx + j * cw, headery, cw, T), Qt::AlignHCenter | Qt::AlignTop, uitext(ui::lunario_weekdays + j));
  }

  // The days: the Moons, then the numbers over them (a disc near the perigee reaches the number's corner).
  for (int i = 0; i < m.daycount; ++i) {
    int row = 0, column = 0;
    lunariocell(m.firstweekday, i + 1, settings_.fiverows, row, column);
    const int x = gx + column * cw, yy = gy + row * ch;
    const double cx = x + cw / 2, cy = static_cast<int>(yy + 0.6 * ch), h = cw / 2;
    const double c0 = m.cuspx[i] * h, c1 = m.cuspy[i] * h;
    const double radius = std::hypot(c0, c1);
    Tpolygonpoint points[180];
    moondiscpolygon(cx, cy, c0, c1, m.terminatorx[i] * h, m.terminatory[i] * h, false, points);
    QPolygon darkpart;
    for (const Tpolygonpoint& pt : points) darkpart << QPoint(pt.x, pt.y);
    p.setPen(Qt::NoPen);
    const int k = m.imageindex[i];
    if (k >= 0 && k < static_cast<int>(moonimages_.size())) {
      // The picture turned to the Moon's axis on the sky, stretched onto the disc's square and clipped to the
      // disc; its darkened copy clipped to the unlit part.
      const QRectF square(QPointF(std::trunc(cx - radius), std::trunc(cy - radius)),
                          QPointF(std::trunc(cx + radius), std::trunc(cy + radius)));
      const double turn = (m.axisangle[i] + pi / 2) * 180 / pi;
      const auto draw = [&](const QImage& picture, const QPainterPath& clip) {
        p.save();
        p.setClipPath(clip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(square.center());
        p.rotate(turn);
        p.drawImage(QRectF(-square.width() / 2, -square.height() / 2, square.width(), square.height()), picture);
        p.restore();
      };
      QPainterPath disc;
      disc.addEllipse(QPointF(cx, cy), radius, radius);
      draw(moonimages_[static_cast<std::size_t>(k)], disc);
      QPainterPath unlit;
      unlit.addPolygon(darkpart);
      unlit.closeSubpath();
      draw(darkimages_[static_cast<std::size_t>(k)], unlit);
    } else {
      // No pictures in the data folder: a plain disc and its dark part.
      p.setBrush(QColor(225, 225, 215));
      p.drawEllipse(QPointF(cx, cy), radius, radius);
      p.setBrush(QColor(56, 56, 54));
      p.drawPolygon(darkpart);
    }
    p.setPen(blackpen);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(darkpart);
    moondiscpolygon(cx, cy, c0, c1, m.terminatorx[i] * h, m.terminatory[i] * h, true, points);
    QPolygon litpart;
    for (const Tpolygonpoint& pt : points) litpart << QPoint(pt.x, pt.y);
    p.drawPolygon(litpart);
    const double lu = m.librationu[i], lv = -m.librationv[i];
    const double n = std::hypot(lu, lv);
    if (!settings_.nolibration && n > 0) {
      p.setPen(linepen);
      const int ax = static_cast<int>(cx + radius * lu / n), ay = static_cast<int>(cy + radius * lv / n);
      p.drawLine(ax, ay, static_cast<int>(ax + 2 * lu * radius), static_cast<int>(ay + 2 * lv * radius));
    }
  }
  for (int i = 0; i < m.daycount; ++i) {
    int row = 0, column = 0;
    lunariocell(m.firstweekday, i + 1, settings_.fiverows, row, column);
    const int x = gx + column * cw, yy = gy + row * ch;
    p.setPen(column == 6 ? QColor(255, 0, 0) : linecolour);
    p.drawText(x + cw / 32, yy + cw / 32 + tm.ascent(), QString::number(i + 1));
  }
  p.setBrush(Qt::NoBrush);
}

// ---- Jupiter's satellites -------------------------------------------------------------------------------------------

TGioviario::TGioviario(QWidget* parent) : TAlmanacWindow(parent, jupiterbuttons, 2209, 180, 300, 40, QSize(160, 30)) {}

void TGioviario::recompute() {
  computejovianmonth(month_, currentjd, monthoffset());
  enablemonthbuttons(month_.year, month_.month);
}

QString TGioviario::printtitle() const { return uitext(ui::jupiter_printtitle); }

void TGioviario::paintpage(QPainter& p, QSize extent, bool printing) {
  recompute();
  const Tjovianmonth& m = month_;
  const QString caption = formatuitext(ui::jupitercaption, monthnames[m.month - 1], m.year);
  if (!printing) setWindowTitle(caption);
  const int width = printing ? settings_.linethickness : 1;
  const QColor linecolour = rgb(settings_.linecolour);
  const QPen linepen(linecolour, width);
  const QBrush back(rgb(settings_.backcolour));
  if (settings_.backcolourset) p.fillRect(QRect(QPoint(0, 0), extent), back);
  int left = 0, top = 0, right = extent.width(), bottom = extent.height();
  QFont textfont = printing ? sized(font(), 180, 400) : font();
  const QFontMetrics base(textfont);
  right -= std::max(base.horizontalAdvance(uitext(ui::jupitermoonnames + 2)), 160) + left + 10;
  p.setPen(linecolour);
  double titleheight = 0;
  if (printing) {
    const QFont titlefont = sized(font(), extent.height() / 24, 700);
    const QFontMetrics tm(titlefont);
    p.setFont(titlefont);
    p.drawText(QRect(0, 0, extent.width(), tm.height()), Qt::AlignHCenter | Qt::AlignTop, caption);
    titleheight = tm.height();
    top += static_cast<int>(2.5 * titleheight + 5);
  } else {
    top += base.height();
  }
  p.setFont(textfont);
  const QFontMetrics fm(textfont);
  int x0 = left + fm.horizontalAdvance("XXX") + 5, y0 = top + 5;
  int x1 = right - 5 - fm.horizontalAdvance("XXX"), y1 = bottom - 5;
  if (x0 >= x1 || y0 >= y1) return;
  if (y1 - y0 < 4 * (x1 - x0)) {
    const int nx0 = static_cast<int>(((x1 - x0) - (y1 - y0) / 4.0) * 0.5 + x0);
    x1 = static_cast<int>(nx0 + (y1 - y0) / 4.0);
    x0 = nx0;
  }
  // Legend.
  const int h = fm.height(), lx = x1 + fm.horizontalAdvance("XXXXX");
  int y = 7 * h + static_cast<int>(2.5 * titleheight);
  for (int i = 0; i < 4; ++i, y += h) {
    p.setPen(QPen(rgb(settings_.mooncolours[i]), width));
    p.drawLine(lx, y + h / 2, lx + 3 * h, y + h / 2);
    p.setPen(linecolour);
    p.drawText(lx + 4 * h, y + fm.ascent(), uitext(ui::jupitermoonnames + i));
  }
  for (int k = 0; k < 4; ++k, y += h) p.drawText(lx, y + fm.ascent(), uitext(ui::jupiterlegend + k));
  if (m.last < 1) return;
  // Box, limbs, days and curves.
  const double sy = (y1 - y0) / 620.0, sx = (x1 - x0) / 60.0, xc = (x0 + x1) / 2.0;
  p.setPen(linepen);
  p.setBrush(back);
  p.drawRect(QRect(QPoint(x0, y0), QPoint(x1, static_cast<int>(y0 + (m.last + 1) * sy))));
  p.setBrush(Qt::NoBrush);
  p.drawLine(static_cast<int>(xc - sx), y0, static_cast<int>(xc - sx), static_cast<int>(y0 + m.last * sy));
  p.drawLine(static_cast<int>(xc + sx), y0, static_cast<int>(xc + sx), static_cast<int>(y0 + m.last * sy));
  int lastday = 0;
  for (int n = 0; n <= m.last; ++n) {
    if (m.day[n] <= lastday) continue;
    lastday = m.day[n];
    const int yy = static_cast<int>(y0 + n * sy);
    p.setPen(linepen);
    p.drawLine(x0, yy, x1, yy);
    const int ty = static_cast<int>(y0 + n * sy + 10 * sy + fm.height() / 2.0);
    p.setPen(linecolour);
    p.drawText(QRect(x0 - 10 - 400, ty - fm.height(), 400, fm.height()), Qt::AlignRight | Qt::AlignBottom,
               QString::number(m.day[n]));
    p.drawText(QRect(x1 + 10, ty - fm.height(), 400, fm.height()), Qt::AlignLeft | Qt::AlignBottom,
               QString::number(m.day[n]));
  }
  for (int i = 0; i < 4; ++i) {
    p.setPen(QPen(rgb(settings_.mooncolours[i]), width));
    for (int n = 0; n < m.last; ++n)
      p.drawLine(static_cast<int>(xc + m.offset[i][n] * sx), static_cast<int>(y0 + n * sy),
                 static_cast<int>(xc + m.offset[i][n + 1] * sx), static_cast<int>(y0 + (n + 1) * sy));
  }
}

// ---- Opening ------------------------------------------------------------------------------------------------------

namespace {

template <class W>
W* openalmanac(QPointer<W>& window, QWidget* parent, const Talmanacsettings& settings) {
  if (!window) window = new W(parent);
  window->setsettings(settings);
  if (window->isVisible()) {
    window->activateWindow();
    window->raise();
    return window;
  }
  window->restart();
  // The whole screen also where no window manager maximises it.
  if (QScreen* screen = parent ? parent->screen() : window->screen())
    window->setGeometry(screen->availableGeometry());
  window->showMaximized();
  return window;
}

QPointer<TDarknessWindow> darknesswindow;
QPointer<TLunario> lunariowindow;
QPointer<TGioviario> gioviariowindow;

}  // namespace

TDarknessWindow* opendarknesswindow(QWidget* parent, const Talmanacsettings& settings) {
  return openalmanac(darknesswindow, parent, settings);
}
TLunario* openlunario(QWidget* parent, const Talmanacsettings& settings) {
  return openalmanac(lunariowindow, parent, settings);
}
TGioviario* opengioviario(QWidget* parent, const Talmanacsettings& settings) {
  return openalmanac(gioviariowindow, parent, settings);
}

// ---- Red Spot -----------------------------------------------------------------------------------------------------

TRedSpotDialog::TRedSpotDialog(QWidget* parent) : THelpDialog(parent, 4083) {
  setWindowTitle(uitext(ui::redspot_caption));
  addstatic(id_prompt, uitext(ui::redspot_prompt));
  row();
  longitude_ = addedit(id_longitude, new TMyIntRangeValidator(0, 359, ui::redspot_error, ui::redspot_errorcaption));
  longitude_->setMaxLength(4);
  addstatic(id_degrees, uitext(ui::redspot_degrees));
  stretch();
  end();
  addbuttons(false);
}

void TRedSpotDialog::setupwindow() {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.0f", redspot_longitude);
  longitude_->setText(QString::fromLatin1(buffer));
}

bool TRedSpotDialog::canclose() {
  bool ok = false;
  const int value = longitude_->text().left(64).toInt(&ok);
  return ok && setredspotlongitude(value);
}

int openredspotdialog(QWidget* parent) {
  TRedSpotDialog dialog(parent);
  return dialog.Execute();
}
