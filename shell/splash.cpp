// The splash window and the start-up log.
#include "shell/splash.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <utility>
#include <vector>

#include "core/solarsystem/minorbodies.h"
#include "core/base/uistrings.h"
#include "core/base/wholefile.h"
#include "platform/platform.h"
#include "shell/mainframe.h"
#include "widgets/windowservices.h"

TStartupWindow* startupwindow = nullptr;
bool loadpumping = true;

namespace {

constexpr int picturewidth = 359;
constexpr int pictureheight = 297;
// The first row of what a step changes: "Caricamento...", the bar, the percentage and the step text.
constexpr int steprows = 190;

QString qtext(const std::string& text) { return QString::fromStdString(platform::cp1252toutf8(text)); }

// The lines of a text, broken at its line ends (a carriage return before one is dropped); a text that ends in
// a line end has an empty last line, as Qt lays it out.
std::vector<std::string> textlines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (const char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (c != '\r') {
      lines.back() += c;
    }
  }
  return lines;
}

// The height of a line of the glyphs: their cell (the space glyph is one whole cell).
int glyphline(const Tbitmapfont& font) { return font.count > 0 ? static_cast<int>(font.glyphs[0].height) : 0; }

// The advance of one line of Windows-1252 text in the glyphs.
int glyphwidth(const Tbitmapfont& font, const std::string& line) {
  int width = 0;
  for (const char c : line) {
    const unsigned index = static_cast<unsigned char>(c) - 32u;
    if (static_cast<unsigned char>(c) >= 32 && index < font.count) width += static_cast<int>(font.glyphs[index].width);
  }
  return width;
}

// Draws the lines of a Windows-1252 text in the glyphs, the first line's cell with its top left corner at `at`,
// every set pixel in `colour`, inside `clip` only.
void drawglyphs(QImage& image, const Tbitmapfont& font, QPoint at, const std::string& text, QRgb colour,
                const QRect& clip) {
  const QRect bounds = clip.intersected(image.rect());
  const int lineheight = glyphline(font);
  int y = at.y();
  for (const std::string& line : textlines(text)) {
    int x = at.x();
    for (const char c : line) {
      const unsigned index = static_cast<unsigned char>(c) - 32u;
      if (static_cast<unsigned char>(c) < 32 || index >= font.count) continue;
      const Tbitmapglyph& glyph = font.glyphs[index];
      const int w = static_cast<int>(glyph.width), h = static_cast<int>(glyph.height);
      for (int row = std::max(0, bounds.top() - y); row < h && y + row <= bounds.bottom(); ++row) {
        const std::uint8_t* bits = glyph.bits + static_cast<std::size_t>(row) * (glyph.width + 1);
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y + row));
        for (int col = std::max(0, bounds.left() - x); col < w && x + col <= bounds.right(); ++col)
          if (bits[col] != 0) pixels[x + col] = colour;
      }
      x += w;
    }
    y += lineheight;
  }
}

// A small fixed sequence of pseudo-random numbers for the picture's stars (the same picture every start).
std::uint32_t nextrandom(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

}  // namespace

// ---- Log ---------------------------------------------------------------------------------------------------

Tstartlog::~Tstartlog() { close(); }

bool Tstartlog::open(const std::string& path) {
  close();
  // A log name taken by a FIFO, a device or a link to anything but a regular file of the user's is not
  // written through (a FIFO would stop the start until someone reads it).
  if (path.empty() || !wholefile::writablepath(path)) return false;
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void Tstartlog::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void Tstartlog::write(const std::string& text, bool developer, const Tsystemtime* at) {
  if (!file_) return;
  const Tsystemtime now = at ? *at : platform::systemutcnow();
  std::fprintf(file_, "%02d:%02d:%02d.%03d\n", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  std::fprintf(file_, "%s\n", platform::cp1252toutf8(text).c_str());
  if (developer) std::fprintf(file_, "heap check result: %d\n", checkheap());
  std::fflush(file_);  // a start that dies later still leaves its steps
}

int checkheap() { return 0; }

// ---- Picture and bar ------------------------------------------------------------------------------------------

// ---- Emblem ----------------------------------------------------------------------------------------------------
//
// The emblem is laid out in a 98-unit square: a sky disc of radius 49 shading from deep blue at its centre to
// night blue at its rim, sixty stars, a crescent Moon and a dark horizon of hills, all inside the disc, and a
// grey-blue ring 1.5 units wide along its edge. Each pixel takes the mean of 4 x 4 samples of the layout, so
// that the edges are smooth at any size; it is drawn in plain arithmetic, without a painter, because the splash
// window draws it before it shows anything.

namespace {

constexpr double emblemunits = 98.0;
constexpr double emblemradius = 49.0;
constexpr int emblemsamples = 4;  // per pixel side

struct Temblemstar {
  double x, y, r;
  int level;
};

struct Trgbvalue {
  double r, g, b;
};

Trgbvalue mixrgb(const Trgbvalue& a, const Trgbvalue& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The sixty stars, the same at every start.
std::vector<Temblemstar> emblemstars() {
  std::vector<Temblemstar> stars;
  std::uint32_t state = 20260101u;
  for (int i = 0; i < 60; ++i) {
    Temblemstar star{};
    star.x = (nextrandom(state) % 980) / 10.0;
    star.y = (nextrandom(state) % 700) / 10.0;
    star.level = 140 + static_cast<int>(nextrandom(state) % 116);
    star.r = 0.4 + (nextrandom(state) % 10) / 10.0;
    stars.push_back(star);
  }
  return stars;
}

// A point of a cubic Bezier curve.
double bezier(double p0, double p1, double p2, double p3, double t) {
  const double s = 1.0 - t;
  return s * s * s * p0 + 3.0 * s * s * t * p1 + 3.0 * s * t * t * p2 + t * t * t * p3;
}

// The height of the horizon's top edge at x (units): two cubic arcs, each rising in x along its whole length,
// from (0, 78) through (66, 72) to (98, 70).
double horizonheight(double x) {
  struct Tarc {
    double x0, y0, x1, y1, x2, y2, x3, y3;
  };
  static constexpr Tarc arcs[] = {{0, 78, 26, 66, 46, 82, 66, 72}, {66, 72, 81, 66, 91, 74, 98, 70}};
  const Tarc& arc = x < arcs[1].x0 ? arcs[0] : arcs[1];
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 24; ++i) {  // to a millionth of the arc
    const double mid = 0.5 * (lo + hi);
    (bezier(arc.x0, arc.x1, arc.x2, arc.x3, mid) < x ? lo : hi) = mid;
  }
  return bezier(arc.y0, arc.y1, arc.y2, arc.y3, 0.5 * (lo + hi));
}

}  // namespace

void drawemblem(QImage& image, QPoint at, int size) {
  if (size <= 0) return;
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QRect area = QRect(at, QSize(size, size)).intersected(image.rect());
  if (area.isEmpty()) return;
  const bool opaque = image.format() == QImage::Format_RGB32;
  const double unit = emblemunits / size;  // units per pixel
  const double step = unit / emblemsamples;
  const std::vector<Temblemstar> stars = emblemstars();
  // The horizon's height under each sample column, and the lowest sample row of a pixel that stays above it.
  std::vector<double> horizon(static_cast<std::size_t>(size) * emblemsamples);
  for (std::size_t i = 0; i < horizon.size(); ++i) horizon[i] = horizonheight((static_cast<double>(i) + 0.5) * step);
  const Trgbvalue skycentre{24, 44, 96}, skyrim{6, 10, 32}, moon{246, 236, 190}, hills{10, 16, 12},
      ring{60, 70, 100};
  constexpr double moonx = 70.0, moony = 26.0, moonr = 11.0, bitex = 65.0, bitey = 23.0, biter = 10.0;
  constexpr double ringinside = emblemradius - 1.5;
  // The colour of one sample of the layout; false outside the disc.
  const auto sample = [&](double x, double y, std::size_t column, const std::vector<const Temblemstar*>& near,
                          Trgbvalue& c) {
    const double dx = x - emblemradius, dy = y - emblemradius;
    const double d2 = dx * dx + dy * dy;
    if (d2 >= emblemradius * emblemradius) return false;
    if (d2 >= ringinside * ringinside) {
      c = ring;
    } else if (y >= horizon[column]) {
      c = hills;
    } else {
      const double mx = x - moonx, my = y - moony, bx = x - bitex, by = y - bitey;
      if (mx * mx + my * my < moonr * moonr && bx * bx + by * by >= biter * biter) {
        c = moon;
      } else {
        c = mixrgb(skycentre, skyrim, std::sqrt(d2) / emblemradius);
        for (const Temblemstar* star : near) {
          const double sx = x - star->x, sy = y - star->y;
          if (sx * sx + sy * sy < star->r * star->r)
            c = {static_cast<double>(star->level), static_cast<double>(star->level),
                 static_cast<double>(std::min(255, star->level + 20))};
        }
      }
    }
    return true;
  };
  std::vector<const Temblemstar*> rowstars, near;
  for (int py = area.top(); py <= area.bottom(); ++py) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(py));
    const double top = (py - at.y()) * unit, bottom = top + unit;
    rowstars.clear();
    for (const Temblemstar& star : stars)
      if (star.y + star.r > top && star.y - star.r < bottom) rowstars.push_back(&star);
    const bool moonrow = moony + moonr > top && moony - moonr < bottom;
    for (int px = area.left(); px <= area.right(); ++px) {
      const double left = (px - at.x()) * unit, right = left + unit;
      const std::size_t firstcolumn = static_cast<std::size_t>(px - at.x()) * emblemsamples;
      // The pixel's nearest and farthest points from the disc's centre.
      const double nx = std::clamp(emblemradius, left, right) - emblemradius;
      const double ny = std::clamp(emblemradius, top, bottom) - emblemradius;
      if (nx * nx + ny * ny >= emblemradius * emblemradius) continue;
      const double fx = std::max(std::abs(left - emblemradius), std::abs(right - emblemradius));
      const double fy = std::max(std::abs(top - emblemradius), std::abs(bottom - emblemradius));
      near.clear();
      for (const Temblemstar* star : rowstars)
        if (star->x + star->r > left && star->x - star->r < right) near.push_back(star);
      double lowest = horizon[firstcolumn];
      for (int sx = 1; sx < emblemsamples; ++sx) lowest = std::min(lowest, horizon[firstcolumn + sx]);
      Trgbvalue mean{0, 0, 0};
      double alpha = 1.0;
      if (fx * fx + fy * fy < ringinside * ringinside && bottom < lowest && near.empty() &&
          !(moonrow && moonx + moonr > left && moonx - moonr < right)) {
        // Open sky only: the shade at the pixel's centre.
        const double cx = left + unit / 2 - emblemradius, cy = top + unit / 2 - emblemradius;
        mean = mixrgb(skycentre, skyrim, std::sqrt(cx * cx + cy * cy) / emblemradius);
      } else {
        int covered = 0;
        for (int sy = 0; sy < emblemsamples; ++sy) {
          const double y = top + (sy + 0.5) * step;
          for (int sx = 0; sx < emblemsamples; ++sx) {
            Trgbvalue c;
            if (!sample(left + (sx + 0.5) * step, y, firstcolumn + static_cast<std::size_t>(sx), near, c)) continue;
            mean.r += c.r;
            mean.g += c.g;
            mean.b += c.b;
            ++covered;
          }
        }
        if (covered == 0) continue;
        mean = {mean.r / covered, mean.g / covered, mean.b / covered};
        alpha = static_cast<double>(covered) / (emblemsamples * emblemsamples);
      }
      // Over what lies below, by the share of the pixel the disc covers.
      const QRgb below = row[px];
      const double keep = 1.0 - alpha;
      const auto channel = [&](double value, int under) {
        return std::clamp(static_cast<int>(value * alpha + under * keep + 0.5), 0, 255);
      };
      row[px] = qRgba(channel(mean.r, qRed(below)), channel(mean.g, qGreen(below)), channel(mean.b, qBlue(below)),
                      channel(255.0, opaque ? 255 : qAlpha(below)));
    }
  }
}

QImage programicon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  drawemblem(image, QPoint(0, 0), size);
  return image;
}

namespace {

// The splash picture's emblem: its top left corner and side.
constexpr int emblemleft = 14;
constexpr int emblemtop = 14;
constexpr int emblemside = 98;
static_assert(emblemtop + emblemside <= steprows, "the rows each step draws again hold the pale ground only");

// The pale ground, light enough for the black texts, from `from` to the last row: a cream at the top shading
// to a light blue at the bottom.
void drawsplashground(QImage& image, int from) {
  const int h = image.height();
  for (int y = std::max(0, from); y < h; ++y) {
    const double t = (y + 0.5) / h;
    const QRgb colour = qRgb(static_cast<int>(std::lround(250 + (226 - 250) * t)),
                             static_cast<int>(std::lround(246 + (234 - 246) * t)),
                             static_cast<int>(std::lround(232 + (246 - 232) * t)));
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(row, row + image.width(), colour);
  }
}

}  // namespace

QImage splashpicture() {
  QImage image(picturewidth, pictureheight, QImage::Format_RGB32);
  drawsplashground(image, 0);
  drawemblem(image, QPoint(emblemleft, emblemtop), emblemside);
  return image;
}

int progressfill(int innerwidth, int count, int total) {
  if (total <= 0 || innerwidth <= 0) return 0;
  return static_cast<int>(static_cast<long long>(innerwidth) * count / total);
}

int progresspercent(int count, int total) {
  if (total <= 0) return 0;
  return static_cast<int>(static_cast<long long>(count) * 100 / total);
}

// ---- Window -------------------------------------------------------------------------------------------------

Tsplashglyphs loadsplashglyphs() {
  Tsplashglyphs glyphs;
  const Tnamedfont bold = splashfontof(true), text = splashfontof(false);
  glyphs.ok = loadorbuildfont(glyphs.bold, bold.name.c_str(), bold.request) == 0 &&
              loadorbuildfont(glyphs.text, text.name.c_str(), text.request) == 0 && glyphs.bold.count > 0 &&
              glyphs.text.count > 0;
  return glyphs;
}

TStartupWindow::TStartupWindow(const std::string& versiontext, const std::string& logpath, Tsplashglyphs glyphs)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      version_(versiontext), picture_(splashpicture()), ownpicture_(!picture_.isNull()),
      glyphs_(std::move(glyphs)) {
  setWindowTitle(qtext(uistring(ui::startupcaption)));
  setAttribute(Qt::WA_OpaquePaintEvent);
  const QSize size = picture_.isNull() ? QSize(320, 240) : picture_.size();
  setFixedSize(size);
  // Centred on the screen, halves truncated.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desk = screen->geometry();
    move(desk.x() + (desk.width() - size.width()) / 2, desk.y() + (desk.height() - size.height()) / 2);
  }
  log_.open(logpath);
}

TStartupWindow::~TStartupWindow() {
  if (startupwindow == this) startupwindow = nullptr;
}

void TStartupWindow::Step(const std::string& text, const Tsystemtime* at) {
  text_ = text;
  ++count_;
  if (isVisible()) repaint();
  log_.write(text, startdebug != 0, at);
  if (loadpumping) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TStartupWindow::Passedstep(const std::string& text, const Tsystemtime& at) {
  text_ = text;
  ++count_;
  log_.write(text, startdebug != 0, &at);
}

void TStartupWindow::logline(const std::string& text, const Tsystemtime* at) { log_.write(text, false, at); }

void TStartupWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  draw(painter);
}

QImage TStartupWindow::render() {
  QImage image(size(), QImage::Format_RGB32);
  QPainter painter(&image);
  draw(painter);
  return image;
}

const QImage& TStartupWindow::compose() {
  const bool made = !frame_.isNull();
  if (!made) {
    // Made once, in the picture's own memory (no copy of it to fault in): the picture and the version text,
    // which stay.
    if (picture_.isNull()) {
      frame_ = QImage(size(), QImage::Format_RGB32);
      frame_.fill(QColor(255, 255, 224));
    } else {
      frame_ = std::move(picture_);
      picture_ = QImage();
    }
    drawglyphs(frame_, glyphs_.bold, QPoint(125, 16), version_, qRgb(0, 0, 0), frame_.rect());
  }
  QImage& image = frame_;
  const int w = image.width();
  const int h = image.height();
  const QRgb black = qRgb(0, 0, 0);
  if (made) {
    // The rows from steprows down, which every step draws again, as they were before any step: the ground, and
    // the version text where it reaches that far.
    const int from = std::clamp(steprows, 0, h);
    if (ownpicture_) {
      drawsplashground(image, from);
    } else {
      for (int y = from; y < h; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), w, qRgb(255, 255, 224));
    }
    drawglyphs(image, glyphs_.bold, QPoint(125, 16), version_, black, QRect(0, from, w, h - from));
  }
  // 4. Step text: its last lines that fit the area.
  const QRect steparea(QPoint(16, 230), QPoint(w - 32, h - 16));
  const int lineheight = glyphline(glyphs_.text);
  std::vector<std::string> lines = textlines(text_);
  std::size_t first = 0;
  while (lines.size() - first > 1 && static_cast<int>(lines.size() - first) * lineheight > steparea.height()) ++first;
  std::string step;
  for (std::size_t i = first; i < lines.size(); ++i) step += (i > first ? "\n" : "") + lines[i];
  drawglyphs(image, glyphs_.text, steparea.topLeft(), step, black, steparea);
  // 5. "Caricamento...".
  drawglyphs(image, glyphs_.text, QPoint(16, 190), uistring(ui::loading), black, image.rect());
  // 6. The bar: outer frame (16, 210)-(w - 16, 228) exclusive of its right and bottom edges, inner one pixel in.
  const QRect outer(16, 210, w - 32, 18);
  const QRect inner = outer.adjusted(1, 1, -1, -1);
  const int fill = progressfill(inner.width(), count_, startupsteptotal);
  const QRect filled(inner.left(), inner.top(), fill, inner.height());
  {
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(outer.adjusted(0, 0, -1, -1));
    p.fillRect(filled, QColor(0, 0, 255));
  }
  // 7. The percentage, white over the filled part and black over the rest.
  const std::string percent = std::to_string(progresspercent(count_, startupsteptotal)) + '%';
  const QPoint at(inner.left() + inner.width() / 2 - glyphwidth(glyphs_.text, percent) / 2,
                  inner.top() + inner.height() / 2 - lineheight / 2);
  drawglyphs(image, glyphs_.text, at, percent, qRgb(255, 255, 255), filled);
  drawglyphs(image, glyphs_.text, at, percent, black,
             QRect(inner.left() + fill, inner.top(), inner.width() - fill, inner.height()));
  return image;
}

void TStartupWindow::draw(QPainter& p) {
  if (glyphs_.ok) {
    p.drawImage(0, 0, compose());
    return;
  }
  const int w = picture_.isNull() ? width() : picture_.width();
  const int h = picture_.isNull() ? height() : picture_.height();
  // 1. Background.
  if (picture_.isNull()) {
    p.fillRect(rect(), QColor(255, 255, 224));
  } else {
    p.drawImage(0, 0, picture_);
  }
  p.setPen(Qt::black);
  // 3. Version text, lines broken only at its own line ends.
  QFont versionfont(QStringLiteral("Liberation Sans"));
  versionfont.setPixelSize(16);
  versionfont.setBold(true);
  p.setFont(versionfont);
  p.drawText(QRect(QPoint(125, 16), QPoint(w - 32, 100)), Qt::AlignLeft | Qt::AlignTop, qtext(version_));
  // 4. Step text: its last lines that fit the area.
  QFont textfont(QStringLiteral("Liberation Sans"));
  textfont.setPixelSize(12);
  p.setFont(textfont);
  const QRect steparea(QPoint(16, 230), QPoint(w - 32, h - 16));
  QString step = qtext(text_);
  const QFontMetrics metrics(textfont);
  while (metrics.boundingRect(steparea, Qt::AlignLeft | Qt::AlignTop, step).height() > steparea.height()) {
    const qsizetype end = step.indexOf('\n');
    if (end < 0) break;
    step.remove(0, end + 1);
    if (step.startsWith('\r')) step.remove(0, 1);
  }
  p.save();
  p.setClipRect(steparea);
  p.drawText(steparea, Qt::AlignLeft | Qt::AlignTop, step);
  p.restore();
  // 5. "Caricamento...".
  p.drawText(QRect(QPoint(16, 190), QPoint(w - 32, h - 16)), Qt::AlignLeft | Qt::AlignTop,
             qtext(uistring(ui::loading)));
  // 6. The bar: outer frame (16, 210)-(w - 16, 228) exclusive of its right and bottom edges, inner one pixel in.
  const QRect outer(16, 210, w - 32, 18);
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(outer.adjusted(0, 0, -1, -1));
  const QRect inner = outer.adjusted(1, 1, -1, -1);
  const int fill = progressfill(inner.width(), count_, startupsteptotal);
  const QRect filled(inner.left(), inner.top(), fill, inner.height());
  p.fillRect(filled, QColor(0, 0, 255));
  // 7. The percentage, white over the filled part and black over the rest.
  const QString percent = QString::number(progresspercent(count_, startupsteptotal)) + '%';
  const QRect textrect = p.fontMetrics().boundingRect(percent);
  const QPoint at(inner.left() + inner.width() / 2 - textrect.width() / 2,
                  inner.top() + inner.height() / 2 - textrect.height() / 2);
  const QRect box(at, textrect.size());
  p.save();
  p.setClipRect(filled);
  p.setPen(Qt::white);
  p.drawText(box, Qt::AlignLeft | Qt::AlignTop, percent);
  p.setClipRect(QRect(inner.left() + fill, inner.top(), inner.width() - fill, inner.height()));
  p.setPen(Qt::black);
  p.drawText(box, Qt::AlignLeft | Qt::AlignTop, percent);
  p.restore();
}

void closestartupwindow() {
  if (!startupwindow) return;
  TStartupWindow* window = startupwindow;
  startupwindow = nullptr;
  windowservices.startupwindow = nullptr;
  // A notice raised during the start-up may still be open (the first frame can be painted from inside its
  // event loop): the splash owns it for the window system only (see Tanswerer::ask), and the main frame
  // takes it over, so that it stays above the window it concerns.
  if (const QWindow* splash = window->windowHandle()) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      QWindow* handle = w != window ? w->windowHandle() : nullptr;
      if (handle && handle->transientParent() == splash)
        handle->setTransientParent(mainframe ? mainframe->windowHandle() : nullptr);
    }
  }
  window->hide();
  delete window;
}
