// The rows of the menu "Script", with the slide show's keys and the window modes (see shell/menucommands.h).
#include "shell/menucommands.h"

#include "annotations/script.h"
#include "chart/view/framestate.h"
#include "shell/lockpopups.h"
#include "shell/scriptcommands.h"
#include "shell/skyview.h"

namespace {

using namespace menurows;

// The script commands' rules: every script command but the new, open and save ones needs a script with at least one
// action; running the script needs the script editor closed as well.
void hasscript(Tcommandenable& q) { q.enable(scriptactioncount() > 0); }
void canrunscript(Tcommandenable& q) { q.enable(scriptactioncount() > 0 && !scripteditoropen()); }
void fromsliderule(Tcommandenable& q) {
  canrunscript(q);
  q.settext(uistring(scriptstate.running ? ui::jumptoslide : ui::runfromslide));
}

// "Esegui script...": its text says whether it runs or stops the script, ticked while one runs.
void runscriptrule(Tcommandenable& q) {
  canrunscript(q);
  q.settext(uistring(scriptstate.running ? ui::stopscript : ui::runscript));
  checkif(q, scriptstate.running);
}

// Esc: closes an open lock or track choice, or stops a running script (which ends the command); otherwise it
// only repaints.
void escapekey() {
  if (pickmode == 0 && scriptstate.running) {
    scriptescape();
    return;
  }
  if (pickmode != 0) closepickpopup();
  view_dirty = 1;
  invalidateview();
}

// F11: the window modes in the order 0, 2, 1, 0.
void nextwindowmode() {
  const int mode = windowmodestate.windowmode - 1;
  setfullscreen(mode < 0 ? 2 : mode);
}

// Ctrl+F11: the mouse pointer hidden or shown in full screen.
void hidepointer() {
  if (windowmodestate.windowmode != 0) setcursorhidden(!windowmodestate.cursorhidden);
}

constexpr Tcommandrow rows[] = {
    // Every script command but the new, open and save ones needs a script with at least one action.
    // Running the script needs the script editor closed as well.
    item(C::newscript, M::script, "Crea &nuovo script...", 0, [] { newscriptcommand(skyview); }),
    item(C::openscript, M::script, "&Apri script...", 0, [] { openscriptcommand(skyview); }),
    item(C::savescript, M::script, "&Salva script...", 0, [] { savescriptcommand(skyview); }, hasscript),
    item(C::editscript, M::script, "&Modifica script...", 0, [] { editscript(skyview); }, hasscript),
    item(C::runscript, M::script, "&Esegui script...", 0, runscriptcommand, runscriptrule),
    item(C::runfromslidemenu, M::script, "Esegui dalla &diapositiva...", 0, [] { runfromslide(false); },
         fromsliderule),
    hidden(C::script, 0, scriptbuttoncommand, canrunscript),
    hidden(C::runfromslide, 0, [] { runfromslide(true); }, fromsliderule),
    hidden(C::keypageup, Qt::Key_PageUp, scriptpageup),
    hidden(C::keypagedown, Qt::Key_PageDown, scriptpagedown),
    // The keys of the placements (a frame turns by a degree with Ctrl; Esc ends a placement, a lock or track
    // choice, an editor, a slide show): menucommand offers them to the placements first.
    hidden(C::keyctrlpageup, ctrl | Qt::Key_PageUp, [] {}),
    hidden(C::keyctrlpagedown, ctrl | Qt::Key_PageDown, [] {}),
    hidden(C::keyescape, Qt::Key_Escape, escapekey, nullptr, notail),
    hidden(C::scriptnext, 0, scriptescape),
    hidden(C::fullscreen, Qt::Key_F11, nextwindowmode),
    hidden(C::hidepointer, ctrl | Qt::Key_F11, hidepointer),
};

}  // namespace

std::span<const Tcommandrow> scriptmenurows() { return rows; }
