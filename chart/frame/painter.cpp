// The frame painter.
//
// Sections: state and the stage times; limits; this module's stages; the frame.
#include "chart/frame/painter.h"

#include <cmath>
#include <cstdio>

#include "chart/editors/backgroundeditor.h"
#include "chart/editors/outlineeditor.h"
#include "chart/frame/stages.h"
#include "chart/layers/atmosphere.h"
#include "chart/layers/constellations.h"
#include "chart/layers/fovframes.h"
#include "chart/layers/grids.h"
#include "chart/layers/horizon.h"
#include "chart/layers/objectmarks.h"
#include "chart/layers/overlays.h"
#include "chart/layers/stars.h"
#include "chart/view/camera.h"
#include "chart/view/canvas.h"
#include "chart/view/clock.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/screencoords.h"
#include "core/base/calendar.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/observer.h"
#include "raster/additive.h"
#include "raster/bodytextures.h"
#include "raster/fonts.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"
#include "sky/sectors.h"
#include "sky/visibility.h"

// ---- State ---------------------------------------------------------------------------------

Tpainterclients painterclients;

// Indexed by the stage_... values. paintsky zeroes the rows when a frame starts and runstage adds
// to them, so after a frame they still hold its times, and a stage that did not run reads 0.
Tstagetime stagetimes[stagecount];
void (*stageprobe)(int stage) = nullptr;

void resetpainter() {
  painterstate.reset();
  for (Tstagetime& t : stagetimes) t = Tstagetime{};
  stageprobe = nullptr;
}

// ---- Limits -----------------------------------------------------------------------------------------------------

namespace {

constexpr int minlimit = 200, maxlimit = 2500;  // 1/100 mag
constexpr std::int32_t offsetunset = static_cast<std::int32_t>(0x80000000u);

// Works in hundredths of a magnitude. With base 612, slope 384, no offset and field 0.1 the
// logarithm is -1 and the result 996: a narrower field raises the limit. A field of 0 gives plus
// infinity and so 2500; a negative field gives NaN and so 200.
int limitforfield(double base, double slope, double field, int offset) {
  // The marker is the smallest 32-bit integer; added as it stands, it would pull the sum far below
  // zero and pin the limit at 200.
  if (offset == offsetunset) offset = 0;
  const double v = base - slope * std::log10(field) + offset;
  // Both clamps come before the cast, because converting a double outside the range of int is
  // undefined.
  if (!(v >= minlimit)) return minlimit;  // also NaN
  if (v > maxlimit) return maxlimit;
  return static_cast<int>(v);
}

}  // namespace

int starlimitforfield(double field, int offset) { return limitforfield(612.0, 384.0, field, offset); }
int deepskylimitforfield(double field, int offset) { return limitforfield(850.0, 250.0, field, offset); }

// ---- This module's stages ----------------------------------------------------------------------------------------

namespace {

const Tcolourentry& colourof(int item) { return chartcolours[item]; }

}  // namespace

void markviewsectors() {
  const T3x3matrix& v = skycamera.view;
  // Elements 6 to 8 of the view matrix serve as the direction of view. Normalising after the
  // narrowing to float gives them unit length in the precision they are used in.
  T3fvector d{static_cast<float>(v.m[6]), static_cast<float>(v.m[7]), static_cast<float>(v.m[8])};
  normalize(d);
  viewdirection = d;
  initprojection();
  marksectorsinview(skycamera.view, aberrationvector);
}

// On the screen the whole frame buffer takes the background's pixel value. In print mode the page
// is filled with its rgb value instead, and a metafile gets no fill, so an exported picture
// carries no background rectangle.
void clearframe() {
  const Tcolourentry& background = colourof(colour_background);
  if (!printmode) {
    clearframebuffer(background.pixel());
    return;
  }
  ChartCanvas* canvas = painterstate.printcanvas;
  if (canvas && !canvas->ismetafile())
    canvas->fillrect(0, 0, rasterclip.width - 1, rasterclip.height - 1, background.rgb());
}

namespace {

// The centre cross's arms run from `crossinner` to `crossouter` pixels from the view's centre, as thick as the
// chart's lines.
constexpr int crossinner = 5, crossouter = 20;
// A thickness of 0 or less counts as 1. The drawer casts this to unsigned, where a negative value
// would turn into an enormous width.
int crosswidth() { return linethickness > 0 ? linethickness : 1; }

}  // namespace

// Leaves the middle open, so that an object at the centre is not covered: with cx = 400 the
// horizontal arms run from 380 to 395 and from 405 to 420. The obstacles queued for the labels
// repeat this geometry and must change with it.
void drawcentrecross() {
  const std::uint32_t c = colourof(colour_centrecross).pixel();
  const int cx = chartview.cx, cy = chartview.cy;
  const auto w = static_cast<unsigned>(crosswidth());
  drawhlinew(cx - crossouter, cy, cx - crossinner, c, linetype, w);
  drawhlinew(cx + crossinner, cy, cx + crossouter, c, linetype, w);
  drawlinei(cx, cy - crossouter, cx, cy - crossinner, c, 0, linetype, w);
  drawlinei(cx, cy + crossinner, cx, cy + crossouter, c, 0, linetype, w);
}

void queuecentrecrossobstacles() {
  const float cx = static_cast<float>(chartview.cx), cy = static_cast<float>(chartview.cy);
  // Each arm's pixels, as wide as the pen draws them (from half its width before the line's pixel), with no
  // gap beside them: the name of a small object in the centre still finds room in a corner between the arms.
  const int width = crosswidth();
  // The pen's offset is half the width, rounded down: a width of 3 starts 1 pixel before the line
  // and covers one pixel on either side, a width of 1 starts on the line itself.
  const float w = static_cast<float>(width), before = static_cast<float>(width >> 1);
  // Both end pixels count, hence the + 1: 20 - 5 + 1 = 16 pixels an arm, as from 380 to 395.
  constexpr float length = crossouter - crossinner + 1, outer = crossouter, inner = crossinner;
  queuelabelobstacle(cx - outer, cy - before, length, w, 0);
  queuelabelobstacle(cx + inner, cy - before, length, w, 0);
  queuelabelobstacle(cx - before, cy - outer, w, length, 0);
  queuelabelobstacle(cx - before, cy + inner, w, length, 0);
}

void drawtelescopemarker() {
  double ra = 0, dec = 0;
  // position is asked for once a frame in which the stage runs, and a false return leaves quietly,
  // before ra and dec are used.
  if (!painterclients.telescope || !painterclients.telescope->position(ra, dec)) return;
  constexpr double ly_in_au = 63241.978609625665;
  // The y axis points to the celestial pole and x to right ascension 0: ra = dec = 0 gives (1, 0,
  // 0) and dec = 90 degrees gives (0, 1, 0), before the scaling and the turn by equatormatrix.
  const T3dvector d =
      T3dvector(std::cos(ra) * std::cos(dec), std::sin(dec), std::sin(ra) * std::cos(dec)) * ly_in_au * equatormatrix;
  double x = 0, y = 0;
  // A position that does not project in front of the viewer has no place on the chart, so x and y
  // are used only after this test.
  if (!infront(vectortoscreend(d, x, y, j2000matrix))) return;
  const std::uint32_t c = colourof(colour_telescope).pixel();
  const unsigned w = static_cast<unsigned>(linethickness > 0 ? linethickness : 1);
  // The marker keeps the fractions of a pixel, unlike the centre cross. Its four arms start 5
  // pixels from the centre and end on the circle of radius 20.
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  drawlinef(fx - 20, fy, fx - 5, fy, c, 0, linetype, w);
  drawlinef(fx + 5, fy, fx + 20, fy, c, 0, linetype, w);
  drawlinef(fx, fy - 20, fx, fy - 5, c, 0, linetype, w);
  drawlinef(fx, fy + 5, fx, fy + 20, c, 0, linetype, w);
  drawcirclef(fx, fy, 20.0f, c, linetype, w);
}

namespace {

// One line of a developer overlay in the label font.
void overlayline(int y, const char* text, std::uint32_t colour) {
  drawtext(chartfonts.label, 1, y, text, colour, 0, 10);
}

// Lines of a developer overlay, 10 pixels apart after the line at y.
template <std::size_t n>
void overlaylines(int y, const char* const (&lines)[n], std::uint32_t colour) {
  // y moves on before each line is drawn and is the function's own copy: a caller that passes 50
  // gets its first line at 60, and its own y stays at 50.
  for (const char* line : lines) overlayline(y += 10, line, colour);
}

}  // namespace

// Runs after updateprofile has filled the counters, so the stage figures belong to the frame being
// drawn. All lines share one buffer, so each text must be drawn before the next is formatted.
void drawprofilingoverlay() {
  const Tpainterstate& p = painterstate;
  char line[96];
  constexpr std::uint32_t white = 0xFFFFFF;
  auto timeline = [&](int y, int counter, const char* stage) {
    // The counters hold nanoseconds; the factor 1e-6 turns 2500000 into 2.500 ms.
    std::snprintf(line, sizeof line, "tempo: %10.3f ms (%s)", static_cast<double>(p.profilecounters[counter]) * 1e-6,
                  stage);
    overlayline(y, line, white);
  };
  std::snprintf(line, sizeof line, "tempo: %10.3f ms (loop disegno) x %d",
                static_cast<double>(p.profilecounters[profile_frameloop]) * 1e-6, p.framecount);
  overlayline(1, line, white);
  timeline(11, profile_windowpaint, "client window paint");
  timeline(21, profile_total, "totali");
  timeline(41, profile_mousemove, "mousemove");
  std::snprintf(line, sizeof line, "chiamate a mousemove: %d", p.mousemovecalls);
  overlayline(51, line, white);
  // The order must follow the profile_... counters from profile_updatestardata on, because the
  // loop below pairs name i with counter profile_updatestardata + i.
  static constexpr const char* names[] = {
      "updatestardata", "updatemessagebars", "updatewindows", "paintbitmap", "cancella schermo", "via lattea",
      "mostra immagini", "disegno stelle e ogg.", "disegno confini", "disegno pianeti", "disegno orizzonte",
      "effetti aria", "iniz sfondo", "dis sfondo", "dis sfondo loop interno", "drawpolys", "calcpositions",
      "calcshadow", "clippolys", "sort"};
  int y = 61;
  // Twenty rows from y = 61 to 251 leave y at 261 for the polygon count. The frame rate then goes
  // to 271 and the remaining four counts to 281 to 311.
  for (int i = 0; i < 20; ++i, y += 10) timeline(y, profile_updatestardata + i, names[i]);
  const struct {
    const char* format;
    int value;
  } counts[] = {{"%d poligoni disegnati", p.polygonsdrawn}, {"%d drawvertexnumber", p.drawvertexnumber},
                {"%d drawnormalnumber", p.drawnormalnumber}, {"%d drawpolynumber", p.drawpolynumber},
                {"%d celnumber", p.celnumber}};
  std::snprintf(line, sizeof line, counts[0].format, counts[0].value);
  overlayline(y, line, white);
  std::snprintf(line, sizeof line, "%d iterazioni di disegno - %d fps", p.framecount, p.fps);
  overlayline(y + 10, line, white);
  y += 20;
  for (int i = 1; i < 5; ++i, y += 10) {
    std::snprintf(line, sizeof line, counts[i].format, counts[i].value);
    overlayline(y, line, white);
  }
  // updateprofile does not write these two counters, so they are emptied here once shown. The
  // write goes through painterstate because p is a const reference.
  painterstate.profilecounters[profile_background] = 0;
  painterstate.profilecounters[profile_backgroundinner] = 0;
}

void drawimagehelp() {
  int image = 0;
  const char* status = nullptr;
  double step = 0;
  backgroundregistrationinfo(image, status, step);
  constexpr std::uint32_t grey = 0x808080;
  char line[96];
  int y = 20;
  overlayline(y, "Gestione immagini nebulose attiva", grey);
  // Accented letters are single bytes, not UTF-8 sequences. A hex escape swallows every hex digit
  // after it, so a space or the end of the string must follow \xE8 and \xE0.
  std::snprintf(line, sizeof line, "L'immagine corrente \xE8 la n.%d", image);
  overlayline(y += 10, line, grey);
  // A status text takes the place of the step and the key list, which are then left out.
  if (status) {
    overlayline(y + 10, status, grey);
    return;
  }
  overlayline(y += 10, "Lo step di variazione delle quantit\xE0", grey);
  std::snprintf(line, sizeof line, "alfa,delta,ro, e scala \xE8 di %f", step);
  overlayline(y += 10, line, grey);
  static constexpr const char* keys[] = {
      "y Y           Cambia immagine", "des. sin.     Alfa", "giu' su          Delta", "Ins Canc        Ro",
      "x X             Scala X", "b B             Scala Y", "v V             Sigma (stretch)",
      "m                Modalit\xE0 tre punti", "c C             Carica/salva", "r                 Nuova immagine",
      "R                Elimina immagine (IRREVERSIBILE!)", "t T              Aum./dim. step"};
  overlaylines(y, keys, grey);
}

void drawoutlinehelp() {
  int outline = 0, polygon = 0, polygons = 0;
  bool active = false;
  outlineeditorinfo(outline, polygon, polygons, active);
  constexpr std::uint32_t white = 0xFFFFFF;
  char line[96];
  int y = 20;
  overlayline(y, "Creazione outline attiva", white);
  std::snprintf(line, sizeof line, "L'outline corrente \xE8 la n.%d", outline);
  overlayline(y += 10, line, white);
  std::snprintf(line, sizeof line, "Poligono attivo: %d di %d", polygon, polygons);
  overlayline(y += 10, line, white);
  std::snprintf(line, sizeof line, "Poligono attivo: %s", active ? "SI" : "NO");
  overlayline(y += 10, line, white);
  static constexpr const char* keys[] = {"c       carica", "C      salva", "t       nuovo poligono",
                                         "T      nuovo outline", "r       aggiunge punto", "R      toglie punto",
                                         "y       + outline", "Y      - outline", "m      cambia punto",
                                         "M      cambia poligono"};
  overlaylines(y, keys, white);
}

// Must run once and last: the pixels are changed in place, so a second pass would filter the
// result again, and anything drawn later would miss the filter.
void negateframe() {
  // choosecolours pointed the table at negativecolours for the layers; once the frame is drawn it
  // goes back to the screen's own colours.
  chartcolours = screencolours.data();
  // The cast on stride makes the whole product size_t, so it is not computed in int.
  negateframebuffer(rasterstate.bits, static_cast<std::size_t>(backbuffer.stride) * backbuffer.height);
}

void drawsectorgrid() {
  // A store whose headers do not match sectorcount, such as an empty one, draws nothing; the loop
  // below indexes headers by sector number without a further check.
  if (sectorstore.headers.size() != static_cast<std::size_t>(sectorcount)) return;
  const int depth = deepestsectordepth;
  if (depth < 0 || depth >= sectordepthcount) return;
  const std::uint32_t edgecolour = colourof(colour_stars).pixel();
  const std::uint32_t textcolour = colourof(colour_starnames).rgb();
  const unsigned w = static_cast<unsigned>(linethickness > 0 ? linethickness : 1);
  char number[16];
  // Sectors of one depth are numbered in one run, from this depth's start up to but not including
  // the start of the next, so sectordepthstart needs an entry past the deepest depth.
  for (int s = sectordepthstart[depth]; s < sectordepthstart[depth + 1]; ++s) {
    const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
    if (!h.visible) continue;
    int x[3] = {}, y[3] = {}, code[3];
    for (int k = 0; k < 3; ++k) code[k] = directiontoscreen(h.corner[k], x[k], y[k], identitymatrix);
    for (int k = 0; k < 3; ++k) {
      const int j = (k + 1) % 3;
      // An edge with an end that is not in front is left out whole, not clipped, so a sector at
      // the border of the projection may show one edge or none.
      if (infront(code[k]) && infront(code[j])) drawlinei(x[k], y[k], x[j], y[j], edgecolour, 0, linetype, w);
    }
    int cx = 0, cy = 0;
    // The number depends on the centre alone and can appear without edges. It is the index into
    // sectorstore.headers, counted across all depths, not within this one.
    if (infront(directiontoscreen(h.centre, cx, cy, identitymatrix))) {
      std::snprintf(number, sizeof number, "%04d", s);
      drawtextalign(textcentrex | textcentrey, chartfonts.label, cx, cy, number, textcolour, 0, 10);
    }
  }
}

// ---- The frame -----------------------------------------------------------------------------------------------------

namespace {

// Step: the date stays within the years -1000000 .. 1000000.
void clampyears() {
  // currentjd is the master: the calendar date is derived from it in every frame that reaches
  // set-up. Outside the range both are rewritten, so that they go on naming the same moment.
  jdtodate(currenttt, currentjd);
  if (currenttt.year < -1000000) {
    currenttt = Tdatetime{};
    currenttt.year = -1000000, currenttt.month = 1, currenttt.day = 1;
    currentjd = datetojd(currenttt);
  } else if (currenttt.year > 1000000) {
    currenttt = Tdatetime{};
    currenttt.year = 1000000, currenttt.month = 12, currenttt.day = 31;
    currenttt.hour = 23, currenttt.minute = 59, currenttt.second = 59, currenttt.millisecond = 999;
    currentjd = datetojd(currenttt);
  }
}

// The display words a drag frame keeps (Tdragsnapshot's order).
int* const dragwords[] = {&star_limit_mag,  &deepsky_limit_mag, &show_constellation_bounds,
                          &show_altaz_grid, &equatorial_lines,  &show_ecliptic_grid};

// The loops here and in restoredragsnapshot count to 6, the length of dragwords; a word added
// there needs both loops and Tdragsnapshot::values to grow.
void takedragsnapshot(Tdragsnapshot& d) {
  for (int i = 0; i < 6; ++i) d.values[i] = *dragwords[i];
}

void restoredragsnapshot(const Tdragsnapshot& d) {
  for (int i = 0; i < 6; ++i) *dragwords[i] = d.values[i];
}

// The colour table of the frame and what goes with it.
void choosecolours(ChartCanvas* canvas) {
  if (printmode) {
    chartcolours = printcolours.data();
    // Fresh print objects for every print frame; the label font is the small bitmap font.
    chartfonts.label = chartfonts.small;
    printobjects = Tprintobjects{};
    painterstate.printcanvas = canvas;
    printdc = canvas;
  } else {
    chartcolours = screencolours.data();
    chartfonts.label = chartfonts.small;
  }
  // Set from the screen's background in print mode too, but the negative table below and the
  // closing filter both also require that printmode is clear.
  negativemode = isbrightbackground(screencolours[colour_background]) ? 1 : 0;
  if (negativemode && !printmode) {
    buildnegativecolours();
    chartcolours = negativecolours.data();
  }
}

// Runs stage s when this frame needs it: timed, and in print mode bracketed as a layer of the canvas.
void runstage(int s) {
  const auto stage = static_cast<Tpainterstage>(s);
  // The condition is tested at the stage's turn, not in advance, so it sees what earlier stages of
  // the same frame set, such as negativemode from set-up.
  if (!stageruns(stage)) return;
  ChartCanvas* canvas = printmode ? painterstate.printcanvas : nullptr;
  // Stages before stage_clear only compute, so they open no layer on the canvas. The layer's name
  // comes from stagenames, which must stay in the order of the stage values.
  const bool layer = canvas && s >= stage_clear;
  if (layer) canvas->beginlayer(stagenames[s]);
  // The clock is read inside the layer bracket and stopped before the probe, so neither counts
  // toward the stage's time.
  const std::int64_t t0 = readtimestamp();
  drawstage(stage);
  stagetimes[s].ns += readtimestamp() - t0;
  ++stagetimes[s].calls;
  if (stageprobe) stageprobe(s);
  if (layer) canvas->endlayer();
}

// Both ends are included, and the order of the stage values is the drawing order: moving a stage
// in the enumeration changes what covers what.
void runstages(int first, int last) {
  for (int s = first; s <= last; ++s) runstage(s);
}

// The overlay figures of this frame.
void updateprofile(std::int64_t start) {
  Tpainterstate& p = painterstate;
  std::int64_t* c = p.profilecounters;
  const auto ns = [](int s) { return stagetimes[s].ns; };
  // Measured up to this point, so the overlays and the negative filter are not in it.
  // profile_total, in contrast, runs from frame start to frame start and includes time spent
  // outside the painter.
  c[profile_frameloop] = readtimestamp() - start;
  c[profile_total] = p.frameperiod;
  c[profile_clear] = ns(stage_clear);
  c[profile_milkyway] = ns(stage_milkyway);
  c[profile_images] = ns(stage_backgroundimages);
  c[profile_skyobjects] = ns(stage_skyobjects) + ns(stage_deepskypictures);
  c[profile_bounds] = ns(stage_constellationbounds);
  c[profile_planets] = ns(stage_planets) + ns(stage_solidbodies);
  c[profile_horizon] = ns(stage_horizon) + ns(stage_horizonline) + ns(stage_panorama);
  c[profile_air] = ns(stage_atmosphere) + ns(stage_atmosphereover);
}

// Steps 32 to 37 of a frame that reached its layers.
void finishframe(std::int64_t start) {
  Tpainterstate& p = painterstate;
  if (!printmode) {
    // The first frame has no predecessor, and framestart 0 stands for that: the period is then 0.
    p.frameperiod = p.framestart ? start - p.framestart : 0;
    p.framestart = start;
    ++p.framecount;
    ++p.framesinsecond;
    // Times are nanoseconds, so a window closes after at least one second; fps is the number of
    // frames counted in it, not divided by its exact length.
    if (start - p.secondstart >= 1000000000) {
      p.fps = p.framesinsecond;
      p.framesinsecond = 0;
      p.secondstart = start;
    }
    updateprofile(start);
  }
  // The developer overlays (screen only).
  runstages(stage_sectorgrid, stage_outlinehelp);
  // Cleared after the overlay has shown them, so the mouse figures count from one screen frame to
  // the next.
  if (!printmode) {
    p.mousemovecalls = 0;
    p.profilecounters[profile_mousemove] = 0;
  }
  // Comes after the last stage that may read the drag frame's words, and puts back the values
  // setupframe saved.
  if (p.view_dragging) restoredragsnapshot(p.drag);
  // The request to keep the tracks is used up here. A frame ended by the clock does not get this
  // far, so the request then waits for the next one.
  keep_tracks_once = 0;
  view_dirty = 0;
  frame_ready = printmode ? 0 : 1;
  // Last, so that the developer overlays go through the filter together with the chart.
  runstage(stage_negative);
}

}  // namespace

// ---- The painter's set-up stages ------------------------------------------------------------------------------------

void clockstage() { painterstate.clockstopped = simulationclockstep() ? 0 : 1; }

void setupframe() {
  // Must come first: the epochs below are computed from currentjd and have to see the clamped
  // date.
  clampyears();
  setchartgeometry();
  star_limit_mag = starlimitforfield(chartview.field, star_mag_offset);
  deepsky_limit_mag = deepskylimitforfield(chartview.field, deepsky_mag_offset);
  if (projection_auto) projectionkind = chartview.field > 0.25 ? azimuthalequidistant : gnomonic;
  // Taken after the limits are computed, so the restore at the end brings back this frame's limits
  // and not those of the last.
  if (painterstate.view_dragging) takedragsnapshot(painterstate.drag);
  choosecolours(painterstate.printcanvas);
  // Epochs of the frame.
  prev_days_since_j2000 = days_since_j2000;
  // 2451545.0 is the Julian date of J2000 and 2415020.0 that of the 1900 epoch. At J2000 the first
  // value is 0 and the second 36525 / 36525 = 1 century.
  days_since_j2000 = currentjd - 2451545.0;
  centuries_since_j1900 = (currentjd - 2415020.0) / 36525.0;
  // Tracks are cleared when the site or the way the view is held changes, unless a situation asked to keep them.
  if ((site_changed || pointing_mode != painterstate.lastpointingmode ||
       orientation_mode != painterstate.lastorientationmode) &&
      !keep_tracks_once && painterclients.annotations)
    painterclients.annotations->cleartracks();
  // Stored even when the tracks were kept, so a change excused once does not clear them in the
  // next frame.
  painterstate.lastpointingmode = pointing_mode;
  painterstate.lastorientationmode = orientation_mode;
}

void updateskystage() {
  updatesky();
  // The flag is lowered as it is answered, so one recomputation leads to one unloading; the
  // pressure flag below works the same way.
  if (skymodelstate.recomputed) {
    skymodelstate.recomputed = 0;
    unloadoldsunmap();
  }
  if (skymodelstate.pressure_changed) {
    skymodelstate.pressure_changed = 0;
    blendskypalettes();
  }
}

// ---- The frame -----------------------------------------------------------------------------------------------------

void paintsky(ChartCanvas* canvas) {
  // Nothing to draw into.
  if (!printmode && (!rasterstate.bits || !rasterstate.rows)) return;
  if (printmode && !canvas) return;
  if (rasterclip.width <= 0 || rasterclip.height <= 0) return;

  const std::int64_t start = readtimestamp();
  for (Tstagetime& t : stagetimes) t = Tstagetime{};
  painterstate.printcanvas = printmode ? canvas : nullptr;
  // Pointing follows orientation unless the view is locked on an object.
  if (pointing_mode != 3) pointing_mode = orientation_mode == 1 ? 2 : orientation_mode == 4 ? 1 : 0;
  // The simulation clock may end the frame before anything is drawn (animation pacing).
  runstage(stage_clock);
  // Set afresh by clockstage just before. When the clock ends the frame, finishframe is skipped:
  // the frame counters, the frame period and frame_ready stay as they were.
  if (painterstate.clockstopped) {
    view_dirty = 0;
  } else {
    // Set-up, the sky model, the light of the frame, the projection and the sectors in view; then the layers.
    runstages(stage_setup, stage_callouts);
    finishframe(start);
    painterstate.firstframedone = 1;
  }
  // The canvas belongs to the caller, so the pointer is not kept beyond the call.
  painterstate.printcanvas = nullptr;
}
