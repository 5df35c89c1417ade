// Where the eclipse geometry takes the Sun and the Moon from, and how it leaves the sky model as it found it.
//
//   Tsunmoonsource     the seam: geocentric apparent Sun and Moon and the Earth-fixed rotation of a date.
//                      skymodelsunmoon() is the sky model (sunmoonpositions, eclipserotation); tests hand in
//                      sources of their own.
//   Tbodystateguard    brackets a computation with savebodystate/restorebodystate. Guards nest: only the
//                      outermost saves and restores (the sky model keeps one snapshot, so an inner save after
//                      the model has moved would lose the chart's state).
//   Tsunmoonwindow     a source that fits another over a short window (a lunation's two-day bracket) and
//                      evaluates the fit: nine direct computations instead of one per probe.
//   Teclipseprogress   the searches' progress report and cancel poll.
//
// Times are Julian days (TT); vectors are geocentric, scene frame (J2000 equator, y to the pole), metres.
#pragma once

#include <functional>

#include "core/base/vecmath.h"

class Tsunmoonsource {
 public:
  // The geocentric apparent Moon and Sun at jdtt.
  virtual void positions(double jdtt, T3dvector& moon, T3dvector& sun) = 0;
  // The Earth-fixed frame at jdtt: v * matrix turns Earth-fixed coordinates (x to latitude 0 longitude 0,
  // y to the north pole, z to latitude 0 longitude 90 degrees east) into the scene frame.
  virtual T3x3matrix rotation(double jdtt) = 0;
  // False when the source knows without computing that no eclipse can have its greatest phase within a day of
  // jdtt, a mean new or full moon; the searches then skip the lunation. The default knows nothing: true.
  virtual bool mayeclipse(double jdtt) {
    (void)jdtt;
    return true;
  }

 protected:
  ~Tsunmoonsource() = default;
};

// The sky model's Sun and Moon (sunmoonpositions with the geocentric flag) and eclipserotation. Moves the
// Earth, the Moon and the barycentre of the body table: callers hold a Tbodystateguard. mayeclipse is false
// when the Moon's mean argument of latitude lies more than 30 degrees from a node (an eclipse needs less than
// about 21 degrees at the mean phase), in the span of the lunar series (about 1400 BC to AD 3000); outside
// it the Moon follows a fixed orbit and every lunation is examined.
Tsunmoonsource& skymodelsunmoon();

class Tbodystateguard {
 public:
  Tbodystateguard();
  ~Tbodystateguard();
  Tbodystateguard(const Tbodystateguard&) = delete;
  Tbodystateguard& operator=(const Tbodystateguard&) = delete;

  // Guards alive now (0 outside every guarded computation).
  static int depth();
};

// Fraction done, 0..1. Returns true when the user has cancelled; the search then stops after the current
// lunation and returns what it has found. An empty function never cancels.
using Teclipseprogress = std::function<bool(float fraction)>;

// A fit of `source` over [centre - halfwidth, centre + halfwidth]: polynomial interpolation in barycentric form
// on the nine Chebyshev extreme points centre + halfwidth cos(pi k / 8). The three nodes at the ends and the
// centre are computed on construction (enough for the quick tests of the searches); complete() adds the other
// six. Over a two-day window the fit of the Moon is within a few millimetres of the direct computation (the
// Moon's motion is smooth on a time scale of days). Outside the window, and before complete(), positions()
// asks `source` directly. rotation() is always `source`'s.
class Tsunmoonwindow final : public Tsunmoonsource {
 public:
  static constexpr int nodecount = 9;

  Tsunmoonwindow(Tsunmoonsource& source, double centre, double halfwidth);

  // Node k (0..8) at time(k); the coarse nodes are 0 (the end), 4 (the centre) and 8 (the start).
  double time(int k) const;
  const T3dvector& moonat(int k) const { return moon_[k]; }
  const T3dvector& sunat(int k) const { return sun_[k]; }

  void complete();
  bool completed() const { return completed_; }

  void positions(double jdtt, T3dvector& moon, T3dvector& sun) override;
  T3x3matrix rotation(double jdtt) override;

 private:
  Tsunmoonsource& source_;
  double centre_, halfwidth_;
  bool completed_ = false;
  T3dvector moon_[nodecount], sun_[nodecount];
};

// The least length over [-1, 1] of the quadratic through the vectors v(-1) = start, v(0) = middle,
// v(1) = end (metres). The searches' quick test: a vector of the Sun-Moon geometry sampled at the three coarse
// nodes of a window.
double quadraticminimumlength(const T3dvector& start, const T3dvector& middle, const T3dvector& end);
