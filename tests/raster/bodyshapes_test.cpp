// Body shapes and the scene: procedural meshes, the text shape format and its keywords, the shape cache and
// the shape list.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "core/base/bytes.h"
#include "raster/bodyshapes.h"
#include "raster/bodytextures.h"
#include "raster/rasterpoly.h"
#include "tests/raster/raster_test_util.h"

namespace {

using rastertest::FileFolders;

// A small text shape: a square of four vertices and normals, one quad, then the keywords given.
std::string squareshape(const std::string& keywords, const std::string& extra = "") {
  std::ostringstream s;
  s << "4\n0, 0, 0\n1, 0, 0\n1, 1, 0\n0, 1, 0\n";
  s << "5\n0, 0, 1\n0, 0, 1\n0, 0, 1\n0, 0, 1\n0, 0, -1\n";
  s << "1\n4, 0, 1, 2, 3, 0, 1, 2, 3, 4, 12 " << keywords << "\n" << extra;
  return s.str();
}

class Shapes : public FileFolders {
 protected:
  Shapes() : FileFolders("shapes") {}
  void SetUp() override {
    FileFolders::SetUp();
    freebodyrenderer();
    platform::setmessagehandler([this](const std::string& text, const std::string&) { messages += text + "\n"; });
  }
  void TearDown() override {
    freebodyrenderer();
    platform::setmessagehandler({});
    FileFolders::TearDown();
  }
  void writedata(const std::string& name, const std::string& text) {
    std::ofstream(root / "prog" / "dati" / name, std::ios::binary) << text;
  }
  std::string messages;
};

TEST(ShapeKeywords, MatchAsTheFormatSays) {
  struct Case {
    const char* keywords;
    std::uint32_t want;
  } cases[] = {
      {"goraud", polygoraud},
      {"GORAUDxyz", polygoraud},                           // compared over six letters only
      {"text 0 0 128 0 128 128 0 128 COLOREDEDGE luminous", polytext | polycolorededge | polyluminous},
      {"colorededges", 0},                                 // exact keyword: the token must end there
      {"ambient colorededge", polyambient | polycolorededge},  // last on the line: the line end is not part of it
      {"coloredterminatorXX", polycoloredterminator},      // matched on "coloredtermi"
      {"shadowpoly", polyshadow},
      {"bumpmap 32bit", polybumpmap | poly32bit},
      {"lightx", polylight},
      {"earthshadow,moonshadow", polyearthshadow | polymoonshadow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keywords);
    Tshape s;
    std::string error;
    ASSERT_EQ(parseshapetext(squareshape(c.keywords), s, error), 0) << error;
    EXPECT_EQ(s.polys[0].flags, c.want);
  }
}

TEST(ShapeKeywords, PaletteAfterTextKeepsTheTextureSlot) {
  Tshape s;
  std::string error;
  ASSERT_EQ(parseshapetext(squareshape("text 0 0 640 0 640 640 0 640 palette 7"), s, error), 0) << error;
  const Tshapepoly& p = s.polys[0];
  EXPECT_EQ(p.flags, polytext | polypalette);
  EXPECT_EQ(p.textureslot, 12);
  EXPECT_EQ(p.palette, 7);
  EXPECT_EQ(p.uv[2][0], 640);
  EXPECT_EQ(p.uv[3][1], 640);
  EXPECT_DOUBLE_EQ(p.centroid.x, 0.5);
  EXPECT_DOUBLE_EQ(s.radius, std::sqrt(2.0));
}

TEST(ShapeText, RefusesMalformedShapes) {
  const char* bad[] = {
      "",                                                                 // no counts
      "2\n0, 0, 0\n",                                                     // vertex missing
      "1\n0, 0, 0\n1\n0, 0, 1\n1\n3, 0, 0, 5, 0, 0, 0, 0, 0\n",         // vertex index out of range
      "1\n0, 0, 0\n1\n0, 0, 1\n1\n3, 0, 0, 0, 0, 0, 0, 3, 0\n",         // face normal out of range
      "1\n0, 0, 0\n1\n0, 0, 1\n1\n6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n",  // more than five vertices
      "1\n0, 0, 0\n1\n0, 0, 1\n1\n3, 0, 0, 0, 0, 0, 0, 0, 99 text 0 0\n",  // slot beyond the table, short coordinates
      "1\nnan, 0, 0\n",                                                   // not a finite number
  };
  for (const char* text : bad) {
    Tshape s;
    std::string error;
    EXPECT_EQ(parseshapetext(text, s, error), -1) << text;
    EXPECT_FALSE(error.empty());
  }
}

TEST(ProceduralShapes, SphereCountsAndWinding) {
  for (int a : {2, 3, 8, 32}) {
    SCOPED_TRACE(a);
    freebodyrenderer();
    const int index = addsphereshape(1000.0, a, -1, 0, 0, 0);
    ASSERT_GT(index, 0);
    const Tshape& s = bodyscene.shapes[static_cast<std::size_t>(index)];
    EXPECT_EQ(s.vertices.size(), static_cast<std::size_t>(2 * a * (a - 1) + 2));
    EXPECT_EQ(s.polys.size(), static_cast<std::size_t>(2 * a * a));
    EXPECT_DOUBLE_EQ(s.radius, 2000.0);
    int triangles = 0;
    for (const Tshapepoly& p : s.polys) {
      triangles += p.n == 3;
      EXPECT_EQ(p.flags, polytext | polypalette);
      // Face normals point outwards.
      EXPECT_GT(s.normals[static_cast<std::size_t>(p.facenormal)] * s.vertices[static_cast<std::size_t>(p.vertex[0])] +
                    s.normals[static_cast<std::size_t>(p.facenormal)] * s.vertices[static_cast<std::size_t>(p.vertex[2])],
                0);
    }
    EXPECT_EQ(triangles, 4 * a);
  }
  // a = 2: four triangles at each pole and no quads.
  freebodyrenderer();
  const Tshape& two = bodyscene.shapes[static_cast<std::size_t>(addsphereshape(1.0, 2, -1, 0, 0, 0))];
  EXPECT_EQ(two.vertices.size(), 6u);
  EXPECT_EQ(two.polys.size(), 8u);
}

TEST(ProceduralShapes, InsideSpheresMirrorTheVerticesOnly) {
  freebodyrenderer();
  const Tshape& s = bodyscene.shapes[static_cast<std::size_t>(addsphereshape(1000.0, 4, -1, 0, 0x10000414, 1))];
  EXPECT_DOUBLE_EQ(s.vertices[0].y, 1000.0);   // vertex 0 at +r: mirrored
  EXPECT_DOUBLE_EQ(s.normals[0].y, -1.0);      // its normal still outwards of the unmirrored sphere
  EXPECT_EQ(s.polys[0].flags, 0x10000414u | polytext | polypalette);
}

TEST(ProceduralShapes, BandCounts) {
  freebodyrenderer();
  const int index = addbandshape(1e12, 1.178097245096172, 1.9634954084936207, 64, 4, -1, 22, 0xA12, 1);
  const Tshape& s = bodyscene.shapes[static_cast<std::size_t>(index)];
  EXPECT_EQ(s.vertices.size(), 5u * 64);
  EXPECT_EQ(s.polys.size(), 4u * 64);
  EXPECT_EQ(s.polys[0].palette, 22);
  // The band spans 22.5 degrees either side of the equator.
  EXPECT_NEAR(s.vertices[0].y, 1e12 * std::cos(1.178097245096172), 1.0);
}

// A text shape of the given vertices and polygons (one normal for all; plain polygons).
std::string meshshape(const std::vector<T3dvector>& vertices, const std::vector<std::vector<int>>& polys) {
  std::ostringstream s;
  s << vertices.size() << "\n";
  for (const T3dvector& v : vertices) s << v.x << ", " << v.y << ", " << v.z << "\n";
  s << "1\n0, 0, 1\n" << polys.size() << "\n";
  for (const auto& p : polys) {
    s << p.size();
    for (int v : p) s << ", " << v;
    for (std::size_t j = 0; j < p.size(); ++j) s << ", 0";
    s << ", 0, 0 goraud\n";
  }
  return s.str();
}

// The cube of corners +-r (corner index 4 x + 2 y + z for the signs), faces wound counter-clockwise from
// outside; `top` replaces the +z face (1 5 7 3) when given, with extra vertices appended.
struct Mesh {
  std::vector<T3dvector> vertices;
  std::vector<std::vector<int>> polys;
};
Mesh cube(double r = 1, int base = 0) {
  Mesh m;
  for (int k = 0; k < 8; ++k) m.vertices.push_back({k & 4 ? r : -r, k & 2 ? r : -r, k & 1 ? r : -r});
  m.polys = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (auto& p : m.polys)
    for (int& v : p) v += base;
  return m;
}
// The cube with its +z face replaced by a pyramid of apex (0, 0, h).
Mesh pyramidcube(double h) {
  Mesh m = cube();
  m.polys.pop_back();
  m.vertices.push_back({0, 0, h});
  const int edges[4][2] = {{1, 5}, {5, 7}, {7, 3}, {3, 1}};
  for (const auto& e : edges) m.polys.push_back({e[0], e[1], 8});
  return m;
}

TEST(ShapeConvexity, OnlyOneClosedConvexSurfaceQualifies) {
  Mesh inward = cube();
  for (auto& p : inward.polys) std::reverse(p.begin(), p.end());
  Mesh flipped = cube();
  std::reverse(flipped.polys[2].begin(), flipped.polys[2].end());
  Mesh open = cube();
  open.polys.pop_back();
  Mesh nested = cube(1);
  const Mesh outer = cube(2, 8);
  nested.vertices.insert(nested.vertices.end(), outer.vertices.begin(), outer.vertices.end());
  nested.polys.insert(nested.polys.end(), outer.polys.begin(), outer.polys.end());
  struct Case {
    const char* name;
    Mesh mesh;
    bool convex;
  } cases[] = {
      {"cube", cube(), true},
      {"cube wound inwards (seen from inside)", inward, true},
      {"cube under a pyramid roof", pyramidcube(1.5), true},
      {"cube with a pyramid pushed in", pyramidcube(0.5), false},
      {"one face wound the other way", flipped, false},
      {"a face missing", open, false},
      {"two nested cubes", nested, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tshape s;
    std::string error;
    ASSERT_EQ(parseshapetext(meshshape(c.mesh.vertices, c.mesh.polys), s, error), 0) << error;
    EXPECT_EQ(s.convex, c.convex);
  }
}

TEST_F(Shapes, CacheKeepsTheConvexFlag) {
  const Mesh roof = pyramidcube(1.5), dent = pyramidcube(0.5);
  writedata("roof.shp", meshshape(roof.vertices, roof.polys));
  writedata("dent.shp", meshshape(dent.vertices, dent.polys));
  ASSERT_EQ(loadshape("dati\\roof.shp"), 1);
  ASSERT_EQ(loadshape("dati\\dent.shp"), 2);
  freebodyrenderer();
  const auto size = std::filesystem::file_size(cachefile("shapes.bsh"));
  ASSERT_EQ(loadshape("dati\\roof.shp"), 1);
  ASSERT_EQ(loadshape("dati\\dent.shp"), 2);
  EXPECT_EQ(std::filesystem::file_size(cachefile("shapes.bsh")), size) << "both read from the cache";
  EXPECT_TRUE(bodyscene.shapes[1].convex);
  EXPECT_FALSE(bodyscene.shapes[2].convex);
}

TEST_F(Shapes, SecondStartReadsTheCache) {
  writedata("a.shp", squareshape("goraud"));
  writedata("b.shp", squareshape("luminous"));
  ASSERT_EQ(loadshape("dati\\a.shp"), 1);
  ASSERT_EQ(loadshape("dati\\b.shp"), 2);
  ASSERT_TRUE(std::filesystem::exists(cachefile("shapes.bsh")));
  // Change a.shp's bytes but not its size or date: a start that reads the cache does not see the change.
  const auto path = root / "prog" / "dati" / "a.shp";
  const auto when = std::filesystem::last_write_time(path);
  writedata("a.shp", squareshape("phong ")); // same length as "goraud"
  std::filesystem::last_write_time(path, when);
  freebodyrenderer();
  ASSERT_EQ(loadshape("dati\\a.shp"), 1);
  EXPECT_EQ(bodyscene.shapes[1].polys[0].flags, polygoraud);
  ASSERT_EQ(loadshape("dati\\b.shp"), 2);
  EXPECT_EQ(bodyscene.shapes[2].polys[0].flags, polyluminous);
}

TEST_F(Shapes, StaleRecordsAreRebuilt) {
  writedata("a.shp", squareshape("goraud"));
  writedata("b.shp", squareshape("luminous"));
  loadshape("dati\\a.shp");
  loadshape("dati\\b.shp");
  const auto before = std::filesystem::file_size(cachefile("shapes.bsh"));
  // b.shp changes: its record no longer stands for it; a's record is kept and b's rebuilt.
  writedata("b.shp", squareshape("hollow transparent"));
  freebodyrenderer();
  loadshape("dati\\a.shp");
  ASSERT_EQ(loadshape("dati\\b.shp"), 2);
  EXPECT_EQ(bodyscene.shapes[2].polys[0].flags, polyhollow | polytransparent);
  EXPECT_EQ(std::filesystem::file_size(cachefile("shapes.bsh")), before);
  // And the next start reads both from the cache again.
  freebodyrenderer();
  loadshape("dati\\a.shp");
  loadshape("dati\\b.shp");
  EXPECT_EQ(bodyscene.shapes[2].polys[0].flags, polyhollow | polytransparent);
}

TEST_F(Shapes, ShortCacheServesTheFirstShapesAndAppendsTheRest) {
  writedata("a.shp", squareshape("goraud"));
  writedata("b.shp", squareshape("luminous"));
  writedata("c.shp", squareshape("phong"));
  loadshape("dati\\a.shp");
  const auto one = std::filesystem::file_size(cachefile("shapes.bsh"));
  freebodyrenderer();
  loadshape("dati\\a.shp");
  loadshape("dati\\b.shp");
  loadshape("dati\\c.shp");
  EXPECT_GT(std::filesystem::file_size(cachefile("shapes.bsh")), 2 * one);
  EXPECT_EQ(bodyscene.shapes[3].polys[0].flags, polyphong);
}

// ---- Shapes installed with the data ("dati\shapes.bsh" of the data folder) ----

class InstalledShapes : public Shapes {
 protected:
  // The installed file: a record per {file name, the text its mesh is parsed from, the size it stands for}.
  struct Trecord {
    std::string name, text;
    std::uint64_t size;
  };
  void install(const std::vector<Trecord>& records, std::size_t cut = 0) {
    std::vector<std::uint8_t> bytes = shapefileheader();
    for (const Trecord& r : records) {
      Tshape shape;
      std::string error;
      ASSERT_EQ(parseshapetext(r.text, shape, error), 0) << error;
      const std::vector<std::uint8_t> record = encodeshaperecord(("dati\\" + r.name).c_str(), r.size, 0, shape);
      ASSERT_FALSE(record.empty());
      bytes.insert(bytes.end(), record.begin(), record.end());
    }
    bytes.resize(bytes.size() - cut);
    writedata("shapes.bsh", std::string(bytes.begin(), bytes.end()));
  }
  // Dates the data file `name` `seconds` from the installed file's date.
  void age(const std::string& name, int seconds) {
    const auto installed = std::filesystem::last_write_time(root / "prog" / "dati" / "shapes.bsh");
    std::filesystem::last_write_time(root / "prog" / "dati" / name, installed + std::chrono::seconds(seconds));
  }
  std::uint32_t flagsof(int index) { return residentshape(index).polys.at(0).flags; }
};

// A shape file of the size its installed record stands for, not newer than the installed file, is read from
// there (names in any case); nothing is parsed from text and no per-user cache is written.
TEST_F(InstalledShapes, ServeTheirShapesWithoutACache) {
  const std::string goraud = squareshape("goraud"), luminous = squareshape("luminous");
  writedata("a.shp", goraud);
  writedata("b.shp", luminous);
  // The installed meshes differ from the texts (same sizes): what is read shows where it came from.
  install({{"b.shp", squareshape("hollow  "), luminous.size()}, {"a.shp", squareshape("phong "), goraud.size()}});
  age("a.shp", -10);
  age("b.shp", -10);
  const int a = openshape("dati\\A.shp"), b = openshape("dati\\b.shp");
  ASSERT_EQ(a, 1);
  ASSERT_EQ(b, 2);
  EXPECT_FALSE(bodyscene.shapes[1].resident) << "only the head is read at the start";
  EXPECT_DOUBLE_EQ(bodyscene.shapes[1].radius, std::sqrt(2.0));
  EXPECT_EQ(flagsof(a), polyphong);
  EXPECT_EQ(flagsof(b), polyhollow);
  EXPECT_FALSE(std::filesystem::exists(cachefile("shapes.bsh")));
}

// A record does not stand for a shape file that is newer than the installed file, of another size, or not
// in it: those shapes come from their texts through the per-user cache; the others still from the installed
// file.
TEST_F(InstalledShapes, DoNotStandForChangedFiles) {
  struct Tcase {
    const char* what;
    int seconds;         // the shape file's date after the installed file's
    std::size_t extra;   // bytes the record's size differs by
    bool listed;
  };
  const Tcase cases[] = {
      {"current", -10, 0, true},
      {"same date", 0, 0, true},
      {"newer", 10, 0, true},
      {"another size", -10, 1, true},
      {"not installed", -10, 0, false},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    freebodyrenderer();
    std::filesystem::remove_all(root / "cache");
    const std::string text = squareshape("goraud"), other = squareshape("luminous");
    writedata("a.shp", text);
    writedata("o.shp", other);
    std::vector<Trecord> records = {{"o.shp", squareshape("phong   "), other.size()}};
    if (c.listed) records.push_back({"a.shp", squareshape("phong "), text.size() + c.extra});
    install(records);
    age("a.shp", c.seconds);
    age("o.shp", -10);
    const int a = openshape("dati\\a.shp"), o = openshape("dati\\o.shp");
    ASSERT_EQ(a, 1);
    ASSERT_EQ(o, 2);
    const bool installed = c.seconds <= 0 && c.extra == 0 && c.listed;
    EXPECT_EQ(flagsof(a), installed ? polyphong : polygoraud);
    EXPECT_EQ(flagsof(o), polyphong);
    EXPECT_EQ(std::filesystem::exists(cachefile("shapes.bsh")), !installed);
  }
}

// The file a record is checked against is the one a read would open: the user's own shape file (in the per-user
// data folder) before the installed one; something of that name there that is no regular file is passed over.
TEST_F(InstalledShapes, AreCheckedAgainstTheFileAReadWouldOpen) {
  const std::string installedtext = squareshape("goraud"), usertext = squareshape("luminous  ");
  const std::filesystem::path userdati = std::filesystem::path(platform::userdatafolder()) / "dati";
  struct Tcase {
    const char* what;
    bool userfile, userfolder;
    std::uint32_t flags;
  };
  for (const Tcase& c : {Tcase{"the user's file", true, false, polyluminous},
                         Tcase{"a folder under the name", false, true, polyphong},
                         Tcase{"nothing of the user's", false, false, polyphong}}) {
    SCOPED_TRACE(c.what);
    freebodyrenderer();
    std::filesystem::remove_all(root / "cache");
    std::filesystem::remove_all(userdati);
    std::filesystem::create_directories(userdati);
    writedata("a.shp", installedtext);
    install({{"a.shp", squareshape("phong "), installedtext.size()}});
    age("a.shp", -10);
    if (c.userfile) std::ofstream(userdati / "A.SHP", std::ios::binary) << usertext;
    if (c.userfolder) std::filesystem::create_directories(userdati / "a.shp");
    const int a = openshape("dati\\a.shp");
    ASSERT_EQ(a, 1) << bodyscene.error;
    EXPECT_EQ(flagsof(a), c.flags);
  }
  std::filesystem::remove_all(userdati);
}

// A damaged installed file: a record whose mesh is malformed gives way to the text when the mesh is read
// (the installed file left as it is); a file cut short still serves the records before the cut; a file
// with another header serves none.
TEST_F(InstalledShapes, DamagedFilesGiveWayToTheTexts) {
  const std::string a = squareshape("goraud"), b = squareshape("luminous");
  writedata("a.shp", a);
  writedata("b.shp", b);
  install({{"a.shp", squareshape("phong "), a.size()}, {"b.shp", squareshape("hollow  "), b.size()}}, 5);
  age("a.shp", -10);
  age("b.shp", -10);
  ASSERT_EQ(openshape("dati\\a.shp"), 1);
  ASSERT_EQ(openshape("dati\\b.shp"), 2);
  EXPECT_EQ(flagsof(1), polyphong);
  EXPECT_EQ(flagsof(2), polyluminous);

  // A malformed mesh inside a whole record: the texture number's polygon count says 9 vertices.
  freebodyrenderer();
  install({{"a.shp", squareshape("phong "), a.size()}});
  age("a.shp", -10);
  std::string bytes;
  {
    std::ifstream in(root / "prog" / "dati" / "shapes.bsh", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::size_t polyat = bytes.size() - 1 - (1 + 2 + 4 + 4 + 4 * 4);
  bytes[polyat] = 9;
  writedata("shapes.bsh", bytes);
  age("a.shp", -10);
  const auto installedsize = std::filesystem::file_size(root / "prog" / "dati" / "shapes.bsh");
  ASSERT_EQ(openshape("dati\\a.shp"), 1);
  EXPECT_EQ(flagsof(1), polygoraud);
  EXPECT_EQ(std::filesystem::file_size(root / "prog" / "dati" / "shapes.bsh"), installedsize);

  // Another header: nothing is read from it.
  freebodyrenderer();
  bytes[8] = static_cast<char>(bytes[8] + 1);
  writedata("shapes.bsh", bytes);
  age("a.shp", -10);
  ASSERT_EQ(openshape("dati\\a.shp"), 1);
  EXPECT_TRUE(bodyscene.shapes[1].resident) << "parsed from the text at once";
  EXPECT_EQ(flagsof(1), polygoraud);
}

TEST_F(Shapes, CorruptCacheIsRebuilt) {
  writedata("a.shp", squareshape("goraud"));
  loadshape("dati\\a.shp");
  // Garbage after the header, then a count far beyond the file.
  {
    std::fstream f(cachefile("shapes.bsh"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(12 + 2 + 10 + 16);
    const char huge[4] = {'\xFF', '\xFF', '\xFF', '\x7F'};
    f.write(huge, 4);
  }
  freebodyrenderer();
  ASSERT_EQ(loadshape("dati\\a.shp"), 1);
  EXPECT_EQ(bodyscene.shapes[1].polys[0].flags, polygoraud);
  EXPECT_EQ(bodyscene.shapes[1].vertices.size(), 4u);
}

TEST_F(Shapes, CacheOfAnotherFormatIsReplacedNotAppendedTo) {
  writedata("a.shp", squareshape("goraud"));
  loadshape("dati\\a.shp");
  const auto clean = std::filesystem::file_size(cachefile("shapes.bsh"));
  // Each pass writes a header that this build does not accept (another format version, then another magic):
  // every start must begin the file again, so its size stays that of one clean record.
  for (const char* header : {"QSHAPES1\x01\x00\x00\x00", "QSHAPESX\x02\x00\x00\x00"}) {
    for (int start = 0; start < 3; ++start) {
      {
        std::fstream f(cachefile("shapes.bsh"), std::ios::in | std::ios::out | std::ios::binary);
        f.write(header, 12);
      }
      freebodyrenderer();
      ASSERT_EQ(loadshape("dati\\a.shp"), 1);
      EXPECT_EQ(bodyscene.shapes[1].polys[0].flags, polygoraud);
      EXPECT_EQ(std::filesystem::file_size(cachefile("shapes.bsh")), clean) << header << " start " << start;
    }
  }
  // And the rebuilt file serves the next start.
  freebodyrenderer();
  loadshape("dati\\a.shp");
  EXPECT_EQ(bodyscene.shapes[1].vertices.size(), 4u);
}

TEST_F(Shapes, MissingShapeFileIsAnError) {
  EXPECT_EQ(loadshape("dati\\none.shp"), -1);
  EXPECT_NE(bodyscene.error.find("none.shp"), std::string::npos);
}

TEST_F(Shapes, ShapeListAddsOneBodyPerLine) {
  writedata("a.shp", squareshape("goraud"));
  writedata("b.shp", squareshape("luminous"));
  writedata("shapes.dat", "dati\\a.shp, 100, dati\\b.shp, -1\r\ndati\\b.shp,-1\nend\ndati\\a.shp,-1\n");
  std::string message;
  EXPECT_EQ(loadshapelist("dati\\shapes.dat", message), 2);
  ASSERT_EQ(bodyscene.bodies.size(), 2u);
  EXPECT_EQ(bodyscene.bodies[0].levels, 2);
  EXPECT_DOUBLE_EQ(bodyscene.bodies[0].threshold[0], 100.0);
  EXPECT_LT(bodyscene.bodies[0].threshold[1], 0.0);
  EXPECT_EQ(bodyscene.bodies[1].levels, 1);
  EXPECT_DOUBLE_EQ(bodyscene.bodies[1].origin.z, 20000.0);
  EXPECT_EQ(bodyscene.bodies[1].visible, 1);
  // A line of four pairs without a negative threshold: four levels, the last one always used.
  freebodyrenderer();
  writedata("shapes.dat", "dati\\a.shp,1,dati\\a.shp,2,dati\\a.shp,3,dati\\a.shp,4,dati\\a.shp,5\n");
  EXPECT_EQ(loadshapelist("dati\\shapes.dat", message), 1);
  EXPECT_EQ(bodyscene.bodies[0].levels, 4);
  EXPECT_LT(bodyscene.bodies[0].threshold[3], 0.0);
}

TEST_F(Shapes, ShapeListFailures) {
  std::string message;
  EXPECT_EQ(loadshapelist("dati\\shapes.dat", message), -1);
  EXPECT_EQ(message, "Shapes file not found! Verify installation...");
  writedata("shapes.dat", "dati\\missing.shp,-1\n");
  EXPECT_EQ(loadshapelist("dati\\shapes.dat", message), -2);
  EXPECT_EQ(message, "Errore nel caricamento dati/missing.shp 1");
  // A damaged list: the name in the message is text, never the file's raw bytes.
  writedata("shapes.dat", std::string("\x01\x1B[2J\x7F\xE8\x81ok", 9) + std::string(100, 'x') + ",-1\n");
  EXPECT_EQ(loadshapelist("dati\\shapes.dat", message), -2);
  EXPECT_EQ(message, "Errore nel caricamento ??[2J?\xE8?o" + std::string(51, 'x') + "... 1");
}

TEST(ShapeNames, PrintableNames) {
  EXPECT_EQ(printablename("dati\\sun0.shp"), "dati\\sun0.shp");
  EXPECT_EQ(printablename(std::string("a\0b\tc\x9D\xFF", 7)), "a?b?c?\xFF");
  EXPECT_EQ(printablename(std::string(61, 'n')), std::string(60, 'n') + "...");
  EXPECT_EQ(printablename(std::string(60, 'n')), std::string(60, 'n'));
}

TEST_F(Shapes, BodyPolygonFlagsOnEveryLevel) {
  writedata("a.shp", squareshape("goraud text 0 0 0 0 0 0 0 0"));
  const int s1 = loadshape("dati\\a.shp"), s2 = loadshape("dati\\a.shp");
  const int shapes[2] = {s1, s2};
  const double thresholds[2] = {10, -1};
  const int body = addbody({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, shapes, thresholds);
  setbodypolyflags(body, polycolorededge | polycoloredterminator, 0x3F7F, 0x1F5F, polygoraud);
  for (int s : {s1, s2}) {
    const Tshapepoly& p = bodyscene.shapes[static_cast<std::size_t>(s)].polys[0];
    EXPECT_EQ(p.flags, polytext | polycolorededge | polycoloredterminator);
    EXPECT_EQ(p.edgecolour, 0x3F7Fu);
    EXPECT_EQ(p.terminatorcolour, 0x1F5Fu);
  }
  const int bad[1] = {99};
  EXPECT_EQ(addbody({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, bad, thresholds), -1);
}

// Every field of two meshes, compared exactly.
void expectsamemesh(const Tshape& a, const Tshape& b) {
  EXPECT_TRUE(a.resident && b.resident);
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  ASSERT_EQ(a.normals.size(), b.normals.size());
  ASSERT_EQ(a.polys.size(), b.polys.size());
  for (std::size_t k = 0; k < a.vertices.size(); ++k) EXPECT_EQ(a.vertices[k], b.vertices[k]) << k;
  for (std::size_t k = 0; k < a.normals.size(); ++k) EXPECT_EQ(a.normals[k], b.normals[k]) << k;
  for (std::size_t k = 0; k < a.polys.size(); ++k) {
    const Tshapepoly &p = a.polys[k], &q = b.polys[k];
    EXPECT_EQ(std::memcmp(p.vertex, q.vertex, sizeof p.vertex), 0) << k;
    EXPECT_EQ(std::memcmp(p.normal, q.normal, sizeof p.normal), 0) << k;
    EXPECT_EQ(std::memcmp(p.uv, q.uv, sizeof p.uv), 0) << k;
    EXPECT_EQ(std::tie(p.n, p.facenormal, p.textureslot, p.flags, p.palette, p.edgecolour, p.terminatorcolour),
              std::tie(q.n, q.facenormal, q.textureslot, q.flags, q.palette, q.edgecolour, q.terminatorcolour))
        << k;
    EXPECT_EQ(p.centroid, q.centroid) << k;
  }
  EXPECT_EQ(a.radius, b.radius);
  EXPECT_EQ(a.convex, b.convex);
}

TEST_F(Shapes, AShapeOpenedFromTheCacheIsReadAtFirstUseAndEqualsTheEagerLoad) {
  const Mesh roof = pyramidcube(1.5);
  writedata("roof.shp", meshshape(roof.vertices, roof.polys));
  writedata("sq.shp", squareshape("goraud text 0 0 128 0 128 128 0 128 palette 3"));
  writedata("shapes.dat", "dati\\roof.shp, 10, dati\\sq.shp, -1\n");
  std::string message;
  // First start: parsed from the text files (and cached), flags changed on the body's levels.
  ASSERT_EQ(loadshapelist("dati\\shapes.dat", message), 1) << message;
  setbodypolyflags(0, polycolorededge, 0x3F7F, 0x1F5F, polygoraud);
  const Tshape roofeager = bodyscene.shapes[1], squareeager = bodyscene.shapes[2];
  EXPECT_TRUE(roofeager.resident);
  // Second start: both wait in the cache, only their radii known; the flag change waits with them.
  freebodyrenderer();
  ASSERT_EQ(loadshapelist("dati\\shapes.dat", message), 1) << message;
  EXPECT_FALSE(bodyscene.shapes[1].resident);
  EXPECT_TRUE(bodyscene.shapes[1].polys.empty());
  EXPECT_EQ(bodyscene.shapes[1].radius, roofeager.radius);
  setbodypolyflags(0, polycolorededge, 0x3F7F, 0x1F5F, polygoraud);
  EXPECT_FALSE(bodyscene.shapes[2].resident);
  expectsamemesh(residentshape(1), roofeager);
  expectsamemesh(residentshape(2), squareeager);
  EXPECT_EQ(residentshape(2).polys[0].flags, polytext | polypalette | polycolorededge);
  // Read once: a second call gives the same table.
  EXPECT_EQ(&residentshape(2), &bodyscene.shapes[2]);
}

TEST_F(Shapes, ADamagedShapeFileIsStillReportedAtTheStart) {
  writedata("a.shp", squareshape("goraud"));
  writedata("b.shp", squareshape("luminous"));
  writedata("shapes.dat", "dati\\a.shp, -1\ndati\\b.shp, -1\n");
  std::string message;
  ASSERT_EQ(loadshapelist("dati\\shapes.dat", message), 2) << message;
  // b.shp is damaged after it was cached: the start parses it again and refuses it.
  writedata("b.shp", "4\n0, 0, 0\n");
  freebodyrenderer();
  EXPECT_EQ(loadshapelist("dati\\shapes.dat", message), -2);
  EXPECT_EQ(message, "Errore nel caricamento dati/b.shp 2");
  EXPECT_NE(bodyscene.error.find("b.shp"), std::string::npos);
}

TEST_F(Shapes, ARecordDamagedAfterTheStartFallsBackToTheTextFile) {
  writedata("a.shp", squareshape("goraud"));
  writedata("b.shp", squareshape("luminous"));
  ASSERT_EQ(loadshape("dati\\a.shp"), 1);
  ASSERT_EQ(loadshape("dati\\b.shp"), 2);
  freebodyrenderer();
  ASSERT_EQ(openshape("dati\\a.shp"), 1);
  ASSERT_EQ(openshape("dati\\b.shp"), 2);
  ASSERT_FALSE(bodyscene.shapes[1].resident);
  // Another program cuts the cache in the middle of a's record while the shapes wait.
  std::filesystem::resize_file(cachefile("shapes.bsh"), 40);
  EXPECT_EQ(residentshape(1).polys.at(0).flags, polygoraud);
  EXPECT_EQ(residentshape(2).polys.at(0).flags, polyluminous);
  EXPECT_EQ(residentshape(2).vertices.size(), 4u);
  // The broken cache is gone; the next start parses and caches both again.
  EXPECT_FALSE(std::filesystem::exists(cachefile("shapes.bsh")));
  freebodyrenderer();
  ASSERT_EQ(openshape("dati\\a.shp"), 1);
  ASSERT_EQ(openshape("dati\\b.shp"), 2);
  EXPECT_TRUE(bodyscene.shapes[2].resident);
  freebodyrenderer();
  ASSERT_EQ(openshape("dati\\a.shp"), 1);
  ASSERT_EQ(openshape("dati\\b.shp"), 2);
  EXPECT_FALSE(bodyscene.shapes[2].resident);
  EXPECT_EQ(residentshape(2).polys.at(0).flags, polyluminous);
}

TEST_F(Shapes, CacheRecordsDecodeOnlyWhole) {
  writedata("a.shp", squareshape("goraud text 0 0 128 0 128 128 0 128"));
  ASSERT_EQ(loadshape("dati\\a.shp"), 1);
  std::ifstream in(cachefile("shapes.bsh"), std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::vector<std::uint8_t> record(file.begin() + 12, file.end());
  const auto key = std::filesystem::file_size(root / "prog" / "dati" / "a.shp");
  const auto& a = bodyscene.shapes[1];
  // The head: name length, "dati\\a.shp", the text file's size and date.
  const std::uint64_t size = loadu64le(record.data() + 2 + 10);
  const auto mtime = static_cast<std::int64_t>(loadu64le(record.data() + 2 + 10 + 8));
  ASSERT_EQ(size, key);
  Tshape s;
  ASSERT_EQ(decodeshaperecord(record.data(), record.size(), "dati\\a.shp", size, mtime, s), 0);
  expectsamemesh(s, a);
  // Another name or key, a byte short, a byte more: refused.
  EXPECT_EQ(decodeshaperecord(record.data(), record.size(), "dati\\b.shp", size, mtime, s), -1);
  EXPECT_EQ(decodeshaperecord(record.data(), record.size(), "dati\\a.shp", size + 1, mtime, s), -1);
  EXPECT_EQ(decodeshaperecord(record.data(), record.size() - 1, "dati\\a.shp", size, mtime, s), -1);
  std::vector<std::uint8_t> longer = record;
  longer.push_back(0);
  EXPECT_EQ(decodeshaperecord(longer.data(), longer.size(), "dati\\a.shp", size, mtime, s), -1);
}

TEST_F(Shapes, ADeferredProceduralShapeIsBuiltAtFirstUseAsTheEagerOne) {
  const int eager = addbandshape(1e12, 1.178097245096172, 1.9634954084936207, 64, 4, -1, 22, 0xA12, 1);
  Tproceduralshape band;
  band.kind = Tproceduralshape::Tkind::band;
  band.radius = 1e12;
  band.theta0 = 1.178097245096172;
  band.theta1 = 1.9634954084936207;
  band.segments = 64;
  band.rows = 4;
  band.palette = 22;
  band.flags = 0xA12;
  band.inside = 1;
  const int later = defershape(-1, band);
  ASSERT_GT(later, eager);
  const double always[1] = {-1};
  const int body = addbody({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, &later, always);
  setbodypolyflags(body, polycolorededge, 0x3F7F, 0x1F5F, 0);
  EXPECT_FALSE(bodyscene.shapes[static_cast<std::size_t>(later)].resident);
  EXPECT_TRUE(bodyscene.shapes[static_cast<std::size_t>(later)].vertices.empty());
  EXPECT_EQ(bodyscene.shapes[static_cast<std::size_t>(later)].radius, bodyscene.shapes[static_cast<std::size_t>(eager)].radius);
  Tshape expected = bodyscene.shapes[static_cast<std::size_t>(eager)];
  for (Tshapepoly& p : expected.polys) p.flags |= polycolorededge, p.edgecolour = 0x3F7F, p.terminatorcolour = 0x1F5F;
  expectsamemesh(residentshape(later), expected);
  EXPECT_TRUE(bodyscene.shapes[static_cast<std::size_t>(later)].resident);
  expectsamemesh(residentshape(later), expected);  // built once, kept
  EXPECT_EQ(defershape(99, band), -1);
  EXPECT_EQ(defershape(-1, Tproceduralshape{}), -1);  // no kind of mesh
}

}  // namespace
