// The chart's start-up loader: every data file the chart needs, in a fixed order, once at start-up.
//
// loadskydata runs the steps below in order; before each it shows its text on the splash window (and the
// start-up log) through `loaderhooks.step`. Steps whose data belong to other modules are hooks those modules
// install; a step whose hook is empty is noted as skipped and the start goes on. The constellation steps
// and their releases start out as the chart's own (chart/layers/constellations.h, chart/layers/horizon.h).
//
//   CPU and data drives; configuration (hook); time tables; sector store; chart fonts; constellation lines
//   and names (hook); body renderer (hook); colours ("dati\default.clr"); refraction tables; grid node tables
//   (hook); spectral colours (hook); clock and epochs, sky-model series; body shapes and surface features
//   (hooks), camera, zoom and the J2000 ecliptic; constellation boundaries (hook); star sprites; background images (hook); deep-sky,
//   corona and comet textures; flare; sky palettes (hook); artificial satellites; sites (hook); the default
//   situation (hook); the start-up time and the exit situation (hooks).
//
// Only the essential data stop the start: the sector headers (exit code 4; 2 when memory runs out), the
// refraction tables and the star sprites (exit code 1 when memory runs out). Everything else is optional:
// a missing or unreadable file is noted, its layer stays off, and the start goes on. Library code never
// exits: loadskydata returns the exit code and the message, and the program's top level ends the process.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "chart/layers/charttextures.h"
#include "chart/layers/constellations.h"
#include "chart/layers/horizon.h"

// Epochs (Julian days, TT) set at start-up.
inline constexpr double epochj2000 = 2451545.0;
inline constexpr double epochb1875 = 2405889.25855;
inline constexpr double epochb1900 = 2415020.313;
inline constexpr double epochb1950 = 2433282.423;

// ---- Hooks -------------------------------------------------------------------------------------------------------
// A loading hook returns 0 when done, a positive value when its data are missing or unusable (the start goes
// on; `note` says why), or minus the exit code of a fatal failure (`note` holds the message).
using Tloadhook = std::function<int(std::string& note)>;

struct Tloaderhooks {
  // Shows a step's text (Windows-1252) on the splash window and writes it to the start-up log.
  std::function<void(const std::string& text)> step;
  // Receives every note of a skipped or failed step (Windows-1252).
  std::function<void(const std::string& note)> note;
  Tloadhook configuration;           // the configuration file (written with the defaults when missing)
  Tloadhook constellations = loadconstellationstep;  // figure lines and the constellation label table
  Tloadhook bodyrenderer;            // the 3-D body renderer's tables and texture list
  Tloadhook altazgrid;               // the grid node tables
  Tloadhook spectralcolours;         // the star colour table made more saturated
  Tloadhook shapes;                  // the body shapes, ring meshes and scene nodes
  Tloadhook surfacefeatures;         // the named surface features (same splash step as the shapes)
  Tloadhook constellationbounds = loadconboundsstep;  // constellation boundaries
  Tloadhook backgroundimages;        // registered background images: memory, index, placement, star lists
  Tloadhook skypalettes;             // the sky-background palettes
  Tloadhook sites;                   // the site list, selecting the default site (Milan, Brera)
  Tloadhook defaultsituation;        // the default situation of the program folder
  Tloadhook startuptime;             // the computer's time when the preference asks for it
  Tloadhook exitsituation;           // the situation saved at the last exit when the preference asks for it
  // Released by freeskyview (each may be empty).
  std::function<void()> freebackgroundimages, freehorizonprofile = ::freehorizonprofile, freebodyrenderer,
      freeconstellationbounds = freeconbounds, freesurfacefeatures, freepalettes;
};
extern Tloaderhooks loaderhooks;

// ---- State -------------------------------------------------------------------------------------------------------


struct Tloaderstate {
  int chartdata_loaded = 0;          // set after the site step; cleared by freeskyview
  unsigned cpufeatures = 0;          // bits 1 CPUID present, 2 MMX, 4 3DNow!
  std::vector<std::string> notes;    // what the last start skipped or could not load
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
Tloadresult loadskydata();
// Frees what the chart loaded when chartdata_loaded is set (background images, horizon profile, body
// renderer, boundaries, surface features, palettes, the flare and the chart textures) and clears it. 0.
int freeskyview();

// The texture steps: each texture is read from the data folder as a TGA; a missing file is noted and leaves
// the texture empty. A file that cannot be read is tried once more after freeing one unit of cached sky
// data; when it still fails the texture stays empty. Return the number of textures loaded.
int loaddeepskytextures();
int loadcoronatexture();
int loadcomettextures();
