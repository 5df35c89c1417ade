// The chart's own keys and commands (see chart/frame/commands.h).
#include "chart/frame/commands.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "chart/frame/painter.h"
#include "chart/view/camera.h"
#include "chart/view/clock.h"
#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"

Tchartcommandstate chartcommandstate;

namespace {

constexpr int magoffsetlimit = 500;  // 1/100 mag
constexpr std::int32_t unsetoffset = INT32_MIN;  // an offset a situation file left unset

void stepoffset(std::int32_t& offset, int delta) {
  if (offset == unsetoffset) offset = 0;
  offset = std::clamp(offset + delta, -magoffsetlimit, magoffsetlimit);
}

double keyfactor() { return arrow_key_speed == 0 ? 1.0 : arrow_key_speed == 1 ? 4.0 : 10.0; }
double mirrorsign() { return (mirror_view & 1) ? -1.0 : 1.0; }

void settimestep(const char* text) {
  anim_step_text = text;
  anim_step = static_cast<double>(parsetimespan(text));
}

}  // namespace

void zoomby(int delta) { setzoomstep(std::clamp(zoomstep + delta, 0, zoommaxstep)); }

void stepstarlimit(int delta) { stepoffset(star_mag_offset, delta); }
void stepdeepskylimit(int delta) { stepoffset(deepsky_mag_offset, delta); }

void tiltbykey(double share) { tiltview(share * keyfactor() * chartview.hy); }
void panbykey(double share) { panview(share * mirrorsign() * keyfactor() * chartview.hx); }
void rollbykey(double angle) { rollview(angle * mirrorsign()); }

void steptime(double share) { currentjd += share * anim_step / 86400.0; }
void movetime(double days) { currentjd += days; }

void timestepup() { settimestep(timespanstepup(anim_step_text.c_str(), true)); }
void timestepdown() { settimestep(timespanstepdown(anim_step_text.c_str(), true)); }

void timestepnegate() {
  std::string t = anim_step_text;
  if (const std::size_t minus = t.find('-'); minus != std::string::npos) {
    t.erase(minus, 1);
  } else if (anim_step != 0) {
    // The sign goes where the number starts: a '+' there becomes '-', before anything else a '-' is put.
    const std::size_t at = t.find_first_of("0123456789.+");
    if (at != std::string::npos && t[at] == '+')
      t[at] = '-';
    else
      t.insert(at == std::string::npos ? t.size() : at, "-");
  }
  anim_step_text = t;
  anim_step = static_cast<double>(parsetimespan(t.c_str()));
}

void animationfaster() {
  if (anim_step < 0)
    timestepdown();
  else
    timestepup();
}

void animationslower() {
  if (anim_step < 0)
    timestepup();
  else
    timestepdown();
}

void startanimation() { animating = 1; }

void stopanimation() {
  animating = 0;
  flight_active = 0;
  simulationclock.slide.running = false;
  simulationclock.slide.moveview = false;
  slide_interpolating = 0;
}

void startpictureeditor() {
  painterstate.image_registration_mode = 1;
  painterstate.outline_editor_mode = 0;
}

void startoutlineeditor() {
  painterstate.outline_editor_mode = 1;
  outline_edit_used = 1;
  painterstate.image_registration_mode = 0;
}
