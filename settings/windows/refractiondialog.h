// "Rifrazione" (template 4026): atmospheric refraction on or off (201) and the air it depends on: the local
// pressure P (101, hPa), the pressure at the surface level of the observer's body P0 (102, hPa) and the
// temperature T (103, °C), with their units 112, 114, 116 beside them. P and P0 are linked by the barometric
// factor of the observer's height (settings/displaysettings.h): typing P shows P0 = P x k(T), typing P0 shows
// P = P0 / k(T), typing T shows the new P0 for the same P.
//
// Nothing is written before OK. OK writes the switch and the three values and rebuilds what depends on the air:
// the refraction tables, the alt-azimuth grid tables, the horizon profile and the sky palettes.
#pragma once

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

  double pressure = 0, surface = 0, celsius = 0;
  QCheckBox* switchbox = nullptr;
  TEdit* pressurefield = nullptr;
  TEdit* surfacefield = nullptr;
  TEdit* temperaturefield = nullptr;
};

int runrefractiondialog(QWidget* parent);
