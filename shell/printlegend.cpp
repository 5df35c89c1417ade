// The printed legend and footer.
#include "shell/printlegend.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "chart/frame/painter.h"
#include "chart/layers/grids.h"
#include "chart/layers/stars.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "raster/labels.h"
#include "settings/sites.h"
#include "shell/printcanvas.h"
#include "shell/printing.h"
#include "shell/splash.h"
#include "widgets/statusbars.h"
#include "sky/visibility.h"

namespace {

// Colour items of the cells.
enum : int {
  item_openclusters = 9, item_globulars = 10, item_nebulae = 11, item_darknebulae = 12, item_galaxies = 13,
  item_otherobjects = 14, item_asteroids = 26, item_comets = 28,
};

constexpr std::uint32_t black = 0x000000, white = 0xFFFFFF;
constexpr Tcanvasfont legendfont{30, 400, "ARIAL", false};
constexpr double degree = 3.14159265358979323846 / 180.0;

// printf into a text of any length.
std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), pattern, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

const char* bodyname(int body) {
  return body >= 0 && body < bodycount && bodytable[body].name ? bodytable[body].name : "";
}

int rounded(double v) { return static_cast<int>(std::lround(v)); }

// ---- Cells ------------------------------------------------------------------------------------------------------

void cellpen(ChartCanvas& canvas, int item) { canvas.setpen(Tcanvaspen{chartcolours[item].rgb(), 2}); }

void caption(ChartCanvas& canvas, int x, int y, Tuitext text, bool high) {
  const int top = high ? 20 : 40;
  canvas.textinbox(x - 20, y + top, x + 130, y + top + 60, uistring(text));
}

void circle(ChartCanvas& canvas, int cx, int cy, int r) {
  canvas.ellipse(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(r), static_cast<float>(r), false);
}

void line(ChartCanvas& canvas, int x0, int y0, int x1, int y1) {
  canvas.line(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1));
}

void closedpolygon(ChartCanvas& canvas, const std::vector<Tcanvaspoint>& points) {
  canvas.polygon(points.data(), static_cast<int>(points.size()), false);
}

Tcanvaspoint point(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

void galaxycell(ChartCanvas& canvas, int x, int y) {
  caption(canvas, x, y, ui::legendgalaxies, false);
  cellpen(canvas, item_galaxies);
  canvas.ellipse(static_cast<float>(x), static_cast<float>(y), 12.0f, 7.0f, false);
  // A tilted ellipse of 90 points with semi-axes 20 sqrt 2 and 8 sqrt 2, its long axis rising at 45 degrees.
  static std::vector<Tcanvaspoint> outline(90);
  outline[0] = point(x + 90, y - 20);
  for (int d = 4, i = 1; d < 360; d += 4, ++i) {
    const double c = std::cos(d * degree), s = std::sin(d * degree);
    outline[static_cast<std::size_t>(i)] = point(rounded(x + 70 + 20 * c + 8 * s), rounded(y - 20 * c + 8 * s));
  }
  closedpolygon(canvas, outline);
}

void nebulacell(ChartCanvas& canvas, int x, int y) {
  caption(canvas, x, y, ui::legendnebulae, false);
  cellpen(canvas, item_nebulae);
  closedpolygon(canvas, {point(x - 12, y - 12), point(x + 12, y - 12), point(x + 12, y + 12), point(x - 12, y + 12)});
  static constexpr int shape[15][2] = {{20, 0},  {18, 4},   {12, 8},    {5, 12},    {-2, 15},
                                       {-6, 7},  {-8, 2},   {-13, 1},   {-14, 0},   {-20, -2},
                                       {-18, -8}, {-10, -11}, {-2, -10}, {4, -8},    {12, -4}};
  std::vector<Tcanvaspoint> points;
  for (const auto& p : shape) points.push_back(point(x + 70 + p[0], y + p[1]));
  closedpolygon(canvas, points);
}

void darknebulacell(ChartCanvas& canvas, int x, int y) {
  caption(canvas, x, y, ui::legenddarknebulae, false);
  cellpen(canvas, item_darknebulae);
  // A dashed circle of radius 15: chords of s whole degrees, every other pair drawn, the closing chord always.
  const int n = printmode ? 27 : 60;
  const int s = std::max(360 / n, 2);
  int px = x + 15, py = y;
  for (int i = 0; (i + 1) * s < 360; ++i) {
    const double a = (i + 1) * s * degree;
    const int nx = rounded(x + 15 * std::cos(a)), ny = rounded(y + 15 * std::sin(a));
    if (i & 2) line(canvas, px, py, nx, ny);
    px = nx, py = ny;
  }
  line(canvas, px, py, x + 15, y);
  static constexpr int strokes[8][4] = {{20, 0, 18, 4},    {12, 8, 5, 12},     {0, 10, -6, 7}, {-10, 2, -13, 1},
                                        {-14, 0, -20, -2}, {-18, -8, -10, -11}, {-2, -10, 4, -8}, {12, -4, 20, 0}};
  for (const auto& k : strokes) line(canvas, x + 70 + k[0], y + k[1], x + 70 + k[2], y + k[3]);
}

void openclustercell(ChartCanvas& canvas, int x, int y) {
  caption(canvas, x, y, ui::legendclusters, false);
  cellpen(canvas, item_openclusters);
  circle(canvas, x, y, 12);
  circle(canvas, x + 70, y, 20);
}

void globularcell(ChartCanvas& canvas, int x, int y) {
  caption(canvas, x, y, ui::legendglobulars, false);
  cellpen(canvas, item_globulars);
  for (const auto& [cx, r] : {std::pair{x, 12}, std::pair{x + 70, 20}}) {
    circle(canvas, cx, y, r);
    line(canvas, cx - r, y, cx + r, y);
    line(canvas, cx, y - r, cx, y + r);
  }
}

void planetarycell(ChartCanvas& canvas, int x, int y) {
  caption(canvas, x, y, ui::legendplanetaries, false);
  cellpen(canvas, item_otherobjects);
  for (const auto& [cx, r] : {std::pair{x, 12}, std::pair{x + 70, 20}}) {
    circle(canvas, cx, y, r);
    const int t = r + 12;  // the ticks run in from 24 (32) to the circle
    line(canvas, cx, y - t, cx, y - r);
    line(canvas, cx, y + t, cx, y + r);
    line(canvas, cx - t, y, cx - r, y);
    line(canvas, cx + t, y, cx + r, y);
  }
}

void diamond(ChartCanvas& canvas, int x, int y) {
  const Tcanvaspoint points[5] = {point(x, y - 10), point(x + 10, y), point(x, y + 10), point(x - 10, y),
                                  point(x, y - 10)};
  canvas.polyline(points, 5);
}

void quasarcell(ChartCanvas& canvas, int x, int y) {
  caption(canvas, x, y, ui::legendquasars, true);
  cellpen(canvas, item_asteroids);
  diamond(canvas, x, y);
}

void cometcell(ChartCanvas& canvas, int x, int y) {
  caption(canvas, x, y, ui::legendcomets, true);
  cellpen(canvas, item_comets);
  diamond(canvas, x, y);
  line(canvas, x, y, x + 40, y - 10);
}

void asteroidcell(ChartCanvas& canvas, int x, int y) {
  caption(canvas, x, y, ui::legendasteroids, true);
  cellpen(canvas, item_asteroids);
  diamond(canvas, x, y);
  line(canvas, x, y - 10, x, y + 10);
  line(canvas, x - 10, y, x + 10, y);
}

using Tcell = void (*)(ChartCanvas&, int, int);
constexpr Tcell cells[9] = {galaxycell,  nebulacell, darknebulacell, openclustercell, globularcell,
                            planetarycell, quasarcell, cometcell,      asteroidcell};

// ---- Star scale ----------------------------------------------------------------------------------------------

void drawlegendstars(ChartCanvas& canvas, int x, int y, bool horizontal) {
  int align;
  if (horizontal) {
    canvas.text(static_cast<float>(x), static_cast<float>(y + 180), uistring(ui::legendstars), canvastextleft | canvastexttop);
    align = canvastextcentre | canvastexttop;
  } else {
    canvas.text(static_cast<float>(x), static_cast<float>(y), uistring(ui::legendstars), canvastextleft | canvastextbaseline);
    align = canvastextleft | canvastextbaseline;
    y += 50;
  }
  const int limit = star_limit_mag;
  const int whole = limit / 100;
  // The discs are the stars layer's own, in the colour of its entry (print: through painterstate.printcanvas).
  const Tcolourentry& colour = chartcolours[colour_stars];
  const auto disc = [&](int dx, int dy, int m) {
    return drawprintstardisc(dx, dy, 100 * m, limit, colour.red, colour.green, colour.blue);
  };
  const auto number = [&](int m, int nx, int ny) {
    canvas.text(static_cast<float>(nx), static_cast<float>(ny), std::to_string(m).c_str(), align);
  };
  int r1 = 0, r2 = 0;
  for (int k = 3; k >= 0; --k) {
    const int m1 = whole - k - 4;
    r1 = std::max(r1, disc(x, y, m1));
    if (horizontal)
      number(m1, x, y + r1 + 15);
    else
      number(m1, x + r1 + 15, y);
    const int m2 = whole - k;
    if (horizontal) {
      r2 = std::max(r2, disc(x, y + 100, m2));
      number(m2, x, y + r2 + 115);
    } else {
      r2 = std::max(r2, disc(x + 120, y, m2));
      number(m2, x + r2 + 135, y);
    }
    const int step = std::max(2 * r1 + 10, 40);
    (horizontal ? x : y) += step;
  }
}

// ---- Footer -------------------------------------------------------------------------------------------------------

void updatedates() {
  jdtodate(currenttt, currentjd);
  tttoutc(currentutc, currenttt);
  utctolocal(currentlocal, currentutc, currentdst);
}

void footerline(ChartCanvas& canvas, int x, int y, const std::string& text) {
  if (!text.empty())
    canvas.text(static_cast<float>(x), static_cast<float>(y), text.c_str(), canvastextleft | canvastextbaseline);
}

// The width of a text in the canvas's font.
int textwidth(ChartCanvas& canvas, const std::string& text) {
  int w = 0, h = 0;
  canvas.measuretext(text.c_str(), w, h);
  return w;
}

// The site's line fitted to `width` units in at most `lines` lines, 40 units apart from y down; the number of
// lines drawn.
int placelines(ChartCanvas& canvas, int x, int y, int width, int lines, const std::string& text) {
  const std::vector<std::string> fitted =
      fitlegendtext(text, width, lines, [&](const std::string& t) { return textwidth(canvas, t); });
  for (std::size_t k = 0; k < fitted.size(); ++k) footerline(canvas, x, y + 40 * static_cast<int>(k), fitted[k]);
  return static_cast<int>(fitted.size());
}

void legendfontandcolour(ChartCanvas& canvas) {
  canvas.settextcolour(black);
  canvas.setfont(legendfont);
}

void logo(ChartCanvas& canvas, int x, int y) {
  const QImage& picture = legendlogo(painterstate.printgrey != 0);
  const QImage part = picture.copy(16, 16, 708, 340).convertToFormat(QImage::Format_RGB32);
  canvas.image(x, y, 285, 137, part.constBits(), part.width(), part.height(), static_cast<int>(part.bytesPerLine()));
}

// The room of a footer line: below the chart from its start to the logo, right of the chart to the paper's
// edge less a millimetre.
constexpr int belowfooterwidth = 1590, rightfooterwidth = legenddepth - 20;

void belowfooter(ChartCanvas& canvas, int c, int h) {
  const int x = c - 950;
  footerline(canvas, x, h + 50,
             uistring(ui::legenddate) + legenddate(currentlocal) + uistring(ui::legendtime) + legendtime(currentlocal, currentdst != 0));
  if (observer_at_centre) {
    footerline(canvas, x, h + 90, legendviewline(observer_body));
  } else if (observer_absolute) {
    placelines(canvas, x, h + 90, belowfooterwidth, 1, legendplace(false));
    footerline(canvas, x, h + 130, format(uistring(ui::legenddistance), formatlength(observer_height).c_str()));
    footerline(canvas, x, h + 170,
               uistring(ui::legendeclipticlongitude) + formatangle(observer_longitude, angledegrees360, 0) +
                   uistring(ui::legendeclipticlatitude) + formatangle(observer_latitude, angledegrees, 0));
  } else {
    placelines(canvas, x, h + 90, belowfooterwidth, 1, legendplace(false));
    footerline(canvas, x, h + 130, format(uistring(ui::legendaltitude), formatlength(observer_height).c_str()));
    footerline(canvas, x, h + 170,
               uistring(ui::legendlongitude) + formatsitelongitude(observer_longitude) + uistring(ui::legendlatitude) +
                   formatangle(observer_latitude, angledegrees, 0));
  }
  footerline(canvas, x, h + 210, uistring(ui::legendcentre) + legendrightascension() + uistring(ui::legenddeclination) + legenddeclination());
  footerline(canvas, x, h + 250, legendlimittext(star_limit_mag));
}

void rightfooter(ChartCanvas& canvas, int w, int m) {
  const int x = w + 10;
  // A site's name in two lines moves the lines after it down by one.
  int y0 = m - 850;
  footerline(canvas, x, y0, uistring(ui::legendrdate) + legenddate(currentlocal));
  footerline(canvas, x, y0 + 40, uistring(ui::legendrtime) + legendtime(currentlocal, currentdst != 0));
  if (observer_at_centre) {
    footerline(canvas, x, y0 + 80, legendviewline(observer_body));
  } else {
    footerline(canvas, x, y0 + 80, uistring(ui::legendrplace));
    y0 += 40 * (placelines(canvas, x, y0 + 120, rightfooterwidth, 2, legendplace(true)) - 1);
    if (observer_absolute) {
      footerline(canvas, x, y0 + 160, format(uistring(ui::legendrdistance), formatlength(observer_height).c_str()));
      footerline(canvas, x, y0 + 200, uistring(ui::legendreclipticlongitude) + formatangle(observer_longitude, angledegrees360, 0));
      footerline(canvas, x, y0 + 240, uistring(ui::legendreclipticlatitude) + formatangle(observer_latitude, angledegrees, 0));
    } else {
      footerline(canvas, x, y0 + 160, format(uistring(ui::legendraltitude), formatlength(observer_height).c_str()));
      footerline(canvas, x, y0 + 200, uistring(ui::legendrlongitude) + formatsitelongitude(observer_longitude));
      footerline(canvas, x, y0 + 240, uistring(ui::legendrlatitude) + formatangle(observer_latitude, angledegrees, 0));
    }
  }
  footerline(canvas, x, y0 + 280, uistring(ui::legendrcentre));
  footerline(canvas, x, y0 + 320, uistring(ui::legendrrightascension) + legendrightascension());
  footerline(canvas, x, y0 + 360, uistring(ui::legendrdeclination) + legenddeclination());
  footerline(canvas, x, y0 + 400, legendlimittext(star_limit_mag));
}

T3dvector viewcentre() {
  const T3x3matrix& v = skycamera.view;
  return T3dvector(v.m[6], v.m[7], v.m[8]);
}

// ---- Grid key ---------------------------------------------------------------------------------------------------

// The colour entries of the sky's grids the chart shows (its equator or meridian line alone counts), in the
// order the chart draws them; none when no grid's meridians and parallels are shown (the ecliptic and the
// meridian alone are known by their course).
std::vector<int> printedgrids() {
  std::vector<int> grids;
  const bool altaz = !observer_absolute && (show_altaz_grid & altazgrid_shown);
  if (!((equatorial_lines & 1) || show_ecliptic_grid || show_galactic_grid || altaz)) return grids;
  if (equatorial_lines & 3) grids.push_back(colour_equatorialgrid);
  if (show_ecliptic_grid || show_ecliptic) grids.push_back(colour_eclipticgrid);
  if (show_galactic_grid || show_galactic_equator) grids.push_back(colour_galacticgrid);
  if (!observer_absolute && ((show_altaz_grid & altazgrid_shown) || show_meridian)) grids.push_back(colour_altazgrid);
  return grids;
}

}  // namespace

void printgridkey(ChartCanvas& canvas, int width, int height) {
  const std::vector<int> grids = printedgrids();
  if (grids.empty()) return;
  constexpr int row = 45, sample = 80, margin = 15;
  legendfontandcolour(canvas);
  int textw = 0;
  for (const int entry : grids) textw = std::max(textw, textwidth(canvas, uistring(ui::colouritemfirst + entry)));
  const int boxw = margin + sample + margin + textw + margin, boxh = margin + row * static_cast<int>(grids.size());
  const int x0 = width - 10 - boxw, y0 = height - 10 - boxh;
  if (x0 < 0 || y0 < 0) return;
  canvas.fillrect(x0, y0, x0 + boxw - 1, y0 + boxh - 1, white);
  canvas.setpen(Tcanvaspen{black, 2});
  closedpolygon(canvas, {point(x0, y0), point(x0 + boxw, y0), point(x0 + boxw, y0 + boxh), point(x0, y0 + boxh)});
  int y = y0 + margin + row / 2 - 8;
  for (const int entry : grids) {
    // The grid's own ink, pen and pattern.
    canvas.setpen(Tcanvaspen{chartcolours[entry].rgb(), 1, gridlinepattern(entry)});
    line(canvas, x0 + margin, y, x0 + margin + sample, y);
    canvas.settextcolour(chartcolours[entry].rgb());
    canvas.text(static_cast<float>(x0 + 2 * margin + sample), static_cast<float>(y),
                uistring(ui::colouritemfirst + entry), canvastextleft | canvastextmiddle);
    y += row;
  }
}

std::string legenddate(const Tdatetime& local) {
  const int year = local.year <= 0 ? 1 - local.year : local.year;
  const int month = std::clamp<int>(local.month, 1, 12);
  return format(uistring(ui::dateformat), local.day, uistring(ui::monthabbreviations + (month - 1)), year,
                local.year <= 0 ? uistring(ui::erabc) : "");
}

std::string legendtime(const Tdatetime& local, bool daylight) {
  return format(uistring(ui::timeformat), local.hour, local.minute, local.second, local.millisecond,
                daylight ? uistring(ui::daylightmarker) : "");
}

std::string legendlimittext(int limit) {
  // The status bar's text of the limit ("-0.5" keeps its sign), without its padding, in the footer's line.
  std::string value = limitmagnitudetext(limit);
  value.erase(0, value.find_first_not_of(' '));
  std::string line = uistring(ui::legendlimit);
  const std::size_t at = line.find("%d.%d");
  return at == std::string::npos ? line + value : line.replace(at, 5, value);
}

std::string legendplace(bool compact) {
  const char* body = bodyname(observer_body);
  if (current_site_index != 0)
    return format(uistring(compact ? ui::legendrsite : ui::legendplacesite), current_site_name.c_str(), body);
  return format(uistring(compact ? ui::legendrbody : ui::legendplace), body);
}

std::string legendviewline(int body) { return centreviewtext(body, bodyname(body)); }

std::vector<std::string> fitlegendtext(const std::string& text, int width, int lines,
                                       const std::function<int(const std::string&)>& measure) {
  std::vector<std::string> out;
  const std::string ellipsis = "\x85";
  std::size_t at = 0;
  while (at < text.size() && static_cast<int>(out.size()) < std::max(lines, 1)) {
    const bool last = static_cast<int>(out.size()) + 1 >= lines;
    // The longest run of whole words from `at` that fits.
    std::size_t end = at, next = at;
    while (next < text.size()) {
      std::size_t blank = text.find(' ', next);
      if (blank == std::string::npos) blank = text.size();
      if (measure(text.substr(at, blank - at)) > width) break;
      end = blank;
      next = blank < text.size() ? blank + 1 : blank;
    }
    if (end == text.size()) {
      out.push_back(text.substr(at));
      return out;
    }
    if (last || end == at) {
      // Cut to fit with the ellipsis: the last line, or a word wider than a line.
      std::size_t n = text.size() - at;
      while (n > 0 && measure(text.substr(at, n) + ellipsis) > width) --n;
      while (n > 0 && text[at + n - 1] == ' ') --n;
      out.push_back(text.substr(at, n) + ellipsis);
      if (last) return out;
      at += std::max<std::size_t>(n, 1);
      continue;
    }
    out.push_back(text.substr(at, end - at));
    at = next;
  }
  if (out.empty()) out.emplace_back();
  return out;
}

std::string legendrightascension() { return formatlongitude(viewcentre(), anglehours, 0); }
std::string legenddeclination() { return formatlatitude(viewcentre(), angledegrees, 0); }

const QImage& legendlogo(bool grey) {
  static QImage colour, greyed;
  if (colour.isNull()) {
    colour = QImage(740, 372, QImage::Format_RGB32);
    colour.fill(Qt::white);
    QPainter p(&colour);
    p.setRenderHint(QPainter::Antialiasing);
    // The program's sky disc and its name.
    const QImage disc = programicon(300);
    p.drawImage(QPointF(36, 36), disc);
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setBold(true);
    // The largest size at which the name fits beside the disc (the logo ends 16 pixels before its right edge).
    for (int size = 150; size > 20; size -= 4) {
      name.setPixelSize(size);
      if (QFontMetricsF(name).horizontalAdvance(QStringLiteral("Quilmar")) <= 360.0) break;
    }
    p.setFont(name);
    QLinearGradient ink(360, 60, 360, 260);
    ink.setColorAt(0.0, QColor(20, 40, 110));
    ink.setColorAt(1.0, QColor(60, 90, 170));
    p.setPen(QPen(QBrush(ink), 1));
    p.drawText(QRectF(350, 40, 380, 220), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quilmar"));
    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(40);
    p.setFont(subtitle);
    p.setPen(QColor(70, 70, 70));
    p.drawText(QRectF(356, 250, 370, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("planetario"));
    p.end();
    greyed = colour.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
  }
  return grey ? greyed : colour;
}

void printlegend(ChartCanvas& canvas, int width, int height, bool below) {
  // The star discs draw through the painter's print canvas.
  ChartCanvas* const previous = painterstate.printcanvas;
  painterstate.printcanvas = &canvas;
  updatedates();
  if (below) {
    const int c = width / 2, h = height;
    canvas.fillrect(0, h, width - 1, h + legenddepth - 1, white);
    canvas.setpen(Tcanvaspen{black, 2});
    line(canvas, 0, h, width, h);
    legendfontandcolour(canvas);
    drawlegendstars(canvas, c - 200, h + 50, true);
    static constexpr int at[9][2] = {{80, 50},   {80, 200},  {250, 50},  {250, 200}, {400, 50},
                                     {400, 200}, {550, 50},  {550, 150}, {550, 250}};
    for (int i = 0; i < 9; ++i) cells[i](canvas, c + at[i][0], h + at[i][1]);
    if (width > 1900) {
      logo(canvas, c + 650, h + 60);
      legendfontandcolour(canvas);
      belowfooter(canvas, c, h);
    }
  } else {
    const int m = height / 2, w = width;
    canvas.fillrect(w, 0, w + legenddepth - 1, height - 1, white);
    canvas.setpen(Tcanvaspen{black, 2});
    line(canvas, w, 0, w, height);
    legendfontandcolour(canvas);
    drawlegendstars(canvas, w + 50, m - 350, false);
    static constexpr int at[9][2] = {{30, 0},   {180, 0},   {30, 150}, {180, 150}, {30, 300},
                                     {180, 300}, {30, 450}, {30, 550}, {180, 550}};
    for (int i = 0; i < 9; ++i) cells[i](canvas, w + at[i][0], m + at[i][1]);
    if (height > 1900) {
      logo(canvas, w + 10, m + 650);
      legendfontandcolour(canvas);
      rightfooter(canvas, w, m);
    }
  }
  painterstate.printcanvas = previous;
}
