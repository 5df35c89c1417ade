// The state of the frame being drawn, which every layer reads: the redraw flag, the print canvas of a print
// frame, the developer modes, the too-many-stars question and the counters of the profiling overlay. The
// frame painter (chart/frame/painter.h) owns the frame; this header lets the layers below it see its state.
#pragma once

#include <cstdint>

class ChartCanvas;

// ---- Frame state --------------------------------------------------------------------------------------------

// Stage counters of the profiling overlay, in its line order (nanoseconds of the last frame). The painter
// fills the ones of its own stages; the sky view and the body renderer fill theirs.
enum : int {
  profile_frameloop, profile_windowpaint, profile_total, profile_mousemove, profile_updatestardata,
  profile_updatemessagebars, profile_updatewindows, profile_paintbitmap, profile_clear, profile_milkyway,
  profile_images, profile_skyobjects, profile_bounds, profile_planets, profile_horizon, profile_air,
  profile_backgroundinit, profile_background, profile_backgroundinner, profile_drawpolys,
  profile_calcpositions, profile_calcshadow, profile_clippolys, profile_sort, profilecountercount
};

// The six values the painter keeps across a frame drawn during a drag of the view: star_limit_mag,
// deepsky_limit_mag, show_constellation_bounds, show_altaz_grid, equatorial_lines and show_ecliptic_grid, in
// this order.
struct Tdragsnapshot {
  int values[6] = {};
};

struct Tpainterstate {
  int view_dirty = 1;                   // the chart must be redrawn; cleared at the end of every frame
  std::uint8_t frame_ready = 0;         // 1 after a screen frame, 0 after a print frame (the sky view clears it)
  std::uint8_t keep_tracks_once = 0;    // keep the tracks through the next change of site or mode
  std::uint8_t view_dragging = 0;       // the sky view drags the view
  std::uint8_t deepsky_image_pass = 1;  // the picture pass of the sky-object drawer is wanted
  std::uint8_t starprompt_armed = 1;    // the star question may be asked
  std::uint8_t starprompt_pending = 0;  // a layer raised the star question in this frame
  std::uint8_t printgrey = 0;           // print mode: the printer prints grey (set by the print code)
  std::uint8_t firstframedone = 0;      // the splash hand-off has happened
  std::uint8_t clockstopped = 0;        // the clock's step ended this frame before anything was drawn
  // Developer tools.
  std::uint8_t show_sector_grid = 0;
  std::uint8_t show_profiling = 0;
  std::uint8_t image_registration_mode = 0;
  std::uint8_t outline_editor_mode = 0;
  double centuries_since_j1900 = 0;     // (currentjd - 2415020) / 36525 of the frame
  int lastpointingmode = 0;             // modes seen by the previous frame (track reset)
  int lastorientationmode = 0;
  Tdragsnapshot drag;
  ChartCanvas* printcanvas = nullptr;   // the canvas of a print frame
  // Overlay figures.
  std::int64_t profilecounters[profilecountercount] = {};
  std::int64_t framestart = 0;          // steady clock of this frame's start, nanoseconds
  std::int64_t frameperiod = 0;         // from the previous frame's start
  int framecount = 0;                   // frames drawn
  int framesinsecond = 0;               // frames counted in the current second
  int fps = 0;                          // frames in the last whole second
  std::int64_t secondstart = 0;
  int mousemovecalls = 0;               // the sky view's mouse-move counters (zeroed every frame)
  // Counters of the 3-D body renderer shown by the overlay.
  int polygonsdrawn = 0, drawvertexnumber = 0, drawnormalnumber = 0, drawpolynumber = 0, celnumber = 0;

  void reset() { *this = Tpainterstate{}; }
};
extern Tpainterstate painterstate;
inline int& view_dirty = painterstate.view_dirty;
inline std::uint8_t& frame_ready = painterstate.frame_ready;
inline std::uint8_t& keep_tracks_once = painterstate.keep_tracks_once;
inline std::uint8_t& deepsky_image_pass = painterstate.deepsky_image_pass;
inline std::uint8_t& starprompt_armed = painterstate.starprompt_armed;
inline double& centuries_since_j1900 = painterstate.centuries_since_j1900;

// The star question: a layer that finds too many stars calls this; when the question is armed it is
// disarmed and asked after the frame. Returns true when it will be asked.
bool raisestarprompt();

// The readings of the clock the stages are timed with (steady, nanoseconds).
std::int64_t readtimestamp();
