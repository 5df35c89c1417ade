// The colour swatch button and the colour choice (see settings/windows/colourbutton.h).
#include "settings/windows/colourbutton.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "settings/windows/windowhooks.h"

std::array<std::uint32_t, 16> customcolours = [] {
  std::array<std::uint32_t, 16> c;
  c.fill(0x010000FFu);
  return c;
}();

namespace {

QColor fromcolorref(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
std::uint32_t tocolorref(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
         (static_cast<std::uint32_t>(c.blue()) << 16);
}

}  // namespace

bool choosecolour(QWidget* owner, std::uint32_t& rgb) {
  if (settingswindowhooks.choosecolour) return settingswindowhooks.choosecolour(owner, rgb);
  for (int k = 0; k < 16; ++k) QColorDialog::setCustomColor(k, fromcolorref(customcolours[static_cast<std::size_t>(k)]));
  const QColor initial((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  const QColor chosen = QColorDialog::getColor(initial, owner, QString(), QColorDialog::DontUseNativeDialog);
  for (int k = 0; k < 16; ++k) {
    // The high byte of a Windows colour word is not part of the colour: keep it for unchanged entries.
    const std::uint32_t now = tocolorref(QColorDialog::customColor(k));
    std::uint32_t& kept = customcolours[static_cast<std::size_t>(k)];
    if ((kept & 0xFFFFFFu) != now) kept = now;
  }
  if (!chosen.isValid()) return false;
  rgb = (static_cast<std::uint32_t>(chosen.red()) << 16) | (static_cast<std::uint32_t>(chosen.green()) << 8) |
        static_cast<std::uint32_t>(chosen.blue());
  return true;
}

// ---- TColorButton ----

TColorButton::TColorButton(QWidget* parent) : QPushButton(parent) {
  setAttribute(Qt::WA_Hover);
  setAutoDefault(false);
  setMinimumSize(48, 24);
}

void TColorButton::setcolour(std::uint32_t rgb) {
  colour_ = rgb & 0xFFFFFFu;
  update();
}

QRect TColorButton::swatchrect() const { return rect().adjusted(5, 4, -5, -4); }

void TColorButton::enterEvent(QEnterEvent* event) {
  hot_ = true;
  update();
  QPushButton::enterEvent(event);
}

void TColorButton::leaveEvent(QEvent* event) {
  hot_ = false;
  update();
  QPushButton::leaveEvent(event);
}

void TColorButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  // The face as the style draws a push button in this state (hot wins over the focus, pressed over both).
  QStyleOptionButton face;
  initStyleOption(&face);
  face.text.clear();
  if (hot_) face.state |= QStyle::State_MouseOver;
  p.drawControl(QStyle::CE_PushButtonBevel, face);
  const QColor swatch((colour_ >> 16) & 0xFF, (colour_ >> 8) & 0xFF, colour_ & 0xFF);
  const QRect r = swatchrect();
  p.setPen(QPen(palette().color(QPalette::Shadow), 1));
  p.setBrush(swatch);
  p.drawRect(r.adjusted(0, 0, -1, -1));
}
