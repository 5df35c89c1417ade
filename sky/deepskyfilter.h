// Which deep-sky objects the chart shows: the one visibility rule that the chart's deep-sky layer and the
// pointer's object search both apply, so that the search finds exactly what is drawn.
//
// The caller builds a Tdeepskyfilter once per frame from the display settings (makedeepskyfilter); the
// catalogue selection is folded into presence-mask bits there, so testing an object against the selected
// catalogues is a few bit operations, not a walk over the catalogues per object. deepskyverdict then
// judges one object from its type, magnitude, presence mask and apparent half-size.
//
// The magnitude and size limits also end the walks of the sector data, which is ordered by magnitude and
// by apparent size: the verdict reports "fainter than the limit" and "smaller than the size threshold"
// apart from the final answer, and the walker decides whether that ends its pass.
#pragma once

#include <cstdint>

#include "core/base/vecmath.h"

// Number of deep-sky object types (0..25) and of catalogues offered for selection.
constexpr int deepskytypecount = 26;
constexpr int selectabledeepskycatalogs = 16;

// Object types used by the rules below.
constexpr int deepskytype_darknebula = 3;
constexpr int deepskytype_opencluster_large = 15;  // the type "hide big clusters" applies to
constexpr int deepskytype_planetary = 16;

// Objects shown by size need an angular half-size of at least this fraction of the field.
constexpr double deepskysizefraction = 0.005;
// Half-size above which a big open cluster is hidden (1 degree, radians).
constexpr double deepskybigcluster = 0.017453292519943295;

// The display settings the rule reads, as the settings words hold them.
struct Tdeepskyswitches {
  std::int32_t limit_mag = 750;             // deepsky_limit_mag, 1/100 mag
  std::int32_t by_size = 0;                 // deepsky_by_size
  std::int32_t all_dark_nebulae = 0;        // show_all_dark_nebulae
  std::int32_t unknown_mag = 0;             // show_unknown_mag_objects
  std::int32_t only_types = 0;              // only_selected_types
  const std::int32_t* type_selected = nullptr;     // deepsky_type_selected, 26 words (null: none selected)
  std::int32_t only_catalogues = 0;         // only_selected_catalogs
  const std::int32_t* catalogue_selected = nullptr;  // deepsky_catalog_selected, >= 16 words (null: none)
  std::int32_t hide_big_clusters = 0;       // hide_big_clusters
  double field = 1.0;                       // field of view of the chart (radians, as chartview holds it)
};

// The rule in the form one frame uses.
struct Tdeepskyfilter {
  std::int32_t limit_mag = 750;
  bool by_size = false;
  bool all_dark_nebulae = false;
  bool unknown_mag = false;
  bool hide_big_clusters = false;
  bool only_types = false;
  std::uint32_t types = 0;            // bit t: type t selected
  bool only_catalogues = false;
  std::uint32_t cataloguebits = 0;    // presence bits of the selected catalogues (an object with one is held)
  bool abell_clusters = false;        // Abell galaxy clusters: the Abell flag on an object that is not a planetary
  bool abell_planetaries = false;     // Abell planetary nebulae: the Abell flag on a planetary nebula
  double minsize = 0.0;               // half-size (radians) that makes an object shown by size
};

Tdeepskyfilter makedeepskyfilter(const Tdeepskyswitches& switches);

// What the rule needs of one object.
struct Tdeepskyobjectkey {
  int type = 0;                 // 0..25
  int magnitude = 0;            // 1/100 mag; deepskynomagnitude (8999) or more: none
  std::uint32_t mask = 0;       // the record's presence mask
  double halfsize = 0.0;        // angular half-size, radians (0 without a size field)
};

struct Tdeepskyverdict {
  bool shown = false;    // the object is drawn (before the view-cone and in-front tests)
  bool fainter = false;  // its magnitude is fainter than the limit (ends a magnitude-ordered walk)
  bool smaller = false;  // objects are shown by size and it is below the size threshold (ends a size walk)
};

// The verdict on one object. `pictures` is the pass that draws the faint pictures behind the chart: the type
// and catalogue selections do not apply there.
Tdeepskyverdict deepskyverdict(const Tdeepskyfilter& filter, const Tdeepskyobjectkey& object, bool pictures = false);

// Whether the object belongs to selected catalogue `catalogue` (0..15, in the order of the selection words):
// the catalogue's number field or flag is present (Abell: the flag and the type).
bool deepskyincatalogue(int catalogue, std::uint32_t mask, int type);

// Angular half-size (radians) of an object with half-axis `a` (metres) at distance `distance` (metres): 0 when
// the distance is not positive and finite (the observer stands at the object: nothing meaningful to draw).
double deepskyhalfsize(const T3fvector& a, double distance);

// Whether an object whose centre lies at cosine `h` from the view direction, with angular half-size `s`
// (radians), reaches into the cone of cosine `conecos` around the view direction (the cone through the
// screen's corners). A cone cosine of 0 or less means everything in front counts.
bool deepskyinviewcone(double h, double s, double conecos);
