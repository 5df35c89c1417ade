// The horizon editor's line and horizon files: the editing table, the drawn polyline, the ".ori" codec (an
// empty line is a 13-byte file; a bad tag, a bad count and a short file change nothing), the preview formula
// and the user horizon of situation files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "annotations/horizonfile.h"
#include "core/base/bytes.h"

namespace {

using Points = std::vector<Thorizonpoint>;

bool same(const Points& a, const Points& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].azimuth != b[i].azimuth || a[i].zenith != b[i].zenith) return false;
  return true;
}

TEST(HorizonLine, LeftClicksInsertSortedOrMoveThePointOfTheSameAzimuth) {
  struct Step {
    int x, y;
    Points after;
  };
  const Step steps[] = {
      {1800, 800, {{1800, 800}}},
      {900, 850, {{900, 850}, {1800, 800}}},
      {3000, 700, {{900, 850}, {1800, 800}, {3000, 700}}},
      {1800, 600, {{900, 850}, {1800, 600}, {3000, 700}}},  // same x: moved vertically
      {0, 900, {{0, 900}, {900, 850}, {1800, 600}, {3000, 700}}},
  };
  Points line;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.x);
    horizonclick(line, s.x, s.y);
    EXPECT_TRUE(same(line, s.after));
  }
}

TEST(HorizonLine, RightClickDeletesTheNearestPointWithinThreePixels) {
  // A panel of 360 x 180 pixels: ten logical units a pixel.
  const Points start{{1000, 900}, {1040, 900}, {2000, 500}};
  struct Case {
    int px, py;
    bool deleted;
    int left;  // azimuth of the deleted point
  };
  const Case cases[] = {
      {100, 90, true, 1000},  // on the first point
      {103, 90, true, 1040},  // 3 px from the first, 1 px from the second: the nearer goes
      {102, 90, true, 1000},  // 2 px from both: the first of equally near
      {200, 53, true, 2000},  // exactly 3 px away
      {200, 54, false, 0},    // 4 px away
      {300, 10, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.px * 1000 + c.py);
    Points line = start;
    EXPECT_EQ(horizondelete(line, c.px, c.py, 360, 180), c.deleted);
    EXPECT_EQ(line.size(), c.deleted ? 2u : 3u);
    if (c.deleted) {
      for (const Thorizonpoint& p : line) EXPECT_NE(p.azimuth, c.left);
    }
  }
  Points empty;
  EXPECT_FALSE(horizondelete(empty, 0, 0, 360, 180));
}

TEST(HorizonLine, PanelMappingAndPolyline) {
  EXPECT_EQ(horizonpanelx(512, 1024), 1800);
  EXPECT_EQ(horizonpanely(256, 512), 900);
  EXPECT_EQ(horizonpanelx(1023, 1024), 3596);
  EXPECT_TRUE(same(horizonpolyline({}), {{0, 900}, {3600, 900}}));
  EXPECT_TRUE(same(horizonpolyline({{1234, 700}}), {{0, 700}, {3600, 700}}));
  EXPECT_TRUE(same(horizonpolyline({{100, 800}, {2000, 600}, {3500, 850}}),
                   {{-100, 850}, {100, 800}, {2000, 600}, {3500, 850}, {3700, 800}}));
}

TEST(HorizonFile, EmptyLineIsThirteenBytes) {
  const std::vector<std::uint8_t> bytes = encodehorizonfile({});
  ASSERT_EQ(bytes.size(), 13u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 9), "ORIZZONTE");
  EXPECT_EQ(loadi32le(bytes.data() + 9), 0);
  Points read{{5, 5}};
  EXPECT_EQ(decodehorizonfile(bytes.data(), bytes.size(), read), Thorizonfileerror::none);
  EXPECT_TRUE(read.empty());
}

TEST(HorizonFile, RoundTripSortsAndDropsRepeatedAzimuths) {
  const Points line{{100, 800}, {2000, 600}, {3500, 850}};
  std::vector<std::uint8_t> bytes = encodehorizonfile(line);
  ASSERT_EQ(bytes.size(), 13u + 24u);
  EXPECT_EQ(loadi32le(bytes.data() + 13 + 8), 2000);
  Points read;
  ASSERT_EQ(decodehorizonfile(bytes.data(), bytes.size(), read), Thorizonfileerror::none);
  EXPECT_TRUE(same(read, line));
  // A file written elsewhere, unsorted with a repeated x: sorted, the first of each x kept.
  bytes = encodehorizonfile({{3000, 1}, {200, 2}, {3000, 3}, {100, 4}});
  ASSERT_EQ(decodehorizonfile(bytes.data(), bytes.size(), read), Thorizonfileerror::none);
  EXPECT_TRUE(same(read, {{100, 4}, {200, 2}, {3000, 1}}));
}

// Points as a damaged file may hold them, near the ends of the int range: brought into the panel as the chart's
// profile takes them (the azimuth modulo the turn, the zenith distance between the zenith and the nadir), so
// the editor's line and everything computed from the points stay within range.
TEST(HorizonFile, PointsOutsideThePanelAreBroughtIntoIt) {
  const std::vector<std::uint8_t> bytes =
      encodehorizonfile({{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {-1, 900}, {3600 * 1000 + 20, -5}});
  Points read;
  ASSERT_EQ(decodehorizonfile(bytes.data(), bytes.size(), read), Thorizonfileerror::none);
  // INT32_MAX % 3600 = 847; INT32_MIN % 3600 = -848, a turn on 2752.
  EXPECT_TRUE(same(read, {{20, 0}, {847, 1800}, {2752, 0}, {3599, 900}}));
  const Points line = horizonpolyline(read);
  EXPECT_TRUE(same(line, {{-1, 900}, {20, 0}, {847, 1800}, {2752, 0}, {3599, 900}, {3620, 0}}));
  // Points of a situation file come the same way.
  std::vector<std::uint8_t> block;
  for (std::int32_t v : {INT32_MAX, INT32_MAX, 3700, 100}) appendi32le(block, v);
  loadhorizonpoints(2, block);
  EXPECT_TRUE(same(horizonpoints, {{100, 100}, {847, 1800}}));
  loadhorizonpoints(0, {});
}

TEST(HorizonFile, BadFilesChangeNothing) {
  const Points kept{{10, 20}};
  const std::vector<std::uint8_t> good = encodehorizonfile({{100, 800}, {2000, 600}});
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    Thorizonfileerror error;
  };
  std::vector<std::uint8_t> badtag = good;
  badtag[0] = 'o';
  std::vector<std::uint8_t> negative = good;
  storei32le(negative.data() + 9, -1);
  std::vector<std::uint8_t> huge = good;
  storei32le(huge.data() + 9, 0x7FFFFFFF);
  const Case cases[] = {
      {"bad tag", badtag, Thorizonfileerror::nottag},
      {"short tag", std::vector<std::uint8_t>(good.begin(), good.begin() + 5), Thorizonfileerror::nottag},
      {"no count", std::vector<std::uint8_t>(good.begin(), good.begin() + 11), Thorizonfileerror::damaged},
      {"short points", std::vector<std::uint8_t>(good.begin(), good.end() - 1), Thorizonfileerror::damaged},
      {"negative count", negative, Thorizonfileerror::damaged},
      {"huge count", huge, Thorizonfileerror::damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Points read = kept;
    EXPECT_EQ(decodehorizonfile(c.bytes.data(), c.bytes.size(), read), c.error);
    EXPECT_TRUE(same(read, kept));
  }
}

TEST(HorizonFile, WrittenAndReadThroughTheDisc) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quilmar-ori-test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "linea.ori").string();
  const Points line{{0, 900}, {1800, 700}};
  ASSERT_EQ(writehorizonfile(path, line), Thorizonfileerror::none);
  EXPECT_EQ(std::filesystem::file_size(path), 13u + 16u);
  Points read;
  EXPECT_EQ(readhorizonfile(path, read), Thorizonfileerror::none);
  EXPECT_TRUE(same(read, line));
  EXPECT_EQ(readhorizonfile((dir / "nessuno.ori").string(), read), Thorizonfileerror::cannotopen);
  EXPECT_EQ(writehorizonfile((dir / "no" / "x.ori").string(), line), Thorizonfileerror::cannotwrite);
  // A name refused for what stands under it: the user is told why there (the editor adds nothing).
  std::filesystem::remove(dir / "fifo.ori");
  ASSERT_EQ(::mkfifo((dir / "fifo.ori").c_str(), 0600), 0);
  EXPECT_EQ(writehorizonfile((dir / "fifo.ori").string(), line), Thorizonfileerror::refused);
  std::filesystem::remove_all(dir);
}

TEST(HorizonPreview, PixelFormulaAndSampling) {
  // From the formula by hand. Alpha 0 (c = 255): each channel x 255 >> 8.
  EXPECT_EQ(horizonpreviewpixel(0x00102030u), 0x000F1F2Fu);
  // Alpha 255 (c = 0): red 0, green 64 x 255 >> 8 = 63, blue 128 x 255 >> 8 = 127.
  EXPECT_EQ(horizonpreviewpixel(0xFF102030u), 0xFF003F7Fu);
  // Alpha 128 (c = 127) over white: red 255 x 127 >> 8 = 126, green (8192 + 32385) >> 8 = 158,
  // blue (16384 + 32385) >> 8 = 190.
  EXPECT_EQ(horizonpreviewpixel(0x80FFFFFFu), 0x807E9EBEu);
  // A 4 x 2 texture: preview pixel (j, i) from texel (j x 4 / 1024, i x 2 / 512).
  const std::uint32_t texels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<std::uint32_t> preview = buildhorizonpreview(texels, 4, 2, 4);
  ASSERT_EQ(preview.size(), 1024u * 512u);
  EXPECT_EQ(preview[0], horizonpreviewpixel(1));
  EXPECT_EQ(preview[255], horizonpreviewpixel(1));
  EXPECT_EQ(preview[256], horizonpreviewpixel(2));
  EXPECT_EQ(preview[1023], horizonpreviewpixel(4));
  EXPECT_EQ(preview[256 * 1024 + 768], horizonpreviewpixel(8));
  EXPECT_TRUE(buildhorizonpreview(nullptr, 4, 2, 4).empty());
}

TEST(HorizonSituation, PointsReachTheChartAndComeBack) {
  std::vector<std::uint8_t> bytes;
  for (std::int32_t v : {100, 800, 2000, 600}) appendi32le(bytes, v);
  loadhorizonpoints(2, bytes);
  EXPECT_TRUE(same(horizonpoints, {{100, 800}, {2000, 600}}));
  EXPECT_EQ(horizonpointbytes(), bytes);
  loadhorizonpoints(5, bytes);  // a count beyond the bytes reads what is there
  EXPECT_EQ(horizonpoints.size(), 2u);
  loadhorizonpoints(0, {});
  EXPECT_TRUE(horizonpoints.empty());
}

}  // namespace
