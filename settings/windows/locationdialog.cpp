// "Località" (see settings/windows/locationdialog.h).
#include "settings/windows/locationdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>

#include <cmath>
#include <numbers>

#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "settings/configuration.h"
#include "settings/quicklocation.h"
#include "settings/timesetting.h"
#include "settings/windows/sitemap.h"
#include "widgets/windowservices.h"
#include "widgets/typeahead.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"

namespace {
constexpr double pi = std::numbers::pi;
constexpr int ui_namecaption = 40301 - 40000, ui_nameprompt = 40302 - 40000;
constexpr int ui_badname = 40303 - 40000, ui_samename = 40304 - 40000, ui_removesite = 40305 - 40000;
constexpr int ui_eclat = 40320, ui_eclon = 40321, ui_distance = 40322, ui_latitude = 40323, ui_longitude = 40324,
              ui_height = 40325;
constexpr int ui_east = 40326 - 40000, ui_west = 40327 - 40000;
constexpr int ui_zonequestion = 40328 - 40000, ui_zonecaption = 40329 - 40000;
constexpr int ui_zonenotice = 40330 - 40000, ui_zonenoticecaption = 40331 - 40000;
constexpr int kNameLimit = 39;  // characters of a new site's name

// An edit that takes only some letters (the hemisphere fields).
class Tletterfilter : public TInputValidator {
 public:
  explicit Tletterfilter(const char* allowed) : allowed(allowed) {}
  bool isvalidinput(const std::string& text) const override { return text.find_first_not_of(allowed) == std::string::npos; }

 private:
  std::string allowed;
};

QString twodigits(int v) { return QString::asprintf("%02d", v); }

bool yesno(QWidget* owner, int text, int caption) { return windowservices.askyes(owner, uistring(text), uistring(caption)); }
void okbox(QWidget* owner, int text, int caption) {
  windowservices.notice(owner, uistring(text), caption < 0 ? "" : uistring(caption));
}

// The site file after an add or a remove: a failure is said (the list in memory keeps the change for this run).
void savesitelist(QWidget* owner) {
  if (savesites() != 0) windowservices.notice(owner, uistring(ui::sitessavefailed), uistring(40213 - 40000));
}
}  // namespace

TLocationDialog::TLocationDialog(QWidget* parent)
    : THelpDialog(parent, simplified_dialogs ? 5009 : 4009), simple(simplified_dialogs != 0) {
  setWindowTitle(QStringLiteral("Database località"));
  row();
  addstatic(800, QStringLiteral("Località"));
  addcontrol(301, new TIncrementalComboBox(this, 128))->setMinimumWidth(320);
  end();
  const bool full = !simple;
  row();
  addstatic(801, uitext(ui_latitude));
  addedit(101, new TMyRangeValidator(0, 90));
  addstatic(150, QStringLiteral("°"));
  addedit(102, new TMyRangeValidator(0, 59));
  addstatic(151, QStringLiteral("'"));
  addedit(103, new TMyRangeValidator(0, 59));
  addstatic(152, full ? QStringLiteral("''.") : QStringLiteral("''"));
  if (full) addedit(104, new TMyRangeValidator(0, 99));
  addedit(105, new Tletterfilter("NnSs"))->setMaxLength(1);
  stretch();
  end();
  row();
  addstatic(802, uitext(ui_longitude));
  addedit(106, new TMyRangeValidator(0, 360));
  addstatic(153, QStringLiteral("°"));
  addedit(107, new TMyRangeValidator(0, 59));
  addstatic(154, QStringLiteral("'"));
  addedit(108, new TMyRangeValidator(0, 59));
  addstatic(155, full ? QStringLiteral("''.") : QStringLiteral("''"));
  if (full) addedit(109, new TMyRangeValidator(0, 99));
  addedit(110, new Tletterfilter("EeOoWw"))->setMaxLength(1);
  stretch();
  end();
  row();
  addstatic(803, uitext(ui_height));
  addedit(111, new TLengthStringValidator);
  end();
  if (full) {
    row();
    column();
    addcheck(201, QStringLiteral("Vista planetocentrica"));
    addcheck(202, QStringLiteral("Vista eliocentrica"));
    addcheck(203, QStringLiteral("Posizione assoluta"));
    addbutton(601, QStringLiteral("Aggiungi al database..."));
    addbutton(602, QStringLiteral("Rimuovi"));
    stretch();
    end();
    column();
    addstatic(156, QStringLiteral("Pianeta"));
    auto* bodies = addcontrol(501, new TIncrementalListBox(this));
    for (const Tbodylistitem& item : locationbodies) {
      auto* line = new QListWidgetItem(fromcp1252(locationbodytext(item)), bodies);
      line->setData(Qt::UserRole, item.body);
    }
    end();
    end();
    addstatic(804, uitext(43304))->setWordWrap(true);
  }
  addbutton(603, QStringLiteral("Mostra cartina"));
  addbuttons();
  for (int id : {101, 106}) control(id)->setFixedWidth(48);
  for (int id : {102, 103, 104, 107, 108, 109}) if (QWidget* w = control(id)) w->setFixedWidth(36);
  for (int id : {105, 110}) control(id)->setFixedWidth(28);
  for (int id : {801, 802, 803}) control(id)->setMinimumWidth(90);

  for (int id = 101; id <= 111; ++id) onchange(id, [this] { readposition(); });
  onchange(301, [this] { sitechosen(); });
  onchange(501, [this] { bodychosen(); });
  oncommand(201, [this] { centreview(201); });
  oncommand(202, [this] { centreview(202); });
  oncommand(203, [this] { convert(); });
  oncommand(601, [this] { addsite(); });
  oncommand(602, [this] { removesite(); });
  if (full) {
    // "Rimuovi" removes a stored site: nothing to remove while the user-defined entry is shown.
    auto* sites = control<QComboBox>(301);
    connect(sites, &QComboBox::currentIndexChanged, this, [this](int index) { enable(602, index > 0); });
    enable(602, sites->currentIndex() > 0);
  }
  oncommand(603, [this] {
    openlocationmap(this);
    refreshlocationmap();
    updatemapbutton();
  });
  oncommand(idcancel, [] { closelocationmap(); });
}

TLocationDialog::~TLocationDialog() { closelocationmap(); }

TLocationMap* TLocationDialog::map() const { return locationmap(); }

// ---- Opening ------------------------------------------------------------------------------------------------------

void TLocationDialog::setupwindow() {
  loadsites();
  auto* combo = control<QComboBox>(301);
  for (const Tsite& s : site_list) combo->addItem(fromcp1252(s.name));
  site.siteindex = current_site_index >= 0 && static_cast<std::size_t>(current_site_index) < site_list.size()
                       ? current_site_index
                       : 0;
  if (site.siteindex != 0) {
    const Tsite& s = site_list[static_cast<std::size_t>(site.siteindex)];
    site.latitude = s.latitude, site.longitude = s.longitude, site.height = s.height;
    site.body = s.body, site.absolute = s.absolute != 0, site.zone = s.zone;
  } else {
    site.latitude = observer_latitude, site.longitude = observer_longitude, site.height = observer_height;
    site.body = observer_body, site.absolute = observer_absolute != 0, site.zone = -timezoneinfo.Bias / 15;
    Tsite& e = site_list[0];
    e.latitude = site.latitude, e.longitude = site.longitude, e.height = site.height;
    e.body = static_cast<std::int8_t>(site.body), e.absolute = site.absolute ? 1 : 0;
    e.zone = static_cast<std::int8_t>(site.zone);
  }
  openheight = site.height;
  openbody = site.body;
  openabsolute = site.absolute;
  select(301, site.siteindex);
  site.planetocentric = site.heliocentric = false;
  if (simple) {
    site.absolute = false;
  } else if (observer_at_centre) {
    site.heliocentric = observer_body == bodysun;
    site.planetocentric = !site.heliocentric;
  }
  setcheck(201, site.planetocentric);
  setcheck(202, site.heliocentric);
  enableposition();
  showposition();
  refreshlabels();
  updatemapbutton();
}

// ---- Showing and reading the position ------------------------------------------------------------------------------

void TLocationDialog::showposition() {
  const auto q = live.quiet();
  const bool full = !simple;
  const Tdms lat = anglefields(site.latitude, full);
  settext(101, QString::asprintf("%03d", lat.degrees));
  settext(102, twodigits(lat.minutes));
  settext(103, twodigits(lat.seconds));
  if (full) settext(104, twodigits(lat.hundredths));
  settext(105, site.latitude >= 0 ? QStringLiteral("N") : QStringLiteral("S"));
  const double shown = site.absolute ? 2 * pi - site.longitude : site.longitude;
  const Tdms lon = anglefields(shown, full);
  settext(106, twodigits(lon.degrees));
  settext(107, twodigits(lon.minutes));
  settext(108, twodigits(lon.seconds));
  if (full) settext(109, twodigits(lon.hundredths));
  settext(110, site.absolute ? QString() : fromcp1252(uistring(site.longitude >= 0 ? ui_west : ui_east)));
  settext(111, fromcp1252(formatlength(site.height)));
  if (full) {
    setcheck(203, site.absolute);
    auto* list = control<QListWidget>(501);
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).toInt() == site.body) list->setCurrentRow(i);
  }
}

void TLocationDialog::refreshlabels() {
  settext(801, uitext(site.absolute ? ui_eclat : ui_latitude));
  settext(802, uitext(site.absolute ? ui_eclon : ui_longitude));
  settext(803, uitext(site.absolute ? ui_distance : ui_height));
  if (QWidget* letter = control(110)) letter->setVisible(!site.absolute);
  if (!simple && site.absolute) setcentreview(false, false);
}

void TLocationDialog::updatemapbutton() {
  const bool on = !site.absolute && !centre() && site.body == bodyearth;
  if (!on) closelocationmap();
  enable(603, on);
  if (on) repaintlocationmap();
}

void TLocationDialog::readposition() {
  const auto q = live.quiet();
  const bool full = !simple;
  double latitude = fieldsangle(text(101).toInt(), text(102).toInt(), text(103).toInt(),
                                full ? tocp1252(text(104)) : std::string(), full);
  if (text(105).startsWith('s', Qt::CaseInsensitive)) latitude = -latitude;
  double longitude = fieldsangle(text(106).toInt(), text(107).toInt(), text(108).toInt(),
                                 full ? tocp1252(text(109)) : std::string(), full);
  if (site.absolute)
    longitude = 2 * pi - longitude;
  else if (text(110).startsWith('e', Qt::CaseInsensitive))
    longitude = -longitude;
  site.latitude = latitude;
  site.longitude = longitude;
  site.height = static_cast<double>(parselength(tocp1252(text(111)).c_str()));
  if (site.height < 0) {
    site.height = 0;
    settext(111, fromcp1252(formatlength(0)));
  }
  // The user-defined entry holds what is typed.
  Tsite& e = site_list[0];
  e.latitude = site.latitude, e.longitude = site.longitude, e.height = site.height;
  e.body = static_cast<std::int8_t>(site.body), e.absolute = site.absolute ? 1 : 0;
  e.zone = static_cast<std::int8_t>(site.zone);
  if (site.siteindex != 0) {
    select(301, 0);
    site.siteindex = 0;
    enable(601, full);
  }
  if (full && centre()) setcentreview(site.body == bodysun, site.body != bodysun);
  repaintlocationmap();
}

void TLocationDialog::setcentreview(bool helio, bool planeto) {
  site.heliocentric = helio;
  site.planetocentric = planeto;
  const auto q = live.quiet();
  setcheck(201, planeto);
  setcheck(202, helio);
}

void TLocationDialog::enableposition() {
  if (simple) return;
  const bool free = !centre();
  enable(301, free);
  for (int id = 101; id <= 111; ++id) enable(id, free);
  enable(203, free);
  enable(601, free && site.siteindex == 0);
}

// ---- Reactions ---------------------------------------------------------------------------------------------------

void TLocationDialog::sitechosen() {
  const int index = selection(301);
  if (index < 0 || static_cast<std::size_t>(index) >= site_list.size()) return;
  site.siteindex = index;
  if (!simple) enable(601, index == 0 && !centre());
  const Tsite& s = site_list[static_cast<std::size_t>(index)];
  site.latitude = s.latitude, site.longitude = s.longitude, site.height = s.height;
  site.body = s.body, site.absolute = !simple && s.absolute != 0, site.zone = s.zone;
  refreshlabels();
  if (!simple && centre()) setcentreview(site.body == bodysun, site.body != bodysun);
  showposition();
  refreshlocationmap();
  repaintlocationmap();
  updatemapbutton();
}

void TLocationDialog::bodychosen() {
  auto* list = control<QListWidget>(501);
  if (list->currentRow() < 0) return;
  const int body = list->currentItem()->data(Qt::UserRole).toInt();
  const bool changed = body != site.body;
  site.body = body;
  if (changed && centre()) setcentreview(body == bodysun, body != bodysun);
  readposition();
  updatemapbutton();
}

void TLocationDialog::centreview(int id) {
  const bool on = checkstate(id) == 1;
  if (id == 201) site.planetocentric = on;
  else site.heliocentric = on;
  if (on) {
    const auto q = live.quiet();
    setcheck(id == 201 ? 202 : 201, 0);
    setcheck(203, 0);
    if (id == 201) site.heliocentric = false;
    else site.planetocentric = false;
    site.absolute = false;
    if (id == 202) {
      auto* list = control<QListWidget>(501);
      list->setCurrentRow(0);
      site.body = bodysun;
    }
    refreshlabels();
  }
  enableposition();
  updatemapbutton();
}

void TLocationDialog::convert() {
  const bool absolute = checkstate(203) == 1;
  if (absolute == site.absolute) return;
  updatesolarsystem(currentjd);
  const Tsiteposition from{site.latitude, site.longitude, site.height};
  const Tsiteposition to = absolute ? surfacetoabsolute(from, site.body) : absolutetosurface(from, site.body);
  site.latitude = to.latitude, site.longitude = to.longitude, site.height = to.height;
  site.absolute = absolute;
  showposition();
  recompute_requested = 1;
  Tsite& e = site_list[0];
  e.latitude = site.latitude, e.longitude = site.longitude, e.height = site.height;
  e.body = static_cast<std::int8_t>(site.body), e.absolute = site.absolute ? 1 : 0;
  if (site.siteindex != 0) {
    const auto q = live.quiet();
    select(301, 0);
    site.siteindex = 0;
    enable(601, true);
  }
  updatemapbutton();
  refreshlabels();
}

void TLocationDialog::addsite() {
  std::string name;
  for (;;) {
    name.clear();
    if (!windowservices.asktext(this, uistring(ui_namecaption), uistring(ui_nameprompt), name, kNameLimit)) return;
    if (name.find_first_not_of(' ') == std::string::npos) {
      okbox(this, ui_badname, -1);
      continue;
    }
    bool taken = false;
    for (std::size_t i = 1; i < site_list.size() && !taken; ++i) taken = comparesitenames(site_list[i].name, name) == 0;
    if (taken) {
      okbox(this, ui_samename, -1);
      continue;
    }
    break;
  }
  std::size_t at = 1;
  while (at < site_list.size() && comparesitenames(site_list[at].name, name) <= 0) ++at;
  Tsite s;
  s.name = name;
  s.latitude = site.latitude, s.longitude = site.longitude, s.height = site.height;
  s.body = static_cast<std::int8_t>(site.body), s.absolute = site.absolute ? 1 : 0;
  s.zone = static_cast<std::int8_t>(-timezoneinfo.Bias / 15);
  s.reserved = 0;
  site_list.insert(site_list.begin() + static_cast<std::ptrdiff_t>(at), s);
  savesitelist(this);
  const auto q = live.quiet();
  control<QComboBox>(301)->insertItem(static_cast<int>(at), fromcp1252(name));
  select(301, static_cast<int>(at));
  site.siteindex = static_cast<int>(at);
  site.zone = s.zone;
  enable(601, false);
}

void TLocationDialog::removesite() {
  const int index = selection(301);
  if (index <= 0 || static_cast<std::size_t>(index) >= site_list.size()) return;
  if (!yesno(this, ui_removesite, 0)) return;
  {
    const auto q = live.quiet();
    control<QComboBox>(301)->removeItem(index);
  }
  site_list.erase(site_list.begin() + index);
  savesitelist(this);
  {
    const auto q = live.quiet();
    select(301, index < static_cast<int>(site_list.size()) ? index : index - 1);
  }
  sitechosen();
}

void TLocationDialog::setposition(double latitude, double longitude, double height, int body, bool centreview,
                                  bool absolute) {
  site.latitude = latitude, site.longitude = longitude, site.height = height, site.body = body;
  site.absolute = absolute;
  if (!centreview) site.heliocentric = site.planetocentric = false;
  Tsite& e = site_list[0];
  e.latitude = latitude, e.longitude = longitude, e.height = height;
  e.body = static_cast<std::int8_t>(body), e.absolute = absolute ? 1 : 0;
  {
    const auto q = live.quiet();
    select(301, 0);
  }
  site.siteindex = 0;
  if (!simple) enable(601, true);
  showposition();
  refreshlabels();
}

void TLocationDialog::shownposition(double& latitude, double& longitude, double& height, int& body, bool& absolute,
                                    bool& centreview) const {
  latitude = site.latitude, longitude = site.longitude, height = site.height, body = site.body;
  absolute = site.absolute;
  centreview = centre();
}

// ---- OK -------------------------------------------------------------------------------------------------------------

bool TLocationDialog::canclose() {
  apply();
  return true;
}

void TLocationDialog::apply() {
  if (simple) site.heliocentric = site.planetocentric = site.absolute = false;
  // The air of the new body and height, and what depends on it.
  applysiteatmosphere(openbody, site.body, site.height, centre() || site.absolute);
  buildrefractiontables();
  if (skyhooks.initaltazgrid) skyhooks.initaltazgrid();
  if (skyhooks.buildhorizonprofile) skyhooks.buildhorizonprofile();
  site_changed = 1;
  current_site_index = site.siteindex;
  observer_latitude = site.latitude;
  observer_longitude = site.longitude;
  observer_height = site.height;
  observer_body = site.body;
  // The chosen entry (the user-defined one holds the working copy).
  Tsite chosen = site_list[static_cast<std::size_t>(site.siteindex)];
  if (site.siteindex == 0) {
    chosen.latitude = site.latitude, chosen.longitude = site.longitude, chosen.height = site.height;
    chosen.body = static_cast<std::int8_t>(site.body), chosen.absolute = site.absolute ? 1 : 0;
    chosen.zone = static_cast<std::int8_t>(site.zone);
  }
  // The site's time zone, after asking.
  int bias = 0;
  if (sitezonequestion(current_site_name, chosen, bias) && yesno(this, ui_zonequestion, ui_zonecaption)) {
    applysitezone(bias);
    okbox(this, ui_zonenotice, ui_zonenoticecaption);
  }
  if (skyhooks.blendskypalettes) skyhooks.blendskypalettes();
  current_site_name = chosen.name;
  if (site.absolute) {
    observer_absolute = 1;
    observer_at_centre = 0;
  } else {
    observer_absolute = 0;
    if (site.heliocentric) {
      observer_body = bodysun;
      observer_at_centre = 1;
    } else {
      observer_at_centre = site.planetocentric ? 1 : 0;
    }
  }
  if (observer_absolute && orientation_mode == 1) orientation_mode = 2;
  const Tsite& was = current_site;
  if (chosen.latitude != was.latitude || chosen.longitude != was.longitude || chosen.height != was.height ||
      chosen.body != was.body || chosen.absolute != was.absolute || chosen.reserved != was.reserved) {
    horizon_flags &= ~4;
    stopflight();
  }
  current_site = chosen;
  closelocationmap();
}

int runlocationdialog(QWidget* parent) {
  TLocationDialog dialog(parent);
  return dialog.Execute();
}
