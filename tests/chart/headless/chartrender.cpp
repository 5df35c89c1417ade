// Renders one chart frame headless and writes it as a PNG: a tool to look at frames while developing.
//   chartrender out.png [key=value ...]
// Keys: width height year month day hour minute second lat lon height az alt zoom projection twilight
// background (hex 0xRRGGBB), stars (0: no stand-in star plot), sectorgrid and profiling (1: the developer
// overlays); the display words figures, bounds, names (0..3), horizon, horizonflags, marks (sky marks),
// overlays (screen overlays) and mirror. Defaults: headless::Tscene (Milan, Brera; 2025-01-15 21:00 UTC; south at 45°).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "chart/display.h"
#include "chart/painter.h"
#include "core/model/view.h"
#include "core/solarsystem/minorbodies.h"
#include "tests/chart/headless/headless.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: chartrender out.png [key=value ...]\n");
    return 2;
  }
  headless::Tscene s;
  bool stars = true, grid = false, profiling = false;
  // Display words, set after the start-up (which resets them); -1 leaves the default.
  struct Tword {
    const char* key;
    std::int32_t* word;
    int value;
  } words[] = {{"figures", &show_constellation_figures, -1}, {"bounds", &show_constellation_bounds, -1},
               {"names", &constellation_names, -1},         {"horizon", &show_horizon, -1},
               {"horizonflags", &horizon_flags, -1},        {"marks", &sky_marks, -1},
               {"overlays", &screen_overlays, -1},          {"mirror", &mirror_view, -1}};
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
    bool isword = false;
    for (Tword& w : words)
      if (k == w.key) w.value = static_cast<int>(x), isword = true;
    if (isword) continue;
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
    else if (k == "background") s.background = static_cast<unsigned>(std::strtoul(v, nullptr, 16));
    else {
      std::fprintf(stderr, "chartrender: unknown key %s\n", k.c_str());
      return 2;
    }
  }
  const std::string user = (std::filesystem::temp_directory_path() / "quilmar-chartrender").string();
  const Tloadresult r = headless::start(headless::buildprogramfolder(), user);
  if (r.exitcode != 0) {
    std::fprintf(stderr, "chartrender: start-up failed (%d): %s\n", r.exitcode, r.message.c_str());
    return r.exitcode;
  }
  for (const Tword& w : words)
    if (w.value >= 0) *w.word = w.value;
  headless::useplotstars(stars);
  painterstate.show_sector_grid = grid;
  startdebug = painterstate.show_profiling = profiling;
  headless::set(s);
  headless::frame();
  if (headless::writepng(argv[1]) != 0) {
    std::fprintf(stderr, "chartrender: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
