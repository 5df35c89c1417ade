// The key step dialog (template 4020, a layout of the program's own): three groups of radio buttons (701-705,
// 706-710, 711-713), two whole numbers (101, 102) with spin arrows (901, 902) and the pictures of the keys
// (1019-1026). Only the third group is read elsewhere: the arrow keys move the view 1, 4 or 10 times as far
// (arrow_key_speed, chart/commands.h); the other values are kept for the dialog's next opening, in the box 404
// whose title and note 803 say that they do not change the keys. OK takes the checked buttons and the numbers;
// Cancel changes nothing.
#pragma once

#include <vector>

#include "widgets/helpdialog.h"

class QGroupBox;
class QRadioButton;
class TEdit;

// The dialog's values besides arrow_key_speed (kept for the run, not saved).
struct Tkeystepstate {
  int firstchoice = 2;
  int secondchoice = 3;
  double firstnumber = 1.0;
  double secondnumber = 1.0;
  void reset() { *this = Tkeystepstate{}; }
};
extern Tkeystepstate keystepstate;

class TKeysDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TKeysDialog(QWidget* parent);
  // The spin arrows beside 101 (901) and 102 (902): code 0 one more, 1 one less (never below 1).
  void spin(int barid, int code);
  // The box of the values that change no key (tests).
  QGroupBox* storedbox() const { return stored; }

 protected:
  void setupwindow() override;

 private:
  void accepted();

  std::vector<QRadioButton*> timesteps;       // 1 second ... 1 year (keystepstate.firstchoice)
  std::vector<QRadioButton*> magnitudesteps;  // 0.01 ... 1 (keystepstate.secondchoice)
  std::vector<QRadioButton*> arrowspeeds;     // 1, 4, 10 times (arrow_key_speed)
  TEdit* timerepeats = nullptr;
  TEdit* magnituderepeats = nullptr;
  QGroupBox* stored = nullptr;  // the values only kept for the next opening
};

int runkeysdialog(QWidget* parent);
