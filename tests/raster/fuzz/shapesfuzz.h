// Fuzz body of the body shapes as the start-up reads them: the shape list "dati\shapes.dat", a text shape file
// it may name ("dati\f.shp") and the binary cache "dati\shapes.bsh" (per-user cache folder), each placed as
// a regular file or as something else (fuzzfolder::place) from its part of the input (fuzzfolder::split).
// Whatever they hold, the list loads or fails with its codes and its message is text; every body and every
// mesh, cached or parsed, indexes only what exists. Shared by the libFuzzer target and the replay test.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/bodyshapes.h"
#include "tests/fuzzcheck.h"
#include "tests/fuzzfolder.h"

namespace shapesfuzz {

inline void checkshape(const Tshape& shape) {
  for (const Tshapepoly& p : shape.polys) {
    FUZZCHECK(p.n >= 1 && p.n <= maxpolyvertices);
    for (int j = 0; j < p.n; ++j) {
      FUZZCHECK(p.vertex[j] >= 0 && static_cast<std::size_t>(p.vertex[j]) < shape.vertices.size());
      FUZZCHECK(p.normal[j] >= 0 && static_cast<std::size_t>(p.normal[j]) < shape.normals.size());
    }
  }
}

inline void shapes(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::point();
  const std::vector<std::string> parts = fuzzfolder::split(data, size, 3);
  fuzzfolder::place(fuzzfolder::userdata("shapes.dat"), parts[0]);
  fuzzfolder::place(fuzzfolder::userdata("f.shp"), parts[1]);
  fuzzfolder::place(fuzzfolder::cache("shapes.bsh"), parts[2]);
  // The renderer's tables (textures, frame) once; the shapes, bodies and cache anew for every input, as a start
  // finds them.
  initbodyrenderer();
  bodyscene.shapes.resize(1);
  bodyscene.bodies.clear();
  bodyscene.cachestate = 0;
  bodyscene.cacheopen.reset();
  bodyscene.cachefile.clear();
  bodyscene.cachesize = bodyscene.cacheoffset = 0;
  std::string message;
  const int added = loadshapelist("dati\\shapes.dat", message);
  FUZZCHECK(added >= -2);
  FUZZCHECK(added >= 0 || !message.empty());
  for (const char c : message) FUZZCHECK(static_cast<unsigned char>(c) >= 0x20);
  FUZZCHECK(bodyscene.bodies.size() <= static_cast<std::size_t>(maxbodies3d));
  FUZZCHECK(bodyscene.shapes.size() <= static_cast<std::size_t>(maxshapes));
  for (const Tbody3d& b : bodyscene.bodies) {
    FUZZCHECK(b.levels >= 1 && b.levels <= maxlevels);
    for (int k = 0; k < b.levels; ++k)
      FUZZCHECK(b.shape[k] >= 0 && static_cast<std::size_t>(b.shape[k]) < bodyscene.shapes.size());
  }
  for (std::size_t i = 0; i < bodyscene.shapes.size(); ++i) checkshape(residentshape(static_cast<int>(i)));
}

}  // namespace shapesfuzz
