#include "widgets/bitmaps.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace {

std::map<int, bitmapdrawer>& drawers() {
  static std::map<int, bitmapdrawer> d;
  return d;
}

// The picture with its first light grey colour shown as the button face.
QImage withface(QImage image, QColor face) {
  const QRgb grey = qRgb(192, 192, 192);
  if (image.format() == QImage::Format_Indexed8) {
    QList<QRgb> table = image.colorTable();
    for (QRgb& entry : table) {
      if (qRgb(qRed(entry), qGreen(entry), qBlue(entry)) == grey) {
        entry = face.rgb();
        break;
      }
    }
    image.setColorTable(table);
    return image;
  }
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (line[x] == (grey | 0xFF000000u)) line[x] = face.rgb();
  }
  return image;
}

}  // namespace

void registerbitmap(int id, bitmapdrawer drawer) {
  // A number has one owner: a second registration would put another owner's picture in its place.
  const bool fresh = drawers().emplace(id, std::move(drawer)).second;
  if (fresh) return;
  std::fprintf(stderr, "quilmar: picture %d is registered twice; the first registration stays\n", id);
  Q_ASSERT_X(false, "registerbitmap", "a picture number registered twice");
}

bool hasbitmap(int id) { return drawers().count(id) != 0; }

namespace {
std::map<std::string, bitmapdrawer>& nameddrawers() {
  static std::map<std::string, bitmapdrawer> d;
  return d;
}
}  // namespace

void registerpicture(const std::string& name, bitmapdrawer drawer) {
  // A name has one owner, as a number has.
  const bool fresh = nameddrawers().emplace(name, std::move(drawer)).second;
  if (fresh) return;
  std::fprintf(stderr, "quilmar: picture \"%s\" is registered twice; the first registration stays\n", name.c_str());
  Q_ASSERT_X(false, "registerpicture", "a picture name registered twice");
}

bool haspicture(const std::string& name) { return nameddrawers().count(name) != 0; }

QImage loadpicture(const std::string& name) {
  const auto it = nameddrawers().find(name);
  return it == nameddrawers().end() ? QImage() : it->second();
}

QImage loadbitmap(int id) {
  const auto it = drawers().find(id);
  return it == drawers().end() ? QImage() : it->second();
}

QImage loadbitmaporblank(int id, QSize blanksize) {
  QImage image = loadbitmap(id);
  if (!image.isNull()) return image;
  static std::set<int> reported;
  if (reported.insert(id).second) std::fprintf(stderr, "quilmar: picture %d is missing; a blank one is shown\n", id);
  QImage blank(blanksize.isValid() ? blanksize : QSize(16, 16), QImage::Format_ARGB32);
  blank.fill(Qt::transparent);
  return blank;
}

Tpresentation presentation;

namespace {

class Tprogramstyle final : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    if (which != SP_ToolBarHorizontalExtensionButton && which != SP_ToolBarVerticalExtensionButton)
      return QProxyStyle::standardIcon(which, option, widget);
    const bool vertical = which == SP_ToolBarVerticalExtensionButton;
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    const Qt::LayoutDirection direction = widget ? widget->layoutDirection() : QGuiApplication::layoutDirection();
    QIcon icon;
    for (const int side : {16, 32})
      icon.addPixmap(QPixmap::fromImage(overflowpicture(vertical, side, palette.color(QPalette::ButtonText), direction)));
    return icon;
  }
};

}  // namespace

void installprogramstyle() { QApplication::setStyle(new Tprogramstyle); }

QImage overflowpicture(bool vertical, int side, QColor colour, Qt::LayoutDirection direction) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour, side / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Two chevrons pointing right in a unit square, turned for the bar's direction.
  const double s = side;
  painter.translate(s / 2, s / 2);
  if (vertical)
    painter.rotate(90);
  else if (direction == Qt::RightToLeft)
    painter.scale(-1, 1);
  QPainterPath chevrons;
  for (const double x : {-0.3, 0.05}) {
    chevrons.moveTo(x * s, -0.25 * s);
    chevrons.lineTo((x + 0.22) * s, 0);
    chevrons.lineTo(x * s, 0.25 * s);
  }
  painter.drawPath(chevrons);
  return image;
}

std::array<std::uint16_t, 768> Tpresentation::identityramp() {
  std::array<std::uint16_t, 768> r{};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) r[static_cast<std::size_t>(256 * c + i)] = static_cast<std::uint16_t>(256 * i);
  return r;
}

QRgb presentationcolour(QRgb c) {
  const auto& r = presentation.ramp;
  return qRgba(r[static_cast<std::size_t>(qRed(c))] >> 8, r[static_cast<std::size_t>(256 + qGreen(c))] >> 8,
               r[static_cast<std::size_t>(512 + qBlue(c))] >> 8, qAlpha(c));
}

// ---- TBitButton ---------------------------------------------------------------------------------------------------

std::string bitbuttonpicture(const std::string& picture, bool pressed, bool night) {
  return picture + (night ? " night" : "") + (pressed ? " pressed" : "");
}

TBitButton::TBitButton(QWidget* parent, const Tbitbuttonpictures& numbers) : QAbstractButton(parent) {
  // The plain set serves; the themed set belongs to the visual styles of another system.
  const QSize blank(32, 32);
  const int order[4] = {numbers.normal, numbers.pressed, numbers.night, numbers.nightpressed};
  for (int k = 0; k < 4; ++k) pictures[k] = loadbitmaporblank(order[k], blank);
  initialise();
}

TBitButton::TBitButton(QWidget* parent, const std::string& picture) : QAbstractButton(parent) {
  // In the order of the numbered set: normal, pressed, night, night pressed.
  for (int k = 0; k < 4; ++k) {
    pictures[k] = loadpicture(bitbuttonpicture(picture, k % 2 == 1, k >= 2));
    if (pictures[k].isNull()) {
      std::fprintf(stderr, "quilmar: picture \"%s\" is missing; a blank one is shown\n",
                   bitbuttonpicture(picture, k % 2 == 1, k >= 2).c_str());
      pictures[k] = QImage(32, 32, QImage::Format_ARGB32);
      pictures[k].fill(Qt::transparent);
    }
  }
  initialise();
}

void TBitButton::initialise() {
  setMouseTracking(true);
  repeat.setInterval(100);
  connect(&repeat, &QTimer::timeout, this, [this] { emit clicked(false); });
}

QSize TBitButton::sizeHint() const { return pictures[0].size(); }

QImage TBitButton::currentpicture() const {
  const int k = (nightmodeon() ? 2 : 0) + (isDown() ? 1 : 0);
  return withface(pictures[k], palette().color(QPalette::Button));
}

void TBitButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), currentpicture());
}

void TBitButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  lastposition = event->position();
  setDown(true);
  repeat.start();
  emit clicked(false);
}

void TBitButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  repeat.stop();
  setDown(false);
}

void TBitButton::mouseMoveEvent(QMouseEvent* event) { lastposition = event->position(); }

void TBitButton::ClickPosition(float& x, float& y) const {
  const auto fraction = [](double v, int size) {
    const double f = size > 0 ? v / size : 0.0;
    if (!(f >= 0)) return 0.0f;  // also NaN
    return f > 1 ? 1.0f : static_cast<float>(f);
  };
  x = fraction(lastposition.x(), width());
  y = fraction(lastposition.y(), height());
}

// ---- TBMPButton ---------------------------------------------------------------------------------------------------

TBMPButton::TBMPButton(QWidget* parent, int daypicture, int nightpicture)
    : QAbstractButton(parent), daypicture(daypicture), nightpicture(nightpicture) {}

QImage TBMPButton::currentpicture() const {
  const QSize blank(24, 24);
  if (nightmodeon() && hasbitmap(nightpicture)) return loadbitmap(nightpicture);
  return loadbitmaporblank(daypicture, blank);
}

QSize TBMPButton::sizeHint() const { return currentpicture().size(); }

void TBMPButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), currentpicture());
}
