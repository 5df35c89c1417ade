#include "telescope/windows/fielddialog.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "chart/layers/fovframes.h"
#include "core/base/frames.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/observer.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"
#include "telescope/control.h"
#include "telescope/windows/host.h"
#include "widgets/windowservices.h"

namespace {

const Ttelescopepreferences& prefs() { return telescopepreferences; }

// The controls' ids (their names for tests and help pages).
enum : int {
  idtelescopelist = 501,
  idopticslist = 502,
  idaddtelescope = 601,
  idaddoptics = 602,
  idremovetelescope = 603,
  idremoveoptics = 604,
  idtelescopefocal = 101,
  idopticsfocal = 102,
  idsensorwidth = 103,
  idsensorheight = 104,
  idapparentfield = 105,
  idtimes = 150,
  idtypegroup = 401,
  idorientationgroup = 402,
  ideyepiece = 701,
  idcamera = 702,
  idfixedmap = 703,
  idfixedhorizon = 704,
  idfixedview = 705,
  idopticsfocallabel = 801,
  idopticsfocalunit = 802,
  idsensorlabel = 803,
  idsensorunit = 804,
  idsensorframe = 805,
  idfieldlabel = 806,
  idfieldunit = 807,
  idtelescopefocallabel = 808,
  idtelescopefocalunit = 809,
};

double number(const TEdit* edit) { return std::strtod(tocp1252(edit->text()).c_str(), nullptr); }

}  // namespace

TFieldDialog::TFieldDialog(QWidget* parent) : THelpDialog(parent, 4034) {
  setWindowTitle(QStringLiteral("Campo oculare / fotocamera / CCD"));
  row();
  // The telescope.
  column();
  telescopes = addlist(idtelescopelist);
  telescopes->setMinimumWidth(190);
  row();
  addstatic(idtelescopefocallabel, QStringLiteral("Lunghezza focale"));
  telescopefocal = addedit(idtelescopefocal);
  telescopefocal->setMaximumWidth(80);
  addstatic(idtelescopefocalunit, QStringLiteral("mm"));
  end();
  row();
  QPushButton* addtelescope = addbutton(idaddtelescope, QStringLiteral("Aggiungi al database..."));
  removetelescope = addbutton(idremovetelescope, QStringLiteral("Rimuovi"));
  end();
  end();
  // The eyepiece or the sensor.
  column();
  group(idtypegroup, QString())->setFlat(true);
  row();
  eyepiece = addradio(ideyepiece, QStringLiteral("Oculare"));
  camera = addradio(idcamera, QStringLiteral("Fotocamera / camera CCD"));
  end();
  end();
  opticsbox = addlist(idopticslist);
  opticsbox->setMinimumWidth(190);
  row();
  QLabel* focallabel = addstatic(idopticsfocallabel, QStringLiteral("Lunghezza focale"));
  opticsfocal = addedit(idopticsfocal);
  opticsfocal->setMaximumWidth(80);
  QLabel* focalunit = addstatic(idopticsfocalunit, QStringLiteral("mm"));
  end();
  row();
  QLabel* fieldlabel = addstatic(idfieldlabel, QStringLiteral("Campo apparente"));
  apparentfield = addedit(idapparentfield);
  apparentfield->setMaximumWidth(80);
  QLabel* fieldunit = addstatic(idfieldunit, QStringLiteral("\u00B0"));
  end();
  row();
  QLabel* sensorlabel = addstatic(idsensorlabel, QStringLiteral("Dimensioni sensore / pellicola"));
  // The white rectangle behind the two sensor edits and the "x" between them.
  auto* white = new QFrame(this);
  white->setAutoFillBackground(true);
  QPalette p = white->palette();
  p.setColor(QPalette::Window, Qt::white);
  white->setPalette(p);
  auto* box = new QHBoxLayout(white);
  box->setContentsMargins(2, 0, 2, 0);
  sensorwidth = new TEdit(white);
  sensorheight = new TEdit(white);
  auto* times = new QLabel(QStringLiteral("x"), white);
  sensorwidth->setMaximumWidth(60);
  sensorheight->setMaximumWidth(60);
  box->addWidget(sensorwidth);
  box->addWidget(times);
  box->addWidget(sensorheight);
  currentbox()->addWidget(white);
  bind(idsensorframe, white);
  bind(idsensorwidth, sensorwidth);
  bind(idtimes, times);
  bind(idsensorheight, sensorheight);
  QLabel* sensorunit = addstatic(idsensorunit, QStringLiteral("mm"));
  end();
  row();
  QPushButton* addoptics = addbutton(idaddoptics, QStringLiteral("Aggiungi al database..."));
  removeoptics = addbutton(idremoveoptics, QStringLiteral("Rimuovi"));
  end();
  end();
  end();
  // The orientation of the frame.
  group(idorientationgroup, QString())->setFlat(true);
  fixedmap = addradio(idfixedmap, QStringLiteral("Fisso rispetto alla mappa"));
  fixedhorizon = addradio(idfixedhorizon, QStringLiteral("Fisso rispetto all'orizzonte"));
  fixedview = addradio(idfixedview, QStringLiteral("Fisso rispetto alla direzione di vista"));
  end();
  addbuttons();
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
  control<QPushButton>(idok)->setDefault(true);
  eyepieceonly = {focallabel, focalunit, fieldlabel, fieldunit, opticsfocal, apparentfield};
  sensoronly = {sensorlabel, sensorunit, white, times, sensorwidth, sensorheight};

  oncommand(eyepiece, [this] { switchtype(); });
  oncommand(camera, [this] { switchtype(); });
  onchange(telescopes, [this] { showtelescope(); });
  onchange(opticsbox, [this] { showoptics(); });
  // A typed value belongs to the built-in entry "Definito dall'utente".
  onchange(telescopefocal, [this] {
    if (!updating_) return;
    auto quiet = live.quiet();
    telescopes->setCurrentRow(0);
    removetelescope->setEnabled(false);
  });
  for (TEdit* edit : {opticsfocal, sensorwidth, sensorheight, apparentfield}) {
    onchange(edit, [this] {
      if (!updating_) return;
      auto quiet = live.quiet();
      opticsbox->setCurrentRow(0);
      removeoptics->setEnabled(false);
    });
  }
  oncommand(addtelescope, [this] { add(optics_telescopes); });
  oncommand(addoptics, [this] { add(opticskind()); });
  oncommand(removetelescope, [this] { remove(optics_telescopes); });
  oncommand(removeoptics, [this] { remove(opticskind()); });
}

QListWidget* TFieldDialog::listof(int kind) const { return kind == optics_telescopes ? telescopes : opticsbox; }

QPushButton* TFieldDialog::removebuttonof(int kind) const {
  return kind == optics_telescopes ? removetelescope : removeoptics;
}

void TFieldDialog::setupwindow() {
  updating_ = false;
  const Ttelescopepreferences& r = prefs();
  const Toptics entry0[opticskinds] = {{"", *r.lasttelescopefocal, 100},
                                       {"", *r.lasteyefl, *r.lasteyefld},
                                       {"", *r.lastsensorfldx, *r.lastsensorfldy}};
  const Tstatus s = loadopticsdatabases(db_, entry0);
  if (!s.ok()) std::fprintf(stderr, "%s\n", s.message.c_str());
  (*r.lastfieldfocustype == 0 ? eyepiece : camera)->setChecked(true);
  const std::array<QRadioButton*, 3> orientations = {fixedmap, fixedhorizon, fixedview};
  orientations[static_cast<std::size_t>(std::clamp(*r.lastfieldrelative, 0, 2))]->setChecked(true);
  focustype_ = -1;
  switchtype();
  filllist(optics_telescopes);
  showtelescope();
  showoptics();
  updating_ = true;
}

void TFieldDialog::switchtype() {
  const int type = eyepiece->isChecked() ? 0 : 1;
  if (type == focustype_) return;
  focustype_ = type;
  for (QWidget* w : eyepieceonly) w->setVisible(false);
  for (QWidget* w : sensoronly) w->setVisible(false);
  for (QWidget* w : type == 0 ? eyepieceonly : sensoronly) w->setVisible(true);
  filllist(opticskind());
  showoptics();
}

void TFieldDialog::filllist(int kind) {
  const std::string& remembered = kind == optics_telescopes ? *prefs().lasttelescope
                                  : kind == optics_eyepieces ? *prefs().lasteyepiece
                                                             : *prefs().lastsensor;
  auto quiet = live.quiet();
  QListWidget* list = listof(kind);
  list->clear();
  int chosen = 0;
  const std::vector<Toptics>& entries = db_.lists[kind];
  for (std::size_t i = 0; i < entries.size(); ++i) {
    list->addItem(fromcp1252(entries[i].name));
    if (chosen == 0 && i > 0 && entries[i].name == remembered) chosen = static_cast<int>(i);
  }
  list->setCurrentRow(chosen);
  removebuttonof(kind)->setEnabled(chosen != 0);
}

void TFieldDialog::showtelescope() {
  const int i = telescopes->currentRow();
  const std::vector<Toptics>& list = db_.lists[optics_telescopes];
  const bool was = updating_;
  updating_ = false;
  if (i >= 0 && i < static_cast<int>(list.size()))
    telescopefocal->setText(fromcp1252(opticsvaluetext(list[static_cast<std::size_t>(i)].first)));
  removetelescope->setEnabled(i > 0);
  updating_ = was;
}

void TFieldDialog::showoptics() {
  const int i = opticsbox->currentRow();
  const std::vector<Toptics>& list = db_.lists[opticskind()];
  const bool was = updating_;
  updating_ = false;
  if (i >= 0 && i < static_cast<int>(list.size())) {
    const Toptics& e = list[static_cast<std::size_t>(i)];
    if (focustype_ == 0) {
      opticsfocal->setText(fromcp1252(opticsvaluetext(e.first)));
      apparentfield->setText(fromcp1252(opticsvaluetext(e.second)));
    } else {
      sensorwidth->setText(fromcp1252(opticsvaluetext(e.first)));
      sensorheight->setText(fromcp1252(opticsvaluetext(e.second)));
    }
  }
  removeoptics->setEnabled(i > 0);
  updating_ = was;
}

void TFieldDialog::add(int kind) {
  const Tuitext texts = ui::opticsnamecaption + 4 * kind;  // caption, prompt, "Nome non valido", duplicate
  std::vector<Toptics>& list = db_.lists[kind];
  int position = 0;
  bool exists = false;
  for (;;) {
    if (!windowservices.asktext(this, uistring(texts), uistring(texts + 1), asked_[kind])) return;
    if (asked_[kind].empty()) {
      telescopenotice(this, uistring(texts + 2), "");
      continue;
    }
    std::string name = asked_[kind].substr(0, opticsnamemax);
    position = opticsinsertposition(list, name, &exists);
    if (exists && !telescopeaskyes(this, uistring(texts + 3), "")) continue;
    if (!exists) list.insert(list.begin() + position, Toptics{name, 0, 0});
    break;
  }
  // The values typed; a telescope's second value is not used.
  Toptics& e = list[static_cast<std::size_t>(position)];
  if (kind == optics_telescopes) {
    e.first = number(telescopefocal);
    e.second = 0;
  } else if (kind == optics_eyepieces) {
    e.first = number(opticsfocal);
    e.second = number(apparentfield);
  } else {
    e.first = number(sensorwidth);
    e.second = number(sensorheight);
  }
  const Tstatus s = saveopticsdatabases(db_);
  if (!s.ok()) telescopenotice(this, s.message, uistring(ui::errorcaption));
  auto quiet = live.quiet();
  QListWidget* widget = listof(kind);
  if (!exists) widget->insertItem(position, fromcp1252(e.name));
  widget->setCurrentRow(position);
  removebuttonof(kind)->setEnabled(position != 0);
}

void TFieldDialog::remove(int kind) {
  std::vector<Toptics>& list = db_.lists[kind];
  QListWidget* widget = listof(kind);
  const int i = widget->currentRow();
  // The built-in entry stays.
  if (i <= 0 || i >= static_cast<int>(list.size())) return;
  if (!telescopeaskyes(this, uistring(ui::removeoptics + kind), "")) return;
  list.erase(list.begin() + i);
  const Tstatus s = saveopticsdatabases(db_);
  if (!s.ok()) telescopenotice(this, s.message, uistring(ui::errorcaption));
  {
    auto quiet = live.quiet();
    delete widget->takeItem(i);
  }
  // The same place, or the one before when the last entry went.
  widget->setCurrentRow(std::min(i, widget->count() - 1));
}

bool TFieldDialog::canclose() {
  Ttelescopepreferences& r = telescopepreferences;
  const int relative = fixedmap->isChecked() ? 0 : fixedhorizon->isChecked() ? 1 : 2;
  const double F = number(telescopefocal);
  // The frame's centre: the chart's centre, in the frame of its orientation.
  const T3dvector forward = matrixrow(skycamera.view, 2);
  const T3dvector centre = relative == fieldmode_horizon ? horizonmatrix * forward
                           : relative == fieldmode_view  ? forward * skycamera.view
                                                         : forward;
  const T3fvector direction(static_cast<float>(centre.x), static_cast<float>(centre.y), static_cast<float>(centre.z));
  if (focustype_ == 0) {
    const double f = number(opticsfocal), A = number(apparentfield);
    double size = 0;
    if (!eyepiecefield(F, f, A, &size)) {
      telescopenotice(this, uistring(ui::fieldvaluesnotpositive), uistring(ui::errorcaption));
      return false;
    }
    addfield(fieldshape_circle, relative, size, 0, 0, nullptr, direction);
    *r.lasteyefl = f;
    *r.lasteyefld = eyepieceapparentfield(A);
  } else {
    const double w = number(sensorwidth), t = number(sensorheight);
    double size1 = 0, size2 = 0;
    if (!sensorfield(F, w, t, &size1, &size2)) {
      telescopenotice(this, uistring(ui::fieldvaluesnotpositive), uistring(ui::errorcaption));
      return false;
    }
    addfield(fieldshape_rectangle, relative, size1, size2, 0, nullptr, direction);
    *r.lastsensorfldx = w;
    *r.lastsensorfldy = t;
  }
  *r.lasttelescopefocal = F;
  // The names chosen, found again at the next opening.
  const auto name = [this](int kind) {
    const int i = listof(kind)->currentRow();
    const std::vector<Toptics>& list = db_.lists[kind];
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)].name : std::string();
  };
  *r.lasttelescope = name(optics_telescopes);
  if (focustype_ == 0)
    *r.lasteyepiece = name(optics_eyepieces);
  else
    *r.lastsensor = name(optics_sensors);
  *r.lastfieldfocustype = focustype_;
  *r.lastfieldrelative = relative;
  telescoperedraw();
  return true;
}

int runfielddialog(QWidget* parent) {
  TFieldDialog dialog(parent);
  return dialog.Execute();
}
