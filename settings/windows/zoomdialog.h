// "Imposta ingrandimento" (template 4019): the chart's zoom step chosen with a vertical slider (650, step 0 at
// the top, 340 at the bottom) or one of ten presets (601-610, each beside its label), the chart following at once
// and label 801 showing the field across the chart's diagonal. A preset gives the field its label names across
// the diagonal of the chart as it is shaped: the step whose diagonal field comes closest to it. OK keeps the
// slider's step; Cancel and the window's close button go back to the step of the opening.
#pragma once

#include "widgets/helpdialog.h"

class QLabel;
class TTrackBar;

// The presets: button id, the diagonal field the caption names (degrees), the caption and its label's id, top to
// bottom.
struct Tzoompreset {
  int id;
  double degrees;
  const char* caption;  // UTF-8
  int labelid;
};
inline constexpr Tzoompreset zoompresets[10] = {
    {601, 270, "270° massimo campo di visuale", 811}, {602, 115, "115° gruppi di costellazioni", 812},
    {603, 60, "60° una costellazione", 813},          {604, 30, "30° mappa da ricerca", 814},
    {605, 20, "20° mappa binoculare", 815},           {606, 10, "10° mappa da cercatore", 816},
    {607, 5, "5° vista binoculare", 817},             {608, 1, "1° vista telescopica", 818},
    {609, 0.5, "30' vista telescopica", 819},         {610, 0.25, "15' vista telescopica", 820}};

class TZoomDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TZoomDialog(QWidget* parent);
  // The field across the chart's diagonal for the chart's present zoom (radians): 2 arccos of the cosine of the
  // angle between the view direction and the chart's corner.
  static double diagonalfield();
  // The zoom step whose diagonal field comes closest to `degrees` on the chart as it is shaped (the first of
  // equal differences); the chart's zoom is left as it was.
  static int closeststep(double degrees);

 protected:
  void setupwindow() override;

 private:
  // Sets the chart to step s and shows its diagonal field.
  void preview(int step);
  void presetchosen(double degrees);
  void accepted();

  int openingstep = 0;
  QLabel* field = nullptr;  // the field across the diagonal
  TTrackBar* slider = nullptr;
};

int runzoomdialog(QWidget* parent);
