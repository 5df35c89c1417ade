// The object track windows: "Parametri traccia" (TTrackDialog), the question before tracks are deleted by a
// change of reference frame (confirmtrackreset), and addtrack, which asks the parameters, sets the chart's
// frame, computes the track under the progress window ("Annulla" stops it, nothing is added then) and
// appends it (annotations/tracks.h).
//
// "Parametri traccia": 101 the step (a time span) with its spin arrows 901, 102 the period (negative for a
// track into the past) with 902, both stepping through the non-negative time-span list; 103 the label
// interval (digits only) with 903 (+1 / -1, not below 0); 201..207 what the labels show (magnitude, year,
// month, day, hours, minutes, seconds; among the six date and time boxes every box between the first and the
// last checked one is checked and greyed); 701..708 the reference frame (ICRS, equator, ecliptic, local
// horizon, and the same four with the view locked on an object). The dialog opens on the frame the chart is
// in; choosing a frame that the present tracks cannot share asks before they are deleted.
//
// User-interface thread only.
#pragma once

#include <array>
#include <string>

#include <QCheckBox>
#include <QRadioButton>

#include "core/base/object.h"
#include "widgets/helpdialog.h"

class TSpinArrows;

// When tracks exist, asks whether they may be deleted ("Tracce basate su sistemi di riferimento diversi ...");
// true when the user refuses, false otherwise (also without tracks). Deletes nothing itself.
bool confirmtrackreset(QWidget* window);
// After a change of the chart's reference frame: offers to hide the horizon and the atmosphere (questions owned
// by `owner`).
void confirmhidehorizon(QWidget* owner);

class TTrackDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TTrackDialog(QWidget* parent);

  static constexpr int labelcount = 7;      // magnitude, year, month, day, hours, minutes, seconds
  static constexpr int referencecount = 8;  // the track's reference frames (Ttrackparameters::reference)
  // Controls by name (tests): the box of label k and the radio button of reference frame k, in those orders;
  // the spin arrows of the step, the period and the label interval.
  QCheckBox* labelcheck(int k) const { return labelchecks[static_cast<std::size_t>(k)]; }
  QRadioButton* referencebutton(int k) const { return references[static_cast<std::size_t>(k)]; }
  TSpinArrows* steparrows() const { return stepspin; }
  TSpinArrows* periodarrows() const { return periodspin; }
  TSpinArrows* intervalarrows() const { return intervalspin; }

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  void spin(TEdit* field, int code);
  void spinlabels(int code);
  void daterule();
  void referencechosen();
  int checkedreference() const;
  void checkreference(int reference);

  TEdit* step = nullptr;      // the step, a time span
  TEdit* period = nullptr;    // the period, a time span (negative: into the past)
  TEdit* interval = nullptr;  // the label interval in positions
  TSpinArrows* stepspin = nullptr;
  TSpinArrows* periodspin = nullptr;
  TSpinArrows* intervalspin = nullptr;
  std::array<QCheckBox*, labelcount> labelchecks{};
  std::array<QRadioButton*, referencecount> references{};
};

// Runs the dialog for the object and, on OK, computes and appends its track; the chart is redrawn.
void addtrack(QWidget* window, const Object& object);
