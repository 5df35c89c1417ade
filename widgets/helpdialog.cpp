/*
 * Keeps a Qt dialog's controls in one map by id and turns their signals into reactions: button
 * clicks go through command, other changes through notifychange. The accessors by id and the input
 * checks read the same map, so a control must be bound before it can be reached or given a handler
 * by pointer. Both routes go silent while the quiet depth of live is raised, except for OK, Cancel
 * and Help. Those buttons, Esc and the window's close button all meet in command, which ends in
 * closedialog; the closing flag then holds back focus checks and a second close until the next
 * show.
 */
#include "widgets/helpdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <cstdio>
#include <tuple>

#include "widgets/chartwindow.h"
#include "widgets/help.h"
#include "widgets/trackbar.h"
#include "widgets/typeahead.h"
#include "widgets/validators.h"

// ---- Control ids ---------------------------------------------------------------------------------------------------

Tcontrolkind controlkindofid(int id) {
  switch (id) {
    case idok: return Tcontrolkind::ok;
    case idcancel: return Tcontrolkind::cancel;
    case idhelp: return Tcontrolkind::help;
    default: break;
  }
  // This bound keeps the table index below within 0 to 8. Each kind owns a block from x01 to the
  // next x00: 200 gives 99 / 100 = 0, still an edit, while 201 gives 1, a check box.
  if (id < 101 || id > 999) return Tcontrolkind::other;
  static constexpr Tcontrolkind kinds[] = {Tcontrolkind::edit,  Tcontrolkind::check,  Tcontrolkind::combo,
                                           Tcontrolkind::group, Tcontrolkind::list,   Tcontrolkind::button,
                                           Tcontrolkind::radio, Tcontrolkind::label,  Tcontrolkind::bar};
  return kinds[(id - 101) / 100];
}

// ---- Chart changed ------------------------------------------------------------------------------------------------

void chartchanged() { chartwindow().invalidate(); }

// ---- Live apply ----------------------------------------------------------------------------------------------------------

bool Tliveapply::restore() {
  // The list is not emptied here, so a second call writes the same values again until forget() is
  // called. A setting kept twice ends with the value saved last.
  if (restorers.empty()) return false;
  for (const auto& restorer : restorers) restorer();
  return true;
}

void Tliveapply::changed() const {
  if (!isquiet()) chartchanged();
}

// ---- Wait cursor -----------------------------------------------------------------------------------------------------------

TWaitCursor::TWaitCursor() {
  // Qt keeps override cursors on a stack: each object pushes one and pops it again.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // Records that this object really pushed a cursor; without it the destructor could pop one that
  // belongs to somebody else.
  active = true;
}

TWaitCursor::~TWaitCursor() {
  if (active && QCoreApplication::instance() != nullptr) QGuiApplication::restoreOverrideCursor();
}

// ---- THelpDialog -------------------------------------------------------------------------------------------------------------

THelpDialog::THelpDialog(QWidget* parent, int resourceid)
    : QDialog(parent), resource(resourceid), helptopic(helpidoftemplate(resourceid)) {
  // The main column is the bottom of the box stack and end() never pops it, so currentbox() has a
  // box to return from here on.
  auto* main = new QVBoxLayout(this);
  boxes.push_back(main);
  // F1 anywhere in the dialog asks the main frame for this topic (its "contextid").
  if (helptopic != 0) setProperty("contextid", helptopic);
  // The signal covers the whole application, so focuschanged has to sort out the moves that
  // concern this dialog.
  connect(qApp, &QApplication::focusChanged, this, &THelpDialog::focuschanged);
}

THelpDialog::~THelpDialog() {
  // The window closes in QWidget's destructor, which moves the focus: no focus checks from then on.
  disconnect(qApp, nullptr, this, nullptr);
}

void THelpDialog::setupdialog() {
  if (setupdone) return;
  // Set before setupwindow runs, so that a call that comes back here from inside it (a show, for
  // example) does not build the controls twice.
  setupdone = true;
  const auto quiet = live.quiet();
  setupwindow();
}

int THelpDialog::Execute() {
  setupdialog();
  return exec();
}

void THelpDialog::Create() {
  setupdialog();
  show();
}

void THelpDialog::showEvent(QShowEvent* event) {
  setupdialog();
  // A dialog can be shown again after it was closed; with the flag left set, OK and Cancel would
  // no longer close it and the focus checks would stay off.
  closing = false;
  QDialog::showEvent(event);
}

// ---- Controls ----

QWidget* THelpDialog::control(int id) const {
  // The map holds guarded pointers, so a control that was destroyed answers null, just like an id
  // that was never placed.
  const auto it = controls.find(id);
  return it == controls.end() ? nullptr : it->second.data();
}

QString THelpDialog::text(int id) const {
  QWidget* w = control(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return {};
}

// A combo box that is not editable can only switch to an item with this very text; when none
// matches, its selection stays. An unknown id does nothing.
void THelpDialog::settext(int id, const QString& value) {
  QWidget* w = control(id);
  if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(value);
  else if (auto* c = qobject_cast<QComboBox*>(w))
    c->setCurrentText(value);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(value);
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(value);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(value);
}

int THelpDialog::checkstate(int id) const { return checkstate(qobject_cast<QAbstractButton*>(control(id))); }

// The check box comes first because isChecked() is also true for the partly checked state and
// could not tell 2 from 1.
int THelpDialog::checkstate(const QAbstractButton* w) {
  if (auto* c = qobject_cast<const QCheckBox*>(w)) {
    switch (c->checkState()) {
      case Qt::Checked: return 1;
      case Qt::PartiallyChecked: return 2;
      default: return 0;
    }
  }
  if (w != nullptr) return w->isCheckable() ? (w->isChecked() ? 1 : 0) : -1;
  return -1;
}

void THelpDialog::setcheck(int id, int state) { setcheck(qobject_cast<QAbstractButton*>(control(id)), state); }

// Silent because wire listens to clicked, which setChecked and setCheckState do not emit.
void THelpDialog::setcheck(QAbstractButton* w, int state) {
  if (auto* c = qobject_cast<QCheckBox*>(w)) {
    // The box stays three-state afterwards; setting 0 or 1 later does not undo this.
    if (state == 2) c->setTristate(true);
    c->setCheckState(state == 2 ? Qt::PartiallyChecked : state != 0 ? Qt::Checked : Qt::Unchecked);
  } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
    // A radio button of an exclusive group cannot be cleared alone; clearing it clears the group's choice.
    if (state == 1) {
      r->setChecked(true);
    } else if (r->isChecked()) {
      r->setAutoExclusive(false);
      r->setChecked(false);
      r->setAutoExclusive(true);
    }
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setChecked(state == 1);
  }
}

int THelpDialog::selection(int id) const {
  QWidget* w = control(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
  if (auto* l = qobject_cast<QListWidget*>(w)) return l->currentRow();
  return -1;
}

void THelpDialog::select(int id, int index) {
  QWidget* w = control(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    c->setCurrentIndex(index);
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    l->setCurrentRow(index);
  }
}

// A button that exists decides for itself, so a disabled one ignores the click. The direct call
// serves dialogs that have no button for 1, 2 or 9.
void THelpDialog::click(int id) {
  if (auto* b = qobject_cast<QAbstractButton*>(control(id)))
    b->click();
  else if (id == idok || id == idcancel || id == idhelp)
    command(id);
}

void THelpDialog::enable(int id, bool on) {
  if (QWidget* w = control(id)) w->setEnabled(on);
}

// ---- Reactions ----

void THelpDialog::oncommand(int id, std::function<void()> handler) { commandhandlers[id] = std::move(handler); }

// Both ends belong to the range. Ranges are tried in the order they were added, and only after a
// handler registered for the single id.
void THelpDialog::oncommands(int first, int last, std::function<void(int)> handler) {
  rangehandlers.emplace_back(first, last, std::move(handler));
}

// One handler per id: a later call replaces the earlier one, and an empty function turns the
// reaction off.
void THelpDialog::onchange(int id, std::function<void()> handler) { changehandlers[id] = std::move(handler); }

int THelpDialog::idof(const QWidget* widget) const {
  if (widget == nullptr) return 0;
  for (const auto& [id, placed] : controls)
    if (placed.data() == widget) return id;
  return 0;
}

void THelpDialog::oncommand(const QWidget* widget, std::function<void()> handler) {
  const int id = idof(widget);
  // The control must be placed before its handler is registered. Where assertions are compiled
  // out, the handler is simply dropped.
  Q_ASSERT_X(id != 0, "THelpDialog::oncommand", "a control the dialog never placed");
  if (id != 0) oncommand(id, std::move(handler));
}

void THelpDialog::onchange(const QWidget* widget, std::function<void()> handler) {
  const int id = idof(widget);
  Q_ASSERT_X(id != 0, "THelpDialog::onchange", "a control the dialog never placed");
  if (id != 0) onchange(id, std::move(handler));
}

void THelpDialog::notifychange(int id) {
  // A change made in a quiet scope is dropped, not queued, so nothing is delivered when the scope
  // ends.
  if (live.isquiet()) return;
  if (const auto it = changehandlers.find(id); it != changehandlers.end() && it->second) it->second();
}

void THelpDialog::command(int id) {
  if (live.isquiet() && id != idok && id != idcancel && id != idhelp) return;
  switch (id) {
    case idok: {
      // canclose is asked only once every edit has passed; a refusal from either leaves the dialog
      // open and the OK handler uncalled.
      if (!validateall() || !canclose()) return;
      if (const auto it = commandhandlers.find(idok); it != commandhandlers.end() && it->second) it->second();
      // The handler may have closed the dialog itself. If it called closedialog(5), Execute
      // returns 5, and closing again here would turn that into 1.
      if (!closing) closedialog(idok);
      return;
    }
    case idcancel: {
      // The settings go back before the Cancel handler runs, so the handler already sees the old
      // values. The repaint is requested directly and not through live.changed(), which a quiet
      // scope would suppress.
      if (live.restore()) chartchanged();
      if (const auto it = commandhandlers.find(idcancel); it != commandhandlers.end() && it->second) it->second();
      if (!closing) closedialog(idcancel);
      return;
    }
    case idhelp:
      // A registered handler replaces the opening of the help page; it does not run in addition to
      // it.
      if (const auto it = commandhandlers.find(idhelp); it != commandhandlers.end() && it->second)
        it->second();
      else if (helptopic != 0)
        showhelpcontext(this, helptopic);
      return;
    default: break;
  }
  if (const auto it = commandhandlers.find(id); it != commandhandlers.end() && it->second) {
    it->second();
    return;
  }
  // The handler receives the id that was clicked: with oncommands(701, 705, f), a click on 703
  // calls f(703). The first range that fits ends the search.
  for (const auto& [first, last, handler] : rangehandlers)
    if (id >= first && id <= last && handler) {
      handler(id);
      return;
    }
}

void THelpDialog::closedialog(int result) {
  // Must be set before done, which hides the dialog and so moves the focus; focuschanged would
  // otherwise check an edit in a dialog that is already going.
  closing = true;
  // Calls done and not accept or reject, since those are overridden to lead back into command.
  QDialog::done(result);
}

void THelpDialog::accept() { command(idok); }

// QDialog calls this for Esc and for the window's close button, so both restore the kept settings
// as the Cancel button does.
void THelpDialog::reject() { command(idcancel); }

bool THelpDialog::validateall() {
  for (const auto& [id, widget] : controls) {
    auto* edit = qobject_cast<TEdit*>(widget.data());
    // Entries that are not a TEdit, or whose widget is gone, cast to null and are passed over. A
    // disabled edit cannot block OK.
    if (edit == nullptr || !edit->isEnabled()) continue;
    // Reporting a refusal can move the focus; the flag keeps focuschanged from starting a second
    // check of the same text meanwhile.
    checkingfocus = true;
    const bool good = edit->checkwhole();
    checkingfocus = false;
    if (!good) {
      edit->setFocus(Qt::OtherFocusReason);
      return false;
    }
  }
  return true;
}

void THelpDialog::focuschanged(QWidget* old, QWidget* now) {
  // An edit with a validator that loses the focus to another control of this dialog, other than OK and
  // Cancel, has its text checked; a refusal takes the focus back.
  if (checkingfocus || closing) return;
  auto* edit = qobject_cast<TEdit*>(old);
  // now is null when the focus leaves the application, and switching to another program must not
  // raise an input error.
  if (edit == nullptr || edit->inputvalidator() == nullptr || now == nullptr) return;
  if (edit->window() != this || now->window() != this) return;
  // OK checks all edits itself, and Cancel must work with bad text in place. now is not null here,
  // so a dialog without these buttons, where control gives null, does not match by accident.
  if (now == control(idok) || now == control(idcancel)) return;
  checkingfocus = true;
  const bool good = edit->checkwhole();
  // Done while the flag is still set, so that the focus change it causes does not begin another
  // check.
  if (!good) edit->setFocus(Qt::OtherFocusReason);
  checkingfocus = false;
}

// ---- Building ----

QBoxLayout* THelpDialog::currentbox() const { return boxes.back(); }

// The first branch that fits makes the only connection, so the program's own widgets are tried
// before the general Qt classes. Labels and group boxes match none and stay silent.
void THelpDialog::wire(int id, QWidget* widget) {
  if (auto* list = qobject_cast<TIncrementalListBox*>(widget)) {
    connect(list, &TIncrementalListBox::selchange, this, [this, id] { notifychange(id); });
  } else if (auto* combo = qobject_cast<TIncrementalComboBox*>(widget)) {
    connect(combo, &TIncrementalComboBox::selchange, this, [this, id] { notifychange(id); });
  } else if (auto* bar = qobject_cast<TTrackBar*>(widget)) {
    connect(bar, &TTrackBar::moved, this, [this, id] { notifychange(id); });
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    connect(edit, &QLineEdit::textChanged, this, [this, id] { notifychange(id); });
  } else if (auto* c = qobject_cast<QComboBox*>(widget)) {
    connect(c, &QComboBox::currentIndexChanged, this, [this, id] { notifychange(id); });
  } else if (auto* l = qobject_cast<QListWidget*>(widget)) {
    connect(l, &QListWidget::itemSelectionChanged, this, [this, id] { notifychange(id); });
  } else if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
    connect(b, &QAbstractButton::clicked, this, [this, id] { command(id); });
  }
}

void THelpDialog::bind(int id, QWidget* widget) {
  if (id == idnone) return;
  // An id names one control: a second one under it would take the first one's place, and a click on the first would
  // run the second one's handler.
  QPointer<QWidget>& placed = controls[id];
  // Only a living control blocks the id; once its widget is destroyed the id can be placed again.
  if (placed) {
    std::fprintf(stderr, "quilmar: control %d of dialog %d is placed twice; the first stays\n", id, resource);
    Q_ASSERT_X(false, "THelpDialog::bind", "two controls placed under one id");
    return;
  }
  placed = widget;
  widget->setObjectName(QStringLiteral("control%1").arg(id));
  wire(id, widget);
}

// The widget enters the layout even when bind refuses its id, so it is visible but has no
// reactions.
void THelpDialog::placecontrol(int id, QWidget* widget) {
  bind(id, widget);
  currentbox()->addWidget(widget);
}

TEdit* THelpDialog::addedit(int id, TInputValidator* validator) {
  auto* edit = addcontrol(id, new TEdit(this));
  edit->setinputvalidator(validator);
  return edit;
}

QCheckBox* THelpDialog::addcheck(int id, const QString& caption) {
  return addcontrol(id, new QCheckBox(caption, this));
}

QComboBox* THelpDialog::addcombo(int id) { return addcontrol(id, new QComboBox(this)); }

QListWidget* THelpDialog::addlist(int id) { return addcontrol(id, new QListWidget(this)); }

QPushButton* THelpDialog::addbutton(int id, const QString& caption) {
  auto* button = addcontrol(id, new QPushButton(caption, this));
  // Push buttons in a QDialog are auto-default from the start, and Enter would press whichever has
  // the focus. Turned off, Enter goes to the default button, which addbuttons makes OK.
  button->setAutoDefault(false);
  return button;
}

QRadioButton* THelpDialog::addradio(int id, const QString& caption) {
  return addcontrol(id, new QRadioButton(caption, this));
}

QLabel* THelpDialog::addstatic(int id, const QString& caption) {
  return addcontrol(id, new QLabel(caption, this));
}

TTrackBar* THelpDialog::addtrackbar(int id) { return addcontrol(id, new TTrackBar(this, id)); }

QBoxLayout* THelpDialog::row() {
  auto* box = new QHBoxLayout;
  // The new box joins the current one before it is pushed; afterwards currentbox() would be the
  // new box itself. Each row() or column() needs its own end().
  currentbox()->addLayout(box);
  boxes.push_back(box);
  return box;
}

QBoxLayout* THelpDialog::column() {
  auto* box = new QVBoxLayout;
  currentbox()->addLayout(box);
  boxes.push_back(box);
  return box;
}

QGroupBox* THelpDialog::group(int id, const QString& title) {
  auto* box = new QGroupBox(title, this);
  auto* inner = new QVBoxLayout(box);
  // Placed while the outer box is still current; only then does the inner column become the one
  // that takes the next controls, until end().
  addcontrol(id, box);
  boxes.push_back(inner);
  return box;
}

void THelpDialog::end() {
  // The main column stays, so one end() too many has no effect.
  if (boxes.size() > 1) boxes.pop_back();
}

void THelpDialog::stretch() { currentbox()->addStretch(1); }

void THelpDialog::addbuttons(bool help) {
  row();
  // The stretch comes before the buttons and takes up the spare width, which pushes them to the
  // far end of the row.
  stretch();
  QPushButton* ok = addbutton(idok, QStringLiteral("OK"));
  ok->setDefault(true);
  addbutton(idcancel, QStringLiteral("Annulla"));
  if (help) addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
}
