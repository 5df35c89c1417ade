// The rows of the display switches: the toolbar's buttons and the items of their popups (see
// shell/menucommands.h).
#include "shell/menucommands.h"

#include "chart/view/display.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/observer.h"
#include "raster/sprites.h"
#include "settings/windows/settingswindows.h"
#include "shell/skyview.h"
#include "sky/sectors.h"

namespace {

using namespace menurows;

// A group option: with the group's master off, ask to switch it on; Yes sets the master and the option, No (or a
// master already on) toggles the option.
struct Tgroup {
  // Points at the group's live on/off variable, so groupyes reads its state at the moment of the
  // click and a Yes switches the group on through the same pointer. It is dereferenced without a
  // check and so must not be null.
  std::int32_t* master;
  Tuitext question;
};
// The cast only gives the pointer the type that Tgroup holds. groupyes reads and writes a whole
// 32-bit integer through it, so show_deepsky has to stay a variable of that size.
Tgroup group_deepsky() { return {reinterpret_cast<std::int32_t*>(&show_deepsky), ui::askdeepsky}; }
Tgroup group_constellations() { return {&show_constellations, ui::askconstellations}; }
// This group covers more than the grids: the compass and zenith bits of sky_marks and all the
// screen_overlays bits ask for it too.
Tgroup group_lines() { return {&show_reference_lines, ui::asklines}; }
// The one question whose caption does not follow it in the text list, which groupyes handles as a
// special case. A new group needs its caption directly after its question, or a case of its own
// there.
Tgroup group_planets() { return {&show_planets, ui::askplanets}; }
Tgroup group_comets() { return {reinterpret_cast<std::int32_t*>(&show_comets), ui::askcomets}; }
Tgroup group_asteroids() { return {reinterpret_cast<std::int32_t*>(&show_asteroids), ui::askasteroids}; }

// Returns true only when the master was off and the user said Yes. False covers both a master
// already on, where nothing is asked, and a No, so callers cannot tell these apart and toggle
// their option in both cases.
bool groupyes(const Tgroup& g) {
  if (*g.master) return false;
  // The caption of every group question is "Attenzione" (the planets' lies before its question).
  const Tuitext caption = g.question.index == ui::askplanets.index ? ui::warningcaption : g.question + 1;
  // A No leaves the master at 0 while the caller still toggles its option. The option then changes
  // its value and its tick, but the group stays off.
  if (!yes(g.question, caption)) return false;
  *g.master = 1;
  // True tells the caller to set its option rather than toggle it. With the master at 0 and the
  // option already at 1, a toggle would switch the group on and lose the very option the user
  // asked for.
  return true;
}
// For options that have a variable to themselves, since a Yes overwrites all of x with 1. The row
// constellationnamesonoff passes constellation_names here, so a Yes gives mode 1, the mode that
// constellationnamesshort ticks.
void groupoption(const Tgroup& g, std::int32_t& x) {
  if (groupyes(g))
    x = 1;
  else
    toggle(x);
}
// For options that share a variable with others. The argument bit is a mask, not a position, and a
// Yes adds it without touching its neighbours: with minor_body_flags at 1, the comet symbols' mask
// 2 gives 3. One variable can serve two groups, as sky_marks does with masks 1 and 2 under the
// lines and 4 under the planets.
void groupbit(const Tgroup& g, std::int32_t& x, int bit) {
  if (groupyes(g))
    x |= bit;
  else
    togglebit(x, bit);
}
// The constellation-name choices: Yes sets the mode, otherwise it toggles between the mode and none.
void constellationnames(int mode) {
  // The modes exclude one another because they are values of one variable, not bits. With the
  // master on and names at 3, choosing 3 gives 0, while choosing 1 goes straight to 1. After a Yes
  // the chosen mode is kept even if it was already set.
  if (groupyes(group_constellations()))
    constellation_names = mode;
  else
    constellation_names = constellation_names == mode ? 0 : mode;
}

// The deep-sky symbols: Yes to the group's question shows them, otherwise they are switched.
void showdeepskysymbols() {
  // The subtraction in the other branch swaps 0 and 1 and relies on the variable holding nothing
  // else: a 2 would become -1, which still counts as on.
  if (groupyes(group_deepsky()))
    show_deepsky_symbols = 1;
  else
    show_deepsky_symbols = 1 - show_deepsky_symbols;
}

// The planets, asteroids and comets: the scene is computed again with or without them.
void switchbodies(int& shown) {
  // The caller's variable is changed in place and must hold 0 or 1 for the subtraction to switch
  // it.
  shown = 1 - shown;
  // This only leaves a request; nothing is computed here. The handlers of the stars, the deep-sky
  // objects and the reference lines just flip their variable and leave no such request.
  recompute_requested = 1;
}

// The catalogue and type filters: switched off at once, or switched on with their selection, which leaves them off
// when it is not confirmed (the snapshot stays either way).
void selectionfilter(std::int32_t& on, int (*select)(QWidget*)) {
  // The filter is flipped before the dialog opens, so while the user is choosing it already counts
  // as on. The variable must hold 0 or 1.
  on = 1 - on;
  // The order of the test matters: select runs only when the filter has just been switched on, so
  // switching it off opens no dialog. Any result other than 1 puts the filter back to 0, the value
  // it had before the click.
  if (on == 1 && select(skyview) != 1) on = 0;
}

// The meridian and the alt-azimuth grid: greyed for an observer away from any body.
void surfacelinerule(Tcommandenable& q, bool shown) {
  // Only the availability depends on the observer. The option keeps its value while greyed, so it
  // is there again once the observer is back on a body.
  q.enable(!observer_absolute);
  // The tick is set whether or not the row is enabled, so a greyed row still shows the stored
  // choice.
  checkif(q, shown);
}

// The constellations button shows its group drawn: the master on and a line or a name to draw.
bool constellationsdrawn() {
  // The master alone is not enough: with it at 1 and figures, boundaries and names all 0 the
  // result is false. The button's tick and its action both use this test, so a press on a ticked
  // button hides and a press on an unticked one shows.
  return show_constellations && (show_constellation_figures || show_constellation_bounds || constellation_names != 0);
}

// "Costellazioni" on the toolbar: hides the constellations when something of them is drawn; otherwise shows
// them, with their figures when neither figures, boundaries nor names are switched on.
void constellationsbutton() {
  // Tested before anything is changed, because the lines below alter the variables it reads.
  if (constellationsdrawn()) {
    // Only the master is cleared. Figures, boundaries and names keep their values, so the next
    // press brings back the same choice.
    show_constellations = 0;
    // Without this return the code below would switch the master on again at once.
    return;
  }
  // Reached with the master off, or with it on and nothing to draw. In the second case this
  // changes nothing and the figures set below are what makes the press visible.
  show_constellations = 1;
  // Makes sure that the press ends with constellationsdrawn() true. With all three at 0 the
  // figures become 1; with names at 2 and the rest at 0 nothing is added and only the names
  // return.
  if (!show_constellation_figures && !show_constellation_bounds && constellation_names == 0)
    show_constellation_figures = 1;
}

// A row's action and its tick rule must use the same variable and the same mask, or the tick would
// not follow the click. The rows for more and fewer stars or deep-sky objects work in steps of 50
// and have no state to tick, hence their null rule. The tick of bigclusters is inverted because
// its variable says that the clusters are hidden. The compass, the zenith mark, the scale bar and
// the two screen grids are the rows without snap. The lambdas capture nothing and reach the
// globals directly, so each click works on the current values.
constexpr Tcommandrow rows[] = {
    hidden(C::showstars, 0, [] { show_stars = 1 - show_stars; }, [](Tcommandenable& q) { checkif(q, show_stars); },
           snap),
    hidden(C::showplanets, 0, [] { switchbodies(show_planets); },
           [](Tcommandenable& q) { checkif(q, show_planets); }, snap),
    hidden(C::showasteroids, 0, [] { switchbodies(show_asteroids); },
           [](Tcommandenable& q) { checkif(q, show_asteroids); }, snap),
    hidden(C::showcomets, 0, [] { switchbodies(show_comets); },
           [](Tcommandenable& q) { checkif(q, show_comets); }, snap),
    hidden(C::showdeepsky, 0, [] { show_deepsky = 1 - show_deepsky; }, [](Tcommandenable& q) { checkif(q, show_deepsky); },
           snap),
    hidden(C::showconstellations, 0, constellationsbutton,
           [](Tcommandenable& q) { checkif(q, constellationsdrawn()); }, snap),
    hidden(C::showreferencelines, 0, [] { show_reference_lines = 1 - show_reference_lines; },
           [](Tcommandenable& q) { checkif(q, show_reference_lines); }, snap),
    hidden(C::showstarnames, 0, [] { toggle(show_star_names); }, [](Tcommandenable& q) { checkif(q, show_star_names); },
           snap),
    hidden(C::showbayerletters, 0, [] { toggle(show_bayer_letters); },
           [](Tcommandenable& q) { checkif(q, show_bayer_letters); }, snap),
    hidden(C::flamsteednumbers, 0, [] { toggle(show_flamsteed_numbers); },
           [](Tcommandenable& q) { checkif(q, show_flamsteed_numbers); }, snap),
    hidden(C::usnostars, 0, [] { use_usno_stars = !use_usno_stars; },
           [](Tcommandenable& q) { checkif(q, use_usno_stars); }, snap),
    hidden(C::starcolours, 0, [] { show_star_colours = !show_star_colours; },
           [](Tcommandenable& q) { checkif(q, show_star_colours); }, snap),
    hidden(C::alldarknebulae, 0, [] { toggle(show_all_dark_nebulae); },
           [](Tcommandenable& q) { checkif(q, show_all_dark_nebulae); }, snap),
    hidden(C::deepskybysize, 0, [] { toggle(deepsky_by_size); }, [](Tcommandenable& q) { checkif(q, deepsky_by_size); },
           snap),
    hidden(C::asteroidstodeepskylimit, 0, [] { toggle(asteroids_to_deepsky_mag); },
           [](Tcommandenable& q) { checkif(q, asteroids_to_deepsky_mag); }, snap),
    hidden(C::cometstodeepskylimit, 0, [] { toggle(comets_to_deepsky_mag); },
           [](Tcommandenable& q) { checkif(q, comets_to_deepsky_mag); }, snap),
    hidden(C::bigclusters, 0, [] { hide_big_clusters = 1 - hide_big_clusters; },
           [](Tcommandenable& q) { checkif(q, hide_big_clusters == 0); }, snap),
    hidden(C::deepskynumbers, 0, [] { deepsky_labels ^= 1; }, [](Tcommandenable& q) { checkif(q, deepsky_labels & 1); },
           snap),
    hidden(C::deepskynames, 0, [] { deepsky_labels ^= 2; }, [](Tcommandenable& q) { checkif(q, deepsky_labels & 2); },
           snap),
    hidden(C::morestars, 0, [] { starkey(50); }, nullptr, snap),
    hidden(C::fewerstars, 0, [] { starkey(-50); }, nullptr, snap),
    hidden(C::moredeepsky, 0, [] { deepskykey(50); }, nullptr, snap),
    hidden(C::fewerdeepsky, 0, [] { deepskykey(-50); }, nullptr, snap),
    hidden(C::selectedcatalogues, 0, [] { selectionfilter(only_selected_catalogs, runselectcatalogsdialog); },
           [](Tcommandenable& q) { checkif(q, only_selected_catalogs); }, snap),
    hidden(C::selectedtypes, 0, [] { selectionfilter(only_selected_types, runselecttypesdialog); },
           [](Tcommandenable& q) { checkif(q, only_selected_types); }, snap),
    // Group options.
    hidden(C::showdeepskysymbols, 0, showdeepskysymbols,
           [](Tcommandenable& q) { checkif(q, show_deepsky_symbols); }, snap),
    hidden(C::showdeepskyimages, Qt::Key_R, [] { groupoption(group_deepsky(), show_deepsky_images); },
           [](Tcommandenable& q) { checkif(q, show_deepsky_images); }, snap),
    hidden(C::showmilkyway, 0, [] { groupoption(group_deepsky(), show_milky_way); },
           [](Tcommandenable& q) { checkif(q, show_milky_way); }, snap),
    hidden(C::showconstellationfigures, 0, [] { groupoption(group_constellations(), show_constellation_figures); },
           [](Tcommandenable& q) { checkif(q, show_constellation_figures); }, snap),
    hidden(C::showconstellationbounds, 0, [] { groupoption(group_constellations(), show_constellation_bounds); },
           [](Tcommandenable& q) { checkif(q, show_constellation_bounds); }, snap),
    hidden(C::constellationnamesfull, 0, [] { constellationnames(3); },
           [](Tcommandenable& q) { checkif(q, constellation_names == 3); }, snap),
    hidden(C::constellationnamesshort, 0, [] { constellationnames(1); },
           [](Tcommandenable& q) { checkif(q, constellation_names == 1); }, snap),
    hidden(C::constellationnamesabbreviated, 0, [] { constellationnames(2); },
           [](Tcommandenable& q) { checkif(q, constellation_names == 2); }, snap),
    hidden(C::constellationnamesonoff, 0, [] { groupoption(group_constellations(), constellation_names); },
           [](Tcommandenable& q) { checkif(q, constellation_names != 0); }, snap),
    hidden(C::gridlabels, 0, [] { groupoption(group_lines(), show_graduated_scales); },
           [](Tcommandenable& q) { checkif(q, show_graduated_scales); }, snap),
    hidden(C::celestialequator, 0, [] { groupbit(group_lines(), equatorial_lines, 2); },
           [](Tcommandenable& q) { checkif(q, equatorial_lines & 2); }, snap),
    hidden(C::equatorialgrid, Qt::Key_Q, [] { groupbit(group_lines(), equatorial_lines, 1); },
           [](Tcommandenable& q) { checkif(q, equatorial_lines & 1); }, snap),
    hidden(C::showmeridian, 0, [] { groupoption(group_lines(), show_meridian); },
           [](Tcommandenable& q) { surfacelinerule(q, show_meridian); }, snap),
    hidden(C::altazimuthgrid, Qt::Key_I, [] { groupoption(group_lines(), show_altaz_grid); },
           [](Tcommandenable& q) { surfacelinerule(q, show_altaz_grid); }, snap),
    hidden(C::showecliptic, Qt::Key_E, [] { groupoption(group_lines(), show_ecliptic); },
           [](Tcommandenable& q) { checkif(q, show_ecliptic); }, snap),
    hidden(C::eclipticgrid, shift | Qt::Key_E, [] { groupoption(group_lines(), show_ecliptic_grid); },
           [](Tcommandenable& q) { checkif(q, show_ecliptic_grid); }, snap),
    hidden(C::galacticequator, 0, [] { groupoption(group_lines(), show_galactic_equator); },
           [](Tcommandenable& q) { checkif(q, show_galactic_equator); }, snap),
    hidden(C::galacticgrid, 0, [] { groupoption(group_lines(), show_galactic_grid); },
           [](Tcommandenable& q) { checkif(q, show_galactic_grid); }, snap),
    hidden(C::showcentrecross, 0, [] { groupoption(group_lines(), show_centre_cross); },
           [](Tcommandenable& q) { checkif(q, show_centre_cross); }, snap),
    hidden(C::compass, 0, [] { groupbit(group_lines(), sky_marks, 1); }, [](Tcommandenable& q) { checkif(q, sky_marks & 1); }),
    hidden(C::zenithmark, 0, [] { groupbit(group_lines(), sky_marks, 2); },
           [](Tcommandenable& q) { checkif(q, sky_marks & 2); }),
    hidden(C::scalebar, 0, [] { groupbit(group_lines(), screen_overlays, 1); },
           [](Tcommandenable& q) { checkif(q, screen_overlays & 1); }),
    hidden(C::polarscreengrid, 0, [] { groupbit(group_lines(), screen_overlays, 2); },
           [](Tcommandenable& q) { checkif(q, screen_overlays & 2); }),
    hidden(C::rectangularscreengrid, 0, [] { groupbit(group_lines(), screen_overlays, 4); },
           [](Tcommandenable& q) { checkif(q, screen_overlays & 4); }),
    hidden(C::planetlimb, 0, [] { groupbit(group_planets(), show_planet_limb, 1); },
           [](Tcommandenable& q) { checkif(q, show_planet_limb & 1); }, snap),
    hidden(C::planetgrid, 0, [] { groupbit(group_planets(), show_planet_grid, 1); },
           [](Tcommandenable& q) { checkif(q, show_planet_grid & 1); }, snap),
    hidden(C::planetterminator, 0, [] { groupbit(group_planets(), show_planet_terminator, 1); },
           [](Tcommandenable& q) { checkif(q, show_planet_terminator & 1); }, snap),
    hidden(C::planetnames, 0, [] { groupbit(group_planets(), show_planet_names, 1); },
           [](Tcommandenable& q) { checkif(q, show_planet_names & 1); }, snap),
    hidden(C::surfacenames, 0, [] { groupbit(group_planets(), show_surface_names, 1); },
           [](Tcommandenable& q) { checkif(q, show_surface_names & 1); }, snap),
    hidden(C::planetstostarlimit, 0, [] { groupbit(group_planets(), planets_to_star_mag, 1); },
           [](Tcommandenable& q) { checkif(q, planets_to_star_mag & 1); }, snap),
    hidden(C::innerorbits, 0, [] { groupbit(group_planets(), orbit_flags, 1); },
           [](Tcommandenable& q) { checkif(q, orbit_flags & 1); }, snap),
    hidden(C::outerorbits, 0, [] { groupbit(group_planets(), show_outer_orbits, 1); },
           [](Tcommandenable& q) { checkif(q, show_outer_orbits & 1); }, snap),
    hidden(C::satelliteorbits, 0, [] { groupbit(group_planets(), orbit_flags, 2); },
           [](Tcommandenable& q) { checkif(q, orbit_flags & 2); }, snap),
    hidden(C::earthshadow, 0, [] { groupbit(group_planets(), sky_marks, 4); },
           [](Tcommandenable& q) { checkif(q, sky_marks & 4); }, snap),
    hidden(C::enlargedmoon, 0, [] { groupbit(group_planets(), enlarged_bodies, 2); },
           [](Tcommandenable& q) { checkif(q, enlarged_bodies & 2); }, snap),
    hidden(C::enlargedplanets, 0, [] { groupbit(group_planets(), enlarged_bodies, 1); },
           [](Tcommandenable& q) { checkif(q, enlarged_bodies & 1); }, snap),
    hidden(C::zodiacallight, 0, [] { groupbit(group_planets(), show_zodiacal_light, 1); },
           [](Tcommandenable& q) { checkif(q, show_zodiacal_light & 1); }, snap),
    hidden(C::cometpictures, 0, [] { groupbit(group_comets(), minor_body_flags, 1); },
           [](Tcommandenable& q) { checkif(q, minor_body_flags & 1); }, snap),
    hidden(C::cometsymbols, 0, [] { groupbit(group_comets(), minor_body_flags, 2); },
           [](Tcommandenable& q) { checkif(q, minor_body_flags & 2); }, snap),
    hidden(C::asteroidsymbols, 0, [] { groupbit(group_asteroids(), minor_body_flags, 4); },
           [](Tcommandenable& q) { checkif(q, minor_body_flags & 4); }, snap),
};

}  // namespace

// The span refers to the table above without copying it. The table lasts as long as the program,
// so callers may keep the span, and its length follows the table when rows are added.
std::span<const Tcommandrow> switchesrows() { return rows; }
