// The callouts a slide-show script lays over the chart: boxes with a text in a chosen font and colours, or a
// JPEG picture, optionally joined by a reference line to an anchor point. The CALLOUT and SHOWJPG lines create
// them, DELCALLOUT removes one, a new slide and the DELETECALLOUTS options clear them, and the script editor
// places new ones with the mouse. They are not part of situation files.
//
// Chart units: a point (u, v) lies at pixel (centre x + u * pixels per unit in x, centre y + v * pixels per unit
// in y) of the chart view (chartview), each rounded by adding 0.5 and truncating, so callouts move with the zoom
// and the window size but not with the view direction.
// Colours are 0x00RRGGBB with flag bits: background bit 31 = fill drawn; border bit 31 = outline drawn (text
// kind), bit 30 = reference line drawn. Only the low 24 bits are colour.
//
// Width scaling: a slide remembers the chart width it was made for (scriptstate.referencewidth). A text callout
// made while the back buffer has another width gets its font height and width scaled by back-buffer width /
// reference width; a picture is drawn at its pixel size scaled the same way.
//
// The callouts are drawn by the chart frame after every chart layer (the frame's callouts stage), into the
// frame buffer only: never into a print, preview or metafile (printmode).
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "annotations/script.h"
#include "raster/fonts.h"

// A decoded callout picture: pixels 0x00RRGGBB, rows top-down. Shared by the copies of a callout; the last
// copy that lets it go frees it.
struct Tcalloutpicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  // The picture smoothly scaled to the size it was last drawn at (made again when that changes), shared by
  // every callout that shows it.
  mutable std::shared_ptr<const Tcalloutpicture> scaled;
};

struct Tcallout {
  int kind = 0;                     // 0 text, 1 picture
  double boxx = 0, boxy = 0;        // top-left corner of the box, chart units
  double width = 0, height = 0;     // box size in pixels (measurecallout)
  double anchorx = 0, anchory = 0;  // anchor of the reference line, chart units
  std::uint32_t textcolour = 0;
  std::uint32_t backgroundcolour = 0;
  std::uint32_t bordercolour = 0;
  std::string text;  // the text with real line breaks (Windows-1252), or the picture's full path (UTF-8)
  Tlogfont font;     // text kind: the font record as the line carries it
  // Text kind: the font record scaled to the chart width (what is drawn) and the font made from it; none when
  // no system font could be built.
  Tlogfont drawnfont;
  std::shared_ptr<const Tbitmapfont> bitmapfont;
  // Picture kind: the decoded picture; none when the file could not be decoded.
  std::shared_ptr<const Tcalloutpicture> picture;
};

// The callouts on screen, drawn in index order.
extern std::vector<Tcallout> callouts;

// What the script editor is placing on the chart: a callout (its index in `callouts`, -1 none; while
// `firststage` is set the whole callout follows the mouse, afterwards only its anchor) or a clip (a video
// form of the media layer, `clipformid` > 0 while one is placed, -1 none).
struct Tdiaplacement {
  bool firststage = false;
  int calloutindex = -1;
  bool clipplacing = false;
  int clipformid = -1;
  // The editor's OK (1303) and Cancel (1304) while a callout is placed (calloutplacekey).
  std::function<void(int command)> placekey;
  void reset() { *this = Tdiaplacement{}; }
};
extern Tdiaplacement diaplacement;

// A callout is being placed (the index is one of the list).
bool placingcallout();

// Constructs a callout (a picture is decoded from the path, a text gets its scaled font), measures it, sets
// the positions and colours, appends it and returns its index. Width and height come from the measurement.
int addcallout(const std::string& text, const Tlogfont* font, double boxx, double boxy, double anchorx, double anchory,
               std::uint32_t textcolour, std::uint32_t backgroundcolour, std::uint32_t bordercolour, int kind);
// Removes the first callout whose text equals `text` exactly, or the first picture whose file name is the
// last part of `text`; 1 when one was removed, else 0.
int deletecallout(const std::string& text);
// What names a callout to the user and in a DELCALLOUT line: its text; for a picture its file name (the
// picture's path is that of the script's folder on this computer, which a saved script does not carry).
std::string callouttitle(const Tcallout& callout);
// Empties the list and ends any callout placement (index -1).
void clearcallouts();

// The font record scaled from the reference width to the back-buffer width (height and width times
// backbuffer.width / referencewidth, integer parts); unchanged when either width is not above 0 or they agree.
Tlogfont scaledlogfont(const Tlogfont& font, int referencewidth, int bufferwidth);
// The bitmap font a callout draws with for a font record: a cell height of |height| pixels (16 for 0, the
// system default font), the record's weight (400 for 0), face name and italic byte; a face the system lacks
// gives the system's sans-serif font, an italic of a family without one its upright face slanted. Built once
// per height, weight, face and style. Null when no font can be built.
std::shared_ptr<const Tbitmapfont> calloutbitmapfont(const Tlogfont& font);

// A picture scaled smoothly to width x height (both above 0): each axis averages the source pixels a
// target pixel covers when it shrinks and interpolates linearly between the nearest two when it grows.
Tcalloutpicture scalecalloutpicture(const Tcalloutpicture& picture, int width, int height);

// Picture: the picture's size (0 x 0 without one). Text: the extent of its lines in its font plus 2 pixels in
// each direction; an empty text 0 x 0; without a font the size stays as it was.
void measurecallout(Tcallout& callout);

// Pixel geometry of a callout on the chart as it stands now.
struct Tcalloutgeometry {
  int left = 0, top = 0, right = 0, bottom = 0;  // the box (right and bottom exclusive)
  int anchorx = 0, anchory = 0;                  // the anchor pixel
  int linex = 0, liney = 0;                      // the box corner the reference line starts from
};
Tcalloutgeometry calloutgeometry(const Tcallout& callout);

// Draws one callout into the frame buffer (nothing in print mode).
void drawcallout(const Tcallout& callout);
// Moves the callout being placed to the mouse (mouseposition): the whole callout in the first stage, else
// only its anchor; the reference line is drawn only while the anchor lies outside the box.
void followmouse();
// followmouse, then draws every callout in list order.
void drawcallouts();
// While a callout is placed, 1303 (Enter, also a left click on the chart) and 1304 (Esc) go to the script
// editor's OK and Cancel and 0 comes back (consumed); any other command, and every command when nothing is
// placed, comes back unchanged.
int calloutplacekey(int command);
