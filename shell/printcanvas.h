// The chart's drawing interface (chart/view/canvas.h) over a QPainter: what the chart layers draw when the chart is
// printed, previewed, or written as a PDF or SVG file.
//
// Coordinates are the painter's logical coordinates: the printing code maps them onto the device (tenths of a
// millimetre on paper), so the canvas never scales anything itself. Texts arrive in Windows-1252; those in the
// symbol font (the Bayer letters) use the symbol encoding, where Latin letters stand for the Greek ones, and are
// drawn as the Greek letters themselves.
//
// Fonts are asked for by their cell height, as the chart's print code gives them: the distance from the top of
// the tallest letter to the bottom of the lowest (ascent + descent), in device units.
#pragma once

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPointF>
#include <QString>

#include <map>
#include <utility>

#include "chart/view/canvas.h"

class QPainter;

class TPainterCanvas : public ChartCanvas {
 public:
  // painter: active on its device. metafile: the canvas is a vector file (the chart leaves its background
  // unfilled there).
  TPainterCanvas(QPainter& painter, bool metafile);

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
  void textinbox(int x0, int y0, int x1, int y1, const char* text) override;
  void image(int x, int y, int w, int h, const std::uint8_t* pixels, int width, int height, int stride) override;
  void clip(const std::vector<std::vector<Tcanvaspoint>>& polygons) override;
  bool ismetafile() const override { return metafile_; }

  // The layers begun so far, in order (for the tests and the log).
  int layercount() const { return layers_; }

 private:
  void applytextcolour(std::uint32_t colour) override;
  QString decode(const char* text) const;

  QPainter& painter_;
  bool metafile_;
  QPen pen_;
  // A patterned pen's period, the distance into it where the last line ended and that end (device units), and
  // the pen width the pattern is counted in.
  double dashlength_ = 0, dashrun_ = 0;
  QPointF dashend_;
  int dashunit_ = 1;
  QColor brush_;
  QColor textcolour_;
  QFont font_;
  bool symbol_ = false;
  bool clipped_ = false;  // clip() saved the painter's state
  int layers_ = 0;
  // Pixel sizes of the fonts asked for so far: (cell height, weight) -> Qt pixel size.
  std::map<std::pair<int, int>, double> sizes_;
};

// The colour of a canvas colour word 0xRRGGBB.
QColor canvascolour(std::uint32_t rgb);
// A text of the symbol font as Unicode: the Latin letters of the symbol encoding become the Greek letters they
// stand for (a alpha, b beta, g gamma, ..., J theta symbol, j phi symbol, w omega); other characters are read as
// Windows-1252.
QString symboltext(const char* text);
