// Low-depth and night conversions of the frame buffer.
#include "shell/displayconvert.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int lowdepthtarget(int depth) {
  if (depth < 8) return lowdepth_16colours;
  if (depth <= 14) return lowdepth_256colours;
  if (depth <= 23) return lowdepth_555;
  return lowdepth_none;
}

std::array<std::uint32_t, 256> palette256() {
  std::array<std::uint32_t, 256> p{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t blue = i & 0xC0, green = (i & 0x38) * 4, red = (i & 7) * 32;
    p[i] = (red << 16) | (green << 8) | blue;
  }
  return p;
}

std::array<std::uint32_t, 16> palette16() {
  std::array<std::uint32_t, 16> p{};
  for (std::uint32_t i = 0; i < 8; ++i) {
    const std::uint32_t red = (i & 1) ? 128 : 0, green = (i & 2) ? 128 : 0, blue = (i & 4) ? 128 : 0;
    p[i] = (red << 16) | (green << 8) | blue;
  }
  p[8] = 0xC0C0C0;
  for (std::uint32_t i = 9; i < 16; ++i) {
    const std::uint32_t red = (i & 1) ? 255 : 0, green = (i & 2) ? 255 : 0, blue = (i & 4) ? 255 : 0;
    p[i] = (red << 16) | (green << 8) | blue;
  }
  return p;
}

std::array<std::uint32_t, 256> nightpalette() {
  std::array<std::uint32_t, 256> p{};
  for (std::uint32_t i = 0; i < 256; ++i) p[i] = i << 16;
  return p;
}

std::uint8_t index256(int blue, int green, int red, int x, int y) {
  const int d = bayer4[y & 3][x & 3];
  int b = blue & 0xC0;
  if (d < (blue & 0x3F) / 4 && b < 0xC0) b += 0x40;
  int g = green & 0xE0;
  if (d < (green & 0x1F) / 2 && g < 0xE0) g += 0x20;
  int r = red & 0xE0;
  if (d < (red & 0x1F) / 2 && r < 0xE0) r += 0x20;
  return static_cast<std::uint8_t>(b + g / 4 + r / 32);
}

std::uint16_t pixel555(int blue, int green, int red, int x, int y) {
  const int d = bayer2[y & 1][x & 1];
  const auto channel = [d](int v) {
    int base = v & 0xF8;
    if (d < (v & 7) && base < 0xF8) base += 8;
    return base;
  };
  return static_cast<std::uint16_t>(channel(red) * 128 + channel(green) * 4 + channel(blue) / 8);
}

void convert256(const Tpixels32& src, std::uint8_t* dst, int dststride) {
  for (int y = 0; y < src.height; ++y) {
    const std::uint8_t* s = src.bits + static_cast<std::ptrdiff_t>(y) * src.stride;
    std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(y) * dststride;
    for (int x = 0; x < src.width; ++x, s += 4) d[x] = index256(s[0], s[1], s[2], x, y);
  }
}

void convert555(const Tpixels32& src, std::uint16_t* dst, int dststride) {
  for (int y = 0; y < src.height; ++y) {
    const std::uint8_t* s = src.bits + static_cast<std::ptrdiff_t>(y) * src.stride;
    auto* d = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(dst) + static_cast<std::ptrdiff_t>(y) * dststride);
    for (int x = 0; x < src.width; ++x, s += 4) d[x] = pixel555(s[0], s[1], s[2], x, y);
  }
}

void convert16colours(const Tpixels32& src, std::uint8_t* dst, int dststride) {
  const auto pixel = [&](int x, int y) { return src.bits + static_cast<std::ptrdiff_t>(y) * src.stride + 4 * x; };
  // Adds an error share to one channel of a pixel, clamped to 0..255.
  const auto spread = [](std::uint8_t* p, int channel, int share) {
    p[channel] = static_cast<std::uint8_t>(std::clamp(p[channel] + share, 0, 255));
  };
  for (int y = 0; y < src.height; ++y) {
    const bool odd = (y & 1) != 0;
    const bool below = y + 1 < src.height;
    for (int i = 0; i < src.width; ++i) {
      // Even rows (row 0 too) run from right to left, odd rows from left to right.
      const int x = odd ? i : src.width - 1 - i;
      std::uint8_t* p = pixel(x, y);
      const int value[3] = {p[2], p[1], p[0]};  // red, green, blue
      int level[3];
      int index = 0;
      if (value[0] < 160 && value[1] < 160 && value[2] < 160) {
        for (int c = 0; c < 3; ++c) {
          level[c] = (value[c] + 32) & 0x80;
          if (level[c]) index |= 1 << c;
        }
      } else {
        for (int c = 0; c < 3; ++c) {
          level[c] = value[c] >= 128 ? 255 : 0;
          if (level[c]) index |= 1 << c;
        }
        index += 8;
      }
      dst[static_cast<std::ptrdiff_t>(y) * dststride + x] = static_cast<std::uint8_t>(index);
      for (int c = 0; c < 3; ++c) {
        const int error = value[c] - level[c];
        const int channel = 2 - c;  // byte of the channel in the pixel
        if (odd) {
          if (x + 1 < src.width) spread(pixel(x + 1, y), channel, error >> 1);
          if (below && x > 0) spread(pixel(x - 1, y + 1), channel, (error + 1) / 2);
        } else {
          if (x > 0) spread(pixel(x - 1, y), channel, (error + 1) / 2);
          if (below && x < src.width - 1) spread(pixel(x + 1, y + 1), channel, error >> 1);
        }
      }
    }
  }
}

void convertnight(const Tpixels32& src, std::uint8_t* dst, int dststride) {
  for (int y = 0; y < src.height; ++y) {
    const std::uint8_t* s = src.bits + static_cast<std::ptrdiff_t>(y) * src.stride;
    std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(y) * dststride;
    int x = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: blue + 2 green + red of two pixels in 32-bit sums from multiplying their 16-bit
    // channels by 1, 2, 1, 0 and adding the pairs; the pairs' halves are gathered apart and added.
    const __m128i weights = _mm_setr_epi16(1, 2, 1, 0, 1, 2, 1, 0), zero = _mm_setzero_si128();
    const auto four = [&](const std::uint8_t* p) {  // the four sums of the pixels at p, divided by 4
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128 lo = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weights));
      const __m128 hi = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weights));
      const __m128i sums = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))),
                                         _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))));
      return _mm_srli_epi32(sums, 2);
    };
    for (; x + 16 <= src.width; x += 16, s += 64) {
      const __m128i first = _mm_packs_epi32(four(s), four(s + 16));
      const __m128i second = _mm_packs_epi32(four(s + 32), four(s + 48));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(first, second));
    }
#endif
    for (; x < src.width; ++x, s += 4) d[x] = static_cast<std::uint8_t>((s[0] + 2 * s[1] + s[2]) / 4);
  }
}

void expandindices(const std::uint8_t* src, int srcstride, int width, int height, const std::uint32_t table[256],
                   std::uint32_t* dst, int dststride) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(y) * srcstride;
    auto* d = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(dst) +
                                               static_cast<std::ptrdiff_t>(y) * dststride);
    int x = 0;
#if defined(__SSE2__)
    // The image is written once and read later by the painter: four pixels at a time go straight to memory
    // (streaming stores) instead of first reading into the cache the lines they overwrite. From the first
    // pixel on a 16-byte boundary.
    for (; x < width && reinterpret_cast<std::uintptr_t>(d + x) % 16 != 0; ++x) d[x] = table[s[x]];
    for (; x + 4 <= width; x += 4)
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + x),
                       _mm_setr_epi32(static_cast<int>(table[s[x]]), static_cast<int>(table[s[x + 1]]),
                                      static_cast<int>(table[s[x + 2]]), static_cast<int>(table[s[x + 3]])));
#endif
    for (; x < width; ++x) d[x] = table[s[x]];
  }
#if defined(__SSE2__)
  _mm_sfence();  // the streamed pixels are in memory before anyone reads the image
#endif
}
