#include "sky/deepskyfilter.h"

#include <cmath>

#include "sky/records.h"

namespace {

// Presence bit that marks membership of each selectable catalogue, in the order of the selection words:
// Messier, NGC, IC, UGC, UGCA, MCG, PGC, Abell galaxy clusters, Abell planetaries, Sharpless, Barnard,
// van den Bergh, Perek-Kohoutek, Melotte, Collinder, IRAS. The two Abell entries share the Abell flag and
// are told apart by the object type.
constexpr int cataloguebit[selectabledeepskycatalogs] = {
    deepsky_messier,    deepsky_ngc,        deepsky_ic,         deepsky_ugc,
    deepsky_ugcaflag,   deepsky_mcgflag,    deepsky_pgc,        deepsky_abellflag,
    deepsky_abellflag,  deepsky_sharplessflag, deepsky_barnardflag, deepsky_vandenberghflag,
    deepsky_pkflag,     deepsky_melflag,    deepsky_collinderflag, deepsky_irasflag};
constexpr int abellclusters = 7;
constexpr int abellplanetaries = 8;

}  // namespace

Tdeepskyfilter makedeepskyfilter(const Tdeepskyswitches& in) {
  Tdeepskyfilter f;
  f.limit_mag = in.limit_mag;
  f.by_size = in.by_size != 0;
  f.all_dark_nebulae = in.all_dark_nebulae != 0;
  f.unknown_mag = in.unknown_mag != 0;
  f.hide_big_clusters = in.hide_big_clusters != 0;
  f.only_types = in.only_types != 0;
  if (in.type_selected)
    for (int t = 0; t < deepskytypecount; ++t)
      if (in.type_selected[t]) f.types |= 1u << t;
  f.only_catalogues = in.only_catalogues != 0;
  if (in.catalogue_selected)
    for (int c = 0; c < selectabledeepskycatalogs; ++c) {
      if (!in.catalogue_selected[c]) continue;
      if (c == abellclusters) f.abell_clusters = true;
      else if (c == abellplanetaries) f.abell_planetaries = true;
      else f.cataloguebits |= 1u << cataloguebit[c];
    }
  // A field that is not positive would make every object "large": nothing is shown by size then.
  f.minsize = in.field > 0 && std::isfinite(in.field) ? deepskysizefraction * in.field : INFINITY;
  return f;
}

bool deepskyincatalogue(int catalogue, std::uint32_t mask, int type) {
  if (catalogue < 0 || catalogue >= selectabledeepskycatalogs) return false;
  if (!((mask >> cataloguebit[catalogue]) & 1u)) return false;
  if (catalogue == abellclusters) return type != deepskytype_planetary;
  if (catalogue == abellplanetaries) return type == deepskytype_planetary;
  return true;
}

Tdeepskyverdict deepskyverdict(const Tdeepskyfilter& f, const Tdeepskyobjectkey& o, bool pictures) {
  Tdeepskyverdict v;
  v.fainter = o.magnitude > f.limit_mag;
  bool visible = !v.fainter || (f.all_dark_nebulae && o.type == deepskytype_darknebula) ||
                 (f.unknown_mag && o.magnitude >= deepskynomagnitude);
  if (!pictures) {
    if (f.only_types && (o.type < 0 || o.type >= deepskytypecount || !((f.types >> o.type) & 1u))) return v;
    if (f.only_catalogues) {
      const bool abell = (o.mask >> deepsky_abellflag) & 1u;
      const bool held = (o.mask & f.cataloguebits) != 0 ||
                        (abell && (o.type == deepskytype_planetary ? f.abell_planetaries : f.abell_clusters));
      if (!held) return v;
    }
  }
  if (f.by_size) {
    // Size shows an object, but a dark nebula without magnitude only ever through its own two switches
    // (above): the catalogues give most of them sizes of degrees.
    const bool darkunknown = o.type == deepskytype_darknebula && o.magnitude >= deepskynomagnitude;
    if (o.halfsize >= f.minsize) visible = visible || !darkunknown;
    else v.smaller = true;
  }
  if (f.hide_big_clusters && o.type == deepskytype_opencluster_large && o.halfsize > deepskybigcluster) return v;
  v.shown = visible;
  return v;
}

double deepskyhalfsize(const T3fvector& a, double distance) {
  if (!(distance > 0) || !std::isfinite(distance)) return 0.0;
  const double s = length(a) / distance;
  return std::isfinite(s) ? s : 0.0;
}

bool deepskyinviewcone(double h, double s, double conecos) {
  if (!(conecos > 0)) return true;
  h = std::fmin(1.0, std::fmax(-1.0, h));
  const double c = 1.0 / std::sqrt(s * s + 1.0);
  return !((std::sqrt(1.0 - h * h) * s + h) * c < conecos && h < c);
}
