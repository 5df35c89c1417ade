// The chart's drawing interface for print mode, and a canvas that records what is drawn.
//
// On the screen the chart layers draw into the frame buffer through the raster library. When the chart is
// printed, previewed or exported as a vector file, the same layers draw the same figures through a
// ChartCanvas instead: lines, polylines, polygons, ellipses, rectangles, text and images, with a current pen,
// brush, text colour and font. The window layer implements it over its painter (printer, preview, PDF/SVG);
// RecordingCanvas keeps every call for tests.
//
// Coordinates are device units of the printed area with (0, 0) at its top-left corner, y downwards. Colours
// are 0xRRGGBB words. The painter brackets each drawing stage with beginlayer/endlayer, so a vector export
// can group a layer's figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/labels.h"

struct Tcanvaspoint {
  float x = 0, y = 0;
};

// Line patterns of a pen: solid, or dashes and gaps of fixed lengths in device units (printcanvas.cpp) that run on
// from one line to the next one that starts where it ended.
enum : int { canvaslinesolid = 0, canvaslinedashed = 1, canvaslinedotted = 2, canvaslinedashdotted = 3 };

// A pen: lines of the width in device units (0 and 1 both give the thinnest line) in a pattern.
struct Tcanvaspen {
  std::uint32_t colour = 0;
  int width = 1;
  int pattern = canvaslinesolid;
};

// A font asked of the device: the cell height in device units, the weight (400 normal, 700 bold), the face
// (empty: the device's default sans-serif) and whether it is the symbol font of the Bayer letters.
struct Tcanvasfont {
  int height = 30;
  int weight = 400;
  const char* face = "";
  bool symbol = false;
};

// Alignment of canvas text at its anchor (the raster text flags: chart/raster fonts); with canvastextbaseline
// the anchor's y is the text's baseline.
enum : int { canvastextleft = 0, canvastextcentre = 1, canvastextright = 2, canvastexttop = 0,
             canvastextmiddle = 4, canvastextbottom = 8, canvastextbaseline = 16 };

// A canvas is also the device of the print labels (raster/labels.h): the label queue measures, aligns and draws
// through the canvas given to the frame, in the canvas font of each label.
class ChartCanvas : public Tlabeldevice {
 public:
  virtual ~ChartCanvas() = default;
  // Names the layer whose figures follow, and ends it.
  virtual void beginlayer(const char* name) = 0;
  virtual void endlayer() = 0;
  virtual void setpen(const Tcanvaspen& pen) = 0;
  virtual void setbrush(std::uint32_t colour) = 0;
  virtual void setfont(const Tcanvasfont& font) = 0;
  // The text colour of the texts that follow. It stays in force, with the text alignment, for the labels queued
  // afterwards (the label queue takes both when a label is queued, as it would from a device context).
  void settextcolour(std::uint32_t colour) {
    textcolour_ = colour;
    applytextcolour(colour);
  }
  std::uint32_t textcolour() const { return textcolour_; }
  // The alignment (flags below) of the labels queued from now on; left and top at first.
  void settextalign(int align) { textalign_ = align; }
  int textalign() const { return textalign_; }
  // Figures in the current pen; the closed ones filled with the current brush when `filled`.
  virtual void line(float x0, float y0, float x1, float y1) = 0;
  virtual void polyline(const Tcanvaspoint* points, int count) = 0;
  virtual void polygon(const Tcanvaspoint* points, int count, bool filled) = 0;
  virtual void ellipse(float cx, float cy, float rx, float ry, bool filled) = 0;
  // The rectangle between two corners (both inclusive) filled with a colour, no outline.
  virtual void fillrect(int x0, int y0, int x1, int y1, std::uint32_t colour) = 0;
  // Text in the current font and text colour at an anchor, aligned by the flags above.
  virtual void text(float x, float y, const char* text, int align) = 0;
  // Width and height of the text in the current font.
  virtual void measuretext(const char* text, int& width, int& height) = 0;
  // Text broken at blanks into lines that fit the box between (x0, y0) and (x1, y1), left aligned from its
  // top; what does not fit the box is cut. This default breaks with measuretext and draws each line with
  // text (one line per font height).
  virtual void textinbox(int x0, int y0, int x1, int y1, const char* text);
  // 32-bit pixels (blue, green, red, fourth byte) of width x height with the row stride in bytes, scaled into
  // the rectangle at (x, y) of w x h device units.
  virtual void image(int x, int y, int w, int h, const std::uint8_t* pixels, int width, int height, int stride) = 0;
  // Limits what is drawn from now on to the union of the polygons; no polygons lift the limit.
  virtual void clip(const std::vector<std::vector<Tcanvaspoint>>& polygons) = 0;
  // True for a vector-file export: the background is not filled there.
  virtual bool ismetafile() const = 0;

  // The print labels' device: the font is a Tcanvasfont (null: the font in force); the alignment is the
  // device-context value of textalign (centre 6, right 2, bottom 8, baseline 24).
  void measurelabel(const void* font, const std::string& text, int& width, int& height) override;
  std::uint32_t labelalignment() const override;
  std::uint32_t labelcolour() const override { return textcolour_; }
  void drawlabel(const void* font, std::uint32_t colour, int x, int y, const std::string& text) override;

 protected:
  // Takes the colour of settextcolour for the texts drawn from now on.
  virtual void applytextcolour(std::uint32_t colour) = 0;

 private:
  std::uint32_t textcolour_ = 0;
  int textalign_ = 0;
};

// Records every call (figures, state changes, layer brackets) in order.
class RecordingCanvas : public ChartCanvas {
 public:
  struct Tcall {
    std::string what;            // the member's name: "line", "polygon", "beginlayer", ...
    std::vector<float> values;   // its numbers in argument order (points flattened x, y)
    std::string text;            // the layer name, text or font face
    std::uint32_t colour = 0;    // the colour argument, or the colour in force for figures and text
    int width = 0;               // the pen width in force for figures
    int pattern = canvaslinesolid;  // the pen's line pattern in force for figures
  };
  std::vector<Tcall> calls;
  bool metafile = false;
  // Character cell of measuretext: width per byte, height of the current font.
  int charwidth = 10;

  void beginlayer(const char* name) override;
  void endlayer() override;
  void setpen(const Tcanvaspen& pen) override;
  void setbrush(std::uint32_t colour) override;
  void setfont(const Tcanvasfont& font) override;
  void line(float x0, float y0, float x1, float y1) override;
  void polyline(const Tcanvaspoint* points, int count) override;
  void polygon(const Tcanvaspoint* points, int count, bool filled) override;
  void ellipse(float cx, float cy, float rx, float ry, bool filled) override;
  void fillrect(int x0, int y0, int x1, int y1, std::uint32_t colour) override;
  void text(float x, float y, const char* text, int align) override;
  void measuretext(const char* text, int& width, int& height) override;
  void image(int x, int y, int w, int h, const std::uint8_t* pixels, int width, int height, int stride) override;
  void clip(const std::vector<std::vector<Tcanvaspoint>>& polygons) override;
  bool ismetafile() const override { return metafile; }

  // The names of the layers begun, in order.
  std::vector<std::string> layers() const;
  // The calls named `what`.
  std::vector<Tcall> named(const std::string& what) const;

 private:
  Tcanvaspen pen_;
  std::uint32_t brush_ = 0, textcolour_ = 0;
  Tcanvasfont font_;
  Tcall& add(const char* what);
  void applytextcolour(std::uint32_t colour) override;
};

// ---- Print objects ------------------------------------------------------------------------------------------------
// The pen and fonts every layer uses in print mode, set up anew at the start of every print frame: a black
// solid pen of width 2; the label font and the Greek font of height 30, the large font of height 50, all of
// normal weight; the Greek font is the symbol font (the Bayer letters), the large one serves constellation
// names and the below-horizon notice.
struct Tprintobjects {
  Tcanvaspen printpen{0x000000, 2};
  Tcanvasfont printlabelfont{30, 400, "", false};
  Tcanvasfont printgreekfont{30, 400, "Symbol", true};
  Tcanvasfont printlargefont{50, 400, "", false};
};
extern Tprintobjects printobjects;
