// A chart without a window, for tests, benchmarks and looking at frames: loads the data folder, sets the
// instant, the site and the view, paints into an offscreen frame buffer and writes it as a PNG.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "chart/startup/loader.h"
#include "chart/view/camera.h"

namespace headless {

// What a frame shows.
struct Tscene {
  int width = 1920, height = 1080;  // pixels of the frame buffer
  // The instant, UTC.
  int year = 2025, month = 1, day = 15, hour = 21, minute = 0;
  double second = 0.0;
  // The site: latitude north, longitude east (degrees), height (metres). Milan, Brera observatory.
  double latitude = 45.4697, longitude = 9.1997, elevation = 128.0;
  // The view centre: azimuth from north through east and altitude (degrees), with the horizon up.
  double azimuth = firstviewazimuth, altitude = firstviewaltitude;
  int zoomstep = 12;                 // zoom table step
  int projection = -1;               // -1 automatic, else the projection kind
  int twilight = 0;                  // the twilight simulation of the background (colour item 0's option)
  unsigned background = 0x000000;    // screen colour of the background, 0xRRGGBB
  int target = -1;                   // a body-table index: the view is centred on that body instead
};

// Points the locator at `programfolder` (where "dati" lies) with fresh per-user folders under `userroot`,
// resets the chart's state and runs the start-up loader, which tells `client` (when given) what the window
// would be told. The loader's result (exit code 0 when the chart can run).
Tloadresult start(const std::string& programfolder, const std::string& userroot, Tloaderclient* client = nullptr);
// As start, with `load` loading the chart data in its own way (the window's loading thread) after the reset.
Tloadresult startwith(const std::string& programfolder, const std::string& userroot,
                      const std::function<Tloadresult()>& load);
// The program folder of the build (the folder of the executables).
std::string buildprogramfolder();
// A per-user folder for a tool of this build, named after `tag` and the build's program folder: builds with
// other data folders (the reduced sky of a test build, the full sky of a release build) never share the
// files one of them caches (the deep-sky size order indexes one data folder's records).
std::string builduserfolder(const std::string& tag);

// Shows or hides the stars and the deep-sky objects (the display words show_stars and show_deepsky).
void showstars(bool on);
// The older name of showstars, kept for callers written before the stars layer.
void useplotstars(bool on);

// Sets the frame buffer size, the instant, the site and the view of the scene.
void set(const Tscene& scene);
// Paints one frame into the frame buffer.
void frame();
// Turns the view (horizon up) towards scene body `node` (sceneplacements, core/solarsystem/scene.h) as placed by
// the last frame, at the fractional zoom step `zoom`; the next frame shows it in the centre.
void centreonnode(int node, double zoom);
// The frame buffer's pixels (blue, green, red, fourth byte per pixel, rows top-down).
std::vector<unsigned char> pixels();
// Writes the frame buffer as a PNG. 0, or non-zero on failure.
int writepng(const std::string& path);

}  // namespace headless
