// "Configurazione avanzata" (see settings/windows/advanceddialog.h).
#include "settings/windows/advanceddialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/calendar.h"
#include "core/base/uistrings.h"
#include "raster/fonts.h"
#include "raster/sprites.h"
#include "widgets/windowservices.h"
#include "widgets/validators.h"
#include "widgets/spinarrows.h"
#include "widgets/uitext.h"
#include "sky/usno.h"
#include "telescope/control.h"

Tadvancedconfigstate advancedconfigstate;

namespace {

// The control ids (the tests and the help name the controls by them).
enum : int {
  idtabs = 110,
  // Page "Stelle".
  idcontrast = 105, idoffset = 106, idmaxstars = 101, iddefault = 601, idcontrastlabel = 809, idoffsetlabel = 810,
  idbrightnessnote = 811, idseparator = 812, idmaxstarslabel = 801, idmaxstarsnote = 802,
  idcontrastspin = 905, idoffsetspin = 906, idmaxstarsspin = 901,
  // Page "Calendario".
  iddateformatgroup = 402, idymd = 704, iddmy = 705, idmdy = 706, idreformnote = 805, idreformyearlabel = 806,
  idreformmonthlabel = 807, idreformdaylabel = 808, idreformyear = 102, idreformmonth = 103, idreformday = 104,
  idreformyearspin = 902, idreformmonthspin = 903, idreformdayspin = 904, idalways = 201,
  // Page "Mappa".
  idfontgroup = 403, idfontsmall = 707, idfontstandard = 708, idfontlarge = 709, idfontlarger = 710,
  idfontverylarge = 711, idfonthuge = 712, idsymbolgroup = 404, idtransparent = 713, idoverlapping = 714,
  idthicknesslabel = 814, idthickness = 107, idthicknessspin = 907, iddetach = 202,
  // Page "Telescopio".
  idsettime = 203, idkeepcentred = 204, idclosegoto = 205, idclosesync = 206,
  // Page "USNO".
  idusnogroup = 401, idusnoa1 = 701, idusnoa2 = 702, idusnosa = 703, idfoldergroup = 405, idfoldernote = 815, idfolder = 108, idbrowse = 602,
};

QString fmt(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return QString::fromLatin1(text);
}
QString number(long value) { return QString::number(value); }
long integerof(const QString& text) { return std::strtol(text.toLatin1().constData(), nullptr, 10); }
double decimalof(const QString& text) { return std::strtod(text.toLatin1().constData(), nullptr); }

}  // namespace

int gregoriandaysinmonth(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return days[month - 1] + (month == 2 && leap ? 1 : 0);
}

TAdvancedConfig::TAdvancedConfig(QWidget* parent, Tadvancedpreferences& preferences)
    : THelpDialog(parent, 4064), prefs(preferences), workingfolder(preferences.usnofolder) {
  setWindowTitle(QStringLiteral("Configurazione avanzata"));
  tabs = addcontrol(idtabs, new QTabBar(this));
  for (Tuitext caption : {ui::advancedtabstars, ui::advancedtabcalendar, ui::advancedtabmap,
                          ui::advancedtabtelescope, ui::advancedtabusno})
    tabs->addTab(uitext(caption));
  // A field with its caption and its spin, in a row of the page being built; the spin steps it by `step` within
  // low..high.
  std::vector<QWidget*>* page = &pages[0];
  auto addfield = [this, &page](int labelid, const char* caption, int editid, int spinid, bool decimal, double step,
                                double low, double high) {
    row();
    QLabel* label = addstatic(labelid, QString::fromUtf8(caption));
    label->setMinimumWidth(150);
    TEdit* edit = addedit(editid);
    edit->setMaximumWidth(90);
    auto* arrows = addcontrol(spinid, new TSpinArrows(this));
    connect(arrows, &TSpinArrows::scrolled, this, [this, spinid](int code) { spin(spinid, code == 0 ? 1 : -1); });
    spins.push_back({spinid, arrows, edit, decimal, step, low, high});
    stretch();
    end();
    page->insert(page->end(), {label, edit, arrows});
    return edit;
  };
  // Page 0.
  contrast = addfield(idcontrastlabel, "Contrasto", idcontrast, idcontrastspin, true, 0.1, 0.1, 15.0);
  offset = addfield(idoffsetlabel, "Offset luminosità", idoffset, idoffsetspin, true, 1.0, 0.0, 255.0);
  row();
  QPushButton* defaults = addbutton(iddefault, QStringLiteral("Default"));
  page->push_back(defaults);
  stretch();
  end();
  QLabel* note = addstatic(idbrightnessnote, QStringLiteral("Contrasto e offset correggono la luminosità con cui "
                                                            "le stelle sono disegnate secondo la loro magnitudine."));
  note->setWordWrap(true);
  page->push_back(note);
  QLabel* separator = addstatic(idseparator, QString());
  separator->setFrameShape(QFrame::HLine);
  page->push_back(separator);
  maxstars = addfield(idmaxstarslabel, "Numero massimo di stelle", idmaxstars, idmaxstarsspin, false, 100, 1000,
                      10000000);
  note = addstatic(idmaxstarsnote, QStringLiteral("Oltre questo numero di stelle il planetario chiede se tornare "
                                                  "alla magnitudine limite di default."));
  note->setWordWrap(true);
  page->push_back(note);
  // Page 1.
  page = &pages[1];
  page->push_back(group(iddateformatgroup, QStringLiteral("Formato data")));
  dateformats[0] = addradio(idymd, QStringLiteral("Anno-mese-giorno"));
  dateformats[1] = addradio(iddmy, QStringLiteral("Giorno-mese-anno"));
  dateformats[2] = addradio(idmdy, QStringLiteral("Mese-giorno-anno"));
  end();
  note = addstatic(idreformnote, QStringLiteral("Inizio del calendario Gregoriano (il primo giorno calcolato con "
                                                "il calendario Gregoriano)"));
  note->setWordWrap(true);
  page->push_back(note);
  reformyear = addfield(idreformyearlabel, "Anno", idreformyear, idreformyearspin, false, 1, 1582, 32000);
  reformmonth = addfield(idreformmonthlabel, "Mese", idreformmonth, idreformmonthspin, false, 1, 1, 12);
  reformday = addfield(idreformdaylabel, "Giorno", idreformday, idreformdayspin, false, 1, 1, 31);
  alwaysgregorian = addcheck(idalways, QStringLiteral("Usa sempre il calendario Gregoriano"));
  page->push_back(alwaysgregorian);
  // Page 2.
  page = &pages[2];
  row();
  page->push_back(group(idfontgroup, QStringLiteral("Caratteri mappa")));
  const std::pair<int, const char*> sizes[6] = {{idfontsmall, "Piccoli"},      {idfontstandard, "Standard"},
                                                {idfontlarge, "Grandi"},       {idfontlarger, "Più grandi"},
                                                {idfontverylarge, "Molto grandi"}, {idfonthuge, "Enormi"}};
  for (int k = 0; k < 6; ++k) fontsizes[k] = addradio(sizes[k].first, QString::fromUtf8(sizes[k].second));
  end();
  page->push_back(group(idsymbolgroup, QStringLiteral("Simboli")));
  transparentsymbols = addradio(idtransparent, QStringLiteral("Trasparenti"));
  overlappingsymbols = addradio(idoverlapping, QStringLiteral("Sovrapposti"));
  end();
  end();
  thickness = addfield(idthicknesslabel, "Spessore linee e simboli", idthickness, idthicknessspin, false, 1, 1, 4);
  detachlines = addcheck(iddetach, QStringLiteral("Stacca le linee delle costellazioni dalle stelle"));
  page->push_back(detachlines);
  // Page 3.
  settimeonconnect = addcheck(idsettime, QStringLiteral("Imposta l'ora corrente durante la connessione"));
  keepcentred = addcheck(idkeepcentred, QStringLiteral("Mantieni la visuale centrata sul telescopio"));
  closeaftergoto = addcheck(idclosegoto, QStringLiteral("Chiude le finestre degli oggetti dopo il puntamento"));
  closeaftersync = addcheck(idclosesync, QStringLiteral("Chiude le finestre degli oggetti dopo la sincronizzazione"));
  pages[3] = {settimeonconnect, keepcentred, closeaftergoto, closeaftersync};
  // Page 4.
  page = &pages[4];
  page->push_back(group(idusnogroup, QStringLiteral("Versione del catalogo USNO-A da utilizzare")));
  usnoversions[0] = addradio(idusnoa1, QStringLiteral("USNO-A1.0"));
  usnoversions[1] = addradio(idusnoa2, QStringLiteral("USNO-A2.0"));
  usnoversions[2] = addradio(idusnosa, QStringLiteral("USNO-SA1.0 / USNO-SA2.0"));
  end();
  page->push_back(group(idfoldergroup, QStringLiteral("Cartella USNO")));
  addstatic(idfoldernote, QStringLiteral("Cerca i file del catalogo USNO in questa cartella"));
  row();
  folderedit = addedit(idfolder);
  folderedit->setMaxLength(259);
  QPushButton* browsebutton = addbutton(idbrowse, QStringLiteral("Sfoglia..."));
  end();
  end();
  stretch();
  addbuttons(false);

  connect(tabs, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0) showpage(index);
  });
  oncommand(defaults, [this] { defaultbrightness(); });
  oncommand(browsebutton, [this] { browse(); });
  oncommand(alwaysgregorian, [this] { datefields(); });
  oncommand(transparentsymbols, [this] { thicknessfield(); });
  oncommand(overlappingsymbols, [this] { thicknessfield(); });
  onchange(folderedit, [this] { folderedited(); });
}

void TAdvancedConfig::defaultbrightness() {
  contrast->setText(QStringLiteral("1.0"));
  offset->setText(QStringLiteral("0.0"));
}

void TAdvancedConfig::folderedited() { workingfolder = folderedit->text().left(259).toStdString(); }

void TAdvancedConfig::setupwindow() {
  contrast->setText(fmt("%.1f", starbrightnessscale));
  offset->setText(fmt("%.1f", starbrightnessoffset));
  maxstars->setText(number(prefs.maxstars));
  reformyear->setText(number(gregorianreform.year));
  reformmonth->setText(number(gregorianreform.month));
  reformday->setText(number(gregorianreform.day));
  setcheck(alwaysgregorian, (calendarflags & calendarflag_gregorianalways) ? 1 : 0);
  datefields();
  setcheck(dateformats[std::clamp(dateformat, 0, 2)], 1);
  setcheck(fontsizes[std::clamp(font_size, -1, 4) + 1], 1);
  setcheck(line_type == 1 ? overlappingsymbols : transparentsymbols, 1);
  thickness->setText(number(line_thickness));
  enablefield(thickness, line_type == 1);
  setcheck(detachlines, detach_conlines ? 1 : 0);
  setcheck(settimeonconnect, telescopeoptions.settimeonconnect ? 1 : 0);
  setcheck(keepcentred, telescopeoptions.keepcentred ? 1 : 0);
  setcheck(closeaftergoto, prefs.closeinfo ? 1 : 0);
  setcheck(closeaftersync, telescopeoptions.closeaftersync ? 1 : 0);
  setcheck(usnoversions[prefs.usnoversion == 1 ? 0 : prefs.usnoversion == 2 ? 1 : 2], 1);
  folderedit->setText(QString::fromStdString(prefs.usnofolder));
  const int page = std::clamp(advancedconfigstate.advancedconfigtab, 0, 4);
  tabs->setCurrentIndex(page);
  showpage(page);
}

void TAdvancedConfig::showpage(int page) {
  if (page < 0 || page > 4) return;
  advancedconfigstate.advancedconfigtab = page;
  if (tabs->currentIndex() != page) tabs->setCurrentIndex(page);
  for (int p = 0; p < 5; ++p)
    for (QWidget* w : pages[p]) w->setVisible(p == page);
  adjustSize();
}

int TAdvancedConfig::page() const { return tabs->currentIndex(); }

void TAdvancedConfig::spin(int spinid, int direction) {
  for (const Tspin& r : spins) {
    if (r.id != spinid) continue;
    if (!r.edit->isEnabled()) return;
    if (r.decimal) {
      const double v = std::clamp(decimalof(r.edit->text()) + direction * r.step, r.low, r.high);
      r.edit->setText(fmt("%.1f", v));
    } else {
      const long v = std::clamp(integerof(r.edit->text()) + direction * static_cast<long>(r.step),
                                static_cast<long>(r.low), static_cast<long>(r.high));
      r.edit->setText(number(v));
    }
  }
}

void TAdvancedConfig::enablefield(TEdit* edit, bool on) {
  edit->setEnabled(on);
  for (const Tspin& r : spins)
    if (r.edit == edit) r.arrows->setEnabled(on);
}

void TAdvancedConfig::datefields() {
  const bool on = checkstate(alwaysgregorian) != 1;
  for (TEdit* edit : {reformyear, reformmonth, reformday}) enablefield(edit, on);
}

void TAdvancedConfig::thicknessfield() {
  const bool solid = checkstate(overlappingsymbols) == 1;
  enablefield(thickness, solid);
  if (!solid) thickness->setText(QStringLiteral("1"));
}

void TAdvancedConfig::browse() {
  std::string folder = workingfolder;
  const std::string title = uistring(ui::usnofoldertitle);
  if (!windowservices.choosefolder(this, title, folder)) return;
  workingfolder = folder.substr(0, 259);
  folderedit->setText(QString::fromStdString(workingfolder));
}

bool TAdvancedConfig::canclose() {
  // The start of the Gregorian calendar must be a date: a month 13 or a 31 April would give a Julian day of
  // some other date.
  const long year = integerof(reformyear->text()), month = integerof(reformmonth->text()),
             day = integerof(reformday->text());
  if (day < 1 || day > gregoriandaysinmonth(static_cast<int>(year), static_cast<int>(month))) {
    windowservices.notice(this, uistring(ui::reforminvalid), uistring(ui::errorcaption));
    showpage(1);
    return false;
  }
  apply();
  return true;
}

void TAdvancedConfig::apply() {
  starbrightnessscale = static_cast<float>(decimalof(contrast->text()));
  starbrightnessoffset = static_cast<float>(decimalof(offset->text()));
  // Held within 1000..10,000,000 as an unsigned number (a negative entry is a large one).
  auto stars = static_cast<std::uint32_t>(integerof(maxstars->text()));
  stars = std::clamp<std::uint32_t>(stars, 1000u, 10000000u);
  prefs.maxstars = static_cast<std::int32_t>(stars);
  starprompt_armed = 1;  // the too-many-stars question may be asked again
  prefs.usnoversion = checkstate(usnoversions[0]) == 1 ? 1 : checkstate(usnoversions[1]) == 1 ? 2 : 0;
  selectusnodiscs(prefs.usnoversion);
  prefs.usnofolder = workingfolder;
  dateformat = checkstate(dateformats[0]) == 1 ? 0 : checkstate(dateformats[1]) == 1 ? 1 : 2;
  setgregorianreform(static_cast<int>(integerof(reformyear->text())), static_cast<int>(integerof(reformmonth->text())),
                     static_cast<int>(integerof(reformday->text())));
  if (checkstate(alwaysgregorian) == 1)
    calendarflags |= calendarflag_gregorianalways;
  else
    calendarflags &= ~calendarflag_gregorianalways;
  for (int k = 0; k < 6; ++k) {
    if (checkstate(fontsizes[k]) != 1) continue;
    if (k - 1 != font_size) {
      font_size = k - 1;
      loadchartfonts();
    }
    break;
  }
  if (checkstate(transparentsymbols) == 1) {
    line_type = 0;
    line_thickness = 1;
  } else {
    line_type = 1;
    auto lines = static_cast<std::uint32_t>(integerof(thickness->text().left(15)));
    if (lines > 4) lines = 4;
    if (lines == 0) lines = 1;
    line_thickness = static_cast<std::int32_t>(lines);
  }
  detach_conlines = checkstate(detachlines) == 1 ? 1 : 0;
  telescopeoptions.settimeonconnect = checkstate(settimeonconnect) == 1 ? 1 : 0;
  telescopeoptions.keepcentred = checkstate(keepcentred) == 1 ? 1 : 0;
  prefs.closeinfo = checkstate(closeaftergoto) == 1 ? 1 : 0;
  telescopeoptions.closeaftersync = checkstate(closeaftersync) == 1 ? 1 : 0;
}

int runadvancedconfig(QWidget* parent, Tadvancedpreferences& preferences) {
  TAdvancedConfig dialog(parent, preferences);
  return dialog.Execute();
}
