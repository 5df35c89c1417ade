// Deep-sky outlines: the file's codec (byte-exact round trip, damaged files refused), the point test, the
// editor's commands and the file written into the per-user data folder only.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chart/editors/outlineeditor.h"
#include "chart/frame/painter.h"
#include "chart/layers/outlines.h"
#include "chart/view/display.h"
#include "core/base/datafiles.h"
#include "core/base/projection.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "platform/platform.h"
#include "tests/chart/charttestsupport.h"

namespace {

namespace fs = std::filesystem;

T3fvector unitf(double x, double y, double z) {
  T3dvector d(x, y, z);
  d.Normalize();
  return tofloat(d);
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putf(std::vector<std::uint8_t>& b, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  put32(b, u);
}

// A file laid out by hand: two outlines, the first with a triangle and a single point, the second with no
// polygon; reserved words, polygon words and flags all non-zero, so that a writer that drops them shows.
std::vector<std::uint8_t> handmadefile() {
  std::vector<std::uint8_t> b;
  put32(b, 2);
  put32(b, 0x11111111), put32(b, 0x22222222), put32(b, 2);
  for (std::uint8_t r : {1, 2, 3, 4, 5, 6, 7, 8}) b.push_back(r);
  put32(b, 3), put32(b, 0x7777);
  for (float v : {0.1f, 0.2f, 0.97f, -0.1f, 0.2f, 0.97f, 0.0f, -0.2f, 0.98f}) putf(b, v);
  b.push_back(1), b.push_back(0), b.push_back(9);
  put32(b, 1), put32(b, 0xFFFFFFFFu);
  for (float v : {1.0f, 0.0f, 0.0f}) putf(b, v);
  b.push_back(2);
  put32(b, 0x33333333), put32(b, 0), put32(b, 0);
  for (int i = 0; i < 8; ++i) b.push_back(0xEE);
  return b;
}

TEST(OutlineFile, ReadAndWrittenBackIsTheSameBytes) {
  const std::vector<std::uint8_t> file = handmadefile();
  std::vector<Toutline> outlines;
  std::string error;
  ASSERT_TRUE(decodeoutlines(file, outlines, error)) << error;
  ASSERT_EQ(outlines.size(), 2u);
  ASSERT_EQ(outlines[0].polygons.size(), 2u);
  EXPECT_EQ(outlines[0].polygons[0].points.size(), 3u);
  EXPECT_EQ(outlines[0].polygons[1].word, -1);
  EXPECT_EQ(outlines[1].reserved1, 0x33333333);
  EXPECT_EQ(encodeoutlines(outlines), file);
  // An empty file of no outlines is 4 bytes.
  EXPECT_EQ(encodeoutlines({}), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(OutlineFile, DamagedFilesAreRefusedAndLeaveTheOutlinesAlone) {
  const std::vector<std::uint8_t> good = handmadefile();
  auto with = [&](std::size_t at, std::uint32_t value) {
    std::vector<std::uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return b;
  };
  struct Tcase {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } const cases[] = {
      {"empty", {}},
      {"count cut", {1, 0}},
      {"negative outline count", with(0, 0xFFFFFFFFu)},
      {"outline count beyond the bytes", with(0, 1000)},
      {"huge outline count", with(0, 0x7FFFFFFF)},
      {"negative polygon count", with(12, 0x80000000u)},
      {"polygon count beyond the bytes", with(12, 0x10000000)},
      {"point count beyond the bytes", with(24, 0x01000000)},
      {"negative point count", with(24, 0xFFFFFFF0u)},
      {"cut in a point", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
      {"trailing bytes", [&] { auto b = good; b.push_back(0); return b; }()},
  };
  for (const Tcase& c : cases) {
    std::vector<Toutline> outlines(1);
    std::string error;
    EXPECT_FALSE(decodeoutlines(c.bytes, outlines, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(outlines.size(), 1u) << c.what;
  }
}

TEST(OutlinePoints, CrossingCountsTellInsideFromOutside) {
  // A square of side 0.2 (tangent units) around each axis direction, and directions in and out of it.
  struct Tcase {
    T3dvector axis, u, w;  // centre and the two directions spanning the square
  } const frames[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
      {{0.6, 0.0, 0.8}, {0.8, 0, -0.6}, {0, 1, 0}},
  };
  struct Tpoint {
    double a, b;
    bool inside;
  } const points[] = {{0, 0, true},      {0.09, 0.09, true}, {-0.09, 0.05, true}, {0.11, 0, false},
                      {0, -0.11, false}, {0.5, 0.5, false},  {-0.3, 0, false}};
  for (const Tcase& f : frames) {
    Toutlinepolygon square;
    for (const auto& [a, b] : {std::pair{-0.1, -0.1}, std::pair{0.1, -0.1}, std::pair{0.1, 0.1}, std::pair{-0.1, 0.1}}) {
      const T3dvector d = f.axis + f.u * a + f.w * b;
      square.points.push_back(unitf(d.x, d.y, d.z));
    }
    for (const Tpoint& p : points) {
      const T3dvector d = f.axis + f.u * p.a + f.w * p.b;
      const int count = pointinpolygon(square, unitf(d.x, d.y, d.z));
      EXPECT_EQ(count != 0, p.inside) << f.axis.x << f.axis.y << f.axis.z << " " << p.a << " " << p.b;
      if (p.inside) {
        EXPECT_EQ(std::abs(count), 2);
      }
    }
  }
  // More than about 37 degrees from the first point: never inside, however large the polygon.
  Toutlinepolygon big;
  for (const auto& [a, b] : {std::pair{-5.0, -5.0}, std::pair{5.0, -5.0}, std::pair{5.0, 5.0}, std::pair{-5.0, 5.0}})
    big.points.push_back(unitf(a, b, 1));
  EXPECT_EQ(pointinpolygon(big, unitf(0, 0, 1)), 0);
  EXPECT_EQ(pointinpolygon(Toutlinepolygon{}, unitf(0, 0, 1)), 0);
}

class OutlineEditor : public charttest::ChartTest {
 protected:
  OutlineEditor() : ChartTest(200, 200) {}
  void SetUp() override {
    ChartTest::SetUp();
    resetoutlines();
    root = fs::temp_directory_path() / ("quilmar-outlines-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "prog" / "dati");
    fs::create_directories(root / "data");
    platform::setprogramfolder((root / "prog").string() + "/");
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    cdsearch = 0;
    chartview.field = 0.5;
    setchartgeometry();
    initprojection();
    aberrationvector = {0, 0, 0};
    outlinestate.loaded = true;  // no file: start empty
  }
  void TearDown() override {
    resetoutlines();
    platform::setprogramfolder("");
    cdsearch = 1;
    fs::remove_all(root);
    ChartTest::TearDown();
  }
  static void pointer(int x, int y) { mouseposition = {x, y}; }
  fs::path root;
};

TEST_F(OutlineEditor, BuildsPolygonsPointByPoint) {
  EXPECT_EQ(outlineeditorcommand(Tcommand::showdeepskyimages), Tcommand::none);  // no outline yet: nothing to add to
  EXPECT_EQ(outlinecount(), 0);
  outlineeditorcommand(Tcommand::keyt);                // the first new polygon makes an outline
  ASSERT_EQ(outlinecount(), 1);
  pointer(100, 100);
  outlineeditorcommand(Tcommand::showdeepskyimages);
  outlineeditorcommand(Tcommand::showdeepskyimages);                // the same point again is not added
  pointer(120, 100);
  outlineeditorcommand(Tcommand::showdeepskyimages);
  pointer(110, 80);
  outlineeditorcommand(Tcommand::showdeepskyimages);
  const Toutlinepolygon& p = outlinestate.outlines[0].polygons[0];
  ASSERT_EQ(p.points.size(), 3u);
  EXPECT_EQ(p.flags, (std::vector<std::uint8_t>{1, 1, 1}));
  EXPECT_NEAR(length(p.points[0]), 1.0, 1e-6);
  // The centre pixel is the view direction (+z of the identity camera).
  EXPECT_NEAR(p.points[0].z, 1.0, 1e-4);
  // Rotating moves the first point to the end.
  const T3fvector first = p.points[0];
  outlineeditorcommand(Tcommand::keym);
  EXPECT_EQ(p.points.back(), first);
  // A new polygon, one point, then deleting it: the polygon goes and the previous one is selected.
  outlineeditorcommand(Tcommand::keyt);
  EXPECT_EQ(outlinestate.currentpolygon, 1);
  outlineeditorcommand(Tcommand::showdeepskyimages);
  ASSERT_EQ(outlinestate.outlines[0].polygons.size(), 2u);
  outlineeditorcommand(Tcommand::keyshiftr);
  EXPECT_EQ(outlinestate.outlines[0].polygons.size(), 1u);
  EXPECT_EQ(outlinestate.currentpolygon, 0);
  // Every edit asks for a whole new frame.
  view_dirty = 0;
  outlineeditorcommand(Tcommand::keyshiftm);
  EXPECT_EQ(view_dirty, 1);
  // Other commands go on to the usual handler; Escape leaves the editor.
  EXPECT_EQ(outlineeditorcommand(tocommand(2000)), tocommand(2000));
  painterstate.outline_editor_mode = 1;
  outline_edit_used = 1;
  EXPECT_EQ(outlineeditorcommand(Tcommand::keyescape), Tcommand::none);
  EXPECT_EQ(painterstate.outline_editor_mode, 0);
  EXPECT_EQ(outline_edit_used, 0);
}

TEST_F(OutlineEditor, SavesIntoThePerUserFolderAndLoadsItBack) {
  outlineeditorcommand(Tcommand::keyshiftt);
  outlineeditorcommand(Tcommand::keyt);
  pointer(50, 60);
  outlineeditorcommand(Tcommand::showdeepskyimages);
  pointer(70, 60);
  outlineeditorcommand(Tcommand::showdeepskyimages);
  const std::vector<std::uint8_t> bytes = encodeoutlines(outlinestate.outlines);
  EXPECT_EQ(outlineeditorcommand(Tcommand::keyshiftc), Tcommand::none);
  const fs::path saved = root / "data" / "quilmar" / "dati" / "outline.dat";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_FALSE(fs::exists(root / "prog" / "dati" / "outline.dat"));
  std::ifstream in(saved, std::ios::binary);
  const std::vector<std::uint8_t> disc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(disc, bytes);
  outlinestate.outlines.clear();
  EXPECT_EQ(outlineeditorcommand(Tcommand::keyc), Tcommand::none);
  EXPECT_EQ(encodeoutlines(outlinestate.outlines), bytes);
  // A damaged file does not replace what is in memory.
  { std::ofstream(saved, std::ios::binary) << "\x05\x00\x00\x00"; }
  EXPECT_EQ(loadoutlines(), -2);
  EXPECT_EQ(encodeoutlines(outlinestate.outlines), bytes);
  EXPECT_NE(outlinestate.error.find("outline.dat"), std::string::npos);
}

TEST_F(OutlineEditor, PointTestOfAnOutline) {
  Toutline o;
  Toutlinepolygon a, b;
  for (const auto& [x, y] : {std::pair{-0.1, -0.1}, std::pair{0.0, -0.1}, std::pair{0.0, 0.1}, std::pair{-0.1, 0.1}}) a.points.push_back(unitf(x, y, 1));
  for (const auto& [x, y] : {std::pair{0.2, -0.1}, std::pair{0.3, -0.1}, std::pair{0.3, 0.1}, std::pair{0.2, 0.1}}) b.points.push_back(unitf(x, y, 1));
  o.polygons = {a, b};
  outlinestate.outlines = {o};
  EXPECT_EQ(pointinoutline(0, unitf(-0.05, 0, 1)), 1);
  EXPECT_EQ(pointinoutline(0, unitf(0.25, 0, 1)), 1);
  EXPECT_EQ(pointinoutline(0, unitf(0.1, 0, 1)), 0);
  EXPECT_EQ(pointinoutline(1, unitf(-0.05, 0, 1)), 0);
  EXPECT_EQ(pointinoutline(-1, unitf(-0.05, 0, 1)), 0);
}

}  // namespace
