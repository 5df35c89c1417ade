// "Data e ora" (see settings/windows/timedialog.h).
#include "settings/windows/timedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "settings/configuration.h"
#include "widgets/spinarrows.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"

namespace {
// The control ids (the tests and the help name the controls by them).
enum : int {
  idjulian = 100, iddeltat = 135, idzones = 302, idsystemzone = 201, iddaylight = 202, idut1 = 203,
  idmanualdeltat = 204, idmidnight = 601, idsystemtime = 603, idj2000 = 604, idb1950 = 605, idb1875 = 606,
  idjulianlabel = 800, idformatlabel = 801, iduniversallabel = 802, idttlabel = 803, idlocallabel = 804,
  iddeltatlabel = 805, idzonelabel = 806, idttspin = 901, idutspin = 902, idlocalspin = 903,
};
// The fields of the three rows: day, month, year, hour, minute, second, millisecond.
enum : int {
  idttday = 101, idttmonth = 102, idttyear = 103, idtthour = 104, idttminute = 105, idttsecond = 106,
  idttmillisecond = 119, idutday = 107, idutmonth = 108, idutyear = 109, iduthour = 110, idutminute = 111,
  idutsecond = 112, idutmillisecond = 120, idlocalday = 113, idlocalmonth = 114, idlocalyear = 115,
  idlocalhour = 116, idlocalminute = 117, idlocalsecond = 118, idlocalmillisecond = 121,
};
constexpr std::array<int, 7> kTTrow = {idttday, idttmonth, idttyear, idtthour, idttminute, idttsecond, idttmillisecond};
constexpr std::array<int, 7> kUTrow = {idutday, idutmonth, idutyear, iduthour, idutminute, idutsecond, idutmillisecond};
constexpr std::array<int, 7> kLocalrow = {idlocalday,    idlocalmonth,  idlocalyear,       idlocalhour,
                                          idlocalminute, idlocalsecond, idlocalmillisecond};
constexpr double kJ2000 = 2451545.0, kB1950 = 2433282.423, kB1875 = 2405889.25855;

QString twodigits(int v) { return QString::asprintf("%02d", v); }

// A number typed with '.' or ',' as the decimal point, whatever the C locale; 0 when it is none.
double readnumber(const QString& text) {
  bool ok = false;
  const double v = QString(text).replace(',', '.').trimmed().toDouble(&ok);
  return ok ? v : 0.0;
}
}  // namespace

TTimeDialog::TTimeDialog(QWidget* parent)
    : THelpDialog(parent, (simplified_dialogs ? 5010 : 4010) + (dateformat != 1 && dateformat != 2 ? 1 : 0)),
      simple(simplified_dialogs != 0),
      layout(dateformat == 1 || dateformat == 2 ? dateformat : 0) {
  setWindowTitle(QStringLiteral("Data e ora"));
  if (!simple) {
    row();
    addstatic(idjulianlabel, QStringLiteral("Giorno Giuliano"))->setMinimumWidth(170);
    julian = addcontrol(idjulian, new TEdit(this));
    end();
    buildrow(ttrow, idttlabel, QStringLiteral("Tempo dinamico (TT)"), kTTrow, idttspin, false, false);
    universallabel = buildrow(utrow, iduniversallabel, uitext(ui::universalutc), kUTrow, idutspin, true, true);
  }
  buildrow(localrow, idlocallabel, QStringLiteral("Ora locale"), kLocalrow, idlocalspin, !simple, true);
  formatlabel = addstatic(idformatlabel, QString());
  if (!simple) {
    row();
    deltatlabel = addstatic(iddeltatlabel, uitext(ui::deltatutc));
    deltatlabel->setMinimumWidth(170);
    deltat = addcontrol(iddeltat, new TEdit(this));
    end();
  }
  row();
  addstatic(idzonelabel, QStringLiteral("Fuso orario"))->setMinimumWidth(170);
  zones = addcombo(idzones);
  for (int i = 0; i < fixedzonecount; ++i) zones->addItem(fromcp1252(fixedzonetext(i)));
  end();
  systemzonebox = addcheck(idsystemzone, QStringLiteral("Usa impostazioni di sistema sul fuso"));
  daylight = addcheck(iddaylight, QStringLiteral("Ora estiva"));
  if (!simple) {
    ut1 = addcheck(idut1, QStringLiteral("Usa UT1 al posto di UTC"));
    manualdeltatbox = addcheck(idmanualdeltat, QStringLiteral("Imposta manualmente DeltaT"));
  }
  row();
  QPushButton* midnight = simple ? nullptr : addbutton(idmidnight, QStringLiteral("Mezzanotte"));
  QPushButton* systemtime = addbutton(idsystemtime, QStringLiteral("Ora di sistema"));
  std::vector<std::pair<QPushButton*, double>> epochs;
  if (!simple) {
    epochs = {{addbutton(idj2000, QStringLiteral("J2000.0")), kJ2000},
              {addbutton(idb1950, QStringLiteral("B1950.0")), kB1950},
              {addbutton(idb1875, QStringLiteral("B1875.0")), kB1875}};
  }
  end();
  addbuttons();

  // Edits: each recomputes the other forms from its own.
  if (julian) onchange(julian, [this] { julianedited(); });
  for (Trow* r : {&ttrow, &utrow, &localrow})
    for (TEdit* field : r->fields)
      if (field) onchange(field, [this, form = r->form] { recompute(form); });
  if (deltat) onchange(deltat, [this] { deltatedited(); });
  onchange(zones, [this] { zonechosen(); });
  oncommand(systemzonebox, [this] { systemzonechecked(); });
  oncommand(daylight, [this] { daylightchecked(); });
  if (ut1) oncommand(ut1, [this] { ut1checked(); });
  if (manualdeltatbox) oncommand(manualdeltatbox, [this] { manualdeltatchecked(); });
  if (midnight) oncommand(midnight, [this] { midnightclicked(); });
  oncommand(systemtime, [this] { systemtimeclicked(); });
  for (auto [button, jd] : epochs)
    oncommand(button, [this, jd = jd] {
      time.jd = jd;
      recompute(Tform::none);
    });
  oncommand(idok, [this] { accepted(); });
}

void TTimeDialog::julianedited() { recompute(Tform::julian); }

void TTimeDialog::deltatedited() {
  manualdeltat = 1;
  useut1 = 1;
  manualdeltatvalue = readnumber(deltat->text());
  const auto q = live.quiet();
  setcheck(manualdeltatbox, 1);
  setcheck(ut1, 1);
}

void TTimeDialog::daylightchecked() {
  currentdst = checkstate(daylight) == 1 ? 1 : 0;
  recompute(Tform::local);
}

void TTimeDialog::ut1checked() {
  useut1 = checkstate(ut1) == 1 ? 1 : 0;
  if (!useut1) {
    manualdeltat = 0;
    setcheck(manualdeltatbox, 0);
  }
  recompute(Tform::ut);
}

void TTimeDialog::manualdeltatchecked() {
  manualdeltat = checkstate(manualdeltatbox) == 1 ? 1 : 0;
  if (manualdeltat) {
    useut1 = 1;
    setcheck(ut1, 1);
  }
  ut1->setEnabled(!manualdeltat);
  deltat->setEnabled(manualdeltat != 0);
  recompute(Tform::ut);
}

void TTimeDialog::midnightclicked() {
  nearestmidnight(time, systemzone);
  showall(Tform::none);
}

void TTimeDialog::systemtimeclicked() {
  getutcnow(time.ut);
  timefromut(time);
  showall(Tform::none);
}

void TTimeDialog::accepted() {
  currentjd = time.jd;
  currenttt = time.tt;
  currentutc = time.ut;
  currentlocal = time.local;
  usesystemdst = systemzone ? 1 : 0;
  zone_index = zoneindex;
}

QLabel* TTimeDialog::buildrow(Trow& r, int labelid, const QString& label, const Trowids& ids, int barid,
                              bool freeyear, bool leapsecond) {
  row();
  QLabel* caption = addstatic(labelid, label);
  caption->setMinimumWidth(170);
  // The date fields in the order of the date format: 0 year-month-day, 1 day-month-year, 2 month-day-year; the
  // separators between the fields are labels of their own (150 onwards).
  static constexpr int orders[3][3] = {{2, 1, 0}, {0, 1, 2}, {1, 0, 2}};
  const QString dateseparator = layout == 0 ? QStringLiteral("-") : QStringLiteral("/");
  int n = 0;
  for (int k : orders[layout]) {
    TInputValidator* v = nullptr;
    if (k == 0)
      v = new TMyRangeValidator(1, 31);
    else if (k == 1)
      v = new TMyRangeValidator(1, 12);
    else if (!freeyear)
      v = new TYearRangeValidator;
    const auto field = static_cast<std::size_t>(k);
    r.fields[field] = addedit(ids[field], v);
    r.fields[field]->setFixedWidth(k == 2 ? 64 : 36);
    if (++n < 3) addstatic(idnone, dateseparator);
  }
  addstatic(idnone, QStringLiteral(" "));
  r.fields[3] = addedit(ids[3], new TMyRangeValidator(0, 23));
  r.fields[3]->setFixedWidth(36);
  addstatic(idnone, QStringLiteral(":"));
  r.fields[4] = addedit(ids[4], new TMyRangeValidator(0, 59));
  r.fields[4]->setFixedWidth(36);
  addstatic(idnone, QStringLiteral(":"));
  r.fields[5] = addedit(ids[5], new TMyRangeValidator(0, leapsecond ? 60 : 59));
  r.fields[5]->setFixedWidth(36);
  if (!simple) {
    addstatic(idnone, QStringLiteral("."));
    r.fields[6] = addedit(ids[6], new TMyRangeValidator(0, 999));
    r.fields[6]->setFixedWidth(44);
  }
  r.arrows = addcontrol(barid, new TSpinArrows(this));
  connect(r.arrows, &TSpinArrows::scrolled, this, [this, barid](int code) { spin(barid, code); });
  stretch();
  end();
  return caption;
}

void TTimeDialog::readrow(const Trow& row, Tdatetime& r) const {
  const auto& f = row.fields;
  r.day = static_cast<std::uint16_t>(f[0]->text().toInt());
  r.month = static_cast<std::uint16_t>(f[1]->text().toInt());
  r.year = f[2]->text().trimmed().toInt();
  r.hour = static_cast<std::uint16_t>(f[3]->text().toInt());
  r.minute = static_cast<std::uint16_t>(f[4]->text().toInt());
  r.second = static_cast<std::uint16_t>(f[5]->text().toInt());
  r.millisecond = simple ? 0 : static_cast<std::uint16_t>(readmilliseconds(tocp1252(f[6]->text().trimmed())));
}

void TTimeDialog::writerow(const Trow& row, const Tdatetime& r) {
  const auto& f = row.fields;
  if (!f[0]) return;
  f[0]->setText(twodigits(r.day));
  f[1]->setText(twodigits(r.month));
  f[2]->setText(QString::number(r.year));
  f[3]->setText(twodigits(r.hour));
  f[4]->setText(twodigits(r.minute));
  f[5]->setText(twodigits(r.second));
  if (f[6]) f[6]->setText(QString::asprintf("%03d", r.millisecond));
}

void TTimeDialog::showall(Tform except) {
  const auto q = live.quiet();
  if (except != Tform::julian && julian) julian->setText(QString::asprintf("%.8f", time.jd));
  if (except != Tform::tt) writerow(ttrow, time.tt);
  if (except != Tform::ut) writerow(utrow, time.ut);
  if (except != Tform::local) writerow(localrow, time.local);
  if (deltat && !manualdeltat) deltat->setText(QString::asprintf("%.3f", formdeltat(time)));
  setcheck(daylight, currentdst);
  updatelabels();
}

void TTimeDialog::updatelabels() {
  if (simple) return;
  const bool universal1 = time.ut.year <= 1960 || useut1;
  deltatlabel->setText(uitext(universal1 ? ui::deltatut1 : ui::deltatutc));
  universallabel->setText(uitext(universal1 ? ui::universalut1 : ui::universalutc));
}

void TTimeDialog::recompute(Tform from) {
  switch (from) {
    case Tform::julian:
      time.jd = readnumber(julian->text());
      timefromjd(time);
      break;
    case Tform::tt:
      readrow(ttrow, time.tt);
      timefromtt(time);
      break;
    case Tform::ut:
      readrow(utrow, time.ut);
      timefromut(time);
      break;
    case Tform::local:
      readrow(localrow, time.local);
      timefromlocal(time, systemzone);
      break;
    case Tform::none:  // a new Julian date set by a button
      timefromjd(time);
      break;
  }
  showall(from);
  live.changed();
}

void TTimeDialog::spin(int barid, int code) {
  const Trow& r = barid == idttspin ? ttrow : barid == idutspin ? utrow : localrow;
  QWidget* focus = focusWidget();
  static constexpr Ttimefield fields[] = {Ttimefield::day,    Ttimefield::month,  Ttimefield::year,
                                          Ttimefield::hour,   Ttimefield::minute, Ttimefield::second,
                                          Ttimefield::millisecond};
  for (std::size_t k = 0; k < r.fields.size(); ++k) {
    if (focus == nullptr || focus != r.fields[k]) continue;
    steptimefield(time, r.which, fields[k], code == 0 ? 1 : -1, systemzone);
    showall(Tform::none);
    live.changed();
    return;
  }
}

void TTimeDialog::zonechosen() {
  zoneindex = zones->currentIndex();
  if (zoneindex < 0) return;
  systemzone = false;
  setcheck(systemzonebox, 0);
  daylight->setEnabled(true);
  applyfixedzone(zoneindex);
  recompute(recomputefromzone());
}

void TTimeDialog::showsystemzone() {
  const auto q = live.quiet();
  zones->setPlaceholderText(
      QString(uitext(ui::systemzone)).replace(QStringLiteral("%s"), QString::fromUtf8(QTimeZone::systemTimeZoneId())));
  zones->setCurrentIndex(-1);
  zones->setEnabled(false);
  daylight->setEnabled(false);
}

void TTimeDialog::systemzonechecked() {
  systemzone = checkstate(systemzonebox) == 1;
  if (systemzone) {
    applysystemzone(time.ut.year);
    showsystemzone();
  } else {
    {
      const auto q = live.quiet();
      zones->setCurrentIndex(zoneindex);
    }
    applyfixedzone(zoneindex);
    zones->setEnabled(true);
    daylight->setEnabled(true);
  }
  recompute(recomputefromzone());
}

void TTimeDialog::setupwindow() {
  if (layout == 1) formatlabel->setText(uitext(ui::dateformatdayfirst));
  // What Cancel and the close button put back.
  live.keep(manualdeltatvalue);
  live.keep(manualdeltat);
  live.keep(useut1);
  live.keep(timezoneinfo);
  live.keep(currentdst);
  time.jd = currentjd;
  systemzone = usesystemdst != 0;
  zoneindex = zone_index >= 0 && zone_index < fixedzonecount ? zone_index : gmtzoneindex;
  zones->setCurrentIndex(zoneindex);
  setcheck(systemzonebox, systemzone ? 1 : 0);
  timefromjd(time);
  if (systemzone) {
    applysystemzone(time.ut.year);
    timefromjd(time);
    showsystemzone();
  }
  showall(Tform::none);
  if (!simple) {
    setcheck(manualdeltatbox, manualdeltat);
    setcheck(ut1, useut1);
    deltat->setEnabled(manualdeltat != 0);
    ut1->setEnabled(manualdeltat == 0);
    if (manualdeltat) deltat->setText(QString::asprintf("%.3f", manualdeltatvalue));
  }
  updatelabels();
}

int runtimedialog(QWidget* parent) {
  TTimeDialog dialog(parent);
  return dialog.Execute();
}
