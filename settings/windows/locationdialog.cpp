// "Località" (see settings/windows/locationdialog.h).
#include "settings/windows/locationdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <cmath>
#include <numbers>

#include "chart/layers/atmosphere.h"
#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "core/base/filenotices.h"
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
// The control ids (the tests and the help name the controls by them).
enum : int {
  idsites = 301, idsiteslabel = 800, idlatitudelabel = 801, idlongitudelabel = 802, idheightlabel = 803,
  idnote = 804, idlatitudeletter = 105, idlongitudeletter = 110, idheight = 111, idplanetocentric = 201,
  idheliocentric = 202, idabsolute = 203, idaddsite = 601, idremovesite = 602, idmap = 603, idbodies = 501,
  idbodieslabel = 156,
};
// The fields of the two angles: degrees, minutes, seconds, hundredths.
enum : int {
  idlatitudedegrees = 101, idlatitudeminutes = 102, idlatitudeseconds = 103, idlatitudehundredths = 104,
  idlongitudedegrees = 106, idlongitudeminutes = 107, idlongitudeseconds = 108, idlongitudehundredths = 109,
};
constexpr int latitudeids[4] = {idlatitudedegrees, idlatitudeminutes, idlatitudeseconds, idlatitudehundredths};
constexpr int longitudeids[4] = {idlongitudedegrees, idlongitudeminutes, idlongitudeseconds, idlongitudehundredths};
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

bool yesno(QWidget* owner, Tuitext text) { return windowservices.askyes(owner, uistring(text), ""); }
bool yesno(QWidget* owner, Tuitext text, Tuitext caption) {
  return windowservices.askyes(owner, uistring(text), uistring(caption));
}
void okbox(QWidget* owner, Tuitext text) { windowservices.notice(owner, uistring(text), ""); }
void okbox(QWidget* owner, Tuitext text, Tuitext caption) {
  windowservices.notice(owner, uistring(text), uistring(caption));
}

// Enables or disables a control the dialog may lack.
void setenabled(QWidget* control, bool on) {
  if (control) control->setEnabled(on);
}

// The site file after an add or a remove: a failure is said (the list in memory keeps the change for this run).
void savesitelist(QWidget* owner) {
  if (untoldsavefailure(savesites())) windowservices.notice(owner, uistring(ui::sitessavefailed), uistring(ui::errorwritingfile));
}
}  // namespace

TLocationDialog::TLocationDialog(QWidget* parent)
    : THelpDialog(parent, simplified_dialogs ? 5009 : 4009), simple(simplified_dialogs != 0) {
  setWindowTitle(QStringLiteral("Database località"));
  row();
  addstatic(idsiteslabel, QStringLiteral("Località"));
  sites = addcontrol(idsites, new TIncrementalComboBox(this, 128));
  sites->setMinimumWidth(320);
  end();
  const bool full = !simple;
  // An angle's row: its caption, degrees, minutes, seconds and, full, hundredths with the unit marks between them,
  // then its letter.
  auto anglerow = [this, full](int labelid, Tuitext caption, const int (&ids)[4], long degrees, int letterid,
                               const char* letters, std::array<TEdit*, 4>& fields, TEdit*& letter) {
    row();
    QLabel* label = addstatic(labelid, uitext(caption));
    fields[0] = addedit(ids[0], new TMyRangeValidator(0, degrees));
    addstatic(idnone, QStringLiteral("°"));
    fields[1] = addedit(ids[1], new TMyRangeValidator(0, 59));
    addstatic(idnone, QStringLiteral("'"));
    fields[2] = addedit(ids[2], new TMyRangeValidator(0, 59));
    addstatic(idnone, full ? QStringLiteral("''.") : QStringLiteral("''"));
    if (full) fields[3] = addedit(ids[3], new TMyRangeValidator(0, 99));
    letter = addedit(letterid, new Tletterfilter(letters));
    letter->setMaxLength(1);
    stretch();
    end();
    return label;
  };
  latitudelabel = anglerow(idlatitudelabel, ui::sitelabellatitude, latitudeids, 90, idlatitudeletter, "NnSs",
                           latitudefields, latitudeletter);
  longitudelabel = anglerow(idlongitudelabel, ui::sitelabellongitude, longitudeids, 360, idlongitudeletter, "EeOoWw",
                            longitudefields, longitudeletter);
  row();
  heightlabel = addstatic(idheightlabel, uitext(ui::sitelabelheight));
  heightfield = addedit(idheight, new TLengthStringValidator);
  end();
  if (full) {
    row();
    column();
    planetocentric = addcheck(idplanetocentric, QStringLiteral("Vista planetocentrica"));
    heliocentric = addcheck(idheliocentric, QStringLiteral("Vista eliocentrica"));
    absolute = addcheck(idabsolute, QStringLiteral("Posizione assoluta"));
    addsitebutton = addbutton(idaddsite, QStringLiteral("Aggiungi al database..."));
    removesitebutton = addbutton(idremovesite, QStringLiteral("Rimuovi"));
    stretch();
    end();
    column();
    addstatic(idbodieslabel, QStringLiteral("Pianeta"));
    bodies = addcontrol(idbodies, new TIncrementalListBox(this));
    for (const Tbodylistitem& item : locationbodies) {
      auto* line = new QListWidgetItem(fromcp1252(locationbodytext(item)), bodies);
      line->setData(Qt::UserRole, item.body);
    }
    end();
    end();
    addstatic(idnote, uitext(ui::sitessavednote))->setWordWrap(true);
  }
  mapbutton = addbutton(idmap, QStringLiteral("Mostra cartina"));
  addbuttons();
  for (TEdit* degrees : {latitudefields[0], longitudefields[0]}) degrees->setFixedWidth(48);
  for (TEdit* field : {latitudefields[1], latitudefields[2], latitudefields[3], longitudefields[1],
                       longitudefields[2], longitudefields[3]})
    if (field) field->setFixedWidth(36);
  for (TEdit* letter : {latitudeletter, longitudeletter}) letter->setFixedWidth(28);
  for (QLabel* label : {latitudelabel, longitudelabel, heightlabel}) label->setMinimumWidth(90);

  for (const auto* fields : {&latitudefields, &longitudefields})
    for (TEdit* field : *fields)
      if (field) onchange(field, [this] { readposition(); });
  for (TEdit* field : {latitudeletter, longitudeletter, heightfield}) onchange(field, [this] { readposition(); });
  onchange(sites, [this] { sitechosen(); });
  if (full) {
    onchange(bodies, [this] { bodychosen(); });
    oncommand(planetocentric, [this] { centreview(planetocentric); });
    oncommand(heliocentric, [this] { centreview(heliocentric); });
    oncommand(absolute, [this] { convert(); });
    oncommand(addsitebutton, [this] { addsite(); });
    oncommand(removesitebutton, [this] { removesite(); });
    // "Rimuovi" removes a stored site: nothing to remove while the user-defined entry is shown.
    connect(sites, &QComboBox::currentIndexChanged, this, [this](int index) { removesitebutton->setEnabled(index > 0); });
    removesitebutton->setEnabled(sites->currentIndex() > 0);
  }
  oncommand(mapbutton, [this] { mapclicked(); });
  oncommand(idcancel, [] { closelocationmap(); });
}

void TLocationDialog::mapclicked() {
  openlocationmap(this);
  refreshlocationmap();
  updatemapbutton();
}

TLocationDialog::~TLocationDialog() { closelocationmap(); }

TLocationMap* TLocationDialog::map() const { return locationmap(); }

// ---- Opening ------------------------------------------------------------------------------------------------------

void TLocationDialog::setupwindow() {
  loadsites();
  for (const Tsite& s : site_list) sites->addItem(fromcp1252(s.name));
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
    keeptyped();
  }
  openheight = site.height;
  openbody = site.body;
  openabsolute = site.absolute;
  sites->setCurrentIndex(site.siteindex);
  site.planetocentric = site.heliocentric = false;
  if (simple) {
    site.absolute = false;
  } else if (observer_at_centre) {
    site.heliocentric = observer_body == bodysun;
    site.planetocentric = !site.heliocentric;
  }
  setcheck(planetocentric, site.planetocentric);
  setcheck(heliocentric, site.heliocentric);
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
  latitudefields[0]->setText(QString::asprintf("%03d", lat.degrees));
  latitudefields[1]->setText(twodigits(lat.minutes));
  latitudefields[2]->setText(twodigits(lat.seconds));
  if (full) latitudefields[3]->setText(twodigits(lat.hundredths));
  latitudeletter->setText(site.latitude >= 0 ? QStringLiteral("N") : QStringLiteral("S"));
  const double shown = site.absolute ? 2 * pi - site.longitude : site.longitude;
  const Tdms lon = anglefields(shown, full);
  longitudefields[0]->setText(twodigits(lon.degrees));
  longitudefields[1]->setText(twodigits(lon.minutes));
  longitudefields[2]->setText(twodigits(lon.seconds));
  if (full) longitudefields[3]->setText(twodigits(lon.hundredths));
  longitudeletter->setText(site.absolute ? QString()
                                         : uitext(site.longitude >= 0 ? ui::longitudewest
                                                                                   : ui::longitudeeast));
  heightfield->setText(fromcp1252(formatlength(site.height)));
  if (full) {
    setcheck(absolute, site.absolute);
    for (int i = 0; i < bodies->count(); ++i)
      if (bodies->item(i)->data(Qt::UserRole).toInt() == site.body) bodies->setCurrentRow(i);
  }
}

void TLocationDialog::refreshlabels() {
  latitudelabel->setText(uitext(site.absolute ? ui::sitelabeleclipticlatitude : ui::sitelabellatitude));
  longitudelabel->setText(uitext(site.absolute ? ui::sitelabeleclipticlongitude : ui::sitelabellongitude));
  heightlabel->setText(uitext(site.absolute ? ui::sitelabeldistance : ui::sitelabelheight));
  longitudeletter->setVisible(!site.absolute);
  if (!simple && site.absolute) setcentreview(false, false);
}

void TLocationDialog::updatemapbutton() {
  const bool on = !site.absolute && !centre() && site.body == bodyearth;
  if (!on) closelocationmap();
  mapbutton->setEnabled(on);
  if (on) repaintlocationmap();
}

void TLocationDialog::readposition() {
  const auto q = live.quiet();
  const bool full = !simple;
  const auto& lat = latitudefields;
  double latitude = fieldsangle(lat[0]->text().toInt(), lat[1]->text().toInt(), lat[2]->text().toInt(),
                                full ? tocp1252(lat[3]->text()) : std::string(), full);
  if (latitudeletter->text().startsWith('s', Qt::CaseInsensitive)) latitude = -latitude;
  const auto& lon = longitudefields;
  double longitude = fieldsangle(lon[0]->text().toInt(), lon[1]->text().toInt(), lon[2]->text().toInt(),
                                 full ? tocp1252(lon[3]->text()) : std::string(), full);
  if (site.absolute)
    longitude = 2 * pi - longitude;
  else if (longitudeletter->text().startsWith('e', Qt::CaseInsensitive))
    longitude = -longitude;
  site.latitude = latitude;
  site.longitude = longitude;
  site.height = static_cast<double>(parselength(tocp1252(heightfield->text()).c_str()));
  if (site.height < 0) {
    site.height = 0;
    heightfield->setText(fromcp1252(formatlength(0)));
  }
  keeptyped();
  if (site.siteindex != 0) {
    sites->setCurrentIndex(0);
    site.siteindex = 0;
    setenabled(addsitebutton, full);
  }
  if (full && centre()) setcentreview(site.body == bodysun, site.body != bodysun);
  repaintlocationmap();
}

void TLocationDialog::setcentreview(bool helio, bool planeto) {
  site.heliocentric = helio;
  site.planetocentric = planeto;
  const auto q = live.quiet();
  setcheck(planetocentric, planeto);
  setcheck(heliocentric, helio);
}

void TLocationDialog::enableposition() {
  if (simple) return;
  const bool free = !centre();
  sites->setEnabled(free);
  for (const auto* fields : {&latitudefields, &longitudefields})
    for (TEdit* field : *fields) setenabled(field, free);
  for (TEdit* field : {latitudeletter, longitudeletter, heightfield}) field->setEnabled(free);
  absolute->setEnabled(free);
  addsitebutton->setEnabled(free && site.siteindex == 0);
}

// ---- Reactions ---------------------------------------------------------------------------------------------------

void TLocationDialog::keeptyped() {
  // The user-defined entry holds what is typed, so that choosing it again in the list gives it back.
  Tsite& e = site_list[0];
  e.latitude = site.latitude, e.longitude = site.longitude, e.height = site.height;
  e.body = static_cast<std::int8_t>(site.body), e.absolute = site.absolute ? 1 : 0;
  e.zone = static_cast<std::int8_t>(site.zone);
}

void TLocationDialog::sitechosen() {
  const int index = sites->currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= site_list.size()) return;
  site.siteindex = index;
  if (!simple) addsitebutton->setEnabled(index == 0 && !centre());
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
  if (bodies->currentRow() < 0) return;
  const int body = bodies->currentItem()->data(Qt::UserRole).toInt();
  const bool changed = body != site.body;
  site.body = body;
  if (changed && centre()) setcentreview(body == bodysun, body != bodysun);
  readposition();
  updatemapbutton();
}

void TLocationDialog::centreview(QCheckBox* box) {
  const bool on = checkstate(box) == 1;
  const bool planeto = box == planetocentric;
  if (planeto) site.planetocentric = on;
  else site.heliocentric = on;
  if (on) {
    const auto q = live.quiet();
    setcheck(planeto ? heliocentric : planetocentric, 0);
    setcheck(absolute, 0);
    if (planeto) site.heliocentric = false;
    else site.planetocentric = false;
    site.absolute = false;
    if (!planeto) {
      bodies->setCurrentRow(0);
      site.body = bodysun;
    }
    refreshlabels();
  }
  enableposition();
  updatemapbutton();
}

void TLocationDialog::convert() {
  const bool toabsolute = checkstate(absolute) == 1;
  if (toabsolute == site.absolute) return;
  updatesolarsystem(currentjd);
  const Tsiteposition from{site.latitude, site.longitude, site.height};
  const Tsiteposition to = toabsolute ? surfacetoabsolute(from, site.body) : absolutetosurface(from, site.body);
  site.latitude = to.latitude, site.longitude = to.longitude, site.height = to.height;
  site.absolute = toabsolute;
  showposition();
  recompute_requested = 1;
  keeptyped();
  if (site.siteindex != 0) {
    const auto q = live.quiet();
    sites->setCurrentIndex(0);
    site.siteindex = 0;
    addsitebutton->setEnabled(true);
  }
  updatemapbutton();
  refreshlabels();
}

void TLocationDialog::addsite() {
  std::string name;
  for (;;) {
    name.clear();
    if (!windowservices.asktext(this, uistring(ui::sitenamecaption), uistring(ui::sitenameprompt), name, kNameLimit))
      return;
    if (name.find_first_not_of(' ') == std::string::npos) {
      okbox(this, ui::sitenameinvalid);
      continue;
    }
    bool taken = false;
    for (std::size_t i = 1; i < site_list.size() && !taken; ++i) taken = comparesitenames(site_list[i].name, name) == 0;
    if (taken) {
      okbox(this, ui::sitenametaken);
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
  sites->insertItem(static_cast<int>(at), fromcp1252(name));
  sites->setCurrentIndex(static_cast<int>(at));
  site.siteindex = static_cast<int>(at);
  site.zone = s.zone;
  addsitebutton->setEnabled(false);
}

void TLocationDialog::removesite() {
  const int index = sites->currentIndex();
  if (index <= 0 || static_cast<std::size_t>(index) >= site_list.size()) return;
  if (!yesno(this, ui::siteremovequestion)) return;
  {
    const auto q = live.quiet();
    sites->removeItem(index);
  }
  site_list.erase(site_list.begin() + index);
  savesitelist(this);
  {
    const auto q = live.quiet();
    sites->setCurrentIndex(index < static_cast<int>(site_list.size()) ? index : index - 1);
  }
  sitechosen();
}

void TLocationDialog::setposition(double latitude, double longitude, double height, int body, bool centreview,
                                  bool absolute) {
  site.latitude = latitude, site.longitude = longitude, site.height = height, site.body = body;
  site.absolute = absolute;
  if (!centreview) site.heliocentric = site.planetocentric = false;
  keeptyped();
  {
    const auto q = live.quiet();
    sites->setCurrentIndex(0);
  }
  site.siteindex = 0;
  if (!simple) addsitebutton->setEnabled(true);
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
  if (sitezonequestion(current_site_name, chosen, bias) && yesno(this, ui::zonechangequestion, ui::zonechangecaption)) {
    applysitezone(bias);
    okbox(this, ui::zonechangednotice, ui::zonechangedcaption);
  }
  blendskypalettes();
  if (site.siteindex == 0)
    makesiteuserdefined();
  else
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
