/*
 * Loads images in the ".cel", TGA and PNG formats into texture records and packed palette images
 * and checks sizes, pitch, pixel bytes and palettes. The helpers build files in memory, so a test
 * states both its input and the exact result; the bytes reach the loaders through a memory stream
 * or through a file under the fixture's root folder. For indexed images a null palette argument
 * asks for pixels translated to the main palette, while a buffer receives the image's own palette
 * and leaves the pixels as stored. The fixture resets that shared main palette before each test.
 */
#include "raster/texture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "raster/imagefiles.h"
#include "raster/palette.h"
#include "raster_test_util.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Appends bytes (resize and copy: GCC's bounds warning misfires on vector::insert of small vectors).
void append(Bytes& b, const std::uint8_t* p, std::size_t n) {
  // p must not point into b: the resize may move the buffer before the copy reads from p.
  const std::size_t old = b.size();
  b.resize(old + n);
  // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes;
  // several cases here have no id, map or body.
  if (n) std::memcpy(b.data() + old, p, n);
}
void append(Bytes& b, const Bytes& more) { append(b, more.data(), more.size()); }

// A ".cel" image: magic, width, height, reserved, palette of 256 triplets, pixels.
Bytes cel(bool truecolour, int w, int h, const Bytes& pixels, const Bytes& triplets = Bytes(768, 0)) {
  // The pixels start at 32 + 768 = 800. For true colour w still counts pixels while the data hold
  // three bytes each, so 100 x 50 takes the 15000 bytes of indexedrows(300, 50). Nothing ties the
  // data to w and h, which lets a test announce 65535 x 65535 and supply 10 bytes.
  Bytes b(32 + 768 + pixels.size(), 0);
  b[0] = truecolour ? 0x1A : 0x19;
  b[1] = 0x91;
  storeu16le(b.data() + 2, static_cast<std::uint16_t>(w));
  storeu16le(b.data() + 4, static_cast<std::uint16_t>(h));
  // Copies 768 bytes whatever the vector's size, so a caller's triplets must hold at least that
  // many.
  std::memcpy(b.data() + 32, triplets.data(), 768);
  if (!pixels.empty()) std::memcpy(b.data() + 800, pixels.data(), pixels.size());
  return b;
}

// The parts of a TGA file, written by bytes() as an 18-byte header, the id, the colour map and the
// body. Tests fill it by position, so the order of the fields matters: {3, 4, 1, true, 8, ...} is
// type 3, 4 wide, 1 high, top row first, 8 bits. Header and body are not compared, so a file can
// promise more than it holds.
struct Tga {
  int type = 1;
  int width = 0, height = 0;
  bool topdown = true;
  int depth = 8;
  std::string id;
  int maptype = 0, maplength = 0, mapbits = 24;
  Bytes map;
  Bytes body;
  Bytes bytes() const {
    Bytes b(18, 0);
    b[0] = static_cast<std::uint8_t>(id.size());
    b[1] = static_cast<std::uint8_t>(maptype);
    b[2] = static_cast<std::uint8_t>(type);
    // Bytes 3 and 4, the index of the first map entry, stay 0: the map starts at entry 0.
    storeu16le(b.data() + 5, static_cast<std::uint16_t>(maplength));
    b[7] = static_cast<std::uint8_t>(mapbits);
    storeu16le(b.data() + 12, static_cast<std::uint16_t>(width));
    storeu16le(b.data() + 14, static_cast<std::uint16_t>(height));
    b[16] = static_cast<std::uint8_t>(depth);
    b[17] = topdown ? 0x20 : 0;
    append(b, reinterpret_cast<const std::uint8_t*>(id.data()), id.size());
    append(b, map);
    append(b, body);
    return b;
  }
};

// A 256-entry colour map of blue, green, red triplets: entry i = (i, 255 - i, i / 2).
Bytes colourmap() {
  Bytes m;
  for (int i = 0; i < 256; ++i) {
    m.push_back(static_cast<std::uint8_t>(i));
    m.push_back(static_cast<std::uint8_t>(255 - i));
    m.push_back(static_cast<std::uint8_t>(i / 2));
  }
  return m;
}

// Indexed test image w x h with value (7 x + 3 y) & 255, rows top first.
Bytes indexedrows(int w, int h) {
  // A step right adds 7 and a step down adds 3, so swapped axes, reversed rows or a wrong pitch
  // change the bytes. For true-colour data w is the row's length in bytes, three times the pixels.
  Bytes b;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.push_back(static_cast<std::uint8_t>((7 * x + 3 * y) & 255));
  return b;
}
// Puts the last row first, as a bottom-up file stores them; w is a row's length in bytes.
Bytes flipped(const Bytes& rows, int w, int h) {
  Bytes b;
  for (int y = h - 1; y >= 0; --y) append(b, rows.data() + y * w, static_cast<std::size_t>(w));
  return b;
}

// The stream reads straight from the buffer, so the copy in keep must outlive it. When keep grows,
// its vectors are moved and retain their heap buffers, so streams opened earlier stay valid.
std::FILE* memstream(const Bytes& b, std::vector<Bytes>& keep) {
  keep.push_back(b);
  return fmemopen(keep.back().data(), keep.back().size(), "rb");
}

class Textures : public rastertest::FileFolders {
 protected:
  Textures() : FileFolders("texture") {}
  void SetUp() override {
    FileFolders::SetUp();
    initrasterlib();
    setdefaultpalette(rasterstate.mainpalette);
  }
  void TearDown() override {
    // Many tests leave some of these records empty, so the free functions must accept a record
    // without pixels.
    freetexture(texture);
    freetexture(other);
    freepalimage(image);
    FileFolders::TearDown();
  }
  int texturefrom(Ttexture& t, std::uint8_t* palette, const Bytes& b, int kind) {
    return loadtexturefrom(t, palette, memstream(b, keep), kind);
  }
  void write(const std::string& relative, const Bytes& b) {
    std::ofstream(root / relative, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                           static_cast<std::streamsize>(b.size()));
  }
  // The used part of the texture's rows, packed.
  static Bytes used(const Ttexture& t) {
    Bytes b;
    // The upper bits of log2pitch carry flags such as texture24bit and must be masked off before
    // the shift. Pitch and width are taken as bytes, which does not fit PNG textures, where both
    // count 32-bit pixels.
    const std::size_t pitch = std::size_t{1} << (t.log2pitch & 0xFFFF);
    for (std::uint32_t y = 0; y < t.height; ++y) append(b, t.pixels + y * pitch, t.width);
    return b;
  }
  std::vector<Bytes> keep;
  Ttexture texture, other;
  Tpalimage image;
};

// The smallest n with 2^n at least the value, and 0 for 0. 257 gives 9 because 2^8 is too small;
// (1 << 31) + 1 gives 32, which is too large a shift for a 32-bit integer.
TEST(Log2ceil, Table) {
  const unsigned cases[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {256, 8}, {257, 9}, {1u << 31, 31}, {(1u << 31) + 1, 32}};
  for (const auto& c : cases) EXPECT_EQ(log2ceil(c[0]), c[1]) << c[0];
}

TEST_F(Textures, CelTextureRowsOnAPowerOfTwoPitch) {
  write("prog/dati/sky.cel", cel(false, 100, 50, indexedrows(100, 50)));
  // The name has a backslash while the file lies in prog/dati, so the path conversion is tested
  // too. Width 100 rounds up to a pitch of 128 = 2^7, leaving 28 padding bytes a row.
  ASSERT_EQ(loadtexture(texture, palettekeep, "dati\\sky.cel", imagecel), 0);
  EXPECT_EQ(texture.log2pitch, 7u);
  EXPECT_EQ(texture.height, 50u);
  EXPECT_EQ(texture.width, 100u);
  EXPECT_EQ(used(texture), indexedrows(100, 50));
  EXPECT_EQ(texture.pixels[128 + 100], 0);  // padding

  // 100 true-colour pixels are 300 bytes, and the texture's width counts bytes: the pitch becomes
  // 512 = 2^9, with the 24-bit flag added to the exponent.
  Bytes rgb = indexedrows(300, 50);
  ASSERT_EQ(texturefrom(other, palettekeep, cel(true, 100, 50, rgb), imagecel), 0);
  EXPECT_EQ(other.width, 300u);
  EXPECT_EQ(other.log2pitch, 9u + texture24bit);
  EXPECT_EQ(used(other), rgb);
}

TEST_F(Textures, CelPaletteArgument) {
  Bytes triplets(768);
  for (int i = 0; i < 256; ++i) {
    triplets[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(i);
    triplets[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>(i);
    triplets[static_cast<std::size_t>(3 * i + 2)] = static_cast<std::uint8_t>(i);
  }
  const Bytes file = cel(false, 4, 2, {0, 5, 100, 255, 3, 4, 7, 8}, triplets);
  // Null: translated to the main palette (the default grey ramp: level v is entry 4 v first).
  ASSERT_EQ(texturefrom(texture, nullptr, file, imagecel), 0);
  // The ramp has 64 levels of four equal entries, and the first match wins: 5 >> 2 = 1 gives entry
  // 4, 255 >> 2 = 63 gives 252, and 3 falls to level 0.
  EXPECT_EQ(used(texture), (Bytes{0, 4, 100, 252, 0, 4, 4, 8}));
  // A buffer: the palette stored blue, green, red, and the indices kept.
  std::vector<std::uint8_t> palette(1024, 0xEE);
  ASSERT_EQ(texturefrom(other, palette.data(), file, imagecel), 0);
  EXPECT_EQ(used(other), (Bytes{0, 5, 100, 255, 3, 4, 7, 8}));
  EXPECT_EQ(palette[4 * 100], 100);
  EXPECT_EQ(palette[4 * 100 + 2], 100);
  // A short palette fails.
  Bytes shortfile = cel(false, 4, 2, {});
  // 400 bytes end after 368 of the 768 palette bytes. The load fails even though palettekeep asks
  // for no palette.
  shortfile.resize(400);
  Ttexture t;
  EXPECT_EQ(texturefrom(t, palettekeep, shortfile, imagecel), -1);
  EXPECT_EQ(t.pixels, nullptr);
}

TEST_F(Textures, TgaBottomUpTopDownRunLengthAndIdFieldAllAgree) {
  const int w = 13, h = 5;
  const Bytes rows = indexedrows(w, h);
  Tga top{1, w, h, true, 8, "", 1, 256, 24, colourmap(), rows};
  ASSERT_EQ(texturefrom(texture, palettekeep, top.bytes(), imagetga), 0);
  EXPECT_EQ(texture.width, 13u);
  EXPECT_EQ(texture.log2pitch, 4u);
  EXPECT_EQ(used(texture), rows);

  Tga bottom = top;
  bottom.topdown = false;
  bottom.body = flipped(rows, w, h);
  Tga withid = top;
  withid.id = "Quilmar test";
  // Run-length: runs of 3 equal bytes and literal packets, crossing the row ends freely.
  Tga rle = top;
  rle.type = 9;
  rle.body.clear();
  Bytes data = rows;
  // The pattern has no equal neighbours, so these six bytes supply the repeats. Row 0 ends at
  // index 12, which puts two of them in row 0 and four in row 1.
  for (std::size_t k = 11; k < 17 && k < data.size(); ++k) data[k] = 42;  // a run across the end of row 0
  for (std::size_t i = 0; i < data.size();) {
    std::size_t run = 1;
    while (i + run < data.size() && data[i + run] == data[i] && run < 128) ++run;
    if (run >= 2) {
      // Bit 7 marks a run packet and the low seven bits hold the count less one, hence the limit
      // of 128 bytes a run. A literal packet leaves bit 7 clear: 5 bytes are announced as 4.
      rle.body.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
      rle.body.push_back(data[i]);
      i += run;
    } else {
      const std::size_t n = std::min<std::size_t>(5, data.size() - i);  // literal packets of 5
      rle.body.push_back(static_cast<std::uint8_t>(n - 1));
      append(rle.body, data.data() + i, n);
      i += n;
    }
  }
  Tga plain = top;
  plain.body = data;
  for (const Tga* variant : {&bottom, &withid}) {
    Ttexture t;
    ASSERT_EQ(texturefrom(t, palettekeep, variant->bytes(), imagetga), 0);
    EXPECT_EQ(used(t), rows);
    freetexture(t);
  }
  Ttexture a, b;
  ASSERT_EQ(texturefrom(a, palettekeep, rle.bytes(), imagetga), 0);
  ASSERT_EQ(texturefrom(b, palettekeep, plain.bytes(), imagetga), 0);
  EXPECT_EQ(used(a), data);
  EXPECT_EQ(used(a), used(b));
  freetexture(a);
  freetexture(b);
}

TEST_F(Textures, AMovedTextureTakesThePixelsAndLeavesAnEmptyRecord) {
  Tga indexed{1, 4, 1, true, 8, "", 1, 256, 24, colourmap(), {0, 1, 2, 200}};
  ASSERT_EQ(texturefrom(texture, palettekeep, indexed.bytes(), imagetga), 0);
  const std::uint8_t* pixels = texture.pixels;
  // Equal addresses prove that the pixels were handed over and not copied. The source must end up
  // empty, or the fixture would free the same block again.
  Ttexture moved(std::move(texture));
  EXPECT_EQ(moved.pixels, pixels);
  EXPECT_EQ(used(moved), (Bytes{0, 1, 2, 200}));
  EXPECT_EQ(texture.pixels, nullptr);
  EXPECT_EQ(texture.width, 0u);
  EXPECT_EQ(texture.height, 0u);
  // Assignment frees what the target held and takes the other's pixels.
  ASSERT_EQ(texturefrom(other, palettekeep, indexed.bytes(), imagetga), 0);
  other = std::move(moved);
  EXPECT_EQ(other.pixels, pixels);
  EXPECT_EQ(moved.pixels, nullptr);
  // Pixels a caller keeps are drawn from but never freed by the record.
  std::vector<std::uint8_t> mine(8, 9);
  Ttexture borrowed;
  // Setting pixels alone does not make the record their owner. The vector still releases this
  // memory, so a free here would release it twice.
  borrowed.pixels = mine.data();
  freetexture(borrowed);
  EXPECT_EQ(mine[0], 9);
}

TEST_F(Textures, TgaColourMapAndGreyRamp) {
  Tga indexed{1, 4, 1, true, 8, "id", 1, 256, 24, colourmap(), {0, 1, 2, 200}};
  std::vector<std::uint8_t> palette(1024, 0xEE);
  ASSERT_EQ(texturefrom(texture, palette.data(), indexed.bytes(), imagetga), 0);
  EXPECT_EQ(used(texture), (Bytes{0, 1, 2, 200}));
  EXPECT_EQ(palette[4 * 200], 200);      // blue as stored
  EXPECT_EQ(palette[4 * 200 + 1], 55);   // green
  EXPECT_EQ(palette[4 * 200 + 2], 100);  // red
  // Grey: a buffer receives the ramp; null translates level g to nearest(g >> 2): entry 4 (g >> 2).
  Tga grey{3, 4, 1, true, 8, "", 0, 0, 24, {}, {0, 9, 130, 255}};
  std::vector<std::uint8_t> ramp(1024, 0xEE);
  ASSERT_EQ(texturefrom(other, ramp.data(), grey.bytes(), imagetga), 0);
  EXPECT_EQ(ramp[4 * 77], 77);
  EXPECT_EQ(ramp[4 * 77 + 2], 77);
  Ttexture t;
  ASSERT_EQ(texturefrom(t, nullptr, grey.bytes(), imagetga), 0);
  // 9 >> 2 = 2 gives entry 8, 130 >> 2 = 32 gives 128 and 255 >> 2 = 63 gives 252.
  EXPECT_EQ(used(t), (Bytes{0, 8, 128, 252}));
  freetexture(t);
}

TEST_F(Textures, TrueColourTgaIsMatchedToThePalette) {
  // Blue, green, red pixels of grey levels 0, 40, 255 and one red pixel.
  Tga truecolour{2, 4, 1, true, 24, "", 0, 0, 24, {}, {0, 0, 0, 40, 40, 40, 255, 255, 255, 0, 0, 255}};
  ASSERT_EQ(texturefrom(texture, nullptr, truecolour.bytes(), imagetga), 0);  // main palette: grey ramp
  EXPECT_EQ(used(texture), (Bytes{0, 40, 252, 84}));  // red 63: the level (63 + 0 + 0) nearest is 21
  // The fourth byte of a 32-bit pixel must not affect the match: with 9 in each, the indices equal
  // those of the 24-bit file.
  truecolour.depth = 32;
  truecolour.body = {0, 0, 0, 9, 40, 40, 40, 9, 255, 255, 255, 9, 0, 0, 255, 9};
  ASSERT_EQ(texturefrom(other, nullptr, truecolour.bytes(), imagetga), 0);
  EXPECT_EQ(used(other), used(texture));
}

TEST_F(Textures, UnsupportedOrOversizedTgaFails) {
  Tga rgbrle{10, 2, 1, true, 24, "", 0, 0, 24, {}, Bytes(6, 1)};
  EXPECT_EQ(texturefrom(texture, palettekeep, rgbrle.bytes(), imagetga), -1);
  Tga sixteen{2, 2, 1, true, 16, "", 0, 0, 24, {}, Bytes(4, 1)};
  EXPECT_EQ(texturefrom(texture, palettekeep, sixteen.bytes(), imagetga), -1);
  // Without a colour map a null palette leaves nothing to translate the indices through. The
  // header-only test below loads such a file into a buffer, which receives the grey ramp.
  Tga nomap{1, 2, 1, true, 8, "", 0, 0, 24, {}, Bytes(2, 1)};
  EXPECT_EQ(texturefrom(texture, nullptr, nomap.bytes(), imagetga), -1);
  // A width of 65535 needs a pitch of 65536, so the pixels would take 65536 x 65535 = 4294901760
  // bytes, just under 2^32.
  Tga huge{3, 65535, 65535, true, 8, "", 0, 0, 24, {}, Bytes(10, 1)};
  EXPECT_EQ(texturefrom(texture, palettekeep, huge.bytes(), imagetga), -1);
  EXPECT_EQ(texturefrom(texture, palettekeep, cel(false, 65535, 65535, Bytes(10, 1)), imagecel), -1);
  EXPECT_EQ(texturefrom(texture, palettekeep, Bytes(10, 0), imagetga), -1);  // short header
  EXPECT_EQ(texturefrom(texture, palettekeep, cel(false, 2, 2, {1, 2, 3, 4}), 5), -1);
  EXPECT_EQ(texture.pixels, nullptr);
}

TEST_F(Textures, HeaderOnlyTgaGivesAnEmptyTextureAndShortDataKeepsTheRowsRead) {
  Tga header{1, 6, 3, true, 8, "", 0, 0, 24, {}, {}};
  std::vector<std::uint8_t> palette(1024, 0xEE);
  ASSERT_EQ(texturefrom(texture, palette.data(), header.bytes(), imagetga), 0);
  EXPECT_EQ(used(texture), Bytes(18, 0));
  EXPECT_EQ(palette[4 * 9], 9);  // grey ramp
  // Rows stop where the data end: the first row and part of the second are kept, the rest stays 0.
  Tga partial{3, 4, 3, true, 8, "", 0, 0, 24, {}, {1, 2, 3, 4, 5, 6}};
  ASSERT_EQ(texturefrom(other, palettekeep, partial.bytes(), imagetga), 0);
  const Bytes got = used(other);
  // Bytes 4 to 7 are the row that breaks off after 5 and 6 and are not compared; the check goes on
  // at 8 with the last row, which got no data.
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(Bytes(got.begin() + 8, got.end()), Bytes(4, 0));
}

TEST_F(Textures, PngTextureAndItsPlaceholder) {
  // The PNG comes from the program's own writer, so this is a round trip. The six pixels are
  // 0x102030 times 1 to 6, all different, and the largest, 0x60C120, leaves the top byte 0.
  ASSERT_EQ(setbackbuffersize(3, 2), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) putpixel(x, y, 0x102030u * static_cast<std::uint32_t>(x + 3 * y + 1));
  ASSERT_EQ(savepng((root / "prog/dati/small.png").c_str()), 0);
  ASSERT_EQ(loadtexture(texture, nullptr, "dati\\small.png", imagepng), 0);
  EXPECT_EQ(texture.width, 3u);
  EXPECT_EQ(texture.log2pitch, 2u);
  EXPECT_EQ(texture.height, 2u);
  const auto* px = reinterpret_cast<const std::uint32_t*>(texture.pixels);
  EXPECT_EQ(px[4 + 1], 0x102030u * 5);  // (1, 1), alpha byte 0
  EXPECT_EQ(px[3], px[0]);              // padding repeats the row's first pixel
  // Row 2 lies below a picture of height 2, so the pixel block must hold one row more than height
  // says.
  EXPECT_EQ(px[8 + 2], px[4 + 2]);      // the spare row repeats the last
  freebackbuffer();

  // A PNG that cannot be loaded returns -1 and still yields a white 1 x 1 texture, so a caller
  // that goes on has pixels to draw. A failed ".cel" load, below, leaves the record empty.
  for (const char* name : {"dati\\missing.png", "dati\\broken.png"}) {
    write("prog/dati/broken.png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0});
    Ttexture t;
    EXPECT_EQ(loadtexture(t, nullptr, name, imagepng), -1) << name;
    ASSERT_NE(t.pixels, nullptr);
    EXPECT_EQ(t.log2pitch, 2u);
    EXPECT_EQ(t.width, 1u);
    EXPECT_EQ(t.height, 1u);
    // 64 bytes are 16 white pixels of 32 bits, four rows at the pitch of 4, although width and
    // height say 1.
    EXPECT_EQ(Bytes(t.pixels, t.pixels + 64), Bytes(64, 0xFF));
    freetexture(t);
  }
  Ttexture t;
  EXPECT_EQ(loadtexture(t, nullptr, "dati\\missing.cel", imagecel), -1);
  EXPECT_EQ(t.pixels, nullptr);
}

TEST_F(Textures, PaletteImagesArePacked) {
  std::vector<std::uint8_t> palette(1024, 0xEE);
  Bytes triplets(768, 0);
  triplets[3 * 7] = 60;
  write("prog/dati/pic.cel", cel(false, 5, 3, indexedrows(5, 3), triplets));
  ASSERT_EQ(loadpalimage(image, palette.data(), "dati\\pic.cel", imagecel), 0);
  // Palette images have no pitch: the rows follow each other directly, so 5 x 3 pixels are the
  // first 15 bytes.
  EXPECT_EQ(image.width, 5u);
  EXPECT_EQ(image.height, 3u);
  EXPECT_EQ(Bytes(image.pixels, image.pixels + 15), indexedrows(5, 3));
  EXPECT_EQ(palette[4 * 7 + 2], 60);
  freepalimage(image);

  // True colour stays at three bytes a pixel even with a null palette. Unlike a texture's, this
  // width counts pixels, 5 and not 15, and carries the flag that tells readers the bytes are not
  // indices.
  ASSERT_EQ(loadpalimagefrom(image, nullptr, memstream(cel(true, 5, 3, indexedrows(15, 3)), keep), imagecel), 0);
  EXPECT_EQ(image.width, 5u | palimagenotindexed);
  EXPECT_EQ(Bytes(image.pixels, image.pixels + 45), indexedrows(15, 3));
  freepalimage(image);

  // An indexed TGA with a null palette argument is translated through its colour map.
  Tga indexed{1, 3, 1, true, 8, "", 1, 256, 24, colourmap(), {0, 128, 255}};
  ASSERT_EQ(loadpalimagefrom(image, nullptr, memstream(indexed.bytes(), keep), imagetga), 0);
  EXPECT_EQ(image.width, 3u);
  // Entry i of the map is red i / 2, green 255 - i, blue i: matched on the grey ramp by the weighted
  // distance, the level nearest to (r + g + b) / 3 in 6 bits.
  for (int k = 0; k < 3; ++k) {
    const int i = std::vector<int>{0, 128, 255}[static_cast<std::size_t>(k)];
    // For i = 128 red, green and blue are 64, 127 and 128, which the shifts turn into 16, 31 and
    // 32 on the palette's 6-bit scale.
    const int want = nearestcolour(rasterstate.mainpalette, 256, (i / 2) >> 2, (255 - i) >> 2, i >> 2);
    EXPECT_EQ(image.pixels[k], want);
  }
}

}  // namespace
