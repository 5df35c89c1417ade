// Textures and palette images from ".cel", TGA and PNG files.
#include "raster/texture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "raster/imagefiles.h"
#include "raster/palette.h"

namespace {

// ---- Bounded byte input --------------------------------------------------------------------------------------

bool readbytes(std::FILE* f, std::uint8_t* out, std::size_t n) { return std::fread(out, 1, n, f) == n; }

// Skips n bytes by reading them (works on any stream).
bool skipbytes(std::FILE* f, std::size_t n) {
  std::uint8_t chunk[256];
  while (n > 0) {
    const std::size_t k = std::min(n, sizeof chunk);
    if (!readbytes(f, chunk, k)) return false;
    n -= k;
  }
  return true;
}

// Pixel memory of rows * rowbytes bytes, zeroed, after the size checks; null when refused.
Tcbuffer<std::uint8_t[]> allocpixels(std::size_t width, std::size_t height, std::size_t rowbytes) {
  if (!imagesizeok(width, height, rowbytes)) return nullptr;
  return ccalloc<std::uint8_t>(rowbytes * height);
}

// ---- Palette argument --------------------------------------------------------------------------------------------

// The translation from a file's colour indices (or grey levels) to main-palette indices, valid while one
// image is read.
struct Ttranslation {
  std::uint8_t table[256];
  // Entries given as 8-bit red, green, blue, matched as nearest(red >> 2, green >> 2, blue >> 2).
  void build(const std::uint8_t* rgb) {
    for (int i = 0; i < 256; ++i)
      table[i] = static_cast<std::uint8_t>(
          nearestcolour(rasterstate.mainpalette, 256, rgb[3 * i] >> 2, rgb[3 * i + 1] >> 2, rgb[3 * i + 2] >> 2));
  }
  void buildgrey() {
    std::uint8_t rgb[768];
    for (int i = 0; i < 256; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<std::uint8_t>(i);
    build(rgb);
  }
  void apply(std::uint8_t* p, std::size_t n) const {
    for (std::size_t i = 0; i < n; ++i) p[i] = table[p[i]];
  }
};

void storepalette(std::uint8_t* palette, const std::uint8_t* rgb) {
  for (int i = 0; i < 256; ++i) {
    palette[4 * i] = rgb[3 * i + 2];
    palette[4 * i + 1] = rgb[3 * i + 1];
    palette[4 * i + 2] = rgb[3 * i];
    palette[4 * i + 3] = 0;
  }
}
void storegreyramp(std::uint8_t* palette) {
  for (int i = 0; i < 256; ++i) {
    palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = static_cast<std::uint8_t>(i);
    palette[4 * i + 3] = 0;
  }
}

// ---- ".cel" ------------------------------------------------------------------------------------------------------------

struct Tcelheader {
  bool truecolour = false;
  unsigned width = 0;   // pixels
  unsigned height = 0;  // rows
  std::uint8_t rgb[768];
};

// Reads the header and the palette (positioned at the pixels afterwards). false when short.
bool readcelheader(std::FILE* f, Tcelheader& h) {
  std::uint8_t head[32];
  if (!readbytes(f, head, sizeof head)) return false;
  h.truecolour = loadu16le(head) == 0x911A;
  h.width = loadu16le(head + 2);
  h.height = loadu16le(head + 4);
  return readbytes(f, h.rgb, sizeof h.rgb);
}

// ---- TGA ----------------------------------------------------------------------------------------------------------------

struct Ttgaheader {
  unsigned idlength = 0;
  unsigned colourmaptype = 0;
  unsigned type = 0;
  unsigned mapfirst = 0, maplength = 0, mapentrybits = 0;
  unsigned width = 0, height = 0;
  unsigned pixelbits = 0;
  bool topdown = false;
};

bool readtgaheader(std::FILE* f, Ttgaheader& h) {
  std::uint8_t b[18];
  if (!readbytes(f, b, sizeof b)) return false;
  h.idlength = b[0];
  h.colourmaptype = b[1];
  h.type = b[2];
  h.mapfirst = loadu16le(b + 3);
  h.maplength = loadu16le(b + 5);
  h.mapentrybits = b[7];
  h.width = loadu16le(b + 12);
  h.height = loadu16le(b + 14);
  h.pixelbits = b[16];
  h.topdown = (b[17] & 0x20) != 0;
  // The image-ID field lies between the header and the colour map.
  return skipbytes(f, h.idlength);
}

bool tgaindexed(const Ttgaheader& h) { return h.type == 1 || h.type == 9; }
bool tgagrey(const Ttgaheader& h) { return h.type == 3 || h.type == 11; }
bool tgarle(const Ttgaheader& h) { return h.type == 9 || h.type == 11; }

// Bytes of the colour map as the header describes it.
std::size_t tgamapbytes(const Ttgaheader& h) {
  return h.colourmaptype == 1 ? static_cast<std::size_t>(h.maplength) * ((h.mapentrybits + 7) / 8) : 0;
}

// Reads the colour map into 256 triplets red, green, blue (entries the map does not give stay 0). Maps of
// 24- and 32-bit entries are accepted.
bool readtgamap(std::FILE* f, const Ttgaheader& h, std::uint8_t* rgb) {
  std::memset(rgb, 0, 768);
  if (h.colourmaptype != 1 || (h.mapentrybits != 24 && h.mapentrybits != 32)) return false;
  const unsigned size = h.mapentrybits / 8;
  for (unsigned k = 0; k < h.maplength; ++k) {
    std::uint8_t e[4];
    if (!readbytes(f, e, size)) return false;
    const unsigned index = h.mapfirst + k;
    if (index < 256) {
      rgb[3 * index] = e[2];
      rgb[3 * index + 1] = e[1];
      rgb[3 * index + 2] = e[0];
    }
  }
  return true;
}

// The pixel depth each accepted type needs.
bool tgadepthok(const Ttgaheader& h) {
  if (h.type == 2) return h.pixelbits == 24 || h.pixelbits == 32;
  return h.pixelbits == 8;
}

// The run-length state; reset for every image, kept across rows.
struct Trle {
  unsigned count = 0;
  bool run = false;
  std::uint8_t value = 0;
  // Reads n pixels; false when the data end first.
  bool read(std::FILE* f, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (count == 0) {
        const int hbyte = std::fgetc(f);
        if (hbyte == EOF) return false;
        count = (static_cast<unsigned>(hbyte) & 0x7F) + 1;
        run = (hbyte & 0x80) != 0;
        if (run) {
          const int v = std::fgetc(f);
          if (v == EOF) return false;
          value = static_cast<std::uint8_t>(v);
        }
      }
      if (run) {
        out[i] = value;
      } else {
        const int v = std::fgetc(f);
        if (v == EOF) return false;
        out[i] = static_cast<std::uint8_t>(v);
      }
      --count;
    }
    return true;
  }
};

// Nearest palette index of true-colour pixels, remembered per 18-bit colour.
class Ttruecolourmatch {
 public:
  explicit Ttruecolourmatch(const std::uint8_t* palette) : palette_(palette) {}
  std::uint8_t operator()(int blue, int green, int red) {
    if (memo_.empty()) memo_.assign(1 << 18, -1);
    const int r = red >> 2, g = green >> 2, b = blue >> 2;
    std::int16_t& m = memo_[static_cast<std::size_t>((r << 12) | (g << 6) | b)];
    if (m < 0) m = static_cast<std::int16_t>(nearestcolour(palette_, 256, r, g, b));
    return static_cast<std::uint8_t>(m);
  }

 private:
  const std::uint8_t* palette_;
  std::vector<std::int16_t> memo_;
};

// Reads a TGA after its header into rows of `rowpitch` bytes (width indices each): the palette argument,
// then the rows in file order. Returns 0 or -1; `memory` is allocated here (zeroed).
int readtgabody(std::FILE* f, const Ttgaheader& h, std::uint8_t* palette, std::size_t rowpitch,
                Tcbuffer<std::uint8_t[]>& memory) {
  memory.reset();
  if (!(tgaindexed(h) || tgagrey(h) || h.type == 2) || !tgadepthok(h)) return -1;
  // Palette argument by type.
  Ttranslation translation;
  bool translate = false;
  if (tgagrey(h)) {
    if (!skipbytes(f, tgamapbytes(h))) return -1;
    if (!palette) {
      translation.buildgrey();
      translate = true;
    } else if (palette != palettekeep) {
      storegreyramp(palette);
    }
  } else if (tgaindexed(h)) {
    if (palette == palettekeep) {
      if (h.colourmaptype != 1 || !skipbytes(f, tgamapbytes(h))) return -1;
    } else {
      std::uint8_t rgb[768];
      if (!readtgamap(f, h, rgb)) return -1;
      if (!palette) {
        translation.build(rgb);
        translate = true;
      } else {
        storepalette(palette, rgb);
      }
    }
  } else if (!skipbytes(f, tgamapbytes(h))) {
    return -1;
  }
  memory = allocpixels(h.width, h.height, rowpitch);
  if (!memory) return -1;
  std::uint8_t* const pixels = memory.get();
  // Rows in file order, into the top row first when the image is stored top-down.
  Trle rle;
  const std::size_t bytesperpixel = h.pixelbits / 8;
  std::vector<std::uint8_t> row;
  // True colour is matched in the given palette, or in the main palette when none is given.
  Ttruecolourmatch match(palette && palette != palettekeep ? palette : rasterstate.mainpalette);
  if (h.type == 2) row.resize(h.width * bytesperpixel);
  for (unsigned i = 0; i < h.height; ++i) {
    const unsigned y = h.topdown ? i : h.height - 1 - i;
    std::uint8_t* out = pixels + rowpitch * y;
    bool ok;
    if (h.type == 2) {
      ok = readbytes(f, row.data(), row.size());
      if (ok)
        for (unsigned x = 0; x < h.width; ++x) {
          const std::uint8_t* p = row.data() + bytesperpixel * x;
          out[x] = match(p[0], p[1], p[2]);
        }
    } else if (tgarle(h)) {
      ok = rle.read(f, out, h.width);
    } else {
      ok = readbytes(f, out, h.width);
    }
    if (!ok) break;  // short data: the rows read so far are kept
    if (translate) translation.apply(out, h.width);
  }
  return 0;
}

bool atendoffile(std::FILE* f) {
  const int c = std::fgetc(f);
  if (c == EOF) return true;
  std::ungetc(c, f);
  return false;
}

// ---- Loaders --------------------------------------------------------------------------------------------------------

int texturefrom(Ttexture& t, std::uint8_t* palette, std::FILE* f, int kind) {
  t = Ttexture{};
  initrasterlib();  // the main palette the translation reads
  if (kind == imagepng) {
    Tcbuffer<std::uint8_t[]> pixels;
    int w = 0, h = 0;
    if (readpng(f, pixels, &w, &h, true) == 0) {
      t.width = static_cast<std::uint32_t>(w);
      t.log2pitch = log2ceil(t.width);
      t.height = static_cast<std::uint32_t>(h);
      t.adoptpixels(std::move(pixels));
      t.texelbytes = 4;
      return 0;
    }
    f = nullptr;  // readpng closed it
    // A 1 x 1 white placeholder, so that a texture that failed to load can still be drawn.
    if (t.allocatepixels(64)) {
      std::memset(t.pixels, 0xFF, 64);
      t.log2pitch = 2;
      t.height = 1;
      t.width = 1;
      t.texelbytes = 4;
    }
    return -1;
  }
  if (kind == imagecel) {
    Tcelheader h;
    if (!readcelheader(f, h)) return -1;
    const unsigned width = h.truecolour ? 3 * h.width : h.width;
    const unsigned log2pitch = log2ceil(width);
    const std::size_t pitch = std::size_t{1} << log2pitch;
    Ttranslation translation;
    if (!palette)
      translation.build(h.rgb);
    else if (palette != palettekeep)
      storepalette(palette, h.rgb);
    Tcbuffer<std::uint8_t[]> memory = allocpixels(width, h.height, pitch);
    if (!memory) return -1;
    std::uint8_t* const pixels = memory.get();
    for (unsigned y = 0; y < h.height; ++y) {
      std::uint8_t* out = pixels + pitch * y;
      if (!readbytes(f, out, width)) break;
      // Only indices are translated; 24-bit pixels are colours already.
      if (!palette && !h.truecolour) translation.apply(out, width);
    }
    t.width = width;
    t.log2pitch = log2pitch | (h.truecolour ? texture24bit : 0);
    t.height = h.height;
    t.adoptpixels(std::move(memory));
    return 0;
  }
  if (kind == imagetga) {
    Ttgaheader h;
    if (!readtgaheader(f, h)) return -1;
    const unsigned log2pitch = log2ceil(h.width);
    const std::size_t pitch = std::size_t{1} << log2pitch;
    Tcbuffer<std::uint8_t[]> memory;
    if (atendoffile(f)) {
      // Header only: an empty texture of the header's size.
      memory = allocpixels(h.width, h.height, pitch);
      if (!memory) return -1;
      if (palette && palette != palettekeep) storegreyramp(palette);
    } else if (readtgabody(f, h, palette, pitch, memory) != 0) {
      return -1;
    }
    t.log2pitch = log2pitch;
    t.height = h.height;
    t.width = h.width;
    t.adoptpixels(std::move(memory));
    return 0;
  }
  return -1;
}

// The sizes of an image whose owner holds its pixels.
void setpalimage(Tpalimage& image, std::uint32_t width, std::uint32_t height) {
  image.width = width;
  image.height = height;
  image.pixels = image.owner.get();
}

int palimagefrom(Tpalimage& image, std::uint8_t* palette, std::FILE* f, int kind) {
  image = Tpalimage{};
  initrasterlib();
  if (kind == imagepng) {
    int w = 0, h = 0;
    if (readpng(f, image.owner, &w, &h, false) != 0) return -1;
    setpalimage(image, static_cast<std::uint32_t>(w) | palimagenotindexed, static_cast<std::uint32_t>(h));
    return 0;
  }
  if (kind == imagecel) {
    Tcelheader h;
    if (!readcelheader(f, h)) return -1;
    if (palette && palette != palettekeep) storepalette(palette, h.rgb);
    const std::size_t rowbytes = h.truecolour ? 3 * static_cast<std::size_t>(h.width) : h.width;
    image.owner = allocpixels(h.width, h.height, rowbytes);
    if (!image.owner) return -1;
    for (unsigned y = 0; y < h.height; ++y)
      if (!readbytes(f, image.owner.get() + rowbytes * y, rowbytes)) break;
    setpalimage(image, h.width | (h.truecolour ? palimagenotindexed : 0), h.height);
    return 0;
  }
  if (kind == imagetga) {
    Ttgaheader h;
    if (!readtgaheader(f, h)) return -1;
    if (readtgabody(f, h, palette, h.width, image.owner) != 0) return -1;
    setpalimage(image, h.width, h.height);
    return 0;
  }
  return -1;
}

}  // namespace

unsigned log2ceil(unsigned v) { return v <= 1 ? 0 : static_cast<unsigned>(std::bit_width(v - 1)); }

int loadtexturefrom(Ttexture& texture, std::uint8_t* palette, std::FILE* stream, int kind) {
  if (!stream) {
    texture = Ttexture{};
    if (kind == imagepng) return texturefrom(texture, palette, nullptr, kind);  // the placeholder
    return -1;
  }
  const int result = texturefrom(texture, palette, stream, kind);
  if (kind != imagepng) std::fclose(stream);  // readpng closes its stream itself
  return result;
}

int loadtexture(Ttexture& texture, std::uint8_t* palette, const char* name, int kind) {
  return loadtexturefrom(texture, palette, opendatafile(name, "rb"), kind);
}

int loadpalimagefrom(Tpalimage& image, std::uint8_t* palette, std::FILE* stream, int kind) {
  image = Tpalimage{};
  if (!stream) return -1;
  const int result = palimagefrom(image, palette, stream, kind);
  if (kind != imagepng) std::fclose(stream);
  return result;
}

int loadpalimage(Tpalimage& image, std::uint8_t* palette, const char* name, int kind) {
  return loadpalimagefrom(image, palette, opendatafile(name, "rb"), kind);
}

Ttexture& Ttexture::operator=(Ttexture&& other) noexcept {
  if (this != &other) {
    log2pitch = std::exchange(other.log2pitch, 0);
    height = std::exchange(other.height, 0);
    pixels = std::exchange(other.pixels, nullptr);
    width = std::exchange(other.width, 0);
    texelbytes = std::exchange(other.texelbytes, 1);
    owner = std::move(other.owner);
  }
  return *this;
}

std::uint8_t* Ttexture::allocatepixels(std::size_t bytes, bool zeroed) {
  owner.reset();
  // A map of a large page or more (the Sun's is one) comes into memory in a few faults of large pages.
  if (bytes >= platform::largepagebytes) {
    owner.reset(static_cast<std::uint8_t*>(platform::allocatelargeblock(bytes)));
    if (owner && zeroed) std::memset(owner.get(), 0, bytes);
  } else {
    owner = zeroed ? ccalloc<std::uint8_t>(bytes) : cmalloc<std::uint8_t>(bytes);
  }
  pixels = owner.get();
  return pixels;
}

void Ttexture::adoptpixels(Tcbuffer<std::uint8_t[]> memory) {
  owner = std::move(memory);
  pixels = owner.get();
}

Tpalimage& Tpalimage::operator=(Tpalimage&& other) noexcept {
  if (this != &other) {
    width = std::exchange(other.width, 0);
    height = std::exchange(other.height, 0);
    pixels = std::exchange(other.pixels, nullptr);
    owner = std::move(other.owner);
  }
  return *this;
}

void freetexture(Ttexture& texture) { texture = Ttexture{}; }

void freepalimage(Tpalimage& image) { image = Tpalimage{}; }
