// Image file readers and writers.
//
// JPEG goes through libjpeg (API version 62) and PNG through libpng; BMP and TGA are written by this
// code. The writers store the whole frame buffer (framebuffer.h: `backbuffer` and the row table).
//
// Readers check every size before allocating (texture.h: maximageside, maximagebytes) and report a bad
// file as an error; nothing here ends the process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/base/cbuffer.h"
#include "raster/framebuffer.h"

// A decoded JPEG in the layout of a Windows DIB: top-down rows (biHeight = -height), each row stride =
// (width * components + 3) rounded down to a multiple of 4 bytes. Colour images are 24-bit blue, green,
// red; grey images are 8-bit with the grey palette (i, i, i, 0).
struct Tdib {
  Tbitmapinfoheader header;
  std::vector<std::uint8_t> palette;  // 1024 bytes for 8-bit images, else empty
  std::vector<std::uint8_t> bits;     // stride * height bytes
};

// Decodes a JPEG stream into dib. 0, or -1 when the stream is not a readable JPEG, the image is too large
// or memory is short. Closes the stream in every case.
int decodejpegdib(std::FILE* stream, Tdib& dib);
// decodejpegdib of a data file (opendatafile); -1 when it is not found.
int loadjpegdata(const char* name, Tdib& dib);
// decodejpegdib of a file by its path; -1 when it cannot be opened.
int loadjpegfile(const char* path, Tdib& dib);

// Reads a PNG stream into a new array of pitch * (height + 1) 4-byte pixels blue, green, red, inverted
// alpha (0 opaque, 255 transparent; 0 for images without alpha). Palette and grey images are expanded,
// 16-bit channels stripped to 8, transparency chunks turned into alpha. The pitch is the width, or with
// pow2pitch the smallest power of two not below it; the pixels from the width to the pitch repeat the
// row's first pixel and row `height` repeats the last row, so that textures wrap without a seam. 0 on
// success (`pixels` owns the array), 1 on any failure (`pixels` is left as it was). Closes the stream.
int readpng(std::FILE* stream, Tcbuffer<std::uint8_t[]>& pixels, int* width, int* height, bool pow2pitch);
// readpng of a file by its path without the power-of-two pitch; 1 when it cannot be opened.
int loadpngfile(const char* path, Tcbuffer<std::uint8_t[]>& pixels, int* width, int* height);

// Image formats of saveimage.
enum : int { imagejpeg = 0, imagebmp = 1, imagetgafile = 2, imagepngfile = 3 };
// Writes the frame buffer: 1 BMP, 2 TGA, 3 PNG, any other value JPEG. 0 on success, else replacefile's failure
// code. The file is saved through replacefile (a temporary file of a unique name beside it, renamed over it): a
// failure leaves no partial file and an existing file of that name as it was, and a name that is a device, a
// FIFO, a folder, a link to one of them or a read-only file is never written (the user is told why: savetold).
int saveimage(const char* path, int format);
// JPEG, baseline, quality jpegquality; the frame buffer is left as it was.
int savejpeg(const char* path);
// 24-bit bottom-up Windows bitmap with a 54-byte header (the header fields of backbufferheader).
int savebmp(const char* path);
// Uncompressed 24-bit true-colour TGA, first row at the top.
int savetga(const char* path);
// 8-bit RGB PNG, zlib compression level 9.
int savepng(const char* path);
constexpr int jpegquality = 80;
