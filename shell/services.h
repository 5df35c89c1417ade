// What the window asks of the chart and of the subsystems around it, as one record of services. The program
// installs the real ones at start-up (program/quilmar.cpp); each member may be empty, and the window then does
// the least it can (no frame, no objects under the pointer, the command ignored).
//
// The chart state that every layer shares (view_dirty, resize_pending, the pick mode and the locked object) is
// declared here too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chart/frame/painter.h"  // view_dirty: set by every change of the chart, cleared by the painter after a frame
#include "core/base/object.h"

class QWidget;

// One object found under the pointer: the object (core/base/object.h) and the name shown in the choice menu
// (Windows-1252).
struct Tobjectpick {
  Object object;
  std::string name;
};

struct Tservices {
  // The chart painter: draws one frame into the back buffer (raster/framebuffer.h) and clears view_dirty.
  std::function<void()> paintsky;
  // The chart data: load (steps reported through the splash window), free, and whether they are loaded. The
  // loader returns 0, or the exit code of a fatal failure (its message already shown).
  std::function<int()> loadskydata;
  std::function<void()> freeskyview;
  std::function<bool()> chartdataloaded;
  // The zoom: the current step 0..340, and the setter (clamps, returns 1 when the step changed).
  std::function<int()> zoomstep;
  std::function<int(int step)> setzoomstep;
  // True while the animation waits for its pacing timer (no frame is needed before it fires).
  std::function<bool()> pacingtimerpending;
  // Objects near the latched pointer position: at most `capacity`, found with `mode`.
  std::function<int(std::vector<Tobjectpick>& picks, int capacity, int mode)> objectsnear;
  // The name of the first object under the latched pointer (empty when none) and how many objects lie there.
  std::function<int(std::string& name, int mode)> nearestobjectname;
  // What a chosen object is for: information window, lock, track.
  std::function<void(const Tobjectpick& pick, int x, int y)> openobjectinfo;
  std::function<void(const Tobjectpick& pick)> lockobject;
  std::function<void(const Tobjectpick& pick)> trackobject;
  std::function<void()> unlockobject;
  // An undo snapshot before a change of the view.
  std::function<void()> undosnapshot;
  // Commands of the command queue that belong to other subsystems.
  std::function<void(const std::string& path)> loadsituation;
  std::function<void(const std::string& path)> executescript;
  std::function<void(int mode)> setfullscreen;  // 0 window, 1 full screen without the bars, 2 with them
  std::function<int()> windowmode;              // the mode now
  std::function<void()> showscriptinterface;
  // After every paint: the status bars and the windows that follow the chart.
  std::function<void()> updatestatusbars;
  // Memory: frees one cache entry (0 when something was freed), frees one planet texture.
  std::function<int()> freeleastusedsector;
  std::function<void()> evicttexture;
  // Help topic pages.
  std::function<void(int topic)> showhelpcontext;
  // The script in memory (closing asks to save it when modified): its action count, its modified flag and the
  // save command (0 when saved).
  std::function<int()> scriptactioncount;
  std::function<bool()> scriptmodified;
  std::function<int(QWidget* owner)> savescriptcommand;
  // Saves the current situation as the exit situation (loaded at the next start when asked for).
  std::function<void()> savequicksituation;
  // The whole-sky window of the view menu: shown, hidden.
  std::function<void(QWidget* frame)> showyouarehere;
  std::function<void()> hideyouarehere;

  // The slide-show script: its control bar is shown (presentation mode); it waits for a key; one step of the
  // player after a key (true when the script has ended); the end of the script; the film player's time.
  std::function<bool()> scriptbarshown;
  std::function<bool()> scriptwaitingforkey;
  std::function<bool()> playscript;
  std::function<void()> endscript;
  std::function<void()> syncavitime;
  // What the film export needs of the script player: start the script from its first slide; whether it runs;
  // the frames from an action to the end at a frame rate; the next action; whether an interpolation runs and
  // the milliseconds of it still to come; backward jumps and sounds from an action on.
  std::function<void()> runscript;
  std::function<bool()> scriptrunning;
  std::function<int(int firstaction, int fps)> scriptduration;
  std::function<int()> scriptnextaction;
  std::function<bool()> scriptinterpolating;
  std::function<double()> scriptinterpolationremainingms;
  std::function<bool(int firstaction)> scripthasbackjumps;
  std::function<bool(int firstaction)> scripthassounds;
  // Puts the toolbar and the status bars into the new main frame.
  std::function<void(QWidget* frame)> decorateframe;

  void reset() { *this = Tservices{}; }
};
extern Tservices services;
