// "Inquinamento luminoso" (template 4085): the sky glow of sodium lamps (slider 100) and of mercury lamps
// (slider 901), each 0 "Assente" to 100 "Pessimo" with a tick every 10; the scale marks 101 "Assente",
// 102 "Mediocre", 103 "Pessimo" under the sliders. The mercury slider has an id of its own: the label "Assente"
// keeps 101. Each move is applied at once and the chart behind is redrawn; Cancel puts both values back.
#pragma once

#include "widgets/helpdialog.h"

class TTrackBar;

inline constexpr int sodiumsliderid = 100;
inline constexpr int mercurysliderid = 901;

class TLPDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TLPDialog(QWidget* parent);

 protected:
  void setupwindow() override;

 private:
  TTrackBar* addslider(int labelid, const QString& label, int id);
  void sodiummoved();
  void mercurymoved();
  void accepted();

  TTrackBar* sodium = nullptr;
  TTrackBar* mercury = nullptr;
};

int runlightpollutiondialog(QWidget* parent);
