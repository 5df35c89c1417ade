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
bool annotationsshown() { return painterclients.annotations != nullptr; }
// The camera lies farther than 1.5 solar radii from the Sun's centre.
bool outsidesun() {
  constexpr double solarradius = 6.96e8;  // metres
  const T3dvector* sunposition = bodytable[bodysun].position;
  const T3dvector sun = (sunposition ? *sunposition : T3dvector(0, 0, 0)) - skycamera.position;
  return norm2(sun) > (1.5 * solarradius) * (1.5 * solarradius);
}

bool milkywaywhen() { return wide() && show_deepsky && show_milky_way; }
bool backgroundimageswhen() { return show_deepsky_images && show_deepsky; }
bool zodiacalwhen() { return wide() && show_planets && show_zodiacal_light; }
bool deepskypictureswhen() { return deepsky_image_pass && show_deepsky_images && show_deepsky; }
bool coronawhen() { return show_planets && planet_option_28 && outsidesun(); }
bool atmospherewhen() { return linetype == 1 && atmosphereshown(); }
bool cometsprintwhen() { return show_comets && printmode; }
bool printimagewhen() { return printmode != 0; }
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
bool horizonwhen() { return horizonshown() && (!panorama() || printmode); }
bool horizonlinewhen() { return horizonshown() && panorama() && !printmode && show_horizon; }
bool graduationwhen() { return horizonshown() && (horizon_options & horizon_graduation); }
bool cardinalwhen() { return horizonshown() && (horizon_options & horizon_cardinalpoints); }
bool compasswhen() { return show_reference_lines && (sky_marks & skymark_compass); }
bool zenithwhen() {
  return show_reference_lines && (sky_marks & skymark_zenith) && !(show_altaz_grid & altazgrid_shown);
}
bool scalebarwhen() { return show_reference_lines && (screen_overlays & overlay_scalebar); }
bool earthshadowwhen() { return show_planets && (sky_marks & skymark_earthshadow); }
bool centrecrosswhen() { return show_reference_lines && show_centre_cross && !printmode; }
bool sunflarewhen() { return show_sun_flare && !printmode; }
bool telescopewhen() { return !printmode && painterclients.telescope; }
bool sectorgridwhen() { return !printmode && painterstate.show_sector_grid; }
bool profilingwhen() { return !printmode && startdebug && painterstate.show_profiling; }
bool imagehelpwhen() { return !printmode && painterstate.image_registration_mode; }
bool outlinehelpwhen() { return !printmode && painterstate.outline_editor_mode; }
bool negativewhen() { return negativemode && !printmode; }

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

const Tstage stagetable[stagecount] = {
    {"clock", clockstage, nullptr},
    {"setup", setupframe, nullptr},
    {"updatesky", updatesky, nullptr},
    {"skylight", [] { skylightstage(0); }, nullptr},
    {"backgroundcolours", [] { updatebackgroundcolours(); }, nullptr},
    {"marksectors", markviewsectors, nullptr},
    {"clear", clearframe, nullptr},
    {"milkyway", [] { drawmilkyway(); }, milkywaywhen},
    {"backgroundimages", [] { drawbackgroundimages(); }, backgroundimageswhen},
    {"zodiacallight", [] { drawzodiacallight(); }, zodiacalwhen},
    {"deepskypictures", drawdeepskypictures, deepskypictureswhen},
    {"corona", [] { coronastage(0); }, coronawhen},
    {"atmosphere", [] { atmospherestage(0); }, atmospherewhen},
    {"cometsprint", [] { cometsstage(2); }, cometsprintwhen},
    {"printimage", [] { printimagestage(100); }, printimagewhen},
    {"constellationlines", drawconlines, linesbeforewhen},
    {"asteroids", [] { asteroidsstage(0); }, asteroidswhen},
    {"comets", [] { cometsstage(printmode ? 1 : 0); }, cometswhen},
    {"outlineeditor", drawoutlineeditor, outlineeditorwhen},
    {"skyobjects", drawskyobjectsymbols, nullptr},
    {"constellationlinesover", drawconlines, linesafterwhen},
    {"constellationnames", drawconstellationnames, nameswhen},
    {"constellationbounds", drawconstellationbounds, boundswhen},
    {"solidbodies", [] { drawsolidbodies(0); }, solidbodieswhen},
    {"planets", [] { planetsstage(0); }, planetswhen},
    {"satellites", [] { satellitesstage(0); }, satelliteswhen},
    {"atmosphereover", [] { atmospherestage(0); }, atmosphereoverwhen},
    {"grids", [] { drawgridsstage(0); }, gridswhen},
    {"labels", placelabels, nullptr},
    {"panorama", [] { drawpanorama(); }, panoramawhen},
    {"horizon", drawhorizon, horizonwhen},
    {"horizonline", drawhorizonline, horizonlinewhen},
    {"horizongraduation", drawhorizongraduation, graduationwhen},
    {"cardinalpoints", drawcardinalpoints, cardinalwhen},
    {"belowhorizonnotice", drawbelowhorizonnotice, horizonshown},
    {"compass", drawcompass, compasswhen},
    {"zenithmark", drawzenithmark, zenithwhen},
    {"scalebar", drawscalebar, scalebarwhen},
    {"earthshadow", drawearthshadow, earthshadowwhen},
    {"centrecross", drawcentrecross, centrecrosswhen},
    {"sunflare", [] { sunflarestage(0); }, sunflarewhen},
    {"telescopemarker", drawtelescopemarker, telescopewhen},
    {"tracks", [] { painterclients.annotations->drawtracks(); }, annotationsshown},
    {"fields", drawfields, nullptr},
    {"textlabels", [] { painterclients.annotations->drawtextlabels(); }, annotationsshown},
    {"objectmarks", drawobjectmarks, nullptr},
    {"annotationlabels", placelabels, nullptr},
    {"callouts", [] { painterclients.annotations->drawcallouts(); }, annotationsshown},
    {"sectorgrid", drawsectorgrid, sectorgridwhen},
    {"profiling", drawprofilingoverlay, profilingwhen},
    {"imagehelp", drawimagehelp, imagehelpwhen},
    {"outlinehelp", drawoutlinehelp, outlinehelpwhen},
    {"negative", negateframe, negativewhen},
};
