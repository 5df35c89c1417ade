// The chart's start-up loader: every data file the chart needs, in a fixed order, once at start-up.
//
// loadskydata runs the steps below in order; before each it shows its text on the splash window (and the
// start-up log) through the window's loader client. The steps whose data belong to the libraries above the chart
// (the configuration and the situations) are the client's.
//
//   CPU and data drives; configuration (client); time tables; sector store; chart fonts; constellation lines
//   and names; body renderer; colours ("dati\default.clr"); refraction tables; grid node tables; spectral
//   colours; clock and epochs, sky-model series; body shapes and surface features, camera, zoom and the J2000
//   ecliptic; constellation boundaries; star sprites; background images; deep-sky, corona and comet textures;
//   flare; sky palettes; artificial satellites; sites (read with the configuration); the situations (client).
//
// What no first frame needs is not read before it: the deep-sky textures (no layer draws them), the surface
// features, the flare, and the artificial satellites while they are not shown. The files are looked for in their
// steps (a missing one is noted as before) and read at their first use (the layers' ensure functions) or by
// loaddeferredchartdata, which the window calls once its first frame is shown, whichever comes first.
//
// Only the essential data stop the start: the sector headers (exit code 4; 2 when memory runs out), the
// refraction tables and the star sprites (exit code 1 when memory runs out). Everything else is optional:
// a missing or unreadable file is noted, its layer stays off, and the start goes on. Library code never
// exits: loadskydata returns the exit code and the message, and the program's top level ends the process.
#pragma once

#include <string>
#include <vector>

// Epochs (Julian days, TT) set at start-up.
inline constexpr double epochj2000 = 2451545.0;
inline constexpr double epochb1875 = 2405889.25855;
inline constexpr double epochb1900 = 2415020.313;
inline constexpr double epochb1950 = 2433282.423;

// ---- The window's side --------------------------------------------------------------------------------------------
// What the start-up tells the window and asks of the libraries above the chart. A loading step returns 0 when
// done, a positive value when its data are missing or unusable (the start goes on; `note` says why), or minus
// the exit code of a fatal failure (`note` holds the message). This base shows nothing and loads nothing.
class Tloaderclient {
 public:
  virtual ~Tloaderclient() = default;
  // Shows a step's text (Windows-1252) on the splash window and writes it to the start-up log.
  virtual void step(const std::string& text);
  // Receives every note of a skipped or failed step (Windows-1252).
  virtual void note(const std::string& text);
  // The configuration file (written with the defaults when missing), the time zone and the site list with the
  // default site (Milan, Brera).
  virtual int configuration(std::string& note);
  // The default situation of the program folder, then the computer's time and the situation saved at the last
  // exit when the preferences ask for them.
  virtual int situation(std::string& note);
};

// ---- State -------------------------------------------------------------------------------------------------------


struct Tloaderstate {
  int chartdata_loaded = 0;          // set after the site step; cleared by freeskyview
  unsigned cpufeatures = 0;          // bits 1 CPUID present, 2 MMX, 4 3DNow!
  std::vector<std::string> notes;    // what the last start skipped or could not load
  bool deepskydeferred = false;      // the deep-sky textures wait for loaddeferredchartdata
};
extern Tloaderstate loaderstate;
inline int& chartdata_loaded = loaderstate.chartdata_loaded;

// ---- Operations ----------------------------------------------------------------------------------------------------

// What a start-up ended with: exitcode 0 when the chart can run, else the process's exit code, and the
// message to show (Windows-1252; empty when the failing step showed its own).
struct Tloadresult {
  int exitcode = 0;
  std::string message;
  // The sky's header file was not found while the discs are searched: the window may ask for the disc and
  // load again (message: the one to show when it does not).
  bool medianeeded = false;
};
// Loads everything (see the top of this file). Calling it again after freeskyview loads everything again.
Tloadresult loadskydata(Tloaderclient& client);
// Frees what the chart loaded when chartdata_loaded is set (background images, horizon profile, body
// renderer, boundaries, surface features, palettes, the flare and the chart textures) and clears it. 0.
int freeskyview();

// Reads what the start-up deferred and no frame has read yet (see the top of this file); a file found at start-up
// that cannot be read now is told once, as any damaged data file (core/base/filenotices.h). True when something
// was waiting.
bool loaddeferredchartdata();
// True while loaddeferredchartdata has something to read.
bool deferredchartdata();
// Makes what the first frame would otherwise make first, for a loading thread with time to spare while the
// window is built: the Sun's first surface map, which is of the start's date whenever it is made, and, given the
// largest client area the sky view may have (the screen's; 0 when unknown), a back buffer for it, whose memory
// the view's first size then takes (raster/framebuffer.h, setbackbuffersize).
void prepareforfirstframe(int clientwidth = 0, int clientheight = 0);

// The texture steps: each texture is read from the data folder as a TGA; a missing file is noted and leaves
// the texture empty. A file that cannot be read is tried once more after freeing one unit of cached sky
// data; when it still fails the texture stays empty. Return the number of textures loaded.
int loaddeepskytextures();
int loadcoronatexture();
int loadcomettextures();
