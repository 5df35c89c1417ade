// "Configurazione avanzata" (see settings/windows/advanceddialog.h).
#include "settings/windows/advanceddialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QTabBar>

#include <algorithm>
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

constexpr int idtabs = 110, iddefault = 601, idbrowse = 602, idalways = 201, iddetach = 202, idfolder = 108;

// The spins: the field, whether it reads a decimal number, the step and the limits.
struct Tspinrow {
  int spin, edit;
  bool decimal;
  double step, low, high;
};
constexpr Tspinrow spinrows[] = {{905, 105, true, 0.1, 0.1, 15.0},     {906, 106, true, 1.0, 0.0, 255.0},
                                 {901, 101, false, 100, 1000, 10000000}, {902, 102, false, 1, 1582, 32000},
                                 {903, 103, false, 1, 1, 12},           {904, 104, false, 1, 1, 31},
                                 {907, 107, false, 1, 1, 4}};

// The controls of each page.
const std::vector<int> pagecontrols[5] = {
    {809, 105, 905, 810, 106, 906, 601, 811, 812, 801, 101, 901, 802},
    {402, 805, 806, 102, 902, 807, 103, 903, 808, 104, 904, 201},
    {403, 404, 814, 107, 907, 202},
    {203, 204, 205, 206},
    {401, 405}};

QString uiq(Tuitext text) { return fromcp1252(uistring(text)); }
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
    tabs->addTab(uiq(caption));
  auto spinner = [this](int id) {
    auto* arrows = addcontrol(id, new TSpinArrows(this));
    connect(arrows, &TSpinArrows::scrolled, this, [this, id](int code) { spin(id, code == 0 ? 1 : -1); });
  };
  auto field = [this, &spinner](int label, const char* caption, int edit, int spinid) {
    row();
    addstatic(label, QString::fromUtf8(caption))->setMinimumWidth(150);
    addedit(edit)->setMaximumWidth(90);
    spinner(spinid);
    stretch();
    end();
  };
  // Page 0.
  field(809, "Contrasto", 105, 905);
  field(810, "Offset luminosità", 106, 906);
  row();
  addbutton(iddefault, QStringLiteral("Default"));
  stretch();
  end();
  addstatic(811, QStringLiteral("Contrasto e offset correggono la luminosità con cui le stelle sono disegnate "
                                "secondo la loro magnitudine."))
      ->setWordWrap(true);
  addstatic(812, QString())->setFrameShape(QFrame::HLine);
  field(801, "Numero massimo di stelle", 101, 901);
  addstatic(802, QStringLiteral("Oltre questo numero di stelle il planetario chiede se tornare alla magnitudine "
                                "limite di default."))
      ->setWordWrap(true);
  // Page 1.
  group(402, QStringLiteral("Formato data"));
  addradio(704, QStringLiteral("Anno-mese-giorno"));
  addradio(705, QStringLiteral("Giorno-mese-anno"));
  addradio(706, QStringLiteral("Mese-giorno-anno"));
  end();
  addstatic(805, QStringLiteral("Inizio del calendario Gregoriano (il primo giorno calcolato con il calendario "
                                "Gregoriano)"))
      ->setWordWrap(true);
  field(806, "Anno", 102, 902);
  field(807, "Mese", 103, 903);
  field(808, "Giorno", 104, 904);
  addcheck(idalways, QStringLiteral("Usa sempre il calendario Gregoriano"));
  // Page 2.
  row();
  group(403, QStringLiteral("Caratteri mappa"));
  const char* sizes[] = {"Piccoli", "Standard", "Grandi", "Più grandi", "Molto grandi", "Enormi"};
  for (int k = 0; k < 6; ++k) addradio(707 + k, QString::fromUtf8(sizes[k]));
  end();
  group(404, QStringLiteral("Simboli"));
  addradio(713, QStringLiteral("Trasparenti"));
  addradio(714, QStringLiteral("Sovrapposti"));
  end();
  end();
  field(814, "Spessore linee e simboli", 107, 907);
  addcheck(iddetach, QStringLiteral("Stacca le linee delle costellazioni dalle stelle"));
  // Page 3.
  addcheck(203, QStringLiteral("Imposta l'ora corrente durante la connessione"));
  addcheck(204, QStringLiteral("Mantieni la visuale centrata sul telescopio"));
  addcheck(205, QStringLiteral("Chiude le finestre degli oggetti dopo il puntamento"));
  addcheck(206, QStringLiteral("Chiude le finestre degli oggetti dopo la sincronizzazione"));
  // Page 4.
  group(401, QStringLiteral("Versione del catalogo USNO-A da utilizzare"));
  addradio(701, QStringLiteral("USNO-A1.0"));
  addradio(702, QStringLiteral("USNO-A2.0"));
  addradio(703, QStringLiteral("USNO-SA1.0 / USNO-SA2.0"));
  end();
  group(405, QStringLiteral("Cartella USNO"));
  addstatic(815, QStringLiteral("Cerca i file del catalogo USNO in questa cartella"));
  row();
  addedit(idfolder)->setMaxLength(259);
  addbutton(idbrowse, QStringLiteral("Sfoglia..."));
  end();
  end();
  stretch();
  addbuttons(false);

  connect(tabs, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0) showpage(index);
  });
  oncommand(iddefault, [this] {
    settext(105, QStringLiteral("1.0"));
    settext(106, QStringLiteral("0.0"));
  });
  oncommand(idbrowse, [this] { browse(); });
  oncommand(idalways, [this] { datefields(); });
  oncommands(713, 714, [this](int) { thicknessfield(); });
  onchange(idfolder, [this] { workingfolder = text(idfolder).left(259).toStdString(); });
}

void TAdvancedConfig::setupwindow() {
  settext(105, fmt("%.1f", starbrightnessscale));
  settext(106, fmt("%.1f", starbrightnessoffset));
  settext(101, number(prefs.maxstars));
  settext(102, number(gregorianreform.year));
  settext(103, number(gregorianreform.month));
  settext(104, number(gregorianreform.day));
  setcheck(idalways, (calendarflags & calendarflag_gregorianalways) ? 1 : 0);
  datefields();
  setcheck(704 + std::clamp(dateformat, 0, 2), 1);
  setcheck(708 + std::clamp(font_size, -1, 4), 1);
  setcheck(713 + (line_type == 1 ? 1 : 0), 1);
  settext(107, number(line_thickness));
  enable(107, line_type == 1);
  enable(907, line_type == 1);
  setcheck(iddetach, detach_conlines ? 1 : 0);
  setcheck(203, telescopeoptions.settimeonconnect ? 1 : 0);
  setcheck(204, telescopeoptions.keepcentred ? 1 : 0);
  setcheck(205, prefs.closeinfo ? 1 : 0);
  setcheck(206, telescopeoptions.closeaftersync ? 1 : 0);
  setcheck(prefs.usnoversion == 1 ? 701 : prefs.usnoversion == 2 ? 702 : 703, 1);
  settext(idfolder, QString::fromStdString(prefs.usnofolder));
  const int page = std::clamp(advancedconfigstate.advancedconfigtab, 0, 4);
  tabs->setCurrentIndex(page);
  showpage(page);
}

void TAdvancedConfig::showpage(int page) {
  if (page < 0 || page > 4) return;
  advancedconfigstate.advancedconfigtab = page;
  if (tabs->currentIndex() != page) tabs->setCurrentIndex(page);
  for (int p = 0; p < 5; ++p)
    for (int id : pagecontrols[p])
      if (QWidget* w = control(id)) w->setVisible(p == page);
  adjustSize();
}

int TAdvancedConfig::page() const { return tabs->currentIndex(); }

void TAdvancedConfig::spin(int spinid, int direction) {
  for (const Tspinrow& r : spinrows) {
    if (r.spin != spinid) continue;
    if (!control(r.edit)->isEnabled()) return;
    if (r.decimal) {
      const double v = std::clamp(decimalof(text(r.edit)) + direction * r.step, r.low, r.high);
      settext(r.edit, fmt("%.1f", v));
    } else {
      const long v = std::clamp(integerof(text(r.edit)) + direction * static_cast<long>(r.step),
                                static_cast<long>(r.low), static_cast<long>(r.high));
      settext(r.edit, number(v));
    }
  }
}

void TAdvancedConfig::datefields() {
  const bool on = checkstate(idalways) != 1;
  for (int id : {102, 103, 104, 902, 903, 904}) enable(id, on);
}

void TAdvancedConfig::thicknessfield() {
  const bool solid = checkstate(714) == 1;
  enable(107, solid);
  enable(907, solid);
  if (!solid) settext(107, QStringLiteral("1"));
}

void TAdvancedConfig::browse() {
  std::string folder = workingfolder;
  const std::string title = uistring(ui::usnofoldertitle);
  if (!windowservices.choosefolder(this, title, folder)) return;
  workingfolder = folder.substr(0, 259);
  settext(idfolder, QString::fromStdString(workingfolder));
}

bool TAdvancedConfig::canclose() {
  // The start of the Gregorian calendar must be a date: a month 13 or a 31 April would give a Julian day of
  // some other date.
  const long year = integerof(text(102)), month = integerof(text(103)), day = integerof(text(104));
  if (day < 1 || day > gregoriandaysinmonth(static_cast<int>(year), static_cast<int>(month))) {
    windowservices.notice(this, uistring(ui::reforminvalid), uistring(ui::errorcaption));
    showpage(1);
    return false;
  }
  apply();
  return true;
}

void TAdvancedConfig::apply() {
  starbrightnessscale = static_cast<float>(decimalof(text(105)));
  starbrightnessoffset = static_cast<float>(decimalof(text(106)));
  // Held within 1000..10,000,000 as an unsigned number (a negative entry is a large one).
  auto stars = static_cast<std::uint32_t>(integerof(text(101)));
  stars = std::clamp<std::uint32_t>(stars, 1000u, 10000000u);
  prefs.maxstars = static_cast<std::int32_t>(stars);
  starprompt_armed = 1;  // the too-many-stars question may be asked again
  prefs.usnoversion = checkstate(701) == 1 ? 1 : checkstate(702) == 1 ? 2 : 0;
  selectusnodiscs(prefs.usnoversion);
  prefs.usnofolder = workingfolder;
  dateformat = checkstate(704) == 1 ? 0 : checkstate(705) == 1 ? 1 : 2;
  setgregorianreform(static_cast<int>(integerof(text(102))), static_cast<int>(integerof(text(103))),
                     static_cast<int>(integerof(text(104))));
  if (checkstate(idalways) == 1)
    calendarflags |= calendarflag_gregorianalways;
  else
    calendarflags &= ~calendarflag_gregorianalways;
  for (int k = 0; k < 6; ++k) {
    if (checkstate(707 + k) != 1) continue;
    if (k - 1 != font_size) {
      font_size = k - 1;
      loadchartfonts();
    }
    break;
  }
  if (checkstate(713) == 1) {
    line_type = 0;
    line_thickness = 1;
  } else {
    line_type = 1;
    auto thickness = static_cast<std::uint32_t>(integerof(text(107).left(15)));
    if (thickness > 4) thickness = 4;
    if (thickness == 0) thickness = 1;
    line_thickness = static_cast<std::int32_t>(thickness);
  }
  detach_conlines = checkstate(iddetach) == 1 ? 1 : 0;
  telescopeoptions.settimeonconnect = checkstate(203) == 1 ? 1 : 0;
  telescopeoptions.keepcentred = checkstate(204) == 1 ? 1 : 0;
  prefs.closeinfo = checkstate(205) == 1 ? 1 : 0;
  telescopeoptions.closeaftersync = checkstate(206) == 1 ? 1 : 0;
}

int runadvancedconfig(QWidget* parent, Tadvancedpreferences& preferences) {
  TAdvancedConfig dialog(parent, preferences);
  return dialog.Execute();
}
