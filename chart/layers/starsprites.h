// Star sprites outside the frame buffer, and text as a coverage bitmap.
//
// The sprites themselves (128 brightness rows x 21 colour classes, three styles, the cache file) are the
// raster library's (raster/sprites.h); the chart builds them at start-up. Here: a sprite as a whole picture
// for the magnitude legend window and for canvases, and the rendering of a text into a coverage bitmap for
// the text labels of the annotations.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/fonts.h"

class ChartCanvas;

// A star sprite as a picture: the octant mirrored eight ways around the centre pixel (side 2 radius + 1),
// 32-bit pixels blue, green, red, 0 row by row. Row clamp(brightness, 0, 255) / 2 of the table, class 5 while
// show_star_colours is 0. In night mode (`night`) green and blue are 0. Empty (side 0) while no sprite table
// is loaded.
struct Tspriteimage {
  int side = 0;
  int peak = 1;  // the sprite's core radius
  std::vector<std::uint8_t> pixels;
};
Tspriteimage starspriteimage(int brightness, int cls, bool night);
// Draws the sprite centred at (x, y) on a canvas (the legend window's device) and returns its core radius.
int drawstarbitmapdc(ChartCanvas& canvas, int x, int y, int brightness, int cls, bool night);

// A text in a bitmap font as coverage bytes, row by row: 127 where a glyph pixel is set, 0 elsewhere. Width and
// height are at least 1 (a line feed starts a new line of the font's height). Returns the bytes.
std::vector<std::uint8_t> rendertextbitmap(const Tbitmapfont& font, const char* text, int& width, int& height);
// The height of a line of text in a bitmap font: its tallest glyph.
int bitmaplineheight(const Tbitmapfont& font);
// The width and height rendertextbitmap gives the text, without rendering it.
void textbitmapsize(const Tbitmapfont& font, const char* text, int& width, int& height);
