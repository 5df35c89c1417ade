// "Rifrazione" (template 4026): atmospheric refraction on or off (201) and the air it depends on: the local
// pressure P (101, hPa), the pressure at the surface level of the observer's body P0 (102, hPa) and the
// temperature T (103, °C), with their units 112, 114, 116 beside them. P and P0 are linked by the barometric
// factor of the observer's height (settings/displaysettings.h): typing P shows P0 = P x k(T), typing P0 shows
// P = P0 / k(T), typing T shows the new P0 for the same P.
//
// A field typed over with the text it showed keeps the value it showed (not its whole number), and the other
// pressure then keeps its value too: OK writes back the air as it was.
//
// Nothing is written before OK. OK writes the switch and the three values and rebuilds what depends on the air:
// the refraction tables, the alt-azimuth grid tables, the horizon profile and the sky palettes.
#pragma once

#include <QString>

#include "widgets/helpdialog.h"

class QCheckBox;
class TEdit;

class TRefractionDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TRefractionDialog(QWidget* parent);
  // The dialog's own copies (hPa, hPa, °C).
  double localpressure() const { return pressure; }
  double surfacepressure() const { return surface; }
  double temperature() const { return celsius; }
  // The pressure field (tests).
  TEdit* pressureedit() const { return pressurefield; }

 protected:
  void setupwindow() override;

 private:
  TEdit* addfield(int labelid, const QString& label, int fieldid, long minimum, long maximum, int unitid,
                  const QString& unit);
  double factor() const;
  void writefield(TEdit* field, double value);
  void pressuretyped();
  void surfacetyped();
  void temperaturetyped();
  void commit();

  // A value as the dialog showed it: the stored value and the whole number written for it. A field that reads
  // that text again (typed over with what it showed) gives back the stored value, not the rounded one.
  struct Tshown {
    double value = 0;
    QString text;
  };
  double readfield(const TEdit* field, const Tshown& shown) const;
  // The linked value computed from `input` and the temperature, or the shown one when both read as they were
  // shown and the computed value would show as it did.
  double linked(double input, const Tshown& shownfrom, double computed, const Tshown& shown) const;

  double pressure = 0, surface = 0, celsius = 0;
  Tshown shownpressure, shownsurface, showncelsius;
  QCheckBox* switchbox = nullptr;
  TEdit* pressurefield = nullptr;
  TEdit* surfacefield = nullptr;
  TEdit* temperaturefield = nullptr;
};

int runrefractiondialog(QWidget* parent);
