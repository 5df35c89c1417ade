// Renders one chart frame centred on a solid body, headless, and writes it as a PNG: a tool to look at the
// bodies while developing.
//   bodyshot out.png node zoom year month day hour minute [key=value ...]
// node: the scene body to centre (bodytable index below 18, index - 1 from 18 on), -1 for the view of the az and
// alt keys; zoom: a fractional zoom step. Keys: width height az alt milkyway zodiacal panorama enlarge (display
// words) twilight lat lon, frames (the frame is drawn that many
// times; the median CPU time of a frame is printed).
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "chart/frame/painter.h"
#include "chart/view/camera.h"
#include "chart/view/display.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"
#include "tests/chart/headless/headless.h"

int main(int argc, char** argv) {
  if (argc < 9) {
    std::fprintf(stderr, "usage: bodyshot out.png node zoom year month day hour minute [key=value ...]\n");
    return 2;
  }
  headless::Tscene s;
  const int node = std::atoi(argv[2]);
  const double zoom = std::atof(argv[3]);
  s.year = std::atoi(argv[4]);
  s.month = std::atoi(argv[5]);
  s.day = std::atoi(argv[6]);
  s.hour = std::atoi(argv[7]);
  s.minute = std::atoi(argv[8]);
  int milkyway = 0, zodiacal = 0, panorama = 0, enlarge = 0, frames = 1;
  for (int i = 9; i < argc; ++i) {
    const std::string a = argv[i];
    const auto eq = a.find('=');
    const std::string k = a.substr(0, eq);
    const double x = std::strtod(argv[i] + eq + 1, nullptr);
    if (k == "width") s.width = static_cast<int>(x);
    else if (k == "height") s.height = static_cast<int>(x);
    else if (k == "az") s.azimuth = x;
    else if (k == "alt") s.altitude = x;
    else if (k == "lat") s.latitude = x;
    else if (k == "lon") s.longitude = x;
    else if (k == "twilight") s.twilight = static_cast<int>(x);
    else if (k == "milkyway") milkyway = static_cast<int>(x);
    else if (k == "zodiacal") zodiacal = static_cast<int>(x);
    else if (k == "panorama") panorama = static_cast<int>(x);
    else if (k == "enlarge") enlarge = static_cast<int>(x);
    else if (k == "frames") frames = static_cast<int>(x);
    else {
      std::fprintf(stderr, "bodyshot: unknown key %s\n", k.c_str());
      return 2;
    }
  }
  const std::string user = headless::builduserfolder("bodyshot");
  const Tloadresult r = headless::start(headless::buildprogramfolder(), user);
  if (r.exitcode != 0) {
    std::fprintf(stderr, "bodyshot: start-up failed (%d): %s\n", r.exitcode, r.message.c_str());
    return r.exitcode;
  }
  show_centre_cross = 0;
  show_milky_way = milkyway;
  show_zodiacal_light = zodiacal;
  enlarged_bodies = enlarge;
  if (panorama) horizon_options |= 4;
  headless::useplotstars(true);
  if (node < 0) s.zoomstep = static_cast<int>(zoom);
  headless::set(s);
  headless::frame();
  if (node >= 0) {
    headless::centreonnode(node, zoom);
    headless::frame();
  }
  if (frames > 1) {
    // Thread CPU time of each further frame; the median goes to the standard output.
    std::vector<double> ms;
    for (int i = 1; i < frames; ++i) {
      timespec a{}, b{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
      headless::frame();
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
      ms.push_back(static_cast<double>(b.tv_sec - a.tv_sec) * 1e3 + static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("frames %d: median %.2f ms CPU, fastest %.2f ms\n", frames - 1, ms[ms.size() / 2], ms.front());
  }
  return headless::writepng(argv[1]) == 0 ? 0 : 1;
}
