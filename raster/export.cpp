// Export sizes, the compression preference and the quick TGA.
#include "raster/export.h"

#include <algorithm>
#include <cstring>

#include "core/base/bytes.h"
#include "core/base/filenotices.h"
#include "core/base/uistrings.h"
#include "raster/imagefiles.h"

// ---- Export sizes ---------------------------------------------------------------------------------------------------

const Tsizerule imagewidthrule{8192, ui::imagewidthmaximum, 16, ui::imagewidthminimum};
const Tsizerule imageheightrule{8192, ui::imageheightmaximum, 16, ui::imageheightminimum};
// Both limits are themselves multiples of 4, so a clamped side needs no second correction and
// rounding down cannot take a side below the minimum. Keep this when changing any of the three
// numbers.
const Tsizerule filmwidthrule{maxfilmside, ui::filmwidthmaximum, 32, ui::filmwidthminimum, 4, ui::filmwidthmultiple};
const Tsizerule filmheightrule{maxfilmside, ui::filmheightmaximum, 32, ui::filmheightminimum, 4, ui::filmheightmultiple};
const Tsizerule filmraterule{maxfilmrate, ui::filmratemaximum, 1, ui::filmrateminimum};

// The value is corrected in place, so the multiple is tested on the clamped value. With the film
// width rule, 5000 gives one correction to 4096, 1023 gives one to 1020, and 640 gives none.
std::vector<Tsizecorrection> sizecorrections(int value, const Tsizerule& rule) {
  std::vector<Tsizecorrection> out;
  if (value > rule.maximum) {
    value = rule.maximum;
    out.push_back({rule.maximummessage, value});
  } else if (value < rule.minimum) {
    value = rule.minimum;
    out.push_back({rule.minimummessage, value});
  }
  if (rule.multiple > 1 && value % rule.multiple != 0) {
    value -= value % rule.multiple;  // value is positive here: rounded down
    out.push_back({rule.multiplemessage, value});
  }
  return out;
}

// Each correction holds the running value, so the last one is the final result.
int correctedsize(int value, const Tsizerule& rule) {
  const auto c = sizecorrections(value, rule);
  return c.empty() ? value : c.back().value;
}

int spinframerate(int value, int code) {
  // The step comes before the clamp: 200 stepped up stays 200, and an out-of-range 500 stepped
  // down lands on 200.
  if (code == 0) return std::clamp(value + 1, 1, maxfilmrate);
  if (code == 1) return std::clamp(value - 1, 1, maxfilmrate);
  return value;
}

// ---- Compression preference ---------------------------------------------------------------------------------------

std::vector<std::uint8_t> encodeaviopts(const Tavicompression& compression) {
  std::vector<std::uint8_t> b;
  const auto cc = [&b](const char* s) { appendbytes(b, s, 4); };
  cc("vids");
  cc(compression.codec == Tavicodec::dib ? "DIB " : "MJPG");
  appendu32le(b, 1);                                                                  // a key frame every frame
  // Clamped before scaling, so that decodeaviopts accepts the stored number: 90 is stored as 9000,
  // and 0 as 100.
  appendu32le(b, static_cast<std::uint32_t>(std::clamp(compression.quality, 1, 100) * 100));  // quality
  // The four fields fill 16 bytes; this adds the 28 zeros after them.
  b.resize(44, 0);
  return b;
}

Tavicompression decodeaviopts(const std::uint8_t* bytes, std::size_t size) {
  Tavicompression c;
  // The quality field ends at byte 16, so a shorter block keeps the defaults.
  if (!bytes || size < 16) return c;
  if (std::equal(bytes + 4, bytes + 8, "DIB ")) c.codec = Tavicodec::dib;
  // The division drops the remainder: 9050 reads as 90, while 99 reads as 0 and leaves the default
  // quality.
  const std::uint32_t quality = loadu32le(bytes + 12) / 100;
  if (quality >= 1 && quality <= 100) c.quality = static_cast<int>(quality);
  return c;
}

// ---- Film frames ---------------------------------------------------------------------------------------------------

void prepareaviframe(std::vector<std::uint8_t>& row) {
  if (!rasterstate.bits) return;
  const int width = backbuffer.width, height = backbuffer.height;
  const std::size_t stride = static_cast<std::size_t>(backbuffer.stride), bytes = 4 * static_cast<std::size_t>(width);
  row.resize(bytes);
  const auto at = [stride](int y) { return rasterstate.bits + static_cast<std::size_t>(y) * stride; };
  for (int y = 0; y < height; ++y) {
    // Keeps the start of the cleared columns inside the row when the frame is only one pixel wide.
    const int edge = std::min(width, 2);
    std::memset(at(y) + 4 * static_cast<std::size_t>(width - edge), 0, 4 * static_cast<std::size_t>(edge));
    if (y >= height - 2) std::memset(at(y), 0, bytes);
  }
  // Swaps rows in pairs from the outside in; with 5 rows, 0 and 4 then 1 and 3, the middle one
  // staying. The blackening must come first, since the bottom rows lie at the start of memory
  // afterwards.
  for (int y = 0; y < height / 2; ++y) {
    std::memcpy(row.data(), at(y), bytes);
    std::memcpy(at(y), at(height - 1 - y), bytes);
    std::memcpy(at(height - 1 - y), row.data(), bytes);
  }
}

// ---- Quick TGA ------------------------------------------------------------------------------------------------------

int writerendertga(const std::string& path, int width, int height) {
  if (!rasterstate.rows || path.empty()) return saveuntold;
  width = std::min({width, rasterclip.width, backbuffer.width});
  height = std::min({height, rasterclip.height, backbuffer.height});
  // TGA headers hold width and height in 16 bits each.
  if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return saveuntold;
  // The TGA writer of the frame buffer, over its top-left part (the rows keep their stride).
  const Tbackbuffer whole = backbuffer;
  backbuffer.width = width;
  backbuffer.height = height;
  const int result = saveimage(path.c_str(), imagetgafile);
  // The frame buffer gets its full size back whether or not the save succeeded.
  backbuffer = whole;
  return result;
}
