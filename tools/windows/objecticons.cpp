// The icons of the object windows, drawn by the program (see tools/windows/objecticons.h).
#include "tools/windows/objecticons.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "widgets/bitmaps.h"
#include "tools/objectinfo.h"

namespace {

// The drawing functions below use literal coordinates laid out for a 32 by 32 square. Changing
// this value alone would crop the pictures or leave a margin, not scale them.
constexpr int side = 32;

QImage canvas() {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // A QImage created by size starts with undefined pixels, so the fill is what makes everything
  // outside the drawn shape transparent.
  image.fill(Qt::transparent);
  return image;
}

// Draws a ball of radius 10 centred on (16, 16). The light comes from the upper left because the
// gradient is centred on (12, 12): the far edge of the ball lies about 5.7 + 10 = 15.7 from there,
// so the gradient's radius of 16 reaches almost its darkest colour at the lower right.
QImage disc(QColor colour, bool ring = false, bool bands = false) {
  QImage image = canvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient shade(QPointF(12, 12), 16);
  shade.setColorAt(0, colour.lighter(140));
  shade.setColorAt(1, colour.darker(150));
  p.setBrush(shade);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(6, 6, 20, 20));
  if (bands) {
    p.setPen(QPen(colour.darker(180), 2));
    p.drawLine(QPointF(8, 13), QPointF(24, 13));
    p.drawLine(QPointF(7, 19), QPointF(25, 19));
  }
  if (ring) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(220, 200, 150), 2));
    // Drawn after the ball, so the whole ellipse shows in front of it. With the pen 2 wide it
    // covers x from 0 to 32, exactly the canvas width.
    p.drawEllipse(QRectF(1, 12, 30, 8));
  }
  return image;
}

QImage starpicture() {
  QImage image = canvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    // Ten corners 36 degrees apart, alternating between the outer radius 14 and the inner 5.5. As
    // y grows downwards, starting at -90 degrees puts the first point at the top: i = 0 gives (16,
    // 2), and i = 5 gives the notch at the bottom, (16, 21.5).
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const double r = i % 2 == 0 ? 14 : 5.5;
    const QPointF q(16 + r * std::cos(a), 16 + r * std::sin(a));
    if (i == 0)
      path.moveTo(q);
    else
      path.lineTo(q);
  }
  path.closeSubpath();
  p.setPen(QPen(QColor(160, 120, 0), 1));
  p.setBrush(QColor(255, 220, 60));
  p.drawPath(path);
  return image;
}

// The deep-sky symbols of the chart's legend, in the colour of the chart's deep-sky objects.
QImage deepsky(Tobjecticon icon) {
  QImage image = canvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(150, 200, 255);
  p.setPen(QPen(ink, 2));
  p.setBrush(Qt::NoBrush);
  switch (icon) {
    case Tobjecticon::galaxy:
      // The origin moves to the centre before the rotation, so the ellipse, given relative to (0,
      // 0), tilts in place with its right end raised.
      p.translate(16, 16);
      p.rotate(-30);
      p.setBrush(ink.darker(200));
      p.drawEllipse(QRectF(-14, -6, 28, 12));
      break;
    case Tobjecticon::opencluster:
      p.setPen(QPen(ink, 2, Qt::DotLine));
      p.drawEllipse(QRectF(4, 4, 24, 24));
      break;
    case Tobjecticon::nebula:
      p.drawRect(QRectF(5, 5, 22, 22));
      break;
    case Tobjecticon::planetarynebula:
      p.drawEllipse(QRectF(8, 8, 16, 16));
      p.drawLine(QPointF(16, 2), QPointF(16, 8));
      p.drawLine(QPointF(16, 24), QPointF(16, 30));
      p.drawLine(QPointF(2, 16), QPointF(8, 16));
      p.drawLine(QPointF(24, 16), QPointF(30, 16));
      break;
    case Tobjecticon::globularcluster:
      p.drawEllipse(QRectF(4, 4, 24, 24));
      p.drawLine(QPointF(4, 16), QPointF(28, 16));
      p.drawLine(QPointF(16, 4), QPointF(16, 28));
      break;
    case Tobjecticon::clusterwithnebula:
      p.drawEllipse(QRectF(4, 4, 24, 24));
      p.drawRect(QRectF(10, 10, 12, 12));
      break;
    case Tobjecticon::darknebula:
      p.setPen(QPen(ink, 2, Qt::DashLine));
      p.drawRect(QRectF(5, 5, 22, 22));
      break;
    case Tobjecticon::pointsource:
    case Tobjecticon::quasar:
      p.setBrush(ink);
      p.drawEllipse(QRectF(11, 11, 10, 10));
      break;
    // Of the icons registered below, otherdeepsky is the one that arrives here. A deep-sky kind
    // added without its own case would also get this symbol.
    default:  // an object of no other kind
      p.drawEllipse(QRectF(6, 6, 20, 20));
      p.drawPoint(QPointF(16, 16));
      break;
  }
  return image;
}

QImage cometpicture() {
  QImage image = canvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient starts at the middle of the tail's wide end, between (18, 6) and (26, 14). Both
  // stops have the same colour and only the opacity falls, from 220 to 0, so the tail fades out
  // before its tip at (0, 32).
  QLinearGradient tail(QPointF(22, 10), QPointF(2, 30));
  tail.setColorAt(0, QColor(200, 230, 255, 220));
  tail.setColorAt(1, QColor(200, 230, 255, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(tail);
  QPainterPath path;
  path.moveTo(18, 6);
  path.lineTo(26, 14);
  path.lineTo(0, 32);
  path.closeSubpath();
  p.drawPath(path);
  // The head comes last so that it covers the wide end of the tail.
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(18, 4, 10, 10));
  return image;
}

QImage asteroidpicture() {
  QImage image = canvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.moveTo(8, 14);
  path.cubicTo(8, 4, 24, 4, 26, 12);
  path.cubicTo(30, 20, 22, 28, 14, 26);
  // The last curve ends at the starting point (8, 14), which closes the outline without
  // closeSubpath.
  path.cubicTo(6, 24, 8, 18, 8, 14);
  p.setPen(QPen(QColor(90, 80, 70), 1));
  p.setBrush(QColor(150, 135, 120));
  p.drawPath(path);
  return image;
}

QImage constellationpicture() {
  QImage image = canvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF points[] = {{4, 24}, {12, 14}, {20, 18}, {28, 6}};
  p.setPen(QPen(QColor(120, 160, 230), 1.5));
  p.drawPolyline(points, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // The dots are painted after the line so that they cover its joints.
  for (const QPointF& q : points) p.drawEllipse(q, 2.5, 2.5);
  return image;
}

QImage satellitepicture() {
  QImage image = canvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(60, 90, 200));
  p.drawRect(QRectF(1, 12, 10, 8));
  p.drawRect(QRectF(21, 12, 10, 8));
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(QRectF(11, 10, 10, 12));
  return image;
}

QImage featurepicture() {
  // Starts from the finished grey ball and paints a darker spot over it with a second painter.
  QImage image = disc(QColor(170, 170, 170));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 90, 90), 1.5));
  p.setBrush(QColor(130, 130, 130));
  p.drawEllipse(QRectF(13, 13, 8, 8));
  return image;
}

}  // namespace

// Only the first call registers anything, so it can be repeated before each lookup. The flag is a
// plain static without locking, so calls belong on one thread.
void registerobjecticons() {
  static bool done = false;
  if (done) return;
  done = true;
  using enum Tobjecticon;
  // Pictures are registered under objecticonname, the same key objectwindowicon looks up, so the
  // two must keep using the same function.
  const auto add = [](Tobjecticon icon, bitmapdrawer drawer) { registerpicture(objecticonname(icon), std::move(drawer)); };
  add(star, starpicture);
  for (const Tobjecticon icon : {galaxy, opencluster, nebula, planetarynebula, globularcluster, clusterwithnebula,
                                 otherdeepsky, darknebula, pointsource, quasar})
    add(icon, [icon] { return deepsky(icon); });
  add(moon, [] { return disc(QColor(210, 210, 200)); });
  add(asteroid, asteroidpicture);
  add(comet, cometpicture);
  add(otherbody, [] { return disc(QColor(180, 170, 150)); });
  // The Sun and the planets: Jupiter banded, Saturn ringed.
  struct Tbodyicon {
    Tobjecticon icon;
    QColor colour;
    // The defaults let a plain planet give just icon and colour. Values are filled in this order,
    // so Jupiter has to write false for the ring before true for the bands.
    bool ring = false;
    bool bands = false;
  };
  const Tbodyicon bodies[] = {
      {sun, QColor(255, 210, 40)},        {mercury, QColor(170, 160, 150)}, {venus, QColor(235, 220, 180)},
      {earth, QColor(70, 120, 220)},      {mars, QColor(210, 90, 50)},      {jupiter, QColor(215, 180, 140), false, true},
      {saturn, QColor(225, 200, 140), true}, {uranus, QColor(150, 220, 230)}, {neptune, QColor(80, 110, 230)},
      {pluto, QColor(190, 170, 150)},
  };
  // The entry is captured by value because bodies is a local array: a reference held by the drawer
  // would dangle once this function returns.
  for (const Tbodyicon& b : bodies) add(b.icon, [b] { return disc(b.colour, b.ring, b.bands); });
  add(constellation, constellationpicture);
  add(satellite, satellitepicture);
  add(surfacefeature, featurepicture);
}

// Registers the pictures first, then goes from object to icon kind to name to image. A null image
// gives a null QIcon instead of one built on an empty pixmap. QPixmap needs a running GUI
// application.
QIcon objectwindowicon(const Object& object) {
  registerobjecticons();
  const QImage image = loadpicture(objecticonname(objecticon(object)));
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}
