// "Imposta ingrandimento" (template 4019): the chart's zoom step chosen with a vertical slider (650, step 0 at
// the top, 340 at the bottom) or one of ten presets (601-610, each beside its caption), the chart following at once
// and label 801 showing the field across the chart's diagonal. A preset gives the field its label names across
// the diagonal of the chart as it is shaped: the step whose diagonal field comes closest to it. OK keeps the
// slider's step; Cancel and the window's close button go back to the step of the opening.
#pragma once

#include "widgets/helpdialog.h"

class QLabel;
class TTrackBar;

// The presets' buttons, named by the field their caption gives.
enum : int {
  idpreset270deg = 601, idpreset115deg = 602, idpreset60deg = 603, idpreset30deg = 604, idpreset20deg = 605,
  idpreset10deg = 606, idpreset5deg = 607, idpreset1deg = 608, idpreset30arcmin = 609, idpreset15arcmin = 610,
};
// The presets: button id, the diagonal field the caption names (degrees) and the caption, top to bottom.
struct Tzoompreset {
  int id;
  double degrees;
  const char* caption;  // UTF-8
};
inline constexpr Tzoompreset zoompresets[10] = {
    {idpreset270deg, 270, "270° massimo campo di visuale"}, {idpreset115deg, 115, "115° gruppi di costellazioni"},
    {idpreset60deg, 60, "60° una costellazione"},           {idpreset30deg, 30, "30° mappa da ricerca"},
    {idpreset20deg, 20, "20° mappa binoculare"},            {idpreset10deg, 10, "10° mappa da cercatore"},
    {idpreset5deg, 5, "5° vista binoculare"},               {idpreset1deg, 1, "1° vista telescopica"},
    {idpreset30arcmin, 0.5, "30' vista telescopica"},       {idpreset15arcmin, 0.25, "15' vista telescopica"}};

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
  // The zoom slider (tests).
  TTrackBar* zoombar() const { return slider; }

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
