// The stage table of a chart frame.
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
bool figures() { return show_constellations && show_constellation_figures && chartview.field > 0.02; }
bool atmosphereshown() { return atmospheric_effects && !observer_in_space && !printmode; }
bool panorama() { return (horizon_options & horizon_panorama) != 0; }
bool horizonshown() { return (show_horizon || panorama()) && !observer_in_space && !observer_at_centre; }
// The camera lies farther than 1.5 solar radii from the Sun's centre.
bool outsidesun() {
  constexpr double solarradius = 6.96e8;  // metres
  const T3dvector* sunposition = bodytable[bodysun].position;
  const T3dvector sun = (sunposition ? *sunposition : T3dvector(0, 0, 0)) - skycamera.position;
  return norm2(sun) > (1.5 * solarradius) * (1.5 * solarradius);
}

// ---- The sky-object drawer's two passes ----------------------------------------------------------------------------

// The pictures of deep-sky objects under everything that follows: by size, without the stars.
void drawdeepskypictures() {
  const std::int32_t bysize = deepsky_by_size, stars = show_stars;
  deepsky_by_size = 1;
  show_stars = 0;
  drawskyobjects();
  deepsky_by_size = bysize;
  show_stars = stars;
}

// The deep-sky symbols and the stars, without the picture pass.
void drawskyobjectsymbols() {
  const std::uint8_t pass = deepsky_image_pass;
  deepsky_image_pass = 0;
  drawskyobjects();
  deepsky_image_pass = pass;
}

}  // namespace

// ---- The table -----------------------------------------------------------------------------------------------------

// clang-format off
const Tstage stagetable[stagecount] = {
    {"clock",              clockstage,                       nullptr},
    {"setup",              setupframe,                       nullptr},
    {"updatesky",          updatesky,                        nullptr},
    {"skylight",           [] { skylightstage(0); },         nullptr},
    {"backgroundcolours",  [] { updatebackgroundcolours(); }, nullptr},
    {"marksectors",        markviewsectors,                  nullptr},
    {"clear",              clearframe,                       nullptr},
    {"milkyway",           [] { drawmilkyway(); },           [] { return wide() && show_deepsky && show_milky_way; }},
    {"backgroundimages",   [] { drawbackgroundimages(); },   [] { return show_deepsky_images && show_deepsky; }},
    {"zodiacallight",      [] { drawzodiacallight(); },      [] { return wide() && show_planets && show_zodiacal_light; }},
    {"deepskypictures",    drawdeepskypictures,              [] { return deepsky_image_pass && show_deepsky_images && show_deepsky; }},
    {"corona",             [] { coronastage(0); },           [] { return show_planets && planet_option_28 && outsidesun(); }},
    {"atmosphere",         [] { atmospherestage(0); },       [] { return linetype == 1 && atmosphereshown(); }},
    {"cometsprint",        [] { cometsstage(2); },           [] { return show_comets && printmode; }},
    {"printimage",         [] { printimagestage(100); },     [] { return printmode != 0; }},
    {"constellationlines", drawconlines,                     [] { return linetype != 0 && figures(); }},
    {"asteroids",          [] { asteroidsstage(0); },        [] { return show_asteroids != 0; }},
    {"comets",             [] { cometsstage(printmode ? 1 : 0); }, [] { return show_comets != 0; }},
    {"outlineeditor",      drawoutlineeditor,                [] { return chartview.field > 0.001 && outline_edit_used; }},
    {"skyobjects",         drawskyobjectsymbols,             nullptr},
    {"constellationlinesover", drawconlines,                 [] { return linetype == 0 && figures(); }},
    {"constellationnames", drawconstellationnames,           [] { return show_constellations && constellation_names != 0; }},
    {"constellationbounds", drawconstellationbounds,         [] { return show_constellations && show_constellation_bounds && chartview.field > 0.02; }},
    {"solidbodies",        [] { drawsolidbodies(0); },       [] { return show_planets && planet_option_28; }},
    {"planets",            [] { planetsstage(0); },          [] { return show_planets != 0; }},
    {"satellites",         [] { satellitesstage(0); },       [] { return show_satellites != 0; }},
    {"atmosphereover",     [] { atmospherestage(0); },       [] { return linetype == 0 && atmosphereshown(); }},
    {"grids",              [] { drawgridsstage(0); },        [] { return show_reference_lines != 0; }},
    {"labels",             placelabels,                      nullptr},
    {"panorama",           [] { drawpanorama(); },           [] { return panorama() && !printmode; }},
    {"horizon",            drawhorizon,                      [] { return horizonshown() && (!panorama() || printmode); }},
    {"horizonline",        drawhorizonline,                  [] { return horizonshown() && panorama() && !printmode && show_horizon; }},
    {"horizongraduation",  drawhorizongraduation,            [] { return horizonshown() && (horizon_options & horizon_graduation); }},
    {"cardinalpoints",     drawcardinalpoints,               [] { return horizonshown() && (horizon_options & horizon_cardinalpoints); }},
    {"belowhorizonnotice", drawbelowhorizonnotice,           horizonshown},
    {"compass",            drawcompass,                      [] { return show_reference_lines && (sky_marks & skymark_compass); }},
    {"zenithmark",         drawzenithmark,                   [] { return show_reference_lines && (sky_marks & skymark_zenith) && !(show_altaz_grid & altazgrid_shown); }},
    {"scalebar",           drawscalebar,                     [] { return show_reference_lines && (screen_overlays & overlay_scalebar); }},
    {"earthshadow",        drawearthshadow,                  [] { return show_planets && (sky_marks & skymark_earthshadow); }},
    {"centrecross",        drawcentrecross,                  [] { return show_reference_lines && show_centre_cross && !printmode; }},
    {"sunflare",           [] { sunflarestage(0); },         [] { return show_sun_flare && !printmode; }},
    {"telescopemarker",    drawtelescopemarker,              [] { return !printmode; }},
    {"tracks",             [] {},                            nullptr},
    {"fields",             drawfields,                       nullptr},
    {"textlabels",         [] {},                            nullptr},
    {"objectmarks",        drawobjectmarks,                  nullptr},
    {"annotationlabels",   placelabels,                      nullptr},
    {"callouts",           [] {},                            nullptr},
    {"sectorgrid",         drawsectorgrid,                   [] { return !printmode && painterstate.show_sector_grid; }},
    {"profiling",          drawprofilingoverlay,             [] { return !printmode && startdebug && painterstate.show_profiling; }},
    {"imagehelp",          drawimagehelp,                    [] { return !printmode && painterstate.image_registration_mode; }},
    {"outlinehelp",        drawoutlinehelp,                  [] { return !printmode && painterstate.outline_editor_mode; }},
    {"negative",           negateframe,                      [] { return negativemode && !printmode; }},
};
// clang-format on
