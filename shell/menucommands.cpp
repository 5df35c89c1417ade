// The helpers that more than one menu's rows use (see shell/menucommands.h).
#include "shell/menucommands.h"

#include "chart/frame/commands.h"
#include "chart/view/display.h"
#include "core/solarsystem/observer.h"
#include "shell/preferences.h"
#include "shell/skyview.h"
#include "shell/undo.h"
#include "sky/sectors.h"
#include "telescope/control.h"
#include "telescope/windows/panel.h"
#include "widgets/windowservices.h"

namespace menurows {

bool yes(Tuitext text, Tuitext caption) {
  return ask(uistring(text), uistring(caption), Tbuttons::yesno) == Tanswer::yes;
}

void dialogwithsnapshot(int (*run)(QWidget*)) {
  undosnapshot();
  if (run(skyview) != 1) undodrop();
}

bool switchedon(std::int32_t& master, Tuitext text, Tuitext caption) {
  if (master) return false;
  if (!yes(text, caption)) return false;
  master = 1;
  return true;
}

void starkey(int delta) {
  if (switchedon(show_stars, ui::askstars, ui::askstarscaption)) return;
  stepstarlimit(delta);
}

void deepskykey(int delta) {
  if (!(show_deepsky && show_deepsky_symbols) && yes(ui::askdeepskysymbols, ui::askdeepskysymbolscaption)) {
    show_deepsky = 1;
    show_deepsky_symbols = 1;
    return;
  }
  stepdeepskylimit(delta);
}

void risingrule(Tcommandenable& q) { q.enable(!observer_at_centre && !observer_absolute); }

void telescopewindowsready() {
  static bool done = false;
  if (done) return;
  done = true;
  Tpreferences& p = preferences;
  telescopepreferences = {&p.closeinfo,         &p.defaultcom,     &p.lasttelescope,      &p.lasteyepiece,
                               &p.lastsensor,        &p.lasttelescopefocal, &p.lastsensorfldx, &p.lastsensorfldy,
                               &p.lasteyefl,         &p.lasteyefld,     &p.lastfieldfocustype, &p.lastfieldrelative};
  installtelescopewindows();
}

}  // namespace menurows
