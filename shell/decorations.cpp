#include "shell/decorations.h"
#include "shell/chartservices.h"

#include <algorithm>
#include <cmath>

#include "annotations/script.h"
#include "chart/view/screencoords.h"
#include "core/base/projection.h"
#include "core/base/refraction.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "settings/configuration.h"
#include "settings/sites.h"
#include "shell/dispatcher.h"
#include "shell/mainframe.h"
#include "shell/chartwindow.h"
#include "shell/nightvision.h"
#include "shell/skyview.h"
#include "widgets/bitmaps.h"
#include "widgets/helpdialog.h"
#include "widgets/statusbars.h"
#include "widgets/toolbar.h"
#include "sky/visibility.h"

void windowstatusinputs(Tstatusinputs& in) {
  corestatusinputs(in);
  in.hovername = skyviewstate.hovername;
  // The pointer and the view centre in the scene frame: the rows of the camera are its right, up and
  // forward axes, so the camera matrix times a view-space vector gives the scene vector.
  T3dvector pointer = skycamera.view * unproject(mouseposition.x, mouseposition.y);
  normalize(pointer);
  const T3dvector centre{skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]};
  if (std::isfinite(pointer.x) && std::isfinite(pointer.y) && std::isfinite(pointer.z) && norm(pointer) > 0.5)
    pointerstatusinputs(in, pointer, centre);
  in.refraction = refraction_on != 0;
  in.sitename = current_site_name;
  in.showstars = show_stars != 0;
  in.starlimit = star_limit_mag;
  in.showdeepsky = show_deepsky != 0;
  in.deepskysymbols = show_deepsky_symbols != 0;
  in.deepskyimages = show_deepsky_images != 0;
  in.deepskylimit = deepsky_limit_mag;
  in.animating = animating != 0;
  in.animationclock = anim_use_clock != 0;
  // The field of view across the screen's diagonal: twice the angle from the centre to a corner.
  const T3dvector corner = unproject(0, 0);
  const double n = norm(corner);
  if (n > 0 && std::isfinite(n)) {
    char label[32];
    anglelabel(label, sizeof label, 2.0 * std::acos(std::clamp(corner.z / n, -1.0, 1.0)));
    in.fieldlabel = label;
  }
}

namespace {
// What the toolbar's faces show now. The script button shows its stop picture while a script runs and does not
// wait for the user.
Ttoolbarstate toolbarstatenow() {
  return Ttoolbarstate{animating != 0, scriptstate.running && !scriptstate.waitingforkey};
}
}  // namespace

void refreshtoolbarfaces() {
  toolbarstate = toolbarstatenow();
  refreshtoolbar();
}

void refreshstatusbars() {
  if (chartloading()) return;  // the bars show the chart's state once the loading thread has made it
  Tstatusinputs inputs;
  windowstatusinputs(inputs);
  updatestatusbars(inputs);
  // A state changed elsewhere (a script's own end, the telescope starting the clock) shows after the frame.
  const Ttoolbarstate now = toolbarstatenow();
  if (now.animating != toolbarstate.animating || now.scriptrunning != toolbarstate.scriptrunning)
    refreshtoolbarfaces();
}

void decorateframe(TDecoratedFrame2* frame) {
  auto* toolbar = new TDockableGadgetWindow2(frame);
  connecttoolbar(toolbar);
  frame->settoolbar(toolbar);
  auto* bars = new TStatusBars(frame);
  connectstatusbars(bars);
  frame->setstatusbars(bars->bar(1), bars->bar(2), bars->bar(3));
  bars->takehintsfrom(frame);
  refreshstatusbars();
}

void installdecorations() { installchartwindow(); }
