// "Rifrazione" (see settings/windows/refractiondialog.h).
#include "settings/windows/refractiondialog.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

#include "core/base/refraction.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/observer.h"
#include "settings/displaysettings.h"
#include "settings/windows/typingfilter.h"
#include "widgets/windowservices.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"

namespace {
constexpr int switchbox = 201;
constexpr int pressurefield = 101, surfacefield = 102, temperaturefield = 103;
constexpr std::size_t kTextLimit = 255;

double fieldvalue(const QString& text) { return readdecimal(tocp1252(text.left(kTextLimit))); }
}  // namespace

TRefractionDialog::TRefractionDialog(QWidget* parent) : THelpDialog(parent, 4026) {
  setWindowTitle(QStringLiteral("Rifrazione"));
  addcheck(switchbox, QStringLiteral("Attiva rifrazione"));
  addfield(801, QStringLiteral("Pressione"), pressurefield, 0, 3000, 112, QStringLiteral("hPa"));
  addfield(802, QStringLiteral("Pressione al livello del mare"), surfacefield, 0, 3000, 114, QStringLiteral("hPa"));
  addfield(803, QStringLiteral("Temperatura"), temperaturefield, -100, 100, 116, QStringLiteral("°C"));
  addbuttons();
  onchange(pressurefield, [this] {
    pressure = fieldvalue(text(pressurefield));
    surface = pressure * factor();
    writefield(surfacefield, surface);
  });
  onchange(surfacefield, [this] {
    surface = fieldvalue(text(surfacefield));
    pressure = surface / factor();
    writefield(pressurefield, pressure);
  });
  onchange(temperaturefield, [this] {
    celsius = fieldvalue(text(temperaturefield));
    surface = pressure * factor();
    writefield(surfacefield, surface);
  });
  oncommand(idok, [this] { commit(); });
}

// A caption, then the field and its unit on one white box.
void TRefractionDialog::addfield(int labelid, const QString& label, int fieldid, long minimum, long maximum,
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
}

double TRefractionDialog::factor() const {
  return barometricfactor(bodymolarmass(observer_body), observer_height, celsius);
}

void TRefractionDialog::writefield(int id, double value) {
  const auto quiet = live.quiet();
  settext(id, fromcp1252(wholetext(value)));
}

void TRefractionDialog::setupwindow() {
  pressure = air_pressure;
  surface = sea_level_pressure;
  celsius = air_temperature;
  setcheck(switchbox, refraction_on ? 1 : 0);
  writefield(pressurefield, pressure);
  writefield(temperaturefield, celsius);
  writefield(surfacefield, surface);
}

void TRefractionDialog::commit() {
  refraction_on = checkstate(switchbox) == 1 ? 1 : 0;
  air_pressure = pressure;
  sea_level_pressure = surface;
  air_temperature = celsius;
  // What depends on the air, in the order of a change of site.
  if (const int status = buildrefractiontables(); status != 0) windowservices.notice(this, refractionerrortext(status), "");
  if (skyhooks.initaltazgrid) skyhooks.initaltazgrid();
  if (skyhooks.buildhorizonprofile) skyhooks.buildhorizonprofile();
  if (skyhooks.blendskypalettes) skyhooks.blendskypalettes();
  chartchanged();
}

int runrefractiondialog(QWidget* parent) {
  TRefractionDialog dialog(parent);
  return dialog.Execute();
}
