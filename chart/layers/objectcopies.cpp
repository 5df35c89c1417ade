// Record copies of the chart's objects (see chart/layers/objectcopies.h).
#include "chart/layers/objectcopies.h"

#include <string_view>

#include "chart/layers/constellations.h"
#include "chart/layers/surface.h"
#include "core/base/bytes.h"
#include "sky/objectrecords.h"

namespace {

// Gives null for a negative row or one past the end. The pointer leads into constellationlabels
// itself, so it must not be kept across a change of that vector.
const Tconlabel* labelat(std::int32_t row) {
  if (row < 0 || static_cast<std::size_t>(row) >= constellationlabels.size()) return nullptr;
  return &constellationlabels[static_cast<std::size_t>(row)];
}

// The body is checked before it indexes surfacefeatures, and the features are ensured before the
// row is compared with their number.
const Tsurfacefeature* featureat(std::int32_t body, std::int32_t row) {
  if (body < 0 || body >= surfacebodies || row < 0) return nullptr;
  ensuresurfacefeatures();
  const std::vector<Tsurfacefeature>& features = surfacefeatures[body];
  return static_cast<std::size_t>(row) < features.size() ? &features[static_cast<std::size_t>(row)] : nullptr;
}

// Both directions encode through here: chartplaceobject finds a label by comparing bytes, so its
// copies must be made exactly as chartobjectcopy makes them.
void copyoflabel(const Tconlabel& label, std::vector<std::uint8_t>& out) {
  encodeconstellationcopy(label.direction, label.sector, label.constellation, out);
}

}  // namespace

bool chartobjectcopy(const Object& object, std::vector<std::uint8_t>& out) {
  if (object.kind == Objectkind::constellation) {
    const Tconlabel* label = labelat(object.index);
    if (label == nullptr) return false;
    copyoflabel(*label, out);
    return true;
  }
  if (object.kind == Objectkind::surfacefeature) {
    // For a surface feature the object's sector holds the body and its index the row in that
    // body's list.
    const Tsurfacefeature* f = featureat(object.sector, object.index);
    if (f == nullptr) return false;
    encodesurfacefeaturecopy(f->level, f->position, f->skyposition, object.sector, f->name, out);
    return true;
  }
  return false;
}

// The way back from a record to a table row. The index stays -1 when nothing matches, and sector
// is written only when a feature is found.
void chartplaceobject(Object& object) {
  object.index = -1;
  if (object.kind == Objectkind::constellation) {
    std::vector<std::uint8_t> copy;
    for (std::size_t row = 0; row < constellationlabels.size(); ++row) {
      copyoflabel(constellationlabels[row], copy);
      // The whole copy must agree, direction and sector included, so a label that has since moved
      // is not found.
      if (copy == object.record) {
        object.index = static_cast<std::int32_t>(row);
        return;
      }
    }
    return;
  }
  if (object.kind == Objectkind::surfacefeature) {
    const std::string_view name = surfacefeaturecopyname(object.record);
    if (name.empty()) return;
    const std::int32_t body = loadi32le(object.record.data() + 40);
    if (body < 0 || body >= surfacebodies) return;
    ensuresurfacefeatures();
    const std::vector<Tsurfacefeature>& features = surfacefeatures[body];
    // Name and body alone decide here, unlike the labels: a feature whose position changed is
    // still found, and the first of equal names wins.
    for (std::size_t row = 0; row < features.size(); ++row)
      if (features[row].name == name) {
        object.sector = body;
        object.index = static_cast<std::int32_t>(row);
        return;
      }
  }
}

// The first row wins when several labels belong to one constellation; -1 when none does.
std::int32_t constellationlabelrow(std::int32_t constellation) {
  for (std::size_t row = 0; row < constellationlabels.size(); ++row)
    if (constellationlabels[row].constellation == constellation) return static_cast<std::int32_t>(row);
  return -1;
}

namespace {

// The chart's tables as the object records see them.
class Tcharttables : public Tchartobjects {
 public:
  bool copy(const Object& object, std::vector<std::uint8_t>& out) const override { return chartobjectcopy(object, out); }
  void place(Object& object) const override { chartplaceobject(object); }
  std::int32_t constellationlabel(std::int32_t constellation) const override {
    return constellationlabelrow(constellation);
  }
};
const Tcharttables charttables;

}  // namespace

// charttables has static storage, so the pointer stays valid after this returns.
void installchartobjects() { chartobjects = &charttables; }
