// The chart's canvas over a QPainter.
#include "shell/printcanvas.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/platform.h"

namespace {

// The Greek letters of the symbol encoding, for 'A'..'Z' and 'a'..'z'.
constexpr char16_t symbolupper[26] = {0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399,
                                      0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F, 0x3A0, 0x398, 0x3A1,
                                      0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396};
// Indexed by letter minus 'a', so the entries must stay in Latin letter order: 'g' is entry 6 and
// gives 0x3B3, gamma.
constexpr char16_t symbollower[26] = {0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9,
                                      0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1,
                                      0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6};

// The callers check for a null pointer first; the points are copied in order and the outline is
// not closed here.
QPolygonF polygonof(const Tcanvaspoint* points, int count) {
  QPolygonF polygon;
  polygon.reserve(count);
  for (int i = 0; i < count; ++i) polygon << QPointF(points[i].x, points[i].y);
  return polygon;
}

}  // namespace

// Red is taken from bits 16 to 23, so 0xFF8000 gives 255, 128, 0. The top byte is dropped and the
// colour is opaque.
QColor canvascolour(std::uint32_t rgb) {
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

// Works byte by byte, which is enough because Windows-1252 has one byte per character. Null gives
// an empty string.
QString symboltext(const char* text) {
  QString out;
  if (!text) return out;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    if (c >= 'A' && c <= 'Z') {
      out += QChar(symbolupper[c - 'A']);
    } else if (c >= 'a' && c <= 'z') {
      out += QChar(symbollower[c - 'a']);
    } else {
      out += QString::fromStdString(platform::cp1252toutf8(std::string(1, c)));
    }
  }
  return out;
}

// Only a reference to the painter is kept, so it must outlive the canvas. Setting a default pen
// and font here keeps pen_ and font_ in step with the painter before the chart chooses its own.
TPainterCanvas::TPainterCanvas(QPainter& painter, bool metafile) : painter_(painter), metafile_(metafile) {
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
  setpen(Tcanvaspen{});
  setfont(Tcanvasfont{});
}

// Layers are only counted; the name is dropped and nothing is grouped in the output.
void TPainterCanvas::beginlayer(const char*) { ++layers_; }
void TPainterCanvas::endlayer() {}

void TPainterCanvas::setpen(const Tcanvaspen& pen) {
  // Width 0 is the thinnest line the device draws; other widths are device units of the chart.
  pen_ = QPen(canvascolour(pen.colour), pen.width <= 0 ? 0.0 : static_cast<double>(pen.width), Qt::SolidLine,
              Qt::RoundCap, Qt::RoundJoin);
  // Dashes and gaps in device units (Qt counts them in pen widths): 2.4 mm dashes, 0.3 mm dots, 0.9 to 1.2 mm
  // gaps in the chart's tenths of a millimetre. Flat ends keep the lengths exact.
  static const QList<qreal> patterns[4] = {{}, {24, 12}, {3, 9}, {24, 9, 3, 9}};
  // At least 1, since the pattern is divided by it and a thinnest-line pen has width 0. With width
  // 2 the pattern {24, 12} becomes {12, 6} pen widths.
  dashunit_ = std::max(pen.width, 1);
  dashlength_ = 0;
  if (pen.pattern > canvaslinesolid && pen.pattern <= canvaslinedashdotted) {
    QList<qreal> dashes = patterns[pen.pattern];
    for (qreal& d : dashes) d /= dashunit_;
    pen_.setCapStyle(Qt::FlatCap);
    pen_.setDashPattern(dashes);
    // The period is summed from the undivided pattern, so it stays in device units: 36 for {24,
    // 12}. It remains 0 for a solid pen, which makes line() skip the dash bookkeeping.
    for (const qreal d : patterns[pen.pattern]) dashlength_ += d;
  }
  dashrun_ = 0;
  painter_.setPen(pen_);
}

// Only remembered here: polygon() and ellipse() hand the brush to the painter when they are asked
// to fill.
void TPainterCanvas::setbrush(std::uint32_t colour) { brush_ = canvascolour(colour); }
void TPainterCanvas::applytextcolour(std::uint32_t colour) { textcolour_ = canvascolour(colour); }

void TPainterCanvas::setfont(const Tcanvasfont& font) {
  symbol_ = font.symbol;
  QFont f;
  // The chart's default face is a plain sans-serif (the symbol font's letters come from it too).
  const QString face = (font.face && *font.face && !font.symbol) ? QString::fromLatin1(font.face) : QStringLiteral("Arial");
  f.setFamily(face);
  f.setStyleHint(QFont::SansSerif);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
  const int cell = std::max(font.height, 1);
  const auto key = std::make_pair(cell, font.weight);
  auto it = sizes_.find(key);
  if (it == sizes_.end()) {
    // The em size whose ascent + descent is the cell height asked for.
    f.setPixelSize(1000);
    // Measured at 1000 pixels to keep rounding small. If that font is 1150 high, a cell of 46
    // needs 46 * 1000 / 1150 = 40 pixels.
    const QFontMetricsF metrics(f);
    const double ratio = metrics.height() > 0 ? 1000.0 / metrics.height() : 1.0;
    it = sizes_.emplace(key, std::max(1.0, std::round(cell * ratio))).first;
  }
  f.setPixelSize(static_cast<int>(it->second));
  font_ = f;
  painter_.setFont(font_);
}

void TPainterCanvas::line(float x0, float y0, float x1, float y1) {
  if (dashlength_ > 0) {
    // A line that starts where the last one ended carries its dashes on; any other starts them afresh.
    if (x0 != dashend_.x() || y0 != dashend_.y()) dashrun_ = 0;
    pen_.setDashOffset(dashrun_ / dashunit_);
    dashrun_ = std::fmod(dashrun_ + std::hypot(static_cast<double>(x1 - x0), static_cast<double>(y1 - y0)), dashlength_);
    dashend_ = QPointF(x1, y1);
  }
  painter_.setPen(pen_);
  painter_.drawLine(QPointF(x0, y0), QPointF(x1, y1));
}

void TPainterCanvas::polyline(const Tcanvaspoint* points, int count) {
  if (!points || count < 2) return;
  painter_.setPen(pen_);
  painter_.drawPolyline(polygonof(points, count));
}

void TPainterCanvas::polygon(const Tcanvaspoint* points, int count, bool filled) {
  if (!points || count < 2) return;
  painter_.setPen(pen_);
  painter_.setBrush(filled ? QBrush(brush_) : QBrush(Qt::NoBrush));
  // Odd-even filling leaves areas that the outline covers twice empty. The painter joins the last
  // point to the first.
  painter_.drawPolygon(polygonof(points, count), Qt::OddEvenFill);
}

void TPainterCanvas::ellipse(float cx, float cy, float rx, float ry, bool filled) {
  painter_.setPen(pen_);
  painter_.setBrush(filled ? QBrush(brush_) : QBrush(Qt::NoBrush));
  painter_.drawEllipse(QPointF(cx, cy), static_cast<double>(rx), static_cast<double>(ry));
}

void TPainterCanvas::fillrect(int x0, int y0, int x1, int y1, std::uint32_t colour) {
  // The corners may come in any order; two equal corners still fill one unit by one.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // Both corners are inside the rectangle.
  painter_.fillRect(QRectF(x0, y0, static_cast<double>(x1) - x0 + 1, static_cast<double>(y1) - y0 + 1),
                    canvascolour(colour));
}

// Depends on the font chosen last through setfont(). Null becomes an empty string, which text()
// and textinbox() do not draw.
QString TPainterCanvas::decode(const char* text) const {
  if (!text) return {};
  return symbol_ ? symboltext(text) : QString::fromStdString(platform::cp1252toutf8(text));
}

void TPainterCanvas::text(float x, float y, const char* text, int align) {
  const QString s = decode(text);
  if (s.isEmpty()) return;
  const QFontMetricsF metrics(font_, painter_.device());
  double bx = x, by = y;
  const double w = metrics.horizontalAdvance(s);
  // Centre wins over right when both are set, and without either x is the left edge.
  if (align & canvastextcentre)
    bx -= w / 2;
  else if (align & canvastextright)
    bx -= w;
  // The painter wants a baseline, so the other anchors are converted. For middle with ascent 30
  // and descent 10 the baseline lies 10 below y, and the cell reaches from y - 20 to y + 20.
  // Without a flag y is the top of the cell.
  if (align & canvastextbaseline) {
    // y is the baseline already.
  } else if (align & canvastextmiddle) {
    by += (metrics.ascent() - metrics.descent()) / 2;
  } else if (align & canvastextbottom) {
    by -= metrics.descent();
  } else {
    by += metrics.ascent();
  }
  // Text takes its colour from the painter's pen, so the chart's pen is put back afterwards.
  painter_.setPen(textcolour_);
  painter_.drawText(QPointF(bx, by), s);
  painter_.setPen(pen_);
}

void TPainterCanvas::measuretext(const char* text, int& width, int& height) {
  const QFontMetricsF metrics(font_, painter_.device());
  // Rounded up so that the reported size is never smaller than the text. An empty text has width 0
  // but still the full font height.
  width = static_cast<int>(std::ceil(metrics.horizontalAdvance(decode(text))));
  height = static_cast<int>(std::ceil(metrics.height()));
}

void TPainterCanvas::textinbox(int x0, int y0, int x1, int y1, const char* text) {
  const QString s = decode(text);
  if (s.isEmpty() || x1 <= x0 || y1 <= y0) return;
  // Unlike in fillrect(), the far corner is outside: the width is x1 - x0. Words wrap at the box's
  // width, and lines that run past the bottom are cut by the clip.
  const QRectF box(x0, y0, x1 - x0, y1 - y0);
  painter_.save();
  painter_.setClipRect(box, Qt::IntersectClip);
  painter_.setPen(textcolour_);
  painter_.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, s);
  painter_.restore();
}

void TPainterCanvas::clip(const std::vector<std::vector<Tcanvaspoint>>& polygons) {
  // The painter's own state (and any clip of the page) comes back when the limit is lifted.
  if (clipped_) {
    // This undoes the save() of the previous call, so saves and restores made in between must
    // balance. drawprintpage() therefore lifts the limit before its own restore().
    painter_.restore();
    clipped_ = false;
  }
  if (polygons.empty()) return;
  // The union: every outline turned the same way, so that the winding rule fills each of them.
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const auto& p : polygons) {
    if (p.size() < 3) continue;
    // Twice the signed area; only its sign counts. The points (0,0), (10,0), (10,10) give 100 and
    // are kept, while the reverse order gives -100 and is turned round. Overlapping outlines of
    // opposite direction would otherwise cancel to winding 0 and leave a hole.
    double area = 0;
    for (std::size_t k = 0; k < p.size(); ++k) {
      const Tcanvaspoint& a = p[k];
      const Tcanvaspoint& b = p[(k + 1) % p.size()];
      area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    QPolygonF outline;
    outline.reserve(static_cast<int>(p.size()));
    for (const Tcanvaspoint& q : p) outline << QPointF(q.x, q.y);
    if (area < 0) std::reverse(outline.begin(), outline.end());
    path.addPolygon(outline);
    path.closeSubpath();
  }
  painter_.save();
  clipped_ = true;
  // An existing clip, such as the chart area set by drawprintpage(), is narrowed and not replaced.
  painter_.setClipPath(path, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void TPainterCanvas::image(int x, int y, int w, int h, const std::uint8_t* pixels, int width, int height, int stride) {
  // The stride is in bytes, at four per pixel, and may include padding.
  if (!pixels || width <= 0 || height <= 0 || w <= 0 || h <= 0 || stride < 4 * width) return;
  // Wraps the caller's memory without copying it; the fourth byte of each pixel is ignored.
  const QImage picture(pixels, width, height, stride, QImage::Format_RGB32);
  painter_.drawImage(QRectF(x, y, w, h), picture);
}
