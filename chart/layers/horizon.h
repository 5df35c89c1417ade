// The observer's horizon: its profile, the test whether a direction lies below it, and the horizon layer of
// the chart (line, ground, graduation, cardinal points, the below-horizon notice).
//
// Profile: a closed chain of nodes of increasing azimuth (radians from north through east, possibly beyond
// 2 pi) with the true altitude of the horizon at each, refraction already removed: a flat horizon at true
// altitude 0 (refraction off) or unrefract(0) (refraction on, about -0.57 degree), one altitude for all
// azimuths when the user gave one point, or the user's points joined by straight lines in the (azimuth,
// zenith distance) plane with a node at least every degree (the nodes between the points are at most
// horizonprofilestepsmax, so a line that swings up and down at every point spaces them wider: the profile's
// size does not follow the number of swings); user points are always lowered by refraction.
// Between nodes the altitude is interpolated linearly in azimuth. The profile follows its inputs: the
// user's points (`horizonpoints`), refraction_on and the air of core/base/refraction.h; any change of them
// rebuilds it before its next use.
//
// The horizon frame is horizonmatrix (core/base/frames.h): x north, y zenith, z east.
//
// Drawing: the profile's nodes are projected, the chain is cut into screen segments clipped to the clip
// rectangle (each stored with its upper end first and whether the walk along the chain runs down the
// screen along it: the ground lies left of a segment walked downwards and right of one walked upwards),
// the ground below the line is filled (on the screen row by row from the segments crossing each row; in
// print as a polygon closed along the page border), then the line is drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/uistrings.h"
#include "core/base/vecmath.h"

class ChartCanvas;

// ---- The user's horizon ------------------------------------------------------------------------------------

// One user point: azimuth and zenith distance in tenths of a degree (altitude = (900 - zenith) / 10 deg).
struct Thorizonpoint {
  std::int32_t azimuth = 0;
  std::int32_t zenith = 900;
};

// ---- Profile and segments -------------------------------------------------------------------------------------

// The most nodes the profile puts between the user's points: a line of 6,500 degrees (a horizon of ordinary
// peaks is well below 1,000) still has a node every degree.
inline constexpr int horizonprofilestepsmax = 65536;

struct Thorizonnode {
  T3fvector direction{1, 0, 0};  // unit vector in the horizon frame
  float azimuth = 0;             // radians, increasing along the chain
  float altitude = 0;            // radians, true altitude of the horizon
  float x = 0, y = 0;            // screen point of this frame (when in front)
  std::int32_t code = 0;         // clip code of this frame
};

struct Thorizonsegment {
  float x0 = 0, y0 = 0;  // upper end
  float x1 = 0, y1 = 0;  // lower end
  double x = 0;          // work: where the segment crosses the current row
  std::uint8_t down = 0; // 1 when the walk along the chain runs from the upper to the lower end
  std::uint8_t limb = 0; // 1 for a piece of the orthographic limb that bounds the ground (not drawn)
};

struct Thorizonstate {
  std::vector<Thorizonpoint> points;     // `horizonpoints`: the user's horizon (empty: flat)
  std::uint64_t pointsversion = 0;       // changed by sethorizonpoints
  std::vector<Thorizonnode> profile;     // `horizonprofile`
  std::vector<Thorizonsegment> segments; // `horizonsegments` of the last drawn frame
  // What the profile was built from.
  bool built = false;
  std::uint64_t builtversion = 0;
  int builtrefraction = 0;
  double builtpressure = 0, builttemperature = 0;
  void reset() { *this = Thorizonstate{}; }
};
extern Thorizonstate horizonstate;
inline std::vector<Thorizonpoint>& horizonpoints = horizonstate.points;
inline std::vector<Thorizonnode>& horizonprofile = horizonstate.profile;
inline std::vector<Thorizonsegment>& horizonsegments = horizonstate.segments;

// ---- Operations ---------------------------------------------------------------------------------------------

// Replaces the user's horizon (the horizon editor and the horizon files call it) and rebuilds the profile.
void sethorizonpoints(const std::vector<Thorizonpoint>& points);
// Builds the profile from `count` points (count 0: flat).
void buildhorizonprofile(int count, const Thorizonpoint* points);
// Builds it from horizonpoints.
void buildhorizonprofile();
// Builds it when it is missing or its inputs changed since it was built.
void ensurehorizonprofile();
void freehorizonprofile();

// The true altitude (radians) of the horizon at an azimuth (radians, any value).
double horizonaltitude(double azimuth);
// 1 when the scene direction lies below the horizon, 0 otherwise (also for a zero direction: altitude 0
// against the horizon at azimuth 0).
int belowhorizon(const T3dvector& direction);

// The frame's horizon segments: projects the nodes and fills horizonsegments (clipped to the clip
// rectangle widened by a pixel). Mirrored charts walk the chain backwards, so the ground keeps its side of
// the walk. In the orthographic projection, where the horizon passes behind the visible hemisphere, the
// ground's edge follows the limb (segments marked `limb`, which the line leaves out).
void buildhorizonsegments();
// Ground of the screen: the pixels below the horizon line of horizonsegments, in `colour`, added when
// `additive`. Every pixel whose position lies on the ground side of the segments crossing its row is
// filled; rows that no segment crosses are ground or sky as a whole, decided by belowhorizon.
void fillhorizonground(std::uint32_t colour, bool additive);
// The same in print: a polygon along the segments closed along the page border, even-odd filled.
// Transparent ground is the polygon filled in the background colour (what the layers drew below the horizon
// does not show through on paper) with a diamond hatch of 10-unit pitch over it, the hatch left out when the
// ground colour is the background colour.
void printhorizonground(ChartCanvas& canvas, std::uint32_t colour, bool transparent, std::uint32_t background);
// A vertex of a print polygon (device units).
struct Tpolypoint {
  int x = 0, y = 0;
  bool operator==(const Tpolypoint&) const = default;
};
// The ground polygon of the print fill: the walk along the segments, joined clockwise along the border of
// the clip rectangle where the line leaves it, and the ring around the whole page appended when the probe
// pixel's side disagrees with belowhorizon (so that the even-odd fill covers the ground). Empty without
// segments.
std::vector<Tpolypoint> horizongroundpolygon();
// The parts of the line (x0, y0)-(x1, y1) inside the polygon by the even-odd rule, drawn with the canvas's
// pen (coordinates truncated). Nothing for a line whose ends coincide.
void drawlineinpolygon(ChartCanvas& canvas, const std::vector<Tpolypoint>& polygon, int x0, int y0, int x1, int y1);

// ---- Layers ----------------------------------------------------------------------------------------------------

// Whether the ground drawn over the chart would cover some of the box [x0, x1) x [y0, y1) (pixels, or print
// units): a segment of horizonsegments (as the last buildhorizonsegments left them, the limb's left out) crosses
// it, or its centre lies below the horizon.
bool groundmeetsbox(float x0, float y0, float x1, float y1);

void drawhorizon();             // ground and line
// The horizon line of the frame as obstacles of the label placement (boxes strung along its segments), queued
// before the labels are placed: a name stays on one side of the horizon, not cut in two by the ground drawn
// over it after the labels.
void queuehorizonlabelobstacles();
void drawhorizonline();         // the line alone (over the landscape picture)
void drawhorizongraduation();   // azimuth ticks and labels along the horizon
// The graduation's ticks and texts as obstacles of the label placement, queued before the labels are placed:
// the graduation is drawn after the names, and a name placed on "107°" would read as one with it.
void queuegraduationobstacles();
void drawcardinalpoints();      // the eight directions below the horizon
void drawbelowhorizonnotice();  // "Oggetto sotto l'orizzonte" when the view centre is below the horizon

// The graduation step (degrees) for a horizontal half extent h of the view (projection units).
int graduationstep(double halfextent);
// The UI text of the cardinal point at an azimuth in whole degrees.
Tuitext cardinaltext(int azimuth);
