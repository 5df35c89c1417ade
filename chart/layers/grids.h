// Coordinate grids: the equatorial grid of date with the celestial equator, the ecliptic grid with the
// ecliptic, the galactic grid with the galactic equator, the alt-azimuth grid with the meridian, and two grids
// fixed to the screen, each in its own colour, with longitude and latitude labels and the names of the
// frame's poles.
//
// Frames. A grid point of longitude l and latitude b is the direction (cos b cos l, sin b, cos b sin l) of the
// grid's frame (y the frame's pole); v * gridmatrix turns it into scene coordinates (chart/view/screencoords.h).
//
// Whole-degree grids run through a one-degree node lattice: longitude index 0..359, latitude index 0..180
// (latitude = index - 90 degrees). Only an eighth of the sphere is stored (a quarter for the refracted table
// of the alt-azimuth grid, whose node of apparent altitude j - 90 lies at the true altitude unrefract(j - 90))
// and the rest follows by sign changes. A depth-first walk from the node nearest the view centre marks every
// cell connected to the view, so a grid costs only the cells on the screen.
//
// Steps below one degree are drawn by the small-field grid, which works in integer tenths of an arcsecond
// (one degree = 36000, a full turn 12960000): meridians as single straight segments, parallels as chains of
// short ones, labels in sexagesimal text whose precision follows the step.
//
// Texts are Windows-1252 (the degree sign is the byte 0xB0). Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/vecmath.h"

// ---- Node tables and the visible-cell search -------------------------------------------------------------------

inline constexpr int gridlongitudes = 360;  // longitude indices 0..359
inline constexpr int gridlatitudes = 181;   // latitude indices 0..180

struct Tgridstate {
  // [i][j]: longitude i degrees (0..90), latitude j - 90 degrees (0..90: the southern quarter).
  T3fvector plain[91][91];
  // [i][j]: longitude i degrees (0..90), latitude unrefract(j - 90 degrees) (j = 0..180).
  T3fvector refracted[91][181];
  bool built = false;
  double builtpressure = 0, builttemperature = 0;  // the air the refracted table was built for
  // The grid being drawn: frame matrix and 0xRRGGBB colour.
  T3x3matrix gridmatrix = T3x3matrix(1, 0, 0, 0, 1, 0, 0, 0, 1);
  std::uint32_t gridcolour = 0;
  // Cells of the walk, [longitude][latitude]: 0 untouched; 1 seed or finished; 2..5 entered by a step down,
  // east, up, west.
  std::uint8_t cells[gridlongitudes][gridlatitudes] = {};
  // View centre in the grid frame (radians) and the seed node (whole degrees: longitude 0..359, latitude
  // -90..90).
  double centrelongitude = 0, centrelatitude = 0;
  int seedlongitude = 0, seedlatitude = 0;
  int cellerrors = 0;  // cell addresses out of range (skipped and logged)

  void reset();
};
extern Tgridstate gridstate;
inline T3x3matrix& gridmatrix = gridstate.gridmatrix;
inline std::uint32_t& gridcolour = gridstate.gridcolour;

// Fills both node tables (again after the site's air changes). Also the start-up step: 0.
int initaltazgrid();
// The unit vector of node (a, k) in the grid frame, from the plain or the refracted table. Valid for a in
// 0..359 and k in 0..180 (other values are wrapped and clamped).
void gridnode(int a, int k, T3fvector& out, bool refracted);
// The node moved by d1 (radians of arc) along its eastward tangent and by d2 along the second tangent
// (eastward x node). At the poles (k = 0 or 180) the eastward tangent points to the node 90 degrees further
// east one degree from the pole. Not renormalised.
void gridnodeoffset(int a, int k, T3fvector& out, bool refracted, double d1, double d2);
// The same for any point (longitude, latitude in radians), in double precision.
void gridpointoffset(double longitude, double latitude, T3dvector& out, double d1, double d2);
// Bilinear blend of the four nodes around fractional indices (not renormalised).
void interpolategridnode(double a, double k, T3fvector& out, bool refracted);
// step x floor(value / step + 0.5).
double roundtostep(double value, double step);
void cleargridcells();
// Sets cell (a, k). An address outside 0..359 x 0..180 writes nothing: it is counted and logged
// ("Errore nel disegno griglia di coordinate"), never shown in a message box during the paint.
void setgridcell(int a, int k, int value);
int gridcell(int a, int k);  // 0 outside the lattice
// True when the segment from the last tested node to node (a, k) may be visible: the cell is untouched and
// (previous code OR this node's clip code) is 31. The node's code becomes the previous code.
bool testgridnode(int a, int k, int& previouscode, bool refracted);
// The depth-first walk from the seed cell (a, k): every cell connected to it through nodes that are not
// trivially off the screen, stepping by the longitude and latitude steps (whole degrees).
void floodgridcells(int a, int k, int longitudestep, int latitudestep, bool refracted);

// ---- Grids ---------------------------------------------------------------------------------------------------

// One grid's switches and label forms.
struct Tgridoptions {
  bool grid = false;        // meridians and parallels
  bool line2 = false;       // the frame's equator
  bool line3 = false;       // the frame's meridian (longitudes 0 and 180)
  bool hours = false;       // longitudes in hours (equatorial grid)
  bool refracted = false;   // the refracted nodes (alt-azimuth grid with refraction on)
  bool signedlongitudes = false;  // longitudes -179..180
  bool poledistance = false;      // latitude labels as distance from the pole
  bool labels = true;
};

// Spacing of parallels for the target S (degrees), in tenths of an arcsecond.
int latitudestepunits(double s);
// Spacing of meridians for the target L (degrees), in tenths of an arcsecond: the latitude ladder for
// degrees; for hours the whole-degree steps when 4 L > 3 and the ladder of time steps below.
int longitudestepunits(double l, bool hours);
// The targets of a view of horizontal half-extent h (projection units) centred at latitude b (radians):
// S = 15 h; L = (15 h / k + Sphi / k) / 2 with k = cos b (1 - 0.2 h) + 0.2 h and Sphi the parallel step in
// degrees.
double latitudetarget(double h);
double longitudetarget(double h, double latitude, int latitudestep);

// Set by the frame while it draws the grids when the ground will be drawn over them: a scale text that the
// ground would cover, whole or in part, is then left out. False outside the grids stage.
extern bool gridsunderground;

// The boxes of the scale texts the grids drew in this frame: forgotten at the start of every frame (the frame's
// clear stage, whether grids are drawn or not); meetsgridtext tells whether a box [left, left + w) x
// [top, top + h) comes nearer to one of them than labelgap pixels beside it (the graduation along the horizon,
// drawn after the grids, leaves out a text that would run into a scale).
void forgetgridtexts();
bool meetsgridtext(float left, float top, float w, float h);

// The line pattern (chart/view/canvas.h) of the grid of a colour entry on paper, where the grids' colours may all
// be one ink: the equatorial grid and the screen grids solid, the ecliptic grid dashed, the alt-azimuth grid
// dash-dotted, the galactic grid dotted. The grid's equator or meridian line goes with it; the screen draws them
// all solid in their colours.
int gridlinepattern(int colourentry);

// The layer: equatorial, ecliptic, galactic, alt-azimuth grids and the two screen grids by the display words.
void drawgrids();
void drawgridsstage(int pass);
// One grid. North and south texts may be null (no pole names).
void drawframegrid(const T3x3matrix& frame, int colourentry, const char* north, const char* south,
                   const Tgridoptions& options);
// The whole-degree path and its parts (steps in degrees).
void drawtablegrid(int longitudestep, int latitudestep, const Tgridoptions& options);
void drawgridlines(int longitudestep, int latitudestep, const Tgridoptions& options);
void drawequatorline(int longitudestep, const Tgridoptions& options);
void drawmeridianline(int latitudestep, const Tgridoptions& options);
void drawgridpoles(const char* north, const char* south);
// The small-field grid (steps in tenths of an arcsecond).
void drawfinegrid(int longitudestep, int latitudestep, const Tgridoptions& options);

// The sub-step of the small-field parallels for a longitude step a: a when odd, else a / 2, 1 when a <= 2,
// at most one degree (36000).
int finesubstep(int a);
// Labels of the small-field grid: a latitude value (units) for a parallel step, a longitude value for a
// meridian step (hours or degrees, signed or not). Windows-1252.
std::string finelatitudelabel(int value, int latitudestep);
std::string finelongitudelabel(long long value, int longitudestep, bool hours, bool signedlongitudes);
// The frame of the ecliptic of date on the true equator (the mean obliquity plus the nutation in obliquity).
T3x3matrix trueeclipticframe();
// The two grids fixed to the screen: frame A (its pole the view direction) and frame B (its pole the screen's
// y axis, longitude 0 latitude 0 the screen centre).
T3x3matrix polarscreenframe();
T3x3matrix rectangularscreenframe();
