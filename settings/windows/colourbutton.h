// The colour swatch button of the dialogs that show a colour (chart colours, object marks, text labels, callouts)
// and the colour choice they share.
//
// TColorButton is a push button drawn by the window style (hovered, pressed and focused as the style draws them)
// with a swatch of its colour inset 5 pixels from the sides and 4 from the top and bottom, framed by a one-pixel
// line of the style's dark shadow colour. The owning dialog sets the colour; a click reaches the owner as the
// button's ordinary command.
#pragma once

#include <QPushButton>

#include <array>
#include <cstdint>

// The 16 custom colours of the colour chooser, shared by every colour choice of the run, as Windows colour words
// (red in the lowest byte); each starts as 0x010000FF.
extern std::array<std::uint32_t, 16> customcolours;

// The colour chooser (settings/windows/windowhooks.h, or Qt's colour dialog with the custom colours, which it
// keeps when it closes). True with the chosen colour in rgb (0xRRGGBB); false, rgb unchanged, when cancelled.
bool choosecolour(QWidget* owner, std::uint32_t& rgb);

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
