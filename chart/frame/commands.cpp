// The chart's own commands and keys (see chart/frame/commands.h).
#include "chart/frame/commands.h"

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
#include "core/model/risings.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "sky/visibility.h"

Tchartcommandstate chartcommandstate;
Tchartcommandhooks chartcommandhooks;

namespace {

// UI texts (index = id - 40000).
constexpr int ui_unlock = 40081 - 40000;
constexpr int ui_attention = 40082 - 40000;
constexpr int ui_askconstellations = 40083 - 40000;
constexpr int ui_askconstellationscaption = 40084 - 40000;
constexpr int ui_askstars = 40087 - 40000;
constexpr int ui_askstarscaption = 40088 - 40000;
constexpr int ui_askdeepsky = 40091 - 40000;
constexpr int ui_askdeepskycaption = 40092 - 40000;
constexpr int ui_anticircumpolar = 40480 - 40000;
constexpr int ui_circumpolar = 40481 - 40000;
constexpr int ui_nohorizon = 40482 - 40000;

constexpr int magoffsetlimit = 500;  // 1/100 mag
constexpr std::int32_t unsetoffset = INT32_MIN;  // an offset a situation file left unset

bool askyes(int text, int caption) {
  return chartcommandhooks.askyes && chartcommandhooks.askyes(text, caption);
}
void snapshot() {
  if (chartcommandhooks.undosnapshot) chartcommandhooks.undosnapshot();
}
void dropsnapshot() {
  if (chartcommandhooks.undodrop) chartcommandhooks.undodrop();
}

// Asks to switch a hidden master on; true when the answer switched it on (the command then ends).
bool switchedon(std::int32_t& master, int text, int caption) {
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
  const int text = r == -1 ? ui_anticircumpolar : r == 1 ? ui_circumpolar : ui_nohorizon;
  if (chartcommandhooks.notice) chartcommandhooks.notice(text);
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
  return askyes(ui_unlock, ui_attention);
}

void unlockview() {
  if (pointing_mode != 3) return;
  pointing_mode = 0;
  if (chartcommandhooks.unlockobject)
    chartcommandhooks.unlockobject();
  else
    locked_object = Object{};
}

int skyviewcommand(int id) {
  if (chartcommandhooks.placementkey) id = chartcommandhooks.placementkey(id);
  bool dirty = true;
  const double h = chartview.hx, v = chartview.hy, k = keyfactor(), m = mirrorsign();
  switch (id) {
    case 1101: zoomby(10); break;
    case 1102: zoomby(-10); break;
    case 1161: zoomby(1); break;
    case 1162: zoomby(-1); break;
    case 1103: case 1104: case 1143: case 1144: {
      snapshot();
      if (switchedon(show_stars, ui_askstars, ui_askstarscaption)) break;
      stepoffset(star_mag_offset, id == 1103 ? 50 : id == 1104 ? -50 : id == 1143 ? 10 : -10);
      break;
    }
    case 1170: case 1171: case 1191: case 1192: {
      snapshot();
      if (!(show_deepsky && show_deepsky_symbols) && askyes(ui_askdeepsky, ui_askdeepskycaption)) {
        show_deepsky = 1;
        show_deepsky_symbols = 1;
        break;
      }
      stepoffset(deepsky_mag_offset, id == 1170 ? 50 : id == 1171 ? -50 : id == 1191 ? 10 : -10);
      break;
    }
    case 1113: case 1114: snapshot(); break;
    case 1115:
      if (chartcommandhooks.togglenightmode) chartcommandhooks.togglenightmode();
      dirty = false;
      break;
    case 1121: snapshot(); show_star_names = !show_star_names; break;
    case 1117: case 1118: {
      snapshot();
      std::int32_t& option = id == 1117 ? show_constellation_figures : show_constellation_bounds;
      if (switchedon(show_constellations, ui_askconstellations, ui_askconstellationscaption)) {
        option = 1;
        break;
      }
      option = !option;
      break;
    }
    case 1123: {
      snapshot();
      if (switchedon(show_constellations, ui_askconstellations, ui_askconstellationscaption)) {
        if (constellation_names == 0) constellation_names = 1;
        break;
      }
      constellation_names = (constellation_names + 1) % 4;
      break;
    }
    case 2019: case 2020: case 2176: case 2177: {
      if (!unlockfirst()) return 1;
      const double share = (id == 2019 || id == 2020) ? 0.1 : 0.01;
      tiltview((id == 2019 || id == 2176 ? 1.0 : -1.0) * share * k * v);
      break;
    }
    case 2021: case 2022: case 2178: case 2179: {
      if (!unlockfirst()) return 1;
      const double share = (id == 2021 || id == 2022) ? 0.1 : 0.01;
      panview((id == 2021 || id == 2178 ? 1.0 : -1.0) * share * m * k * h);
      break;
    }
    case 2141: snapshot(); rollview(0.05 * m); break;
    case 2142: snapshot(); rollview(-0.05 * m); break;
    case 2186: case 2187:
      if (!unlockfirst()) return 1;
      rollview((id == 2186 ? 0.01 : -0.01) * m);
      break;
    case 1133: snapshot(); currentjd += anim_step / 86400.0; break;
    case 1134: snapshot(); currentjd -= anim_step / 86400.0; break;
    case 1135: snapshot(); currentjd += anim_step / 864000.0; break;
    case 1136: snapshot(); currentjd -= anim_step / 864000.0; break;
    case 1183: snapshot(); currentjd += 1.0 / 24.0; break;
    case 1182: snapshot(); currentjd -= 1.0 / 24.0; break;
    case 1181: snapshot(); currentjd += 1.0; break;
    case 1180: snapshot(); currentjd -= 1.0; break;
    case 2085:
      snapshot();
      if (anim_step < 0) timestepdown(); else timestepup();
      dirty = false;
      break;
    case 2025:
      snapshot();
      if (anim_step < 0) timestepup(); else timestepdown();
      dirty = false;
      break;
    case 2026: snapshot(); timestepnegate(); dirty = false; break;
    case 2084:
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
    case 2040: jump(0); dirty = false; break;
    case 2041: jump(1); dirty = false; break;
    case 2042: jump(2); dirty = false; break;
    case 1185:
      snapshot();
      if (chartcommandhooks.loaddefaultsituation) chartcommandhooks.loaddefaultsituation();
      break;
    case 1145: case 1146:
      if (chartcommandhooks.other) chartcommandhooks.other(id);
      dirty = false;
      break;
    case 1109:
      painterstate.image_registration_mode = 1;
      painterstate.outline_editor_mode = 0;
      dirty = false;
      break;
    case 1110:
      painterstate.outline_editor_mode = 1;
      outline_edit_used = 1;
      painterstate.image_registration_mode = 0;
      dirty = false;
      break;
    case 1201: snapshot(); [[fallthrough]];
    case 1202: case 1203: case 1204: case 1205: case 1206: case 1207: case 2804:
      if (chartcommandhooks.openwindow) chartcommandhooks.openwindow(id);
      break;
    default: dirty = false; break;
  }
  if (dirty) view_dirty = 1;
  return 1;
}
