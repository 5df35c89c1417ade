// The headless chart.
#include "tests/chart/headless/headless.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "chart/camera.h"
#include "chart/canvas.h"
#include "chart/colours.h"
#include "chart/display.h"
#include "chart/painter.h"
#include "chart/screencoords.h"
#include "chart/solarsystem.h"
#include "core/base/calendar.h"
#include "core/base/datafiles.h"
#include "core/base/frames.h"
#include "core/solarsystem/observer.h"
#include "core/base/projection.h"
#include "core/model/skymodel.h"
#include "core/base/timescales.h"
#include "core/solarsystem/bodies.h"
#include "core/model/view.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "raster/imagefiles.h"
#include "raster/labels.h"
#include "raster/sprites.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "sky/visibility.h"

namespace headless {

namespace {
constexpr double degree = std::numbers::pi / 180.0;
}

std::string buildprogramfolder() { return std::string(QUILMAR_BIN_DIR) + "/"; }

Tloadresult start(const std::string& programfolder, const std::string& userroot) {
  namespace fs = std::filesystem;
  const fs::path root(userroot);
  for (const char* sub : {"data", "cache", "config"}) fs::create_directories(root / sub);
  platform::setprogramfolder(programfolder);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  cdsearch = 0;
  setmemorybudgets();
  initrasterlib();
  displaywords.reset();
  chartcolourstate.reset();
  resetpainter();
  resetsolarsystemlayers();
  installsolarsystemlayers();
  return loadskydata();
}

void set(const Tscene& s) {
  if (backbuffer.width != s.width || backbuffer.height != s.height) setbackbuffersize(s.width, s.height);
  // The site.
  observer_body = 3;
  observer_at_centre = 0;
  observer_absolute = 0;
  observer_latitude = s.latitude * degree;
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
  utc.millisecond = static_cast<std::uint16_t>(std::lround((s.second - std::floor(s.second)) * 1000.0));
  Tdatetime tt;
  utctott(tt, utc);
  currentjd = datetojd(tt);
  // Colours and projection.
  screencolours[colour_background].red = static_cast<std::uint8_t>(s.background >> 16);
  screencolours[colour_background].green = static_cast<std::uint8_t>(s.background >> 8);
  screencolours[colour_background].blue = static_cast<std::uint8_t>(s.background);
  atmospheric_effects = s.twilight;
  projection_auto = s.projection < 0 ? 1 : 0;
  if (s.projection >= 0) projectionkind = s.projection;
  setzoomstep(s.zoomstep);
  // The view: the horizon up, fixed in altitude and azimuth. The horizon frame of the instant first.
  orientation_mode = 1;
  pointing_mode = 2;
  recompute_requested = 1;
  skyframe();
  T3dvector d;
  anglestovector(d, s.azimuth * degree, s.altitude * degree, horizonmatrix);
  if (s.target >= 0 && s.target < bodycount && bodytable[s.target].position) {
    d = *bodytable[s.target].position - skycamera.position;
    d += aberrationvector * length(d);
  }
  setviewdirectiond(d);
  keepviewupright();
  storeviewinframe();
  view_dirty = 1;
}

void plotstars(int) {
  if (sectorstore.headers.size() != static_cast<std::size_t>(sectorcount)) return;
  const int limit = star_limit_mag;
  for (int s = 0; s < sectordepthstart[deepestsectordepth + 1]; ++s) {
    if (!sectorstore.headers[static_cast<std::size_t>(s)].visible) continue;
    ensuresector(s, sectorlevelcount - 1, 0);
    const auto block = sectorstars(s);
    const std::uint8_t* end = block.data() + block.size();
    for (const std::uint8_t* p = block.data(); p < end;) {
      const std::ptrdiff_t bytes = starrecordlength(p, end);
      if (bytes <= 0) break;
      const int magnitude = starrecordmagnitude(p);
      if (magnitude > limit) break;  // brightest first
      T3dvector position(recordposition(p));
      if (const std::uint8_t* precise = starfield(p, star_preciseposition, end))
        position = {loadf64le(precise), loadf64le(precise + 8), loadf64le(precise + 16)};
      if (const std::uint8_t* motion = starfield(p, star_propermotion, end))
        position += T3dvector(loadf3le(motion)) * days_since_j2000;
      T3dvector d = position - skycamera.position;
      d += aberrationvector * length(d);
      const T3dvector v = d * skycamera.view;
      int code = 0;
      clipcode(v, code);
      if (code == clipinside) {
        const Tpixeld px = projectd(v);
        // Brighter stars get brighter rows of the sprite table: 200 at magnitude -1.5, 16 at the limit.
        const double t = std::clamp((magnitude + 150.0) / (limit + 150.0), 0.0, 1.0);
        if (ChartCanvas* canvas = printmode ? painterstate.printcanvas : nullptr) {
          // On paper: a disc in the stars' colour, 2 to 12 units across by brightness.
          const Tcolourentry& c = chartcolours[colour_stars];
          const std::uint32_t rgb = (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
          const float r = static_cast<float>(6.0 - 5.0 * std::sqrt(t));
          canvas->setpen(Tcanvaspen{rgb, 0});
          canvas->setbrush(rgb);
          canvas->ellipse(static_cast<float>(px.x), static_cast<float>(px.y), r, r, true);
        } else {
          drawstarf(static_cast<float>(px.x), static_cast<float>(px.y), static_cast<int>(200 - 184 * std::sqrt(t)), 5);
        }
      }
      p += bytes;
    }
  }
}

void useplotstars(bool on) { stages[stage_skyobjects].run = on ? plotstars : nullptr; }

void frame() { paintsky(nullptr); }

std::vector<unsigned char> pixels() {
  const std::size_t bytes = static_cast<std::size_t>(backbuffer.stride) * backbuffer.height;
  return rasterstate.bits ? std::vector<unsigned char>(rasterstate.bits, rasterstate.bits + bytes)
                          : std::vector<unsigned char>();
}

int writepng(const std::string& path) { return saveimage(path.c_str(), imagepngfile); }

}  // namespace headless
