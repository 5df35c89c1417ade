// The contours of a solar eclipse map: where the greatest local magnitude is 0.001, 0.2, 0.4, 0.6 and 0.8,
// and the limits of the central path.
//
// Tcontourtracer follows the inner edge of a region of a w x h picture whose inside is given by a predicate,
// keeping one byte per pixel:
//   0x01 inside   the predicate was true for this pixel at the level being traced
//   0x02 traced   the pixel belongs to the contour being traced
//   0x04 outside  the predicate was false for this pixel at the level being traced
//   0x08 contour  a pixel of a committed magnitude contour (kept)
//   0x10 central  a pixel of the committed central-path limit (kept)
// The first three are working bits of one level. A level is started from a point inside the region (for the
// eclipse, where the shadow's axis meets the Earth): the column below it is searched for the first pixel
// outside, and from there the trace visits every inside pixel along the region's edge reachable through the
// eight neighbours, wrapping round the left and right edges and the top and bottom. A pixel that carries only
// a kept bit from an earlier level counts as outside without being tested. The trace always marks its start
// pixel. It keeps an explicit list of the pixels still to visit, so the largest pictures need no deep call
// stack; the traced set does not depend on the order of the visits.
//
// Tsolaroverlay asks localeclipsemaximum (eclipses/solar.h) for each pixel tested, at the place
// mappixelpoint(phi, L) of the pixel (eclipses/earthmap.h), and keeps the answer for the later levels.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "eclipses/records.h"
#include "eclipses/sunmoon.h"

inline constexpr std::uint8_t contourinside = 0x01;
inline constexpr std::uint8_t contourtraced = 0x02;
inline constexpr std::uint8_t contouroutside = 0x04;
inline constexpr std::uint8_t contourline = 0x08;
inline constexpr std::uint8_t contourcentral = 0x10;

class Tcontourtracer {
 public:
  using Tinside = std::function<bool(int x, int y)>;

  Tcontourtracer(int w, int h);

  int width() const { return w_; }
  int height() const { return h_; }
  const std::vector<std::uint8_t>& mask() const { return mask_; }
  std::uint8_t at(int x, int y) const { return mask_[index(x, y)]; }

  // Traces the region where `inside` holds, starting from the column of (x, y) (see above).
  void start(int x, int y, const Tinside& inside);
  // Sets `bit` on every traced pixel and clears the working bits of every pixel.
  void commit(std::uint8_t bit);
  // Predicate tests made so far (each pixel is tested at most once per level).
  long tests() const { return tests_; }

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * w_ + x; }
  bool test(int x, int y, const Tinside& inside);
  void trace(int x, int y, const Tinside& inside);

  int w_, h_;
  std::vector<std::uint8_t> mask_;
  long tests_ = 0;
};

// The magnitude contours and the central-path limits of one solar eclipse on a w x h map.
class Tsolaroverlay {
 public:
  // The levels traced with contourline, in order; the central path follows with contourcentral.
  static constexpr double levels[5] = {0.001, 0.2, 0.4, 0.6, 0.8};

  // The eclipse record is used for its position cache (it must outlive the overlay's computation).
  Tsolaroverlay(TSolarEclipse& eclipse, int w, int h, Tsunmoonsource& source = skymodelsunmoon());

  // Traces every level (the body state is kept by the caller or by the calls' own guards).
  void compute();
  const Tcontourtracer& tracer() const { return tracer_; }
  // The start point: the pixel where the shadow's axis meets the Earth at the maximum, or of its closest
  // approach.
  int startx() const { return x0_; }
  int starty() const { return y0_; }
  // Pixels whose local circumstances were computed.
  long places() const { return places_; }

 private:
  // Whether the pixel is inside at `level` (>= 1.999999: the central flag; else magnitude > level).
  bool inside(int x, int y, double level);

  TSolarEclipse& eclipse_;
  Tsunmoonsource& source_;
  int w_, h_;
  int x0_ = 0, y0_ = 0;
  Tcontourtracer tracer_;
  // The greatest local magnitude of each pixel and its central flag, once computed (NaN before).
  std::vector<float> magnitude_;
  std::vector<std::uint8_t> central_;
  long places_ = 0;
};

// Where the shadow's axis meets the Earth at time t (Earth-fixed, metres), or its closest approach: true when it
// meets the Earth. Uses the record's position cache.
bool eclipseaxispoint(TSolarEclipse& eclipse, double t, T3dvector& point, Tsunmoonsource& source = skymodelsunmoon());
