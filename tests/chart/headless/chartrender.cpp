// Renders one chart frame headless and writes it as a PNG: a tool to look at frames while developing.
//   chartrender out.png [key=value ...]
// Keys: width height year month day hour minute second lat lon height az alt zoom projection twilight
// background (hex 0xRRGGBB), stars (0: no stars layer), sectorgrid and profiling (1: the developer
// overlays), target (a body-table index to centre on); what the layers show: names, bayer, flamsteed (star
// labels), equatorial (bit 1 grid, 2 equator), ecliptic, eclipticgrid, galactic, galacticgrid, altaz, meridian,
// screengrid (2 polar, 4 rectangular), gridlabels, magoffset (1/100 mag), refraction, twinkle, animating, and the
// display words asteroids, comets, satellites, orbits, outerorbits, minorflags, planetgrid, linetype, sodium,
// mercury, surfacenames, flare, figures, bounds, constnames (constellation names, 0..3), horizon, horizonflags,
// marks (sky marks), overlays (screen overlays), mirror, linethickness; the deep-sky words deepsky (the layer),
// dslabels (1 numbers, 2 names, 3 both), dsimages, dssymbols, dsoffset (1/100 mag), darknebulae, unknownmag,
// bysize, bigclusters (1 shows them), catalogfilter (the catalogue filter: 0 every catalogue); milkyway;
// enlarged (bit 1 the planets, 2 the Moon enlarged); allminor=1 shows every asteroid and comet of the databases.
// fov=shape,x,y,size1,size2,angle (repeatable) adds a field-of-view frame fixed to the screen at view-frame
// direction (x, y, 1), sizes and angle in degrees; fovmode=0|1 turns those frames into sky- or horizon-fixed
// ones at the same place; composite=1 merges the frames into one composite frame.
// Defaults: headless::Tscene (Milan, Brera; 2025-01-15 21:00 UTC; south at 45°).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "chart/frame/painter.h"
#include "chart/layers/fovframes.h"
#include "chart/view/display.h"
#include "core/base/frames.h"
#include "core/base/refraction.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "sky/sectors.h"
#include "tests/chart/headless/headless.h"

int main(int argc, char** argv) {
  // An option such as --help is no picture's name.
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: chartrender out.png [key=value ...]\n");
    return 2;
  }
  headless::Tscene s;
  std::vector<std::pair<std::string, int>> bodywords;  // display words of the other layers, set after the scene
  bool stars = true, grid = false, profiling = false;
  // Display words, applied after the start-up (which resets them); -1 keeps the default.
  struct {
    int equatorial = -1, ecliptic = -1, eclipticgrid = -1, galactic = -1, galacticgrid = -1, altaz = -1,
        meridian = -1, screengrid = -1, gridlabels = -1, magoffset = 0, refraction = -1, twinkle = 0, animating = 0;
  } words;
  int names = -1, bayer = -1, flamsteed = -1;
  struct Tfov {
    int shape;
    double x, y, size1, size2, angle;
  };
  std::vector<Tfov> fovs;
  int fovmode = 2;
  bool composite = false;

  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const auto eq = a.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "chartrender: %s is not key=value\n", argv[i]);
      return 2;
    }
    const std::string k = a.substr(0, eq);
    const char* v = argv[i] + eq + 1;
    const double x = std::strtod(v, nullptr);
    if (k == "width") s.width = static_cast<int>(x);
    else if (k == "height") s.height = static_cast<int>(x);
    else if (k == "year") s.year = static_cast<int>(x);
    else if (k == "month") s.month = static_cast<int>(x);
    else if (k == "day") s.day = static_cast<int>(x);
    else if (k == "hour") s.hour = static_cast<int>(x);
    else if (k == "minute") s.minute = static_cast<int>(x);
    else if (k == "second") s.second = x;
    else if (k == "lat") s.latitude = x;
    else if (k == "lon") s.longitude = x;
    else if (k == "elevation") s.elevation = x;
    else if (k == "az") s.azimuth = x;
    else if (k == "alt") s.altitude = x;
    else if (k == "zoom") s.zoomstep = static_cast<int>(x);
    else if (k == "projection") s.projection = static_cast<int>(x);
    else if (k == "twilight") s.twilight = static_cast<int>(x);
    else if (k == "stars") stars = x != 0;
    else if (k == "sectorgrid") grid = x != 0;
    else if (k == "profiling") profiling = x != 0;
    else if (k == "names") names = static_cast<int>(x);
    else if (k == "bayer") bayer = static_cast<int>(x);
    else if (k == "flamsteed") flamsteed = static_cast<int>(x);
    else if (k == "equatorial") words.equatorial = static_cast<int>(x);
    else if (k == "ecliptic") words.ecliptic = static_cast<int>(x);
    else if (k == "eclipticgrid") words.eclipticgrid = static_cast<int>(x);
    else if (k == "galactic") words.galactic = static_cast<int>(x);
    else if (k == "galacticgrid") words.galacticgrid = static_cast<int>(x);
    else if (k == "altaz") words.altaz = static_cast<int>(x);
    else if (k == "meridian") words.meridian = static_cast<int>(x);
    else if (k == "screengrid") words.screengrid = static_cast<int>(x);
    else if (k == "gridlabels") words.gridlabels = static_cast<int>(x);
    else if (k == "magoffset") words.magoffset = static_cast<int>(x);
    else if (k == "refraction") words.refraction = static_cast<int>(x);
    else if (k == "twinkle") words.twinkle = static_cast<int>(x);
    else if (k == "animating") words.animating = static_cast<int>(x);
    else if (k == "background") s.background = static_cast<unsigned>(std::strtoul(v, nullptr, 16));
    else if (k == "target") s.target = static_cast<int>(x);
    else if (k == "fov") {
      Tfov f{};
      if (std::sscanf(v, "%d,%lf,%lf,%lf,%lf,%lf", &f.shape, &f.x, &f.y, &f.size1, &f.size2, &f.angle) < 4) {
        std::fprintf(stderr, "chartrender: fov=shape,x,y,size1[,size2,angle]\n");
        return 2;
      }
      fovs.push_back(f);
    } else if (k == "fovmode") fovmode = static_cast<int>(x);
    else if (k == "composite") composite = x != 0;
    else if (k == "asteroids" || k == "comets" || k == "satellites" || k == "orbits" || k == "outerorbits" ||
             k == "minorflags" || k == "planetgrid" || k == "linetype" || k == "sodium" || k == "mercury" ||
             k == "surfacenames" || k == "flare" || k == "allminor" || k == "figures" || k == "bounds" ||
             k == "constnames" || k == "horizon" || k == "horizonflags" || k == "marks" || k == "overlays" ||
             k == "mirror" || k == "deepsky" || k == "dslabels" || k == "dsimages" || k == "dssymbols" ||
             k == "dsoffset" || k == "darknebulae" || k == "unknownmag" || k == "bysize" || k == "bigclusters" ||
             k == "linethickness" || k == "catalogfilter" || k == "milkyway" || k == "enlarged")
      bodywords.emplace_back(k, static_cast<int>(x));
    else {
      std::fprintf(stderr, "chartrender: unknown key %s\n", k.c_str());
      return 2;
    }
  }
  const std::string user = headless::builduserfolder("chartrender");
  const Tloadresult r = headless::start(headless::buildprogramfolder(), user);
  if (r.exitcode != 0) {
    std::fprintf(stderr, "chartrender: start-up failed (%d): %s\n", r.exitcode, r.message.c_str());
    return r.exitcode;
  }
  headless::showstars(stars);
  const auto apply = [](int value, std::int32_t& word) {
    if (value >= 0) word = value;
  };
  apply(names, show_star_names);
  apply(bayer, show_bayer_letters);
  apply(flamsteed, show_flamsteed_numbers);
  apply(words.equatorial, equatorial_lines);
  apply(words.ecliptic, show_ecliptic);
  apply(words.eclipticgrid, show_ecliptic_grid);
  apply(words.galactic, show_galactic_equator);
  apply(words.galacticgrid, show_galactic_grid);
  apply(words.altaz, show_altaz_grid);
  apply(words.meridian, show_meridian);
  apply(words.screengrid, screen_overlays);
  apply(words.gridlabels, show_grid_labels);
  star_mag_offset = words.magoffset;
  if (words.refraction >= 0) refraction_on = words.refraction;
  star_twinkling = words.twinkle;
  animating = words.animating;
  painterstate.show_sector_grid = grid;
  startdebug = painterstate.show_profiling = profiling;
  for (const auto& [k, x] : bodywords) {
    if (k == "asteroids") show_asteroids = x;
    if (k == "comets") show_comets = x;
    if (k == "satellites") show_satellites = x;
    if (k == "orbits") orbit_flags = x;
    if (k == "outerorbits") show_outer_orbits = x;
    if (k == "minorflags") minor_body_flags = x;
    if (k == "planetgrid") show_planet_grid = x;
    if (k == "linetype") linetype = x;
    if (k == "sodium") lightpollution_sodium = x;
    if (k == "mercury") lightpollution_mercury = x;
    if (k == "surfacenames") show_surface_names = x;
    if (k == "flare") show_sun_flare = x;
    if (k == "figures") show_constellation_figures = x;
    if (k == "bounds") show_constellation_bounds = x;
    if (k == "constnames") constellation_names = x;
    if (k == "horizon") show_horizon = x;
    if (k == "horizonflags") horizon_flags = x;
    if (k == "marks") sky_marks = x;
    if (k == "overlays") screen_overlays = x;
    if (k == "mirror") mirror_view = x;
    if (k == "deepsky") show_deepsky = x;
    if (k == "dslabels") deepsky_labels = x;
    if (k == "dsimages") show_deepsky_images = x;
    if (k == "dssymbols") show_deepsky_symbols = x;
    if (k == "dsoffset") deepsky_mag_offset = x;
    if (k == "darknebulae") show_all_dark_nebulae = x;
    if (k == "unknownmag") show_unknown_mag_objects = x;
    if (k == "bysize") deepsky_by_size = x;
    if (k == "bigclusters") hide_big_clusters = !x;
    if (k == "linethickness") linethickness = x;
    if (k == "catalogfilter") only_selected_catalogs = x;
    if (k == "milkyway") show_milky_way = x;
    if (k == "enlarged") enlarged_bodies = x;
    if (k == "allminor" && x) {  // every asteroid and comet of the databases shown
      loadminorbodytables();
      for (Tminorbodylist* list : {&asteroidlist, &cometlist})
        for (Tminorbody& b : list->records) b.shown = 1;
    }
  }
  headless::set(s);
  if (!fovs.empty()) {
    headless::frame();  // the view of the scene, for placing the frames
    constexpr double degree = 0.017453292519943295;
    for (const Tfov& f : fovs) {
      T3dvector d(f.x, f.y, 1);
      normalize(d);
      if (fovmode != 2) d = skycamera.view * d;             // into the scene frame
      if (fovmode == 1) d = horizonmatrix * d;              // into horizon-frame components
      addfield(f.shape, fovmode, std::tan(f.size1 * degree), std::tan(f.size2 * degree), f.angle * degree, nullptr,
               tofloat(d));
      endfieldplacement(true);  // drawn where it was put, not under the pointer
    }
    if (composite) {
      makecompositefield();
      endfieldplacement(true);
    }
  }
  headless::frame();
  if (headless::writepng(argv[1]) != 0) {
    std::fprintf(stderr, "chartrender: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
