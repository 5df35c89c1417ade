// Writer of the sky data files: the sector mesh, "sectors.hdr", the five star band files, "deepsky.tab"
// and "galaxy.dat", from catalogues held in memory. Records and headers are written with the sky module's
// own codecs, so the reader and the writer share one definition of every format.
//
// The mesh: the 20 faces of an icosahedron (depth 0), each split into four by the normalised midpoints of
// its edges, down to depth 4 (6820 sectors). Child i of sector s at depth d is
// sectordepthstart[d + 1] + 4 (s - sectordepthstart[d]) + i: children 0, 1 and 2 hold the parent's corners
// 0, 1 and 2, child 3 is the middle triangle. Corners are wound clockwise as seen from outside the sphere,
// so that a direction inside a sector has a dot product of at most 0 with each edge normal
// corner0 x corner1, corner1 x corner2, corner2 x corner0. The centre is the normalised sum of the corners.
//
// Placement: a star goes to the sector of its depth that holds its direction, the depth chosen by its
// magnitude (below 6.00: 0, 8.00: 1, 9.00: 2, 11.00: 3, else 4). A deep-sky object goes to depth 0, 1 or 2
// by its magnitude (below 6.00, 8.00, else; no magnitude: 2), or shallower when it is large (half-size above
// 1 degree: depth 0; above 0.25 degree: at most depth 1), so that a big outline belongs to a big sector.
// Each block is in ascending magnitude (input order among equal magnitudes), deep-sky objects without
// magnitude last. Level L (0..18) of a block counts the bytes of the records brighter than (L + 1) * 100
// (1/100 mag), so that a request for level m / 100 holds every record down to m; level 19 is the whole block.
//
// Time and memory are linear in the number of records (plus the sort of each block).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/vecmath.h"
#include "sky/galaxy.h"
#include "sky/records.h"
#include "sky/sectors.h"

// The part of a locator name after its folder ("dati\\sect_6.tab" -> "sect_6.tab").
std::string filepart(const char* name);

// Writes `bytes` as the whole file at `path`, whole or not at all; false when it cannot be written.
bool writewholefile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The 6820 headers with corners, centre and depth; offsets and level counts 0.
std::vector<Tsectorheader> buildsectormesh();

// The sector of `depth` (0..4) whose triangle holds `direction` (any non-zero length). A direction on a
// shared edge or corner goes to one of the sectors that share it.
int findsector(std::span<const Tsectorheader> mesh, const T3dvector& direction, int depth);

// Placement depths (see above).
int stardepth(int magnitude);
int deepskydepth(const Tdeepskyrecord& object);

// What writeskyfiles wrote.
struct Tskywritereport {
  int stars = 0;
  int deepsky = 0;
  std::int64_t starfilebytes[sectordepthcount] = {};
  std::int64_t deepskyfilebytes = 0;
  std::vector<int> starsector;     // per input star: its sector
  std::vector<int> deepskysector;  // per input deep-sky object: its sector
  // Per input record: the byte offset of its record in its sector's block (the key of the name tables
  // and the offset of the index files).
  std::vector<std::int32_t> staroffset;
  std::vector<std::int32_t> deepskyoffset;
};

// Writes "sectors.hdr", "sect_6.tab", "sect6_8.tab", "sect8_9.tab", "sect9_11.tab", "sect11_.tab" and
// "deepsky.tab" into `folder` (a path ending in '/', created when missing). Returns 0, or -1 with a
// sentence in *error (when given): a record whose position is zero or not finite, a text holding a NUL,
// a block or file too large for the format's 32-bit counts, or a file that cannot be written.
int writeskyfiles(const std::string& folder, const std::vector<Tstarrecord>& stars,
                  const std::vector<Tdeepskyrecord>& deepsky, Tskywritereport* report = nullptr,
                  std::string* error = nullptr);

// Writes `records` as a galaxy table to the file `path`, sorted by PGC number. 0, or -1 when the file
// cannot be written.
int writegalaxyfile(const std::string& path, std::vector<Tgalaxyinfo> records);
