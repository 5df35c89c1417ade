// Object tracks: the path of one sky object over an interval of time, sampled at a fixed step, with the
// instants at which it passes behind the Moon's limb and out again and, for the Sun, the four contacts of a
// solar eclipse, and the layer that draws every track on the chart (the painter's "tracks" stage).
//
// Samples. A track of n steps holds n + 2 samples: the first lies one step before the interval (it only gives
// the direction of the first tick), then one per step from the start of the interval; a negative number of
// steps puts the interval before the clock's instant, ending at it. Each sample brings the sky model to its
// instant (for the Sun, the planets, the Moon, stars, deep-sky objects and minor bodies only the part the
// object's place needs, updateskyforbody, which gives the same places as the whole model; for the others the
// whole model, updatesky) and stores the object's apparent direction in the frame of the pointing mode in
// force (0 the scene frame, 1 the true equator of date, 2 the horizon, 3 the view), so the chart must keep
// that mode while the track is shown (the frame painter clears the tracks when it changes).
//
// Events. Between two samples a change of the state "within the Moon's disc" (never for the Sun), or for the
// Sun of "the discs of the Sun and the Moon overlap" or "one disc lies within the other", is refined by
// halving to 1e-5 day (the point is computed once more at the instant the halving ends on) and inserted as an
// extra labelled point: ingress / egress, first / fourth contact,
// second / third contact. At most tracksampleinsertions points are inserted before one sample, so a state
// that keeps changing cannot make the loop run on.
//
// The record of a point is 68 bytes in situation files, field by field (encodetrackpoint); a track's stream
// form is int32 point count, int32 label flags, the points, the name with its NUL.
//
// Drawing. A polyline through the samples in front of the viewer, a short tick across the path at every
// sample (a dot on the screen), and at the labelled samples a longer tick with a text (event name, local date
// and time as chosen, magnitude) on alternate sides of the path. In print mode the same through the print
// canvas with a pen of width 2.
//
// User-interface thread only; no Qt. The dialog and the progress window are annotations/windows/trackdialog.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/object.h"

// ---- Points and tracks ------------------------------------------------------------------------------------------
struct Ttrackpoint {
  std::int32_t ingress = 0;     // 1 on the point where the object passes behind the Moon
  std::int32_t egress = 0;      // 1 on the point where it reappears
  std::int32_t inmoon = 0;      // state: the object's direction lies within the Moon's disc
  std::int32_t contact[4] = {};  // 1 on the point of the first .. fourth contact of a solar eclipse
  std::int32_t overlap = 0;     // state (the Sun's track): the discs of the Sun and the Moon overlap
  std::int32_t inside = 0;      // state (the Sun's track): one disc lies entirely within the other
  std::int32_t label = 0;       // 1 when the point gets a labelled tick
  float direction[3] = {};      // the apparent direction in the frame of the pointing mode of the computation
  std::int32_t magnitude = 0;   // 1/100 mag
  double jd = 0;                // Julian date (TT)
  std::int32_t positionangle = 0;  // around the Moon's centre, whole degrees 0..359 (not drawn)
};
inline constexpr std::size_t trackpointbytes = 68;
void encodetrackpoint(const Ttrackpoint& p, std::uint8_t out[trackpointbytes]);
Ttrackpoint decodetrackpoint(const std::uint8_t in[trackpointbytes]);

// Label flags of a track: what its labels show.
enum : std::int32_t {
  tracklabel_magnitude = 1,
  tracklabel_year = 2,
  tracklabel_month = 4,
  tracklabel_day = 8,
  tracklabel_hours = 16,
  tracklabel_minutes = 32,
  tracklabel_seconds = 64,
};

struct Ttrack {
  std::int32_t labelflags = 0;
  std::vector<Ttrackpoint> points;  // in the order of the computation
  std::string name;                 // Windows-1252; empty when none
};

// The dialog's values, kept for the whole run.
struct Ttrackparameters {
  int labels[7] = {};         // check states of magnitude, year, month, day, hours, minutes, seconds
  double step = 1.0;          // days
  int steps = 20;             // signed number of steps
  int labelinterval = 4;      // a label every that many samples (0: none)
  std::string steptext = "1 d";
  std::string periodtext = "30 d";
  int reference = 0;          // 0..7, see settrackframe
};

struct Ttrackstate {
  std::vector<Ttrack> tracks;
  Ttrackparameters parameters;
  void reset() { *this = Ttrackstate{}; }
};
extern Ttrackstate trackstate;
inline std::vector<Ttrack>& tracks = trackstate.tracks;
inline Ttrackparameters& trackparameters = trackstate.parameters;

// Removes the track at `index` (later ones move down); an index outside the list does nothing.
void deletetrack(int index);
void cleartracks();

// The tracks block of situation files: int32 count, then each track (see the top of this file). The reader
// takes the names only when `named` (files of version 5 and later); every count is checked against the
// bytes left; false (r bad, out emptied) when the block does not read.
void appendtracklist(std::vector<std::uint8_t>& out, const std::vector<Ttrack>& list);
bool readtracklist(Tbytereader& r, bool named, std::vector<Ttrack>& out);

// ---- The dialog's rules --------------------------------------------------------------------------------------------
inline constexpr int trackmaxsteps = 10000;    // refused above
inline constexpr int trackwarnsteps = 1000;    // asked above
inline constexpr int tracksampleinsertions = 6;  // event points inserted before one sample at most

// The reference choice that matches the chart's modes: locked (pointing mode 3) orientation 1 -> 7, 3 -> 6,
// 4 -> 5, else 4; not locked 1 -> 3, 3 -> 2, 4 -> 1, else 0.
int trackreferenceofmodes(int pointingmode, int orientationmode);

// The date rule of the six date and time boxes (year, month, day, hours, minutes, seconds): every box strictly
// between the first and the last checked one is checked and disabled, the others enabled. `checked` is
// updated; `enabled` receives the states. False (nothing changed) when none is checked.
bool trackdaterule(int checked[6], bool enabled[6]);

// What the dialog's OK makes of its texts.
enum class Ttrackcheck {
  ok,
  badstep,      // a step of 0 or below: "Il passo della traccia deve essere maggiore di 0"
  toomany,      // more than trackmaxsteps steps
  askmany,      // more than trackwarnsteps: the user is asked first
};
// Parses the step and period texts into p.step (days) and p.steps (signed) as the dialog's OK does: a period
// shorter than the step makes one step of the period's length. The texts themselves are kept in p.
Ttrackcheck checktrackparameters(Ttrackparameters& p);

// ---- The computation --------------------------------------------------------------------------------------------------
// Sets the chart's modes for a reference choice (0 ICRS, 1 equator of date, 2 ecliptic, 3 local horizon,
// 4..7 object fixed with the orientation of those four): below 4 a lock is released. When either mode
// changes all tracks are deleted, and the next frame is told to keep the tracks (keep_tracks_once) so that
// the track computed now in the new modes survives the frame's own reset. Returns true when the pointing mode changed to anything but 2 (the caller
// then offers to hide the horizon).
bool settrackframe(int reference);

// The row of the body table a solar-system body refers to, -1 for every other kind.
int trackbodyindex(const Object& object);
// The object's name as a chart label names it (Windows-1252; empty for kinds without one).
std::string trackobjectname(const Object& object);

// The whole sky update (updatesky): of a sample whose object needs it, and of the clock's own instant after the
// track. A test puts a stub sky of its own in its place.
extern void (*trackskyupdate)();
// The partial update of a sample (updateskyforbody, core/model/skymodel.h) for body row 0..10, or -1 for an
// object outside the body table; false when it cannot stand for the whole update. Null: every sample runs
// trackskyupdate (a stub sky's tests, and the comparison with the whole model).
extern bool (*trackbodyupdate)(int row);

// Fills `w` for the object at the clock's current instant (the sky model is brought up to date first).
// `body` is trackbodyindex of the object.
void computetrackpoint(Ttrackpoint& w, int body, const Object& object);

enum class Ttrackresult { done, cancelled, badstep, toomany };
// Computes a track of the object with the parameters (step and steps as checktrackparameters left them) and
// appends it to `tracks`. `progress` (may be empty) is called after every sample with the fraction done and
// stops the computation when it returns true; nothing is added then. The clock is put back to the instant it
// had and the sky model recomputed for it in every case.
Ttrackresult computetrack(const Object& object, const Ttrackparameters& p,
                          const std::function<bool(double fraction)>& progress = {});

// ---- Drawing -----------------------------------------------------------------------------------------------------------
// The text of a labelled point: the event's name, then day / month / year hours:minutes:seconds as the flags
// choose, "e" after the hours in daylight time, and the magnitude. Local time.
std::string tracklabeltext(const Ttrackpoint& q, std::int32_t flags);
// The alignment of a label by the tick's x extent px and the side e (+1 or -1): on the screen the raster text
// flags (1 centre x, 2 right, 4 centre y, 8 bottom), in print the canvas's (chart/view/canvas.h).
int tracklabelalign(double px, int e);
int trackprintalign(double px, int e);
// The layer: every track (into the frame buffer, or in print mode through the print canvas).
void drawtracks();
