// The known start of the end-to-end run, and where the chart puts things in it.
//
//   endtoendscene write SITUATION
//     Writes a situation file holding a fixed instant (2025-01-15 21:00 UTC, night), the default site (Milan,
//     Brera), the view about 40 degrees high in the south at the start zoom, and the alt-azimuth grid without labels.
//     The end-to-end run puts it where the program looks for the user's default situation, so the program's
//     first frame shows exactly this chart.
//   endtoendscene write SITUATION YEAR MONTH DAY [SATELLITES]
//     The same scene on another day (21:00 UTC); with SATELLITES 1 the artificial satellites are shown.
//   endtoendscene points SITUATION WIDTH HEIGHT
//     Loads the situation as the program does and prints, for a frame buffer of WIDTH x HEIGHT pixels (the sky
//     view plus two pixels each way), where the chart's projection puts
//       star X Y            Betelgeuse (alpha Orionis) from its J2000 catalogue place,
//       jupiter X Y         Jupiter from the body table (its apparent place of the frame),
//       grid X Y RRGGBB     the crossing of the grid's 30-degree altitude circle and its 210-degree azimuth line
//                           (on the grid at every step the start zoom can choose) and the grid's colour, then
//                           four more points of the two lines, two degrees from the crossing each way,
//       cell X Y            a point between grid lines (altitude 37, azimuth 217 degrees),
//       scale P             pixels per degree at the view's centre.
//     Exits 1 when the frame it draws itself has no bright star within a pixel of the computed place (the
//     computed place would then not be where the chart draws the star).
//   endtoendscene centre SITUATION HOURS DEGREES
//     Loads the situation and prints "centre A": the angle in degrees between the view's centre and the place of
//     J2000 right ascension HOURS and declination DEGREES (the aberration of the observer applied, as the chart
//     centres objects).
//   endtoendscene site SITUATION
//     Loads the situation and prints "site NAME" (Windows-1252 as the situation holds it): the site in force.
//   endtoendscene clock SITUATION
//     Loads the situation and prints "clock JD SECONDS TEXT": its Julian date, its animation step in seconds and
//     the step's text.
//   endtoendscene aim SITUATION
//     Loads the situation and prints where its view looks, for a reference computed elsewhere:
//       instant JD          the chart's instant, a Julian day of UT,
//       observer LAT LON H  the site's geodetic latitude and longitude (degrees, east positive) and height (m),
//       centre AZ ALT       the view's centre: azimuth from north through east and geometric altitude (degrees).
//   endtoendscene script PACKAGE
//     Writes a slide-show script package of three slides of the same night (south, east, west, each at its own
//     zoom): slide 1 pauses 1 s, slide 2 waits for a key, slide 3 pauses 1 s. The package committed beside this
//     file (threeslides.vscr) was written by it.
//
// A test tool of the end-to-end run (tests/shell/endtoend/endtoend.py), not a user command.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "annotations/script.h"
#include "annotations/scriptpackage.h"
#include "chart/frame/commands.h"
#include "chart/frame/painter.h"
#include "chart/layers/stars.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "raster/framebuffer.h"
#include "settings/sites.h"
#include "shell/situation.h"
#include "tests/chart/headless/headless.h"

namespace {

constexpr double degree = 3.14159265358979323846 / 180;
// Betelgeuse, J2000 (Hipparcos, ESA 1997: 05h 55m 10.30536s, +07 24' 25.4304"); its proper motion moves it
// less than a pixel of the start zoom.
constexpr double betelgeusera = (5 + 55 / 60.0 + 10.30536 / 3600) * 15 * degree;
constexpr double betelgeusedec = (7 + 24 / 60.0 + 25.4304 / 3600) * degree;

// The brightest star the last frame drew within a pixel of the place looked for.
double lookx = 0, looky = 0;
int brightestnear = 100000;
std::vector<Tdrawnstar> drawnstars;
void lookatdrawnstars() {
  for (const Tdrawnstar& d : drawnstars)
    if (std::hypot(d.x - lookx, d.y - looky) <= 1.0 && d.magnitude < brightestnear) brightestnear = d.magnitude;
}

bool started() {
  const std::string user =
      (std::filesystem::temp_directory_path() / ("quilmar-endtoendscene-" + std::to_string(::getpid()))).string();
  const Tloadresult r = headless::start(headless::buildprogramfolder(), user);
  std::filesystem::remove_all(user);
  if (r.exitcode != 0) std::fprintf(stderr, "endtoendscene: start-up failed (%d): %s\n", r.exitcode, r.message.c_str());
  return r.exitcode == 0;
}

int write(const std::string& path, int year = 0, int month = 0, int day = 0, int satellites = 0) {
  headless::Tscene scene;  // Milan, 2025-01-15 21:00 UTC, the start zoom
  if (year != 0) scene.year = year, scene.month = month, scene.day = day;
  scene.width = 640;
  scene.height = 480;
  scene.azimuth = 172.5;  // off every grid line, so that none crosses the centre cross
  scene.altitude = 41.5;
  headless::set(scene);
  show_altaz_grid = 1;
  show_grid_labels = 0;
  show_meridian = 0;
  show_satellites = satellites;
  headless::frame();
  if (savesituation(path) != 0) {
    std::fprintf(stderr, "endtoendscene: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

// Loads the situation as the program does and draws a frame of width x height pixels from it, which brings the
// sky model (the bodies, the camera, the aberration) to the situation's instant: the matrices of the file alone
// leave the body table as the start-up left it. True when the frame was drawn.
bool loadanddraw(const std::string& path, int width = 640, int height = 480) {
  if (loadsituationfile(path) != 0) {
    std::fprintf(stderr, "endtoendscene: cannot load %s\n", path.c_str());
    return false;
  }
  // A frame needs a frame buffer to draw into; without one the painter does nothing at all.
  if (setbackbuffersize(width, height) != 0) {
    std::fprintf(stderr, "endtoendscene: no frame buffer of %d x %d\n", width, height);
    return false;
  }
  view_dirty = 1;
  headless::frame();
  if (!painterstate.firstframedone || recompute_requested) {
    std::fprintf(stderr, "endtoendscene: the frame of %s was not drawn\n", path.c_str());
    return false;
  }
  return true;
}

int points(const std::string& path, int width, int height) {
  if (!loadanddraw(path, width, height)) return 1;
  double x = 0, y = 0;
  T3dvector d;
  anglestovector(d, betelgeusera, betelgeusedec, j2000matrix);
  if (!infront(vectortoscreend(d, x, y, identitymatrix))) {
    std::fprintf(stderr, "endtoendscene: the star is not in view\n");
    return 1;
  }
  std::printf("star %.2f %.2f\n", x, y);
  // The star as the stars layer draws it in a frame of our own.
  lookx = x;
  looky = y;
  starlayerstate.drawnstars = &drawnstars;
  view_dirty = 1;
  headless::frame();
  starlayerstate.drawnstars = nullptr;
  lookatdrawnstars();
  if (brightestnear > 100) {  // magnitudes in hundredths: the star is about 0.5
    std::fprintf(stderr, "endtoendscene: no bright star drawn within a pixel of (%.2f, %.2f)\n", x, y);
    return 1;
  }
  d = *bodytable[bodyjupiter].position - skycamera.position;
  d += aberrationvector * length(d);
  if (!infront(vectortoscreend(d, x, y, identitymatrix))) {
    std::fprintf(stderr, "endtoendscene: Jupiter is not in view\n");
    return 1;
  }
  std::printf("jupiter %.2f %.2f\n", x, y);
  // The crossing, and points of its two lines two degrees away each way.
  const double crossing[5][2] = {{210, 30}, {208, 30}, {212, 30}, {210, 28}, {210, 32}};
  for (const auto& [azimuth, altitude] : crossing) {
    anglestovector(d, azimuth * degree, altitude * degree, horizonmatrix);
    if (!infront(vectortoscreend(d, x, y, identitymatrix))) return 1;
    std::printf("grid %.2f %.2f %06X\n", x, y, screencolours[colour_altazgrid].rgb());
  }
  anglestovector(d, 217 * degree, 37 * degree, horizonmatrix);
  if (!infront(vectortoscreend(d, x, y, identitymatrix))) return 1;
  std::printf("cell %.2f %.2f\n", x, y);
  std::printf("scale %.3f\n", chartview.sx * degree);
  return 0;
}

int centre(const std::string& path, double hours, double degrees) {
  if (!loadanddraw(path)) return 1;
  T3dvector d;
  anglestovector(d, hours * 15 * degree, degrees * degree, j2000matrix);
  d += aberrationvector * length(d);
  const T3dvector forward(skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]);
  std::printf("centre %.5f\n", std::atan2(length(d % forward), d * forward) / degree);
  return 0;
}

int site(const std::string& path) {
  if (loadsituationfile(path) != 0) {
    std::fprintf(stderr, "endtoendscene: cannot load %s\n", path.c_str());
    return 1;
  }
  std::printf("site %s\n", current_site_name.c_str());
  return 0;
}

int showclock(const std::string& path) {
  if (loadsituationfile(path) != 0) {
    std::fprintf(stderr, "endtoendscene: cannot load %s\n", path.c_str());
    return 1;
  }
  std::printf("clock %.9f %.6f %s\n", currentjd, anim_step, anim_step_text.c_str());
  return 0;
}

int aim(const std::string& path) {
  if (!loadanddraw(path)) return 1;
  const T3dvector forward(skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]);
  double azimuth = 0, altitude = 0;
  vectortoangles(azimuth, altitude, forward, horizonmatrix);
  if (azimuth < 0) azimuth += 360 * degree;
  std::printf("instant %.8f\n", tttout(currentjd));
  std::printf("observer %.7f %.7f %.1f\n", observer_latitude / degree, -observer_longitude / degree, observer_height);
  std::printf("centre %.5f %.5f\n", azimuth / degree, altitude / degree);
  return 0;
}

int script(const std::string& path) {
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("quilmar-endtoendscript-" + std::to_string(::getpid()))).string() + "/";
  std::filesystem::create_directories(folder);
  scriptstate.folder = folder;
  const struct {
    double azimuth, altitude;
    int zoomstep;
    const char* title;
    const char* action;
  } slides[] = {{172.5, 41.5, 12, "Verso sud", "PAUSE 1 s"},
                {90.0, 30.0, 30, "Verso est", "WAITKEY"},
                {270.0, 25.0, 6, "Verso ovest", "PAUSE 1 s"}};
  int n = 0;
  for (const auto& slide : slides) {
    headless::Tscene scene;
    scene.width = 640;
    scene.height = 480;
    scene.azimuth = slide.azimuth;
    scene.altitude = slide.altitude;
    scene.zoomstep = slide.zoomstep;
    headless::set(scene);
    show_altaz_grid = 1;
    headless::frame();
    char name[32];
    std::snprintf(name, sizeof name, "SS%06d.SIT", n++);
    if (savesituation(folder + name) != 0) return 1;
    scriptactions.push_back(TSingleAction{std::string("NEWDIA \"") + name + "\",\"" + slide.title + "\",802"});
    scriptactions.push_back(TSingleAction{slide.action});
  }
  const Tstatus status = writescriptpackage(path);
  std::filesystem::remove_all(folder);
  if (!status.ok()) std::fprintf(stderr, "endtoendscene: cannot write %s: %s\n", path.c_str(), status.message.c_str());
  return status.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "write" && (argc == 3 || argc == 6 || argc == 7)) || (mode == "points" && argc == 5) ||
        (mode == "centre" && argc == 5) || (mode == "site" && argc == 3) || (mode == "clock" && argc == 3) ||
        (mode == "aim" && argc == 3) || (mode == "script" && argc == 3))) {
    std::fprintf(stderr, "usage: endtoendscene write SITUATION [YEAR MONTH DAY [SATELLITES]] | points SITUATION WIDTH HEIGHT | "
                         "centre SITUATION HOURS DEGREES | site SITUATION | clock SITUATION | aim SITUATION | script PACKAGE\n");
    return 2;
  }
  if (!started()) return 1;
  if (mode == "write")
    return argc >= 6 ? write(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                             argc == 7 ? std::atoi(argv[6]) : 0)
                     : write(argv[2]);
  if (mode == "centre") return centre(argv[2], std::atof(argv[3]), std::atof(argv[4]));
  if (mode == "clock") return showclock(argv[2]);
  if (mode == "script") return script(argv[2]);
  if (mode == "site") return site(argv[2]);
  if (mode == "aim") return aim(argv[2]);
  return points(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
}
