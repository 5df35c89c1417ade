// The toolbar's glyphs: 24 x 24 pictures in the 16 standard colours, drawn here without antialiasing on a
// magenta background (the colour of pixel 0, 0, which the buttons turn into their face).
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "widgets/bitmaps.h"
#include "widgets/toolbar.h"

namespace {

enum Tcolour {
  black, darkred, darkgreen, olive, navy, purple, teal, silver,
  grey, red, lime, yellow, blue, magenta, cyan, white
};

const QList<QRgb> standardcolours = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};

QColor colour(Tcolour c) { return QColor::fromRgb(standardcolours[c]); }

// A painter over a fresh picture; the picture becomes indexed when the drawing ends.
class Tglyph {
 public:
  Tglyph() : rgb(toolbarglyphsize, toolbarglyphsize, QImage::Format_RGB32) {
    rgb.fill(colour(magenta));
    p.begin(&rgb);
    p.setRenderHint(QPainter::Antialiasing, false);
  }
  QPainter& painter() { return p; }

  void pen(Tcolour c, int width = 1) { p.setPen(QPen(colour(c), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)); }
  void nopen() { p.setPen(Qt::NoPen); }
  void brush(Tcolour c) { p.setBrush(colour(c)); }
  void nobrush() { p.setBrush(Qt::NoBrush); }
  void line(int x0, int y0, int x1, int y1) { p.drawLine(x0, y0, x1, y1); }
  void box(int x, int y, int w, int h, Tcolour c) { p.fillRect(x, y, w, h, colour(c)); }
  void dot(int x, int y, Tcolour c) { p.fillRect(x, y, 1, 1, colour(c)); }
  void ellipse(int x, int y, int w, int h) { p.drawEllipse(x, y, w, h); }
  void polygon(std::initializer_list<QPoint> points) { p.drawPolygon(points.begin(), static_cast<int>(points.size())); }
  // A five-pointed star around (cx, cy).
  void star(double cx, double cy, double r, Tcolour fill, Tcolour edge) {
    QPolygonF star;
    for (int k = 0; k < 10; ++k) {
      const double a = -M_PI / 2 + k * M_PI / 5;
      const double rr = k % 2 == 0 ? r : r * 0.45;
      star << QPointF(cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    pen(edge);
    brush(fill);
    p.drawPolygon(star.toPolygon());
  }

  QImage done(const QList<QRgb>& table = standardcolours) {
    p.end();
    return rgb.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
  }

 private:
  QImage rgb;
  QPainter p;
};

// ---- The drawings -------------------------------------------------------------------------------------------------

// A magnifying glass with a plus or a minus.
QImage magnifier(bool plus) {
  Tglyph g;
  g.pen(olive, 3);
  g.line(15, 15, 20, 20);
  g.pen(black, 2);
  g.brush(white);
  g.ellipse(3, 3, 13, 13);
  g.box(6, 9, 8, 2, black);
  if (plus) g.box(9, 6, 2, 8, black);
  return g.done();
}

QImage stars() {
  Tglyph g;
  g.star(9, 11, 8, yellow, olive);
  g.star(19, 5, 4, white, grey);
  g.star(18, 18, 4.5, yellow, olive);
  return g.done();
}

QImage planet() {
  Tglyph g;
  // The ring behind, the globe, the ring in front.
  g.pen(grey, 2);
  g.nobrush();
  g.ellipse(1, 8, 21, 8);
  g.pen(olive);
  g.brush(yellow);
  g.ellipse(6, 5, 12, 13);
  g.pen(olive);
  g.line(7, 9, 16, 9);
  g.pen(grey, 2);
  g.painter().drawArc(1, 8, 21, 8, 180 * 16, 180 * 16);
  return g.done();
}

QImage asteroid() {
  Tglyph g;
  g.pen(grey);
  g.brush(silver);
  g.polygon({{4, 9}, {9, 4}, {16, 5}, {20, 10}, {18, 17}, {12, 20}, {5, 17}});
  g.box(8, 8, 3, 2, grey);
  g.box(14, 12, 2, 3, grey);
  g.box(9, 15, 2, 2, grey);
  return g.done();
}

QImage comet() {
  Tglyph g;
  g.nopen();
  g.brush(teal);
  g.polygon({{16, 4}, {19, 8}, {3, 21}, {2, 20}});
  g.brush(cyan);
  g.polygon({{16, 5}, {18, 7}, {5, 18}});
  g.pen(silver);
  g.brush(white);
  g.ellipse(15, 3, 6, 6);
  return g.done();
}

QImage galaxy() {
  Tglyph g;
  QPainter& p = g.painter();
  p.translate(12, 12);
  p.rotate(-30);
  g.nopen();
  g.brush(purple);
  p.drawEllipse(-11, -5, 22, 10);
  g.brush(silver);
  p.drawEllipse(-7, -3, 14, 6);
  g.brush(white);
  p.drawEllipse(-3, -2, 6, 4);
  p.resetTransform();
  g.dot(12, 12, yellow);
  g.dot(11, 12, yellow);
  return g.done();
}

QImage satellite() {
  Tglyph g;
  for (const int x : {1, 15}) {
    g.pen(navy);
    g.brush(blue);
    g.painter().drawRect(x, 8, 7, 7);
    g.line(x + 3, 8, x + 3, 15);
    g.line(x, 11, x + 7, 11);
  }
  g.box(8, 11, 7, 1, grey);
  g.pen(black);
  g.brush(silver);
  g.painter().drawRect(9, 8, 5, 7);
  g.pen(grey);
  g.line(11, 7, 11, 3);
  g.box(10, 2, 3, 1, grey);
  return g.done();
}

QImage referencelines() {
  Tglyph g;
  g.pen(navy);
  g.nobrush();
  g.ellipse(2, 2, 19, 19);
  g.ellipse(7, 2, 9, 19);
  g.line(12, 2, 12, 21);
  g.ellipse(3, 7, 17, 9);
  g.pen(red);
  g.line(2, 12, 21, 12);
  return g.done();
}

QImage constellation() {
  Tglyph g;
  const QPoint points[] = {{2, 5}, {7, 7}, {11, 11}, {15, 11}, {16, 18}, {22, 19}, {21, 12}};
  g.pen(blue);
  for (int k = 0; k + 1 < 7; ++k) g.line(points[k].x(), points[k].y(), points[k + 1].x(), points[k + 1].y());
  g.line(15, 11, 21, 12);
  for (const QPoint& q : points) {
    g.box(q.x() - 1, q.y() - 1, 3, 3, yellow);
    g.dot(q.x() - 1, q.y() - 1, olive);
  }
  return g.done();
}

QImage target() {
  Tglyph g;
  g.pen(red, 2);
  g.nobrush();
  g.ellipse(5, 5, 13, 13);
  g.pen(black);
  g.line(11, 1, 11, 8);
  g.line(11, 15, 11, 22);
  g.line(1, 11, 8, 11);
  g.line(15, 11, 22, 11);
  g.box(10, 10, 3, 3, red);
  return g.done();
}

QImage clockface() {
  Tglyph g;
  g.pen(black, 2);
  g.brush(white);
  g.ellipse(2, 2, 19, 19);
  for (int k = 0; k < 12; ++k) {
    const double a = k * M_PI / 6;
    g.dot(static_cast<int>(std::lround(11.5 + 7.5 * std::cos(a))), static_cast<int>(std::lround(11.5 + 7.5 * std::sin(a))), grey);
  }
  g.pen(black, 2);
  g.line(11, 11, 11, 6);
  g.pen(darkred, 1);
  g.line(11, 11, 16, 14);
  return g.done();
}

QImage localconditions() {
  Tglyph g;
  g.pen(olive);
  g.brush(yellow);
  g.ellipse(14, 2, 6, 6);
  g.pen(darkgreen);
  g.brush(lime);
  g.polygon({{0, 17}, {6, 11}, {11, 15}, {16, 10}, {23, 16}, {23, 23}, {0, 23}});
  g.box(0, 19, 24, 5, darkgreen);
  g.box(5, 13, 1, 6, olive);
  g.box(3, 10, 5, 4, darkgreen);
  return g.done();
}

QImage orientation() {
  Tglyph g;
  g.pen(grey);
  g.nobrush();
  g.ellipse(2, 2, 19, 19);
  g.nopen();
  g.brush(red);
  g.polygon({{12, 2}, {15, 12}, {9, 12}});
  g.brush(white);
  g.pen(grey);
  g.polygon({{12, 21}, {15, 12}, {9, 12}});
  g.pen(black);
  g.line(3, 12, 8, 12);
  g.line(16, 12, 21, 12);
  return g.done();
}

// A padlock, open (the shackle lifted to the right) or closed.
QImage padlock(bool closed) {
  Tglyph g;
  g.pen(grey, 2);
  g.nobrush();
  if (closed) {
    g.painter().drawArc(7, 3, 10, 12, 0, 180 * 16);
    g.line(7, 9, 7, 12);
    g.line(17, 9, 17, 12);
  } else {
    g.painter().drawArc(12, 1, 10, 12, 0, 180 * 16);
    g.line(22, 7, 22, 10);
    g.line(12, 7, 12, 12);
  }
  g.pen(olive);
  g.brush(yellow);
  g.painter().drawRect(4, 11, 15, 10);
  g.box(11, 14, 2, 4, black);
  return g.done();
}

// A crescent Moon with a star; the night picture draws it in red, its star in entry 12.
QImage nightvision(bool night) {
  Tglyph g;
  g.nopen();
  g.brush(night ? red : yellow);
  g.ellipse(3, 3, 17, 17);
  g.brush(magenta);
  g.ellipse(8, 1, 16, 16);
  g.star(18, 17, 4, night ? blue : white, night ? blue : grey);
  if (!night) return g.done();
  // Entry 12 of the night picture is a light red that stays as it is in night vision.
  QList<QRgb> table = standardcolours;
  table[blue] = qRgb(255, 96, 96);
  QImage image = g.done();
  image.setColorTable(table);
  return image;
}

QImage telescope() {
  Tglyph g;
  QPainter& p = g.painter();
  g.pen(black);
  g.line(11, 13, 5, 22);
  g.line(11, 13, 17, 22);
  g.line(11, 13, 11, 22);
  p.translate(11, 10);
  p.rotate(-35);
  g.pen(grey);
  g.brush(white);
  p.drawRect(-10, -3, 20, 6);
  g.brush(navy);
  p.drawRect(8, -4, 3, 8);
  p.resetTransform();
  return g.done();
}

QImage printer() {
  Tglyph g;
  g.pen(grey);
  g.brush(white);
  g.painter().drawRect(6, 2, 11, 8);
  g.pen(black);
  g.brush(silver);
  g.painter().drawRect(2, 9, 19, 8);
  g.box(4, 11, 2, 1, lime);
  g.pen(grey);
  g.brush(white);
  g.painter().drawRect(6, 15, 11, 6);
  g.box(8, 17, 7, 1, grey);
  g.box(8, 19, 5, 1, grey);
  return g.done();
}

QImage annotation() {
  Tglyph g;
  g.box(2, 4, 10, 1, navy);
  g.box(2, 8, 8, 1, navy);
  g.box(2, 12, 6, 1, navy);
  QPainter& p = g.painter();
  p.translate(15, 13);
  p.rotate(45);
  g.pen(olive);
  g.brush(yellow);
  p.drawRect(-8, -2, 13, 4);
  g.brush(red);
  p.drawRect(-10, -2, 2, 4);
  g.pen(black);
  g.brush(silver);
  p.drawPolygon(QPolygon({QPoint(5, -2), QPoint(9, 0), QPoint(5, 2)}));
  p.resetTransform();
  return g.done();
}

QImage play() {
  Tglyph g;
  g.pen(darkgreen);
  g.brush(lime);
  g.polygon({{6, 3}, {19, 11}, {6, 20}});
  return g.done();
}

QImage stop() {
  Tglyph g;
  g.pen(darkred);
  g.brush(red);
  g.painter().drawRect(5, 5, 13, 13);
  return g.done();
}

// A curved arrow: to the left (undo) or mirrored (redo).
QImage arrow(bool redo) {
  Tglyph g;
  QPainter& p = g.painter();
  if (redo) {
    p.translate(23, 0);
    p.scale(-1, 1);
  }
  g.pen(navy, 3);
  g.nobrush();
  p.drawArc(5, 6, 15, 14, 0, 180 * 16);
  p.drawLine(20, 13, 20, 18);
  g.nopen();
  g.brush(navy);
  p.drawPolygon(QPolygon({QPoint(0, 13), QPoint(10, 13), QPoint(5, 19)}));
  return g.done();
}

// A slide with a play triangle (the script) or a stop square (a script running).
QImage slide(bool running) {
  Tglyph g;
  g.pen(black);
  g.brush(white);
  g.painter().drawRect(2, 3, 19, 15);
  g.box(3, 4, 18, 14, silver);
  g.box(5, 6, 14, 10, white);
  g.pen(black);
  g.line(8, 20, 15, 20);
  g.line(11, 18, 11, 20);
  if (running) {
    g.pen(darkred);
    g.brush(red);
    g.painter().drawRect(9, 8, 6, 6);
  } else {
    g.pen(darkgreen);
    g.brush(lime);
    g.polygon({{9, 7}, {15, 11}, {9, 15}});
  }
  return g.done();
}

}  // namespace

const QList<QRgb>& glyphpalette() { return standardcolours; }

void registertoolbarglyphs() {
  static bool done = false;
  if (done) return;
  done = true;
  registerglyph(2030, Tglyphface::plain, [] { return magnifier(true); });
  registerglyph(2031, Tglyphface::plain, [] { return magnifier(false); });
  registerglyph(2001, Tglyphface::plain, stars);
  registerglyph(2003, Tglyphface::plain, planet);
  registerglyph(2004, Tglyphface::plain, asteroid);
  registerglyph(2015, Tglyphface::plain, comet);
  registerglyph(2096, Tglyphface::plain, galaxy);
  registerglyph(2035, Tglyphface::plain, satellite);
  registerglyph(2098, Tglyphface::plain, referencelines);
  registerglyph(2097, Tglyphface::plain, constellation);
  registerglyph(2029, Tglyphface::plain, target);
  registerglyph(2011, Tglyphface::plain, clockface);
  registerglyph(2013, Tglyphface::plain, localconditions);
  registerglyph(2099, Tglyphface::plain, orientation);
  registerglyph(2012, Tglyphface::plain, [] { return padlock(false); });
  registerglyph(2012, Tglyphface::pressed, [] { return padlock(true); });
  registerglyph(2033, Tglyphface::plain, [] { return nightvision(false); });
  registerglyph(2033, Tglyphface::night, [] { return nightvision(true); });
  registerglyph(2036, Tglyphface::plain, telescope);
  registerglyph(2063, Tglyphface::plain, printer);
  registerglyph(2064, Tglyphface::plain, annotation);
  registerglyph(2084, Tglyphface::plain, play);
  registerglyph(2082, Tglyphface::plain, stop);
  registerglyph(2095, Tglyphface::plain, [] { return arrow(false); });
  registerglyph(2094, Tglyphface::plain, [] { return arrow(true); });
  registerglyph(2194, Tglyphface::plain, [] { return slide(false); });
  registerglyph(2195, Tglyphface::plain, [] { return slide(true); });
}
