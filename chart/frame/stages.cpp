// The stages of a chart frame: their names, conditions and drawers.
#include "chart/frame/stages.h"

#include <cstdint>

#include "chart/editors/outlineeditor.h"
#include "chart/frame/painter.h"
#include "chart/layers/atmosphere.h"
#include "chart/layers/backgroundimages.h"
#include "chart/layers/comets.h"
#include "chart/layers/constellations.h"
#include "chart/layers/fovframes.h"
#include "chart/layers/grids.h"
#include "chart/layers/horizon.h"
#include "chart/layers/objectmarks.h"
#include "chart/layers/overlays.h"
#include "chart/layers/planets.h"
#include "chart/layers/satellites.h"
#include "chart/layers/skylight.h"
#include "chart/layers/skysurfaces.h"
#include "chart/layers/solidbodies.h"
#include "chart/layers/stars.h"
#include "chart/view/camera.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/projection.h"
#include "core/base/vecmath.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/observer.h"
#include "raster/labels.h"
#include "sky/sectors.h"

namespace {

// ---- Conditions ----------------------------------------------------------------------------------------------------

bool wide() { return zoomstep < 120; }  // the Milky Way and the zodiacal light fade out from zoom step 120
// The limit on the field hides the figures at high zoom: at a field of 0.02 or less none are
// drawn, whatever the switches say.
bool figures() { return show_constellations && show_constellation_figures && chartview.field > 0.02; }
bool atmosphereshown() { return atmospheric_effects && !observer_in_space && !printmode; }
bool panorama() { return (horizon_options & horizon_panorama) != 0; }
// The panorama option brings up the horizon even with show_horizon off. An observer in space or at
// a body's centre has no ground, which also turns off the graduation, the cardinal points and the
// notice below the horizon.
bool horizonshown() { return (show_horizon || panorama()) && !observer_in_space && !observer_at_centre; }
bool annotationsshown() { return painterclients.annotations != nullptr; }
// The camera lies farther than 1.5 solar radii from the Sun's centre.
bool outsidesun() {
  constexpr double solarradius = 6.96e8;  // metres
  const T3dvector* sunposition = bodytable[bodysun].position;
  // The vector from the camera to the Sun, in metres; a missing position counts as the origin.
  const T3dvector sun = (sunposition ? *sunposition : T3dvector(0, 0, 0)) - skycamera.position;
  // Both sides are squared, which saves the root: the limit is 1.5 * 6.96e8 = 1.044e9 metres, and
  // at exactly that distance the answer is still false.
  return norm2(sun) > (1.5 * solarradius) * (1.5 * solarradius);
}

bool milkywaywhen() { return wide() && show_deepsky && show_milky_way; }
bool backgroundimageswhen() { return show_deepsky_images && show_deepsky; }
bool zodiacalwhen() { return wide() && show_planets && show_zodiacal_light; }
bool deepskypictureswhen() { return deepsky_image_pass && show_deepsky_images && show_deepsky; }
bool coronawhen() { return show_planets && planet_option_28 && outsidesun(); }
// The atmosphere has two places in the order, chosen by linetype: with 1 it goes under the figures
// and stars, with 0 atmosphereoverwhen puts it over the planets and satellites. With another
// linetype neither stage runs.
bool atmospherewhen() { return linetype == 1 && atmosphereshown(); }
bool cometsprintwhen() { return show_comets && printmode; }
bool printimagewhen() { return printmode != 0; }
// With linesafterwhen this splits the figures by linetype: nonzero draws them before the sky
// objects, 0 after them. Exactly one of the two holds when figures() does, so the lines are not
// drawn twice.
bool linesbeforewhen() { return linetype != 0 && figures(); }
bool asteroidswhen() { return show_asteroids != 0; }
bool cometswhen() { return show_comets != 0; }
bool outlineeditorwhen() { return chartview.field > 0.001 && outline_edit_used; }
bool linesafterwhen() { return linetype == 0 && figures(); }
bool nameswhen() { return show_constellations && constellation_names != 0; }
bool boundswhen() { return show_constellations && show_constellation_bounds && chartview.field > 0.02; }
bool solidbodieswhen() { return show_planets && planet_option_28; }
bool planetswhen() { return show_planets != 0; }
bool satelliteswhen() { return show_satellites != 0; }
bool atmosphereoverwhen() { return linetype == 0 && atmosphereshown(); }
bool gridswhen() { return show_reference_lines != 0; }
bool panoramawhen() { return panorama() && !printmode; }
// Ground and panorama exclude each other on the screen: with the panorama option set, the picture
// replaces the drawn ground. Print has no panorama and falls back to the drawn ground. The label,
// grid and sun flare code ask this same condition to learn whether the ground will cover
// something.
bool horizonwhen() { return horizonshown() && (!panorama() || printmode); }
// Adds the plain line to the panorama, and only when the user also has show_horizon on; the
// panorama option alone satisfies horizonshown, so the switch is tested again.
bool horizonlinewhen() { return horizonshown() && panorama() && !printmode && show_horizon; }
bool graduationwhen() { return horizonshown() && (horizon_options & horizon_graduation); }
bool cardinalwhen() { return horizonshown() && (horizon_options & horizon_cardinalpoints); }
bool compasswhen() { return show_reference_lines && (sky_marks & skymark_compass); }
bool zenithwhen() {
  // The altitude-azimuth grid takes the mark's place: while its shown bit is set, the zenith mark
  // is left out.
  return show_reference_lines && (sky_marks & skymark_zenith) && !(show_altaz_grid & altazgrid_shown);
}
bool scalebarwhen() { return show_reference_lines && (screen_overlays & overlay_scalebar); }
bool earthshadowwhen() { return show_planets && (sky_marks & skymark_earthshadow); }
bool centrecrosswhen() { return show_reference_lines && show_centre_cross && !printmode; }
// The flare is the Sun's glare: none while the ground drawn before it hides the Sun.
bool sunflarewhen() {
  if (!show_sun_flare || printmode) return false;
  const T3dvector* sun = bodytable[bodysun].position;
  // belowhorizon gets the direction from the camera to the Sun. It is asked only when the drawn
  // ground appears, so with a panorama on the screen the flare stays even for a low Sun.
  return !(horizonwhen() && belowhorizon((sun ? *sun : T3dvector(0, 0, 0)) - skycamera.position));
}
bool telescopewhen() { return !printmode && painterclients.telescope; }
bool sectorgridwhen() { return !printmode && painterstate.show_sector_grid; }
bool profilingwhen() { return !printmode && startdebug && painterstate.show_profiling; }
bool imagehelpwhen() { return !printmode && painterstate.image_registration_mode; }
bool outlinehelpwhen() { return !printmode && painterstate.outline_editor_mode; }
// negativemode is set during set-up of the same frame, so the answer fits the colour table the
// layers were drawn with.
bool negativewhen() { return negativemode && !printmode; }

// The compass and the centre cross, drawn after the names, as obstacles of their placement.
void queueoverlayobstacles() {
  // Each obstacle is queued under the condition of its own stage, so a hidden compass or cross
  // keeps no room free. Both label stages call this, since each places its names separately.
  if (compasswhen()) queuecompassobstacles();
  if (centrecrosswhen()) queuecentrecrossobstacles();
}

// ---- The sky-object drawer's two passes ----------------------------------------------------------------------------

// The pictures of deep-sky objects under everything that follows: by size, without the stars. A pass that draws
// no star says nothing about the frame's stars: the too-many-stars question stays as the last frame left it
// (armed again only by a frame whose stars are fewer than half of maxstars), so that after "No" it is not asked
// again at every frame.
void drawdeepskypictures() {
  // drawskyobjects is steered by these globals, not by arguments, so they are saved, changed for
  // one call and put back. A return added between the two halves would leave the stars switched
  // off for the main pass and for later frames.
  const std::int32_t bysize = deepsky_by_size, stars = show_stars;
  const std::uint8_t armed = starprompt_armed;
  deepsky_by_size = 1;
  show_stars = 0;
  drawskyobjects();
  deepsky_by_size = bysize;
  show_stars = stars;
  starprompt_armed = armed;
}

// The deep-sky symbols and the stars, without the picture pass.
void drawskyobjectsymbols() {
  // Without this the main pass would take up the pictures again, over the layers drawn since. The
  // old value must come back, because deepskypictureswhen reads it in the next frame.
  const std::uint8_t pass = deepsky_image_pass;
  deepsky_image_pass = 0;
  drawskyobjects();
  deepsky_image_pass = pass;
}

}  // namespace

// ---- The stages ----------------------------------------------------------------------------------------------------

const char* const stagenames[stagecount] = {
    "clock", "setup", "updatesky", "skylight", "backgroundcolours", "marksectors", "clear", "milkyway",
    "backgroundimages", "zodiacallight", "deepskypictures", "corona", "atmosphere", "cometsprint", "printimage",
    "constellationlines", "asteroids", "comets", "outlineeditor", "skyobjects", "constellationlinesover",
    "constellationnames", "constellationbounds", "solidbodies", "planets", "satellites", "atmosphereover", "grids",
    "labels", "panorama", "horizon", "horizonline", "horizongraduation", "cardinalpoints", "belowhorizonnotice",
    "compass", "zenithmark", "scalebar", "earthshadow", "centrecross", "sunflare", "telescopemarker", "tracks",
    "fields", "textlabels", "objectmarks", "annotationlabels", "callouts", "sectorgrid", "profiling", "imagehelp",
    "outlinehelp", "negative",
};

// Answers whether a stage has work in this frame, without drawing. The switch has no default, so a
// compiler can point out a stage that was added to the enumeration but not here; such a stage
// would reach the final return and not run.
bool stageruns(Tpainterstage stage) {
  switch (stage) {
    case stage_milkyway: return milkywaywhen();
    case stage_backgroundimages: return backgroundimageswhen();
    case stage_zodiacallight: return zodiacalwhen();
    case stage_deepskypictures: return deepskypictureswhen();
    case stage_corona: return coronawhen();
    case stage_atmosphere: return atmospherewhen();
    case stage_cometsprint: return cometsprintwhen();
    case stage_printimage: return printimagewhen();
    case stage_constellationlines: return linesbeforewhen();
    case stage_asteroids: return asteroidswhen();
    case stage_comets: return cometswhen();
    case stage_outlineeditor: return outlineeditorwhen();
    case stage_constellationlinesover: return linesafterwhen();
    case stage_constellationnames: return nameswhen();
    case stage_constellationbounds: return boundswhen();
    case stage_solidbodies: return solidbodieswhen();
    case stage_planets: return planetswhen();
    case stage_satellites: return satelliteswhen();
    case stage_atmosphereover: return atmosphereoverwhen();
    case stage_grids: return gridswhen();
    case stage_panorama: return panoramawhen();
    case stage_horizon: return horizonwhen();
    case stage_horizonline: return horizonlinewhen();
    case stage_horizongraduation: return graduationwhen();
    case stage_cardinalpoints: return cardinalwhen();
    // The notice has no switch of its own: it follows horizonshown, and so also runs when a
    // panorama stands in for the ground.
    case stage_belowhorizonnotice: return horizonshown();
    case stage_compass: return compasswhen();
    case stage_zenithmark: return zenithwhen();
    case stage_scalebar: return scalebarwhen();
    case stage_earthshadow: return earthshadowwhen();
    case stage_centrecross: return centrecrosswhen();
    case stage_sunflare: return sunflarewhen();
    case stage_telescopemarker: return telescopewhen();
    // These three answers also guard the pointer: drawstage uses painterclients.annotations
    // without testing it again.
    case stage_tracks: return annotationsshown();
    case stage_textlabels: return annotationsshown();
    case stage_callouts: return annotationsshown();
    case stage_sectorgrid: return sectorgridwhen();
    case stage_profiling: return profilingwhen();
    case stage_imagehelp: return imagehelpwhen();
    case stage_outlinehelp: return outlinehelpwhen();
    case stage_negative: return negativewhen();
    // These stages have no condition. The clock stage has to run in each frame because it renews
    // clockstopped, and the label stages because names may have been queued by several layers.
    case stage_clock:
    case stage_setup:
    case stage_updatesky:
    case stage_skylight:
    case stage_backgroundcolours:
    case stage_marksectors:
    case stage_clear:
    case stage_skyobjects:
    case stage_labels:
    case stage_fields:
    case stage_objectmarks:
    case stage_annotationlabels:
      return true;
    // stagecount is the number of stages and not a stage, so it falls through to false.
    case stagecount: break;
  }
  return false;
}

// Expects that stageruns has just said yes for this stage; it tests no stage's condition again
// before calling the drawer. Where a condition is asked in here, it concerns another stage that is
// drawn later.
void drawstage(Tpainterstage stage) {
  switch (stage) {
    case stage_clock: clockstage(); return;
    case stage_setup: setupframe(); return;
    case stage_updatesky: updateskystage(); return;
    case stage_skylight: skylightstage(0); return;
    case stage_backgroundcolours: updatebackgroundcolours(); return;
    case stage_marksectors: markviewsectors(); return;
    case stage_clear:
      forgetgridtexts();  // the scales of the last frame
      clearframe();
      return;
    case stage_milkyway: drawmilkyway(); return;
    case stage_backgroundimages: drawbackgroundimages(); return;
    case stage_zodiacallight: drawzodiacallight(); return;
    case stage_deepskypictures: drawdeepskypictures(); return;
    case stage_corona: coronastage(0); return;
    case stage_atmosphere: atmospherestage(0); return;
    case stage_cometsprint: cometsstage(2); return;
    case stage_printimage: printimagestage(100); return;
    case stage_constellationlines: drawconlines(); return;
    case stage_asteroids: asteroidsstage(0); return;
    // Comets on paper take two turns: cometsprint passes 2 early, under the figures and stars, and
    // this stage passes 1. On the screen there is one turn, with 0.
    case stage_comets: cometsstage(printmode ? 1 : 0); return;
    case stage_outlineeditor: drawoutlineeditor(); return;
    case stage_skyobjects: drawskyobjectsymbols(); return;
    // The same drawer as for constellationlines; only the place in the order differs, and the
    // conditions let one of the two stages run.
    case stage_constellationlinesover: drawconlines(); return;
    case stage_constellationnames: drawconstellationnames(); return;
    case stage_constellationbounds: drawconstellationbounds(); return;
    case stage_solidbodies: drawsolidbodies(0); return;
    case stage_planets: planetsstage(0); return;
    case stage_satellites: satellitesstage(0); return;
    case stage_atmosphereover: atmospherestage(0); return;
    case stage_grids:
      // The flag is raised just for this call and lowered after it, so grid code called at other
      // times does not see the ground of this frame.
      gridsunderground = horizonwhen();  // a scale half under the ground reads as another number
      drawgridsstage(0);
      gridsunderground = false;
      return;
    case stage_labels:
      // All obstacles go into the queue before placelabels, which has to know them when it chooses
      // places. The ground and the graduation are asked separately: with a panorama on the screen
      // the graduation can be shown while horizonwhen is false.
      if (horizonwhen()) queuehorizonlabelobstacles();  // the ground drawn next would cut names in two
      if (graduationwhen()) queuegraduationobstacles();  // and the azimuth scale drawn over it would run into them
      queueoverlayobstacles();
      placelabels();
      return;
    case stage_panorama: drawpanorama(); return;
    case stage_horizon: drawhorizon(); return;
    case stage_horizonline: drawhorizonline(); return;
    case stage_horizongraduation: drawhorizongraduation(); return;
    case stage_cardinalpoints: drawcardinalpoints(); return;
    case stage_belowhorizonnotice: drawbelowhorizonnotice(); return;
    case stage_compass: drawcompass(); return;
    case stage_zenithmark: drawzenithmark(); return;
    case stage_scalebar: drawscalebar(); return;
    case stage_earthshadow: drawearthshadow(); return;
    case stage_centrecross: drawcentrecross(); return;
    case stage_sunflare: sunflarestage(0); return;
    case stage_telescopemarker: drawtelescopemarker(); return;
    // The pointer was tested by annotationsshown when stageruns was asked, which is why a direct
    // call of drawstage for this stage needs installed annotations.
    case stage_tracks: painterclients.annotations->drawtracks(); return;
    case stage_fields: drawfields(); return;
    case stage_textlabels: painterclients.annotations->drawtextlabels(); return;
    case stage_objectmarks: drawobjectmarks(); return;
    case stage_annotationlabels:
      // The first label stage has run by now, so the compass and the cross are queued again for
      // the late names. With an empty queue there is nothing to keep clear of them, and the
      // obstacles are left out.
      if (labelqueue.count > 0) queueoverlayobstacles();  // only names of marks and annotations are left to place
      placelabels();
      return;
    case stage_callouts: painterclients.annotations->drawcallouts(); return;
    case stage_sectorgrid: drawsectorgrid(); return;
    case stage_profiling: drawprofilingoverlay(); return;
    case stage_imagehelp: drawimagehelp(); return;
    case stage_outlinehelp: drawoutlinehelp(); return;
    case stage_negative: negateframe(); return;
    case stagecount: return;
  }
}
