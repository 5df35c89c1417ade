// The splash window and the start-up log.
#include "shell/splash.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

void Tstartlog::write(const std::string& text, bool developer) {
  if (!file_) return;
  const Tsystemtime now = platform::systemutcnow();
  std::fprintf(file_, "%02d:%02d:%02d.%03d\n", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  std::fprintf(file_, "%s\n", platform::cp1252toutf8(text).c_str());
  if (developer) std::fprintf(file_, "heap check result: %d\n", checkheap());
  std::fflush(file_);  // a start that dies later still leaves its steps
}

int checkheap() { return 0; }

// ---- Picture and bar ------------------------------------------------------------------------------------------

// The program's emblem in `disc`: a deep blue sky disc with a few stars, a crescent Moon and a dark horizon.
void drawskydisc(QPainter& p, const QRectF& disc) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn in a 98-unit square and scaled to the disc.
  p.translate(disc.topLeft());
  p.scale(disc.width() / 98.0, disc.height() / 98.0);
  const QRectF unit(0, 0, 98, 98);
  QRadialGradient sky(unit.center(), 49);
  sky.setColorAt(0.0, QColor(24, 44, 96));
  sky.setColorAt(1.0, QColor(6, 10, 32));
  QPainterPath clip;
  clip.addEllipse(unit);
  p.setClipPath(clip);
  p.fillRect(unit, sky);
  std::uint32_t state = 20260101u;
  for (int i = 0; i < 60; ++i) {
    const double x = (nextrandom(state) % 980) / 10.0;
    const double y = (nextrandom(state) % 700) / 10.0;
    const int level = 140 + static_cast<int>(nextrandom(state) % 116);
    const double r = 0.4 + (nextrandom(state) % 10) / 10.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(level, level, std::min(255, level + 20)));
    p.drawEllipse(QPointF(x, y), r, r);
  }
  QPainterPath moon;
  moon.addEllipse(QPointF(70, 26), 11, 11);
  QPainterPath bite;
  bite.addEllipse(QPointF(65, 23), 10, 10);
  p.setBrush(QColor(246, 236, 190));
  p.drawPath(moon.subtracted(bite));
  QPainterPath hills;
  hills.moveTo(0, 78);
  hills.cubicTo(26, 66, 46, 82, 66, 72);
  hills.cubicTo(81, 66, 91, 74, 98, 70);
  hills.lineTo(98, 98);
  hills.lineTo(0, 98);
  hills.closeSubpath();
  p.setBrush(QColor(10, 16, 12));
  p.drawPath(hills);
  p.setClipping(false);
  p.setPen(QPen(QColor(60, 70, 100), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(unit.adjusted(0.75, 0.75, -0.75, -0.75));
  p.restore();
}

QImage programicon(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  drawskydisc(p, QRectF(0, 0, size, size));
  return image;
}

QImage splashpicture() {
  QImage image(picturewidth, pictureheight, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A pale paper background, light enough for the black texts.
  QLinearGradient paper(0, 0, 0, pictureheight);
  paper.setColorAt(0.0, QColor(250, 246, 232));
  paper.setColorAt(1.0, QColor(226, 234, 246));
  p.fillRect(image.rect(), paper);
  // The sky disc at the top left.
  drawskydisc(p, QRectF(14, 14, 98, 98));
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

TStartupWindow::TStartupWindow(const std::string& versiontext, const std::string& logpath)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      version_(versiontext), picture_(splashpicture()) {
  setWindowTitle(qtext(uistring(ui::startupcaption)));
  setAttribute(Qt::WA_OpaquePaintEvent);
  const QSize size = picture_.isNull() ? QSize(320, 240) : picture_.size();
  setFixedSize(size);
  // Centred on the screen, halves truncated.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desk = screen->geometry();
    move(desk.x() + (desk.width() - size.width()) / 2, desk.y() + (desk.height() - size.height()) / 2);
  }
  // The glyphs: read from the cache, or built and saved there at the first start.
  Tfontrequest bold;
  bold.height = splashboldcell;
  bold.weight = 700;
  Tfontrequest text;
  text.height = splashtextcell;
  text.weight = 400;
  ownglyphs_ = loadorbuildfont(boldglyphs_, splashboldfontname, bold) == 0 &&
               loadorbuildfont(textglyphs_, splashtextfontname, text) == 0 && boldglyphs_.count > 0 &&
               textglyphs_.count > 0;
  log_.open(logpath);
}

TStartupWindow::~TStartupWindow() {
  if (startupwindow == this) startupwindow = nullptr;
}

void TStartupWindow::Step(const std::string& text) {
  text_ = text;
  ++count_;
  if (isVisible()) repaint();
  log_.write(text, startdebug != 0);
  if (loadpumping) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TStartupWindow::logline(const std::string& text) { log_.write(text, false); }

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
  if (frame_.isNull()) {
    // Made once, in the picture's own memory (no copy of it to fault in): the picture and the version text,
    // which stay; the rows from steprows down, which every step draws again, are kept apart as the picture has
    // them (with the version text drawn again over them when it reaches that far).
    if (picture_.isNull()) {
      frame_ = QImage(size(), QImage::Format_RGB32);
      frame_.fill(QColor(255, 255, 224));
    } else {
      frame_ = std::move(picture_);
      picture_ = QImage();
    }
    drawglyphs(frame_, boldglyphs_, QPoint(125, 16), version_, qRgb(0, 0, 0), frame_.rect());
    // The rows each step draws over, version text included, as they are before any step.
    const int from = std::clamp(steprows, 0, frame_.height());
    steprowsbackground_ = frame_.copy(0, from, frame_.width(), frame_.height() - from);
  }
  QImage& image = frame_;
  const int w = image.width();
  const int h = image.height();
  const QRgb black = qRgb(0, 0, 0);
  const int from = h - steprowsbackground_.height();
  for (int y = from; y < h; ++y)
    std::memcpy(image.scanLine(y), steprowsbackground_.constScanLine(y - from), static_cast<std::size_t>(w) * 4);
  // 4. Step text: its last lines that fit the area.
  const QRect steparea(QPoint(16, 230), QPoint(w - 32, h - 16));
  const int lineheight = glyphline(textglyphs_);
  std::vector<std::string> lines = textlines(text_);
  std::size_t first = 0;
  while (lines.size() - first > 1 && static_cast<int>(lines.size() - first) * lineheight > steparea.height()) ++first;
  std::string step;
  for (std::size_t i = first; i < lines.size(); ++i) step += (i > first ? "\n" : "") + lines[i];
  drawglyphs(image, textglyphs_, steparea.topLeft(), step, black, steparea);
  // 5. "Caricamento...".
  drawglyphs(image, textglyphs_, QPoint(16, 190), uistring(ui::loading), black, image.rect());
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
  const QPoint at(inner.left() + inner.width() / 2 - glyphwidth(textglyphs_, percent) / 2,
                  inner.top() + inner.height() / 2 - lineheight / 2);
  drawglyphs(image, textglyphs_, at, percent, qRgb(255, 255, 255), filled);
  drawglyphs(image, textglyphs_, at, percent, black,
             QRect(inner.left() + fill, inner.top(), inner.width() - fill, inner.height()));
  return image;
}

void TStartupWindow::draw(QPainter& p) {
  if (ownglyphs_) {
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
