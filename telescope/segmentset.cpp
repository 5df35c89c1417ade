#include "telescope/segmentset.h"

#include <algorithm>
#include <utility>

namespace {

using Tends = std::vector<Tsegment_end>;

// The first end whose value is not less than v.
Tends::const_iterator firstnotless(const Tends& ends, double v) {
  return std::lower_bound(ends.begin(), ends.end(), Tsegment_end{v, false});
}

}  // namespace

void Tsegment_set::add(double a, double b) {
  if (b < a) std::swap(a, b);
  const Tsegment_end lower{a, false};
  const Tsegment_end upper{b, true};

  // Every end with a <= value <= b goes.
  auto first = std::lower_bound(ends_.begin(), ends_.end(), lower);
  auto last = std::upper_bound(ends_.begin(), ends_.end(), Tsegment_end{b, false});
  ends_.erase(first, last);

  // Insertions happen at the first end above b, keeping their order.
  auto pos = std::lower_bound(ends_.begin(), ends_.end(), Tsegment_end{b, false});
  const bool posexists = pos != ends_.end();
  if (pos == ends_.begin()) {
    // Nothing below a remains. When pos is an upper end, b lies inside an interval whose lower end went:
    // a becomes its lower end.
    if (posexists && pos->upper)
      ends_.insert(pos, lower);
    else
      ends_.insert(pos, {lower, upper});
    return;
  }
  const bool aoutside = std::prev(pos)->upper;
  const bool boutside = !posexists || !pos->upper;
  if (aoutside && boutside)
    ends_.insert(pos, {lower, upper});
  else if (aoutside)
    ends_.insert(pos, lower);
  else if (boutside)
    ends_.insert(pos, upper);
  // a and b both inside: the erasure has joined their intervals.
}

bool Tsegment_set::contains(double v) const {
  const auto p = firstnotless(ends_, v);
  if (p == ends_.end()) return false;
  return p->value == v || p->upper;
}

double Tsegment_set::nearest(double v) const {
  if (ends_.empty()) return 0;
  const auto p = firstnotless(ends_, v);
  if (p == ends_.end()) return ends_.back().value;
  if (p == ends_.begin()) return p->value;
  if (p->value == v || p->upper) return v;
  const auto q = std::prev(p);
  return (p->value - v) > (v - q->value) ? q->value : p->value;
}

Tsegment_set Tsegment_set::combine(const Tsegment_set& left, const Tsegment_set& right, int depth) {
  // Stable merge: at equal values the left operand's ends come first.
  Tends merged;
  merged.reserve(left.ends_.size() + right.ends_.size());
  std::merge(left.ends_.begin(), left.ends_.end(), right.ends_.begin(), right.ends_.end(), std::back_inserter(merged));
  Tsegment_set out;
  int level = 0;
  for (const Tsegment_end& e : merged) {
    if (!e.upper) {
      if (++level == depth) out.ends_.push_back({e.value, false});
    } else {
      if (level-- == depth) out.ends_.push_back({e.value, true});
    }
  }
  return out;
}

Tsegment_set Tsegment_set::intersect(const Tsegment_set& left, const Tsegment_set& right) {
  return combine(left, right, 2);
}

Tsegment_set Tsegment_set::unite(const Tsegment_set& left, const Tsegment_set& right) {
  return combine(left, right, 1);
}
