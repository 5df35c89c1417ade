// The simulation clock (see chart/view/clock.h).
#include "chart/view/clock.h"

#include <cmath>

#include "chart/view/camera.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/calendar.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "platform/platform.h"

Tsimulationclock simulationclock;

namespace {

constexpr double daysperms = 1.1574074074074074e-08;  // one millisecond in days
constexpr double minimumwait_s = 0.01;

}  // namespace

double easeprogress(double t) { return t * t * (3.0 - 2.0 * t); }

double tickprogress(std::int64_t now, std::int64_t start, std::int64_t end) {
  if (now <= start) return 0.0;
  if (now >= end) return 1.0;
  return static_cast<double>(now - start) / static_cast<double>(end - start);
}

bool simulationclockstep() { return simulationclock.step(platform::monotonicms()); }

void Tsimulationclock::reset() {
  if (state.timerpending && window) window->killtimer();
  state = Tpacingstate{};
  siteflight = Tsiteflight{};
  slide = Tslideclock{};
}

void Tsimulationclock::killpacingtimer() {
  if (!state.timerpending) return;
  if (window) window->killtimer();
  state.timerpending = false;
}

void Tsimulationclock::timerfired() { killpacingtimer(); }

bool Tsimulationclock::step(std::int64_t tick) {
  Tpacingstate& s = state;
  // 1. Timer upkeep.
  if (!animating && s.timerpending) killpacingtimer();
  if (anim_wait != s.lastanimwait && s.timerpending) {
    killpacingtimer();
    s.lastanimwait = anim_wait;
  }
  s.slideinterpolating = false;
  // 2. Time stands still.
  if (!animating) {
    s.clockrestart = true;
    return true;
  }
  // 3. The tick of this frame.
  std::int64_t now = 0;
  if (film.recording) {
    if (s.clockrestart) {
      now = slide.starttick;
      s.lastticks = now;
      s.aviclock = static_cast<double>(now);
    } else {
      const int rate = film.framerate < 1 ? 1 : film.framerate;
      s.aviclock += 1000.0 / rate;
      now = static_cast<std::int64_t>(std::floor(s.aviclock + 0.5));
    }
  } else {
    now = tick;
  }
  // 4. Time motion.
  if (anim_mode != 0 || flight_active) {
    // 4.1 Continuous.
    if (!s.clockrestart) currentjd += static_cast<double>(now - s.lastticks) * anim_step * daysperms;
    s.lastticks = now;
    s.clockrestart = false;
  } else if (s.clockrestart) {
    // 4.2 The first fixed step comes at once.
    currentjd += anim_step / 86400.0;
    s.lastticks = now;
    s.clockrestart = false;
  } else {
    // 4.3 Later fixed steps, one per wait.
    double d = static_cast<double>(now - s.lastticks);
    if (anim_wait < minimumwait_s) anim_wait = minimumwait_s;
    const double w = anim_wait * 1000.0;
    const double wait = d < w ? std::trunc(w - d) : 0.0;
    // A film draws every frame of its own time: the wait is counted in its frames, never on a timer.
    if (wait >= 1.0 && !s.timerpending && !star_twinkling && !film.recording) {
      const auto ms = static_cast<std::int64_t>(wait);
      if (window && window->starttimer(ms)) {
        s.timerpending = true;
        s.lastanimwait = anim_wait;
        view_dirty = 0;
        return false;
      }
      // No timer: the frame is drawn and the next one computes the wait again.
    }
    while (d >= w) {
      currentjd += anim_step / 86400.0;
      d = std::trunc(d - w);
      s.lastticks = static_cast<std::int64_t>(std::trunc(static_cast<double>(s.lastticks) + w));
    }
    s.clockrestart = false;
  }
  // 4.4 Following the computer's clock.
  if (anim_use_clock) {
    getutcnow(currentutc);
    utctott(currenttt, currentutc);
    currentjd = datetojd(currenttt);
  }
  // 5. The animated change of site: the time stands still while the observer moves.
  if (flight_active) {
    const double t = tickprogress(now, siteflight.starttick, siteflight.endtick);
    s.interpolation_t = (t <= 0.0 || t >= 1.0) ? t : easeprogress(easeprogress(t));
    interp_fraction = s.interpolation_t;
    currentjd = siteflight.jd;
  }
  // 6. The slide interpolation of a slide show.
  if (slide.running) {
    if (slide.moveview) {
      s.slideinterpolating = true;
      double t = tickprogress(now, slide.starttick, slide.endtick);
      if (slide.eased && t > 0.0 && t < 1.0) t = easeprogress(t);
      s.interpolation_t = t;
      interp_fraction = t;
      currentjd = slide.startjd + (slide.endjd - slide.startjd) * t;
      setzoomfraction(slide.startzoom + (slide.endzoom - slide.startzoom) * t);
    }
    if (now >= slide.endtick) {
      animating = 0;
      slide.running = false;
      slide.moveview = false;
      s.clockrestart = true;
      s.slideinterpolating = false;
      if (window) window->interpolationended();
      if (animating) {
        // The player started the next interpolation in the same frame.
        s.lastticks = slide.starttick;
        s.aviclock = static_cast<double>(slide.starttick);
        s.clockrestart = false;
      }
    }
  }
  return true;
}
