// The stars layer.
//
// Sections: star colours; twinkling; state and references; one record's fields; drawing and labels; the walk.
#include "chart/layers/stars.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chart/layers/deepsky.h"
#include "chart/layers/solarsystem.h"  // colour_orbits: the orbits of double stars share the planets' colour
#include "chart/layers/stardiscs.h"
#include "chart/layers/usnoview.h"
#include "chart/view/camera.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/bytes.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "sky/positions.h"
#include "raster/additive.h"
#include "raster/fonts.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"
#include "raster/sprites.h"
#include "sky/corrections.h"
#include "sky/names.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "sky/variablestars.h"
#include "sky/visibility.h"

// ---- Star colours -------------------------------------------------------------------------------------------------

namespace {

struct Tspectralcolours {
  Tspectralcolour entries[spectraltypecount];
  bool built = false;
};
Tspectralcolours spectralcolours;

float saturated(float w) { return (w - 1000.0f) * 1.5f + 1000.0f; }

}  // namespace

int buildspectraltable() {
  for (int i = 0; i < spectraltypecount; ++i) {
    const Tspectraltype& t = spectraltypes[i];
    spectralcolours.entries[i] = {saturated(t.red), saturated(t.green), saturated(t.blue), t.colourclass};
  }
  spectralcolours.built = true;
  return 0;
}

const Tspectralcolour& spectraltable(unsigned code) {
  if (!spectralcolours.built) buildspectraltable();
  return spectralcolours.entries[code < static_cast<unsigned>(spectraltypecount) ? code : spectraltypecount - 1];
}

// Floor divisions by 65536 (an arithmetic shift floors negative values too).
int colourclassofindex(int ci) {
  if (ci <= 20) return std::max(0, (6829 * ci + 243007) >> 16);
  return std::min(18, static_cast<int>((2850LL * ci + 323970) >> 16));
}

int spectralindexofindex(int ci) {
  if (ci <= 20) return std::max(0, (34145 * std::max(ci, -30000) + 1215035) >> 16);
  int i = static_cast<int>((14250LL * ci + 1619850) >> 16);
  if (i >= 70) i += 10;
  return std::min(i, 89);
}

// ---- Twinkling ----------------------------------------------------------------------------------------------------

Tstarlayerstate starlayerstate;
void Tstarlayerstate::reset() { *this = Tstarlayerstate{}; }

int twinklerand() {
  std::uint32_t& s = starlayerstate.twinkleseed;
  s = s * 1812433253u + 12345u;
  return static_cast<int>((s >> 16) & 32767u);
}

void inittwinkletable() {
  for (float& v : starlayerstate.twinkletable) v = static_cast<float>(2.0 * twinklerand() / 32767.0 - 1.0);
  starlayerstate.twinkleready = true;
}

double twinklenoise(double t, int seed) {
  if (!starlayerstate.twinkleready) inittwinkletable();
  if (!std::isfinite(t)) return 0.0;
  const float* table = starlayerstate.twinkletable;
  double sum = 0.0, weight = 1.0, scale = 1.0;
  for (int octave = 0; octave < 3; ++octave, weight *= 0.8, scale *= 2.0) {
    const double x = t * scale;
    const double i = std::floor(x);
    const double f = x - i;
    // The lattice index wraps modulo 256 whatever the size of x.
    const auto at = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::fmod(i, 256.0))) +
                    static_cast<std::uint32_t>(seed);
    sum += weight * ((1.0 - f) * table[at & 255u] + f * table[(at + 1u) & 255u]);
  }
  return sum;
}

double twinkleweight(int row, int offset, double jd) {
  const double n = twinklenoise(jd * 86400.0, static_cast<int>(std::int64_t{row} * 65536 + offset));
  return std::min(n * n, 2.5);
}

int twinklemagnitude(int m, double w, int r) { return static_cast<int>(m + (15.0 - 30.0 * r / 32767.0) * w); }

int twinkleclass(int k, double w, int r) {
  if (k < 0 || k > 19) return k;
  if (w > 1.2)
    k += r & 2;
  else if (w > 0.5)
    k += r & 1;
  return std::clamp(k, 0, 19);
}

int starlevelforlimit(int limit) { return std::clamp(limit / 100, 1, sectorlevelcount - 1); }

int twinklejitter() {
  std::uint32_t& s = starlayerstate.jitterstate;
  s = s * 1103515245u + 12345u;
  return static_cast<int>((s >> 16) & 32767u);
}

// ---- State and references ---------------------------------------------------------------------------------------

void resetstarlayer() {
  starlayerstate.reset();
}

namespace {

// The bytes of a row the walk reads: the sector block up to `limit` bytes, the correction records or the
// USNO field.
std::span<const std::uint8_t> sectorblock(int s) {
  if (s < 0 || s >= sectorcount || sectorstore.headers.size() != static_cast<std::size_t>(sectorcount))
    return {};
  return sectorstars(s);
}

std::span<const std::uint8_t> correctionblock() { return starcorrections.records; }

}  // namespace

Tstarrecordview resolvestar(const Tstarref& ref) {
  const std::span<const std::uint8_t> block = ref.sector == -2 ? correctionblock() : sectorblock(ref.sector);
  if (ref.offset < 0 || static_cast<std::size_t>(ref.offset) >= block.size()) return {};
  const std::uint8_t* record = block.data() + ref.offset;
  const std::uint8_t* end = block.data() + block.size();
  if (starrecordlength(record, end) <= 0) return {};
  return {record, end};
}

// ---- One record's fields ---------------------------------------------------------------------------------------

namespace {

// Where the present fields of a star record start, found in one walk over the record.
struct Tstarfields {
  std::uint32_t mask = 0;
  const std::uint8_t* at[starfieldcount] = {};
  const std::uint8_t* end = nullptr;  // the byte after the record
  const std::uint8_t* field(int bit) const { return (mask >> bit) & 1u ? at[bit] : nullptr; }
};

// False when the record runs past `end` (the walk of the block stops there).
bool walkfields(const std::uint8_t* record, const std::uint8_t* end, Tstarfields& f) {
  if (end - record < starheadsize) return false;
  f.mask = recordmask(record);
  const std::uint8_t* p = record + starheadsize;
  for (std::uint32_t rest = f.mask; rest; rest &= rest - 1) {
    const int bit = std::countr_zero(rest);
    f.at[bit] = p;
    const std::int32_t size = starfields[bit].size;
    if (size > 0) {
      if (end - p < size) return false;
      p += size;
    } else if (size < 0) {
      const void* nul = std::memchr(p, 0, static_cast<std::size_t>(end - p));
      if (!nul) return false;
      p = static_cast<const std::uint8_t*>(nul) + 1;
    }
  }
  f.end = p;
  return true;
}

// A cursor over a sector's name entries.
struct Tnamecursor {
  const std::uint8_t* p = nullptr;
  const std::uint8_t* end = nullptr;
  // The text of the entry keyed by `offset`, or null; entries with smaller keys are passed over.
  const char* take(std::uint32_t offset) {
    while (p && end - p >= 5) {
      const std::uint32_t key = loadu32le(p);
      if (key > offset) return nullptr;
      const auto* text = p + 4;
      const void* nul = std::memchr(text, 0, static_cast<std::size_t>(end - text));
      if (!nul) break;  // a cut entry ends the table
      p = static_cast<const std::uint8_t*>(nul) + 1;
      if (key == offset) return reinterpret_cast<const char*>(text);
    }
    p = nullptr;
    return nullptr;
  }
};

// The name entry of sector s keyed by `key`, or null.
const char* sectorname(int s, std::uint32_t key) {
  const auto names = skynames.stars.entries(s);
  Tnamecursor c{names.data(), names.data() + names.size()};
  return names.empty() ? nullptr : c.take(key);
}

// The name of a correction record at `offset`: the name entry of the sector whose correction pair points
// at it.
const char* correctionname(int offset) {
  for (int s = 0; s < sectorcount; ++s) {
    const std::int32_t* pair = starcorrections.sectorpairs(s);
    if (!pair) continue;
    for (; pair[0] != -1; pair += 2)
      if (pair[1] == offset) return sectorname(s, static_cast<std::uint32_t>(pair[0]));
  }
  return nullptr;
}

// The Greek letters of the print symbol font, alpha to omega.
constexpr char greekcharmap[] = "abgdezhJiklmnxoprstujcyw";

// ---- Drawing and labels ---------------------------------------------------------------------------------------

struct Trowcontext {
  int row = 0;
  int limit = 0;
  bool twinkle = false;
  ChartCanvas* canvas = nullptr;  // print
  std::uint32_t labelflags = 0;
  const Tcolourentry* stars = nullptr;
};

// A star of magnitude m (1/100 mag) on the frame buffer at (x, y); returns its radius.
int drawscreenstar(const Trowcontext& c, const Tstarfields& f, int offset, int m, double x, double y) {
  double w = 0.0;
  if (c.twinkle) {
    w = twinkleweight(c.row, offset, currentjd);
    m = twinklemagnitude(m, w, twinklejitter());
  }
  const int brightness = starbrightness(c.limit, m);
  int k = 6;
  if (const std::uint8_t* ci = f.field(star_colourindex))
    k = colourclassofindex(loadi16le(ci));
  else if (const std::uint8_t* sp = f.field(star_spectrum))
    k = spectraltable(loadu16le(sp)).colourclass;
  if (c.twinkle && k >= 0 && k <= 19 && w > 0.5) k = twinkleclass(k, w, twinklejitter());
  if (k < 0 || k > 20) k = 6;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (painterstate.image_registration_mode) return drawstarftinted(fx, fy, brightness, 6, 0, 255, 0);
  if (c.stars->option == 0) return drawstarftinted(fx, fy, brightness, 6, c.stars->red, c.stars->green, c.stars->blue);
  return drawstarf(fx, fy, brightness, k);
}

}  // namespace

int starbrightness(int limit, int m) {
  const double d = 0.006 * (limit - m);
  return static_cast<int>(2.5 * d * d + 10.0 * d + 1.0);
}

double printstarweight(int magnitude, int limit) {
  return std::exp((std::max(magnitude, -1000) - limit) * discfalloff) * discbrightness * 20.0;
}

int drawprintstardisc(int x, int y, int magnitude, int limit, int red, int green, int blue) {
  return drawstardisc(x, y, static_cast<int>(1000.0 * printstarweight(magnitude, limit)), red, green, blue);
}

namespace {

// A star of magnitude m as a printed disc at (xi, yi); returns its radius.
int drawprintstar(const Trowcontext& c, const Tstarfields& f, int m, int xi, int yi) {
  const double b = printstarweight(m, c.limit);
  if (c.stars->option == 0) return drawprintstardisc(xi, yi, m, c.limit, c.stars->red, c.stars->green, c.stars->blue);
  const Tspectralcolour* e = nullptr;
  if (const std::uint8_t* ci = f.field(star_colourindex))
    e = &spectraltable(static_cast<unsigned>(spectralindexofindex(loadi16le(ci))));
  else if (const std::uint8_t* sp = f.field(star_spectrum))
    e = &spectraltable(loadu16le(sp));
  if (!e) {
    const int v = static_cast<int>(1000.0 * b);
    return drawstardiscrgb(xi, yi, v, v, v);
  }
  return drawstardiscrgb(xi, yi, static_cast<int>(e->red * b), static_cast<int>(e->green * b),
                         static_cast<int>(e->blue * b));
}

// The label of a record whose fields are known.
std::string labeloffields(const Tstarfields& f, const char* name, bool& isname, bool& greek) {
  isname = false;
  greek = false;
  // A name text may hold several names separated by "@": the first is shown.
  const auto firstname = [](const char* text) {
    const char* at = std::strchr(text, '@');
    const std::size_t n = at ? static_cast<std::size_t>(at - text) : std::strlen(text);
    return std::string(text, std::min<std::size_t>(n, 2047));
  };
  if (show_star_names && name) {
    isname = true;
    return firstname(name);
  }
  if (show_star_names) {
    if (const std::uint8_t* p = f.field(star_propername)) {
      isname = true;
      return firstname(reinterpret_cast<const char*>(p));
    }
  }
  std::string s;
  if (show_bayer_letters) {
    if (const std::uint8_t* p = f.field(star_bayer)) {
      const std::uint8_t letter = p[1];
      if (letter & 0x80) {
        s += static_cast<char>(letter & 0x7F);
      } else if (letter < 24) {
        greek = printmode != 0;
        s += greek ? greekcharmap[letter] : static_cast<char>(firstgreekcharacter + letter);
      } else {
        return {};
      }
      if (p[2]) s += std::to_string(p[2] % 100);
      if (p[3]) s += static_cast<char>(p[3]);
      return s;
    }
  }
  if (show_flamsteed_numbers) {
    if (const std::uint8_t* p = f.field(star_flamsteed)) {
      s = std::to_string(p[1]);
      if (p[3]) s += static_cast<char>(p[3]);
      return s;
    }
  }
  return s;
}

// The label of a star of magnitude m (1/100 mag); brighter stars keep their label places first. On the screen the
// star's glow reaches past the core its label keeps clear of: other names keep the gap of a name beside it, so
// that two names with the star between them never read as one word.
void queuestarlabel(const Trowcontext& c, const Tstarfields& f, const char* name, double x, double y, int xi, int yi,
                    int r, int m) {
  const float rank = static_cast<float>(m) / 100.0f;
  bool isname = false, greek = false;
  const std::string text = labeloffields(f, name, isname, greek);
  if (text.empty()) return;
  const Tcolourentry& colour = chartcolours[isname ? colour_starnames : colour_starletters];
  const float fr = static_cast<float>(r);
  if (!printmode) {
    queuelabelfont(0, static_cast<float>(x), static_cast<float>(y), fr, fr, 1, chartfonts.label, text.c_str(),
                   colour.rgb() | c.labelflags, 1, 10, 50, rank, static_cast<float>(labelgap));
    return;
  }
  if (!c.canvas) return;
  c.canvas->settextcolour(colour.rgb());
  Tcanvasfont* font = greek ? &printobjects.printgreekfont : &printobjects.printlabelfont;
  const bool tablename = isname && name && show_star_names;
  queuelabel(0, tablename ? static_cast<float>(x) : static_cast<float>(xi),
             tablename ? static_cast<float>(y) : static_cast<float>(yi), fr, fr, font, c.canvas, text.c_str(), rank);
}

// The orbit of a double star around its primary at c (relative to the camera, before aberration).
void drawstarorbit(const Trowcontext& c, const std::uint8_t* orbit, const T3dvector& primary) {
  const T3x3matrix& view = skycamera.view;
  T3dvector cs = primary;
  cs += aberrationvector * length(cs);
  const T3dvector cv = cs * view;
  const double a = loadf32le(orbit + 40), e = loadf32le(orbit + 44);
  const double k = chartview.sx;
  const double cv2 = norm2(cv);
  if (!(cv2 > 0) || !(a * a * k * k / cv2 > 16.0) || !(e >= 0 && e < 1)) return;
  const T3dvector pv = T3dvector(loadf3le(orbit)) * view, qv = T3dvector(loadf3le(orbit + 12)) * view;
  const auto front = [](const T3dvector& v) {
    int code = 0;
    clipcode(v, code);
    return infront(code) != 0;
  };
  if (!front(cv)) return;
  const Tpixelf pc = projectdf(cv);
  const T3dvector va = cv + pv * ((1 - e) * a), vb = cv + qv * ((1 - e * e) * a);
  const std::uint32_t full = chartcolours[colour_orbits].rgb();
  const std::uint32_t dimmed = averagecolor(full, chartcolours[colour_background].rgb());
  const unsigned width = static_cast<unsigned>(std::max(1, static_cast<int>(linethickness)));
  const auto segment = [&](const Tpixelf& p0, const Tpixelf& p1, std::uint32_t colour) {
    if (printmode) {
      if (!c.canvas) return;
      c.canvas->setpen(Tcanvaspen{colour, 2});
      c.canvas->line(p0.x, p0.y, p1.x, p1.y);
    } else {
      drawlinef(p0.x, p0.y, p1.x, p1.y, colour, 0, linetype, width);
    }
  };
  if (front(va)) segment(pc, projectdf(va), full);
  if (front(vb)) segment(pc, projectdf(vb), dimmed);
  const double root = std::sqrt((1 - e) * (1 + e));
  Tpixelf previous{};
  bool have = false;
  for (int deg = 0; deg <= 360; deg += 5) {
    const double ce = std::cos(deg * (3.14159265358979323846 / 180)), se = std::sin(deg * (3.14159265358979323846 / 180));
    const T3dvector point = cv + pv * ((ce - e) * a) + qv * (root * se * a);
    if (!front(point)) {
      have = false;
      continue;
    }
    const Tpixelf p = projectdf(point);
    if (have) segment(previous, p, norm2(point) < cv2 ? full : dimmed);
    previous = p;
    have = true;
  }
}

// How far from its pixel the widest sprite of each magnitude down to the limit may draw (starspritereach of its
// row), for the frame being drawn: ready only while drawskyobjects walks the sectors.
struct Treachbymagnitude {
  static constexpr int span = 2048;  // magnitudes limit - span + 1 .. limit (1/100 mag)
  bool ready = false;
  int limit = 0;
  std::uint8_t reach[span] = {};  // by limit - m
  // The reach of a star of magnitude m: the widest sprite's when the table is not ready or m lies outside it.
  int of(int m) const {
    const unsigned i = static_cast<unsigned>(limit - m);
    return ready && i < static_cast<unsigned>(span) ? reach[i] : maxstarspriteradius + 3;
  }
};
Treachbymagnitude reachbymagnitude;

void preparereach() {
  Treachbymagnitude& t = reachbymagnitude;
  t.limit = star_limit_mag;
  int rows[starspriterows];
  std::fill(std::begin(rows), std::end(rows), -1);
  for (int i = 0; i < Treachbymagnitude::span; ++i) {
    const int row = std::clamp(starspriterow(starbrightness(t.limit, t.limit - i)), 0, starspriterows - 1);
    if (rows[row] < 0) rows[row] = starspritereach(row);
    t.reach[i] = static_cast<std::uint8_t>(std::min(rows[row], 255));
  }
  t.ready = true;
}

}  // namespace

std::string starlabel(const std::uint8_t* record, const std::uint8_t* end, const char* name, bool& isname,
                      bool& greek) {
  Tstarfields f;
  isname = greek = false;
  if (!walkfields(record, end, f)) return {};
  return labeloffields(f, name, isname, greek);
}

// ---- The walk ---------------------------------------------------------------------------------------------------

void drawstarsector(int row) {
  Trowcontext c;
  c.row = row;
  c.limit = star_limit_mag;
  const int level = starlevelforlimit(star_limit_mag);

  std::span<const std::uint8_t> block;
  Tnamecursor names;
  const std::int32_t* corrections = nullptr;
  if (row == -1) {
    block = usnofieldforview(level);
  } else if (row == -2) {
    block = correctionblock();
  } else {
    if (row < 0 || row >= sectorcount || sectorstore.headers.size() != static_cast<std::size_t>(sectorcount)) return;
    const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(row)];
    if (!h.visible) return;
    if (h.starlevel < level) ensuresector(row, level, 0);
    block = sectorstars(row);
    const std::int32_t wanted = std::max(0, h.starlevelbytes[level]);
    if (block.size() > static_cast<std::size_t>(wanted)) block = block.first(static_cast<std::size_t>(wanted));
    const auto n = skynames.stars.entries(row);
    if (!n.empty()) names = {n.data(), n.data() + n.size()};
    corrections = starcorrections.sectorpairs(row);
  }

  c.canvas = printmode ? painterstate.printcanvas : nullptr;
  if (c.canvas) {
    c.canvas->setpen(printobjects.printpen);
    c.canvas->setfont(printobjects.printlabelfont);
    c.canvas->settextalign(canvastextcentre);
  }
  if (!show_stars || block.empty()) return;

  c.twinkle = star_twinkling && animating == 1 && !printmode;
  c.labelflags = linetype ? textcoverage : textcoverage | textadditive;
  c.stars = &chartcolours[colour_stars];
  const bool labels = show_star_names || show_bayer_letters || show_flamsteed_numbers;
  // Stars whose sprites fall wholly off the frame are counted and not drawn: not when labels (which reach past the
  // sprites), printed discs, twinkling (which takes its turns of the jitter for every star) or the record of the
  // stars drawn want every star's pixel.
  const bool cull = !labels && !printmode && !c.twinkle && !starlayerstate.drawnstars;
  const bool far = observer_far != 0;
  const T3x3matrix& view = skycamera.view;
  const T3dvector camera = skycamera.position;

  const std::uint8_t* begin = block.data();
  const std::uint8_t* end = begin + block.size();
  const auto countstar = [] {
    ++starsdrawn;
    if (star_mag_offset > 0 && starprompt_armed && starsdrawn > maxstars) raisestarprompt();
  };
  Tstarfields f;
  // The sprites of the sector are drawn as a run; the orbits' lines wait for the sprites before them.
  struct Trun {
    Trun() { beginstarrun(); }
    ~Trun() { endstarrun(); }
  } run;
  for (const std::uint8_t* p = begin; p < end;) {
    if (!walkfields(p, end, f)) break;
    const std::uint8_t* record = p;
    p = f.end;
    const int offset = static_cast<int>(record - begin);

    const char* name = nullptr;
    if (row >= 0) {
      if (names.p) name = names.take(static_cast<std::uint32_t>(offset));
      if (corrections) {
        while (corrections[0] != -1 && corrections[0] < offset) corrections += 2;
        if (corrections[0] == offset) {
          corrections += 2;
          continue;  // drawn from the correction records, if it still exists
        }
      }
    } else if (row == -2 && labels) {
      name = correctionname(offset);
    }

    const int catalogue = starrecordmagnitude(record);
    if (catalogue > c.limit) {
      if (row >= 0) break;  // brightest first: the rest of the sector is fainter
      continue;
    }
    if (hide_gsc_nonstellar && (f.mask & (1u << star_gscnonstellar | 1u << star_gscdefect))) continue;

    const std::uint8_t* orbit = f.field(star_double);
    T3dvector primary;
    T3dvector pos = starposition(record, f.field(star_preciseposition), f.field(star_propermotion), orbit,
                                 days_since_j2000, currentjd, &primary) -
                    camera;
    primary -= camera;
    pos += aberrationvector * std::sqrt(pos.x * pos.x + pos.y * pos.y + pos.z * pos.z);
    const T3dvector v{view.m[0] * pos.x + view.m[1] * pos.y + view.m[2] * pos.z,
                      view.m[3] * pos.x + view.m[4] * pos.y + view.m[5] * pos.z,
                      view.m[6] * pos.x + view.m[7] * pos.y + view.m[8] * pos.z};
    int code = 0;
    clipcode(v, code);
    if (code != clipinside) continue;

    int m = catalogue;
    if (f.field(star_variable)) {
      m = varstarmagnitude(record, f.end, currentjd);
      if (!far && m > c.limit) continue;
    }
    if (far) {
      const double own = norm2(T3dvector(recordposition(record)));
      const double ratio = own > 0 ? norm2(pos) / own : 1.0;
      if (ratio > 0 && std::isfinite(ratio)) m = static_cast<int>(m + 108.57362047581293 * std::log(ratio));
      if (m > c.limit) continue;
    }
    const bool sketched = orbit && show_double_star_orbits;
    if (cull && !sketched) {
      const int reach = reachbymagnitude.of(m);
      if (!maylandwithin(v, rasterclip.xmin - reach, rasterclip.ymin - reach, rasterclip.xmax + reach,
                         rasterclip.ymax + reach)) {
        countstar();
        continue;
      }
    }
    const Tpixeld px = projectd(v);
    const int xi = static_cast<int>(px.x), yi = static_cast<int>(px.y);
    if (sketched) {
      flushstarrun();
      drawstarorbit(c, orbit, primary);
    }

    countstar();

    const int r = printmode ? drawprintstar(c, f, m, xi, yi) : drawscreenstar(c, f, offset, m, px.x, px.y);
    if (labels) queuestarlabel(c, f, name, px.x, px.y, xi, yi, r, m);
    if (starlayerstate.drawnstars) starlayerstate.drawnstars->push_back({row, offset, px.x, px.y, m});
  }
}

bool usnofieldshown() {
  return use_usno_stars && star_limit_mag >= 1200 && chartview.field < (startdebug ? 0.0308 : 0.0154);
}

void drawskyobjects() {
  starsdrawn = 0;
  hoverstar = Tstarref{};
  if (sectorstore.headers.size() != static_cast<std::size_t>(sectorcount)) return;
  if (observer_far)
    for (int s = 0; s < sectordepthstart[1]; ++s) sectorstore.headers[static_cast<std::size_t>(s)].visible = 1;
  const int deepest = std::clamp(deepestsectordepth, 0, sectordepthcount - 1);
  const int sectors = sectordepthstart[deepest + 1];
  for (int s = 0; s < sectors; ++s) {
    Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
    if ((h.starlevel > 0 || h.deepskylevel > 0) && h.age < 2147483647) ++h.age;
  }
  if (printmode && painterstate.printcanvas) {
    painterstate.printcanvas->setpen(printobjects.printpen);
    painterstate.printcanvas->setfont(printobjects.printlabelfont);
    painterstate.printcanvas->settextalign(canvastextcentre);
  }
  if ((show_deepsky_symbols || deepsky_image_pass) && show_deepsky) drawdeepsky();
  preparereach();
  for (int s = 0; s < sectors; ++s) drawstarsector(s);
  if (usnofieldshown()) drawstarsector(-1);
  drawstarsector(-2);
  reachbymagnitude.ready = false;
  if (2 * starsdrawn < maxstars) starprompt_armed = 1;
}
