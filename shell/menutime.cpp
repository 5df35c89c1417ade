// The rows of the menu "Tempo", with the keys that move the time (see shell/menucommands.h).
#include "shell/menucommands.h"

#include <cstdio>
#include <string>

#include "chart/frame/commands.h"
#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "core/model/risings.h"
#include "core/model/skymodel.h"
#include "settings/windows/settingswindows.h"
#include "shell/undo.h"
#include "widgets/windowservices.h"

namespace {

using namespace menurows;

// The animation's texts with its step (and the step's unit: per second or per step).
std::string speedtext(Tuitext text, const char* step) {
  char out[300];
  const char* unit = uistring(anim_mode ? ui::persecond : ui::perstep);
  std::snprintf(out, sizeof out, uistring(text), step, unit);
  return out;
}
std::string steptext(Tuitext text) {
  char out[300];
  std::snprintf(out, sizeof out, uistring(text), anim_step_text.c_str());
  return out;
}

// A: stops the animation, or starts it after an undo snapshot.
void animationkey() {
  if (animating) {
    stopanimation();
  } else {
    undosnapshot();
    startanimation();
  }
}

// The animation's item: its text says what it does, with the step per second or per frame when the animation does
// not follow the clock.
void animationrule(Tcommandenable& q) {
  if (anim_use_clock)
    q.settext(uistring(animating ? ui::stopanimation : ui::startanimation));
  else
    q.settext(speedtext(animating ? ui::stopanimationat : ui::startanimationat, anim_step_text.c_str()));
}

// The faster and slower animation keys: their texts name the step they lead to; greyed while the animation follows
// the clock.
template <bool faster>
void animationspeedrule(Tcommandenable& q) {
  const char* t = anim_step_text.c_str();
  const bool up = faster == (anim_step >= 0);
  q.settext(speedtext(faster ? ui::animationfaster : ui::animationslower,
                      up ? timespanstepup(t, true) : timespanstepdown(t, true)));
  q.enable(!anim_use_clock);
}

// The jumps to rising, transit and setting of what the view is centred on; when there is none, the reason is
// shown and the snapshot forgotten.
void jump(int kind) {
  undosnapshot();
  const int r = jumptoevent(kind);
  if (r == 0) return;
  const Tuitext text = r == -1 ? ui::anticircumpolar : r == 1 ? ui::circumpolar : ui::nohorizon;
  shownotice(uistring(text));
  undodrop();
}

constexpr Tcommandrow rows[] = {
    item(C::settime, M::time, "&Varia data e ora...", Qt::Key_D, [] { dialogwithsnapshot(runtimedialog); }),
    item(C::jumptorising, M::time, "&Sorgere", 0, [] { jump(0); }, risingrule),
    item(C::jumptotransit, M::time, "&Culminare", 0, [] { jump(1); }, risingrule),
    item(C::jumptosetting, M::time, "&Tramontare", 0, [] { jump(2); }, risingrule),
    item(C::animationsettings, M::time, "&Imposta animazione...", shift | Qt::Key_A,
         [] { dialogwithsnapshot(runanimationdialog); }),
    item(C::animation, M::time, "&Avvia/ferma animazione", Qt::Key_A, animationkey, animationrule),
    hidden(C::animationfaster, ctrl | keypad | Qt::Key_Plus, animationfaster, animationspeedrule<true>, snap),
    hidden(C::animationslower, ctrl | keypad | Qt::Key_Minus, animationslower, animationspeedrule<false>, snap),
    hidden(C::animationreverse, ctrl | Qt::Key_I, timestepnegate, nullptr, snap),
    hidden(C::stepforward, 0, [] { steptime(1); }, [](Tcommandenable& q) { q.settext(steptext(ui::forwardby)); },
           snap),
    hidden(C::stepback, 0, [] { steptime(-1); }, [](Tcommandenable& q) { q.settext(steptext(ui::backby)); }, snap),
    hidden(C::timestep, 0, [] { steptime(1); }, nullptr, snap),
    hidden(C::animationstepforward, alt | Qt::Key_T, [] { steptime(1); }, nullptr, snap),
    hidden(C::animationstepback, alt | shift | Qt::Key_T, [] { steptime(-1); }, nullptr, snap),
    hidden(C::keyt, Qt::Key_T, [] { steptime(1); }, nullptr, snap),
    hidden(C::keyshiftt, shift | Qt::Key_T, [] { steptime(-1); }, nullptr, snap),
    hidden(C::keyctrlt, ctrl | Qt::Key_T, [] { steptime(0.1); }, nullptr, snap),
    hidden(C::keyctrlshiftt, ctrl | shift | Qt::Key_T, [] { steptime(-0.1); }, nullptr, snap),
    hidden(C::keypadplus, keypad | Qt::Key_Plus, [] { movetime(1.0 / 24.0); }, nullptr, snap),
    hidden(C::keypadminus, keypad | Qt::Key_Minus, [] { movetime(-1.0 / 24.0); }, nullptr, snap),
    hidden(C::keypadmultiply, keypad | Qt::Key_Asterisk, [] { movetime(1.0); }, nullptr, snap),
    hidden(C::keypaddivide, keypad | Qt::Key_Slash, [] { movetime(-1.0); }, nullptr, snap),
};

}  // namespace

std::span<const Tcommandrow> timemenurows() { return rows; }
