// The rows of the menu "Vista", with the chart's keys and the orientations (see shell/menucommands.h).
#include "shell/menucommands.h"

#include <string>

#include "annotations/windows/trackdialog.h"
#include "chart/frame/commands.h"
#include "chart/view/camera.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/observer.h"
#include "settings/pointto.h"
#include "settings/windows/pointtodialogs.h"
#include "settings/windows/settingswindows.h"
#include "shell/lockpopups.h"
#include "shell/pointing.h"
#include "shell/search.h"
#include "shell/skyview.h"
#include "shell/undo.h"
#include "sky/corrections.h"
#include "sky/find.h"
#include "tools/windows/findobjectdialog.h"
#include "widgets/helpdialog.h"
#include "widgets/windowservices.h"

namespace {

using namespace menurows;

// ---- Pointing --------------------------------------------------------------------------------------------

// The record of the object the view was locked on is freed.
void releaselockedobject() { locked_object = Object{}; }

// The lock command: ends a lock, or opens and closes the lock popup.
void lockcommand() {
  undosnapshot();
  if (pointing_mode == 3) {
    if (confirmtrackreset(skyview)) {
      undodrop();
      return;
    }
    pointing_mode = 0;
    closepickpopup();
    releaselockedobject();
    view_dirty = 1;
    invalidateview();
  } else if (pickmode == 1) {
    closepickpopup();
  } else if (pickmode == 0) {
    if (confirmtrackreset(skyview)) {
      undodrop();
      return;
    }
    openpickpopup(1, skyview);
  }
}

void quickpointing() {
  std::string text;
  if (!windowservices.asktext(skyview, uistring(ui::quickpointing), uistring(ui::quickpointingprompt), text)) return;
  undosnapshot();
  double ra = 0, dec = 0;
  if (wdsposition(text.c_str(), ra, dec)) {
    centreonradec(ra, dec);
    return;
  }
  Tfound found;
  catalogindexmissing = 0;
  const bool known = findobjectbyname(text, found) != 0;
  if (known && centreonfound(found)) {
    view_dirty = 1;
    invalidateview();
    return;
  }
  undodrop();
  // A satellite without a valid place: centreonsatellite has said so.
  if (known && found.object.kind == Objectkind::satellite) return;
  const bool filemissing = catalogindexmissing != 0;
  catalogindexmissing = 0;
  shownotice(uistring(filemissing ? ui::find_indexmissing : ui::find_noobject));
}

// The find-object dialog: a snapshot before it, forgotten when the dialog is cancelled.
void findobjectcommand() {
  undosnapshot();
  if (runfindobject(skyview) != idok) undodrop();
}

// The point-to-coordinate dialogs: with the view locked on an object, first the question whether to turn it
// anyway (No does nothing); after OK an undo snapshot, the lock ended and the view centred (the latitude held
// within the poles, so that a typed 90 degrees and some minutes does not turn the view over the pole).
void pointtocoordinates(bool altaz) {
  const bool locked = pointing_mode == 3;
  if (locked && !yes(ui::pointinglocked, ui::pointinglockedcaption)) return;
  double longitude = 0, latitude = 0;
  const int result = altaz ? runpointaltazdialog(skyview, longitude, latitude)
                           : runpointradecdialog(skyview, longitude, latitude);
  if (result != 1) return;
  undosnapshot();
  if (locked) {
    pointing_mode = 0;
    releaselockedobject();
  }
  if (altaz)
    centreonaltaz(longitude, pointtolatitude(latitude));
  else
    centreonradec(longitude, pointtolatitude(latitude));
  view_dirty = 1;
  invalidateview();
}

// The projection dialog, which also switches night vision.
void projectioncommand() {
  undosnapshot();
  bool night = nightmode != 0;
  if (runprojectiondialog(skyview, night) != 1) {
    undodrop();
    return;
  }
  if (night != (nightmode != 0)) setnightmode(night ? 1 : 0);
}

// ---- The chart's keys ---------------------------------------------------------------------------------------

// C and Shift+C: with the constellations hidden, Yes shows them with the option on; otherwise the option flips.
void constellationkey(std::int32_t& option) {
  if (switchedon(show_constellations, ui::askconstellations, ui::askconstellationscaption)) {
    option = 1;
    return;
  }
  option = !option;
}
// M: the names cycle none, Latin, abbreviations, Italian.
void constellationnameskey() {
  if (switchedon(show_constellations, ui::askconstellations, ui::askconstellationscaption)) {
    if (constellation_names == 0) constellation_names = 1;
    return;
  }
  constellation_names = (constellation_names + 1) % 4;
}

// The keys that turn the view ask first whether a view locked on an object may be moved; Yes ends the lock.
bool unlockfirst() {
  if (pointing_mode == 3 && !yes(ui::unlockquestion, ui::unlockcaption)) return false;
  undosnapshot();
  if (pointing_mode == 3) {
    pointing_mode = 0;
    pickmode = 0;
    releaselockedobject();
  }
  return true;
}
void tiltkey(double share) {
  if (unlockfirst()) tiltbykey(share);
}
void pankey(double share) {
  if (unlockfirst()) panbykey(share);
}
void rollkey(double angle) {
  if (unlockfirst()) rollbykey(angle);
}

void nightvisionkey() { setnightmode(nightmode ? 0 : 1); }

// Ctrl+Shift+D: the developer's reload of the star and deep-sky correction overlays.
void reloadcorrections() {
  if (startdebug) loadcorrections();
}

// ---- Orientation --------------------------------------------------------------------------------------------

// The view following the horizon: after an undo snapshot, the offer to show the horizon when neither it nor the
// panorama is shown.
void followhorizon() {
  if (confirmtrackreset(skyview)) return;
  undosnapshot();
  orientation_mode = 1;
  if (!show_horizon && !(horizon_options & horizon_panorama) && yes(ui::showhorizonquestion, ui::showhorizoncaption))
    show_horizon = 1;
}
void followhorizonrule(Tcommandenable& q) {
  q.enable(!observer_absolute);
  checkif(q, orientation_mode == 1);
}

// The other frames the view follows, and the looks at the horizon's cardinal points.
void framechange(int mode) {
  // Tracks hold directions in the frame they were computed in: a change of frame deletes them, when allowed.
  if (confirmtrackreset(skyview)) return;
  undosnapshot();
  orientation_mode = mode;
  confirmhidehorizon(skyview);
}
template <int mode>
void followframe() {
  framechange(mode);
}
template <int mode>
void framerule(Tcommandenable& q) {
  checkif(q, orientation_mode == mode);
}
template <C id>
void lookat() {
  lookathorizon(id);
}

constexpr Tcommandrow rows[] = {
    item(C::zoomsettings, M::view, "&Ingrandimento...", 0, [] { dialogwithsnapshot(runzoomdialog); }),
    // The projection dialog has no item of its own in the program's menus: it sits under the magnification.
    item(C::projection, M::view, "Pr&oiezione...", 0, projectioncommand),
    item(C::pointequatorial, M::view, "Punta coordinate &equatoriali...", 0, [] { pointtocoordinates(false); }),
    item(C::pointaltazimuth, M::view, "Punta coordinate &altazimutali...", 0, [] { pointtocoordinates(true); }),
    item(C::findobject, M::view, "&Punta oggetto...", Qt::Key_P, findobjectcommand),
    item(C::quickpointing, M::view, "Puntamento &rapido...", Qt::Key_Return, quickpointing),
    item(C::lockobject, M::view, "&Blocca oggetto al centro...", shift | Qt::Key_L, lockcommand,
         [](Tcommandenable& q) { checkif(q, pointing_mode == 3); }, notail),
    // The searches find their objects themselves: no snapshot, no common tail.
    hidden(C::searchnone, 0, [] {}, nullptr, notail),
    item(C::searchsao, M::view, "Cerca stella &SAO...", 0, [] { searchnumbercommand(C::searchsao); }, nullptr, notail),
    item(C::searchppm, M::view, "Cerca stella PP&M...", 0, [] { searchnumbercommand(C::searchppm); }, nullptr, notail),
    item(C::searchstarname, M::view, "&Cerca stella per nome...", 0, searchnamecommand, nullptr, notail),
    item(C::searchasteroid, M::view, "Cerca asteroi&de...", 0, searchasteroidcommand, nullptr, notail),
    item(C::nightvision, M::view, "Visione &notturna", 0, nightvisionkey,
         [](Tcommandenable& q) { checkif(q, nightmode != 0); }),
    hidden(C::zoomin, 0, [] { zoomby(10); }, [](Tcommandenable& q) { q.enable(zoomstep < zoommaxstep); }, snap),
    hidden(C::zoomout, 0, [] { zoomby(-10); }, [](Tcommandenable& q) { q.enable(zoomstep > 0); }, snap),
    // The chart's keys.
    hidden(C::keyz, Qt::Key_Z, [] { zoomby(10); }, nullptr, snap),
    hidden(C::keyshiftz, shift | Qt::Key_Z, [] { zoomby(-10); }, nullptr, snap),
    hidden(C::keyctrlz, ctrl | Qt::Key_Z, [] { zoomby(1); }, nullptr, snap),
    hidden(C::keyctrlshiftz, ctrl | shift | Qt::Key_Z, [] { zoomby(-1); }, nullptr, snap),
    hidden(C::keys, Qt::Key_S, [] { starkey(50); }, nullptr, snap),
    hidden(C::keyshifts, shift | Qt::Key_S, [] { starkey(-50); }, nullptr, snap),
    hidden(C::keyctrls, ctrl | Qt::Key_S, [] { starkey(10); }, nullptr, snap),
    hidden(C::keyctrlshifts, ctrl | shift | Qt::Key_S, [] { starkey(-10); }, nullptr, snap),
    hidden(C::keyo, Qt::Key_O, [] { deepskykey(50); }, nullptr, snap),
    hidden(C::keyshifto, shift | Qt::Key_O, [] { deepskykey(-50); }, nullptr, snap),
    hidden(C::keyctrlo, ctrl | Qt::Key_O, [] { deepskykey(10); }, nullptr, snap),
    hidden(C::keyctrlshifto, ctrl | shift | Qt::Key_O, [] { deepskykey(-10); }, nullptr, snap),
    // B only takes a snapshot; X, Shift+X, Shift+V, Shift+R and Shift+M are the picture editor's keys.
    hidden(C::keyb, Qt::Key_B, [] {}, nullptr, snap),
    hidden(C::keyshiftb, shift | Qt::Key_B, [] {}, nullptr, snap),
    hidden(C::keyx, Qt::Key_X, [] {}),
    hidden(C::keyshiftx, shift | Qt::Key_X, [] {}),
    hidden(C::keyv, Qt::Key_V, nightvisionkey),
    hidden(C::keyshiftv, shift | Qt::Key_V, [] {}),
    hidden(C::keyshiftr, shift | Qt::Key_R, [] {}),
    hidden(C::keyshiftm, shift | Qt::Key_M, [] {}),
    hidden(C::keyn, Qt::Key_N, [] { toggle(show_star_names); }, nullptr, snap),
    hidden(C::keyc, Qt::Key_C, [] { constellationkey(show_constellation_figures); }, nullptr, snap),
    hidden(C::keyshiftc, shift | Qt::Key_C, [] { constellationkey(show_constellation_bounds); }, nullptr, snap),
    hidden(C::keym, Qt::Key_M, constellationnameskey, nullptr, snap),
    hidden(C::keyup, Qt::Key_Up, [] { tiltkey(0.1); }),
    hidden(C::keydown, Qt::Key_Down, [] { tiltkey(-0.1); }),
    hidden(C::keyleft, Qt::Key_Left, [] { pankey(0.1); }),
    hidden(C::keyright, Qt::Key_Right, [] { pankey(-0.1); }),
    hidden(C::keyctrlup, ctrl | Qt::Key_Up, [] { tiltkey(0.01); }),
    hidden(C::keyctrldown, ctrl | Qt::Key_Down, [] { tiltkey(-0.01); }),
    hidden(C::keyctrlleft, ctrl | Qt::Key_Left, [] { pankey(0.01); }),
    hidden(C::keyctrlright, ctrl | Qt::Key_Right, [] { pankey(-0.01); }),
    hidden(C::keyinsert, Qt::Key_Insert, [] { rollbykey(0.05); }, nullptr, snap),
    hidden(C::keydelete, Qt::Key_Delete, [] { rollbykey(-0.05); }, nullptr, snap),
    hidden(C::keyctrlinsert, ctrl | Qt::Key_Insert, [] { rollkey(0.01); }),
    hidden(C::keyctrldelete, ctrl | Qt::Key_Delete, [] { rollkey(-0.01); }),
    // The developer's reload of the star and deep-sky correction overlays.
    hidden(C::reloadcorrections, ctrl | shift | Qt::Key_D, reloadcorrections),
    // Orientation.
    item(C::orientation, M::view, "Orien&tamento...", 0, [] { dialogwithsnapshot(runorientationdialog); }),
    hidden(C::followhorizon, 0, followhorizon, followhorizonrule),
    hidden(C::followequator, 0, followframe<4>, framerule<4>),
    hidden(C::followecliptic, 0, followframe<3>, framerule<3>),
    hidden(C::freeorientation, 0, followframe<0>, framerule<0>),
    hidden(C::followicrs, 0, followframe<2>, framerule<2>),
    hidden(C::followgalactic, 0, followframe<5>, framerule<5>),
    hidden(C::mirror, 0, [] { mirror_view ^= 1; }, [](Tcommandenable& q) { checkif(q, mirror_view & 1); }),
    hidden(C::lookatnorth, 0, lookat<C::lookatnorth>, risingrule, snap),
    hidden(C::lookatwest, 0, lookat<C::lookatwest>, risingrule, snap),
    hidden(C::lookatsouth, 0, lookat<C::lookatsouth>, risingrule, snap),
    hidden(C::lookateast, 0, lookat<C::lookateast>, risingrule, snap),
};

}  // namespace

std::span<const Tcommandrow> viewmenurows() { return rows; }
