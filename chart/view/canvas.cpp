// The recording canvas and the print objects.
#include "chart/view/canvas.h"

#include <algorithm>
#include <cstring>

// Supplies ChartCanvas's shared text helpers, built on a canvas's own setfont, measuretext and
// text, and a canvas that draws nothing but appends the drawing calls it receives to a trace. Its
// setters keep pen, brush, font and text colour as current state that later records copy from, so
// a record's colour depends on the setters called before it. layers and named read the trace back
// in call order.
constinit Tprintobjects printobjects;

void ChartCanvas::measurelabel(const void* font, const std::string& text, int& width, int& height) {
  // A null font measures with the current one; a given font stays selected afterwards.
  if (font) setfont(*static_cast<const Tcanvasfont*>(font));
  measuretext(text.c_str(), width, height);
}

std::uint32_t ChartCanvas::labelalignment() const {
  std::uint32_t v = 0;
  // The values overlap: centre (6) contains right (2) and baseline (24) contains bottom (8), so
  // the larger wins when both are set. Centre with bottom gives 14.
  if (textalign_ & canvastextcentre) v |= 6;
  if (textalign_ & canvastextright) v |= 2;
  if (textalign_ & canvastextbottom) v |= 8;
  if (textalign_ & canvastextbaseline) v |= 24;
  return v;
}

void ChartCanvas::drawlabel(const void* font, std::uint32_t colour, int x, int y, const std::string& text) {
  if (font) setfont(*static_cast<const Tcanvasfont*>(font));
  settextcolour(colour);
  // Anchored at the top left whatever textalign_ holds; this-> is needed because the parameter
  // hides the method.
  this->text(static_cast<float>(x), static_cast<float>(y), text.c_str(), canvastextleft | canvastexttop);
}

void ChartCanvas::textinbox(int x0, int y0, int x1, int y1, const char* text) {
  if (!text) return;
  const std::string all(text);
  int y = y0;
  std::string line;
  int width = 0, height = 0;
  auto flush = [&] {
    if (line.empty()) return;
    this->text(static_cast<float>(x0), static_cast<float>(y), line.c_str(), canvastextleft | canvastexttop);
    // width and height may still hold the size of a longer joined line, so the drawn line is
    // measured again. y moves on by at least 1 even when the height is 0.
    measuretext(line.c_str(), width, height);
    y += std::max(height, 1);
    line.clear();
  };
  std::size_t i = 0;
  while (i < all.size() && y < y1) {
    const std::size_t start = all.find_first_not_of(' ', i);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(all.find(' ', start), all.size());
    const std::string word = all.substr(start, end - start);
    const std::string joined = line.empty() ? word : line + " " + word;
    measuretext(joined.c_str(), width, height);
    // Greedy wrap: with a box 100 wide and 10 per character, "one two" (70) fits but "one two
    // three" (130) does not, so "three" starts the next line. A single word wider than the box is
    // kept whole on its own line.
    if (!line.empty() && width > x1 - x0) {
      flush();
      line = word;
    } else {
      line = joined;
    }
    i = end;
  }
  // Only a line's top is tested against y1, so the last line may reach below it; text still
  // waiting once y has reached y1 is dropped.
  if (y < y1) flush();
}

RecordingCanvas::Tcall& RecordingCanvas::add(const char* what) {
  Tcall& c = calls.emplace_back();
  c.what = what;
  // Colour defaults to the pen's; fills, text and the colour setters overwrite it afterwards.
  c.colour = pen_.colour;
  c.width = pen_.width;
  c.pattern = pen_.pattern;
  return c;
}

void RecordingCanvas::beginlayer(const char* name) { add("beginlayer").text = name ? name : ""; }
void RecordingCanvas::endlayer() { add("endlayer"); }

void RecordingCanvas::setpen(const Tcanvaspen& pen) {
  pen_ = pen;
  add("setpen");
}

void RecordingCanvas::setbrush(std::uint32_t colour) {
  brush_ = colour;
  add("setbrush").colour = colour;
}

void RecordingCanvas::setfont(const Tcanvasfont& font) {
  font_ = font;
  Tcall& c = add("setfont");
  c.text = font.face ? font.face : "";
  c.values = {static_cast<float>(font.height), static_cast<float>(font.weight), font.symbol ? 1.0f : 0.0f};
}

void RecordingCanvas::applytextcolour(std::uint32_t colour) {
  textcolour_ = colour;
  add("settextcolour").colour = colour;
}

void RecordingCanvas::line(float x0, float y0, float x1, float y1) { add("line").values = {x0, y0, x1, y1}; }

void RecordingCanvas::polyline(const Tcanvaspoint* points, int count) {
  Tcall& c = add("polyline");
  for (int i = 0; i < count; ++i) {
    c.values.push_back(points[i].x);
    c.values.push_back(points[i].y);
  }
}

void RecordingCanvas::polygon(const Tcanvaspoint* points, int count, bool filled) {
  Tcall& c = add(filled ? "filledpolygon" : "polygon");
  if (filled) c.colour = brush_;
  for (int i = 0; i < count; ++i) {
    c.values.push_back(points[i].x);
    c.values.push_back(points[i].y);
  }
}

void RecordingCanvas::ellipse(float cx, float cy, float rx, float ry, bool filled) {
  Tcall& c = add(filled ? "filledellipse" : "ellipse");
  if (filled) c.colour = brush_;
  c.values = {cx, cy, rx, ry};
}

void RecordingCanvas::fillrect(int x0, int y0, int x1, int y1, std::uint32_t colour) {
  Tcall& c = add("fillrect");
  c.colour = colour;
  c.values = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1)};
}

void RecordingCanvas::text(float x, float y, const char* text, int align) {
  Tcall& c = add("text");
  c.colour = textcolour_;
  c.text = text ? text : "";
  c.values = {x, y, static_cast<float>(align)};
}

void RecordingCanvas::measuretext(const char* text, int& width, int& height) {
  // One fixed width per byte, so results do not depend on installed fonts. A measurement adds no
  // record.
  width = text ? static_cast<int>(std::strlen(text)) * charwidth : 0;
  height = font_.height;
}

void RecordingCanvas::image(int x, int y, int w, int h, const std::uint8_t*, int width, int height, int) {
  // The pixel data and the last argument are left out of the record.
  add("image").values = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h),
                         static_cast<float>(width), static_cast<float>(height)};
}

// A clip records its polygons' point counts.
void RecordingCanvas::clip(const std::vector<std::vector<Tcanvaspoint>>& polygons) {
  Tcall& c = add("clip");
  for (const auto& p : polygons) c.values.push_back(static_cast<float>(p.size()));
}

std::vector<std::string> RecordingCanvas::layers() const {
  std::vector<std::string> out;
  for (const Tcall& c : calls)
    if (c.what == "beginlayer") out.push_back(c.text);
  return out;
}

std::vector<RecordingCanvas::Tcall> RecordingCanvas::named(const std::string& what) const {
  std::vector<Tcall> out;
  // The match is exact: asking for "polygon" does not return "filledpolygon" records.
  for (const Tcall& c : calls)
    if (c.what == what) out.push_back(c);
  return out;
}
