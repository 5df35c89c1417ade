// The Earth map pictures of the data folder: "dati\earth_2.jpg", "dati\earth_3.jpg" and "dati\earth_4.jpg", the
// same equirectangular world map in three increasing sizes (the site map shows earth_3; the eclipse maps zoom from
// earth_2 through earth_4).
//
// Layout of every picture: equirectangular, north at the top, longitude 0 in the middle column, east to the right;
// a place of east longitude lambda and latitude phi (radians) lies at x = (1 + lambda / pi) W / 2 and
// y = (0.5 - phi / pi) H. Sizes: 720 x 360, 1440 x 720 and 2700 x 1350 (the source's own size, not enlarged).
//
// The source is NASA's Blue Marble as Debian's marble-qt-data ships it (maps/earth/bluemarble/bluemarble.jpg,
// 2700 x 1350, already in this layout); each picture is its box-filtered reduction. Without the package a plain
// stand-in (blue sea, a graticule every 30 degrees) is written, so that the windows still work.
//
// Usage: earthmapgen --out DIR [--marble DIR]   (DIR of marble: the package's usr/share folder)
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
// libjpeg needs FILE declared first.
#include <jpeglib.h>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/datafiles.h"

namespace {

struct Tpicture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // rows top-down, 3 bytes a pixel
  bool empty() const { return rgb.empty(); }
};

struct Tjpegerror {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

void jpegfailed(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  info->err->format_message(info, text);
  std::fprintf(stderr, "earthmapgen: %s\n", text);
  std::longjmp(reinterpret_cast<Tjpegerror*>(info->err)->back, 1);
}

// Largest side accepted from the source (the package's map is 2700 pixels wide).
constexpr int kMaxSide = 20000;

Tpicture readjpeg(const std::string& path) {
  Tpicture p;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return p;
  jpeg_decompress_struct info{};
  Tjpegerror error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegfailed;
  if (setjmp(error.back)) {
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return Tpicture{};
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_width == 0 || info.output_height == 0 || info.output_width > kMaxSide ||
      info.output_height > kMaxSide || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return p;
  }
  p.width = static_cast<int>(info.output_width);
  p.height = static_cast<int>(info.output_height);
  p.rgb.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = p.rgb.data() + static_cast<std::size_t>(info.output_scanline) * static_cast<std::size_t>(p.width) * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  return p;
}

bool writejpeg(const Tpicture& p, std::FILE* f) {
  jpeg_compress_struct info{};
  Tjpegerror error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegfailed;
  if (setjmp(error.back)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(p.width);
  info.image_height = static_cast<JDIMENSION>(p.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 88, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(p.rgb.data()) +
                   static_cast<std::size_t>(info.next_scanline) * static_cast<std::size_t>(p.width) * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::ferror(f) == 0;
}

// The source reduced to width x height: each target pixel is the mean of the source area it covers (partial source
// pixels weighted by their covered share). A target as large as the source is a copy.
Tpicture reduce(const Tpicture& source, int width, int height) {
  if (width == source.width && height == source.height) return source;
  Tpicture t;
  t.width = width;
  t.height = height;
  t.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  const double sx = static_cast<double>(source.width) / width, sy = static_cast<double>(source.height) / height;
  for (int y = 0; y < height; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (int x = 0; x < width; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      double sum[3] = {0, 0, 0}, weight = 0;
      for (int v = static_cast<int>(y0); v < std::min(source.height, static_cast<int>(std::ceil(y1))); ++v) {
        const double wy = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
        for (int u = static_cast<int>(x0); u < std::min(source.width, static_cast<int>(std::ceil(x1))); ++u) {
          const double w = wy * (std::min<double>(u + 1, x1) - std::max<double>(u, x0));
          const unsigned char* s = &source.rgb[(static_cast<std::size_t>(v) * source.width + u) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += w * s[c];
          weight += w;
        }
      }
      unsigned char* d = &t.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      for (int c = 0; c < 3; ++c) d[c] = static_cast<unsigned char>(std::lround(sum[c] / std::max(weight, 1e-12)));
    }
  }
  return t;
}

// Plain sea with a graticule every 30 degrees (the equator and the prime meridian brighter), in the map layout.
Tpicture standin(int width, int height) {
  Tpicture p;
  p.width = width;
  p.height = height;
  p.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double lon = (x + 0.5) * 360.0 / width - 180, lat = 90 - (y + 0.5) * 180.0 / height;
      const double step = 360.0 / width;
      auto online = [&](double value) { return std::fabs(std::remainder(value, 30.0)) < step * 0.75; };
      const bool main = std::fabs(lon) < step * 0.75 || std::fabs(lat) < step * 0.75;
      unsigned char* d = &p.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      const unsigned char sea[3] = {16, 40, 96}, line[3] = {70, 100, 160}, bright[3] = {150, 170, 210};
      const unsigned char* c = main ? bright : (online(lon) || online(lat)) ? line : sea;
      std::memcpy(d, c, 3);
    }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, marble;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--out") out = argv[i + 1];
    else if (key == "--marble") marble = argv[i + 1];
    else out.clear(), i = argc;
  }
  if (out.empty() || argc % 2 == 0) {
    std::fprintf(stderr, "usage: earthmapgen --out DIR [--marble DIR]\n");
    return 2;
  }
  Tpicture source;
  if (!marble.empty()) {
    const std::string path = marble + "/marble/data/maps/earth/bluemarble/bluemarble.jpg";
    source = readjpeg(path);
    if (source.empty() || source.width != 2 * source.height)
      std::fprintf(stderr, "earthmapgen: %s not read as a 2:1 map; plain maps stand in\n", path.c_str()), source = {};
  }
  struct Tsize {
    const char* name;
    int width;
  };
  const Tsize sizes[] = {{"earth_2.jpg", 720}, {"earth_3.jpg", 1440}, {"earth_4.jpg", 2700}};
  for (const Tsize& s : sizes) {
    const int width = source.empty() ? s.width : std::min(s.width, source.width);
    const Tpicture p = source.empty() ? standin(width, width / 2) : reduce(source, width, width / 2);
    const std::string path = out + "/" + s.name;
    if (replacefile(path, [&](std::FILE* f) { return writejpeg(p, f); }) != 0) {
      std::fprintf(stderr, "earthmapgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::printf("earthmapgen: earth_2.jpg, earth_3.jpg, earth_4.jpg written to %s (%s)\n", out.c_str(),
              source.empty() ? "stand-in maps" : "Blue Marble");
  return 0;
}
