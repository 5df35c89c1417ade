// The command table joined from the menus' parts (shell/menucommands.h), the dispatcher and the actions made
// from the table (see shell/dispatcher.h).
#include "shell/dispatcher.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "annotations/annotationlist.h"
#include "annotations/textlabels.h"
#include "annotations/windows/scripteditor.h"
#include "annotations/windows/scriptwindows.h"
#include "chart/editors/backgroundeditor.h"
#include "chart/editors/outlineeditor.h"
#include "chart/layers/backgroundimages.h"
#include "chart/layers/fovframes.h"
#include "chart/view/framestate.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/minorbodies.h"
#include "shell/chartservices.h"
#include "shell/decorations.h"
#include "shell/mainframe.h"
#include "shell/media.h"
#include "shell/menucommands.h"
#include "shell/skyview.h"
#include "shell/undo.h"
#include "widgets/statusbars.h"
#include "widgets/toolbar.h"
#include "widgets/uitext.h"
#include "widgets/windowservices.h"

namespace {

// The table: the menus' parts joined in the order of shell/menucommands.h, built at its first use.
const std::vector<Tcommandrow>& rows() {
  static const std::vector<Tcommandrow> table = [] {
    std::vector<Tcommandrow> t;
    for (const std::span<const Tcommandrow> part :
         {filemenurows(), timemenurows(), locationmenurows(), viewmenurows(), annotationsmenurows(),
          settingsmenurows(), switchesrows(), scriptmenurows(), developermenurows(), helpmenurows()})
      t.insert(t.end(), part.begin(), part.end());
    return t;
  }();
  return table;
}

// The actions made from the rows: the first action of an id (its menu item, its key or its toolbar button), and
// every action, for the refresh.
struct Tactions {
  std::map<Tcommand, QPointer<QAction>> first;
  std::vector<std::pair<Tcommand, QPointer<QAction>>> all;
};
Tactions& actions() {
  static Tactions a;
  return a;
}

// The menu bar's keys (Alt and a title's letter) of the menus last built.
std::vector<int>& titlekeys() {
  static std::vector<int> keys;
  return keys;
}

// The row of a key combination among the rows that run, or none.
Tcommand rowofkey(int key) {
  for (const Tcommandrow& r : rows())
    if (r.run && r.key == key && r.id != Tcommand::none) return r.id;
  return Tcommand::none;
}

void runrow(Tcommand id, const Tcommandrow* row);

// A new action of an id, its state as the row's rule gives it; it runs the command when triggered.
QAction* makeaction(const Tcommandrow& row, const QString& text, QObject* parent) {
  auto* action = new QAction(text, parent);
  const Tcommand id = row.id;
  action->setData(commandid(id));  // F1 on a menu item opens the command's help topic
  QObject::connect(action, &QAction::triggered, action, [row = &row] { runrow(row->id, row); });
  Tactions& a = actions();
  a.first.try_emplace(id, action);
  a.all.emplace_back(id, action);
  return action;
}

// The action of an id for a toolbar button or a status-bar field: the first one made, or a new one.
QAction* actionfor(Tcommand id, QObject* parent) {
  if (QAction* action = commandaction(id)) return action;
  const Tcommandrow* row = commandrow(id);
  return row ? makeaction(*row, QString(), parent) : nullptr;
}

void tail() {
  view_dirty = 1;
  invalidateview();
}

// The sky view's dispatcher (the rows not of the frame).
void dispatch(Tcommand id, const Tcommandrow* row) {
  // Presentation mode: no command has any effect; Esc ends the program without the exit question.
  if (scriptbarshown()) {
    if (id == Tcommand::keyescape && mainframe) {
      ask_on_exit = 0;
      mainframe->close();
    }
    return;
  }
  // The developer editors of the chart see every command first (Escape leaves them).
  if (painterstate.outline_editor_mode && outlineeditorcommand(id) == Tcommand::none) {
    invalidateview();
    return;
  }
  if (painterstate.image_registration_mode) {
    // The picture editor deletes its current picture (Shift+R) once the window has asked; Cancel ends the command.
    if (id == Tcommand::keyshiftr && backgroundset &&
        ask(uistring(ui::backgrounddeleteconfirm), uistring(ui::warningcaption), Tbuttons::okcancel) != Tanswer::ok)
      return;
    if (backgroundimagecommand(id) == Tcommand::none) {
      invalidateview();
      return;
    }
  }
  // A field-of-view frame and then a text label being placed see every command first (Enter, which is the quick
  // pointing's key, keeps them).
  if (annotationplacing()) {
    int command = id == Tcommand::quickpointing ? commandid(Tcommand::keyenter) : commandid(id);
    if (fieldsofview.placing >= 0) command = fieldplacekey(command);
    if (command != 0 && textlabels.placing >= 0) command = textlabelplacekey(command);
    if (command == 0) {
      tail();
      return;
    }
  }
  // Enter and Esc place a video form or a callout of the script editor first.
  if ((id == Tcommand::keyenter || id == Tcommand::keyescape) &&
      (diaplacementkey(commandid(id)) == 0 || calloutplacekey(commandid(id)) == 0)) {
    invalidateview();
    return;
  }
  if (row) {
    if (row->flags & snapshotfirst) undosnapshot();
    row->run();
    if (row->flags & notail) return;
  }
  if (id == Tcommand::animation || id == Tcommand::script) refreshtoolbarfaces();
  tail();
}

// The command being run, innermost first (a command may run another while its window is open).
Tcommand& running() {
  static Tcommand id = Tcommand::none;
  return id;
}

// Runs a row (or an id without one) and brings every action up to date.
void runrow(Tcommand id, const Tcommandrow* row) {
  struct Trunning {
    Tcommand outer;
    explicit Trunning(Tcommand id) : outer(std::exchange(running(), id)) {}
    ~Trunning() { running() = outer; }
    Trunning(const Trunning&) = delete;
    Trunning& operator=(const Trunning&) = delete;
  } runningnow(id);
  if (row && (row->flags & framecommand))
    row->run();
  else
    dispatch(id, row);
  refreshcommandactions();
  if (mainframe) mainframe->closeafterwork();
}

}  // namespace

Twindowmodestate windowmodestate;

void setcursorhidden(bool hide) {
  if (hide == windowmodestate.cursorhidden) return;
  windowmodestate.cursorhidden = hide;
  if (hide)
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
  else
    QGuiApplication::restoreOverrideCursor();
}

void setfullscreen(int mode) {
  Twindowmodestate& w = windowmodestate;
  if (mode == w.windowmode || mode < 0 || mode > 2) return;
  w.windowmode = mode;
  if (!mainframe) return;
  if (mode == 0) {
    mainframe->menuBar()->show();
    mainframe->showMaximized();
    if (w.barssaved) {
      mainframe->showstatusbars(w.statusbars);
      mainframe->showtoolbar(w.toolbar);
      w.barssaved = false;
    }
    setcursorhidden(false);
  } else {
    mainframe->menuBar()->hide();
    if (mode == 1) {
      if (!w.barssaved) {
        w.statusbars = statusbarsshown;
        w.toolbar = toolbarshown;
        w.barssaved = true;
      }
      mainframe->showstatusbars(false);
      mainframe->showtoolbar(false);
    }
    mainframe->showFullScreen();
  }
  invalidateview();
}

std::span<const Tcommandrow> commandtable() { return rows(); }

const Tcommandrow* commandrow(Tcommand id) {
  static const std::map<Tcommand, const Tcommandrow*> index = [] {
    std::map<Tcommand, const Tcommandrow*> m;
    for (const Tcommandrow& r : rows())
      if (r.id != Tcommand::none) m.emplace(r.id, &r);
    return m;
  }();
  const auto it = index.find(id);
  return it == index.end() ? nullptr : it->second;
}

void menucommand(Tcommand id) { runrow(id, commandrow(id)); }

Tcommand runningcommand() { return running(); }

Tcommandenable querycommand(Tcommand id) {
  Tcommandenable q;
  q.id = commandid(id);
  if (const Tcommandrow* row = commandrow(id); row && row->rule) row->rule(q);
  return q;
}

void installdispatcher() {}

QAction* commandaction(Tcommand id) {
  const auto& first = actions().first;
  const auto it = first.find(id);
  return it == first.end() ? nullptr : it->second.data();
}

void refreshcommandactions() {
  // The chart's state is being made on the loading thread: the actions get theirs once it is there.
  if (chartloading()) return;
  auto& all = actions().all;
  std::erase_if(all, [](const auto& entry) { return entry.second.isNull(); });
  for (const auto& [id, action] : all) {
    const Tcommandenable q = querycommand(id);
    action->setEnabled(q.enabled);
    // A command with a check state is a checkable action.
    if (q.check >= 0) {
      action->setCheckable(true);
      action->setChecked(q.check == 1);
    }
    if (q.textset) action->setText(fromcp1252(q.text));
  }
}

void buildcommandmenus(QMainWindow* frame) {
  actions() = Tactions{};
  QMenuBar* bar = frame->menuBar();
  std::map<Tmenu, QMenu*> menus;
  const std::pair<Tmenu, const char*> order[] = {
      {Tmenu::file, "&File"},          {Tmenu::debug, "&Debug"},      {Tmenu::time, "&Tempo"},
      {Tmenu::location, "&Località"},  {Tmenu::view, "&Vista"},       {Tmenu::annotations, "A&nnotazioni"},
      {Tmenu::settings, "&Impostazioni"}, {Tmenu::script, "&Script"}, {Tmenu::help, "&?"}};
  titlekeys().clear();
  for (const auto& [menu, title] : order) {
    if (menu == Tmenu::debug && !startdebug) continue;
    menus[menu] = bar->addMenu(QString::fromUtf8(title));
    const QKeySequence letter = QKeySequence::mnemonic(QString::fromUtf8(title));
    if (!letter.isEmpty()) titlekeys().push_back(letter[0].toCombined());
  }
  // The settings menu's submenu, at its first item.
  const auto menuof = [&menus](Tmenu menu) -> QMenu* {
    if (menu == Tmenu::settingsview && !menus.count(menu))
      menus[menu] = menus[Tmenu::settings]->addMenu(QStringLiteral("&Visualizza..."));
    const auto it = menus.find(menu);
    return it == menus.end() ? nullptr : it->second;
  };
  for (const Tcommandrow& r : rows()) {
    QMenu* menu = r.menu == Tmenu::none ? nullptr : menuof(r.menu);
    if (!r.run) {
      if (menu) menu->addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if (menu) {
      action = makeaction(r, QString::fromUtf8(r.text), menu);
      menu->addAction(action);
    } else if (r.key != 0 && r.menu == Tmenu::none) {
      action = makeaction(r, QString(), frame);
      frame->addAction(action);
    } else {
      continue;
    }
    // The keypad's keys are matched by keycommand: Qt's shortcut map on X11 never sees the keypad modifier.
    if (r.key != 0 && !(r.key & Qt::KeypadModifier)) {
      action->setShortcut(QKeySequence(r.key));
      action->setShortcutContext(Qt::WindowShortcut);
    }
  }
  for (const auto& [menu, m] : menus) QObject::connect(m, &QMenu::aboutToShow, m, [] { refreshcommandactions(); });
  refreshcommandactions();
}

void connecttoolbar(TDockableGadgetWindow2* toolbar) {
  for (const Ttoolbarbutton& b : toolbarbuttons) {
    TButtonGadget2* button = toolbar->button(b.command);
    if (!button) continue;
    button->setaction(actionfor(tocommand(b.command), toolbar));
    // The popup's items: actions of their own, with the popup's texts, and the state of their commands.
    QList<QAction*> items;
    for (const Tbuttonmenuitem& i : buttonmenuitems(b.command))
      if (const Tcommandrow* row = commandrow(tocommand(i.command)))
        items.append(makeaction(*row, uitext(i.text), toolbar));
    button->setmenuactions(items);
  }
  QObject::connect(toolbar->buttonmenu(), &QMenu::aboutToShow, toolbar, [] { refreshcommandactions(); });
  refreshcommandactions();
}

void connectstatusbars(TStatusBars* bars) {
  for (int f = 0; f < statusfieldcount; ++f) {
    TTextGadget2* field = bars->field(static_cast<Tstatusfield>(f));
    if (field && field->command() != 0) field->setaction(actionfor(tocommand(field->command()), field));
  }
}

Tcommand keycommand(const QKeyEvent& event) {
  if (!(event.modifiers() & Qt::KeypadModifier)) return Tcommand::none;
  const int key = event.keyCombination().toCombined();
  if (const Tcommand id = rowofkey(key); id != Tcommand::none) return id;
  // The keypad's own Enter, and its caret keys with NumLock off: the main keyboard's rows.
  const int modifiers = static_cast<int>(event.modifiers() & ~Qt::KeypadModifier);
  switch (event.key()) {
    case Qt::Key_Enter:
      return rowofkey(modifiers | Qt::Key_Return);
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return rowofkey(modifiers | event.key());
    default:
      return Tcommand::none;
  }
}

std::vector<int> menubarkeys() { return titlekeys(); }

Tcommand menubarkeycommand(const QKeyEvent& event) {
  const int key = event.keyCombination().toCombined();
  const std::vector<int>& keys = titlekeys();
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) return Tcommand::none;
  return rowofkey(key);
}
