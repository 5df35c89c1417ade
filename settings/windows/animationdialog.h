// "Controlli animazione": the animation's mode (701 fixed step, 702 continuous), its step (101, spin 901 through
// the signed step list) and its wait (102, spin 902 through the non-negative list), and 201 to follow the
// computer's clock. The settings follow the controls at once; Cancel puts back the mode, the clock choice and the
// two texts and parses them again.
#pragma once

#include "widgets/helpdialog.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class TEdit;
class TSpinArrows;

class TAnimationDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TAnimationDialog(QWidget* parent);
  // The spin arrows beside 101 (901) and 102 (902): code 0 line up, 1 line down.
  void spin(int barid, int code);
  // The step and the wait fields (tests).
  TEdit* stepfield() const { return step; }
  TEdit* waitfield() const { return wait; }

 protected:
  void setupwindow() override;

 private:
  void modechosen(bool invalidate);
  void clockchecked();
  void stepedited();
  void waitedited();
  void accepted();
  // Enables the step and its spin unless the computer's clock sets the pace.
  void enablestep();

  QRadioButton* fixedstep = nullptr;
  QRadioButton* continuous = nullptr;
  QLabel* steplabel = nullptr;  // what a step moves: every step or every second
  TEdit* step = nullptr;
  TSpinArrows* stepspin = nullptr;
  QCheckBox* useclock = nullptr;
  QLabel* waitlabel = nullptr;  // the wait or, continuous, the smoothness
  TEdit* wait = nullptr;
  TSpinArrows* waitspin = nullptr;
  QLabel* waitnote = nullptr;
};

int runanimationdialog(QWidget* parent);
