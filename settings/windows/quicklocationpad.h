// "Posizionamento": the quick location pad, a small modeless window for moving the observer by hand
// (settings/quicklocation.h): the direction pad 601, the height slider 602, back to the site 603, the flight to
// the locked object 604 (enabled only while the view is locked on one), and the position text 101, rewritten on
// every chart frame. The picture buttons repeat while held. Keys other than Escape go on to the sky view.
#pragma once

#include "widgets/helpdialog.h"

class QPlainTextEdit;
class TBitButton;

class TQuickLocation : public THelpDialog {
  Q_OBJECT

 public:
  explicit TQuickLocation(QWidget* parent);
  // The position text and button 604 from the observer's state.
  void refresh();
  QString positiontext() const;
  // The buttons' commands with a click position (fractions of the button's size).
  void padclick(float u, float v);
  void heightclick(float v);
  // The button of the flight towards the locked object (tests).
  TBitButton* flightbuttonof() const { return flightbutton; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void padpressed();
  void heightpressed();
  static void backtosite();
  static void flight();

  TBitButton* pad = nullptr;
  TBitButton* heightslider = nullptr;
  TBitButton* home = nullptr;
  TBitButton* flightbutton = nullptr;  // enabled only while the view is locked on an object
  QPlainTextEdit* position = nullptr;
};

// Opens the pad (a new one each time) beside `parent`, the sky view.
void openquicklocation(QWidget* parent);
// The painter's call after every frame: rewrites the open pad's text and enables 604.
void refreshquicklocation();
TQuickLocation* quicklocationpad();
// Closes the pad (at exit).
void closequicklocation();
