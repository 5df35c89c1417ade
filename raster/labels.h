// Deferred labels and their placement.
//
// Object names on the chart are not drawn where they are asked for. During a frame every label goes into a
// queue with its anchor object (a point with a half-size); at the end of the frame placelabels gives each
// label a place and draws those that have one. A label keeps its queued place when that is free; else it
// moves, in one-pixel steps around its own anchor, to the first free spot; a label that finds no free spot
// is not drawn. Free means clear of the labels already placed (and a few pixels beside them), of every
// blocking anchor object and of the figures queued as obstacles, and wholly inside the frame: no two drawn
// labels overlap and no label covers a star or a small object that has a label of its own, a text the chart
// drew in place, nor a symbol or line drawn before the names (deep-sky symbols, the meridian).
//
// Priority: labels are placed in the order of their rank (lower first), labels of equal rank in queue
// order. Stars and solar-system bodies rank by their magnitude, deep-sky objects after them and everything
// else after those (labelrank_*), so the brighter objects keep their places and the faint ones give way.
// A placement query looks the obstacles near a box up in a grid, and a search along a side jumps past each
// obstacle it meets instead of trying every pixel, so placement runs for every frame however many labels
// are queued.
//
// Screen frames draw with the bitmap fonts (fonts.h); print frames through the print hooks below.
// The queue is library state (one chart, one UI thread); nothing here is thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/fonts.h"

// One queued label. Boxes are [x, x + width) x [y, y + height) in pixels.
struct Tlabel {
  std::uint32_t align = 0;  // textcentrex 1, else textright 2; textcentrey 4, else textbottom 8; 0 left, top
  float x = 0, y = 0;       // current top-left corner of the text box
  float x0 = 0, y0 = 0;     // top-left corner as queued (restored when placement fails)
  int width = 0, height = 0;
  Tbitmapfont font;         // screen labels: the bitmap font (a shallow copy of the caller's record)
  const void* printfont = nullptr;  // print labels: the font object of the device
  std::string text;         // the label's own copy of the text
  // Class of the anchor object for the overlap rule: 0, 2, 4, 5 the anchor always blocks; 1, 3 only when
  // both radii are below 25 pixels; other values never. Kind 5 also restricts the sides a label may move to.
  int kind = 0;
  float anchorx = 0, anchory = 0;  // the anchor point (object position on screen)
  float radiusx = 0, radiusy = 0;  // the anchor object's half-size, also the gap between anchor and label
  std::uint32_t colour = 0;        // screen: the text flags word of drawtextf; print: the text colour
  int spacing = 0, lineheight = 0;  // passed to drawtextf
  int extra = 0;                   // the caller's last text argument, kept with the label (not drawn)
  float rank = 0;                  // placement order: lower ranks are placed first (labelrank_*)
  // Pixels kept free left and right of the blocking anchor square by the other labels: a star's glow reaches
  // past the core its own label keeps clear of, and a name beside it would run into its name across it.
  float guard = 0;
  bool shown = true;               // placed: drawn by drawlabels (false when no free spot was found)
  bool obstacle = false;           // queued by queuelabelobstacle: only its anchor square counts, it is not placed
};

// A box [x0, x1) x [y0, y1) that no label may cover but the one at queue position `owner` (-1: none): a
// piece of a figure drawn before the names. Kept apart from the labels, in few bytes: a frame has thousands.
struct Tlabelbox {
  float x0, y0, x1, y1;
  int owner;
};

// Pixels kept free beside a placed label, left and right: two labels on one line never run into one word.
constexpr int labelgap = 3;

// Ranks of the placement order. Stars and bodies pass their magnitude (in magnitudes, brighter first); the
// deep-sky layer passes labelrank_deepsky, after every star; other labels keep labelrank_other, after those.
constexpr float labelrank_deepsky = 1000.0f;
constexpr float labelrank_other = 2000.0f;
// The names of the stars and bodies brighter than this magnitude (Betelgeuse, Rigel, the bright planets, the
// Sun and the Moon) are never lost to the figures: where the symbols and lines queued as box obstacles leave such
// a name no free place, it takes the place it would have without them, clear of the other names and anchors.
constexpr float labelrank_keptname = 2.5f;

// The queue: the deferral switch and the entries. Entries are kept between frames (capacity grows by
// 1024); count returns to 0 after every placelabels.
constexpr std::size_t labelqueuegrowth = 1024;
struct Tlabelqueue {
  std::uint8_t deferred = 1;          // labels are queued (always 1)
  std::vector<Tlabel> entries;        // entries.size() is the capacity
  int count = 0;
  std::vector<Tlabelbox> boxes;       // queueboxobstacle's, emptied with the entries
};
extern Tlabelqueue labelqueue;

// Set by the chart painter while the chart is drawn into a print, preview, metafile or image-export device
// context instead of the frame buffer: placelabels then draws into the print device (printdc).
extern int printmode;

// The device print labels are measured with and drawn into: the chart's print canvas (chart/view/canvas.h
// ChartCanvas is one). measurelabel gives the text's extent in the font (a device font object; null: the font
// in force); labelalignment the device's text-alignment value (TA_ flags: centre 6, right 2, bottom 8,
// baseline 24); labelcolour its text colour; drawlabel selects the font, sets the colour and left-top alignment
// and writes the text at (x, y).
class Tlabeldevice {
 public:
  virtual void measurelabel(const void* font, const std::string& text, int& width, int& height) = 0;
  virtual std::uint32_t labelalignment() const = 0;
  virtual std::uint32_t labelcolour() const = 0;
  virtual void drawlabel(const void* font, std::uint32_t colour, int x, int y, const std::string& text) = 0;

 protected:
  ~Tlabeldevice() = default;
};
// The device print labels are drawn into (the chart's print canvas); set with printmode.
extern Tlabeldevice* printdc;

// Screen labels: measures the text with the font (width = the advance of every character the font has,
// height = its tallest glyph), puts the box beside the anchor by the alignment (centred horizontally:
// x = ax - w / 2; right: x = ax - (w + rx); else x = ax + rx; likewise vertically; alignment 5 puts the
// label below the anchor, y = ay + ry) and appends the label with its placement rank. 0, or -1 when memory
// runs out (the label is dropped).
int queuelabelfont(int kind, float anchorx, float anchory, float radiusx, float radiusy, int align,
                   const Tbitmapfont& font, const char* text, std::uint32_t flags, int spacing, int lineheight,
                   int extra, float rank = labelrank_other, float guard = 0);
// Print labels: measures with the device, takes its alignment (TA_ value v: v & 0x18 adds 4, v & 8 adds 8,
// v & 2 adds 2, v & 6 adds 1) and text colour, works on whole pixels. 0 or -1 as above; -1 also without a
// device.
int queuelabel(int kind, float anchorx, float anchory, float radiusx, float radiusy, const void* font, Tlabeldevice* dc,
               const char* text, float rank = labelrank_other);

// A box [x, x + width) x [y, y + height) that no label may cover: a text the chart draws in place (the
// scales of the reference lines). Queued as an entry without text (never drawn) whose blocking anchor square
// is the box widened by `gap` pixels left and right: labelgap for a text, so that a label keeps the gap it
// keeps from another label; less for a thin line, beside which a name may stand. 0, or -1 when memory runs out.
int queuelabelobstacle(float x, float y, float width, float height, float gap = labelgap);
// A box [x, x + width) x [y, y + height) of a figure drawn before the names (a deep-sky object's symbol, a
// reference line) that no label may cover, save the label at queue position `owner` when not -1: the object's
// own name, which stands beside its figure. 0, or -1 when memory runs out.
int queueboxobstacle(float x, float y, float width, float height, int owner = -1);
// A line from (x0, y0) to (x1, y1), `halfwidth` pixels either side of its middle, as box obstacles
// (queueboxobstacle) along it, each at most two pixels across one way: together they hold the line and little
// beside it, so that a name may stand close to a slanting line as to an upright one. Nothing is queued for a
// line wholly outside the frame (rasterclip) or with an end that is not finite.
void queuelineobstacle(float x0, float y0, float x1, float y1, float halfwidth, int owner = -1);

// 1 when A's box intersects B's box or B's blocking anchor square widened by B's guard left and right
// (boxes that only touch do not intersect), else 0.
int labeloverlaps(const Tlabel& a, const Tlabel& b);
// Moves the label to the first spot around its anchor that overlaps none of the n labels (above or below,
// sliding sideways; then left or right, sliding up and down). True when one was found; else the label
// stays at the last spot tried.
bool findfreeposition(Tlabel& label, int n, const Tlabel* const* list);
// Places the queued labels, without drawing (placelabels runs it first): in rank order, each label starts at
// its queued corner, stays there when that overlaps no label placed before it (widened by labelgap on both
// sides), no other label's blocking anchor square and no box obstacle that is not its own, else moves to the
// spot findfreeposition would choose among those obstacles; with none free it goes back to its queued corner and is not shown. A spot counts only
// where the box lies wholly inside the frame (rasterclip: the frame buffer on the screen, the chart's area on
// paper): a name cut at the frame's edge is not drawn. A label whose box is not finite is not shown. Every call places
// afresh from the queued corners.
void arrangelabels();
// Draws the shown labels in queue order (screen: drawtextf; print: the print hooks), without placing them.
void drawlabels();
// End of frame: arrangelabels, drawlabels, then frees the texts and empties the queue.
void placelabels();
// Empties the queue without drawing.
void clearlabels();
