// The two-star alignment of a driver that offers it (capability 0x800): the user picks a pair of stars from
// the driver's list (TTSASelect, template 4067), points the telescope at the first star and confirms
// (TTSAAlign, template 4068), then does the same for the second. Both dialogs are made without an owner and
// leave the panel and the chart usable meanwhile (the user centres each star with the panel's direction
// buttons). The flow asks the driver through telescopestate.telescope and looks for it again before every
// step: when the panel has closed meanwhile, the flow ends there. A list without pairs, or no pair chosen,
// ends the flow without one.
#pragma once

#include <QPointer>

#include <string>
#include <vector>

#include "widgets/helpdialog.h"
#include "telescope/telescope.h"

class QListWidget;
class QPushButton;
class TLX200Window;

// One star of a pair.
struct Talignmentstar {
  std::string name;  // Windows-1252
  double ra = 0;     // of date, radians
  double dec = 0;
};

class TTSASelect : public THelpDialog {
  Q_OBJECT

 public:
  TTSASelect(QWidget* parent, const std::vector<Talignmentpair>& pairs);
  // The list of pairs (tests).
  QListWidget* pairlist() const { return list; }

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  const std::vector<Talignmentpair>& pairs_;
  QListWidget* list = nullptr;
};

class TTSAAlign : public THelpDialog {
  Q_OBJECT

 public:
  // "Punta" slews the telescope to the star on the link of `panel` while the panel lives; without a panel it
  // stays disabled.
  TTSAAlign(QWidget* parent, Talignmentstar star, QPointer<TLX200Window> panel);
  // The "Punta" button (tests).
  QPushButton* slewbutton() const { return slew; }

 protected:
  void setupwindow() override;

 private:
  Talignmentstar star_;
  QPointer<TLX200Window> panel_;
  QPushButton* slew = nullptr;  // "Punta"
};

// The flow's state: it runs (so that a second start does nothing) and the pair chosen.
extern bool alignmentrunning;
extern int alignmentindex;

// Runs a dialog of the flow without blocking the other windows, beside the panel; its result (2 when the
// telescope has gone before it opened).
int runalignmentdialog(THelpDialog& dialog);

// The flow, started by the panel's button 609.
void runtwostaralignment(TLX200Window* panel);
