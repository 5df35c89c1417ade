// Sets of closed intervals of real numbers (the speed ranges a mount reports per axis), kept as a sorted
// list of interval ends: add an interval (merging what it overlaps or touches), membership, the nearest
// covered value, intersection and union. The values are finite numbers.
#pragma once

#include <vector>

struct Tsegment_end {
  double value = 0;
  bool upper = false;  // the closing end of an interval
  // Ends are ordered by value alone.
  bool operator<(const Tsegment_end& other) const { return value < other.value; }
};

// Invariant: ends sorted by non-decreasing value, lower and upper alternating from a lower one; each pair is
// one closed interval. Sets built by add alone have a positive gap between intervals; intersect and unite
// can leave touching and degenerate ([x, x]) intervals.
class Tsegment_set {
 public:
  // Also covers [min(a, b), max(a, b)] from now on.
  void add(double a, double b);
  // v lies in an interval, ends included.
  bool contains(double v) const;
  // The covered value nearest to v (a tie goes to the upper neighbour); 0 for an empty set.
  double nearest(double v) const;
  // What both (either) cover. At equal values the left operand's ends come first, so intervals that only
  // touch combine differently with the operands' order.
  static Tsegment_set intersect(const Tsegment_set& left, const Tsegment_set& right);
  static Tsegment_set unite(const Tsegment_set& left, const Tsegment_set& right);

  const std::vector<Tsegment_end>& ends() const { return ends_; }
  bool empty() const { return ends_.empty(); }

 private:
  static Tsegment_set combine(const Tsegment_set& left, const Tsegment_set& right, int depth);
  std::vector<Tsegment_end> ends_;
};
