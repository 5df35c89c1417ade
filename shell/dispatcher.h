// The command table of the main window: one constant row per command id.
//
// Every menu item, key, toolbar button, toolbar popup item and status-bar field produces a 16-bit command id,
// the number scripts, situation files and help topics keep. Its row gives the menu it sits in, its text, its
// key, whether an undo snapshot comes first, the function that carries it out and the rule that enables it,
// checks it or rewrites its text. The menus, the key actions, the toolbar's buttons and popups and the status
// bars' fields are all QActions made from the rows (buildcommandmenus, connecttoolbar, connectstatusbars);
// refreshcommandactions asks the rows' rules for every one of them, so a command shows the same state wherever
// it is offered. A command cannot be offered without its function. The rows are written menu by menu, each menu's
// in a file of its own (shell/menucommands.h).
//
// menucommand runs an id in this order: nothing at all while the slide-show control bar is shown; the developer
// editors and an annotation being placed see it first; the row's function; then the common tail, which marks
// the chart dirty and repaints the sky view (rows may skip it). The rows of the frame (printing, help, the
// frame's own items) run straight away. An id without a row only ends in the tail.
//
// The keys: the rows' keys become the actions' shortcuts; the keypad keys, which Qt's shortcut map on X11 does
// not tell from the main keyboard's, are matched against the same rows by keycommand, which the main frame calls
// for the keys that reach it.
//
// User-interface thread only.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "chart/view/commandids.h"

class QAction;
class QKeyEvent;
class QMainWindow;
class TDockableGadgetWindow2;
class TStatusBars;

// The state of a command now, as its rule gives it.
struct Tcommandenable {
  int id = 0;
  bool enabled = true;
  int check = -1;  // -1 no check state, 0 unchecked, 1 checked (a toolbar button Down)
  bool textset = false;
  std::string text;  // Windows-1252

  void enable(bool on) { enabled = on; }
  void setcheck(int state) { check = state; }
  void settext(const std::string& t) {
    text = t;
    textset = true;
  }
};

// Menus of the menu bar, left to right, and the settings menu's submenu "Visualizza...".
enum class Tmenu { none, file, debug, time, location, view, annotations, settings, settingsview, script, help };

// How a row runs.
enum Tcommandflag : unsigned {
  snapshotfirst = 1,  // an undo snapshot before the function
  notail = 2,         // the function ends without the common tail
  framecommand = 4,   // the frame's command (printing, help, the frame's items): runs straight away
};

struct Tcommandrow {
  Tcommand id = Tcommand::none;  // none: a separator of its menu
  Tmenu menu = Tmenu::none;      // none: no menu item (a key, a toolbar button or popup item only)
  const char* text = "";         // the menu item's text (UTF-8, '&' marks the mnemonic)
  int key = 0;                   // Qt key combination, 0 none
  unsigned flags = 0;            // Tcommandflag
  void (*run)() = nullptr;
  void (*rule)(Tcommandenable& query) = nullptr;  // null: always enabled, no check state
};

// The table, in menu order.
std::span<const Tcommandrow> commandtable();
// The row of an id, or null.
const Tcommandrow* commandrow(Tcommand id);

// Runs a command (any id), then refreshes the state of every action.
void menucommand(Tcommand id);
// The command that runs now (the innermost, while a window it opened asks something), or Tcommand::none: F1 in a
// window the command opened without a help topic of its own (a line to type, a file to choose, a box) opens the
// command's.
Tcommand runningcommand();
// The state of a command now (an id without a row: enabled, no check state).
Tcommandenable querycommand(Tcommand id);

// Builds the menus and the key actions of the main frame from the table.
void buildcommandmenus(QMainWindow* frame);
// The toolbar's buttons and their popup items, and the status bars' fields, take the actions of their ids.
void connecttoolbar(TDockableGadgetWindow2* toolbar);
void connectstatusbars(TStatusBars* bars);
// The action of an id: its menu item, its key, or the action of its toolbar button (null when none was made).
QAction* commandaction(Tcommand id);
// Sets the enabled and checked states and the texts of every action from the rows' rules.
void refreshcommandactions();
// The id of the row whose key the key event is (the keypad keys), or Tcommand::none. The keypad's Enter is the
// main keyboard's Return, and its keys that move the caret with NumLock off (the arrows, Insert, Delete, Home,
// End, PageUp, PageDown) are those of the main keyboard.
Tcommand keycommand(const QKeyEvent& event);
// The keys of the menu bar's titles (Alt and the letter after '&') as Qt key combinations, once the menus are
// built. A row's key among them (Alt+T, the animation step, and the "&Tempo" menu's letter) is the row's: the
// main frame gives it to menubarkeycommand before Qt's shortcut map, where the two would be ambiguous.
std::vector<int> menubarkeys();
// The id of the row whose key is the key event's and one of menubarkeys(), or Tcommand::none.
Tcommand menubarkeycommand(const QKeyEvent& event);

// Window modes: 0 the normal window; 1 full screen without menu, status bars and toolbar; 2 full screen
// keeping the bars. F11 cycles 0, 2, 1, 0; Ctrl+F11 hides or shows the pointer in full screen.
struct Twindowmodestate {
  int windowmode = 0;
  bool cursorhidden = false;
  bool barssaved = false;  // mode 1 hid the bars; the next return to mode 0 shows them as they were
  bool statusbars = true, toolbar = true;
  void reset() { *this = Twindowmodestate{}; }
};
extern Twindowmodestate windowmodestate;
void setfullscreen(int mode);
void setcursorhidden(bool hide);

// Nothing left to install: the commands call the windows and the window services directly.
void installdispatcher();
