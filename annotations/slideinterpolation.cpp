// The slide interpolation (see annotations/slideinterpolation.h).
#include "annotations/slideinterpolation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "annotations/callouts.h"
#include "annotations/script.h"
#include "annotations/scripthost.h"
#include "annotations/scriptplayer.h"
#include "chart/view/camera.h"
#include "chart/view/clock.h"
#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "core/base/timescales.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"

Tinterpolationchoice interpolationchoice;

namespace {

constexpr const char* scratchfile = "temp.sit";

T3dvector column(const T3x3matrix& m, int j) { return {m.m[j], m.m[3 + j], m.m[6 + j]}; }

// The pointing mode that keeps the view upright in the frame of an orientation mode.
int pointingfororientation(int orientation) {
  switch (orientation) {
    case 1: return 2;  // horizon up: fixed altitude and azimuth
    case 4: return 1;  // equator of date up: fixed in the equator of date
    default: return 0;
  }
}

Tslidesnapshot snapshotof(const Tslidestate& s, const T3x3matrix& view) {
  Tslidesnapshot out;
  out.framemode = s.pointingmode;
  out.observerbody = s.observerbody;
  out.camera = s.camera;
  out.latitude = s.latitude;
  out.longitude = s.longitude;
  out.height = s.height;
  out.view = view;
  return out;
}

}  // namespace

Tslidestate captureslidestate() {
  Tslidestate s;
  s.jd = currentjd;
  s.zoomstep = zoomstep;
  s.pointingmode = pointing_mode;
  s.orientationmode = orientation_mode;
  s.observerbody = observer_body;
  s.camera = skycamera.position;
  s.latitude = observer_latitude;
  s.longitude = observer_longitude;
  s.height = observer_height;
  return s;
}

Tslideturn slideturn(const T3x3matrix& start, const T3x3matrix& end) {
  Tslideturn turn;
  const T3dvector a = column(start, 2);
  const T3dvector b = column(end, 2);
  T3dvector n = a % b;
  turn.angle = -std::atan2(length(n), a * b);
  if (n.x == 0 && n.y == 0 && n.z == 0) {
    // Along one line. Pointing the same way the axis does not matter; pointing opposite ways the half turn
    // must be about an axis square to the view, or it would not end on the end view.
    n = T3dvector(1, 0, 0);
    if (a * b < 0) {
      n = a % T3dvector(1, 0, 0);
      if (length(n) < 1e-6) n = a % T3dvector(0, 1, 0);
    }
  }
  normalize(n);
  turn.axis = n;
  T3x3matrix r;
  r.SetRotation(n, turn.angle);
  const T3x3matrix turned = start * r;
  const T3dvector c1 = column(end, 0);
  const T3dvector c1turned = column(turned, 0);
  const T3dvector c3 = column(end, 2);
  // The roll over the whole circle (an arcsine would fold rolls beyond a right angle back).
  turn.roll = std::atan2((c1 % c1turned) * c3, c1 * c1turned);
  return turn;
}

void startslideinterpolation(int index) {
  if (index < 0 || index >= scriptactioncount()) return;
  const std::vector<std::string> f = scriptfields(scriptactions[static_cast<std::size_t>(index)].text);
  // 1. Duration, callouts, kind.
  const long double duration = f.empty() ? 0.0L : parsetimespan(f[0].c_str());
  if (f.size() > 1 && f[1] == "DELETECALLOUTS") clearcallouts();
  interpolationchoice.kind = f.size() > 2 && f[2] == "NONLINEAR" ? 1 : 0;
  // 2. The next slide.
  int next = -1;
  for (int i = index; i < scriptactioncount(); ++i) {
    if (scriptkeyword(scriptactions[static_cast<std::size_t>(i)].text) == Tscriptkeyword::newdia) {
      next = i;
      break;
    }
  }
  const std::string nextfile = next < 0 ? std::string() : slidefilename(scriptactions[static_cast<std::size_t>(next)].text);
  if (next < 0 || !safescriptfilename(nextfile)) {
    endtimedaction();
    return;
  }
  Tscripthost& host = scripthost();
  // 3. The present chart, kept aside.
  const std::string scratch = scriptfilepath(scratchfile);
  saveslidesituation(scratch);
  // 4-5. END: the next slide's state, its raw view and its view in its frame.
  host.loadsituation(scriptfilepath(nextfile));
  Tslidestate end = captureslidestate();
  const Object endlocked = pointing_mode == 3 ? locked_object : Object{};
  const T3x3matrix rawend = transpose(skycamera.view);
  storeviewinframe();
  const T3x3matrix endinframe = viewframematrix;
  // 6. START: the present chart again.
  host.loadsituation(scratch);
  Tslidestate start = captureslidestate();
  const Object startlocked = pointing_mode == 3 ? locked_object : Object{};
  // 7. Two different locked objects: START keeps its view upright in the frame of its orientation instead.
  if (start.pointingmode == 3 && end.pointingmode == 3 && !(startlocked == endlocked))
    start.pointingmode = pointingfororientation(start.orientationmode);
  if (start.pointingmode == 3) start.pointingmode = end.pointingmode;
  // 8. The matrices to blend: in the pointing frame when both slides share it and the observer's body.
  const bool inframe = start.pointingmode == end.pointingmode && start.observerbody == end.observerbody;
  T3x3matrix startview, endview;
  if (inframe) {
    storeviewinframe();
    startview = viewframematrix;
    endview = endinframe;
  } else {
    startview = transpose(skycamera.view);
    endview = rawend;
  }
  // 9-10. The turn and the roll.
  const Tslideturn turn = slideturn(startview, endview);
  // 11. A lock that START does not keep is released.
  if (pointing_mode == 3 && start.pointingmode != 3) {
    locked_object = Object{};
    pointing_mode = start.pointingmode;
  }
  if (pointing_mode == 3 && !locked_object.valid()) pointing_mode = 0;
  // 12. The blend runs: the clock drives time and zoom, the sky update observer, camera and view.
  slideinterpolation.start = snapshotof(start, startview);
  slideinterpolation.end = snapshotof(end, endview);
  slideinterpolation.axis = turn.axis;
  slideinterpolation.angle = turn.angle;
  slideinterpolation.roll = turn.roll;
  anim_mode = 1;
  anim_step = 0;
  animating = 1;
  const std::int64_t now = host.ticks();
  const long double ms = std::clamp(std::trunc(duration * 1000.0L), -1e15L, 1e15L);
  Tslideclock& clock = simulationclock.slide;
  clock.running = true;
  clock.moveview = true;
  clock.eased = interpolationchoice.kind == 1;
  clock.starttick = now;
  clock.endtick = now + static_cast<std::int64_t>(ms);
  clock.startjd = start.jd;
  clock.endjd = end.jd;
  clock.startzoom = start.zoomstep;
  clock.endzoom = end.zoomstep;
  slide_interpolating = 1;
}
