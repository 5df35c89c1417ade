// The command dispatcher and the command enabler of the main window, as one table.
//
// Every menu item, accelerator, toolbar button and toolbar popup item produces a 16-bit command id. One row
// per id gives the menu it sits in, its text, its key, whether it takes an undo snapshot first, what it does
// and when it is available. The menus, the keys (QActions of the main frame) and the answers to the toolbar's
// enabling queries are all built from the table, so a command cannot be in a menu without a handler.
//
// A command whose work belongs to a part of the program that is not there yet keeps its row, with the reason
// it is unavailable; it is shown greyed and does nothing.
//
// menucommand runs a command in this order: nothing at all while the slide-show control bar is shown; the row's
// action (ids without a row go to the chart's own commands, chart/frame/commands.h); then the common tail, which
// marks the chart dirty and repaints the sky view (rows may skip it).
//
// User-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "chart/view/commandids.h"

class QMainWindow;
class QMenu;
class QAction;
struct Tcommandenable;

// Menus of the menu bar, left to right.
enum class Tmenu { none, file, debug, time, location, view, annotations, settings, script };

struct Tcommandrow {
  Tcommand id = Tcommand::none;
  Tmenu menu = Tmenu::none;  // none: no menu item (a key, a toolbar button or popup item only)
  const char* text = "";     // the menu item's text (UTF-8, '&' marks the mnemonic)
  int key = 0;               // Qt key combination of the accelerator, 0 none
  bool snapshot = false;     // an undo snapshot before the action
  bool notail = false;       // the action ends without the common tail
  std::function<void()> action;              // empty: the chart command of the same id
  std::function<void(Tcommandenable&)> enable;  // empty: enabled
  const char* unavailable = nullptr;         // why the command is greyed (a part not built yet)
};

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

// The table, in menu order.
const std::vector<Tcommandrow>& commandtable();
// The row of an id, or null.
const Tcommandrow* commandrow(Tcommand id);

// Runs a command (any id).
void menucommand(Tcommand id);
// Answers an enabling query for any id.
void menucommandenable(Tcommandenable& query);

// Registers the dispatcher and the enabler with the command sink (widgets/commands.h).
void installdispatcher();
// Builds the menus and the key actions of the main frame from the table. `settings` receives the settings
// menu (the frame adds its own items to it). The menus' items are refreshed when a menu opens.
void buildcommandmenus(QMainWindow* frame, QMenu*& file, QMenu*& settings);
// Sets the enabled and checked states of the table's actions (after a command, before a menu opens).
void refreshcommandactions();

// The commands still unavailable and why (one line each, for the README and the tests).
std::vector<std::string> unavailablecommands();
