// The chart's own commands and keys (see chart/frame/commands.h).
#include "chart/frame/commands.h"

#include "chart/view/commandids.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "chart/frame/painter.h"
#include "chart/view/camera.h"
#include "chart/view/clock.h"
#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/risings.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "sky/visibility.h"

Tchartcommandstate chartcommandstate;
Tchartcommandhooks chartcommandhooks;

namespace {

// UI texts (index = id - 40000).

constexpr int magoffsetlimit = 500;  // 1/100 mag
constexpr std::int32_t unsetoffset = INT32_MIN;  // an offset a situation file left unset

bool askyes(Tuitext text, Tuitext caption) {
  return chartcommandhooks.askyes && chartcommandhooks.askyes(text.index, caption.index);
}
void snapshot() {
  if (chartcommandhooks.undosnapshot) chartcommandhooks.undosnapshot();
}
void dropsnapshot() {
  if (chartcommandhooks.undodrop) chartcommandhooks.undodrop();
}

// Asks to switch a hidden master on; true when the answer switched it on (the command then ends).
bool switchedon(std::int32_t& master, Tuitext text, Tuitext caption) {
  if (master) return false;
  if (!askyes(text, caption)) return false;
  master = 1;
  return true;
}

void stepoffset(std::int32_t& offset, int delta) {
  if (offset == unsetoffset) offset = 0;
  offset = std::clamp(offset + delta, -magoffsetlimit, magoffsetlimit);
}

void zoomby(int delta) {
  snapshot();
  setzoomstep(std::clamp(zoomstep + delta, 0, zoommaxstep));
}

double keyfactor() { return arrow_key_speed == 0 ? 1.0 : arrow_key_speed == 1 ? 4.0 : 10.0; }
double mirrorsign() { return (mirror_view & 1) ? -1.0 : 1.0; }

// The keys that turn the view ask first whether a locked view may be moved.
bool unlockfirst() {
  if (!confirmunlockview()) return false;
  snapshot();
  unlockview();
  return true;
}

void jump(int kind) {
  snapshot();
  const int r = jumptoevent(kind);
  if (r == 0) {
    view_dirty = 1;
    return;
  }
  const Tuitext text = r == -1 ? ui::anticircumpolar : r == 1 ? ui::circumpolar : ui::nohorizon;
  if (chartcommandhooks.notice) chartcommandhooks.notice(text.index);
  dropsnapshot();
}

void settimestep(const char* text) {
  anim_step_text = text;
  anim_step = static_cast<double>(parsetimespan(text));
}

}  // namespace

void timestepup() { settimestep(timespanstepup(anim_step_text.c_str(), true)); }
void timestepdown() { settimestep(timespanstepdown(anim_step_text.c_str(), true)); }
void timestepnegate() {
  std::string t = anim_step_text;
  const std::size_t first = t.find_first_not_of(' ');
  if (first != std::string::npos && t[first] == '-')
    t.erase(first, 1);
  else if (anim_step != 0)
    t.insert(first == std::string::npos ? 0 : first, "-");
  anim_step_text = t;
  anim_step = -anim_step;
}

bool confirmunlockview() {
  if (pointing_mode != 3) return true;
  return askyes(ui::unlockquestion, ui::unlockcaption);
}

void unlockview() {
  if (pointing_mode != 3) return;
  pointing_mode = 0;
  if (chartcommandhooks.unlockobject)
    chartcommandhooks.unlockobject();
  else
    locked_object = Object{};
}

int skyviewcommand(Tcommand id) {
  if (chartcommandhooks.placementkey) id = chartcommandhooks.placementkey(id);
  bool dirty = true;
  const double h = chartview.hx, v = chartview.hy, k = keyfactor(), m = mirrorsign();
  switch (id) {
    case Tcommand::keyz: zoomby(10); break;
    case Tcommand::keyshiftz: zoomby(-10); break;
    case Tcommand::keyctrlz: zoomby(1); break;
    case Tcommand::keyctrlshiftz: zoomby(-1); break;
    case Tcommand::keys: case Tcommand::keyshifts: case Tcommand::keyctrls: case Tcommand::keyctrlshifts: {
      snapshot();
      if (switchedon(show_stars, ui::askstars, ui::askstarscaption)) break;
      stepoffset(star_mag_offset,
                 id == Tcommand::keys ? 50 : id == Tcommand::keyshifts ? -50 : id == Tcommand::keyctrls ? 10 : -10);
      break;
    }
    case Tcommand::keyo: case Tcommand::keyshifto: case Tcommand::keyctrlo: case Tcommand::keyctrlshifto: {
      snapshot();
      if (!(show_deepsky && show_deepsky_symbols) && askyes(ui::askdeepskysymbols, ui::askdeepskysymbolscaption)) {
        show_deepsky = 1;
        show_deepsky_symbols = 1;
        break;
      }
      stepoffset(deepsky_mag_offset,
                 id == Tcommand::keyo ? 50 : id == Tcommand::keyshifto ? -50 : id == Tcommand::keyctrlo ? 10 : -10);
      break;
    }
    case Tcommand::keyb: case Tcommand::keyshiftb: snapshot(); break;
    case Tcommand::keyv:
      if (chartcommandhooks.togglenightmode) chartcommandhooks.togglenightmode();
      dirty = false;
      break;
    case Tcommand::keyn: snapshot(); show_star_names = !show_star_names; break;
    case Tcommand::keyc: case Tcommand::keyshiftc: {
      snapshot();
      std::int32_t& option = id == Tcommand::keyc ? show_constellation_figures : show_constellation_bounds;
      if (switchedon(show_constellations, ui::askconstellations, ui::askconstellationscaption)) {
        option = 1;
        break;
      }
      option = !option;
      break;
    }
    case Tcommand::keym: {
      snapshot();
      if (switchedon(show_constellations, ui::askconstellations, ui::askconstellationscaption)) {
        if (constellation_names == 0) constellation_names = 1;
        break;
      }
      constellation_names = (constellation_names + 1) % 4;
      break;
    }
    case Tcommand::keyup: case Tcommand::keydown: case Tcommand::keyctrlup: case Tcommand::keyctrldown: {
      if (!unlockfirst()) return 1;
      const double share = (id == Tcommand::keyup || id == Tcommand::keydown) ? 0.1 : 0.01;
      tiltview((id == Tcommand::keyup || id == Tcommand::keyctrlup ? 1.0 : -1.0) * share * k * v);
      break;
    }
    case Tcommand::keyleft: case Tcommand::keyright: case Tcommand::keyctrlleft: case Tcommand::keyctrlright: {
      if (!unlockfirst()) return 1;
      const double share = (id == Tcommand::keyleft || id == Tcommand::keyright) ? 0.1 : 0.01;
      panview((id == Tcommand::keyleft || id == Tcommand::keyctrlleft ? 1.0 : -1.0) * share * m * k * h);
      break;
    }
    case Tcommand::keyinsert: snapshot(); rollview(0.05 * m); break;
    case Tcommand::keydelete: snapshot(); rollview(-0.05 * m); break;
    case Tcommand::keyctrlinsert: case Tcommand::keyctrldelete:
      if (!unlockfirst()) return 1;
      rollview((id == Tcommand::keyctrlinsert ? 0.01 : -0.01) * m);
      break;
    case Tcommand::keyt: snapshot(); currentjd += anim_step / 86400.0; break;
    case Tcommand::keyshiftt: snapshot(); currentjd -= anim_step / 86400.0; break;
    case Tcommand::keyctrlt: snapshot(); currentjd += anim_step / 864000.0; break;
    case Tcommand::keyctrlshiftt: snapshot(); currentjd -= anim_step / 864000.0; break;
    case Tcommand::keypadplus: snapshot(); currentjd += 1.0 / 24.0; break;
    case Tcommand::keypadminus: snapshot(); currentjd -= 1.0 / 24.0; break;
    case Tcommand::keypadmultiply: snapshot(); currentjd += 1.0; break;
    case Tcommand::keypaddivide: snapshot(); currentjd -= 1.0; break;
    case Tcommand::animationfaster:
      snapshot();
      if (anim_step < 0) timestepdown(); else timestepup();
      dirty = false;
      break;
    case Tcommand::animationslower:
      snapshot();
      if (anim_step < 0) timestepup(); else timestepdown();
      dirty = false;
      break;
    case Tcommand::animationreverse: snapshot(); timestepnegate(); dirty = false; break;
    case Tcommand::animation:
      if (animating) {
        animating = 0;
        flight_active = 0;
        simulationclock.slide.running = false;
        simulationclock.slide.moveview = false;
        slide_interpolating = 0;
      } else {
        snapshot();
        animating = 1;
      }
      break;
    case Tcommand::jumptorising: jump(0); dirty = false; break;
    case Tcommand::jumptotransit: jump(1); dirty = false; break;
    case Tcommand::jumptosetting: jump(2); dirty = false; break;
    case Tcommand::loaddefaultsituation:
      snapshot();
      if (chartcommandhooks.loaddefaultsituation) chartcommandhooks.loaddefaultsituation();
      break;
    case Tcommand::quicktga: case Tcommand::reloadcorrections:
      if (chartcommandhooks.other) chartcommandhooks.other(id);
      dirty = false;
      break;
    case Tcommand::editpictures:
      painterstate.image_registration_mode = 1;
      painterstate.outline_editor_mode = 0;
      dirty = false;
      break;
    case Tcommand::editoutlines:
      painterstate.outline_editor_mode = 1;
      outline_edit_used = 1;
      painterstate.image_registration_mode = 0;
      dirty = false;
      break;
    case Tcommand::centresaturn: snapshot(); [[fallthrough]];
    case Tcommand::darknessgraph: case Tcommand::lunarcalendar: case Tcommand::altitudes:
    case Tcommand::innerplanets: case Tcommand::visibilitymap: case Tcommand::supernovacharts: case Tcommand::legend:
      if (chartcommandhooks.openwindow) chartcommandhooks.openwindow(id);
      break;
    default: dirty = false; break;
  }
  if (dirty) view_dirty = 1;
  return 1;
}
