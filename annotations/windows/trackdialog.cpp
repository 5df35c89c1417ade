// The object track windows (see annotations/windows/trackdialog.h).
#include "annotations/windows/trackdialog.h"

#include <QButtonGroup>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "annotations/tracks.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/angletext.h"
#include "core/base/uistrings.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "widgets/progress.h"
#include "sky/objectrecords.h"
#include "widgets/spinarrows.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"
#include "widgets/windowservices.h"

namespace {

constexpr int idstep = 101, idperiod = 102, idinterval = 103;
constexpr int idstepspin = 901, idperiodspin = 902, idintervalspin = 903;
// What the labels show: magnitude, then year .. seconds.
constexpr int idshowmagnitude = 201, idshowyear = 202, idshowmonth = 203, idshowday = 204, idshowhours = 205,
              idshowminutes = 206, idshowseconds = 207;
constexpr int idlabelchecks[TTrackDialog::labelcount] = {
    idshowmagnitude, idshowyear, idshowmonth, idshowday, idshowhours, idshowminutes, idshowseconds};
// The reference frames, in the order of the track's reference: the four frames, then the same four with the view
// locked on an object.
constexpr int idicrs = 701, idequator = 702, idecliptic = 703, idhorizon = 704, idlockedicrs = 705,
              idlockedequator = 706, idlockedecliptic = 707, idlockedhorizon = 708;
constexpr int idreferences[TTrackDialog::referencecount] = {
    idicrs, idequator, idecliptic, idhorizon, idlockedicrs, idlockedequator, idlockedecliptic, idlockedhorizon};
constexpr int idsteplabel = 801, idperiodlabel = 802, idintervallabel = 803, idintervalunit = 804;
constexpr int idreferencegroup = 401, idlabelgroup = 402;
constexpr std::size_t textlimit = 255;


std::string fieldtext(const QString& text) {
  std::string t = tocp1252(text);
  if (t.size() > textlimit) t.resize(textlimit);
  return t;
}

}  // namespace

bool confirmtrackreset(QWidget* window) {
  if (tracks.empty()) return false;
  return !windowservices.askyes(window, uistring(ui::trackreset), uistring(ui::trackresetcaption));
}

// After a change of the chart's reference frame: the horizon and the atmosphere belong to the horizon's frame, so
// hiding them is offered (both, or whichever of the two is shown).
void confirmhidehorizon(QWidget* owner) {
  const bool horizon = show_horizon == 1 || (horizon_options & horizon_panorama) != 0;
  if (horizon && atmospheric_effects == 1) {
    if (windowservices.askyes(owner, uistring(ui::hidehorizonandatmosphere), uistring(ui::hidehorizonandatmospherecaption))) {
      show_horizon = 0;
      horizon_options &= ~horizon_panorama;
      atmospheric_effects = 0;
    }
  } else if (horizon && atmospheric_effects == 0) {
    if (windowservices.askyes(owner, uistring(ui::hidehorizon), uistring(ui::hidehorizoncaption))) {
      show_horizon = 0;
      horizon_options &= ~horizon_panorama;
    }
  } else if (show_horizon == 0 && (horizon_options & horizon_panorama) == 0 && atmospheric_effects == 1) {
    if (windowservices.askyes(owner, uistring(ui::hideatmosphere), uistring(ui::hideatmospherecaption))) atmospheric_effects = 0;
  }
}

// ---- "Parametri traccia" -----------------------------------------------------------------------------------------

TTrackDialog::TTrackDialog(QWidget* parent) : THelpDialog(parent, 4032) {
  setWindowTitle(QStringLiteral("Parametri traccia"));
  row();
  addstatic(idsteplabel, QStringLiteral("Calcola una nuova posizione ogni"));
  stretch();
  step = addedit(idstep);
  stepspin = addcontrol(idstepspin, new TSpinArrows(this));
  end();
  row();
  addstatic(idperiodlabel, QStringLiteral("Traccia per un periodo di"));
  stretch();
  period = addedit(idperiod);
  periodspin = addcontrol(idperiodspin, new TSpinArrows(this));
  end();
  row();
  addstatic(idintervallabel, QStringLiteral("Etichetta ogni"));
  interval = addedit(idinterval, new TMyPXPictureValidator("[*#]", false));
  interval->setMaximumWidth(60);
  intervalspin = addcontrol(idintervalspin, new TSpinArrows(this));
  addstatic(idintervalunit, QStringLiteral("posizioni"));
  stretch();
  end();
  group(idlabelgroup, QStringLiteral("Etichette"));
  row();
  static const char* const checks[labelcount] = {"Magnitudine", "Anno", "Mese", "Giorno", "Ore", "Minuti", "Secondi"};
  for (int k = 0; k < labelcount; ++k) labelchecks[k] = addcheck(idlabelchecks[k], QString::fromUtf8(checks[k]));
  end();
  end();
  auto* referencegroup = group(idreferencegroup, QStringLiteral("Sistema di riferimento"));
  static const char* const radios[referencecount] = {
      "Sistema ICRS (stelle ''fisse'')",
      "Sistema equatoriale",
      "Eclittica",
      "Orizzonte locale",
      "Oggetto fissato, inclinazione fissa rispetto a ICRS",
      "Oggetto fissato, inclinazione fissa rispetto a equatore",
      "Oggetto fissato, inclinazione fissa rispetto a eclittica",
      "Oggetto fissato, inclinazione fissa rispetto a orizzonte locale",
  };
  auto* buttons = new QButtonGroup(referencegroup);
  for (int k = 0; k < referencecount; ++k) {
    references[k] = addradio(idreferences[k], QString::fromUtf8(radios[k]));
    buttons->addButton(references[k]);
  }
  end();
  addbuttons();

  connect(stepspin, &TSpinArrows::scrolled, this, [this](int code) { spin(step, code); });
  connect(periodspin, &TSpinArrows::scrolled, this, [this](int code) { spin(period, code); });
  connect(intervalspin, &TSpinArrows::scrolled, this, [this](int code) { spinlabels(code); });
  for (int k = 1; k < labelcount; ++k) oncommand(labelchecks[k], [this] { daterule(); });
  for (QRadioButton* reference : references) oncommand(reference, [this] { referencechosen(); });
}

void TTrackDialog::setupwindow() {
  const Ttrackparameters& p = trackparameters;
  step->setText(fromcp1252(p.steptext));
  period->setText(fromcp1252(p.periodtext));
  interval->setText(QString::number(p.labelinterval));
  for (int k = 0; k < labelcount; ++k) setcheck(labelchecks[k], p.labels[k] ? 1 : 0);
  daterule();
  references[3]->setEnabled(!observer_absolute);
  const bool locked = pointing_mode == 3;
  for (int k = 4; k < 7; ++k) references[k]->setEnabled(locked);
  references[7]->setEnabled(locked && !observer_absolute);
  // The frame the chart is in, which the present tracks share: choosing it again deletes nothing.
  const int reference = trackreferenceofmodes(pointing_mode, orientation_mode);
  checkreference(reference);
  trackparameters.reference = reference;
}

void TTrackDialog::spin(TEdit* field, int code) {
  const std::string now = tocp1252(field->text());
  const char* next = code == 0 ? timespanstepup(now.c_str(), false) : timespanstepdown(now.c_str(), false);
  field->setText(fromcp1252(next));
}

namespace {
// The label interval typed in the field: digits only, so at most a number of samples beyond any track's
// (larger values, which would not fit an int, count as the largest).
int labelintervalof(const std::string& text) {
  const long long n = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(n, 0, trackmaxsteps + 1));
}
}  // namespace

void TTrackDialog::spinlabels(int code) {
  int n = labelintervalof(tocp1252(interval->text()));
  n = code == 0 ? std::min(n + 1, trackmaxsteps + 1) : n - 1;
  if (n < 0) n = 0;
  interval->setText(QString::number(n));
}

void TTrackDialog::daterule() {
  int checked[6];
  bool enabled[6];
  // The six date and time boxes follow the magnitude's.
  QCheckBox* const* dates = labelchecks.data() + 1;
  for (int k = 0; k < 6; ++k) checked[k] = checkstate(dates[k]) == 1 ? 1 : 0;
  if (!trackdaterule(checked, enabled)) return;
  for (int k = 0; k < 6; ++k) {
    setcheck(dates[k], checked[k]);
    dates[k]->setEnabled(enabled[k]);
  }
}

int TTrackDialog::checkedreference() const {
  int reference = trackparameters.reference;
  for (int k = 0; k < referencecount; ++k)
    if (checkstate(references[k]) == 1) reference = k;
  return reference;
}

void TTrackDialog::checkreference(int reference) {
  for (int k = 0; k < referencecount; ++k) setcheck(references[k], k == reference ? 1 : 0);
}

void TTrackDialog::referencechosen() {
  const int chosen = checkedreference();
  const int remembered = trackparameters.reference;
  if (chosen != remembered && !(chosen >= 4 && remembered >= 4)) {
    if (confirmtrackreset(this)) {
      checkreference(remembered);
      return;
    }
    cleartracks();
    view_dirty = 1;
    chartchanged();
  }
  trackparameters.reference = chosen;
}

bool TTrackDialog::canclose() {
  Ttrackparameters& p = trackparameters;
  for (int k = 0; k < labelcount; ++k) p.labels[k] = checkstate(labelchecks[k]) == 1 ? 1 : 0;
  p.steptext = fieldtext(step->text());
  p.periodtext = fieldtext(period->text());
  const Ttrackcheck check = checktrackparameters(p);
  if (check == Ttrackcheck::badstep) {
    windowservices.notice(this, uistring(ui::trackzerostep), "Messaggio");
    return false;
  }
  p.labelinterval = labelintervalof(tocp1252(interval->text()));
  p.reference = checkedreference();
  if (check == Ttrackcheck::toomany) {
    windowservices.notice(this, uistring(ui::tracktoomanysteps), "Messaggio");
    return false;
  }
  if (check == Ttrackcheck::askmany) {
    char question[512];
    std::snprintf(question, sizeof question, uistring(ui::trackmanysteps), std::abs(p.steps));
    if (!windowservices.askyes(this, question, uistring(ui::trackmanystepscaption))) return false;
  }
  return true;
}

// ---- addtrack --------------------------------------------------------------------------------------------------------

void addtrack(QWidget* window, const Object& object) {
  {
    TTrackDialog dialog(window);
    if (dialog.Execute() != idok) return;
  }
  const Ttrackparameters& p = trackparameters;
  if (!(p.step > 0)) {
    windowservices.notice(window, uistring(ui::trackzerostep), "Messaggio");
    return;
  }
  if (std::abs(p.steps) > trackmaxsteps) {
    windowservices.notice(window, uistring(ui::tracktoomanysteps), "Messaggio");
    return;
  }
  if (settrackframe(p.reference)) confirmhidehorizon(window);
  Object tracked = object;
  takeobjectcopy(tracked);  // the track keeps its object even if its sector or list goes meanwhile
  {
    TWaitCursor wait;
    TProgressWithAbort progress(window, 4078, uitext(ui::trackcaption),
                                uitext(ui::trackprogress));
    QElapsedTimer shown;
    shown.start();
    computetrack(tracked, p, [&](double fraction) {
      // The window is given the events a few times a second; asking at every sample would cost more than the
      // sample itself.
      if (fraction < 1 && shown.elapsed() < 50) return false;
      shown.restart();
      return progress.SetPercent(static_cast<float>(fraction));
    });
  }
  view_dirty = 1;
  chartchanged();
}
