// The rows of the menu "Località" (see shell/menucommands.h).
#include "shell/menucommands.h"

#include "annotations/windows/horizoneditor.h"
#include "annotations/windows/trackdialog.h"
#include "chart/layers/skysurfaces.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "settings/windows/settingswindows.h"
#include "shell/skyview.h"

namespace {

using namespace menurows;

// "Follow the horizon?" after a horizon option.
void zenithquestion() {
  if (show_horizon == 1 && orientation_mode != 1 && yes(ui::zenithup, ui::zenithupcaption) &&
      !confirmtrackreset(skyview))
    orientation_mode = 1;
}

// "Visualizza orizzonte locale": with neither the horizon nor the panorama left, the offer to remove the
// atmosphere; with the horizon shown, the offer to follow it.
void showhorizon() {
  toggle(show_horizon);
  if (!show_horizon && !(horizon_options & horizon_panorama) && atmospheric_effects == 1 &&
      yes(ui::removeatmosphere, ui::removeatmospherecaption))
    atmospheric_effects = 0;
  zenithquestion();
}
void showhorizonrule(Tcommandenable& q) {
  q.enable(!observer_absolute);
  checkif(q, show_horizon != 0);
}

// The horizon's graduation and cardinal points: switched on without a horizon, the offer to show it.
void horizonoption(int bit) {
  togglebit(horizon_options, bit);
  if ((horizon_options & bit) && !show_horizon && !(horizon_options & horizon_panorama) &&
      yes(ui::horizonforgraduation, ui::zenithupcaption)) {
    show_horizon = 1;
    zenithquestion();
  }
}
template <int bit>
void horizonrule(Tcommandenable& q) {
  checkif(q, horizon_options & bit);
  q.enable(show_horizon != 0 || (horizon_options & horizon_panorama) != 0);
}

// The panorama: the picture read again when it is turned on, then the offer to keep the zenith up (whether or not
// the horizon line is shown).
void panorama() {
  togglebit(horizon_options, horizon_panorama);
  if (!(horizon_options & horizon_panorama)) return;
  reloadhorizonpanorama();
  if (orientation_mode != 1 && yes(ui::zenithup, ui::zenithupcaption) && !confirmtrackreset(skyview))
    orientation_mode = 1;
}
void panoramarule(Tcommandenable& q) {
  q.enable(!observer_absolute);
  checkif(q, horizon_options & horizon_panorama);
}

// "Effetti atmosferici": switched on with neither the horizon nor the panorama shown, the offer to show the horizon.
void atmosphericeffects() {
  atmospheric_effects = 1 - atmospheric_effects;
  if (atmospheric_effects == 1 && !show_horizon && !(horizon_options & horizon_panorama) &&
      yes(ui::showhorizonquestion, ui::showhorizoncaption)) {
    show_horizon = 1;
    zenithquestion();
  }
}
void atmosphericeffectsrule(Tcommandenable& q) {
  q.enable(!observer_in_space);
  checkif(q, atmospheric_effects != 0);
}

// "Orizzonte...": the horizon editor.
void horizoneditorcommand() {
  showhorizoneditor(skyview);
}

constexpr Tcommandrow rows[] = {
    item(C::sites, M::location, "Database &località...", 0, [] { dialogwithsnapshot(runlocationdialog); }),
    item(C::showhorizon, M::location, "Visualizza &orizzonte locale", Qt::Key_H, showhorizon, showhorizonrule, snap),
    item(C::horizongraduation, M::location, "Visualizza &graduazione orizzonte", 0,
         [] { horizonoption(horizon_graduation); }, horizonrule<horizon_graduation>),
    item(C::cardinalpoints, M::location, "Visualizza &punti cardinali", 0, [] { horizonoption(horizon_cardinalpoints); },
         horizonrule<horizon_cardinalpoints>),
    item(C::panorama, M::location, "Visualizza p&aesaggio", 0, panorama, panoramarule),
    item(C::quicklocation, M::location, "&Finestra posizionamento...", 0, [] { openquicklocation(skyview); }),
    item(C::atmosphericeffects, M::location, "&Effetti atmosferici", 0, atmosphericeffects, atmosphericeffectsrule,
         snap),
    item(C::refraction, M::location, "&Rifrazione...", 0, [] { dialogwithsnapshot(runrefractiondialog); }),
    // The horizon editor sits at the top of the menu "Impostazioni".
    item(C::horizoneditor, M::settings, "Ori&zzonte...", 0, horizoneditorcommand, nullptr, snap),
};

}  // namespace

std::span<const Tcommandrow> locationmenurows() { return rows; }
