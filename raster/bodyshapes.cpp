// Body shapes and the 3-D scene.
//
// Sections: text shape files; the shape cache; procedural meshes; the shape list and scene bodies; set-up.
#include "raster/bodyshapes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "core/base/angletext.h"
#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "core/base/uistrings.h"
#include "core/base/wholefile.h"
#include "platform/platform.h"
#include "raster/bodyrender.h"
#include "raster/bodytextures.h"
#include "raster/cachefiles.h"
#include "raster/rasterpoly.h"

Tbodyscene bodyscene;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr char cachename[] = "dati\\shapes.bsh";
constexpr char cachemagic[8] = {'Q', 'S', 'H', 'A', 'P', 'E', 'S', '1'};
constexpr std::uint32_t cacheversion = 3;
constexpr std::size_t cacheheaderbytes = 12;
// Limits of one mesh (a shape file or a cache record): beyond them the data are taken as malformed.
constexpr std::size_t maxmeshvertices = 1 << 20, maxmeshpolys = 1 << 20;
constexpr std::size_t maxcachebytes = std::size_t{512} << 20;

// ---- Text shape files ----------------------------------------------------------------------------------------

// The keywords: the word, the letters compared, the bit. A count above the word's length makes the keyword an
// exact match (the token must end with the word).
struct Tkeyword {
  const char* word;
  std::size_t letters;
  std::uint32_t bit;
};
constexpr Tkeyword keywords[] = {
    {"text", 4, polytext},
    {"goraud", 6, polygoraud},
    {"phong", 5, polyphong},
    {"ambient", 7, polyambient},
    {"luminous", 8, polyluminous},
    {"transparent", 11, polytransparent},
    {"light", 5, polylight},
    {"mixed", 5, polymixed},
    {"hollow", 6, polyhollow},
    {"32bit", 5, poly32bit},
    {"earthshadow", 11, polyearthshadow},
    {"moonshadow", 10, polymoonshadow},
    {"marsshadow", 10, polymarsshadow},
    {"jupitershadow", 13, polyjupitershadow},
    {"saturnshadow", 12, polysaturnshadow},
    {"uranusshadow", 12, polyuranusshadow},
    {"neptuneshadow", 13, polyneptuneshadow},
    {"plutoshadow", 11, polyplutoshadow},
    {"charonshadow", 12, polycharonshadow},
    {"softshadow", 10, polysoftshadow},
    {"hardshadow", 10, polyhardshadow},
    {"jupsatshadow", 12, polyjupsatshadow},
    {"colorededge", 12, polycolorededge},
    {"coloredterminator", 12, polycoloredterminator},
    {"bumpmap", 12, polybumpmap},
    {"shadowpoly", 12, polyshadow},
    {"palette", 6, polypalette},
};

// True when the token matches the keyword: its first `letters` characters equal the word's without regard to
// case, and, when `letters` exceeds the word's length, the token ends with the word.
bool keywordmatch(const std::string& token, const Tkeyword& k) {
  const std::size_t len = std::strlen(k.word);
  const std::size_t compare = std::min(k.letters, len);
  if (token.size() < compare) return false;
  if (!startsnocase(token, std::string_view(k.word, compare))) return false;
  return k.letters <= len || token.size() == len;
}

// Lines of the text, each split into tokens at commas, blanks, tabs and line ends (the line end is never
// part of a token).
std::vector<std::vector<std::string>> tokenlines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> line;
  std::string token;
  const auto endtoken = [&] {
    if (!token.empty()) line.push_back(std::move(token));
    token.clear();
  };
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      endtoken();
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
    } else if (c == ',' || c == ' ' || c == '\t') {
      endtoken();
    } else {
      token += c;
    }
  }
  endtoken();
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

bool parsedouble(const std::string& s, double& v) {
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end && *end == 0 && end != s.c_str() && std::isfinite(v);
}
bool parseint(const std::string& s, long long lo, long long hi, std::int32_t& v) {
  char* end = nullptr;
  const long long x = std::strtoll(s.c_str(), &end, 10);
  if (!end || *end != 0 || end == s.c_str() || x < lo || x > hi) return false;
  v = static_cast<std::int32_t>(x);
  return true;
}

// Centroids and the bounding radius of a parsed or cached mesh.
// Whether the drawn polygons (3 vertices or more, no light) form one closed surface, wound the same way
// throughout (every edge run once in each direction), seen from the origin on one side of every polygon and
// convex at every edge (the vertices of each neighbour on the inner side of a polygon's plane, within a
// millionth of the radius). Such a surface is the boundary of a convex body, so the polygons that a viewer sees
// wound one way never overlap on the screen.
bool convexsurface(const Tshape& s) {
  std::vector<int> drawn;
  for (std::size_t k = 0; k < s.polys.size(); ++k)
    if (!(s.polys[k].flags & polylight) && s.polys[k].n >= 3) drawn.push_back(static_cast<int>(k));
  if (drawn.size() < 4 || !(s.radius > 0)) return false;
  const auto vertex = [&](const Tshapepoly& p, int j) -> const T3dvector& {
    return s.vertices[static_cast<std::size_t>(p.vertex[j])];
  };
  // Plane normals from the winding (Newell), and the side of the origin.
  std::vector<T3dvector> normal(drawn.size());
  int side = 0;
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    const Tshapepoly& p = s.polys[static_cast<std::size_t>(drawn[k])];
    T3dvector n{0, 0, 0};
    for (int j = 0; j < p.n; ++j) {
      const T3dvector& a = vertex(p, j);
      const T3dvector& b = vertex(p, (j + 1) % p.n);
      n += T3dvector{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    const double l = length(n), d = l > 0 ? (n * p.centroid) / l : 0;
    if (!(std::abs(d) > 1e-6 * s.radius)) return false;
    const int here = d > 0 ? 1 : -1;
    if (side != 0 && here != side) return false;
    side = here;
    normal[k] = n * (1.0 / l);
  }
  // Directed edges (from, to) with their polygon, sorted for look-up.
  struct Tedge {
    std::uint64_t key;
    int poly;
    bool operator<(const Tedge& o) const { return key < o.key; }
  };
  const auto key = [](int a, int b) { return (std::uint64_t{static_cast<std::uint32_t>(a)} << 32) | static_cast<std::uint32_t>(b); };
  std::vector<Tedge> edges;
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    const Tshapepoly& p = s.polys[static_cast<std::size_t>(drawn[k])];
    for (int j = 0; j < p.n; ++j) {
      const int a = p.vertex[j], b = p.vertex[(j + 1) % p.n];
      if (a == b) return false;
      edges.push_back({key(a, b), static_cast<int>(k)});
    }
  }
  std::sort(edges.begin(), edges.end());
  for (std::size_t e = 1; e < edges.size(); ++e)
    if (edges[e].key == edges[e - 1].key) return false;  // an edge run twice the same way
  // Every edge has its reverse; the neighbour lies inside the plane; the polygons are connected.
  std::vector<int> parent(drawn.size());
  for (std::size_t k = 0; k < parent.size(); ++k) parent[k] = static_cast<int>(k);
  const auto root = [&](int k) {
    while (parent[static_cast<std::size_t>(k)] != k) k = parent[static_cast<std::size_t>(k)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(k)])];
    return k;
  };
  const double tolerance = 1e-6 * s.radius;
  for (const Tedge& e : edges) {
    const std::uint64_t back = (e.key << 32) | (e.key >> 32);
    const auto it = std::lower_bound(edges.begin(), edges.end(), Tedge{back, 0});
    if (it == edges.end() || it->key != back) return false;  // an open edge
    const Tshapepoly& p = s.polys[static_cast<std::size_t>(drawn[static_cast<std::size_t>(e.poly)])];
    const Tshapepoly& q = s.polys[static_cast<std::size_t>(drawn[static_cast<std::size_t>(it->poly)])];
    const T3dvector& n = normal[static_cast<std::size_t>(e.poly)];
    const T3dvector& origin = vertex(p, 0);
    for (int j = 0; j < q.n; ++j)
      if (side * (n * (vertex(q, j) - origin)) > tolerance) return false;
    parent[static_cast<std::size_t>(root(e.poly))] = root(it->poly);
  }
  const int first = root(0);
  for (std::size_t k = 1; k < drawn.size(); ++k)
    if (root(static_cast<int>(k)) != first) return false;
  return true;
}

// The derived fields of a mesh: bounding radius, centroids and (unless the cache holds it) the convex flag.
void finishshape(Tshape& s, bool findconvex = true) {
  s.radius = 0;
  for (const T3dvector& v : s.vertices) s.radius = std::max(s.radius, length(v));
  for (Tshapepoly& p : s.polys) {
    T3dvector c{0, 0, 0};
    for (int j = 0; j < p.n; ++j) c += s.vertices[static_cast<std::size_t>(p.vertex[j])];
    p.centroid = c * (1.0 / p.n);
  }
  if (findconvex) s.convex = convexsurface(s);
}

// True when every index of the polygon lies inside the mesh.
bool polyvalid(const Tshapepoly& p, std::size_t vertices, std::size_t normals) {
  if (p.n < 1 || p.n > maxpolyvertices) return false;
  for (int j = 0; j < p.n; ++j) {
    if (p.vertex[j] < 0 || static_cast<std::size_t>(p.vertex[j]) >= vertices) return false;
    if (p.normal[j] < 0 || static_cast<std::size_t>(p.normal[j]) >= normals) return false;
  }
  if (!(p.flags & polylight) && (p.facenormal < 0 || static_cast<std::size_t>(p.facenormal) >= normals)) return false;
  if ((p.flags & polytext) && (p.textureslot < 0 || p.textureslot >= texturecount)) return false;
  return true;
}

// ---- Shape cache -----------------------------------------------------------------------------------------------

std::string cachepath() { return makepath(platform::usercachefolder(), cachename); }

// Checks the cache file's header at the first load. A file without the current header (another format,
// damaged, too large) is removed, so that the records appended next start a fresh file instead of piling up
// behind a header that no start will accept.
void opencache() {
  Tbodyscene& s = bodyscene;
  s.cachestate = 2;
  s.cacheoffset = 0;
  s.cachefile = cachepath();
  s.cachesize = 0;
  s.cacheopen.reset(openregularfile(s.cachefile));
  if (!s.cacheopen) return;
  std::uint8_t header[cacheheaderbytes];
  struct stat st {};
  const int fd = fileno(s.cacheopen.get());
  if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) || fstat(fd, &st) != 0 ||
      static_cast<std::uint64_t>(st.st_size) > maxcachebytes || std::memcmp(header, cachemagic, sizeof cachemagic) != 0 ||
      loadu32le(header + 8) != cacheversion) {
    s.cacheopen.reset();
    std::error_code ec;
    std::filesystem::remove(s.cachefile, ec);
    return;
  }
  s.cachesize = static_cast<std::uint64_t>(st.st_size);
  s.cacheoffset = cacheheaderbytes;
  s.cachestate = 1;
}

// Ends the cache at the current record: the file keeps the records read so far (or is removed when none was).
void invalidatecache() {
  Tbodyscene& s = bodyscene;
  if (s.cachestate == 2) return;
  s.cachestate = 2;
  std::error_code ec;
  if (s.cacheoffset <= cacheheaderbytes)
    std::filesystem::remove(s.cachefile, ec);
  else
    std::filesystem::resize_file(s.cachefile, s.cacheoffset, ec);
}

// Reads `n` bytes at `offset` of the open file into `out`; false when they are not all there.
bool readat(std::FILE* f, std::uint64_t offset, std::size_t n, std::vector<std::uint8_t>& out) {
  if (!f) return false;
  const int fd = fileno(f);
  try {
    out.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::size_t done = 0; done < n;) {
    const ssize_t got = pread(fd, out.data() + done, n - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// A record's head: the name, the text file's key, the mesh's length and radius. Returns the head's length, 0
// when it does not stand for that file or is malformed.
constexpr std::size_t recordkeybytes = 2 + 8 + 8 + 4 + 8;  // the head without the name
std::size_t readrecordhead(Tbytereader& r, const char* name, std::uint64_t size, std::int64_t mtime,
                           std::uint32_t& meshbytes, double& radius) {
  const std::size_t namelength = r.u16();
  const std::uint8_t* n = r.take(namelength);
  if (!n || namelength != std::strlen(name) || std::memcmp(n, name, namelength) != 0) return 0;
  if (r.u64() != size || static_cast<std::int64_t>(r.u64()) != mtime) return 0;
  meshbytes = r.u32();
  radius = r.f64();
  if (r.bad || !std::isfinite(radius) || radius < 0) return 0;
  return recordkeybytes + namelength;
}

// `shape` opened from the next cache record when that stands for the file: only the head is read, the mesh
// waits. False when the record does not match (or the cache cannot be read).
bool openfromcache(const char* name, std::uint64_t size, std::int64_t mtime, Tshape& shape) {
  Tbodyscene& s = bodyscene;
  if (s.cachestate == 0) opencache();
  if (s.cachestate != 1 || s.cacheoffset >= s.cachesize) return false;
  const std::size_t headbytes = recordkeybytes + std::strlen(name);
  std::vector<std::uint8_t> head;
  if (headbytes > s.cachesize - s.cacheoffset || !readat(s.cacheopen.get(), s.cacheoffset, headbytes, head)) return false;
  Tbytereader r(head.data(), head.size());
  std::uint32_t meshbytes = 0;
  double radius = 0;
  if (readrecordhead(r, name, size, mtime, meshbytes, radius) != headbytes) return false;
  if (meshbytes > s.cachesize - s.cacheoffset - headbytes) return false;
  shape = Tshape{};
  shape.radius = radius;
  shape.resident = false;
  shape.source = Tshapesource{name, size, mtime, s.cacheoffset, headbytes + meshbytes, false, {}, {}};
  s.cacheoffset += headbytes + meshbytes;
  return true;
}

// ---- Installed shapes ----------------------------------------------------------------------------------------------

std::string lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(foldcase(static_cast<unsigned char>(c)));
  return text;
}

// Opens the installed shapes at the first load and indexes their records by name. A file without the current
// header is not used; a damaged record ends the index (the records before it stay usable).
void openinstalled() {
  Tbodyscene& s = bodyscene;
  s.installedstate = 2;
  {
    const Tnodiscsearch nodiscs;  // never on a disc, and never asked for
    s.installedopen.reset(opendatafile(installedshapesname, "rb"));
  }
  if (!s.installedopen) return;
  const int fd = fileno(s.installedopen.get());
  struct stat st {};
  std::uint8_t header[cacheheaderbytes];
  if (fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) > maxcachebytes ||
      pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header, cachemagic, sizeof cachemagic) != 0 || loadu32le(header + 8) != cacheversion) {
    s.installedopen.reset();
    return;
  }
  s.installedmtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  const std::uint64_t filesize = static_cast<std::uint64_t>(st.st_size);
  constexpr std::size_t maxname = 1024;
  std::uint8_t head[recordkeybytes + maxname];
  try {
    for (std::uint64_t at = cacheheaderbytes; at < filesize && s.installed.size() < 4u * maxshapes;) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head, filesize - at));
      if (want < recordkeybytes || pread(fd, head, want, static_cast<off_t>(at)) != static_cast<ssize_t>(want)) break;
      Tbytereader r(head, want);
      const std::size_t namelength = r.u16();
      const std::uint8_t* name = r.take(namelength);
      const std::uint64_t size = r.u64(), mtime = r.u64();
      const std::uint32_t meshbytes = r.u32();
      const double radius = r.f64();
      if (r.bad || namelength == 0 || mtime != 0 || !std::isfinite(radius) || radius < 0) break;
      const std::uint64_t bytes = recordkeybytes + namelength + std::uint64_t{meshbytes};
      if (bytes > filesize - at) break;
      s.installed.push_back(
          {lowercase(std::string(reinterpret_cast<const char*>(name), namelength)), size, at, bytes, radius});
      at += bytes;
    }
  } catch (const std::bad_alloc&) {
    s.installed.clear();
  }
  std::sort(s.installed.begin(), s.installed.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  s.installedstate = 1;
}

// `shape` opened from the installed record of the file, when there is one for a file of that size and date:
// only the head is known (the radius is read), the mesh waits.
bool openfrominstalled(const char* name, std::uint64_t size, std::int64_t mtime, Tshape& shape) {
  Tbodyscene& s = bodyscene;
  if (s.installedstate == 0) openinstalled();
  if (s.installedstate != 1 || mtime > s.installedmtime) return false;
  const std::string key = lowercase(name);
  const auto it = std::lower_bound(s.installed.begin(), s.installed.end(), key,
                                   [](const auto& record, const std::string& k) { return record.name < k; });
  if (it == s.installed.end() || it->name != key || it->size != size) return false;
  shape = Tshape{};
  shape.radius = it->radius;
  shape.resident = false;
  shape.source = Tshapesource{std::string(name), size, 0, it->offset, it->bytes, true, {}, {}};
  return true;
}

// ---- Procedural meshes ---------------------------------------------------------------------------------------------

// Width and height of a slot's texture minus one (0 when it is not loaded).
void texturesize(int slot, int& w, int& h) {
  w = h = 0;
  if (slot < 0 || slot >= texturecount) return;
  const Ttexture& t = bodytextures.slots[static_cast<std::size_t>(slot)];
  if (!t.pixels) return;
  w = static_cast<int>(t.width) - 1;
  h = static_cast<int>(t.height) - 1;
}

// A vertex of the sphere family at polar angle theta (from the south pole) and longitude phi.
T3dvector unitpoint(double theta, double phi) {
  return {std::sin(theta) * std::cos(phi), -std::cos(theta), std::sin(theta) * std::sin(phi)};
}

// Appends a polygon with normal indices equal to its vertex indices and a face normal of its own.
void addproceduralpoly(Tshape& s, std::initializer_list<int> vertices, std::initializer_list<std::array<int, 2>> uv,
                       int slot, int palette, std::uint32_t flags) {
  Tshapepoly p;
  p.n = static_cast<int>(vertices.size());
  int j = 0;
  for (int v : vertices) p.vertex[j] = p.normal[j] = v, ++j;
  j = 0;
  for (const auto& t : uv) p.uv[j][0] = t[0], p.uv[j][1] = t[1], ++j;
  const T3dvector& v0 = s.vertices[static_cast<std::size_t>(p.vertex[0])];
  const T3dvector& v1 = s.vertices[static_cast<std::size_t>(p.vertex[1])];
  const T3dvector& v2 = s.vertices[static_cast<std::size_t>(p.vertex[2])];
  T3dvector n = (v2 - v0) % (v1 - v0);
  normalize(n);
  p.facenormal = static_cast<int>(s.normals.size());
  s.normals.push_back(n);
  p.flags = flags | polytext | polypalette;
  p.textureslot = slot;
  p.palette = palette;
  p.centroid = {0, 0, 0};
  s.polys.push_back(p);
}

void spheremesh(Tshape& s, double r, int a, int slot, int palette, std::uint32_t flags, bool inside) {
  s = Tshape{};
  int W, H;
  texturesize(slot, W, H);
  const double rv = inside ? -r : r;
  const int ring = 2 * a;
  s.vertices.push_back({0, -rv, 0});
  s.normals.push_back({0, -1, 0});
  for (int i = 1; i < a; ++i)
    for (int j = 0; j < ring; ++j) {
      const T3dvector n = unitpoint(pi * i / a, pi * j / a);
      s.vertices.push_back(n * rv);
      s.normals.push_back(n);
    }
  s.vertices.push_back({0, rv, 0});
  s.normals.push_back({0, 1, 0});
  const int last = static_cast<int>(s.vertices.size()) - 1;
  const auto U = [&](int m) { return 128 * (W - static_cast<int>(std::floor(static_cast<double>(W) * m / ring))); };
  const auto V = [&](int i) { return static_cast<int>(std::floor(128.0 * H * i / a)); };
  for (int k = 0; k < ring; ++k) {
    const int k1 = (k + 1) % ring;
    addproceduralpoly(s, {0, k1 + 1, k + 1}, {{U(k), 0}, {U(k + 1), V(1)}, {U(k), V(1)}}, slot, palette, flags);
  }
  for (int l = 1; l <= a - 2; ++l) {
    const int M = ring * (l - 1), P = ring * l;
    for (int m = 0; m < ring; ++m) {
      const int m1 = (m + 1) % ring;
      addproceduralpoly(s, {M + m + 1, M + m1 + 1, P + m1 + 1, P + m + 1},
                        {{U(m), V(l)}, {U(m + 1), V(l)}, {U(m + 1), V(l + 1)}, {U(m), V(l + 1)}}, slot, palette,
                        flags);
    }
  }
  const int M = ring * (a - 2);
  for (int m = 0; m < ring; ++m) {
    const int m1 = (m + 1) % ring;
    addproceduralpoly(s, {M + m + 1, M + m1 + 1, last}, {{U(m), V(a - 1)}, {U(m + 1), V(a - 1)}, {U(m + 1), 128 * H}},
                      slot, palette, flags);
  }
  s.radius = 2 * std::fabs(r);
}

void bandmesh(Tshape& s, double r, double theta0, double theta1, int d, int e, int slot, int palette,
              std::uint32_t flags, bool inside) {
  s = Tshape{};
  int W, H;
  texturesize(slot, W, H);
  const double rv = inside ? -r : r;
  for (int i = 0; i <= e; ++i)
    for (int j = 0; j < d; ++j) {
      const T3dvector n = unitpoint(theta0 + (theta1 - theta0) * i / e, 2 * pi * j / d);
      s.vertices.push_back(n * rv);
      s.normals.push_back(n);
    }
  const auto U = [&](int m) { return 128 * (W - static_cast<int>(std::floor(static_cast<double>(W) * m / d))); };
  const auto V = [&](int k) { return static_cast<int>(std::floor(128.0 * H * k / e)); };
  for (int k = 0; k < e; ++k)
    for (int l = 0; l < d; ++l) {
      const int l1 = (l + 1) % d;
      addproceduralpoly(s, {k * d + l, k * d + l1, (k + 1) * d + l1, (k + 1) * d + l},
                        {{U(l), V(k)}, {U(l + 1), V(k)}, {U(l + 1), V(k + 1)}, {U(l), V(k + 1)}}, slot, palette,
                        flags);
    }
  s.radius = 2 * std::fabs(r);
}

int newshape() {
  if (!bodyscene.initialised) initbodyrenderer();
  if (bodyscene.shapes.size() >= static_cast<std::size_t>(maxshapes)) return -1;
  bodyscene.shapes.emplace_back();
  return static_cast<int>(bodyscene.shapes.size()) - 1;
}

bool validshape(int index) { return index >= 0 && static_cast<std::size_t>(index) < bodyscene.shapes.size(); }

// The polygon flag changes made while a shape waited, in order.
void applyflagchanges(const Tshapesource& source, Tshape& shape) {
  for (const auto& change : source.flagchanges)
    for (Tshapepoly& p : shape.polys) {
      p.flags = (p.flags | change[0]) & ~change[1];
      p.edgecolour = change[2];
      p.terminatorcolour = change[3];
    }
}

}  // namespace

// ---- Text shape files ----------------------------------------------------------------------------------------

int parseshapetext(const std::string& text, Tshape& shape, std::string& error) {
  shape = Tshape{};
  const auto lines = tokenlines(text);
  std::size_t at = 0;
  const auto fail = [&](const char* why) {
    error = std::string(why) + " (line " + std::to_string(at + 1) + ")";
    shape = Tshape{};
    return -1;
  };
  const auto readcount = [&](std::size_t limit, std::size_t& count) {
    std::int32_t c = 0;
    if (at >= lines.size() || !parseint(lines[at][0], 0, static_cast<long long>(limit), c)) return false;
    ++at;
    count = static_cast<std::size_t>(c);
    return true;
  };
  const auto readvectors = [&](std::size_t count, std::vector<T3dvector>& out) {
    for (std::size_t k = 0; k < count; ++k, ++at) {
      if (at >= lines.size() || lines[at].size() < 3) return false;
      T3dvector v;
      if (!parsedouble(lines[at][0], v.x) || !parsedouble(lines[at][1], v.y) || !parsedouble(lines[at][2], v.z))
        return false;
      out.push_back(v);
    }
    return true;
  };
  std::size_t vertices = 0, normals = 0, polys = 0;
  try {
    if (!readcount(maxmeshvertices, vertices)) return fail("vertex count");
    shape.vertices.reserve(vertices);
    if (!readvectors(vertices, shape.vertices)) return fail("vertex");
    if (!readcount(maxmeshvertices, normals)) return fail("normal count");
    shape.normals.reserve(normals);
    if (!readvectors(normals, shape.normals)) return fail("normal");
    if (!readcount(maxmeshpolys, polys)) return fail("polygon count");
    shape.polys.reserve(polys);
    for (std::size_t k = 0; k < polys; ++k, ++at) {
      if (at >= lines.size()) return fail("polygon missing");
      const std::vector<std::string>& t = lines[at];
      Tshapepoly p;
      std::size_t i = 0;
      const auto next = [&](long long lo, long long hi, std::int32_t& v) {
        return i < t.size() && parseint(t[i++], lo, hi, v);
      };
      if (!next(1, maxpolyvertices, p.n)) return fail("polygon size");
      for (int j = 0; j < p.n; ++j)
        if (!next(0, INT32_MAX, p.vertex[j])) return fail("vertex index");
      for (int j = 0; j < p.n; ++j)
        if (!next(0, INT32_MAX, p.normal[j])) return fail("normal index");
      std::int32_t texture = 0;
      if (!next(INT32_MIN, INT32_MAX, p.facenormal) || !next(INT32_MIN, INT32_MAX, texture))
        return fail("face normal or texture");
      p.palette = texture;
      // Keywords: every keyword against every token; "text" and "palette" take their numbers from the
      // tokens that follow.
      while (i < t.size()) {
        const std::string& token = t[i++];
        bool hastext = false, haspalette = false;
        for (const Tkeyword& kw : keywords)
          if (keywordmatch(token, kw)) {
            p.flags |= kw.bit;
            hastext |= kw.bit == polytext;
            haspalette |= kw.bit == polypalette;
          }
        if (hastext) {
          for (int j = 0; j < p.n; ++j)
            if (!next(INT32_MIN / 512, INT32_MAX / 512, p.uv[j][0]) || !next(INT32_MIN / 512, INT32_MAX / 512, p.uv[j][1]))
              return fail("texture coordinates");
          p.textureslot = texture;
        }
        if (haspalette && !next(INT32_MIN, INT32_MAX, p.palette)) return fail("palette number");
      }
      if (!polyvalid(p, shape.vertices.size(), shape.normals.size())) return fail("index out of range");
      shape.polys.push_back(p);
    }
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
  finishshape(shape);
  return 0;
}

// ---- Shape cache -----------------------------------------------------------------------------------------------

int decodeshaperecord(const std::uint8_t* data, std::size_t size, const char* name, std::uint64_t filesize,
                      std::int64_t mtime, Tshape& shape) {
  shape = Tshape{};
  Tbytereader r(data, size);
  std::uint32_t meshbytes = 0;
  double radius = 0;
  if (readrecordhead(r, name, filesize, mtime, meshbytes, radius) == 0 || meshbytes != r.remaining()) return -1;
  const std::size_t vertices = r.u32(), normals = r.u32(), polys = r.u32();
  // Every count is checked against the bytes that remain before anything is allocated.
  if (r.bad || vertices > maxmeshvertices || normals > maxmeshvertices || polys > maxmeshpolys ||
      (vertices + normals) * 24 > r.remaining())
    return -1;
  try {
    shape.vertices.resize(vertices);
    shape.normals.resize(normals);
    for (T3dvector& v : shape.vertices) v = {r.f64(), r.f64(), r.f64()};
    for (T3dvector& v : shape.normals) v = {r.f64(), r.f64(), r.f64()};
    if (polys > r.remaining() / 11) return -1;
    shape.polys.resize(polys);
    for (Tshapepoly& p : shape.polys) {
      p.n = r.u8();
      p.facenormal = r.u16();
      p.flags = r.u32();
      p.palette = static_cast<std::int32_t>(r.u32());
      if (p.n < 1 || p.n > maxpolyvertices) return -1;
      for (int j = 0; j < p.n; ++j) {
        p.vertex[j] = r.u16();
        p.normal[j] = r.u16();
      }
      if (p.flags & polytext) {
        for (int j = 0; j < p.n; ++j) {
          p.uv[j][0] = r.i32();
          p.uv[j][1] = r.i32();
        }
        p.textureslot = r.u16();
      }
      if (r.bad || !polyvalid(p, vertices, normals)) return -1;
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  const std::uint8_t convex = r.u8();
  if (r.bad || convex > 1 || r.remaining() != 0) return -1;
  for (const T3dvector& v : shape.vertices)
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return -1;
  finishshape(shape, false);
  shape.convex = convex != 0;
  return 0;
}

std::vector<std::uint8_t> shapefileheader() {
  std::vector<std::uint8_t> b;
  appendbytes(b, cachemagic, sizeof cachemagic);
  appendu32le(b, cacheversion);
  return b;
}

int appendshapecache(const char* name, std::uint64_t size, std::int64_t mtime, const Tshape& shape) {
  const std::vector<std::uint8_t> record = encodeshaperecord(name, size, mtime, shape);
  if (record.empty()) return -1;
  std::vector<std::uint8_t> b;
  const std::string path = cachepath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) < cacheheaderbytes)
    b = shapefileheader();
  b.insert(b.end(), record.begin(), record.end());
  std::FILE* f = openincachefolder(cachename, "ab");
  if (!f) return -1;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok ? 0 : -1;
}

std::vector<std::uint8_t> encodeshaperecord(const char* name, std::uint64_t size, std::int64_t mtime,
                                            const Tshape& shape) {
  std::vector<std::uint8_t> b;
  if (shape.vertices.size() > maxcachedindex + 1u || shape.normals.size() > maxcachedindex + 1u) return b;
  const std::size_t namelength = std::strlen(name);
  appendu16le(b, static_cast<std::uint16_t>(namelength));
  appendbytes(b, name, namelength);
  const std::uint64_t keys[2] = {size, static_cast<std::uint64_t>(mtime)};
  for (std::uint64_t k : keys) {
    appendu32le(b, static_cast<std::uint32_t>(k));
    appendu32le(b, static_cast<std::uint32_t>(k >> 32));
  }
  const std::size_t lengthat = b.size();
  appendu32le(b, 0);  // the mesh's length, filled in below
  appendf64le(b, shape.radius);
  const std::size_t meshat = b.size();
  appendu32le(b, static_cast<std::uint32_t>(shape.vertices.size()));
  appendu32le(b, static_cast<std::uint32_t>(shape.normals.size()));
  appendu32le(b, static_cast<std::uint32_t>(shape.polys.size()));
  for (const auto* table : {&shape.vertices, &shape.normals})
    for (const T3dvector& v : *table) {
      appendf64le(b, v.x);
      appendf64le(b, v.y);
      appendf64le(b, v.z);
    }
  for (const Tshapepoly& p : shape.polys) {
    appendu8(b, static_cast<std::uint8_t>(p.n));
    appendu16le(b, static_cast<std::uint16_t>(p.facenormal));
    appendu32le(b, p.flags);
    appendu32le(b, static_cast<std::uint32_t>(p.palette));
    for (int j = 0; j < p.n; ++j) {
      appendu16le(b, static_cast<std::uint16_t>(p.vertex[j]));
      appendu16le(b, static_cast<std::uint16_t>(p.normal[j]));
    }
    if (p.flags & polytext) {
      for (int j = 0; j < p.n; ++j) {
        appendi32le(b, p.uv[j][0]);
        appendi32le(b, p.uv[j][1]);
      }
      appendu16le(b, static_cast<std::uint16_t>(p.textureslot));
    }
  }
  appendu8(b, shape.convex ? 1 : 0);
  if (b.size() - meshat > UINT32_MAX || namelength > UINT16_MAX) return {};
  storeu32le(b.data() + lengthat, static_cast<std::uint32_t>(b.size() - meshat));
  return b;
}

int openshape(const char* name) {
  Tbodyscene& s = bodyscene;
  if (!s.initialised) initbodyrenderer();
  if (s.shapes.size() >= static_cast<std::size_t>(maxshapes)) {
    s.error = std::string(name) + ": shape table full";
    return -1;
  }
  // Cache records are matched by the text file's size and modification time (nanoseconds). A shape made before
  // from a file of the same stamp is taken without opening the file (a start looks at some two hundred of them);
  // the file opened is looked up again only when it is another than the one stamped.
  Tshape shape;
  const auto known = [&](const Tdatafilestamp& stamp) {
    shape = Tshape{};
    return openfrominstalled(name, stamp.size, stamp.changed, shape) ||
           openfromcache(name, stamp.size, stamp.changed, shape);
  };
  Tdatafilestamp stamp;
  const bool stamped = datafilestamp(name, stamp);
  if (stamped && known(stamp)) {
    s.shapes.push_back(std::move(shape));
    return static_cast<int>(s.shapes.size()) - 1;
  }
  std::FILE* f = opendatafile(name, "rb");
  if (!f) {
    s.error = std::string(name) + ": file not found";
    return -1;
  }
  Tdatafilestamp opened;
  openfilestamp(f, opened);
  if ((!stamped || opened != stamp) && known(opened)) {
    std::fclose(f);
    s.shapes.push_back(std::move(shape));
    return static_cast<int>(s.shapes.size()) - 1;
  }
  shape = Tshape{};
  invalidatecache();
  std::vector<std::uint8_t> bytes;
  const int r = raster::readwholestream(f, std::size_t{64} << 20, bytes);
  std::fclose(f);
  std::string why;
  if (r != 0 || parseshapetext(std::string(bytes.begin(), bytes.end()), shape, why) != 0) {
    s.error = std::string(name) + ": " + (r != 0 ? std::string("cannot be read") : why);
    return -1;
  }
  appendshapecache(name, opened.size, opened.changed, shape);  // a cache that cannot be written only costs the next start
  s.shapes.push_back(std::move(shape));
  return static_cast<int>(s.shapes.size()) - 1;
}

int loadshape(const char* name) {
  const int index = openshape(name);
  if (index >= 0) residentshape(index);
  return index;
}

namespace {

// Builds a deferred procedural mesh into shape `index`, its texture made resident first.
void buildprocedural(int index, const Tproceduralshape& m) {
  if (m.textureslot >= 0) ensuretexture(m.textureslot);
  if (m.kind == Tproceduralshape::Tkind::sphere)
    buildsphereshape(index, m.radius, m.segments, m.textureslot, m.palette, m.flags, m.inside);
  else
    buildbandshape(index, m.radius, m.theta0, m.theta1, m.segments, m.rows, m.textureslot, m.palette, m.flags, m.inside);
}

}  // namespace

const Tshape& residentshape(int index) {
  Tbodyscene& s = bodyscene;
  Tshape& shape = s.shapes[static_cast<std::size_t>(index)];
  if (shape.resident) return shape;
  const Tshapesource source = std::move(shape.source);
  if (source.procedural.kind != Tproceduralshape::Tkind::none) {
    shape = Tshape{};
    buildprocedural(index, source.procedural);
    Tshape& built = s.shapes[static_cast<std::size_t>(index)];
    built.resident = true;
    applyflagchanges(source, built);
    return built;
  }
  Tshape mesh;
  std::vector<std::uint8_t> record;
  // Installed records carry the name in lower case.
  const std::string recordname = source.installed ? lowercase(source.name) : source.name;
  if (!readat((source.installed ? s.installedopen : s.cacheopen).get(), source.offset, source.bytes, record) ||
      decodeshaperecord(record.data(), record.size(), recordname.c_str(), source.size, source.mtime, mesh) != 0) {
    // The record changed or broke since the start: the text file stands in, and the next start writes the
    // cache again (an installed file is left as it is).
    if (!source.installed) {
      std::error_code ec;
      std::filesystem::remove(s.cachefile, ec);
      if (s.cachestate == 1) s.cachestate = 2;
    }
    std::string why = "cannot be read";
    std::vector<std::uint8_t> bytes;
    std::FILE* f = opendatafile(source.name.c_str(), "rb");
    const int r = f ? raster::readwholestream(f, std::size_t{64} << 20, bytes) : -1;
    if (f) std::fclose(f);
    if (r != 0 || parseshapetext(std::string(bytes.begin(), bytes.end()), mesh, why) != 0) {
      s.error = source.name + ": " + why;
      mesh = Tshape{};
    }
  }
  applyflagchanges(source, mesh);
  shape = std::move(mesh);
  return shape;
}

int defershape(int index, const Tproceduralshape& mesh) {
  if (mesh.kind == Tproceduralshape::Tkind::none) return -1;
  if (index == -1) index = newshape();
  if (!validshape(index)) return -1;
  Tshape& shape = bodyscene.shapes[static_cast<std::size_t>(index)];
  shape = Tshape{};
  shape.radius = 2 * std::fabs(mesh.radius);
  shape.resident = false;
  shape.source.procedural = mesh;
  return index;
}

// ---- Procedural meshes ---------------------------------------------------------------------------------------------

int buildsphereshape(int index, double radius, int a, int textureslot, int palette, std::uint32_t flags, int inside) {
  if (!validshape(index) || a < 2 || a > 256 || !std::isfinite(radius)) return -1;
  spheremesh(bodyscene.shapes[static_cast<std::size_t>(index)], radius, a, textureslot, palette, flags, inside != 0);
  return index;
}

int buildbandshape(int index, double radius, double theta0, double theta1, int columns, int rows, int textureslot,
                   int palette, std::uint32_t flags, int inside) {
  if (!validshape(index) || columns < 3 || rows < 1 || columns > 4096 || rows > 4096 || !std::isfinite(radius) ||
      !std::isfinite(theta0) || !std::isfinite(theta1))
    return -1;
  bandmesh(bodyscene.shapes[static_cast<std::size_t>(index)], radius, theta0, theta1, columns, rows, textureslot,
           palette, flags, inside != 0);
  return index;
}

int addsphereshape(double radius, int a, int textureslot, int palette, std::uint32_t flags, int inside) {
  if (a < 2 || a > 256) return -1;
  const int index = newshape();
  if (index < 0) return -1;
  return buildsphereshape(index, radius, a, textureslot, palette, flags, inside);
}

int addbandshape(double radius, double theta0, double theta1, int columns, int rows, int textureslot, int palette,
                 std::uint32_t flags, int inside) {
  if (columns < 3 || rows < 1 || columns > 4096 || rows > 4096) return -1;
  const int index = newshape();
  if (index < 0) return -1;
  return buildbandshape(index, radius, theta0, theta1, columns, rows, textureslot, palette, flags, inside);
}

// ---- Scene bodies ------------------------------------------------------------------------------------------------

int addbody(const T3dvector& origin, const T3dvector& axisx, const T3dvector& axisy, const T3dvector& axisz,
            int count, const int* shapes, const double* thresholds) {
  Tbodyscene& s = bodyscene;
  if (!s.initialised) initbodyrenderer();
  if (s.bodies.size() >= static_cast<std::size_t>(maxbodies3d) || count < 1) return -1;
  Tbody3d b;
  b.levels = std::min(count, maxlevels);
  for (int k = 0; k < b.levels; ++k) {
    if (!validshape(shapes[k])) return -1;
    b.shape[k] = shapes[k];
    b.threshold[k] = thresholds[k];
  }
  b.origin = origin;
  b.axes[0] = axisx;
  b.axes[1] = axisy;
  b.axes[2] = axisz;
  s.bodies.push_back(b);
  return static_cast<int>(s.bodies.size()) - 1;
}

void setbodypolyflags(int body, std::uint32_t set, std::uint32_t edgecolour, std::uint32_t terminatorcolour,
                      std::uint32_t clear) {
  Tbodyscene& s = bodyscene;
  if (body < 0 || static_cast<std::size_t>(body) >= s.bodies.size()) return;
  const Tbody3d& b = s.bodies[static_cast<std::size_t>(body)];
  for (int k = 0; k < b.levels; ++k) {
    Tshape& shape = s.shapes[static_cast<std::size_t>(b.shape[k])];
    if (!shape.resident) {
      shape.source.flagchanges.push_back({set, clear, edgecolour, terminatorcolour});
      continue;
    }
    for (Tshapepoly& p : shape.polys) {
      p.flags = (p.flags | set) & ~clear;
      p.edgecolour = edgecolour;
      p.terminatorcolour = terminatorcolour;
    }
  }
}

std::string printablename(const std::string& name) {
  constexpr std::size_t shown = 60;
  std::string text;
  for (std::size_t i = 0; i < name.size() && i < shown; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // Windows-1252 characters the fonts and the window can show; control bytes and the holes of the code page
    // become '?'.
    const bool printable = (c >= 0x20 && c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D);
    text += printable ? static_cast<char>(c) : '?';
  }
  if (name.size() > shown) text += "...";
  return text;
}

int loadshapelist(const char* listname, std::string& message) {
  std::FILE* f = opendatafile(listname, "rb");
  if (!f) {
    message = "Shapes file not found! Verify installation...";
    return -1;
  }
  std::vector<std::uint8_t> bytes;
  const int r = raster::readwholestream(f, std::size_t{1} << 20, bytes);
  std::fclose(f);
  if (r != 0) {
    message = "Shapes file not found! Verify installation...";
    return -1;
  }
  // Lines of at most 1023 characters; tokens separated by commas, CR or LF.
  std::string text(bytes.begin(), bytes.end());
  int added = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, std::min<std::size_t>(end - at, 1023));
    at = end + 1;
    if (line.compare(0, 3, "end") == 0) break;
    std::vector<std::string> tokens;
    std::string token;
    for (char c : line + ",") {
      if (c == ',') {
        // Blanks around a name or a number are not part of it.
        const std::size_t b = token.find_first_not_of(" \t"), e = token.find_last_not_of(" \t");
        if (b != std::string::npos) tokens.push_back(token.substr(b, e - b + 1));
        token.clear();
      } else {
        token += c;
      }
    }
    if (tokens.empty()) continue;
    int shapes[maxlevels];
    double thresholds[maxlevels];
    int count = 0;
    for (std::size_t k = 0; k < tokens.size() && count < 4; k += 2) {
      const std::string& name = tokens[k];
      double threshold = -1;
      if (k + 1 < tokens.size()) threshold = std::strtod(tokens[k + 1].c_str(), nullptr);
      const int index = openshape(name.c_str());
      if (index < 0) {
        // The name comes from the file: shown as text only (a damaged file holds any bytes).
        char text40402[600];
        std::snprintf(text40402, sizeof text40402, uistring(ui::loaderror), printablename(platform::shownfilename(name)).c_str(),
                      static_cast<int>(bodyscene.shapes.size()));
        message = text40402;
        return -2;
      }
      shapes[count] = index;
      thresholds[count] = threshold;
      ++count;
      // A negative threshold ends the line; a fourth pair always does.
      if (!(threshold >= 0)) break;
    }
    if (count == 0) continue;
    // The last level is used whatever the distance.
    if (thresholds[count - 1] >= 0) thresholds[count - 1] = -1;
    if (addbody({0, 0, 20000}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, count, shapes, thresholds) < 0) {
      message = "Memoria insufficiente";
      return -2;
    }
    ++added;
  }
  return added;
}

// ---- Set-up ---------------------------------------------------------------------------------------------------

void initbodyrenderer() {
  Tbodyscene& s = bodyscene;
  if (s.initialised) return;
  s.initialised = true;
  s.shapes.reserve(maxshapes);
  s.bodies.reserve(maxbodies3d);
  // Shape 0: the scene's point light.
  Tshape light;
  light.vertices.push_back({0, 0, 0});
  light.normals.push_back({0, 0, 0});
  Tshapepoly p;
  p.n = 1;
  p.flags = polylight;
  p.facenormal = 1000;
  p.palette = 255;
  light.polys.push_back(p);
  s.shapes.push_back(std::move(light));
  s.cachestate = 0;
  initrenderframe();
  loadtextures();
}

void freebodyrenderer() {
  freetextures();
  freepalettes();
  freerenderframe();
  bodyscene.reset();
}
