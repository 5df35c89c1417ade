// The colour swatch button of the dialogs that show a colour (chart colours, object marks, text labels, callouts).
//
// TColorButton is a push button drawn by the window style (hovered, pressed and focused as the style draws them)
// with a swatch of its colour inset 5 pixels from the sides and 4 from the top and bottom, framed by a one-pixel
// line of the style's dark shadow colour. The owning dialog sets the colour; a click reaches the owner as the
// button's ordinary command, which chooses through windowservices.choosecolour (widgets/windowservices.h).
#pragma once

#include <QPushButton>

#include <cstdint>

class TColorButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TColorButton(QWidget* parent);
  // 0xRRGGBB (the frame buffer's order, not a Windows colour word).
  std::uint32_t colour() const { return colour_; }
  void setcolour(std::uint32_t rgb);
  // While the pointer is over the button.
  bool hot() const { return hot_; }
  // The swatch's rectangle in the button.
  QRect swatchrect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::uint32_t colour_ = 0;
  bool hot_ = false;
};
