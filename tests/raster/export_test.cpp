// Export sizes, the film writer and the quick TGA.
#include "raster/export.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/bytes.h"
#include "raster/framebuffer.h"
#include "raster_test_util.h"

namespace {

namespace fs = std::filesystem;

// ---- Export sizes ----------------------------------------------------------------------------------------------

struct Tsizecase {
  const char* what;
  const Tsizerule* rule;
  int value;
  std::vector<Tsizecorrection> want;
};

TEST(ExportSizes, CorrectionsInTheOrderTheyAreAsked) {
  const std::vector<Tsizecase> cases = {
      {"picture width in range", &imagewidthrule, 512, {}},
      {"picture width 10", &imagewidthrule, 10, {{ui::imagewidthminimum, 16}}},
      {"picture height 10000", &imageheightrule, 10000, {{ui::imageheightmaximum, 8192}}},
      {"picture width 8193", &imagewidthrule, 8193, {{ui::imagewidthmaximum, 8192}}},
      {"picture side 16 stands", &imageheightrule, 16, {}},
      {"film width 1001", &filmwidthrule, 1001, {{ui::filmwidthmultiple, 1000}}},
      {"film width 4100", &filmwidthrule, 4100, {{ui::filmwidthmaximum, 4096}}},
      {"film width 4098: the maximum is a multiple", &filmwidthrule, 4098, {{ui::filmwidthmaximum, 4096}}},
      {"film height 30", &filmheightrule, 30, {{ui::filmheightminimum, 32}}},
      {"film height 35", &filmheightrule, 35, {{ui::filmheightmultiple, 32}}},
      {"film height -5", &filmheightrule, -5, {{ui::filmheightminimum, 32}}},
      {"frame rate 0", &filmraterule, 0, {{ui::filmrateminimum, 1}}},
      {"frame rate 201", &filmraterule, 201, {{ui::filmratemaximum, 200}}},
      {"frame rate 7 (no multiple rule)", &filmraterule, 7, {}},
  };
  for (const Tsizecase& c : cases) {
    const auto got = sizecorrections(c.value, *c.rule);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].message.index, c.want[i].message.index) << c.what;
      EXPECT_EQ(got[i].value, c.want[i].value) << c.what;
    }
    EXPECT_EQ(correctedsize(c.value, *c.rule), c.want.empty() ? c.value : c.want.back().value) << c.what;
  }
}

TEST(ExportSizes, SpinArrowsStayWithinOneToTwoHundred) {
  EXPECT_EQ(spinframerate(25, 0), 26);
  EXPECT_EQ(spinframerate(25, 1), 24);
  EXPECT_EQ(spinframerate(200, 0), 200);
  EXPECT_EQ(spinframerate(1, 1), 1);
  // Whatever was typed, one step lands inside the range.
  EXPECT_EQ(spinframerate(5000, 1), 200);
  EXPECT_EQ(spinframerate(-40, 0), 1);
  EXPECT_EQ(spinframerate(25, 7), 25);
}

TEST(ExportSizes, CompressionPreferenceRoundTrip) {
  for (const Tavicompression c : {Tavicompression{Tavicodec::mjpeg, 75}, Tavicompression{Tavicodec::dib, 90}}) {
    const auto bytes = encodeaviopts(c);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "vids");
    const Tavicompression back = decodeaviopts(bytes.data(), bytes.size());
    EXPECT_EQ(back.codec, c.codec);
    EXPECT_EQ(back.quality, c.quality);
  }
  // The 44 zero bytes of a fresh preference: Motion-JPEG at quality 90.
  const std::vector<std::uint8_t> zeros(44, 0);
  const Tavicompression fresh = decodeaviopts(zeros.data(), zeros.size());
  EXPECT_EQ(fresh.codec, Tavicodec::mjpeg);
  EXPECT_EQ(fresh.quality, 90);
}

// ---- Film writer -----------------------------------------------------------------------------------------------

class FilmWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quilmar-film-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A bottom-up 32-bit frame of width x height, frame number k as a moving bar.
  static std::vector<std::uint8_t> frame(int width, int height, int k) {
    std::vector<std::uint8_t> bits(4 * static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = &bits[4 * (static_cast<std::size_t>(y) * width + x)];
        const bool bar = x / 8 == k % (width / 8);
        p[0] = static_cast<std::uint8_t>(bar ? 255 : 3 * y);
        p[1] = static_cast<std::uint8_t>(bar ? 255 : 2 * x);
        p[2] = static_cast<std::uint8_t>(bar ? 255 : 40);
      }
    return bits;
  }
  static Tbitmapinfoheader header(int width, int height) {
    Tbitmapinfoheader h;
    h.biWidth = width;
    h.biHeight = height;  // positive: bottom-up, as the export commands hand frames over
    h.biSizeImage = static_cast<std::uint32_t>(4 * width * height);
    return h;
  }
  std::string writefilm(const std::string& name, int frames, const Tavicompression& compression, int width = 64,
                        int height = 48, int fps = 25) {
    const std::string path = (dir / name).string();
    Taviwriter writer;
    const Tbitmapinfoheader h = header(width, height);
    EXPECT_EQ(createavi(writer, path, h, fps, compression), Tavifailure::none);
    for (int k = 0; k < frames; ++k) {
      const auto bits = frame(width, height, k);
      EXPECT_EQ(writeaviframe(writer, bits.data(), h), Tavifailure::none);
      EXPECT_EQ(writer.frames, k + 1);
    }
    EXPECT_EQ(closeavi(writer), Tavifailure::none);
    return path;
  }
  static std::vector<std::uint8_t> contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The flags of every entry of the legacy index (idx1).
  static std::vector<std::uint32_t> indexflags(const std::vector<std::uint8_t>& b) {
    std::vector<std::uint32_t> flags;
    for (std::size_t i = 12; i + 8 <= b.size();) {
      const std::string id(b.begin() + static_cast<std::ptrdiff_t>(i), b.begin() + static_cast<std::ptrdiff_t>(i) + 4);
      const std::uint32_t size = loadu32le(&b[i + 4]);
      if (id == "idx1") {
        for (std::size_t e = i + 8; e + 16 <= i + 8 + size && e + 16 <= b.size(); e += 16) flags.push_back(loadu32le(&b[e + 4]));
        break;
      }
      i += 8 + (id == "LIST" ? size : size + (size & 1));
    }
    return flags;
  }
  fs::path dir;
};

TEST_F(FilmWriter, HeadersCountTheFramesAndEveryFrameIsAKeyFrame) {
  for (const Tavicompression c : {Tavicompression{Tavicodec::mjpeg, 90}, Tavicompression{Tavicodec::dib, 90}}) {
    const std::string path = writefilm(c.codec == Tavicodec::mjpeg ? "m.avi" : "d.avi", 3, c);
    const auto b = contents(path);
    ASSERT_GT(b.size(), 200u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(loadu32le(&b[4]) + 8, b.size()) << "the RIFF size covers the file";
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "AVI ");
    // avih: microseconds per frame and total frames; strh: rate over scale and length.
    const std::string_view avihtag = "avih";
    const auto avih = std::search(b.begin(), b.end(), avihtag.begin(), avihtag.end()) - b.begin() + 8;
    EXPECT_EQ(loadu32le(&b[avih]), 40000u);
    EXPECT_EQ(loadu32le(&b[avih + 16]), 3u);
    EXPECT_EQ(loadu32le(&b[avih + 32]), 64u);
    EXPECT_EQ(loadu32le(&b[avih + 36]), 48u);
    const std::string_view strhtag = "strh";
    const auto strh = std::search(b.begin(), b.end(), strhtag.begin(), strhtag.end()) - b.begin() + 8;
    EXPECT_EQ(std::string(b.begin() + strh, b.begin() + strh + 4), "vids");
    EXPECT_EQ(std::string(b.begin() + strh + 4, b.begin() + strh + 8), c.codec == Tavicodec::mjpeg ? "MJPG" : "DIB ");
    EXPECT_EQ(loadu32le(&b[strh + 20]), 1u);
    EXPECT_EQ(loadu32le(&b[strh + 24]), 25u);
    EXPECT_EQ(loadu32le(&b[strh + 32]), 3u);
    const auto flags = indexflags(b);
    ASSERT_EQ(flags.size(), 3u);
    for (std::uint32_t f : flags) EXPECT_EQ(f & 0x10u, 0x10u) << "AVIIF_KEYFRAME";
    EXPECT_FALSE(fs::exists(path + ".tmp"));
  }
}

TEST_F(FilmWriter, FailuresLeaveNoFileAndKeepAnOldOne) {
  const Tbitmapinfoheader h = header(64, 48);
  const auto bits = frame(64, 48, 0);
  {
    // A folder that does not exist.
    Taviwriter writer;
    EXPECT_NE(createavi(writer, (dir / "no" / "x.avi").string(), h, 25, {}), Tavifailure::none);
    EXPECT_NE(writeaviframe(writer, bits.data(), h), Tavifailure::none);
    EXPECT_EQ(writer.frames, 0);
    EXPECT_EQ(closeavi(writer), Tavifailure::none);
  }
  {
    // Sizes and rates out of range.
    Taviwriter writer;
    EXPECT_EQ(createavi(writer, (dir / "big.avi").string(), header(4100, 48), 25, {}), Tavifailure::badformat);
    EXPECT_EQ(createavi(writer, (dir / "fast.avi").string(), h, 201, {}), Tavifailure::badformat);
    EXPECT_EQ(createavi(writer, (dir / "still.avi").string(), h, 0, {}), Tavifailure::badformat);
  }
  // An old film of that name stays as it was when the new one is abandoned or gets a wrong frame.
  const fs::path old = dir / "old.avi";
  { std::ofstream(old) << "old film"; }
  {
    Taviwriter writer;
    ASSERT_EQ(createavi(writer, old.string(), h, 25, {}), Tavifailure::none);
    ASSERT_EQ(writeaviframe(writer, bits.data(), h), Tavifailure::none);
    // A frame of another size is refused and does not count.
    const auto small = frame(32, 48, 1);
    EXPECT_EQ(writeaviframe(writer, small.data(), header(32, 48)), Tavifailure::cannotwrite);
    EXPECT_EQ(writer.frames, 1);
    // The writer goes out of scope unclosed: its unfinished file goes with it.
  }
  EXPECT_EQ(contents(old.string()).size(), 8u);
  EXPECT_FALSE(fs::exists(old.string() + ".tmp"));
  {
    // No frame at all: nothing is left.
    Taviwriter writer;
    ASSERT_EQ(createavi(writer, (dir / "empty.avi").string(), h, 25, {}), Tavifailure::none);
    EXPECT_EQ(closeavi(writer), Tavifailure::none);
    EXPECT_FALSE(fs::exists(dir / "empty.avi"));
    EXPECT_EQ(closeavi(writer), Tavifailure::none) << "closing twice is harmless";
  }
  std::size_t left = 0;
  for (const auto& e : fs::directory_iterator(dir)) left += e.path().filename() != "old.avi";
  EXPECT_EQ(left, 0u);
}

// Writes 3-frame films (Motion-JPEG and uncompressed) for tests/raster/check_films.py, which reads them back
// with ffprobe and ffmpeg. Runs only when that script sets QUILMAR_READBACK_DIR.
// Each failure is told by the window's text for it; a success and a refusal already told have none.
TEST(FilmFailures, EachIsToldByItsText) {
  const struct {
    Tavifailure failure;
    const char* text;
  } cases[] = {
      {Tavifailure::none, ""},
      {Tavifailure::badformat, "Impossibile creare il file"},
      {Tavifailure::outofmemory, "Memoria insufficiente"},
      {Tavifailure::cannotopen, "Impossibile aprire il file"},
      {Tavifailure::cannotwrite, "Impossibile scrivere i dati nello stream"},
      {Tavifailure::cannotfinish, "Impossibile creare il file AVI"},
      {Tavifailure::told, ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(uistring(avifailuretext(c.failure)), c.text) << c.text;
}

TEST_F(FilmWriter, ForIndependentReader) {
  const char* out = std::getenv("QUILMAR_READBACK_DIR");
  if (!out) GTEST_SKIP() << "run by tests/raster/check_films.py";
  dir = out;
  writefilm("mjpeg.avi", 3, {Tavicodec::mjpeg, 90}, 160, 120, 25);
  writefilm("dib.avi", 3, {Tavicodec::dib, 90}, 160, 120, 25);
  dir = fs::temp_directory_path() / ("quilmar-film-" + std::to_string(::getpid()));
}

// ---- Quick TGA ---------------------------------------------------------------------------------------------------

using QuickTga = rastertest::Framebuffer;

TEST_F(QuickTga, WritesWhatTheWindowShowsTopRowFirst) {
  usebuffer(12, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) *raster::pixelat(x, y) = static_cast<std::uint32_t>((x * 20) << 16 | (y * 25) << 8 | 7);
  const fs::path dir = fs::temp_directory_path() / ("quilmar-tga-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "view.tga").string();
  // The window shows 10 x 7 of the buffer (the two spare columns and rows stay out).
  ASSERT_EQ(writerendertga(path, 10, 7), 0);
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(b.size(), 18u + 10 * 7 * 3);
  EXPECT_EQ(b[2], 2);                   // uncompressed true colour
  EXPECT_EQ(loadu16le(&b[12]), 10);     // width
  EXPECT_EQ(loadu16le(&b[14]), 7);      // height
  EXPECT_EQ(b[16], 24);                 // bits per pixel
  EXPECT_EQ(b[17] & 0x20, 0x20);        // first row at the top
  // Pixel (3, 2): blue 7, green 50, red 60.
  const std::size_t at = 18 + 3 * (2 * 10 + 3);
  EXPECT_EQ(b[at], 7);
  EXPECT_EQ(b[at + 1], 50);
  EXPECT_EQ(b[at + 2], 60);
  EXPECT_EQ(backbuffer.width, 12) << "the buffer keeps its size";
  // A file that cannot be written is reported and leaves nothing.
  EXPECT_EQ(writerendertga((dir / "no" / "x.tga").string(), 10, 7), -1);
  EXPECT_FALSE(fs::exists(dir / "no"));
  fs::remove_all(dir);
}

}  // namespace
