// The H-R diagram window (see tools/windows/hrdiagramwindow.h).
#include "tools/windows/hrdiagramwindow.h"

#include <QPainter>
#include <QPaintEvent>
#include <algorithm>
#include <vector>

#include "core/base/datafiles.h"
#include "core/base/uistrings.h"
#include "widgets/uitext.h"

namespace {

constexpr int side = hrdiagramside;
constexpr int origin = hrdiagramplotorigin;  // the plot's first pixel both ways
constexpr int extent = 400;                  // the plot's size both ways

// Pixel of a colour index and of an absolute magnitude in the plot.
double xofcolour(double bv) { return origin + (bv + 0.5) * 160.0; }
double yofmagnitude(double m) { return origin + (m + 10.0) * 16.0; }

}  // namespace

THRGraph::THRGraph(QWidget* parent, const Object& star, const std::string& label)
    : THelpDialog(parent, 4090), point_(hrpoint(star)), label_(fromcp1252(label)) {
  setWindowTitle(QStringLiteral("Diagramma H-R"));
  setFixedSize(side, side);
  std::vector<std::uint8_t> bytes;
  if (readdatafilebytes(hrdiagrampicture, bytes))
    background_ = QImage::fromData(bytes.data(), static_cast<int>(bytes.size())).convertToFormat(QImage::Format_RGB32);
}

void THRGraph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter);
}

QImage THRGraph::render() const {
  QImage image(side, side, QImage::Format_RGB32);
  QPainter painter(&image);
  paint(painter);
  return image;
}

void THRGraph::paint(QPainter& p) const {
  p.fillRect(0, 0, side, side, Qt::black);
  if (!background_.isNull()) p.drawImage(QRect(0, 0, side, side), background_);
  // Axes, ticks and their numbers.
  const QColor axis(150, 150, 150);
  p.setPen(axis);
  p.setBrush(Qt::NoBrush);
  p.drawRect(origin, origin, extent, extent);
  QFont small = p.font();
  small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1));
  p.setFont(small);
  for (int i = 0; i <= 5; ++i) {
    const double bv = -0.5 + 0.5 * i;
    const int x = static_cast<int>(xofcolour(bv));
    p.drawLine(x, origin + extent, x, origin + extent + 4);
    p.drawText(QRect(x - 20, origin + extent + 6, 40, 14), Qt::AlignHCenter | Qt::AlignTop, QString::number(bv, 'f', 1));
  }
  for (int m = -10; m <= 15; m += 5) {
    const int y = static_cast<int>(yofmagnitude(m));
    p.drawLine(origin - 4, y, origin, y);
    p.drawText(QRect(origin - 40, y - 7, 34, 14), Qt::AlignRight | Qt::AlignVCenter, QString::number(m));
  }
  p.drawText(QRect(origin, origin + extent + 22, extent, 16), Qt::AlignHCenter, uitext(ui::hr_colouraxis));
  p.save();
  p.translate(14, origin + extent / 2);
  p.rotate(-90);
  p.drawText(QRect(-extent / 2, -8, extent, 16), Qt::AlignHCenter, uitext(ui::hr_magnitudeaxis));
  p.restore();
  p.setFont(font());

  // The Sun (B-V 0.65, M 4.83).
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(QColor(255, 255, 0));
  p.drawEllipse(QRect(239, 293, 10, 10));
  p.drawText(QRect(249, 303, 200, 20), Qt::AlignLeft | Qt::AlignTop, uitext(ui::bodynames));
  // The star and its label.
  p.setBrush(QColor(128, 128, 128));
  p.drawEllipse(QRect(point_.x + 55, point_.y + 55, 10, 10));
  const int flags = (point_.labelright ? Qt::AlignRight : Qt::AlignLeft) |
                    (point_.labelbottom ? Qt::AlignBottom : Qt::AlignTop);
  const QRect box = QRect(point_.labelright ? point_.labelx - 300 : point_.labelx,
                          point_.labelbottom ? point_.labely - 40 : point_.labely, 300, 40);
  p.drawText(box, flags, label_);
}
