// Image file readers and writers: JPEG (libjpeg), PNG (libpng), BMP and TGA.
//
// libjpeg and libpng report errors by longjmp. Each function that calls them keeps the objects with
// destructors outside the guarded region (declared before setjmp, or in the caller's frame), so that a jump
// skips no destructor.
#include "raster/imagefiles.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include <png.h>

#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "core/base/wholefile.h"
#include "raster/jpegsupport.h"
#include "raster/texture.h"

namespace {

// ---- JPEG error handling -------------------------------------------------------------------------------------

// A stream that keeps producing scans is taken as corrupt.
constexpr int maxjpegscans = 500;

void jpegprogress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > maxjpegscans) jpegerrorexit(cinfo);
  }
}

// ---- Little-endian output ------------------------------------------------------------------------------------

class Twriter {
 public:
  explicit Twriter(std::FILE* f) : f_(f) {}
  void u8(unsigned v) { byte(static_cast<std::uint8_t>(v)); }
  void u16(unsigned v) {
    std::uint8_t b[2];
    storeu16le(b, static_cast<std::uint16_t>(v));
    bytes(b, 2);
  }
  void u32(std::uint32_t v) {
    std::uint8_t b[4];
    storeu32le(b, v);
    bytes(b, 4);
  }
  void bytes(const std::uint8_t* p, std::size_t n) {
    if (ok_ && std::fwrite(p, 1, n, f_) != n) ok_ = false;
  }
  bool ok() const { return ok_; }

 private:
  void byte(std::uint8_t b) { bytes(&b, 1); }
  std::FILE* f_;
  bool ok_ = true;
};

// True when the frame buffer can be written.
bool framebufferready() {
  return rasterstate.rows && backbuffer.width >= 1 && backbuffer.height >= 1;
}

// Writes the frame buffer through `write` into `path`, whole or not at all (an existing file stays as it
// was when the write fails); 0, or replacefile's failure (savetold when the user has been told why).
int saveframe(const char* path, bool (*write)(std::FILE*)) {
  if (!framebufferready()) return saveuntold;
  return replacefile(path, write);
}
// One frame-buffer row as blue, green, red triplets.
void rowtobgr(int y, std::uint8_t* out) {
  const std::uint8_t* p = rasterstate.rows[y];
  for (int x = 0; x < backbuffer.width; ++x, p += 4, out += 3) {
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
  }
}

}  // namespace

// ---- JPEG reader -------------------------------------------------------------------------------------------------

int decodejpegdib(std::FILE* stream, Tdib& dib) {
  if (!stream) return -1;
  dib = Tdib{};
  jpeg_decompress_struct cinfo;
  Tjpegerror error;
  jpeg_progress_mgr progress;
  cinfo.err = &error.mgr;
  setupjpegerror(error);
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::fclose(stream);
    dib.bits.clear();
    dib.palette.clear();
    return -1;
  }
  jpeg_create_decompress(&cinfo);
  progress.progress_monitor = jpegprogress;
  cinfo.progress = &progress;
  jpeg_stdio_src(&cinfo, stream);
  jpeg_read_header(&cinfo, TRUE);
  // Grey images stay 8-bit with a grey palette; everything else is converted to RGB by the library.
  const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  const std::size_t components = grey ? 1 : 3;
  const std::size_t stride = (cinfo.image_width * components + 3) & ~std::size_t{3};
  if (!imagesizeok(cinfo.image_width, cinfo.image_height, stride)) jpegerrorexit(reinterpret_cast<j_common_ptr>(&cinfo));
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != static_cast<int>(components) || cinfo.output_width != cinfo.image_width ||
      cinfo.output_height != cinfo.image_height)
    jpegerrorexit(reinterpret_cast<j_common_ptr>(&cinfo));
  bool allocated = true;
  try {
    dib.bits.assign(stride * cinfo.output_height, 0);
    if (grey) {
      dib.palette.resize(1024);
      for (int i = 0; i < 256; ++i) {
        dib.palette[4 * i] = dib.palette[4 * i + 1] = dib.palette[4 * i + 2] = static_cast<std::uint8_t>(i);
        dib.palette[4 * i + 3] = 0;
      }
    }
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  if (!allocated) jpegerrorexit(reinterpret_cast<j_common_ptr>(&cinfo));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = dib.bits.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  Tbitmapinfoheader& h = dib.header;
  h = Tbitmapinfoheader{};
  h.biWidth = static_cast<std::int32_t>(cinfo.output_width);
  h.biHeight = -static_cast<std::int32_t>(cinfo.output_height);
  h.biBitCount = grey ? 8 : 24;
  h.biSizeImage = static_cast<std::uint32_t>(stride * cinfo.output_height);
  // libjpeg delivers red, green, blue; the DIB holds blue, green, red.
  if (!grey)
    for (std::size_t y = 0; y < cinfo.output_height; ++y) {
      std::uint8_t* p = dib.bits.data() + y * stride;
      for (std::size_t x = 0; x < cinfo.output_width; ++x, p += 3) std::swap(p[0], p[2]);
    }
  jpeg_destroy_decompress(&cinfo);
  std::fclose(stream);
  return 0;
}

int loadjpegdata(const char* name, Tdib& dib) {
  std::FILE* f = opendatafile(name, "rb");
  return f ? decodejpegdib(f, dib) : -1;
}

int loadjpegfile(const char* path, Tdib& dib) {
  std::FILE* f = openregularfile(path);
  return f ? decodejpegdib(f, dib) : -1;
}

// ---- PNG reader ----------------------------------------------------------------------------------------------------

namespace {

[[noreturn]] void pngerror(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngwarning(png_structp, png_const_charp) {}

// What decodepng hands back. It lives in readpng's frame, which a libpng error (a longjmp into decodepng)
// never leaves, so the owners here are neither skipped nor left with stale values.
struct Tpngimage {
  Tcbuffer<std::uint8_t[]> buffer;  // pitch * (height + 1) pixels
  Tcbuffer<png_bytep[]> rows;       // height + 1 row pointers into buffer
  png_uint_32 width = 0, height = 0;
  std::size_t pitch = 0;  // pixels
};

// Reads the header and the image after the signature into `image`. false on any library error. The
// function holds nothing that needs destroying, so the error jump back into it skips no destructor.
bool decodepng(png_structp png, png_infop info, png_infop endinfo, std::FILE* stream, bool pow2pitch,
               Tpngimage& image) {
  if (setjmp(png_jmpbuf(png))) return false;
  // 3. Header.
  png_set_user_limits(png, maximageside, maximageside);
  // Only the critical chunks and tRNS make the picture. Every other chunk is skipped unread: libpng would read
  // some of them whole into memory it clears first, at whatever length (up to 2 GB) a damaged file declares.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  if (platform::fuzzingmode()) {
    // Fuzz programs only: let mutated data past the checksums so that the decoding behind them is reached.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  }
  png_init_io(png, stream);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colourtype = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colourtype, nullptr, nullptr, nullptr);
  // 4. Transformations to 8-bit blue, green, red, inverted alpha.
  png_set_strip_16(png);
  png_set_packing(png);
  if (colourtype == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
  if (colourtype == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand(png);
  if (colourtype == PNG_COLOR_TYPE_GRAY || colourtype == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colourtype != PNG_COLOR_TYPE_RGB_ALPHA && colourtype != PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_invert_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // 5.-6. Row size, pitch and the pixel memory (one spare row).
  const std::size_t pitch = pow2pitch ? std::size_t{1} << log2ceil(w) : w;
  if (png_get_rowbytes(png, info) != 4 * static_cast<std::size_t>(w) || !imagesizeok(pitch, h + 1, 4 * pitch))
    png_error(png, "image size");
  image.buffer = cmalloc<std::uint8_t>(4 * pitch * (h + 1));
  image.rows = cmalloc<png_bytep>(std::size_t{h} + 1);
  if (!image.buffer || !image.rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y <= h; ++y) image.rows[y] = image.buffer.get() + 4 * pitch * y;
  // 7. The image.
  png_read_image(png, image.rows.get());
  png_read_end(png, endinfo);
  image.width = w;
  image.height = h;
  image.pitch = pitch;
  return true;
}

}  // namespace

int readpng(std::FILE* stream, Tcbuffer<std::uint8_t[]>& pixels, int* width, int* height, bool pow2pitch) {
  if (!stream) return 1;
  // 1. The signature.
  png_byte signature[8];
  if (std::fread(signature, 1, 8, stream) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    std::fclose(stream);
    return 1;
  }
  // 2. Library structures; every library error comes back to decodepng.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngerror, pngwarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  png_infop endinfo = info ? png_create_info_struct(png) : nullptr;
  if (!endinfo) {
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    std::fclose(stream);
    return 1;
  }
  Tpngimage image;
  const bool ok = decodepng(png, info, endinfo, stream, pow2pitch, image);
  png_destroy_read_struct(&png, &info, &endinfo);
  std::fclose(stream);
  if (!ok) return 1;
  // 8. Seam padding: each row's first pixel repeated up to the pitch, the last row repeated below.
  const std::size_t w = image.width, h = image.height, pitch = image.pitch;
  std::uint8_t* out = image.buffer.get();
  for (std::size_t y = 0; y < h; ++y) {
    std::uint8_t* row = out + 4 * pitch * y;
    for (std::size_t x = w; x < pitch; ++x) std::memcpy(row + 4 * x, row, 4);
  }
  std::memcpy(out + 4 * pitch * h, out + 4 * pitch * (h - 1), 4 * pitch);
  pixels = std::move(image.buffer);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return 0;
}

int loadpngfile(const char* path, Tcbuffer<std::uint8_t[]>& pixels, int* width, int* height) {
  std::FILE* f = openregularfile(path);
  return f ? readpng(f, pixels, width, height, false) : 1;
}

// ---- Writers ------------------------------------------------------------------------------------------------------

namespace {

bool writejpeg(std::FILE* file) {
  jpeg_compress_struct cinfo;
  Tjpegerror error;
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(backbuffer.width));
  cinfo.err = &error.mgr;
  setupjpegerror(error);
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(backbuffer.width);
  cinfo.image_height = static_cast<JDIMENSION>(backbuffer.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, jpegquality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // Each row converted to red, green, blue in a row buffer (the frame buffer itself is not touched).
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint8_t* p = rasterstate.rows[cinfo.next_scanline];
    for (std::size_t x = 0; x < static_cast<std::size_t>(backbuffer.width); ++x) {
      row[3 * x] = p[4 * x + 2];
      row[3 * x + 1] = p[4 * x + 1];
      row[3 * x + 2] = p[4 * x];
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

bool writebmp(std::FILE* f) {
  const std::uint32_t w = static_cast<std::uint32_t>(backbuffer.width), h = static_cast<std::uint32_t>(backbuffer.height);
  const std::uint32_t rowsize = (3 * w + 3) & ~3u;
  Twriter out(f);
  // File header.
  out.u8('B');
  out.u8('M');
  out.u32(54 + rowsize * h);
  out.u32(0);
  out.u32(54);
  // The back buffer's header as a 24-bit bottom-up image (its size fields from the buffer written).
  const Tbitmapinfoheader& b = backbufferheader;
  out.u32(40);
  out.u32(w);
  out.u32(h);
  out.u16(1);
  out.u16(24);
  out.u32(b.biCompression);
  out.u32(rowsize * h);
  out.u32(static_cast<std::uint32_t>(b.biXPelsPerMeter));
  out.u32(static_cast<std::uint32_t>(b.biYPelsPerMeter));
  out.u32(b.biClrUsed);
  out.u32(b.biClrImportant);
  // Rows from the bottom, padded to four bytes.
  std::vector<std::uint8_t> row(rowsize, 0);
  for (int y = backbuffer.height - 1; y >= 0 && out.ok(); --y) {
    rowtobgr(y, row.data());
    out.bytes(row.data(), rowsize);
  }
  return out.ok();
}

bool writetga(std::FILE* f) {
  Twriter out(f);
  out.u8(0);  // identification length
  out.u8(0);  // no colour map
  out.u8(2);  // uncompressed true colour
  for (int i = 0; i < 5; ++i) out.u8(0);  // colour-map fields: first entry, length, entry size
  out.u16(0);  // x origin
  out.u16(0);  // y origin
  out.u16(static_cast<unsigned>(backbuffer.width) & 0xFFFF);
  out.u16(static_cast<unsigned>(backbuffer.height) & 0xFFFF);
  out.u8(24);    // bits per pixel
  out.u8(0x20);  // first row at the top
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(backbuffer.width));
  for (int y = 0; y < backbuffer.height && out.ok(); ++y) {
    rowtobgr(y, row.data());
    out.bytes(row.data(), row.size());
  }
  return out.ok();
}

bool writepng(std::FILE* f) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngerror, pngwarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(png ? &png : nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 9);
  png_set_compression_mem_level(png, 8);
  png_set_compression_strategy(png, 0);
  png_set_compression_window_bits(png, 15);
  png_set_compression_method(png, 8);
  png_set_compression_buffer_size(png, 8192);
  png_set_IHDR(png, info, static_cast<png_uint_32>(backbuffer.width), static_cast<png_uint_32>(backbuffer.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the fourth byte
  png_set_bgr(png);
  png_write_image(png, rasterstate.rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

int savejpeg(const char* path) { return saveframe(path, writejpeg); }
int savebmp(const char* path) { return saveframe(path, writebmp); }
int savetga(const char* path) { return saveframe(path, writetga); }
int savepng(const char* path) { return saveframe(path, writepng); }

int saveimage(const char* path, int format) {
  // Each writer saves through replacefile: a failure leaves an existing file of that name untouched.
  switch (format) {
    case imagebmp: return savebmp(path);
    case imagetgafile: return savetga(path);
    case imagepngfile: return savepng(path);
    default: return savejpeg(path);
  }
}
