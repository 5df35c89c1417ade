// The rows of the command table (shell/dispatcher.h), menu by menu, and what the menus' files share to write them.
//
// Each file shell/menu*.cpp holds the rows of one menu of the menu bar in menu order, with the keys, toolbar
// buttons and popup items that belong with it; each row names the function that carries the command out and the
// rule that greys, ticks or words it. commandtable() joins the parts in the order declared below: the order the
// menus' items are added in and the rows are looked up in.
//
// User-interface thread only.
#pragma once

#include <Qt>

#include <cstdint>
#include <span>

#include "core/base/uistrings.h"
#include "shell/dispatcher.h"

class QWidget;

// The parts of the table, in its order.
std::span<const Tcommandrow> filemenurows();         // "File"; the quick situations and undo
std::span<const Tcommandrow> timemenurows();         // "Tempo"; the time and animation keys
std::span<const Tcommandrow> locationmenurows();     // "Località"; the horizon editor of "Impostazioni"
std::span<const Tcommandrow> viewmenurows();         // "Vista"; the chart's keys, the orientation
std::span<const Tcommandrow> annotationsmenurows();  // "Annotazioni"
std::span<const Tcommandrow> settingsmenurows();     // "Impostazioni" and its submenu "Visualizza..."
std::span<const Tcommandrow> switchesrows();         // the display switches (toolbar buttons and their popups)
std::span<const Tcommandrow> scriptmenurows();       // "Script"; the slide show's keys, the window modes
std::span<const Tcommandrow> developermenurows();    // "Debug"
std::span<const Tcommandrow> helpmenurows();         // "?"

// What the rows are written with.
namespace menurows {

using C = Tcommand;
using M = Tmenu;
constexpr int shift = Qt::SHIFT;
constexpr int ctrl = Qt::CTRL;
constexpr int alt = Qt::ALT;
constexpr int keypad = Qt::KeypadModifier;
constexpr unsigned snap = snapshotfirst;
constexpr unsigned frame = framecommand;

// A menu item (with its key, 0 none).
constexpr Tcommandrow item(C id, M menu, const char* text, int key, void (*run)(),
                           void (*rule)(Tcommandenable&) = nullptr, unsigned flags = 0) {
  return {id, menu, text, key, flags, run, rule};
}
// A command without a menu item: a key, a toolbar button or a popup item.
constexpr Tcommandrow hidden(C id, int key, void (*run)(), void (*rule)(Tcommandenable&) = nullptr,
                             unsigned flags = 0) {
  return {id, M::none, "", key, flags, run, rule};
}
constexpr Tcommandrow separator(M menu) { return {C::none, menu, "", 0, 0, nullptr, nullptr}; }

inline void toggle(std::int32_t& x) { x = !x; }
inline void togglebit(std::int32_t& x, int bit) { x ^= bit; }
inline void checkif(Tcommandenable& q, bool on) { q.setcheck(on ? 1 : 0); }

// The helpers of more than one menu (shell/menucommands.cpp).

// A question with Yes and No: true for Yes.
bool yes(Tuitext text, Tuitext caption);
// A settings dialog with an undo snapshot before it, dropped again when the dialog does not end with OK.
void dialogwithsnapshot(int (*run)(QWidget*));
// Asks to switch a hidden master on; true when the answer switched it on (the key then ends).
bool switchedon(std::int32_t& master, Tuitext text, Tuitext caption);
// S, O and their Shift and Ctrl forms, and the toolbar popup's items of the same steps: with the stars (the
// deep-sky symbols) hidden, first the question whether to show them; Yes shows them and ends the key.
void starkey(int delta);
void deepskykey(int delta);
// The rule of the commands that need a horizon: enabled for an observer on a body's surface.
void risingrule(Tcommandenable& q);
// The preferences the telescope windows keep: the program's. Set at the first telescope command.
void telescopewindowsready();

}  // namespace menurows
