// The pictures of the quick location pad (6004-6019: pad, height slider, back to the site, flight; each as four
// pictures: normal, pressed, night, night pressed) and of the keys of the key step dialog (2019-2026, their
// night forms 2519-2526), drawn by the program.
#include "settings/windows/padglyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

#include "widgets/bitmaps.h"

namespace {

// Light grey (192, 192, 192) shows as the button face.
constexpr QRgb kFace = qRgb(192, 192, 192);

struct Tlook {
  QColor ink, fill, shade;
};
Tlook lookof(bool pressed, bool night) {
  if (night) return {QColor(255, 60, 60), QColor(120, 0, 0), pressed ? QColor(70, 0, 0) : QColor(150, 20, 20)};
  return {QColor(20, 20, 60), QColor(90, 140, 210), pressed ? QColor(130, 130, 130) : QColor(230, 230, 230)};
}

QImage canvas(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kFace);
  return image;
}

QPolygonF arrowhead(QPointF tip, double angle, double size) {
  const QPointF back(tip.x() - size * std::cos(angle), tip.y() - size * std::sin(angle));
  const QPointF side(-std::sin(angle) * size * 0.6, std::cos(angle) * size * 0.6);
  return QPolygonF({tip, back + side, back - side});
}

// The direction pad: a disc with four arrows and the dead zone marked in the middle.
QImage pad(bool pressed, bool night) {
  const Tlook look = lookof(pressed, night);
  QImage image = canvas(56, 56);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(look.ink, 1.5));
  p.setBrush(look.shade);
  p.drawEllipse(QPointF(28, 28), 26, 26);
  p.setBrush(look.fill);
  p.drawEllipse(QPointF(28, 28), 5.2, 5.2);
  p.setBrush(look.ink);
  for (int k = 0; k < 4; ++k) {
    const double a = k * M_PI / 2;
    p.drawPolygon(arrowhead(QPointF(28 + 23 * std::cos(a), 28 + 23 * std::sin(a)), a, 9));
  }
  return image;
}

// The height slider: a bar with an arrow up and an arrow down.
QImage slider(bool pressed, bool night) {
  const Tlook look = lookof(pressed, night);
  QImage image = canvas(16, 56);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(look.ink, 1));
  p.setBrush(look.shade);
  p.drawRoundedRect(QRectF(1, 1, 14, 54), 4, 4);
  p.setBrush(look.ink);
  p.drawPolygon(arrowhead(QPointF(8, 3), -M_PI / 2, 8));
  p.drawPolygon(arrowhead(QPointF(8, 53), M_PI / 2, 8));
  p.drawLine(QPointF(4, 28), QPointF(12, 28));
  return image;
}

// Back to the site: a house.
QImage home(bool pressed, bool night) {
  const Tlook look = lookof(pressed, night);
  QImage image = canvas(24, 24);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(look.ink, 1.2));
  p.setBrush(look.shade);
  p.drawPolygon(QPolygonF({QPointF(3, 12), QPointF(12, 3), QPointF(21, 12), QPointF(18, 12), QPointF(18, 21),
                           QPointF(6, 21), QPointF(6, 12)}));
  p.setBrush(look.fill);
  p.drawRect(QRectF(10, 14, 4, 7));
  return image;
}

// The flight: an arrow towards a ringed planet.
QImage flight(bool pressed, bool night) {
  const Tlook look = lookof(pressed, night);
  QImage image = canvas(24, 24);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(look.ink, 1.2));
  p.setBrush(look.fill);
  p.drawEllipse(QPointF(16, 8), 5, 5);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(16, 8), 8, 2.5);
  p.drawLine(QPointF(3, 21), QPointF(10, 14));
  p.setBrush(look.ink);
  p.drawPolygon(arrowhead(QPointF(11, 13), -M_PI / 4, 6));
  return image;
}

// A key cap with a label (the arrow keys, T, S and O).
QImage keycap(const QString& label, double arrow, bool night) {
  const Tlook look = lookof(false, night);
  QImage image = canvas(24, 24);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(look.ink, 1));
  p.setBrush(look.shade);
  p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 3, 3);
  p.setBrush(look.ink);
  if (label.isEmpty()) {
    p.drawPolygon(arrowhead(QPointF(12 + 6 * std::cos(arrow), 12 + 6 * std::sin(arrow)), arrow, 11));
  } else {
    QFont font = p.font();
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, label);
  }
  return image;
}

}  // namespace

void registerpadglyphs() {
  static bool done = false;
  if (done) return;
  done = true;
  using Tdraw = QImage (*)(bool, bool);
  struct Tbuttonpicture {
    int id;
    Tdraw draw;
    bool pressed, night;
  };
  const Tbuttonpicture buttons[] = {
      {padpicture, pad, false, false},          {padpicturepressed, pad, true, false},
      {padpicturenight, pad, false, true},      {padpicturenightpressed, pad, true, true},
      {heightpicture, slider, false, false},    {heightpicturepressed, slider, true, false},
      {heightpicturenight, slider, false, true}, {heightpicturenightpressed, slider, true, true},
      {homepicture, home, false, false},        {homepicturepressed, home, true, false},
      {homepicturenight, home, false, true},    {homepicturenightpressed, home, true, true},
      {flightpicture, flight, false, false},    {flightpicturepressed, flight, true, false},
      {flightpicturenight, flight, false, true}, {flightpicturenightpressed, flight, true, true},
  };
  for (const Tbuttonpicture& b : buttons)
    registerbitmap(b.id, [draw = b.draw, pressed = b.pressed, night = b.night] { return draw(pressed, night); });
  struct Tkey {
    int day, night;
    const char* label;
    double arrow;
  };
  const Tkey keys[] = {{keyuppicture, keyupnightpicture, "", -M_PI / 2},
                       {keydownpicture, keydownnightpicture, "", M_PI / 2},
                       {keyleftpicture, keyleftnightpicture, "", M_PI},
                       {keyrightpicture, keyrightnightpicture, "", 0},
                       {keytpicture, keytnightpicture, "T", 0},
                       {keyspicture, keysnightpicture, "S", 0},
                       {keyopicture, keyonightpicture, "O", 0},
                       {keyzpicture, keyznightpicture, "Z", 0}};
  for (const Tkey& key : keys) {
    const QString label = QString::fromLatin1(key.label);
    const double arrow = key.arrow;
    registerbitmap(key.day, [label, arrow] { return keycap(label, arrow, false); });
    registerbitmap(key.night, [label, arrow] { return keycap(label, arrow, true); });
  }
}
