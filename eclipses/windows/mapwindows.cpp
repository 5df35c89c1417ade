// The eclipse maps, the lunar shadow diagram and the solar local view.
#include "eclipses/windows/mapwindows.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "chart/view/canvas.h"
#include "core/base/uistrings.h"
#include "eclipses/earthmap.h"
#include "eclipses/solar.h"
#include "eclipses/sunmoon.h"
#include "widgets/bitmaps.h"

namespace {

// Colours, 0xRRGGBB.
constexpr std::uint32_t black = 0x000000, white = 0xFFFFFF, red = 0xFF0000, green = 0x00FF00;

// The small text of the maps and the diagram (the system's variable-width font), in pixels.
constexpr Tcanvasfont labelfont{13, 400, "", false};

// The ellipse inscribed in the box (x0, y0) - (x1, y1).
void boxellipse(ChartCanvas& canvas, int x0, int y0, int x1, int y1, bool filled) {
  canvas.ellipse((x0 + x1) / 2.0f, (y0 + y1) / 2.0f, (x1 - x0) / 2.0f, (y1 - y0) / 2.0f, filled);
}

// Text on an opaque background of the colour `back`, its top-left (or top-centre) corner at (x, y).
void opaquetext(ChartCanvas& canvas, int x, int y, const char* text, bool centred, std::uint32_t back) {
  int w = 0, h = 0;
  canvas.measuretext(text, w, h);
  const int left = centred ? x - w / 2 : x;
  canvas.fillrect(left, y, left + w - 1, y + h - 1, back);
  canvas.text(static_cast<float>(x), static_cast<float>(y), text, (centred ? canvastextcentre : canvastextleft) | canvastexttop);
}

// The left edge of a text `width` pixels wide meant to start at `left`, moved along its row as little as it takes
// to lie wholly inside a map `mapwidth` pixels wide: a label at the map's edge is read whole, never cut.
int insidemap(int left, int width, int mapwidth) { return std::max(0, std::min(left, mapwidth - width)); }

void filledhead(ChartCanvas& canvas, const Tarrowhead& head) {
  Tcanvaspoint corners[3];
  for (int k = 0; k < 3; ++k) corners[k] = {static_cast<float>(head.corner[k].x), static_cast<float>(head.corner[k].y)};
  canvas.polygon(corners, 3, true);
}

}  // namespace

const char* earthmapname(int level) {
  static const char* const names[earthmaplevels] = {"dati\\earth_2.jpg", "dati\\earth_3.jpg", "dati\\earth_4.jpg"};
  return names[std::clamp(level, 0, earthmaplevels - 1)];
}

QSize earthmapfallbacksize(int level) {
  const int scale = 1 << std::clamp(level, 0, earthmaplevels - 1);
  return {720 * scale, 360 * scale};
}

// ---- TEarthMapWindow --------------------------------------------------------------------------------------------------

TEarthMapWindow::TEarthMapWindow(QWidget* parent, Teclipsehost& host) : TJPGWindow(parent), host_(host) {}

bool TEarthMapWindow::setmapimage(const std::string& name, QSize fallback) {
  mapname_ = name;
  const bool loaded = LoadImage(name) == 0;
  if (!loaded) {
    QImage blank(fallback.expandedTo(QSize(2, 2)), QImage::Format_RGB32);
    blank.fill(earthmapblank);
    setpicture(blank);
  }
  discardcomposite();
  viewport()->update();
  return loaded;
}

const QImage& TEarthMapWindow::composite(bool night) {
  if (!composed_.isNull() && composednight_ == night) return composed_;
  composed_ = picture().convertToFormat(QImage::Format_RGB32);
  if (night) {
    // Only the picture's red channel, as the program's picture windows show it at night.
    for (int y = 0; y < composed_.height(); ++y) {
      auto* q = reinterpret_cast<QRgb*>(composed_.scanLine(y));
      for (int x = 0; x < composed_.width(); ++x) q[x] = presentationcolour(qRgb(qRed(q[x]), 0, 0));
    }
  }
  rasteroverlay(composed_, night);
  composednight_ = night;
  return composed_;
}

void TEarthMapWindow::drawmap(ChartCanvas& canvas, bool night) {
  if (picture().isNull()) return;
  const QImage& image = composite(night);
  canvas.image(0, 0, image.width(), image.height(), image.constBits(), image.width(), image.height(),
               static_cast<int>(image.bytesPerLine()));
  vectoroverlay(canvas, night);
}

void TEarthMapWindow::printmap(QWidget* owner, const QString& title) {
  host_.print(owner, title, mapsize(), [this](ChartCanvas& canvas) { drawmap(canvas, false); });
}

void TEarthMapWindow::paintEvent(QPaintEvent*) {
  const bool night = nightmodeon();
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), night ? QColor(64, 0, 0) : QColor(64, 64, 64));
  painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  drawmap(*host_.canvas(painter), night);
}

// ---- TMoonMapWindow --------------------------------------------------------------------------------------------------

TMoonMapWindow::TMoonMapWindow(QWidget* parent, Teclipsehost& host, const Tlunarmapdata& data)
    : TEarthMapWindow(parent, host), data_(data) {}

void TMoonMapWindow::SetupWindow() { setmapimage(earthmapname(0), earthmapfallbacksize(0)); }

void TMoonMapWindow::rasteroverlay(QImage& image, bool) {
  if (stipplesize_ != image.size()) {
    stipple_ = visibilitystipple(image.width(), image.height(), data_.sublunar[contactP1], data_.sublunar[contactP4]);
    stipplesize_ = image.size();
  }
  for (int y = 0; y < image.height(); ++y) {
    auto* q = reinterpret_cast<QRgb*>(image.scanLine(y));
    const std::uint8_t* s = stipple_.data() + static_cast<std::size_t>(y) * image.width();
    for (int x = 0; x < image.width(); ++x)
      if (s[x]) q[x] = qRgb(0, 0, 0);
  }
}

void TMoonMapWindow::vectoroverlay(ChartCanvas& canvas, bool night) {
  const int w = mapsize().width(), h = mapsize().height();
  canvas.setfont(labelfont);
  canvas.settextcolour(night ? red : white);
  // "Eclisse interamente visibile" under the Moon at the maximum: the lines centred there, the first one's
  // baseline on the place, each moved inside the map when the place is near an edge.
  const Tmappoint zenith = mappixelofdirection(data_.sublunar[contactmax], w, h);
  std::istringstream lines(uistring(ui::ecl_fullyvisible));
  std::string line;
  int width = 0, lineheight = 0;
  canvas.measuretext("Ag", width, lineheight);
  for (int k = 0; std::getline(lines, line); ++k) {
    int linewidth = 0, textheight = 0;
    canvas.measuretext(line.c_str(), linewidth, textheight);
    const int left = insidemap(zenith.x - linewidth / 2, linewidth, w);
    canvas.text(static_cast<float>(left + linewidth / 2), static_cast<float>(zenith.y + k * lineheight), line.c_str(),
                canvastextcentre | canvastextbaseline);
  }
  // The horizon circles of the contacts the type has.
  DrawHorizonCircle(canvas, data_.sublunar[contactP1], uistring(ui::ecl_label_p1), night);
  DrawHorizonCircle(canvas, data_.sublunar[contactP4], uistring(ui::ecl_label_p4), night);
  if (data_.type >= lunarpartial) {
    DrawHorizonCircle(canvas, data_.sublunar[contactU1], uistring(ui::ecl_label_u1), night);
    DrawHorizonCircle(canvas, data_.sublunar[contactU4], uistring(ui::ecl_label_u4), night);
  }
  if (data_.type >= lunartotal) {
    DrawHorizonCircle(canvas, data_.sublunar[contactU2], uistring(ui::ecl_label_u2), night);
    DrawHorizonCircle(canvas, data_.sublunar[contactU3], uistring(ui::ecl_label_u3), night);
  }
}

void TMoonMapWindow::DrawHorizonCircle(ChartCanvas& canvas, const T3dvector& sublunar, const char* label, bool night) {
  const Thorizoncircle circle = horizoncircle(sublunar, mapsize().width(), mapsize().height());
  canvas.setpen({night ? red : white, 1});
  for (const auto& piece : circle.pieces) {
    std::vector<Tcanvaspoint> points;
    points.reserve(piece.size());
    for (const Tmappoint& p : piece) points.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    canvas.polyline(points.data(), static_cast<int>(points.size()));
  }
  int width = 0, height = 0;
  canvas.measuretext(label, width, height);
  for (const Tmappoint& p : circle.labels)
    opaquetext(canvas, insidemap(p.x, width, mapsize().width()), p.y, label, false, black);
}

// ---- TMoonUmbraPathWindow ------------------------------------------------------------------------------------------------

TMoonUmbraPathWindow::TMoonUmbraPathWindow(QWidget* parent, Teclipsehost& host, const Tlunarmapdata& data)
    : QWidget(parent), host_(host), data_(data) {}

void TMoonUmbraPathWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  drawdiagram(*host_.canvas(painter), width(), height(), nightmodeon());
}

void TMoonUmbraPathWindow::drawdiagram(ChartCanvas& canvas, int w, int h, bool night) const {
  const T3dvector* v = data_.path;
  // The shadow's radii where the Moon's limb touches it at the first contacts.
  constexpr double R = 6453137.0, rm = 0.2725076 * R;
  const double rp = std::hypot(v[contactP1].x, v[contactP1].y) - rm;
  const double ru = data_.type >= lunarpartial ? std::hypot(v[contactU1].x, v[contactU1].y) - rm : 2.0251 * R - rp;
  // The height spans 18000 km; west to the right, north up.
  const double k = h / 18000000.0;
  const int cx = w / 2, cy = h / 2;
  auto disc = [&](double radius, std::uint32_t fill) {
    canvas.setpen({black, 1});
    canvas.setbrush(fill);
    boxellipse(canvas, static_cast<int>(cx - k * radius - 0.5), static_cast<int>(cy - k * radius - 0.5),
               static_cast<int>(cx + k * radius + 0.5), static_cast<int>(cy + k * radius + 0.5), true);
  };
  disc(rp, night ? 0xA00000 : 0xC0C0C0);
  disc(ru, night ? 0x500000 : 0x808080);
  // The Moon at each contact the type has, labelled below.
  canvas.setfont(labelfont);
  canvas.settextcolour(black);
  const struct {
    int contact;
    Tuitext label;
    int fromtype;
  } moons[] = {{contactP1, ui::ecl_label_p1, lunarpenumbral}, {contactU1, ui::ecl_label_u1, lunarpartial},
               {contactU2, ui::ecl_label_u2, lunartotal},     {contactU3, ui::ecl_label_u3, lunartotal},
               {contactU4, ui::ecl_label_u4, lunarpartial},   {contactP4, ui::ecl_label_p4, lunarpenumbral}};
  for (const auto& m : moons) {
    if (data_.type < m.fromtype) continue;
    const double X = v[m.contact].x, Y = v[m.contact].y;
    canvas.setpen({black, 1});
    canvas.setbrush(night ? red : white);
    boxellipse(canvas, static_cast<int>(cx + k * X - k * rm), static_cast<int>(cy - k * Y - k * rm),
               static_cast<int>(cx + k * X + k * rm), static_cast<int>(cy - k * Y + k * rm), true);
    opaquetext(canvas, static_cast<int>(cx + k * X), static_cast<int>(cy - k * Y + k * rm), uistring(m.label), true,
               night ? red : 0x00FFFF);
  }
  // The arrows before P1 and after P4, along the line from P1 to P4.
  const Tmappoint p{static_cast<int>(cx + k * v[contactP1].x), static_cast<int>(cy - k * v[contactP1].y)};
  const Tmappoint q{static_cast<int>(cx + k * v[contactP4].x), static_cast<int>(cy - k * v[contactP4].y)};
  const int dx = q.x - p.x, dy = q.y - p.y;
  const double L = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
  if (L == 0) return;
  canvas.setpen({black, 1});
  canvas.setbrush(black);
  auto along = [&](Tmappoint from, double length) {
    return Tmappoint{static_cast<int>(from.x + length * dx / L), static_cast<int>(from.y + length * dy / L)};
  };
  const Tmappoint a = along(p, -40), b = along(a, 25), c = along(q, 15), d = along(c, 25);
  canvas.line(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y));
  filledhead(canvas, arrowhead(b, dx, dy));
  canvas.line(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(d.x), static_cast<float>(d.y));
  filledhead(canvas, arrowhead(d, dx, dy));
}

// ---- TSolarMapWindow ------------------------------------------------------------------------------------------------------

TSolarMapWindow::TSolarMapWindow(QWidget* parent, Teclipsehost& host, const TSolarEclipse& eclipse)
    : TEarthMapWindow(parent, host), eclipse_(eclipse) {}

TSolarMapWindow::~TSolarMapWindow() = default;

void TSolarMapWindow::SetupWindow() { SetMapImage(0); }

bool TSolarMapWindow::SetMapImage(int level) {
  const bool loaded = setmapimage(earthmapname(level), earthmapfallbacksize(level));
  DiscardOverlay();
  return loaded;
}

void TSolarMapWindow::DiscardOverlay() {
  overlay_.reset();
  discardcomposite();
  viewport()->update();
}

const Tcontourtracer& TSolarMapWindow::overlay() {
  if (!overlay_) {
    // The contours move the sky model's Sun and Moon while the record's cache fills.
    Tbodystateguard guard;
    overlay_ = std::make_unique<Tsolaroverlay>(eclipse_, mapsize().width(), mapsize().height());
    overlay_->compute();
  }
  return overlay_->tracer();
}

void TSolarMapWindow::rasteroverlay(QImage& image, bool night) {
  const Tcontourtracer& mask = overlay();
  if (mask.width() != image.width() || mask.height() != image.height()) return;
  const QRgb contour = night ? qRgb(255, 0, 0) : qRgb(255, 255, 255);
  const QRgb central = night ? qRgb(128, 0, 0) : qRgb(255, 0, 0);
  for (int y = 0; y < image.height(); ++y) {
    auto* q = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const std::uint8_t bits = mask.at(x, y);
      if (bits & contourline) q[x] = contour;
      if (bits & contourcentral) q[x] = central;
    }
  }
}

void TSolarMapWindow::vectoroverlay(ChartCanvas& canvas, bool night) {
  Tbodystateguard guard;
  const auto pieces = centralline([this](double t, T3dvector& p) { return eclipseaxispoint(eclipse_, t, p); },
                                  eclipse_.jd - 0.4, eclipse_.jd + 0.4, 0.001, mapsize().width(), mapsize().height());
  canvas.setpen({night ? red : green, 1});
  for (const auto& piece : pieces) {
    std::vector<Tcanvaspoint> points;
    points.reserve(piece.size());
    for (const Tmappointf& p : piece) points.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    canvas.polyline(points.data(), static_cast<int>(points.size()));
  }
}

// ---- TSolarUmbraPathWindow ------------------------------------------------------------------------------------------------

TSolarUmbraPathWindow::TSolarUmbraPathWindow(QWidget* parent, Teclipsehost& host, TSolarEclipse* record,
                                             Tlocalcache* cache)
    : QWidget(parent), host_(host), record_(record), cache_(cache) {}

void TSolarUmbraPathWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawview(*host_.canvas(painter), width(), height(), nightmodeon());
}

void TSolarUmbraPathWindow::drawview(ChartCanvas& canvas, int w, int h, bool night) {
  const QColor face = palette().button().color();
  canvas.fillrect(0, 0, w - 1, h - 1, static_cast<std::uint32_t>(face.rgb() & 0xFFFFFF));
  if (!record_ || !cache_) return;
  const T3dvector site = eclipsesitevector();
  const Tlocalcircumstances& local = cache_->at(*record_, site);
  if (local.phase < -999999) {
    // The Sun is below the horizon at the local maximum.
    canvas.setpen({red, 10});
    const float w4 = static_cast<float>(w / 4), w34 = static_cast<float>(3 * w / 4);
    const float h4 = static_cast<float>(h / 4), h34 = static_cast<float>(3 * h / 4);
    canvas.line(w4, h4, w34, h34);
    canvas.line(w4, h34, w34, h4);
    return;
  }
  Tbodystateguard guard;
  const Tlocaldiscs now = localdiscs(*record_, site, local.time);
  const Tlocaldiscs before = localdiscs(*record_, site, local.time - 0.05);
  // 40 window heights per radian, or fewer where the Moon's disc would reach past the window's edge (a place at
  // the eclipse's limit sees the Moon a disc's width from the Sun); celestial north up, east to the left.
  double k = 40.0 * h;
  const double reachx = std::abs(now.mx) + now.moonradius, reachy = std::abs(now.my) + now.moonradius;
  if (reachx > 0) k = std::min(k, (w / 2 - 1) / reachx);
  if (reachy > 0) k = std::min(k, (h / 2 - 1) / reachy);
  const int cx = w / 2, cy = h / 2;
  const int rs0 = static_cast<int>(cx - k * now.sunradius), rs1 = static_cast<int>(cy - k * now.sunradius);
  const int rs2 = static_cast<int>(cx + k * now.sunradius), rs3 = static_cast<int>(cy + k * now.sunradius);
  canvas.setpen({black, 1});
  canvas.setbrush(night ? red : 0xFFFF00);
  boxellipse(canvas, rs0, rs1, rs2, rs3, true);
  // The Moon's motion: from 0.05 day before the maximum to as far after it.
  const Tmappoint a{static_cast<int>(cx - k * before.mx), static_cast<int>(cy + k * before.my)};
  const Tmappoint b{static_cast<int>(cx - k * now.mx), static_cast<int>(cy + k * now.my)};
  const Tmappoint tip{2 * b.x - a.x, 2 * b.y - a.y};
  canvas.setbrush(black);
  canvas.line(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(tip.x), static_cast<float>(tip.y));
  filledhead(canvas, arrowhead(tip, tip.x - a.x, tip.y - a.y));
  canvas.setbrush(night ? 0x400000 : 0x808080);
  boxellipse(canvas, static_cast<int>(cx + k * (-now.mx - now.moonradius)), static_cast<int>(cy + k * (now.my - now.moonradius)),
             static_cast<int>(cx + k * (-now.mx + now.moonradius)), static_cast<int>(cy + k * (now.my + now.moonradius)), true);
  // The solar limb again over the Moon.
  boxellipse(canvas, rs0, rs1, rs2, rs3, false);
}
