// Sector visibility.
#include "sky/visibility.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/base/projection.h"

constinit Tvisibilitystate visibilitystate;

namespace {

// The view inputs of one marking pass.
struct Tviewinputs {
  const T3x3matrix* view;
  T3dvector aberration;
};

bool hasmesh() { return sectorstore.headers.size() == static_cast<std::size_t>(sectorcount); }

// View coordinates of a mesh point after the aberration shift.
inline T3dvector toview(const T3fvector& c, const Tviewinputs& in) {
  const T3dvector p(c);
  const T3dvector shifted = p + in.aberration * std::sqrt(norm2(p));
  return shifted * *in.view;
}

// First depth whose stars are all fainter than the limit (the last depth when none is).
int depthforlimit(int limit) {
  for (int d = 0; d < sectordepthcount; ++d)
    if (sectordepthmag[d] > limit) return d;
  return -1;
}

// True when no point of the spherical triangle with view-space corners a, b, c has z/n above zmin, that
// is when the triangle misses the cone of the field (half-angle acos zmin about +z): no corner is inside,
// the axis is not inside the triangle, and no edge comes within the cone between its ends.
bool trianglemissescone(const T3dvector (&v)[3], double zmin) {
  for (const T3dvector& c : v)
    if (c.z > zmin * std::sqrt(norm2(c))) return false;
  // The axis (0, 0, 1) inside the triangle: on the inner side of all three edge planes, the side of the
  // triangle's own centroid (whichever way the corners are wound).
  const T3dvector n[3] = {v[0] % v[1], v[1] % v[2], v[2] % v[0]};
  const T3dvector centroid = v[0] + v[1] + v[2];
  bool axisinside = true;
  for (const T3dvector& e : n) axisinside = axisinside && e.z * (centroid * e) >= 0;
  if (axisinside) return false;
  for (int e = 0; e < 3; ++e) {
    const T3dvector& a = v[e];
    const T3dvector& b = v[(e + 1) % 3];
    const double len2 = norm2(n[e]);
    if (len2 <= 0) continue;
    // The point of the edge's great circle nearest the axis, and whether it lies between a and b.
    const T3dvector p = T3dvector(0, 0, 1) - n[e] * (n[e].z / len2);
    const double p2 = norm2(p);
    if (p2 <= 0) continue;  // the axis is the circle's pole: every point of it is 90 degrees away
    if ((a % p) * n[e] >= 0 && (p % b) * n[e] >= 0 && p.z >= zmin * std::sqrt(p2)) return false;
  }
  return true;
}

// How a sector stands against the region being marked: outside with its whole subtree, inside with its
// whole subtree, or partly inside (its children decide).
enum class Tcover { outside, inside, partly };

// Marks sector s and its subtree down to the deepest depth in use, as cover(header, depth) finds them.
template <class Cover>
void cullsubtree(int s, int depth, const Cover& cover) {
  Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
  const Tcover c = cover(h, depth);
  h.visible = c != Tcover::outside;
  if (c != Tcover::partly) {
    marksectortree(s, h.visible, depth);
    return;
  }
  if (depth < deepestsectordepth) {
    const int first = sectordepthstart[depth + 1] + 4 * (s - sectordepthstart[depth]);
    for (int i = 0; i < 4; ++i) cullsubtree(first + i, depth + 1, cover);
  }
}

// A sector against the screen.
Tcover viewcover(const Tsectorheader& h, int depth, const Tviewinputs& in) {
  // 1. The centre too far from the view direction for any of the sector to show.
  if (toview(h.centre, in).z < viewconethresholds[depth]) return Tcover::outside;
  // 2. Clip codes of the corners.
  T3dvector corner[3];
  std::uint8_t codes[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    corner[i] = toview(h.corner[i], in);
    clipcodeb(corner[i], codes[i]);
  }
  const int all = codes[0] & codes[1] & codes[2];
  const int any = codes[0] | codes[1] | codes[2];
  // 3. Every corner inside: the whole subtree is visible.
  if (all == clipinside) return Tcover::inside;
  // 4, 5. Outside: when the triangle misses the cone of the field (the cone through the screen corners, with
  // the projection's margin), and for the gnomonic projection also when all corners lie beyond one and
  // the same screen edge. The cone test is exact: it keeps a sector that the view lies inside of, or whose
  // edge crosses the field between two corners outside it, which a test of the corners alone would drop.
  if ((projectionkind == gnomonic && any != clipinside) || trianglemissescone(corner, frontlimit))
    return Tcover::outside;
  // 6. Partly visible.
  return Tcover::partly;
}

// A sector against the cone of half-angle R about the view direction.
Tcover conecover(const Tsectorheader& h, int depth, double cosR, const Tviewinputs& in) {
  if (toview(h.centre, in).z < aroundcone[depth]) return Tcover::outside;
  T3dvector corner[3];
  int inside = 0;
  for (int i = 0; i < 3; ++i) {
    corner[i] = toview(h.corner[i], in);
    if (corner[i].z >= cosR * std::sqrt(norm2(corner[i]))) ++inside;
  }
  // Every corner inside the (convex) cone: the whole triangle is.
  if (inside == 3) return Tcover::inside;
  if (inside == 0 && trianglemissescone(corner, cosR)) return Tcover::outside;
  return Tcover::partly;
}

}  // namespace

void marksectortree(int s, int v, int depth) {
  if (!hasmesh() || depth < 0 || depth >= sectordepthcount) return;
  // The descendants at depth + j are 4^j consecutive sectors.
  int first = s - sectordepthstart[depth], count = 1;
  for (int d = depth + 1; d <= deepestsectordepth; ++d) {
    first *= 4;
    count *= 4;
    const int begin = sectordepthstart[d] + first;
    for (int i = begin; i < begin + count; ++i) sectorstore.headers[static_cast<std::size_t>(i)].visible = v;
  }
}

void marksectorsinview(const T3x3matrix& view, const T3dvector& aberration) {
  if (!hasmesh()) return;
  const int d = depthforlimit(star_limit_mag);
  if (d >= 0) deepestsectordepth = d;
  // Deep-sky objects live in depths 0 to 2.
  if (show_deepsky_symbols && show_deepsky && deepestsectordepth < 2) deepestsectordepth = 2;
  const Tviewinputs in{&view, aberration};
  const auto cover = [&](const Tsectorheader& h, int depth) { return viewcover(h, depth, in); };
  for (int s = 0; s < sectordepthstart[1]; ++s) cullsubtree(s, 0, cover);
}

void marksectorsaround(double cosR, int maglimit, const T3x3matrix& view, const T3dvector& aberration) {
  if (!hasmesh()) return;
  cosR = std::clamp(cosR, -1.0, 1.0);
  const double sinR = std::sqrt(1 - cosR * cosR);
  for (int d = 0; d < sectordepthcount; ++d) {
    // cos(R + R_d): a sector whose centre lies farther than R + R_d from the axis cannot reach the cone.
    const double c = sectorradiuscos[d];
    aroundcone[d] = cosR * c - sinR * std::sqrt(1 - c * c);
    if (std::acos(cosR) + std::acos(c) >= std::numbers::pi) aroundcone[d] = -1;
    if (sectordepthmag[d] > maglimit || d == sectordepthcount - 1) {
      deepestsectordepth = d;
      break;
    }
  }
  const Tviewinputs in{&view, aberration};
  const auto cover = [&](const Tsectorheader& h, int depth) { return conecover(h, depth, cosR, in); };
  for (int s = 0; s < sectordepthstart[1]; ++s) cullsubtree(s, 0, cover);
}

void marksectorsnear(const T3fvector& direction, bool isunit) {
  if (!hasmesh() || sectornearflags.size() != static_cast<std::size_t>(sectorcount + 1)) return;
  T3dvector dir(direction);
  if (!isunit) dir.Normalize();
  for (int s = 0; s < sectorcount; ++s) {
    const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
    std::int32_t& flag = sectornearflags[static_cast<std::size_t>(s)];
    flag = 0;
    if (dir * T3dvector(h.centre) < sectorradiuscos[std::clamp(h.depth, 0, sectordepthcount - 1)]) continue;
    const T3dvector c0(h.corner[0]), c1(h.corner[1]), c2(h.corner[2]);
    flag = dir * (c0 % c1) <= sectornearslack && dir * (c1 % c2) <= sectornearslack &&
           dir * (c2 % c0) <= sectornearslack;
  }
  sectornearflags[sectorcount] = 1;
}
