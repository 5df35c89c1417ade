// "Rifrazione" (see settings/windows/refractiondialog.h).
#include "settings/windows/refractiondialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>

#include "chart/layers/atmosphere.h"
#include "core/base/refraction.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/observer.h"
#include "settings/displaysettings.h"
#include "settings/windows/typingfilter.h"
#include "widgets/windowservices.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"

namespace {
// The control ids (the tests and the help name the controls by them).
enum : int {
  idswitch = 201, idpressure = 101, idsurface = 102, idtemperature = 103, idpressurelabel = 801,
  idsurfacelabel = 802, idtemperaturelabel = 803, idpressureunit = 112, idsurfaceunit = 114, idtemperatureunit = 116,
};
constexpr std::size_t kTextLimit = 255;

double fieldvalue(const QString& text) { return readdecimal(tocp1252(text.left(kTextLimit))); }
}  // namespace

TRefractionDialog::TRefractionDialog(QWidget* parent) : THelpDialog(parent, 4026) {
  setWindowTitle(QStringLiteral("Rifrazione"));
  switchbox = addcheck(idswitch, QStringLiteral("Attiva rifrazione"));
  pressurefield = addfield(idpressurelabel, QStringLiteral("Pressione"), idpressure, 0, 3000, idpressureunit,
                           QStringLiteral("hPa"));
  surfacefield = addfield(idsurfacelabel, QStringLiteral("Pressione al livello del mare"), idsurface, 0, 3000,
                          idsurfaceunit, QStringLiteral("hPa"));
  temperaturefield = addfield(idtemperaturelabel, QStringLiteral("Temperatura"), idtemperature, -100, 100,
                              idtemperatureunit, QStringLiteral("°C"));
  addbuttons();
  onchange(pressurefield, [this] { pressuretyped(); });
  onchange(surfacefield, [this] { surfacetyped(); });
  onchange(temperaturefield, [this] { temperaturetyped(); });
  oncommand(idok, [this] { commit(); });
}

double TRefractionDialog::readfield(const TEdit* field, const Tshown& shown) const {
  const QString text = field->text();
  return text == shown.text ? shown.value : fieldvalue(text);
}

double TRefractionDialog::linked(double input, const Tshown& shownfrom, double computed, const Tshown& shown) const {
  if (input == shownfrom.value && celsius == showncelsius.value && fromcp1252(wholetext(computed)) == shown.text)
    return shown.value;
  return computed;
}

void TRefractionDialog::pressuretyped() {
  pressure = readfield(pressurefield, shownpressure);
  surface = linked(pressure, shownpressure, pressure * factor(), shownsurface);
  writefield(surfacefield, surface);
}

void TRefractionDialog::surfacetyped() {
  surface = readfield(surfacefield, shownsurface);
  pressure = linked(surface, shownsurface, surface / factor(), shownpressure);
  writefield(pressurefield, pressure);
}

void TRefractionDialog::temperaturetyped() {
  celsius = readfield(temperaturefield, showncelsius);
  surface = linked(pressure, shownpressure, pressure * factor(), shownsurface);
  writefield(surfacefield, surface);
}

// A caption, then the field and its unit on one white box.
TEdit* TRefractionDialog::addfield(int labelid, const QString& label, int fieldid, long minimum, long maximum,
                                 int unitid, const QString& unit) {
  row();
  addstatic(labelid, label)->setMinimumWidth(190);
  stretch();
  auto* box = new QFrame(this);
  box->setFrameShape(QFrame::StyledPanel);
  box->setFrameShadow(QFrame::Sunken);
  box->setAutoFillBackground(true);
  box->setBackgroundRole(QPalette::Base);
  auto* inside = new QHBoxLayout(box);
  inside->setContentsMargins(2, 1, 4, 1);
  auto* field = new TEdit(box);
  field->setinputvalidator(new Ttypingfilter<TMyRangeValidator>(minimum, maximum));
  field->setFrame(false);
  field->setAlignment(Qt::AlignRight);
  field->setFixedWidth(70);
  bind(fieldid, field);
  inside->addWidget(field);
  auto* units = new QLabel(unit, box);
  units->setAlignment(Qt::AlignCenter);
  units->setMinimumWidth(28);
  bind(unitid, units);
  inside->addWidget(units);
  currentbox()->addWidget(box);
  end();
  return field;
}

double TRefractionDialog::factor() const {
  return barometricfactor(bodymolarmass(observer_body), observer_height, celsius);
}

void TRefractionDialog::writefield(TEdit* field, double value) {
  const auto quiet = live.quiet();
  field->setText(fromcp1252(wholetext(value)));
}

void TRefractionDialog::setupwindow() {
  pressure = air_pressure;
  surface = sea_level_pressure;
  celsius = air_temperature;
  setcheck(switchbox, refraction_on ? 1 : 0);
  writefield(pressurefield, pressure);
  writefield(temperaturefield, celsius);
  writefield(surfacefield, surface);
  shownpressure = {pressure, pressurefield->text()};
  shownsurface = {surface, surfacefield->text()};
  showncelsius = {celsius, temperaturefield->text()};
}

void TRefractionDialog::commit() {
  refraction_on = checkstate(switchbox) == 1 ? 1 : 0;
  air_pressure = pressure;
  sea_level_pressure = surface;
  air_temperature = celsius;
  // What depends on the air, in the order of a change of site.
  if (const int status = buildrefractiontables(); status != 0) windowservices.notice(this, refractionerrortext(status), "");
  blendskypalettes();
  chartchanged();
}

int runrefractiondialog(QWidget* parent) {
  TRefractionDialog dialog(parent);
  return dialog.Execute();
}
