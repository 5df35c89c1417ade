// The colour swatch button and the colour choice (see settings/windows/colourbutton.h).
#include "settings/windows/colourbutton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>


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
