// The callouts on screen (see annotations/callouts.h).
#include "annotations/callouts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <utility>

#include "annotations/textlabels.h"
#include "chart/layers/starsprites.h"
#include "core/base/projection.h"
#include "core/model/view.h"
#include "raster/framebuffer.h"
#include "raster/imagefiles.h"
#include "raster/labels.h"

std::vector<Tcallout> callouts;
Tdiaplacement diaplacement;

namespace {

// Cell heights a font record may ask for (a damaged line cannot make the font builder work for ever).
constexpr int smallestcell = 4;
constexpr int largestcell = 400;
constexpr int defaultcell = 16;
// The most pixels a picture is smoothly scaled to.
constexpr long long largestscaledpicture = 4096LL * 4096;

// A chart-unit coordinate as a pixel: added 0.5 and truncated; kept inside what an int holds.
int pixelof(double centre, double scale, double units) {
  double v = centre + scale * units + 0.5;
  if (!(v > -1e9)) v = -1e9;  // also a NaN
  if (v > 1e9) v = 1e9;
  return static_cast<int>(v);
}

int clampint(double v) {
  if (!(v > -1e9)) return v != v ? 0 : -1000000000;
  if (v > 1e9) return 1000000000;
  return static_cast<int>(v);
}

std::shared_ptr<const Tcalloutpicture> decodepicture(const std::string& path) {
  Tdib dib;
  if (path.empty() || loadjpegfile(path.c_str(), dib) != 0) return nullptr;
  const int w = dib.header.biWidth;
  const int h = std::abs(dib.header.biHeight);
  const int bits = dib.header.biBitCount;
  if (w <= 0 || h <= 0 || (bits != 24 && bits != 8)) return nullptr;
  const std::size_t stride = (static_cast<std::size_t>(w) * (bits / 8) + 3) & ~std::size_t{3};
  if (dib.bits.size() < stride * static_cast<std::size_t>(h)) return nullptr;
  if (bits == 8 && dib.palette.size() < 1024) return nullptr;
  auto picture = std::make_shared<Tcalloutpicture>();
  picture->width = w;
  picture->height = h;
  picture->pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    // Rows top-down when the height is negative, else bottom-up.
    const int row = dib.header.biHeight < 0 ? y : h - 1 - y;
    const std::uint8_t* p = dib.bits.data() + stride * static_cast<std::size_t>(row);
    std::uint32_t* out = picture->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* bgr = bits == 24 ? p + 3 * x : dib.palette.data() + 4 * p[x];
      out[x] = raster::packrgb(bgr[2], bgr[1], bgr[0]);
    }
  }
  return picture;
}

// The pictures decoded last, by path and the file's size and time: a slide replayed (every step of a show, every
// choice in the editor's list) finds its pictures decoded, and scaled, already. A few pictures of at most
// 48 million pixels in all are kept.
struct Tdecodedpicture {
  std::string path;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time{};
  std::shared_ptr<const Tcalloutpicture> picture;
};
constexpr std::size_t maxdecodedpictures = 4;
constexpr long long maxdecodedpixels = 48LL * 1000 * 1000;

std::shared_ptr<const Tcalloutpicture> loadpicture(const std::string& path) {
  static std::vector<Tdecodedpicture> decoded;  // the most recent last
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  const std::filesystem::file_time_type time = error ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, error);
  if (error) return decodepicture(path);
  for (auto it = decoded.begin(); it != decoded.end(); ++it) {
    if (it->path != path || it->size != size || it->time != time) continue;
    Tdecodedpicture found = std::move(*it);
    decoded.erase(it);
    decoded.push_back(std::move(found));
    return decoded.back().picture;
  }
  std::shared_ptr<const Tcalloutpicture> picture = decodepicture(path);
  if (!picture) return picture;
  decoded.push_back({path, size, time, picture});
  long long pixels = 0;
  for (const Tdecodedpicture& d : decoded) pixels += static_cast<long long>(d.picture->width) * d.picture->height;
  while (decoded.size() > 1 && (decoded.size() > maxdecodedpictures || pixels > maxdecodedpixels)) {
    pixels -= static_cast<long long>(decoded.front().picture->width) * decoded.front().picture->height;
    decoded.erase(decoded.begin());
  }
  return picture;
}

// The lines of a text: '\n' ends a line; a '\r' before it belongs to the break.
std::vector<std::string> textlines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      lines.emplace_back();
    } else if (c == '\r') {
      if (i + 1 >= text.size() || text[i + 1] != '\n') lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  return lines;
}

int picturescale(int size) {
  const int reference = scriptstate.referencewidth;
  if (reference <= 0 || backbuffer.width <= 0 || reference == backbuffer.width) return size;
  return static_cast<int>(static_cast<double>(size) * backbuffer.width / reference);
}

// The source pixels one target pixel is made of along an axis, with their weights (summing to 1).
struct Ttap {
  int first = 0;
  std::vector<double> weights;
};

std::vector<Ttap> resampletaps(int source, int target) {
  std::vector<Ttap> taps(static_cast<std::size_t>(target));
  const double scale = static_cast<double>(target) / source;
  for (int i = 0; i < target; ++i) {
    Ttap& t = taps[static_cast<std::size_t>(i)];
    if (scale < 1) {
      // Shrinking: the average over the source span [i / scale, (i + 1) / scale).
      const double a = i / scale, b = std::min<double>((i + 1) / scale, source);
      t.first = static_cast<int>(a);
      for (int k = t.first; k < source && k < b; ++k) {
        const double w = std::min<double>(k + 1, b) - std::max<double>(k, a);
        if (w > 0) t.weights.push_back(w / (b - a));
        else if (t.weights.empty()) ++t.first;
      }
    } else {
      // Growing (or keeping the size): between the two source pixels around the target pixel's centre.
      const double x = std::clamp((i + 0.5) / scale - 0.5, 0.0, static_cast<double>(source - 1));
      t.first = static_cast<int>(x);
      const double f = x - t.first;
      if (t.first + 1 < source && f > 0) t.weights = {1 - f, f};
      else t.weights = {1.0};
    }
  }
  return taps;
}

}  // namespace

Tcalloutpicture scalecalloutpicture(const Tcalloutpicture& picture, int width, int height) {
  Tcalloutpicture out;
  if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) return out;
  const std::vector<Ttap> xs = resampletaps(picture.width, width);
  const std::vector<Ttap> ys = resampletaps(picture.height, height);
  // Across, then down: a target row weighs the few source rows its tap covers, each scaled across once and
  // kept while later target rows still need it (the taps move down the picture), so that the memory grows
  // with the target width only.
  const std::size_t w = static_cast<std::size_t>(width);
  const auto across = [&](int y, std::vector<double>& o) {
    const std::uint32_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
    o.assign(w * 3, 0.0);
    for (std::size_t x = 0; x < w; ++x) {
      double r = 0, g = 0, b = 0;
      const Ttap& t = xs[x];
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const std::uint32_t p = row[static_cast<std::size_t>(t.first) + k];
        r += t.weights[k] * ((p >> 16) & 255);
        g += t.weights[k] * ((p >> 8) & 255);
        b += t.weights[k] * (p & 255);
      }
      o[3 * x] = r;
      o[3 * x + 1] = g;
      o[3 * x + 2] = b;
    }
  };
  std::deque<std::vector<double>> rows;  // the source rows first, first + 1, ... scaled across
  int first = 0;
  out.width = width;
  out.height = height;
  out.pixels.resize(w * static_cast<std::size_t>(height));
  auto channel = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  for (int y = 0; y < height; ++y) {
    const Ttap& t = ys[static_cast<std::size_t>(y)];
    const int need = t.first + static_cast<int>(t.weights.size());
    while (!rows.empty() && first < t.first) {
      rows.pop_front();
      ++first;
    }
    if (rows.empty() || t.first < first) rows.clear(), first = t.first;
    while (first + static_cast<int>(rows.size()) < need) {
      rows.emplace_back();
      across(first + static_cast<int>(rows.size()) - 1, rows.back());
    }
    for (std::size_t x = 0; x < w; ++x) {
      double r = 0, g = 0, b = 0;
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const double* p = rows[static_cast<std::size_t>(t.first - first) + k].data() + 3 * x;
        r += t.weights[k] * p[0];
        g += t.weights[k] * p[1];
        b += t.weights[k] * p[2];
      }
      out.pixels[static_cast<std::size_t>(y) * w + x] = raster::packrgb(channel(r), channel(g), channel(b));
    }
  }
  return out;
}

bool placingcallout() {
  return diaplacement.calloutindex >= 0 && diaplacement.calloutindex < static_cast<int>(callouts.size());
}

Tlogfont scaledlogfont(const Tlogfont& font, int referencewidth, int bufferwidth) {
  Tlogfont out = font;
  if (referencewidth <= 0 || bufferwidth <= 0 || referencewidth == bufferwidth) return out;
  const double scale = static_cast<double>(bufferwidth) / referencewidth;
  out.words[0] = static_cast<std::uint32_t>(clampint(font.height() * scale));
  out.words[1] = static_cast<std::uint32_t>(clampint(font.width() * scale));
  return out;
}

std::shared_ptr<const Tbitmapfont> calloutbitmapfont(const Tlogfont& font) {
  // The record's height as a text label reads it (a negative one is the character height, the cell adds the
  // leading), within the callouts' range.
  const int cell = font.height() == 0 ? defaultcell : std::clamp(textlabelfontheight(font), smallestcell, largestcell);
  return annotationbitmapfont(cell, textlabelfontweight(font), textlabelfontitalic(font), logfontface(font));
}

void measurecallout(Tcallout& c) {
  if (c.kind == 1) {
    c.width = c.picture ? c.picture->width : 0;
    c.height = c.picture ? c.picture->height : 0;
    return;
  }
  if (!c.bitmapfont) return;
  if (c.text.empty()) {
    c.width = c.height = 0;
    return;
  }
  const std::vector<std::string> lines = textlines(c.text);
  int width = 0;
  for (const std::string& line : lines) width = std::max(width, textextent(*c.bitmapfont, line.c_str(), 0).width);
  c.width = width + 2;
  c.height = static_cast<double>(bitmaplineheight(*c.bitmapfont)) * static_cast<double>(lines.size()) + 2;
}

int addcallout(const std::string& text, const Tlogfont* font, double boxx, double boxy, double anchorx, double anchory,
               std::uint32_t textcolour, std::uint32_t backgroundcolour, std::uint32_t bordercolour, int kind) {
  Tcallout c;
  c.kind = kind;
  c.text = text;
  if (kind == 1) {
    c.picture = loadpicture(text);
  } else {
    if (font) c.font = *font;
    c.drawnfont = scaledlogfont(c.font, scriptstate.referencewidth, backbuffer.width);
    c.bitmapfont = calloutbitmapfont(c.drawnfont);
  }
  measurecallout(c);
  c.boxx = boxx;
  c.boxy = boxy;
  c.anchorx = anchorx;
  c.anchory = anchory;
  c.textcolour = textcolour;
  c.backgroundcolour = backgroundcolour;
  c.bordercolour = bordercolour;
  callouts.push_back(std::move(c));
  return static_cast<int>(callouts.size()) - 1;
}

namespace {
std::string filename(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::string callouttitle(const Tcallout& callout) { return callout.kind == 1 ? filename(callout.text) : callout.text; }

int deletecallout(const std::string& text) {
  // A picture is named by its file name in the script's folder (or, in scripts made before, by its path).
  const std::string name = filename(text);
  for (auto it = callouts.begin(); it != callouts.end(); ++it) {
    if (it->text != text && (it->kind != 1 || name.empty() || filename(it->text) != name)) continue;
    const int index = static_cast<int>(it - callouts.begin());
    callouts.erase(it);
    // The callout being placed keeps its place in the list.
    if (diaplacement.calloutindex == index)
      diaplacement.calloutindex = -1;
    else if (diaplacement.calloutindex > index)
      --diaplacement.calloutindex;
    return 1;
  }
  return 0;
}

void clearcallouts() {
  callouts.clear();
  diaplacement.calloutindex = -1;
  diaplacement.firststage = false;
}

Tcalloutgeometry calloutgeometry(const Tcallout& c) {
  Tcalloutgeometry g;
  g.left = pixelof(chartview.cx, chartview.sx, c.boxx);
  g.top = pixelof(chartview.cy, chartview.sy, c.boxy);
  int w = clampint(c.width), h = clampint(c.height);
  if (c.kind == 1) {
    w = picturescale(w);
    h = picturescale(h);
  }
  g.right = clampint(static_cast<double>(g.left) + w);
  g.bottom = clampint(static_cast<double>(g.top) + h);
  g.anchorx = pixelof(chartview.cx, chartview.sx, c.anchorx);
  g.anchory = pixelof(chartview.cy, chartview.sy, c.anchory);
  // The corner nearest to the anchor; a later corner wins only when strictly nearer.
  const int xs[4] = {g.left, g.right, g.left, g.right};
  const int ys[4] = {g.top, g.top, g.bottom, g.bottom};
  long double best = -1;
  for (int i = 0; i < 4; ++i) {
    const long double dx = static_cast<long double>(xs[i]) - g.anchorx;
    const long double dy = static_cast<long double>(ys[i]) - g.anchory;
    const long double d = dx * dx + dy * dy;
    if (best < 0 || d < best) {
      best = d;
      g.linex = xs[i];
      g.liney = ys[i];
    }
  }
  return g;
}

void drawcallout(const Tcallout& c) {
  if (printmode) return;
  const Tcalloutgeometry g = calloutgeometry(c);
  const std::uint32_t pen = c.bordercolour & 0xFFFFFF;
  const bool fill = (c.backgroundcolour & 0x80000000u) != 0;
  const bool outline = (c.bordercolour & 0x80000000u) != 0;
  if (c.kind == 0) {
    if (g.right > g.left && g.bottom > g.top) {
      if (fill) fillrect(g.left, g.top, g.right - 1, g.bottom - 1, c.backgroundcolour & 0xFFFFFF);
      if (outline) drawrect(g.left, g.top, g.right - 1, g.bottom - 1, pen);
    }
    if (c.bitmapfont && !c.text.empty()) {
      const int lineheight = bitmaplineheight(*c.bitmapfont);
      int y = g.top + 1;
      for (const std::string& line : textlines(c.text)) {
        drawtext(*c.bitmapfont, g.left + 1, y, line.c_str(), c.textcolour & 0xFFFFFF, 0, lineheight);
        y += lineheight;
      }
    }
  } else {
    // The frame around the drawn picture, whatever the flag bits.
    drawrect(g.left - 1, g.top - 1, g.right, g.bottom, pen);
    const int w = g.right - g.left, h = g.bottom - g.top;
    const Tcalloutpicture* p = c.picture.get();
    // Drawn at another size than its own the picture is scaled smoothly, once per size (a size out of all
    // proportion, from a damaged reference width, is sampled from the picture pixel by pixel instead).
    if (p && w > 0 && h > 0 && (w != p->width || h != p->height) &&
        static_cast<long long>(w) * h <= largestscaledpicture) {
      if (!p->scaled || p->scaled->width != w || p->scaled->height != h)
        p->scaled = std::make_shared<const Tcalloutpicture>(scalecalloutpicture(*p, w, h));
      p = p->scaled.get();
    }
    if (p && w > 0 && h > 0) {
      const int x0 = std::max(g.left, rasterclip.xmin), x1 = std::min(g.right - 1, rasterclip.xmax);
      const int y0 = std::max(g.top, rasterclip.bandtop), y1 = std::min(g.bottom - 1, rasterclip.bandbottom);
      for (int y = y0; y <= y1; ++y) {
        const long long sy = static_cast<long long>(y - g.top) * p->height / h;
        const std::uint32_t* row = p->pixels.data() + sy * p->width;
        for (int x = x0; x <= x1; ++x) putpixel(x, y, row[static_cast<long long>(x - g.left) * p->width / w]);
      }
    }
  }
  if (c.bordercolour & 0x40000000u) drawline(g.linex, g.liney, g.anchorx, g.anchory, pen);
}

void followmouse() {
  if (placingcallout()) {
    Tcallout& c = callouts[static_cast<std::size_t>(diaplacement.calloutindex)];
    const double u = (mouseposition.x - chartview.cx) / chartview.sx;
    const double v = (mouseposition.y - chartview.cy) / chartview.sy;
    if (diaplacement.firststage) {
      c.boxx = u;
      c.boxy = v;
    }
    c.anchorx = u;
    c.anchory = v;
    // The inside test uses the box without truncation.
    const double left = chartview.cx + chartview.sx * c.boxx + 0.5;
    const double top = chartview.cy + chartview.sy * c.boxy + 0.5;
    const bool inside = left <= mouseposition.x && mouseposition.x <= left + c.width && top <= mouseposition.y &&
                        mouseposition.y <= top + c.height;
    if (inside)
      c.bordercolour &= ~0x40000000u;
    else
      c.bordercolour |= 0x40000000u;
  }
}

void drawcallouts() {
  followmouse();
  for (const Tcallout& c : callouts) drawcallout(c);
}

int calloutplacekey(int command) {
  if (!placingcallout() || (command != 1303 && command != 1304)) return command;
  if (diaplacement.placekey) diaplacement.placekey(command);
  return 0;
}
