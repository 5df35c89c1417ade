#include "telescope/windows/fielddialog.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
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

// Ids of the controls of list 501 (telescopes) and list 502 (eyepieces or sensors).
constexpr int telescopelist = 501, opticslist = 502;
constexpr int addtelescope = 601, addoptics = 602, removetelescope = 603, removeoptics = 604;

}  // namespace

TFieldDialog::TFieldDialog(QWidget* parent) : THelpDialog(parent, 4034) {
  setWindowTitle(QStringLiteral("Campo oculare / fotocamera / CCD"));
  row();
  // The telescope.
  column();
  addlist(telescopelist)->setMinimumWidth(190);
  row();
  addstatic(808, QStringLiteral("Lunghezza focale"));
  addedit(101)->setMaximumWidth(80);
  addstatic(809, QStringLiteral("mm"));
  end();
  row();
  addbutton(addtelescope, QStringLiteral("Aggiungi al database..."));
  addbutton(removetelescope, QStringLiteral("Rimuovi"));
  end();
  end();
  // The eyepiece or the sensor.
  column();
  group(401, QString())->setFlat(true);
  row();
  addradio(701, QStringLiteral("Oculare"));
  addradio(702, QStringLiteral("Fotocamera / camera CCD"));
  end();
  end();
  addlist(opticslist)->setMinimumWidth(190);
  row();
  addstatic(801, QStringLiteral("Lunghezza focale"));
  addedit(102)->setMaximumWidth(80);
  addstatic(802, QStringLiteral("mm"));
  end();
  row();
  addstatic(806, QStringLiteral("Campo apparente"));
  addedit(105)->setMaximumWidth(80);
  addstatic(807, QStringLiteral("\u00B0"));
  end();
  row();
  addstatic(803, QStringLiteral("Dimensioni sensore / pellicola"));
  // The white rectangle 805 behind the two sensor edits and the "x" between them.
  auto* white = new QFrame(this);
  white->setAutoFillBackground(true);
  QPalette p = white->palette();
  p.setColor(QPalette::Window, Qt::white);
  white->setPalette(p);
  auto* box = new QHBoxLayout(white);
  box->setContentsMargins(2, 0, 2, 0);
  auto* width = new TEdit(white);
  auto* height = new TEdit(white);
  auto* times = new QLabel(QStringLiteral("x"), white);
  width->setMaximumWidth(60);
  height->setMaximumWidth(60);
  box->addWidget(width);
  box->addWidget(times);
  box->addWidget(height);
  currentbox()->addWidget(white);
  bind(805, white);
  bind(103, width);
  bind(150, times);
  bind(104, height);
  addstatic(804, QStringLiteral("mm"));
  end();
  row();
  addbutton(addoptics, QStringLiteral("Aggiungi al database..."));
  addbutton(removeoptics, QStringLiteral("Rimuovi"));
  end();
  end();
  end();
  // The orientation of the frame.
  group(402, QString())->setFlat(true);
  addradio(703, QStringLiteral("Fisso rispetto alla mappa"));
  addradio(704, QStringLiteral("Fisso rispetto all'orizzonte"));
  addradio(705, QStringLiteral("Fisso rispetto alla direzione di vista"));
  end();
  addbuttons();
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
  control<QPushButton>(idok)->setDefault(true);

  oncommand(701, [this] { switchtype(); });
  oncommand(702, [this] { switchtype(); });
  onchange(telescopelist, [this] { showtelescope(); });
  onchange(opticslist, [this] { showoptics(); });
  // A typed value belongs to the built-in entry "Definito dall'utente".
  onchange(101, [this] {
    if (!updating_) return;
    auto quiet = live.quiet();
    select(telescopelist, 0);
    enable(removetelescope, false);
  });
  for (int id : {102, 103, 104, 105}) {
    onchange(id, [this] {
      if (!updating_) return;
      auto quiet = live.quiet();
      select(opticslist, 0);
      enable(removeoptics, false);
    });
  }
  oncommand(addtelescope, [this] { add(optics_telescopes); });
  oncommand(addoptics, [this] { add(opticskind()); });
  oncommand(removetelescope, [this] { remove(optics_telescopes); });
  oncommand(removeoptics, [this] { remove(opticskind()); });
}

double TFieldDialog::number(int id) const { return std::strtod(tocp1252(text(id)).c_str(), nullptr); }

void TFieldDialog::setupwindow() {
  updating_ = false;
  const Ttelescopepreferences& r = prefs();
  const Toptics entry0[opticskinds] = {{"", *r.lasttelescopefocal, 100},
                                       {"", *r.lasteyefl, *r.lasteyefld},
                                       {"", *r.lastsensorfldx, *r.lastsensorfldy}};
  const Tstatus s = loadopticsdatabases(db_, entry0);
  if (!s.ok()) std::fprintf(stderr, "%s\n", s.message.c_str());
  setcheck(*r.lastfieldfocustype == 0 ? 701 : 702, 1);
  setcheck(703 + std::clamp(*r.lastfieldrelative, 0, 2), 1);
  focustype_ = -1;
  switchtype();
  filllist(telescopelist, optics_telescopes);
  showtelescope();
  showoptics();
  updating_ = true;
}

void TFieldDialog::switchtype() {
  const int type = checkstate(701) == 1 ? 0 : 1;
  if (type == focustype_) return;
  focustype_ = type;
  for (int id : {801, 802, 803, 804, 805, 806, 807, 150, 102, 103, 104, 105}) control(id)->setVisible(false);
  if (type == 0) {
    for (int id : {801, 802, 806, 807, 102, 105}) control(id)->setVisible(true);
  } else {
    for (int id : {803, 804, 805, 150, 103, 104}) control(id)->setVisible(true);
  }
  filllist(opticslist, opticskind());
  showoptics();
}

void TFieldDialog::filllist(int listid, int kind) {
  const std::string& remembered = kind == optics_telescopes ? *prefs().lasttelescope
                                  : kind == optics_eyepieces ? *prefs().lasteyepiece
                                                             : *prefs().lastsensor;
  auto quiet = live.quiet();
  auto* list = control<QListWidget>(listid);
  list->clear();
  int chosen = 0;
  const std::vector<Toptics>& entries = db_.lists[kind];
  for (std::size_t i = 0; i < entries.size(); ++i) {
    list->addItem(fromcp1252(entries[i].name));
    if (chosen == 0 && i > 0 && entries[i].name == remembered) chosen = static_cast<int>(i);
  }
  list->setCurrentRow(chosen);
  enable(listid == telescopelist ? removetelescope : removeoptics, chosen != 0);
}

void TFieldDialog::showtelescope() {
  const int i = selection(telescopelist);
  const std::vector<Toptics>& list = db_.lists[optics_telescopes];
  const bool was = updating_;
  updating_ = false;
  if (i >= 0 && i < static_cast<int>(list.size())) settext(101, fromcp1252(opticsvaluetext(list[static_cast<std::size_t>(i)].first)));
  enable(removetelescope, i > 0);
  updating_ = was;
}

void TFieldDialog::showoptics() {
  const int i = selection(opticslist);
  const std::vector<Toptics>& list = db_.lists[opticskind()];
  const bool was = updating_;
  updating_ = false;
  if (i >= 0 && i < static_cast<int>(list.size())) {
    const Toptics& e = list[static_cast<std::size_t>(i)];
    if (focustype_ == 0) {
      settext(102, fromcp1252(opticsvaluetext(e.first)));
      settext(105, fromcp1252(opticsvaluetext(e.second)));
    } else {
      settext(103, fromcp1252(opticsvaluetext(e.first)));
      settext(104, fromcp1252(opticsvaluetext(e.second)));
    }
  }
  enable(removeoptics, i > 0);
  updating_ = was;
}

void TFieldDialog::add(int kind) {
  const int listid = kind == optics_telescopes ? telescopelist : opticslist;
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
    e.first = number(101);
    e.second = 0;
  } else if (kind == optics_eyepieces) {
    e.first = number(102);
    e.second = number(105);
  } else {
    e.first = number(103);
    e.second = number(104);
  }
  const Tstatus s = saveopticsdatabases(db_);
  if (!s.ok()) telescopenotice(this, s.message, uistring(ui::errorcaption));
  auto quiet = live.quiet();
  auto* widget = control<QListWidget>(listid);
  if (!exists) widget->insertItem(position, fromcp1252(e.name));
  widget->setCurrentRow(position);
  enable(listid == telescopelist ? removetelescope : removeoptics, position != 0);
}

void TFieldDialog::remove(int kind) {
  const int listid = kind == optics_telescopes ? telescopelist : opticslist;
  std::vector<Toptics>& list = db_.lists[kind];
  const int i = selection(listid);
  // The built-in entry stays.
  if (i <= 0 || i >= static_cast<int>(list.size())) return;
  if (!telescopeaskyes(this, uistring(ui::removeoptics + kind), "")) return;
  list.erase(list.begin() + i);
  const Tstatus s = saveopticsdatabases(db_);
  if (!s.ok()) telescopenotice(this, s.message, uistring(ui::errorcaption));
  auto* widget = control<QListWidget>(listid);
  {
    auto quiet = live.quiet();
    delete widget->takeItem(i);
  }
  // The same place, or the one before when the last entry went.
  select(listid, std::min(i, widget->count() - 1));
}

bool TFieldDialog::canclose() {
  Ttelescopepreferences& r = telescopepreferences;
  const int relative = checkstate(703) == 1 ? 0 : checkstate(704) == 1 ? 1 : 2;
  const double F = number(101);
  // The frame's centre: the chart's centre, in the frame of its orientation.
  const T3dvector forward = matrixrow(skycamera.view, 2);
  const T3dvector centre = relative == fieldmode_horizon ? horizonmatrix * forward
                           : relative == fieldmode_view  ? forward * skycamera.view
                                                         : forward;
  const T3fvector direction(static_cast<float>(centre.x), static_cast<float>(centre.y), static_cast<float>(centre.z));
  if (focustype_ == 0) {
    const double f = number(102), A = number(105);
    double size = 0;
    if (!eyepiecefield(F, f, A, &size)) {
      telescopenotice(this, uistring(ui::fieldvaluesnotpositive), uistring(ui::errorcaption));
      return false;
    }
    addfield(fieldshape_circle, relative, size, 0, 0, nullptr, direction);
    *r.lasteyefl = f;
    *r.lasteyefld = eyepieceapparentfield(A);
  } else {
    const double w = number(103), t = number(104);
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
  const auto name = [this](int listid, int kind) {
    const int i = selection(listid);
    const std::vector<Toptics>& list = db_.lists[kind];
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)].name : std::string();
  };
  *r.lasttelescope = name(telescopelist, optics_telescopes);
  if (focustype_ == 0)
    *r.lasteyepiece = name(opticslist, optics_eyepieces);
  else
    *r.lastsensor = name(opticslist, optics_sensors);
  *r.lastfieldfocustype = focustype_;
  *r.lastfieldrelative = relative;
  telescoperedraw();
  return true;
}

int runfielddialog(QWidget* parent) {
  TFieldDialog dialog(parent);
  return dialog.Execute();
}
