// Text labels (see annotations/textlabels.h).
//
// Sections: the list; masks and fonts; placing; drawing; the situation block.
#include "annotations/textlabels.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "chart/layers/starsprites.h"
#include "chart/view/canvas.h"
#include "chart/view/commandids.h"
#include "chart/view/framestate.h"
#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "raster/fonts.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"

Ttextlabels textlabels;
Tlogfont annotationfont;
bool annotationfontset = false;

// ---- The list ----------------------------------------------------------------------------------------------------

void addtextlabel(int mode, std::uint32_t colour, const std::string& text, const Tlogfont& font, T3fvector position) {
  Ttextlabel label;
  label.mode = mode;
  label.colour = colour & 0xFFFFFFu;
  label.text = text;
  label.font = font;
  label.mask = textlabelmask(font, text, label.maskwidth, label.maskheight);
  if (mode != labelmode_screen) {
    const T3dvector d(position);
    const double n = norm(d);
    if (n > 0) position = position * (1.0 / n);
  }
  label.position = position;
  textlabels.labels.push_back(std::move(label));
  textlabels.placing = static_cast<int>(textlabels.labels.size()) - 1;
}

void deletetextlabel(int index) {
  std::vector<Ttextlabel>& labels = textlabels.labels;
  if (index < 0 || static_cast<std::size_t>(index) >= labels.size()) return;
  labels.erase(labels.begin() + index);
  if (textlabels.placing == index)
    textlabels.placing = -1;
  else if (textlabels.placing > index)
    --textlabels.placing;
}

void cleartextlabels() {
  textlabels.labels.clear();
  textlabels.placing = -1;
}

// ---- Masks and fonts ---------------------------------------------------------------------------------------------

int textlabelfontheight(const Tlogfont& font) {
  const std::int32_t h = font.height();
  if (h == 0) return 16;  // the system's default font
  // A negative height asks for the character height: the cell adds the font's leading (DejaVu's ascent and
  // descent come to 1.164 of its em).
  const std::int64_t cell = h > 0 ? h : (-static_cast<std::int64_t>(h) * 1164 + 500) / 1000;
  return static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(cell, 512)));
}

int textlabelfontweight(const Tlogfont& font) {
  const int w = static_cast<int>(font.words[4]);
  return w <= 0 ? 400 : std::min(w, 1000);
}

bool textlabelfontitalic(const Tlogfont& font) { return (font.words[5] & 0xFFu) != 0; }

namespace {

// The built fonts by cell height, weight, italic flag and face name (null where none could be built): the few
// fonts of a chart's labels and callouts stay built. The cache starts again when it is full, so that ever new
// fonts (a damaged file, callouts re-made at ever new window widths) do not pile up.
struct Tmaskfontkey {
  int height;
  int weight;
  bool italic;
  std::string face;
  bool operator<(const Tmaskfontkey& o) const {
    return std::tie(height, weight, italic, face) < std::tie(o.height, o.weight, o.italic, o.face);
  }
};
constexpr std::size_t maxcachedfonts = 8;
std::map<Tmaskfontkey, std::shared_ptr<const Tbitmapfont>>& fontcache() {
  static std::map<Tmaskfontkey, std::shared_ptr<const Tbitmapfont>> cache;
  return cache;
}

}  // namespace

std::shared_ptr<const Tbitmapfont> annotationbitmapfont(int cell, int weight, bool italic, const std::string& face) {
  const Tmaskfontkey key{cell, weight, italic, face};
  auto& cache = fontcache();
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  auto built = std::make_shared<Tbitmapfont>();
  Tfontrequest request;
  request.height = cell;
  request.weight = weight;
  // The chosen face when the system has it, else the system sans-serif face; an italic asked of a family
  // without one is its upright face slanted. A face file the builder cannot read gives the system's font.
  bool italicface = false;
  request.facepath = findfontface(face, weight, italic, &italicface);
  request.oblique = italic && !italicface;
  int status = buildbitmapfont(*built, request);
  if (status != 0 && !request.facepath.empty()) {
    request.facepath.clear();
    status = buildbitmapfont(*built, request);
  }
  std::shared_ptr<const Tbitmapfont> result;
  if (status == 0) result = std::move(built);
  if (cache.size() >= maxcachedfonts) cache.clear();
  cache.emplace(key, result);
  return result;
}

constexpr std::int64_t maxlabelmaskpixels = 8192 * 4320;

std::vector<std::uint8_t> textlabelmask(const Tlogfont& font, const std::string& text, int& width, int& height) {
  // A label's font in its weight class; without a system font the chart's own label font serves.
  const std::shared_ptr<const Tbitmapfont> built = annotationbitmapfont(
      textlabelfontheight(font), textlabelfontweight(font) >= 600 ? 700 : 400, textlabelfontitalic(font), logfontface(font));
  const Tbitmapfont* bitmap = built ? built.get() : chartfonts.label.count > 0 ? &chartfonts.label : nullptr;
  if (!bitmap || text.empty()) {
    width = height = 1;
    return std::vector<std::uint8_t>(1, 0);
  }
  // Carriage returns of a typed text would move the pen back: the line feed alone breaks the line.
  std::string lines;
  for (char c : text)
    if (c != '\r') lines.push_back(c);
  // A mask larger than any screen is never drawn (a label partly outside the view is hidden): such a text,
  // only ever found in a damaged file, keeps an empty mask instead of hundreds of megabytes.
  textbitmapsize(*bitmap, lines.c_str(), width, height);
  if (static_cast<std::int64_t>(width) * height > maxlabelmaskpixels) {
    width = height = 1;
    return std::vector<std::uint8_t>(1, 0);
  }
  std::vector<std::uint8_t> mask = rendertextbitmap(*bitmap, lines.c_str(), width, height);
  width = std::max(width, 1);
  height = std::max(height, 1);
  mask.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  return mask;
}

Tlogfont makelogfont(int height, int weight, const std::string& face) {
  Tlogfont f;
  f.words[0] = static_cast<std::uint32_t>(height);
  f.words[4] = static_cast<std::uint32_t>(weight);
  std::uint8_t name[32] = {};
  std::memcpy(name, face.data(), std::min<std::size_t>(face.size(), 31));
  for (int i = 0; i < 8; ++i) f.words[static_cast<std::size_t>(7 + i)] = loadu32le(name + 4 * i);
  return f;
}

std::string logfontface(const Tlogfont& font) {
  std::uint8_t name[33] = {};
  for (int i = 0; i < 8; ++i) storeu32le(name + 4 * i, font.words[static_cast<std::size_t>(7 + i)]);
  return std::string(reinterpret_cast<const char*>(name));
}

// ---- Placing -----------------------------------------------------------------------------------------------------

void endtextlabelplacement(bool keep) {
  if (textlabels.placing < 0) return;
  if (!keep) deletetextlabel(textlabels.placing);
  textlabels.placing = -1;
  view_dirty = 1;
}

int textlabelplacekey(int command) {
  const Tcommand key = tocommand(command);
  if (textlabels.placing < 0 || (key != Tcommand::keyenter && key != Tcommand::keyescape)) return command;
  endtextlabelplacement(key == Tcommand::keyenter);
  return 0;
}

void followpointer(Ttextlabel& label) {
  if (label.mode == labelmode_screen) {
    label.position = T3fvector(static_cast<float>(mouseposition.x), static_cast<float>(mouseposition.y), 0);
    return;
  }
  T3fvector d;
  screentodirection(d, mouseposition.x, mouseposition.y, j2000matrix);
  if (label.mode == labelmode_horizon) d = horizonmatrix * d;  // scene coordinates into the horizon frame's
  if (norm2(T3dvector(d)) > 0) label.position = d;
}

// ---- Drawing -----------------------------------------------------------------------------------------------------

namespace {

// The text in print through the canvas, line by line from its top; centred on x or starting there.
void printtext(ChartCanvas& canvas, const Ttextlabel& label, int x, int y, int height, bool centred) {
  Tcanvasfont font;
  font.height = height;
  font.weight = textlabelfontweight(label.font);
  const std::string face = logfontface(label.font);
  font.face = face.c_str();
  canvas.setfont(font);
  canvas.settextcolour(label.colour);
  std::size_t start = 0;
  int top = y;
  while (start <= label.text.size()) {
    std::size_t end = label.text.find('\n', start);
    if (end == std::string::npos) end = label.text.size();
    std::string line = label.text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int w = 0, h = 0;
    canvas.measuretext(line.empty() ? " " : line.c_str(), w, h);
    if (!line.empty()) canvas.text(static_cast<float>(x), static_cast<float>(top), line.c_str(),
                                   (centred ? canvastextcentre : canvastextleft) | canvastexttop);
    top += std::max(h, 1);
    start = end + 1;
  }
}

}  // namespace

void drawtextlabel(Ttextlabel& label, bool placing) {
  if (placing) followpointer(label);
  ChartCanvas* canvas = printmode ? painterstate.printcanvas : nullptr;
  if (printmode && !canvas) return;
  const int fontheight = textlabelfontheight(label.font);
  if (label.mode == labelmode_screen) {
    const int x = static_cast<int>(label.position.x), y = static_cast<int>(label.position.y);
    if (canvas)
      printtext(*canvas, label, x, y, fontheight, true);
    else
      drawmask(maskcentrex, label.mask.data(), label.maskwidth, label.maskheight, x, y, label.colour);
    return;
  }
  T3dvector d(label.position);
  if (label.mode == labelmode_horizon) d = d * horizonmatrix;  // horizon-frame components into the scene frame
  const T3dvector v = d * skycamera.view;
  int code = 0;
  clipcode(v, code);
  if (code != clipinside) return;
  const Tpixel p = project(v);
  if (canvas)
    printtext(*canvas, label, p.x, p.y, 3 * fontheight, false);
  else
    drawmask(maskcentrex, label.mask.data(), label.maskwidth, label.maskheight, p.x, p.y, label.colour);
}

void drawtextlabels() {
  for (std::size_t i = 0; i < textlabels.labels.size(); ++i)
    drawtextlabel(textlabels.labels[i], static_cast<int>(i) == textlabels.placing);
}

// ---- The situation block -------------------------------------------------------------------------------------------

void appendtextlabels(std::vector<std::uint8_t>& out, const std::vector<Ttextlabel>& labels) {
  appendi32le(out, static_cast<std::int32_t>(labels.size()));
  for (const Ttextlabel& l : labels) {
    appendf32le(out, l.position.x);
    appendf32le(out, l.position.y);
    appendf32le(out, l.position.z);
    appendi32le(out, l.mode);
    appendi32le(out, static_cast<std::int32_t>(l.colour));
    for (std::uint32_t w : l.font.words) appendu32le(out, w);
    appendbytes(out, l.text.data(), l.text.size());
    appendu8(out, 0);
  }
}

bool readtextlabels(Tbytereader& r, std::vector<Ttextlabel>& out) {
  constexpr std::size_t fixedbytes = 12 + 4 + 4 + 60;
  const std::int32_t n = r.i32();
  if (r.bad || n < 0 || static_cast<std::size_t>(n) > r.remaining() / (fixedbytes + 1)) return false;
  std::vector<Ttextlabel> labels(static_cast<std::size_t>(n));
  for (Ttextlabel& l : labels) {
    l.position.x = r.f32();
    l.position.y = r.f32();
    l.position.z = r.f32();
    l.mode = r.i32();
    l.colour = r.u32() & 0xFFFFFFu;
    for (std::uint32_t& w : l.font.words) w = r.u32();
    if (r.bad || !r.text(l.text)) return false;
    // A mode this program does not know is drawn as a sky label.
    if (l.mode < labelmode_sky || l.mode > labelmode_screen) l.mode = labelmode_sky;
    if (!std::isfinite(l.position.x) || !std::isfinite(l.position.y) || !std::isfinite(l.position.z))
      l.position = T3fvector(0, 0, 0);
  }
  out = std::move(labels);
  return true;
}

bool loadtextlabels(const std::vector<std::uint8_t>& block) {
  std::vector<Ttextlabel> read;
  if (!block.empty()) {
    Tbytereader r(block.data(), block.size());
    if (!readtextlabels(r, read)) return false;
  }
  cleartextlabels();
  for (const Ttextlabel& l : read) addtextlabel(l.mode, l.colour, l.text, l.font, l.position);
  textlabels.placing = -1;
  return true;
}
