// Conversions of the 32-bit frame buffer for displays of fewer colours and for the night-vision mode.
//
// The frame buffer holds 32-bit pixels, bytes blue, green, red and an unused fourth byte, rows top-down
// (raster/framebuffer.h). Each conversion writes a new image of the same size; the 16-colour one also spreads
// its error into the frame buffer itself. They run only after a new frame or a change of display depth.
//
//   display depth      target                       dither
//   below 8            16 colours, 8-bit indices     serpentine error diffusion
//   8 .. 14            256 colours, 8-bit indices    4 x 4 Bayer matrix
//   15 .. 23           16 bits, 5-5-5                2 x 2 Bayer matrix
//   24 and more        none: the frame buffer is shown as it is
// (A 24-bit X11 visual stores 32 bits per pixel and shows 8 bits per channel, so it counts as full colour.)
#pragma once

#include <array>
#include <cstdint>

struct Tpixels32 {
  std::uint8_t* bits;  // row 0 first
  int width;
  int height;
  int stride;  // bytes per row
};

inline constexpr int lowdepth_16colours = 4;
inline constexpr int lowdepth_256colours = 8;
inline constexpr int lowdepth_555 = 16;
inline constexpr int lowdepth_none = 32;
// The conversion target of a display depth (one of the four values above).
int lowdepthtarget(int displaydepth);

// The standard Bayer matrices, rows by y.
inline constexpr int bayer2[2][2] = {{0, 2}, {3, 1}};
inline constexpr int bayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Palettes as 0xRRGGBB words.
std::array<std::uint32_t, 256> palette256();
std::array<std::uint32_t, 16> palette16();
std::array<std::uint32_t, 256> nightpalette();  // entry i: red i, green 0, blue 0

// The 256-colour index of one pixel at (x, y).
std::uint8_t index256(int blue, int green, int red, int x, int y);
// The 5-5-5 word of one pixel at (x, y) (red highest).
std::uint16_t pixel555(int blue, int green, int red, int x, int y);

// Whole-image conversions into dst (dststride bytes per row).
void convert256(const Tpixels32& src, std::uint8_t* dst, int dststride);
void convert555(const Tpixels32& src, std::uint16_t* dst, int dststride);
// Modifies src: the error of each pixel goes to its neighbours.
void convert16colours(const Tpixels32& src, std::uint8_t* dst, int dststride);
// Night vision: index (blue + 2 green + red) / 4 into nightpalette().
void convertnight(const Tpixels32& src, std::uint8_t* dst, int dststride);

// The 32-bit pixels of an image of 8-bit indices: dst pixel (x, y) = table[index (x, y)], `width` x `height`
// pixels, strides in bytes. What a painter would make of the indexed image with that colour table, made here
// into a buffer that can be kept from frame to frame.
void expandindices(const std::uint8_t* src, int srcstride, int width, int height, const std::uint32_t table[256],
                   std::uint32_t* dst, int dststride);
