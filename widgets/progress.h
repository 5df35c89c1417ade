// The progress dialog of long computations that run on the user-interface thread (the eclipse searches):
// a percentage bar and "Annulla". The computation reports after each step and stops when the answer is
// true:
//
//   TWaitCursor wait;
//   TProgressWithAbort progress(owner);
//   for (int i = first; i <= last; ++i) {
//     step(i);
//     if (progress.SetPercent(float(i - first) / float(last - first))) break;
//   }
//
// While SetPercent lets the dialog answer, the dialog is application-modal, so input reaches only it (a
// click on "Annulla" counts at once, even though the caller is busy; no menu, key or button of another window
// runs a command), and the timers and repaint requests of every other window wait until the computation has
// returned to the event loop: nothing else of the program runs inside the computation.
#pragma once

#include "widgets/helpdialog.h"

class QProgressBar;

// Lets a modal dialog shown during a computation handle the events that wait for it, holding back the timers
// and repaint requests of every other window until the computation has returned.
void pumpdialogevents(QWidget* dialog);

class TProgressWithAbort : public THelpDialog {
  Q_OBJECT

 public:
  explicit TProgressWithAbort(QWidget* parent);
  // The same on another template: its number, caption and text (the film export's "Generazione file AVI").
  TProgressWithAbort(QWidget* parent, int resourceid, const QString& caption, const QString& text);
  ~TProgressWithAbort() override;

  // Shows fraction x 100 percent (0..1, truncated toward zero), lets the dialog handle what waits for it,
  // and answers whether the user has closed it (also after it was closed before: no failure).
  bool SetPercent(float fraction);
  // The percentage shown.
  int percent() const;

 private:
  QProgressBar* gauge;
};
