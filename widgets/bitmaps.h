// The program's pictures by resource number, and the two picture buttons of the dialogs.
//
// Pictures are drawn by the program itself: each module registers a drawer for its numbers (the toolbar's
// glyphs are in glyphs.cpp). A number that nothing draws is missing: the buttons then show a blank picture
// of their size and the miss is logged once on stderr.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

using bitmapdrawer = std::function<QImage()>;
// Registers the drawer of a number. A number is registered once: a second registration is an error (an assertion
// in debug builds; otherwise the first drawer stays and the miss is logged on stderr).
void registerbitmap(int id, bitmapdrawer drawer);
bool hasbitmap(int id);
// The picture, or a null image when the number is missing.
QImage loadbitmap(int id);
// The picture, or, when it is missing, a blank picture of that size (logged once per number).
QImage loadbitmaporblank(int id, QSize blanksize);

// Pictures that belong to one owner and are no resource of the program (the toolbar's faces, a dialog's
// previews) are kept by name, apart from the numbers, so that no owner's pictures can take another's place:
// the name starts with its owner's ("toolbar ...", "projection ..."). A name is registered once, as a number is: a
// second registration is an error (an assertion in debug builds; otherwise the first drawer stays and the clash is
// logged on stderr).
void registerpicture(const std::string& name, bitmapdrawer drawer);
bool haspicture(const std::string& name);
// The picture, or a null image when none has that name.
QImage loadpicture(const std::string& name);

// The program's style: Qt's own underneath, with the overflow pictures of the menu bar and the toolbars (the
// chevrons shown when their items do not fit) drawn here. Qt's style reads those from PNG files, and reading one
// loads every image-format plug-in the system has to probe it: the menu bar asked for one as it was made, at every
// start. Installed on the application before any window is made.
void installprogramstyle();
// The overflow chevrons, pointing along the bar (right, or left in a right-to-left layout; down for a vertical
// bar), at `side` pixels in the colour given.
QImage overflowpicture(bool vertical, int side, QColor colour, Qt::LayoutDirection direction);

// How the program's windows present their pictures: the night-vision display mode (the window sets it with the
// mode; default off), which the toolbar and the picture buttons read at every paint, and the colour ramp of the
// display (256 red, 256 green, 256 blue entries of 16 bits; the window keeps its night ramp here; default the
// identity, colours as they are).
struct Tpresentation {
  bool night = false;
  std::array<std::uint16_t, 768> ramp = identityramp();
  static std::array<std::uint16_t, 768> identityramp();
};
extern Tpresentation presentation;
inline bool nightmodeon() { return presentation.night; }
QRgb presentationcolour(QRgb colour);

// The picture button of the script control bar and the quick location pad: four pictures (normal, pressed, and
// the same two for night vision) stretched over the button; the first light grey colour (192, 192, 192) of a
// picture shows as the button face. A press sends the button's command at once and then every 100 ms while the
// button is held; the owner can ask where in the button the mouse last was.
//
// The four pictures are either four numbers, each given by itself (Tbitbuttonpictures), or named pictures
// (registerpicture): `picture`, and the names bitbuttonpicture gives for the pressed and night faces.
std::string bitbuttonpicture(const std::string& picture, bool pressed, bool night);

// The four numbered pictures of a picture button, each given by its own number.
struct Tbitbuttonpictures {
  int normal;
  int pressed;
  int night;
  int nightpressed;
};

class TBitButton : public QAbstractButton {
  Q_OBJECT

 public:
  TBitButton(QWidget* parent, const Tbitbuttonpictures& numbers);
  TBitButton(QWidget* parent, const std::string& picture);
  // The last mouse position as fractions 0..1 of the width and the height.
  void ClickPosition(float& x, float& y) const;
  QSize sizeHint() const override;
  // The picture a paint uses now (pressed and night-vision state applied).
  QImage currentpicture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void initialise();

  QImage pictures[4];
  QTimer repeat;
  QPointF lastposition;
};

// A plain picture button: the picture given by day and the one given for night vision, unscaled at the
// top-left corner. A missing night picture falls back to the day picture.
class TBMPButton : public QAbstractButton {
  Q_OBJECT

 public:
  TBMPButton(QWidget* parent, int daypicture, int nightpicture);
  QSize sizeHint() const override;
  QImage currentpicture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int daypicture;
  int nightpicture;
};
