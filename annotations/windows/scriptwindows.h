// The windows of the slide show: the script control bar of presentation mode (TScriptInterface), the slide
// chooser (TSelectDia) and the interpolation dialog of the script editor (TDiaInterDialog).
//
// The control bar is a frameless strip of four picture buttons: 601 back to the start of the slide, 602 play
// (the way forward through WAITKEY lines in presentation mode), 603 stop, 604 pause (no action). Showing it
// puts the program into presentation mode for the rest of the run: keys in the sky view no longer end a wait,
// Esc closes the main window without the exit question, and the end of the script closes it too (the shell's
// endscript, reached through the hooks below). Keys typed while the bar has the focus go on to its parent,
// except Esc.
//
// Everything runs on the user-interface thread.
#pragma once

#include "widgets/helpdialog.h"

class QCheckBox;
class QListWidget;
class QRadioButton;
class TBitButton;
class TEdit;

// The pictures of the bar's buttons ("script bar back", "... forward", "... stop", "... pause", each with its
// pressed and night faces, widgets/bitmaps.h); the first call registers them.
void registerscriptbarpictures();

// ---- The control bar --------------------------------------------------------------------------------------------
class TScriptInterface : public THelpDialog {
  Q_OBJECT

 public:
  explicit TScriptInterface(QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Shows the control bar as a child of `parent` (the main window), replacing a bar shown before, gives it the
// focus and sets presentation mode.
TScriptInterface* showscriptinterface(QWidget* parent);
// The bar in use (null before the first showscriptinterface or after closescriptinterface).
TScriptInterface* scriptinterface();
// Presentation mode: set by the first showscriptinterface, never cleared during a run.
bool scriptbarshown();
// Deletes the bar and clears presentation mode (the program's end, and tests).
void closescriptinterface();

// ---- The slide chooser ---------------------------------------------------------------------------------------------
// "Diapositive": list 501 with one line "%2d - %s" (number, title) per slide, the first selected; OK (1, or a
// double click in the list) ends with the chosen slide number as result(), 0 when nothing is selected.
class TSelectDia : public THelpDialog {
  Q_OBJECT

 public:
  explicit TSelectDia(QWidget* parent);
  int result() const { return chosen; }
  // The list of slides (tests).
  QListWidget* slidelist() const { return list; }

 protected:
  void setupwindow() override;

 private:
  int chosen = 0;
  QListWidget* list = nullptr;
};

// The chooser's line of slide n (Windows-1252): "%2d - %s" with the title of its NEWDIA line.
std::string slidechoiceline(int n);

// ---- The interpolation dialog ----------------------------------------------------------------------------------------
// "Interpolazione": 701 uniform, 702 non-uniform (eased), edit 101 the duration (a time span) with its spin
// arrows 901 stepping through the time-span list, 201 "Cancella i testi presenti". It shows and, on OK, keeps
// its values in interpolationchoice (annotations/slideinterpolation.h); Cancel keeps the previous ones.
class TDiaInterDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TDiaInterDialog(QWidget* parent);
  // The spin arrows: code 0 a line up (next larger span), 1 a line down (next smaller).
  void spin(int code);

 protected:
  void setupwindow() override;

 private:
  QRadioButton* uniform = nullptr;
  QRadioButton* eased = nullptr;
  TEdit* duration = nullptr;
  QCheckBox* deletecallouts = nullptr;
};
