// libFuzzer target: the polygon rasterizer on random polygons (any vertex, texture coordinate, light and flag
// values; off-screen, huge and degenerate shapes; textures of any size and kind) into a small frame buffer whose
// clip rectangle leaves a guard frame. A write outside the clip rectangle or a read outside the texture stops
// the run (the guard check below, or AddressSanitizer on the exact-size texture allocation).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/model/view.h"
#include "raster/framebuffer.h"
#include "raster/rasterpoly.h"

namespace {

constexpr int width = 40, height = 30, margin = 3;

// Fields of the input in order; zeros once it is used up.
struct Tbytes {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(at < size ? data[at++] : 0) << (8 * k);
    return v;
  }
  std::uint8_t u8() { return at < size ? data[at++] : 0; }
};

// A coordinate: often near the buffer (in 1/16 pixels), sometimes anywhere.
std::int32_t coordinate(Tbytes& b) {
  const std::uint32_t v = b.u32();
  if ((v & 3) != 0) return static_cast<std::int32_t>((static_cast<std::int32_t>(v) >> 2) % (80 * 16)) * 4096;
  return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!rasterstate.rows) setbackbuffersize(width, height);
  clearframebuffer(0);
  rasterclip.xmin = margin;
  rasterclip.ymin = rasterclip.bandtop = margin;
  rasterclip.xmax = width - 1 - margin;
  rasterclip.ymax = rasterclip.bandbottom = height - 1 - margin;

  Tbytes b{data, size};
  const std::uint8_t setup = b.u8();
  mirror_view = setup & 1;
  rasterpolystate.bilinear = (setup & 2) != 0;
  rasterpolystate.moonsunangle = static_cast<std::uint16_t>(b.u32());
  // The texture: 8-bit or 32-bit, 1..64 by 1..64 texels, pixel memory of exactly pitch * height texels.
  const bool wide = (setup & 4) != 0;
  const std::uint8_t dims = b.u8();
  Ttexture texture;
  texture.width = 1u + (dims & 0x3F);
  texture.height = 1u + (b.u8() & 0x3F);
  unsigned shift = 0;
  while ((1u << shift) < texture.width) ++shift;
  texture.log2pitch = shift;
  texture.texelbytes = wide ? 4 : 1;
  const std::size_t bytes = (std::size_t{1} << shift) * texture.height * texture.texelbytes;
  std::vector<std::uint8_t> pixels(bytes);
  for (std::size_t k = 0; k < bytes; ++k) pixels[k] = static_cast<std::uint8_t>(k * 37 + dims);
  texture.pixels = pixels.data();
  std::vector<std::uint8_t> palette(1024);
  for (int k = 0; k < 1024; ++k) palette[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k * 13);

  Trasterpoly p;
  p.count = b.u8() % (maxrastervertices + 2);
  for (int j = 0; j < maxrastervertices; ++j) {
    Trastervertex& v = p.vertex[j];
    v.x = coordinate(b);
    v.y = coordinate(b);
    v.u = static_cast<std::int32_t>(b.u32());
    v.v = static_cast<std::int32_t>(b.u32());
    v.intensity = static_cast<std::int32_t>(b.u32());
    v.edge = static_cast<std::int32_t>(b.u32());
  }
  p.flags = b.u32();
  p.flatintensity = static_cast<std::int32_t>(b.u32());
  p.tint = b.u32();
  p.edgecolour = b.u32();
  p.terminatorcolour = b.u32();
  p.texture = (setup & 8) ? nullptr : &texture;
  p.palette = (setup & 16) ? nullptr : palette.data();
  p.profile = (setup & 32) != 0;
  if (setup & 64) {  // any two ends: the ramp mix must stay in range whatever the palette holds
    p.ramp.affine = true;
    p.ramp.first = b.u32() & 0xFFFFFFu;
    p.ramp.last = b.u32() & 0xFFFFFFu;
  }
  if (!rasterstate.mainpalette) initrasterlib();
  rasterpolygon(p);

  // Nothing outside the clip rectangle.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= margin && y >= margin && x < width - margin && y < height - margin;
      if (!inside && *raster::pixelat(x, y) != 0) std::abort();
    }
  return 0;
}
