// Writer of the sky data files.
#include "datagen/sky/skywriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <utility>

#include "core/base/bytes.h"
#include "core/base/wholefile.h"
#include "platform/platform.h"

namespace {

// Radians per degree, so 0.25 * kDegree is about 0.00436; angles in this code are radians until
// compared with a limit given in degrees.
constexpr double kDegree = std::numbers::pi / 180.0;

// The icosahedron: 12 vertices (golden rectangles) and 20 faces; the winding is fixed afterwards.
constexpr double kPhi = 1.618033988749894848204586834365638;
// These corners are not of unit length; buildsectormesh normalises them before use.
constexpr double kVertices[12][3] = {{-1, kPhi, 0}, {1, kPhi, 0},  {-1, -kPhi, 0}, {1, -kPhi, 0},
                                     {0, -1, kPhi}, {0, 1, kPhi},  {0, -1, -kPhi}, {0, 1, -kPhi},
                                     {kPhi, 0, -1}, {kPhi, 0, 1},  {-kPhi, 0, -1}, {-kPhi, 0, 1}};
// The order of the faces is the numbering of the root sectors, so reordering them renumbers every
// descendant sector as well.
constexpr int kFaces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                               {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                               {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                               {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};

// Corners kept in double while the mesh is being subdivided; Tsectorheader only receives the
// rounded float copies.
struct Ttriangle {
  T3dvector c[3];
};

T3dvector unit(T3dvector v) {
  v.Normalize();
  return v;
}

// How far the direction lies outside the triangle: the largest of its sines of distance beyond the three
// edges (at most 0 inside). unitnormals: the three edge normals scaled to unit length.
double outside(const T3dvector (&unitnormals)[3], const T3dvector& dir) {
  // With sines of -0.2, -0.1 and 0.03 the result is 0.03: the direction is beyond the third edge
  // by about 1.7 degrees, however deep it lies inside the other two.
  return std::max({dir * unitnormals[0], dir * unitnormals[1], dir * unitnormals[2]});
}

// Normal e belongs to the edge from corner e to the next one, wrapping from 2 to 0. The cross
// product points out of the triangle only because buildsectormesh winds the corners clockwise;
// reversed winding would flip the sign of every score in descend.
void edgenormals(const Tsectorheader& h, T3dvector (&out)[3]) {
  for (int e = 0; e < 3; ++e) {
    out[e] = T3dvector(h.corner[e]) % T3dvector(h.corner[(e + 1) % 3]);
    out[e].Normalize();
  }
}

// The descent from the roots to `depth`, taking at each depth the candidate the direction is least
// outside of. normals(s, out) gives the unit edge normals of sector s.
template <typename Normals>
int descend(const T3dvector& direction, int depth, Normals normals) {
  const T3dvector dir = unit(direction);
  // A depth out of range is clamped to the nearest existing one, which keeps the index into
  // sectordepthstart valid.
  depth = std::clamp(depth, 0, sectordepthcount - 1);
  int best = 0;
  double bestscore = std::numeric_limits<double>::infinity();
  T3dvector n[3];
  for (int s = 0; s < sectordepthstart[1]; ++s) {
    normals(s, n);
    const double score = outside(n, dir);
    // The strict comparison keeps the lower sector number on a tie, so a direction on a shared
    // edge gets a repeatable answer. No score has to be negative: if rounding puts the direction
    // just outside all candidates, the nearest one still wins.
    if (score < bestscore) bestscore = score, best = s;
  }
  for (int d = 0; d < depth; ++d) {
    // The four children of a sector are consecutive and follow the order of their parents: root 3
    // has children sectordepthstart[1] + 12 to + 15. buildsectormesh uses the same formula, and
    // the two must change together.
    const int base = sectordepthstart[d + 1] + 4 * (best - sectordepthstart[d]);
    bestscore = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 4; ++i) {
      normals(base + i, n);
      const double score = outside(n, dir);
      // Overwriting best inside the loop is harmless because base was computed from the parent
      // beforehand.
      if (score < bestscore) bestscore = score, best = base + i;
    }
  }
  return best;
}

// Level byte counts of a sorted block: lengths[i] and magnitudes[i] per record.
void levelcounts(const std::vector<std::int32_t>& lengths, const std::vector<int>& magnitudes,
                 std::int32_t (&n)[sectorlevelcount]) {
  std::int64_t bytes = 0;
  // The counts are cumulative: n[k] is the number of leading bytes holding the records with
  // magnitude below (k + 1) * 100. Lengths 40, 50, 60 with magnitudes 50, 250, 260 give n[0] = 40,
  // n[1] = 40 and 150 from n[2] on. This works only if the magnitudes ascend.
  int level = 0;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    while (level < sectorlevelcount - 1 && magnitudes[i] >= (level + 1) * 100) n[level++] = static_cast<std::int32_t>(bytes);
    bytes += lengths[i];
  }
  while (level < sectorlevelcount - 1) n[level++] = static_cast<std::int32_t>(bytes);
  // The last level is the whole block, including records fainter than every boundary.
  n[sectorlevelcount - 1] = static_cast<std::int32_t>(bytes);
}

// The caller may pass a null error to ignore the text; returning false lets a bool function report
// and leave in one statement.
bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}
// The same for functions that return an int status.
int failure(std::string* error, const std::string& text) {
  fail(error, text);
  return -1;
}

// descend needs a real direction to compare scores, so a zero, infinite or NaN position must be
// refused before a sector is looked up.
bool validposition(const T3fvector& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && norm2(p) > 0;
}

// Sorts the records of each sector (indices into the input) by magnitude and writes the blocks of the
// sectors [first, last) to `file`, filling their offsets and level counts.
template <typename Record, typename Encode>
bool writeblocks(std::FILE* file, const std::string& name, const std::vector<Record>& records,
                 std::vector<std::vector<int>>& members, int first, int last, std::vector<Tsectorheader>& mesh,
                 bool stars, Encode encode, std::int64_t& filebytes, std::vector<std::int32_t>& offsets,
                 std::string* error) {
  std::vector<std::uint8_t> block;
  std::vector<std::int32_t> lengths;
  std::vector<int> magnitudes;
  std::int64_t offset = 0;
  for (int s = first; s < last; ++s) {
    auto& list = members[static_cast<std::size_t>(s)];
    // Ascending magnitude is what levelcounts relies on. The lists are filled in input order and
    // the sort is stable, so equal magnitudes stay in input order and the same input gives the
    // same block.
    std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
      return records[static_cast<std::size_t>(a)].magnitude < records[static_cast<std::size_t>(b)].magnitude;
    });
    block.clear();
    lengths.clear();
    magnitudes.clear();
    for (int i : list) {
      const Record& r = records[static_cast<std::size_t>(i)];
      const std::size_t at = block.size();
      const int n = encode(r, block);
      if (n < 0) return fail(error, name + ": a text field holds a NUL (record " + std::to_string(i) + ")");
      if (at > static_cast<std::size_t>(sectorblocklimit)) return fail(error, name + ": too large for 32-bit offsets");
      // This offset counts from the start of the sector's block, not of the file; the place in the
      // file is the sector's own offset plus this one.
      offsets[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(at);
      lengths.push_back(n);
      magnitudes.push_back(r.magnitude);
    }
    if (block.size() > static_cast<std::size_t>(sectorblocklimit) ||
        offset + static_cast<std::int64_t>(block.size()) > std::numeric_limits<std::int32_t>::max())
      return fail(error, name + ": too large for 32-bit offsets");
    // The offset and level counts go into the mesh in memory; writeskyfiles encodes them into the
    // header file after all blocks are written. An empty sector still gets the current offset,
    // with all level counts zero.
    Tsectorheader& h = mesh[static_cast<std::size_t>(s)];
    if (stars) {
      h.staroffset = static_cast<std::int32_t>(offset);
      levelcounts(lengths, magnitudes, h.starlevelbytes);
    } else {
      h.deepskyoffset = static_cast<std::int32_t>(offset);
      levelcounts(lengths, magnitudes, h.deepskylevelbytes);
    }
    if (!block.empty() && std::fwrite(block.data(), 1, block.size(), file) != block.size())
      return fail(error, name + ": write failed");
    offset += static_cast<std::int64_t>(block.size());
  }
  // Set only on success; after an early return the caller's value is unchanged.
  filebytes = offset;
  return true;
}

}  // namespace

// Both slash kinds count as separators, so "a/b\c.dat" gives "c.dat"; a name without one comes
// back whole.
std::string filepart(const char* name) {
  const std::string s = name;
  const auto slash = s.find_last_of("\\/");
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

// A short write makes the callback return false, which makes the write count as failed. An empty
// vector is valid and writes no bytes.
bool writewholefile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return writefileatomically(path, [&](std::FILE* f) {
           return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
         }) == 0;
}

std::vector<Tsectorheader> buildsectormesh() {
  std::vector<Ttriangle> tris(sectorcount);
  for (int f = 0; f < 20; ++f) {
    Ttriangle& t = tris[static_cast<std::size_t>(f)];
    for (int i = 0; i < 3; ++i) {
      const double* v = kVertices[kFaces[f][i]];
      t.c[i] = unit({v[0], v[1], v[2]});
    }
    // Clockwise from outside: the first edge normal points away from the face.
    if ((t.c[0] % t.c[1]) * (t.c[0] + t.c[1] + t.c[2]) > 0) std::swap(t.c[1], t.c[2]);
  }
  // Depths run upwards because each one is split from the finished triangles of the depth before.
  for (int d = 0; d < sectordepthcount - 1; ++d) {
    for (int s = sectordepthstart[d]; s < sectordepthstart[d + 1]; ++s) {
      const Ttriangle p = tris[static_cast<std::size_t>(s)];
      // a + b == b + a exactly, so both faces of an edge get the very same midpoint.
      const T3dvector ab = unit(p.c[0] + p.c[1]), bc = unit(p.c[1] + p.c[2]), ca = unit(p.c[2] + p.c[0]);
      const int base = sectordepthstart[d + 1] + 4 * (s - sectordepthstart[d]);
      // Child 0, 1 or 2 keeps the parent's corner of that number in the same slot, and child 3 is
      // the middle triangle. Listing the corners in this order preserves the clockwise winding, so
      // it is only fixed at the roots.
      tris[static_cast<std::size_t>(base + 0)] = {{p.c[0], ab, ca}};
      tris[static_cast<std::size_t>(base + 1)] = {{ab, p.c[1], bc}};
      tris[static_cast<std::size_t>(base + 2)] = {{ca, bc, p.c[2]}};
      tris[static_cast<std::size_t>(base + 3)] = {{ab, bc, ca}};
    }
  }
  std::vector<Tsectorheader> mesh(sectorcount);
  for (int s = 0; s < sectorcount; ++s) {
    const Ttriangle& t = tris[static_cast<std::size_t>(s)];
    Tsectorheader& h = mesh[static_cast<std::size_t>(s)];
    // Rounding to float waits until all subdivision is done, so the error does not build up from
    // depth to depth.
    for (int i = 0; i < 3; ++i) h.corner[i] = tofloat(t.c[i]);
    h.centre = tofloat(unit(t.c[0] + t.c[1] + t.c[2]));
    h.depth = sectordepthof(s);
  }
  return mesh;
}

// Computes edge normals only for the sectors it tests, the roots and then four per depth. They
// come from the same float corners as the table in writeskyfiles, so both lookups agree on a
// direction.
int findsector(std::span<const Tsectorheader> mesh, const T3dvector& direction, int depth) {
  return descend(direction, depth,
                 [&](int s, T3dvector(&n)[3]) { edgenormals(mesh[static_cast<std::size_t>(s)], n); });
}

int stardepth(int magnitude) {
  // A magnitude equal to a boundary belongs to the next deeper depth.
  for (int d = 0; d < sectordepthcount - 1; ++d)
    if (magnitude < sectordepthmag[d]) return d;
  return sectordepthcount - 1;
}

// Magnitude picks a depth from 0 to 2, and a large apparent size can then only move the object to
// a shallower one with bigger triangles. A faint object at depth 2 with a half size of 0.5 degrees
// goes to depth 1, with 1.5 degrees to depth 0.
int deepskydepth(const Tdeepskyrecord& object) {
  int depth = object.magnitude < sectordepthmag[0] ? 0 : object.magnitude < sectordepthmag[1] ? 1 : 2;
  if (object.has(deepsky_size)) {
    const double distance = std::sqrt(norm2(object.position));
    // Small-angle approximation: a half axis of 10 at distance 1000 gives 0.01 radians, about 0.57
    // degrees. The division needs a nonzero distance, which writeskyfiles checks before calling.
    const double halfsize = std::sqrt(norm2(object.halfaxis[0])) / distance;  // radians
    if (halfsize > 1.0 * kDegree) depth = 0;
    else if (halfsize > 0.25 * kDegree) depth = std::min(depth, 1);
  }
  return depth;
}

// Returns 0 on success and -1 on failure, when files finished earlier stay in place. File names
// are appended to folder directly, so it must end in a separator.
int writeskyfiles(const std::string& folder, const std::vector<Tstarrecord>& stars,
                  const std::vector<Tdeepskyrecord>& deepsky, Tskywritereport* report, std::string* error) {
  if (!platform::makefolders(folder)) return failure(error, folder + ": cannot create the folder");
  std::vector<Tsectorheader> mesh = buildsectormesh();
  Tskywritereport local;
  Tskywritereport& out = report ? *report : local;
  // Clears whatever an earlier run left in the caller's report; without a report, the local one
  // takes the results.
  out = Tskywritereport{};

  // Place every record (the edge normals of the mesh computed once).
  std::vector<std::array<T3dvector, 3>> normals(sectorcount);
  for (int s = 0; s < sectorcount; ++s) {
    T3dvector n[3];
    edgenormals(mesh[static_cast<std::size_t>(s)], n);
    normals[static_cast<std::size_t>(s)] = {n[0], n[1], n[2]};
  }
  const auto sectorof = [&](const T3fvector& position, int depth) {
    return descend(T3dvector(position), depth, [&](int s, T3dvector(&n)[3]) {
      const auto& table = normals[static_cast<std::size_t>(s)];
      n[0] = table[0], n[1] = table[1], n[2] = table[2];
    });
  };
  std::vector<std::vector<int>> starmembers(sectorcount), deepskymembers(sectorcount);
  out.starsector.resize(stars.size());
  for (std::size_t i = 0; i < stars.size(); ++i) {
    if (!validposition(stars[i].position))
      return failure(error, "star " + std::to_string(i) + ": position zero or not finite");
    const int s = sectorof(stars[i].position, stardepth(stars[i].magnitude));
    starmembers[static_cast<std::size_t>(s)].push_back(static_cast<int>(i));
    out.starsector[i] = s;
  }
  out.deepskysector.resize(deepsky.size());
  for (std::size_t i = 0; i < deepsky.size(); ++i) {
    if (!validposition(deepsky[i].position))
      return failure(error, "deep-sky object " + std::to_string(i) + ": position zero or not finite");
    const int s = sectorof(deepsky[i].position, deepskydepth(deepsky[i]));
    deepskymembers[static_cast<std::size_t>(s)].push_back(static_cast<int>(i));
    out.deepskysector[i] = s;
  }

  // The band files, one depth each, then the deep-sky file.
  out.staroffset.assign(stars.size(), -1);
  // Each record sits in exactly one sector list, so a complete run replaces every -1 with an
  // offset.
  out.deepskyoffset.assign(deepsky.size(), -1);
  const auto writeband = [&](const char* locatorname, auto& records, auto& members, int first, int last,
                             bool isstars, auto encode, std::int64_t& filebytes) {
    const std::string name = filepart(locatorname);
    // Tells two failures apart: if writeblocks failed it has already set the error text, which
    // must not be overwritten; if blocks is still true, the file operation itself failed.
    bool blocks = true;
    const int written = writefileatomically(folder + name, [&](std::FILE* f) {
      blocks = writeblocks(f, name, records, members, first, last, mesh, isstars, encode, filebytes,
                           isstars ? out.staroffset : out.deepskyoffset, error);
      return blocks;
    });
    if (written != 0 && blocks) return fail(error, folder + name + ": write failed");
    return written == 0;
  };
  for (int d = 0; d < sectordepthcount; ++d)
    if (!writeband(sectorstarfiles[d], stars, starmembers, sectordepthstart[d], sectordepthstart[d + 1], true,
                   encodestarrecord, out.starfilebytes[d]))
      return -1;
  // deepskydepth never exceeds 2, so the sectors before sectordepthstart[3] hold every deep-sky
  // object.
  if (!writeband(deepskydatafile, deepsky, deepskymembers, 0, sectordepthstart[3], false, encodedeepskyrecord,
                 out.deepskyfilebytes))
    return -1;

  // The headers come last because writeblocks has only now filled in all offsets and level counts.
  std::vector<std::uint8_t> headers(static_cast<std::size_t>(sectorcount) * sectorheadersize);
  for (int s = 0; s < sectorcount; ++s)
    encodesectorheader(mesh[static_cast<std::size_t>(s)], headers.data() + static_cast<std::size_t>(s) * sectorheadersize);
  const std::string headerpath = folder + filepart(sectorheaderfile);
  if (!writewholefile(headerpath, headers)) return failure(error, headerpath + ": write failed");
  out.stars = static_cast<int>(stars.size());
  out.deepsky = static_cast<int>(deepsky.size());
  return 0;
}

// Takes the records by value, so sorting leaves the caller's vector alone. Records with equal pgc
// are all kept, in input order.
int writegalaxyfile(const std::string& path, std::vector<Tgalaxyinfo> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const Tgalaxyinfo& a, const Tgalaxyinfo& b) { return a.pgc < b.pgc; });
  // Records have a fixed size, so after sorting record i starts at byte i * galaxyrecordsize.
  std::vector<std::uint8_t> bytes(records.size() * galaxyrecordsize);
  for (std::size_t i = 0; i < records.size(); ++i) encodegalaxyinfo(records[i], bytes.data() + i * galaxyrecordsize);
  return writewholefile(path, bytes) ? 0 : -1;
}
