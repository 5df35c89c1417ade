#include "raster/imagefiles.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "raster/texture.h"
#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using coretest::readbytes;
using coretest::writebytes;
unsigned le16(const Bytes& b, std::size_t at) { return loadu16le(b.data() + at); }
std::uint32_t le32(const Bytes& b, std::size_t at) { return loadu32le(b.data() + at); }

// The test pattern: a smooth gradient with a few sharp marks, 0xRRGGBB.
std::uint32_t pattern(int x, int y) {
  const std::uint32_t r = static_cast<std::uint32_t>(40 + 3 * x) & 255, g = static_cast<std::uint32_t>(20 + 4 * y) & 255;
  const std::uint32_t b = static_cast<std::uint32_t>(200 - x - y) & 255;
  return (r << 16) | (g << 8) | b;
}
void fillpattern(int w, int h) {
  ASSERT_EQ(setbackbuffersize(w, h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) putpixel(x, y, pattern(x, y) | 0xAB000000u);
}

// Writes a PNG with libpng's own writer: rows of `channels` samples of `depth` bits, already packed.
void writepngfile(const fs::path& path, int w, int h, int colourtype, int depth, const std::vector<Bytes>& rows,
                  const Bytes& palette = {}, const Bytes& trns = {}) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, colourtype,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty())
    png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(palette.data()), static_cast<int>(palette.size() / 3));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
  png_write_info(png, info);
  for (const Bytes& r : rows) png_write_row(png, r.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// A grey JPEG written with libjpeg directly.
void writegreyjpeg(const fs::path& path, int w, int h) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  Bytes row(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(10 * x + 60 * y);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

class ImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = coretest::freshfolder("images");
    cdsearch = 0;
  }
  void TearDown() override {
    freebackbuffer();
    cdsearch = 1;
    fs::remove_all(root);
  }
  std::string path(const char* name) { return (root / name).string(); }
  // readpng of a file; the pixel array is kept in `pixels`.
  int readpngfile(const char* name, bool pow2) {
    pixels.reset();
    return readpng(std::fopen(path(name).c_str(), "rb"), pixels, &width, &height, pow2);
  }
  std::uint32_t png(int x, int y, int pitch) const {
    std::uint32_t v;
    std::memcpy(&v, pixels.get() + 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) + static_cast<std::size_t>(x)), 4);
    return v;
  }
  fs::path root;
  Tcbuffer<std::uint8_t[]> pixels;
  int width = 0, height = 0;
};

TEST_F(ImageFiles, GreyJpegIsAnEightBitDibWithAGreyPalette) {
  writegreyjpeg(root / "grey.jpg", 3, 2);
  Tdib dib;
  ASSERT_EQ(loadjpegfile(path("grey.jpg").c_str(), dib), 0);
  EXPECT_EQ(dib.header.biBitCount, 8);
  EXPECT_EQ(dib.header.biWidth, 3);
  EXPECT_EQ(dib.header.biHeight, -2);
  EXPECT_EQ(dib.header.biSizeImage, 8u);  // row stride 4
  EXPECT_EQ(dib.header.biXPelsPerMeter, 1);
  ASSERT_EQ(dib.palette.size(), 1024u);
  EXPECT_EQ(dib.palette[4 * 77], 77);
  EXPECT_EQ(dib.palette[4 * 77 + 3], 0);
  ASSERT_EQ(dib.bits.size(), 8u);
  EXPECT_NEAR(dib.bits[4 + 2], 80, 6);  // (2, 1): 10 * 2 + 60
}

TEST_F(ImageFiles, ColourJpegIsBlueGreenRedWithAlignedRows) {
  ASSERT_EQ(setbackbuffersize(3, 2), 0);
  clearframebuffer(0x0000FF);  // pure blue
  ASSERT_EQ(savejpeg(path("blue.jpg").c_str()), 0);
  Tdib dib;
  ASSERT_EQ(loadjpegfile(path("blue.jpg").c_str(), dib), 0);
  EXPECT_EQ(dib.header.biBitCount, 24);
  EXPECT_EQ(dib.header.biSizeImage, 24u);  // row stride 12
  EXPECT_TRUE(dib.palette.empty());
  EXPECT_GT(dib.bits[0], 230);  // blue first
  EXPECT_LT(dib.bits[2], 25);
}

TEST_F(ImageFiles, BadJpegsAreErrorsNotTheEndOfTheProcess) {
  fillpattern(160, 120);
  ASSERT_EQ(savejpeg(path("good.jpg").c_str()), 0);
  const Bytes good = readbytes(root / "good.jpg");
  const std::vector<std::pair<const char*, Bytes>> bad = {
      {"empty", {}},
      {"not a jpeg", Bytes(100, 0x41)},
      {"header only", Bytes(good.begin(), good.begin() + 20)},
      {"png signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}},
  };
  for (const auto& [name, bytes] : bad) {
    writebytes(root / "bad.jpg", bytes);
    Tdib dib;
    EXPECT_EQ(loadjpegfile(path("bad.jpg").c_str(), dib), -1) << name;
    EXPECT_TRUE(dib.bits.empty()) << name;
  }
  // A file cut in its scan data still decodes (the missing part grey), as libjpeg does.
  writebytes(root / "cut.jpg", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() * 3 / 4)));
  Tdib cut;
  EXPECT_EQ(loadjpegfile(path("cut.jpg").c_str(), cut), 0);
  EXPECT_EQ(cut.header.biWidth, 160);
  Tdib none;
  EXPECT_EQ(loadjpegfile(path("missing.jpg").c_str(), none), -1);
  EXPECT_EQ(loadjpegdata("dati\\no such picture.jpg", none), -1);
}

TEST_F(ImageFiles, JpegRoundTripWithinTheStatedError) {
  fillpattern(64, 48);
  const auto before = std::vector<std::uint8_t>(rasterstate.bits, rasterstate.bits + rasterstate.size);
  ASSERT_EQ(savejpeg(path("round.jpg").c_str()), 0);
  // The frame buffer is left as it was.
  EXPECT_EQ(std::vector<std::uint8_t>(rasterstate.bits, rasterstate.bits + rasterstate.size), before);
  Tdib dib;
  ASSERT_EQ(loadjpegfile(path("round.jpg").c_str(), dib), 0);
  ASSERT_EQ(dib.header.biWidth, 64);
  double sum = 0;
  int worst = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 3; ++c) {
        const int want = static_cast<int>((pattern(x, y) >> (8 * c)) & 255);
        const int got = dib.bits[static_cast<std::size_t>(y * 192 + 3 * x + c)];
        sum += std::abs(got - want);
        worst = std::max(worst, std::abs(got - want));
      }
  // Quality 80 on a smooth gradient: mean error below 2 levels, no sample off by more than 16.
  EXPECT_LT(sum / (64 * 48 * 3), 2.0);
  EXPECT_LE(worst, 16);
}

TEST_F(ImageFiles, PngRoundTripIsExact) {
  fillpattern(37, 23);
  ASSERT_EQ(savepng(path("round.png").c_str()), 0);
  ASSERT_EQ(readpngfile("round.png", false), 0);
  ASSERT_EQ(width, 37);
  ASSERT_EQ(height, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(png(x, y, 37), pattern(x, y)) << x << "," << y;  // alpha byte 0
  const Bytes file = readbytes(root / "round.png");
  EXPECT_EQ(file[25], 2);  // colour type RGB
  EXPECT_EQ(file[24], 8);  // 8 bits
}

TEST_F(ImageFiles, PngPowerOfTwoPitchRepeatsTheFirstPixelAndTheLastRow) {
  fillpattern(100, 50);
  ASSERT_EQ(savepng(path("wide.png").c_str()), 0);
  ASSERT_EQ(readpngfile("wide.png", true), 0);
  EXPECT_EQ(width, 100);
  for (int y = 0; y < 50; ++y)
    for (int x = 100; x < 128; ++x) ASSERT_EQ(png(x, y, 128), png(0, y, 128)) << x << "," << y;
  for (int x = 0; x < 128; ++x) EXPECT_EQ(png(x, 50, 128), png(x, 49, 128)) << x;
  EXPECT_EQ(png(99, 49, 128), pattern(99, 49));
}

TEST_F(ImageFiles, PngTransformations) {
  // A palette image with a transparent index: that colour gets a fourth byte of 255.
  writepngfile(root / "pal.png", 3, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 2}}, {10, 20, 30, 40, 50, 60, 70, 80, 90},
               {255, 0});
  ASSERT_EQ(readpngfile("pal.png", false), 0);
  EXPECT_EQ(png(0, 0, 3), 0x000A141Eu);  // opaque: 0
  EXPECT_EQ(png(1, 0, 3), 0xFF28323Cu);  // transparent index 1
  EXPECT_EQ(png(2, 0, 3), 0x0046505Au);  // beyond the tRNS entries: opaque
  // 16-bit RGB: the high bytes kept; no alpha: fourth byte 0.
  writepngfile(root / "deep.png", 2, 1, PNG_COLOR_TYPE_RGB, 16, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0, 0, 0x80, 1}});
  ASSERT_EQ(readpngfile("deep.png", false), 0);
  EXPECT_EQ(png(0, 0, 2), 0x0012569Au);
  EXPECT_EQ(png(1, 0, 2), 0x00FF0080u);
  // 2-bit grey: expanded to 8 bits and to RGB.
  writepngfile(root / "grey2.png", 4, 1, PNG_COLOR_TYPE_GRAY, 2, {{0x1B}});  // 0, 1, 2, 3
  ASSERT_EQ(readpngfile("grey2.png", false), 0);
  EXPECT_EQ(png(0, 0, 4), 0x00000000u);
  EXPECT_EQ(png(1, 0, 4), 0x00555555u);
  EXPECT_EQ(png(3, 0, 4), 0x00FFFFFFu);
  // Grey with alpha: alpha inverted.
  writepngfile(root / "ga.png", 2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{100, 255, 7, 0}});
  ASSERT_EQ(readpngfile("ga.png", false), 0);
  EXPECT_EQ(png(0, 0, 2), 0x00646464u);
  EXPECT_EQ(png(1, 0, 2), 0xFF070707u);
  // RGBA: blue, green, red, inverted alpha.
  writepngfile(root / "rgba.png", 1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {{1, 2, 3, 64}});
  ASSERT_EQ(readpngfile("rgba.png", false), 0);
  EXPECT_EQ(png(0, 0, 1), 0xBF010203u);
}

TEST_F(ImageFiles, BadPngsFailAndLeaveNothingAllocated) {
  fillpattern(20, 10);
  ASSERT_EQ(savepng(path("good.png").c_str()), 0);
  const Bytes good = readbytes(root / "good.png");
  Bytes corrupt = good;
  corrupt[40] ^= 0xFF;  // inside the image data: the CRC fails
  Bytes big = good;     // width 1 << 30 in the header (with its CRC left wrong: rejected either way)
  big[16] = 0x40;
  for (const Bytes& b : {Bytes{}, Bytes(good.begin(), good.begin() + 8), Bytes(good.begin(), good.begin() + 60),
                         corrupt, big, Bytes(50, 0x89)}) {
    writebytes(root / "bad.png", b);
    EXPECT_EQ(readpngfile("bad.png", false), 1);
    EXPECT_EQ(pixels, nullptr);
  }
  EXPECT_EQ(loadpngfile(path("missing.png").c_str(), pixels, &width, &height), 1);
  EXPECT_EQ(readpng(nullptr, pixels, &width, &height, false), 1);
}

// A PNG chunk: its length (`declared`, or the data's), type, data and CRC.
Bytes pngchunk(const char (&type)[5], const Bytes& data, std::uint32_t declared) {
  Bytes chunk{static_cast<std::uint8_t>(declared >> 24), static_cast<std::uint8_t>(declared >> 16),
              static_cast<std::uint8_t>(declared >> 8), static_cast<std::uint8_t>(declared)};
  for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(type[i]));
  chunk.insert(chunk.end(), data.begin(), data.end());
  const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  for (int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
  return chunk;
}
Bytes pngchunk(const char (&type)[5], const Bytes& data) {
  return pngchunk(type, data, static_cast<std::uint32_t>(data.size()));
}

// readpng of `path` in a child process: its result, and the most memory the child held above its size at its
// start, in kB.
struct Tpngpeak {
  long result = -1, growthkb = -1;
};
long statuskb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  return -1;
}
Tpngpeak readpnginachild(const std::string& path) {
  int pipefds[2];
  Tpngpeak peak;
  if (::pipe(pipefds) != 0) return peak;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipefds[0]);
    const long before = statuskb("VmRSS:");
    Tcbuffer<std::uint8_t[]> pixels;
    int width = 0, height = 0;
    const long report[2] = {readpng(std::fopen(path.c_str(), "rb"), pixels, &width, &height, false),
                            statuskb("VmHWM:") - before};
    const bool sent = ::write(pipefds[1], report, sizeof report) == static_cast<ssize_t>(sizeof report);
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipefds[1]);
  long report[2] = {-1, -1};
  if (child > 0 && ::read(pipefds[0], report, sizeof report) == static_cast<ssize_t>(sizeof report)) {
    peak.result = report[0];
    peak.growthkb = report[1];
  }
  ::close(pipefds[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return peak;
}

TEST_F(ImageFiles, PngChunksThatMakeNoPictureAreSkippedUnread) {
  writepngfile(root / "pal.png", 3, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 2}}, {10, 20, 30, 40, 50, 60, 70, 80, 90},
               {255, 0});
  const Bytes plain = readbytes(root / "pal.png");
  const auto idat = std::search(plain.begin(), plain.end(), std::begin("IDAT"), std::end("IDAT") - 1) - 4;
  ASSERT_LT(idat, plain.end());
  // Before the image data: text, gamma, scale and a private chunk, each whole and well formed. The picture is
  // the one without them, its transparent index still transparent.
  Bytes extra = plain;
  Bytes chunks;
  for (const Bytes& c : {pngchunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 'c', 'i', 'e', 'l', 'o'}),
                         pngchunk("gAMA", {0, 0, 0xB1, 0x8F}), pngchunk("sCAL", {1, '1', 0, '1'}),
                         pngchunk("prIv", Bytes(300, 7))})
    chunks.insert(chunks.end(), c.begin(), c.end());
  extra.insert(extra.begin() + (idat - plain.begin()), chunks.begin(), chunks.end());
  writebytes(root / "extra.png", extra);
  ASSERT_EQ(readpngfile("extra.png", false), 0);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(png(0, 0, 3), 0x000A141Eu);
  EXPECT_EQ(png(1, 0, 3), 0xFF28323Cu);
  EXPECT_EQ(png(2, 0, 3), 0x0046505Au);
  // A file of a few hundred bytes whose scale or text chunk declares 300 MB and ends: refused, without the
  // reader ever holding the declared length in memory.
  for (const char* type : {"sCAL", "tEXt", "iCCP"}) {
    SCOPED_TRACE(type);
    Bytes damaged(plain.begin(), idat);
    const Bytes chunk = pngchunk({type[0], type[1], type[2], type[3], 0}, Bytes(64, '1'), 300u << 20);
    damaged.insert(damaged.end(), chunk.begin(), chunk.end());
    writebytes(root / "damaged.png", damaged);
    const Tpngpeak peak = readpnginachild(path("damaged.png"));
    EXPECT_EQ(peak.result, 1);
    EXPECT_GE(peak.growthkb, 0);
    EXPECT_LT(peak.growthkb, 32 * 1024);
  }
}

TEST_F(ImageFiles, BmpOfATenByTwoBuffer) {
  ASSERT_EQ(setbackbuffersize(10, 2), 0);
  for (int x = 0; x < 10; ++x) {
    putpixel(x, 0, 0x112233);
    putpixel(x, 1, 0xAABBCC);
  }
  backbufferheader.biHeight = 2;  // as the export does
  ASSERT_EQ(savebmp(path("a.bmp").c_str()), 0);
  const Bytes b = readbytes(root / "a.bmp");
  ASSERT_EQ(b.size(), 54u + 64u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le32(b, 2), 118u);
  EXPECT_EQ(le32(b, 10), 54u);
  EXPECT_EQ(le32(b, 14), 40u);
  EXPECT_EQ(le32(b, 18), 10u);
  EXPECT_EQ(le32(b, 22), 2u);
  EXPECT_EQ(le16(b, 26), 1u);
  EXPECT_EQ(le16(b, 28), 24u);
  EXPECT_EQ(le32(b, 34), 64u);
  // Bottom row first: blue, green, red, then two padding bytes.
  EXPECT_EQ(b[54], 0xCC);
  EXPECT_EQ(b[55], 0xBB);
  EXPECT_EQ(b[56], 0xAA);
  EXPECT_EQ(b[84], 0);
  EXPECT_EQ(b[85], 0);
  EXPECT_EQ(b[86], 0x33);
  EXPECT_EQ(b[88], 0x11);
  // A negative header height is written as its absolute value.
  backbufferheader.biHeight = -2;
  ASSERT_EQ(savebmp(path("b.bmp").c_str()), 0);
  EXPECT_EQ(readbytes(root / "b.bmp"), b);
}

TEST_F(ImageFiles, BmpAndTgaRoundTripThroughIndependentParsers) {
  fillpattern(13, 7);
  ASSERT_EQ(savebmp(path("p.bmp").c_str()), 0);
  ASSERT_EQ(savetga(path("p.tga").c_str()), 0);
  const Bytes bmp = readbytes(root / "p.bmp"), tga = readbytes(root / "p.tga");
  const std::size_t rowsize = (3 * 13 + 3) & ~3u;
  ASSERT_EQ(bmp.size(), 54 + rowsize * 7);
  ASSERT_EQ(tga.size(), 18u + 13 * 7 * 3);
  EXPECT_EQ(tga[2], 2);
  EXPECT_EQ(le16(tga, 12), 13u);
  EXPECT_EQ(le16(tga, 14), 7u);
  EXPECT_EQ(tga[16], 24);
  EXPECT_EQ(tga[17], 0x20);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) {
      const std::uint32_t want = pattern(x, y);
      const std::size_t b = 54 + rowsize * static_cast<std::size_t>(6 - y) + 3 * static_cast<std::size_t>(x);
      const std::size_t t = 18 + 3 * static_cast<std::size_t>(13 * y + x);
      EXPECT_EQ(static_cast<std::uint32_t>(bmp[b] | bmp[b + 1] << 8 | bmp[b + 2] << 16), want);
      EXPECT_EQ(static_cast<std::uint32_t>(tga[t] | tga[t + 1] << 8 | tga[t + 2] << 16), want);
    }
}

TEST_F(ImageFiles, TgaOfATenByTwoBufferAndTheFormatIndex) {
  ASSERT_EQ(setbackbuffersize(10, 2), 0);
  hline(0, 0, 9, 0x010203);
  ASSERT_EQ(saveimage(path("a.tga").c_str(), imagetgafile), 0);
  const Bytes t = readbytes(root / "a.tga");
  ASSERT_EQ(t.size(), 18u + 60u);
  EXPECT_EQ(t[18], 3);  // top row first, blue first
  EXPECT_EQ(t[20], 1);
  EXPECT_EQ(t[48], 0);
  for (int format : {0, 7, -1}) {
    ASSERT_EQ(saveimage(path("x.img").c_str(), format), 0);
    const Bytes j = readbytes(root / "x.img");
    ASSERT_GE(j.size(), 3u);
    EXPECT_EQ(j[0], 0xFF) << format;  // JPEG start of image
    EXPECT_EQ(j[1], 0xD8) << format;
  }
  ASSERT_EQ(saveimage(path("x.bmp").c_str(), imagebmp), 0);
  EXPECT_EQ(readbytes(root / "x.bmp")[0], 'B');
  ASSERT_EQ(saveimage(path("x.png").c_str(), imagepngfile), 0);
  EXPECT_EQ(readbytes(root / "x.png")[1], 'P');
}

TEST_F(ImageFiles, WritersReportFailures) {
  const std::string nowhere = (root / "no such folder" / "f").string();
  ASSERT_EQ(setbackbuffersize(4, 4), 0);
  for (int format : {0, 1, 2, 3}) {
    EXPECT_EQ(saveimage(nowhere.c_str(), format), saveuntold) << format;
    EXPECT_FALSE(fs::exists(nowhere));
  }
  freebackbuffer();
  for (int format : {0, 1, 2, 3}) {
    EXPECT_EQ(saveimage(path("none").c_str(), format), saveuntold) << format;
    EXPECT_FALSE(fs::exists(root / "none"));
  }
}

// A write that fails half-way (here: the file-size limit of a full disc) leaves the old file as it was and no
// temporary file beside it.
TEST_F(ImageFiles, AFailedWriteKeepsTheOldFile) {
  ASSERT_EQ(setbackbuffersize(64, 64), 0);
  // Noise, so that no format compresses it below the limit.
  std::uint32_t noise = 12345;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      noise = noise * 1664525u + 1013904223u;
      hline(x, y, x, noise >> 8);
    }
  const fs::path target = root / "picture";
  for (int format : {0, 1, 2, 3}) {
    SCOPED_TRACE(format);
    writebytes(target, {'o', 'l', 'd'});
    int result = 0;
    {
      const coretest::Tfilesizelimit full(200);  // bytes
      result = saveimage(target.c_str(), format);
    }
    EXPECT_EQ(result, saveuntold);
    EXPECT_EQ(readbytes(target), (Bytes{'o', 'l', 'd'}));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(root)) files += entry.path().filename() != "picture";
    EXPECT_EQ(files, 0) << "a temporary file was left";
  }
}

// Saving a picture under each kind of name the user may pick. Only a new name or a regular file of the user's is
// written (the file a link of the user's leads to, the link staying a link); anything else is refused with one
// notice and left exactly as it was. The "outside" folder stands for a file elsewhere on the machine.
TEST_F(ImageFiles, APictureIsSavedOnlyToANewOrRegularFileOfTheUser) {
  ASSERT_EQ(setbackbuffersize(8, 8), 0);
  const fs::path outside = root / "outside";
  fs::create_directories(outside);
  fs::create_directories(root / "folder");
  writebytes(root / "mine.png", {'o', 'l', 'd'});
  writebytes(outside / "kept", {'k', 'e', 'p', 't'});
  writebytes(outside / "linked", {'o', 'l', 'd'});
  // Files and links of another user can be made only by root: the rows that need them are left out otherwise.
  const bool asroot = ::geteuid() == 0;
  writebytes(root / "theirs.png", {'o', 'l', 'd'});
  if (asroot) {
    ASSERT_EQ(::chown((root / "theirs.png").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::mkfifo((root / "pipe.png").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((outside / "pipe").c_str(), 0600), 0);
  fs::create_symlink(outside / "pipe", root / "topipe.png");
  fs::create_symlink(outside / "linked", root / "tofile.png");
  fs::create_symlink(outside / "kept", root / "planted.png");
  if (asroot) {
    ASSERT_EQ(::lchown((root / "planted.png").c_str(), 65534, 65534), 0);  // another user's link
  }
  fs::create_symlink(outside / "missing", root / "dangling.png");
  // A link planted at the name the writers once used for their temporary file.
  fs::create_symlink(outside / "kept", root / "new.png.tmp");

  enum Tkind { regular, fifo, link, folder };
  struct Tcase {
    const char* name;
    int result;         // saveimage's
    Tkind after;        // what the name is afterwards
    bool picture;       // whether the picture is now where the name leads
    bool notice;        // whether the user was told the name was refused
    bool needsroot;
  } cases[] = {
      {"new.png", 0, regular, true, false, false},      {"mine.png", 0, regular, true, false, false},
      {"tofile.png", 0, link, true, false, false},      {"pipe.png", savetold, fifo, false, true, false},
      {"topipe.png", savetold, link, false, true, false}, {"planted.png", savetold, link, false, true, true},
      {"dangling.png", savetold, link, false, true, false}, {"folder", savetold, folder, false, true, false},
      {"theirs.png", savetold, regular, false, true, true},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsroot && !asroot) continue;
    platform::resetfilenotices();
    platform::setnoticequeue(true);
    EXPECT_EQ(saveimage(path(c.name).c_str(), imagepngfile), c.result);
    const std::vector<platform::Tnotice> notices = platform::takenotices();
    platform::setnoticequeue(false);
    struct stat info {};
    ASSERT_EQ(::lstat(path(c.name).c_str(), &info), 0);
    const bool kinds[] = {S_ISREG(info.st_mode), S_ISFIFO(info.st_mode), S_ISLNK(info.st_mode), S_ISDIR(info.st_mode)};
    EXPECT_TRUE(kinds[c.after]) << "mode " << std::oct << info.st_mode;
    if (c.after == regular || c.after == link) {
      std::error_code error;
      const fs::path leads = fs::canonical(path(c.name), error);
      if (!error && fs::is_regular_file(leads)) {
        const Bytes bytes = readbytes(leads);
        EXPECT_EQ(bytes.size() > 8 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G', c.picture);
      }
    }
    ASSERT_EQ(notices.size(), c.notice ? 1u : 0u);
    if (c.notice) {
      EXPECT_NE(notices[0].text.find("non \xE8 un file normale dell'utente"), std::string::npos) << notices[0].text;
    }
  }
  // Nothing reached the file the planted links lead to, and the planted temporary name is still the link.
  EXPECT_EQ(readbytes(outside / "kept"), (Bytes{'k', 'e', 'p', 't'}));
  EXPECT_TRUE(fs::is_symlink(root / "new.png.tmp"));
  // No temporary file was left anywhere.
  for (const fs::path& folder : {root, outside})
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_TRUE(entry.path().filename() == "new.png.tmp" ||
                  entry.path().filename().string().find(".png.") == std::string::npos)
          << entry.path();
}

// Writes the four formats of a known pattern for tests/raster/check_writers.py, which reads them back
// with an independent decoder (the folder it sets in QUILMAR_READBACK_DIR); run alone, into a folder of
// its own that it removes.
TEST(WriterFiles, ForIndependentReader) {
  const char* dir = std::getenv("QUILMAR_READBACK_DIR");
  const fs::path own = coretest::freshfolder("readback");
  fillpattern(37, 23);
  const std::string d = dir ? std::string(dir) : own.string();
  EXPECT_EQ(savepng((d + "/out.png").c_str()), 0);
  EXPECT_EQ(savejpeg((d + "/out.jpg").c_str()), 0);
  EXPECT_EQ(savebmp((d + "/out.bmp").c_str()), 0);
  EXPECT_EQ(savetga((d + "/out.tga").c_str()), 0);
  freebackbuffer();
  for (const char* name : {"out.png", "out.jpg", "out.bmp", "out.tga"}) EXPECT_GT(fs::file_size(d + "/" + name), 18u) << name;
  fs::remove_all(own);
}

}  // namespace
