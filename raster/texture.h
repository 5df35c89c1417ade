// Images and textures read from the data folder: palette images (`Tpalimage`, rows packed) and textures
// (`Ttexture`, rows on a power-of-two pitch so that renderers address a pixel by shifting).
//
// File kinds: 0 ".cel" (the program's own 8-bit indexed or 24-bit image), 2 PNG (through readpng,
// imagefiles.h), 7 TGA (indexed, grey or true colour, plain or run-length encoded).
//
// ".cel" layout, little-endian: 0 magic (0x9119 8-bit indexed, 0x911A 24-bit; any other value is read as
// 8-bit), 2 width, 4 height, 6..31 reserved, 32 palette of 256 triplets red, green, blue, 800 pixels (top
// row first, width bytes per row, 3 * width for 24-bit, no padding).
//
// Palette argument of the loaders: null converts the file's colours to indices of the main palette;
// `palettekeep` keeps the indices and skips the file's palette; a 1024-byte buffer receives the file's
// palette (blue, green, red, 0) and the indices are kept.
//
// Every size read from a file is checked before allocation: at most maximageside pixels a side and
// maximagebytes of pixel memory. Pixel memory comes from the C heap (a failed allocation is a -1, never an
// exception) and is owned by the record (`owner`); `pixels` points into it, or at memory a caller keeps
// when it sets `pixels` itself. Records move but do not copy. The loaders share library state while one
// image is read and are not re-entrant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "core/base/cbuffer.h"
#include "platform/platform.h"

struct Ttexture {
  Ttexture() = default;
  Ttexture(Ttexture&& other) noexcept { *this = std::move(other); }
  // Takes the other's pixels and sizes; the other is left empty.
  Ttexture& operator=(Ttexture&& other) noexcept;
  Ttexture(const Ttexture&) = delete;
  Ttexture& operator=(const Ttexture&) = delete;

  // Replaces the pixels with `bytes` bytes of the texture's own, uninitialised (zeroed when `zeroed`); the
  // sizes are left to the caller. Null, and no pixels, when the memory is not available.
  std::uint8_t* allocatepixels(std::size_t bytes, bool zeroed = false);
  // Takes C-heap pixel memory as the texture's own (`pixels` points at it).
  void adoptpixels(Tcbuffer<std::uint8_t[]> memory);

  std::uint32_t log2pitch = 0;  // row pitch 2^(log2pitch & 0xFFFF) units (bytes; 4-byte pixels for PNG);
                                // + texture24bit for 24-bit ".cel" pixels
  std::uint32_t height = 0;     // rows
  std::uint8_t* pixels = nullptr;
  std::uint32_t width = 0;  // used part of each row: bytes for ".cel" (3 * pixels for 24-bit), else pixels
  std::uint32_t texelbytes = 1;  // bytes of one pitch unit: 4 for PNG textures (blue, green, red, inverted alpha),
                                 // 1 for the others
  Tcbuffer<std::uint8_t[]> owner;  // the pixel memory the texture owns (null when `pixels` is a caller's)
};
constexpr std::uint32_t texture24bit = 0x10000;

struct Tpalimage {
  Tpalimage() = default;
  Tpalimage(Tpalimage&& other) noexcept { *this = std::move(other); }
  Tpalimage& operator=(Tpalimage&& other) noexcept;
  Tpalimage(const Tpalimage&) = delete;
  Tpalimage& operator=(const Tpalimage&) = delete;

  std::uint32_t width = 0;  // pixels; + palimagenotindexed when the pixels are not 8-bit indices
  std::uint32_t height = 0;
  std::uint8_t* pixels = nullptr;  // packed rows; 24-bit ".cel" data 3 bytes a pixel; PNG data as readpng
  Tcbuffer<std::uint8_t[]> owner;  // the pixel memory the image owns
};
constexpr std::uint32_t palimagenotindexed = 0x8000000;

enum : int { imagecel = 0, imagepng = 2, imagetga = 7 };

// The palette argument "keep the indices, skip the file's palette" (all bits set).
inline std::uint8_t* const palettekeep = reinterpret_cast<std::uint8_t*>(~std::uintptr_t{0});

// Limits on images read from files.
constexpr std::uint32_t maximageside = 32768;
constexpr std::size_t maximagebytes = std::size_t{128} << 20;
// Fuzz programs (platform::fuzzingmode): 16 MiB. A 300-byte JPEG may declare a legitimate 24-megapixel picture,
// which the instrumented decoder takes seconds to expand: only slow, and a fuzz target's time goes further on
// smaller ones.
constexpr std::size_t maxfuzzimagebytes = std::size_t{16} << 20;
// The size check of every image reader: sides 1..maximageside and `height` rows of `rowbytes` bytes within
// maximagebytes.
inline bool imagesizeok(std::size_t width, std::size_t height, std::size_t rowbytes) {
  return width >= 1 && height >= 1 && width <= maximageside && height <= maximageside &&
         rowbytes <= (platform::fuzzingmode() ? maxfuzzimagebytes : maximagebytes) / height;
}

// Smallest n with 2^n >= v (0 for v <= 1; 32 above 2^31).
unsigned log2ceil(unsigned v);

// Loads a texture from a data file (opendatafile). 0, or -1 when the file is missing, the kind or TGA
// type is not supported, a size is out of range, the palette is short or memory is short. A PNG that
// cannot be read leaves a 1 x 1 white texture so that it can still be drawn (and returns -1). Short pixel
// data are not an error: the rows not read stay 0.
int loadtexture(Ttexture& texture, std::uint8_t* palette, const char* name, int kind);
// The same from an open stream, which it closes.
int loadtexturefrom(Ttexture& texture, std::uint8_t* palette, std::FILE* stream, int kind);

// Loads a palette image (packed rows); palette null or a 1024-byte buffer (for ".cel" null keeps the
// indices). 0 or -1 as loadtexture, without the placeholder.
int loadpalimage(Tpalimage& image, std::uint8_t* palette, const char* name, int kind);
int loadpalimagefrom(Tpalimage& image, std::uint8_t* palette, std::FILE* stream, int kind);

// Free the pixel memory and clear the record.
void freetexture(Ttexture& texture);
void freepalimage(Tpalimage& image);
