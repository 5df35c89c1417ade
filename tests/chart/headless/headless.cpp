// The headless chart.
#include "tests/chart/headless/headless.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <span>
#include <string>

#include <unistd.h>

#include "chart/frame/painter.h"
#include "chart/layers/deepsky.h"
#include "chart/layers/grids.h"
#include "chart/layers/solarsystem.h"
#include "chart/layers/solidbodies.h"
#include "chart/layers/stars.h"
#include "chart/startup/loader.h"
#include "chart/view/camera.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/screencoords.h"
#include "core/base/calendar.h"
#include "core/base/datafiles.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "raster/imagefiles.h"
#include "raster/labels.h"
#include "raster/sprites.h"
#include "sky/names.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "sky/visibility.h"

namespace headless {

namespace {
// Runs the chart without a window. A start points the process at its own user folder, resets the
// display and the layers, and loads the data; a scene is then written into the program's global
// state, and painting fills the back buffer that the pixels and the PNG come from. Because that
// state is global, a process holds one chart at a time. Callers start first, then set the scene,
// then paint. Centring on a node reads scene placements, so bodyshot paints once before it and
// again after it.
constexpr double degree = std::numbers::pi / 180.0;
}

std::string buildprogramfolder() { return std::string(QUILMAR_BIN_DIR) + "/"; }

std::string builduserfolder(const std::string& tag) {
  // The hash of the build's program folder keeps builds in different places out of each other's
  // user folders. A dash, 16 hex digits and the terminating zero take 18 of the 20 characters.
  char suffix[20];
  std::snprintf(suffix, sizeof suffix, "-%016zx", std::hash<std::string>{}(buildprogramfolder()));
  return (std::filesystem::temp_directory_path() / ("quilmar-" + tag + suffix)).string();
}

// Without a client, a default one lives inside the lambda for the length of the load. The caller's
// client is captured by pointer, which is enough because the load runs before this returns.
Tloadresult start(const std::string& programfolder, const std::string& userroot, Tloaderclient* client) {
  return startwith(programfolder, userroot, [client] {
    Tloaderclient quiet;
    return loadskydata(client ? *client : quiet);
  });
}

Tloadresult startwith(const std::string& programfolder, const std::string& userroot,
                      const std::function<Tloadresult()>& load) {
  namespace fs = std::filesystem;
  const fs::path root(userroot);
  for (const char* sub : {"data", "cache", "config"}) fs::create_directories(root / sub);
  platform::setprogramfolder(programfolder);
  // The last argument replaces inherited values, and the variables stay set for the process after
  // the start returns.
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  cdsearch = 0;
  setmemorybudgets();
  initrasterlib();
  // These resets discard display settings made earlier, so callers apply theirs after the start.
  displaywords.reset();
  chartcolourstate.reset();
  resetpainter();
  resetsolarsystemlayers();
  resetstarlayer();
  resetdeepskylayer();
  show_star_colours = 1;
  // The body shapes' cache is shared by the headless starts of one build: parsing the shape files is most of a
  // start (seconds under the sanitizers), reading the cache a small part. A fresh user folder takes the
  // build's copy, and a start that succeeded leaves its own (renamed into place whole). A stale copy costs
  // nothing but time: the loader checks every record against its shape file and rebuilds what differs.
  const fs::path shared = fs::path(QUILMAR_BIN_DIR).parent_path() / "testcache" / "shapes.bsh";
  const fs::path own = root / "cache" / "quilmar" / "dati" / "shapes.bsh";
  std::error_code ec;
  if (!fs::exists(own, ec) && fs::exists(shared, ec)) {
    fs::create_directories(own.parent_path(), ec);
    fs::copy_file(shared, own, ec);
  }
  const auto stamp = [&] {
    // A missing file counts as the earliest time, so a cache newly created by the load also shows
    // up as a change.
    std::error_code e;
    return fs::exists(own, e) ? fs::last_write_time(own, e) : fs::file_time_type::min();
  };
  // Taken after the copy above, so that seeding the folder does not count as a write by the load.
  const fs::file_time_type before = stamp();
  Tloadresult result = load();
  if (result.exitcode == 0 && stamp() != before && fs::exists(own, ec)) {
    // This start wrote to its cache: the build's copy was missing or stale.
    fs::create_directories(shared.parent_path(), ec);
    // The process number keeps simultaneous starts from writing the same temporary file. Errors
    // here only go into ec: the start's result stays as the load gave it.
    const fs::path temporary = shared.string() + "." + std::to_string(::getpid());
    if (fs::copy_file(own, temporary, fs::copy_options::overwrite_existing, ec)) fs::rename(temporary, shared, ec);
    if (ec) fs::remove(temporary, ec);
  }
  return result;
}

// Turns the camera towards the node's origin as last placed. The picture changes only with the
// next painted frame.
void centreonnode(int node, double zoom) {
  const T3dvector d = sceneplacements[node].origin - skycamera.position;
  setviewdirectiond(d * (1.0 / length(d)));
  keepviewupright();
  storeviewinframe();
  setzoomfraction(zoom);
  view_dirty = 1;
}

void set(const Tscene& s) {
  if (backbuffer.width != s.width || backbuffer.height != s.height) setbackbuffersize(s.width, s.height);
  // The site.
  observer_body = 3;
  observer_at_centre = 0;
  observer_absolute = 0;
  observer_latitude = s.latitude * degree;
  // For example, 9 degrees east in the scene becomes about -0.157 radian here.
  observer_longitude = -s.longitude * degree;  // east negative
  observer_height = s.elevation;
  site_changed = 1;
  // The instant.
  Tdatetime utc;
  utc.year = s.year;
  utc.month = static_cast<std::uint16_t>(s.month);
  utc.day = static_cast<std::uint16_t>(s.day);
  utc.hour = static_cast<std::uint16_t>(s.hour);
  utc.minute = static_cast<std::uint16_t>(s.minute);
  utc.second = static_cast<std::uint16_t>(s.second);
  // A second of 12.25 is split into 12 whole seconds, by the truncating cast above, and 250
  // milliseconds.
  utc.millisecond = static_cast<std::uint16_t>(std::lround((s.second - std::floor(s.second)) * 1000.0));
  Tdatetime tt;
  utctott(tt, utc);
  currentjd = datetojd(tt);
  // Colours and projection.
  screencolours[colour_background].red = static_cast<std::uint8_t>(s.background >> 16);
  screencolours[colour_background].green = static_cast<std::uint8_t>(s.background >> 8);
  screencolours[colour_background].blue = static_cast<std::uint8_t>(s.background);
  atmospheric_effects = s.twilight;
  // A negative projection turns the automatic choice on and leaves projectionkind as it was.
  projection_auto = s.projection < 0 ? 1 : 0;
  if (s.projection >= 0) projectionkind = s.projection;
  setzoomstep(s.zoomstep);
  // The view: the horizon up, fixed in altitude and azimuth. The horizon frame of the instant first.
  orientation_mode = 1;
  pointing_mode = 2;
  recompute_requested = 1;
  // Must run before the view is aimed: the target's position, the camera position and the
  // aberration read below have to belong to the new instant.
  skyframe();
  if (s.target >= 0 && s.target < bodycount && bodytable[s.target].position) {
    T3dvector d = *bodytable[s.target].position - skycamera.position;
    // Scaling by the distance makes the shift an angle independent of it: for a unit direction u
    // at distance 5, the sum is 5(u + aberration).
    d += aberrationvector * length(d);
    setviewdirectiond(d);
    keepviewupright();
    storeviewinframe();
    view_dirty = 1;
  } else {
    // Also the fallback for a target that is out of range or has no position.
    pointviewinhorizon(s.azimuth, s.altitude);
  }
}

void showstars(bool on) {
  // Switches the deep-sky layer too, so a caller wanting just one of them sets its word
  // afterwards.
  show_stars = on ? 1 : 0;
  show_deepsky = on ? 1 : 0;
}
void useplotstars(bool on) { showstars(on); }

void frame() { paintsky(nullptr); }

std::vector<unsigned char> pixels() {
  // Counts whole strides, so any padding at the row ends is included; without a bitmap the result
  // is empty.
  const std::size_t bytes = static_cast<std::size_t>(backbuffer.stride) * backbuffer.height;
  return rasterstate.bits ? std::vector<unsigned char>(rasterstate.bits, rasterstate.bits + bytes)
                          : std::vector<unsigned char>();
}

int writepng(const std::string& path) { return saveimage(path.c_str(), imagepngfile); }

}  // namespace headless
