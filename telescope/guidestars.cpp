/*
 * Turns the texts of the guide-star options into integer limits and back, searches the sky sectors
 * with those limits and formats the stars found. Texts pass through guidemagnitude and
 * guidedistance into a Tguideoptions. searchguidestars then tests each star's cosine with
 * guidering, gathers light candidates (sector row and offset), and copies full records only for
 * the nearest ones before keepnearestguidestars orders them. The search works on the shared
 * skycamera and sector store: it overwrites the sectors' visibility marks for its own cone, so it
 * marks them again for the chart's view before returning.
 */
#include "telescope/guidestars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/observer.h"
#include "sky/designations.h"
#include "core/base/object.h"
#include "sky/objectrecords.h"
#include "sky/positions.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "sky/visibility.h"

Tguideoptions guideoptions;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double arcminute = pi / 10800;

// The C library's reading of a number: leading blanks, as much of a number as there is; 0 for none.
double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// A magnitude in tenths from the number, with the small addend that keeps 8.3 from becoming 82.
int tenths(double value) {
  const double v = value * 10 + 0.001;
  // Written as a negated test so that NaN, which strtod can read from a text, also gives 0;
  // converting NaN or a huge value to int would be undefined.
  if (!(std::fabs(v) < 1e9)) return 0;
  return static_cast<int>(v);  // truncated towards zero
}

}  // namespace

// ---- The option texts -------------------------------------------------------------------------------------------

int guidemagnitude(const std::string& text, bool optional) {
  const int v = tenths(number(text));
  if (optional && v == 0 && !(text.rfind('0', 0) == 0 || text.rfind('.', 0) == 0)) return -1;
  return v;
}

// An empty text for a negative value reads back as -1 through the optional guidemagnitude, and 83
// gives "8.3", which reads back as 83.
std::string guidemagnitudetext(int t) {
  if (t < 0) return {};
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", t / 10.0);
  return buffer;
}

int guidedistance(const std::string& text) {
  const long v = std::strtol(text.c_str(), nullptr, 10);
  // Clamped before the narrowing to int; the bound also leaves room for spindistance to add its
  // step without overflow.
  return static_cast<int>(std::clamp(v, -1000000000L, 1000000000L));
}

std::string spinmagnitude(const std::string& text, bool optional, int step) {
  // A step is a tenth of a magnitude. In the optional edit, "0.0" stepped down gives -1 and so an
  // empty text, and an empty text stepped up gives "0.0".
  const int v = std::max(guidemagnitude(text, optional) + step, optional ? -1 : 0);
  return guidemagnitudetext(v);
}

std::string spindistance(const std::string& text, int step) {
  return std::to_string(std::clamp(guidedistance(text) + step, 0, 999));
}

void readguideoptions(const std::string& maglimit, const std::string& magmin, const std::string& maxdist,
                      const std::string& mindist, bool sortbydistance, Tguideoptions& o) {
  o.maglimit = guidemagnitude(maglimit, false);
  o.magmin = guidemagnitude(magmin, true);
  o.maxdist = guidedistance(maxdist);
  o.mindist = guidedistance(mindist);
  if (o.maxdist < o.mindist) std::swap(o.maxdist, o.mindist);
  // A magmin of -1 (no bright limit) stays in place for any faint limit of 0 or more.
  if (o.maglimit < o.magmin) std::swap(o.maglimit, o.magmin);
  o.sortbydistance = sortbydistance ? 1 : 0;
}

// ---- The search -------------------------------------------------------------------------------------------------

bool guidering(double k, const Tguideoptions& o) {
  const double cosmax = std::cos(o.maxdist * arcminute);
  // The cosine falls as the distance grows, so the smallest distance gives the upper bound. With
  // no smallest distance the bound is 2 rather than cos 0 = 1, so a star at the centre whose
  // cosine rounds to slightly above 1 still passes.
  const double cosmin = o.mindist == 0 ? 2 : std::cos(o.mindist * arcminute);
  return cosmax <= k && k <= cosmin;
}

void keepnearestguidestars(std::vector<Tguidestar>& stars, bool sortbydistance) {
  const auto nearer = [](const Tguidestar& a, const Tguidestar& b) {
    return a.cosine != b.cosine ? a.cosine > b.cosine : a.magnitude < b.magnitude;
  };
  if (stars.size() > static_cast<std::size_t>(guidestarmax)) {
    // The cut goes by nearness even when the final order is by magnitude, so a bright but farther
    // star cannot push out a nearer one.
    std::partial_sort(stars.begin(), stars.begin() + guidestarmax, stars.end(), nearer);
    stars.resize(guidestarmax);
  }
  if (sortbydistance)
    std::stable_sort(stars.begin(), stars.end(), nearer);
  else
    std::stable_sort(stars.begin(), stars.end(), [&](const Tguidestar& a, const Tguidestar& b) {
      return a.magnitude != b.magnitude ? a.magnitude < b.magnitude : nearer(a, b);
    });
}

std::vector<Tguidestar> searchguidestars(const Tguideoptions& o) {
  struct Tcandidate {
    int row, offset, magnitude;
    double cosine;
  };
  std::vector<Tcandidate> found;
  // The loop below indexes the headers by row, so it needs the complete table.
  if (sectorstore.headers.size() != static_cast<std::size_t>(sectorcount)) return {};

  // Limits in 1/100 mag like the records; no bright limit while the minimum is negative.
  const int limit = o.maglimit * 10;
  const int minimum = o.magmin * 10;
  const T3dvector forward = matrixrow(skycamera.view, 2);
  marksectorsaround(std::cos(o.maxdist * arcminute), limit, skycamera.view, aberrationvector);

  const int level = std::clamp(limit / 100, 1, sectorlevelcount - 1);
  // One past the last row of the deepest depth: the start of the next depth.
  const int last = sectordepthstart[std::clamp(deepestsectordepth, 0, sectordepthcount - 1) + 1];
  for (int row = 0; row < last; ++row) {
    const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(row)];
    if (!h.visible) continue;
    // Loads the star level only when the sector holds less; after a failed load the sector is
    // still used if its level turns out to be high enough.
    if (h.starlevel < level && ensuresector(row, level, 0) != sector_ok && h.starlevel < level) continue;
    const std::span<const std::uint8_t> all = sectorstars(row);
    const std::size_t held = std::min(all.size(), static_cast<std::size_t>(std::max(0, h.starlevelbytes[level])));
    const std::uint8_t* begin = all.data();
    const std::uint8_t* end = begin + held;
    for (const std::uint8_t* p = begin; p < end;) {
      const std::ptrdiff_t bytes = starrecordlength(p, end);
      // A length of 0 or less would never advance p, so the rest of the sector is given up.
      if (bytes <= 0) break;
      const std::uint8_t* record = p;
      p += bytes;
      // Bright to faint: the first star fainter than the limit ends the sector.
      const int magnitude = starrecordmagnitude(record);
      if (magnitude > limit) break;
      // Goes on instead of stopping: the stars run from bright to faint, so later ones can still
      // be in range.
      if (minimum >= 0 && magnitude < minimum) continue;
      // The apparent direction, as the chart draws the star.
      T3dvector position;
      if (!starrecordposition(record, end, days_since_j2000, currentjd, position)) continue;
      T3dvector d = position - skycamera.position;
      // Scaled by the star's distance, so the shift in angle is the same for near and far stars.
      d = d + aberrationvector * length(d);
      const double size = length(d);
      if (!(size > 0)) continue;
      const double k = (d * forward) / size;
      if (!guidering(k, o)) continue;
      found.push_back({row, static_cast<int>(record - begin), magnitude, k});
    }
  }
  // The sector marks of the chart's own view again.
  marksectorsinview(skycamera.view, aberrationvector);

  // The nearest 15 (largest cosine; the brighter at equal distance), each with its own copy.
  std::sort(found.begin(), found.end(), [](const Tcandidate& a, const Tcandidate& b) {
    return a.cosine != b.cosine ? a.cosine > b.cosine : a.magnitude < b.magnitude;
  });
  std::vector<Tguidestar> stars;
  for (const Tcandidate& c : found) {
    // Counts successful copies, so a candidate whose record cannot be copied is replaced by the
    // next nearest.
    if (stars.size() == static_cast<std::size_t>(guidestarmax)) break;
    Tguidestar s;
    if (!copysectorrecord(Objectkind::star, c.row, c.offset, s.record).ok()) continue;
    s.magnitude = c.magnitude;
    s.cosine = c.cosine;
    // The clamp keeps acos from returning NaN when rounding puts the cosine just outside -1 to 1.
    s.distance = static_cast<int>(std::acos(std::clamp(c.cosine, -1.0, 1.0)) / arcminute);
    stars.push_back(std::move(s));
  }
  keepnearestguidestars(stars, o.sortbydistance != 0);
  return stars;
}

std::string guidestarline(const Tguidestar& star) {
  char buffer[128];
  // The interface text serves as the format, so it must take an int and then a double.
  std::snprintf(buffer, sizeof buffer, uistring(ui::guidestarline), star.distance, star.magnitude / 100.0 + 1e-8);
  const std::uint8_t* record = star.record.data();
  return buffer + stardesignation(record, record + star.record.size(), designation_label, "", -1, -1);
}
