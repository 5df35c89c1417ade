// The AVI film writer.
//
// File layout (sizes little-endian, every chunk padded to an even length):
//
//   RIFF 'AVI '
//     LIST 'hdrl'
//       avih                 main header: frame period, frame count of this RIFF, size
//       LIST 'strl'
//         strh               the video stream: rate, length, frame rectangle
//         strf               BITMAPINFOHEADER of the stored frames (24-bit; "MJPG" or uncompressed)
//         indx               OpenDML super index: one entry per RIFF part, pointing at its ix00
//         strn               "Quilmar Video Stream"
//       LIST 'odml'
//         dmlh               the whole film's frame count
//     LIST 'movi'
//       00dc / 00db ...      the frames (compressed / uncompressed)
//       ix00                 standard index of this part's frames
//     idx1                   AVI 1.0 index of the first part's frames (every one a key frame)
//   RIFF 'AVIX'              further parts, when the film outgrows the first (each below avisegmentbytes)
//     LIST 'movi'
//       00dc ... ix00
//
// Positions are counted by the writer itself; the header fields that depend on the whole film (counts, largest
// frame, index) are written at their places when the film is closed.
#include "raster/export.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/base/bytes.h"
#include "core/base/filenotices.h"
#include "core/base/uistrings.h"
#include "platform/safewrite.h"
#include "raster/jpegsupport.h"

namespace {

constexpr std::uint32_t fourcc(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[3])) << 24;
}

constexpr std::uint32_t avif_hasindex = 0x10;
constexpr std::uint32_t aviif_keyframe = 0x10;
constexpr int superindexcapacity = 256;  // RIFF parts a film may have (256 GiB)
constexpr std::uint32_t superindexbytes = 24 + 16 * superindexcapacity;
constexpr char streamname[] = "Quilmar Video Stream";

// ---- Motion-JPEG frames ---------------------------------------------------------------------------------------

// libjpeg destination that grows a byte vector.
struct Tvectordest {
  jpeg_destination_mgr mgr;
  std::vector<std::uint8_t>* out;
};

void vectorinit(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<Tvectordest*>(cinfo->dest);
  if (d->out->size() < 65536) d->out->resize(65536);
  d->mgr.next_output_byte = d->out->data();
  d->mgr.free_in_buffer = d->out->size();
}

boolean vectorgrow(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<Tvectordest*>(cinfo->dest);
  const std::size_t used = d->out->size();
  d->out->resize(used * 2);
  d->mgr.next_output_byte = d->out->data() + used;
  d->mgr.free_in_buffer = d->out->size() - used;
  return TRUE;
}

void vectorterm(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<Tvectordest*>(cinfo->dest);
  d->out->resize(d->out->size() - d->mgr.free_in_buffer);
}

// One compressor kept for a whole film (its tables are set up once).
class Tmjpegencoder {
 public:
  Tmjpegencoder() {
    cinfo_.err = &error_.mgr;
    setupjpegerror(error_);
    dest_.mgr.init_destination = vectorinit;
    dest_.mgr.empty_output_buffer = vectorgrow;
    dest_.mgr.term_destination = vectorterm;
  }
  ~Tmjpegencoder() {
    if (created_) jpeg_destroy_compress(&cinfo_);
  }
  Tmjpegencoder(const Tmjpegencoder&) = delete;
  Tmjpegencoder& operator=(const Tmjpegencoder&) = delete;

  // 0, or -1 when libjpeg fails (out is then unusable).
  int encode(const std::uint8_t* bits, int width, int height, bool bottomup, int quality, std::vector<std::uint8_t>& out) {
    rows_.resize(static_cast<std::size_t>(height));
#ifndef JCS_EXTENSIONS
    rgb_.resize(3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
#endif
    if (setjmp(error_.jump)) {
      if (created_) jpeg_abort_compress(&cinfo_);
      return -1;
    }
    if (!created_) {
      jpeg_create_compress(&cinfo_);
      created_ = true;
    }
    const std::size_t stride = 4 * static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
      // JPEG rows run top-down; a bottom-up frame is read from its last row.
      const std::size_t source = static_cast<std::size_t>(bottomup ? height - 1 - y : y);
#ifdef JCS_EXTENSIONS
      rows_[static_cast<std::size_t>(y)] = const_cast<JSAMPROW>(bits + source * stride);
#else
      std::uint8_t* rgb = rgb_.data() + 3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(y);
      const std::uint8_t* p = bits + source * stride;
      for (int x = 0; x < width; ++x, p += 4, rgb += 3) rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
      rows_[static_cast<std::size_t>(y)] = rgb_.data() + 3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(y);
#endif
    }
    dest_.out = &out;
    cinfo_.dest = &dest_.mgr;
    cinfo_.image_width = static_cast<JDIMENSION>(width);
    cinfo_.image_height = static_cast<JDIMENSION>(height);
#ifdef JCS_EXTENSIONS
    cinfo_.input_components = 4;
    cinfo_.in_color_space = JCS_EXT_BGRX;
#else
    cinfo_.input_components = 3;
    cinfo_.in_color_space = JCS_RGB;
#endif
    jpeg_set_defaults(&cinfo_);
    jpeg_set_quality(&cinfo_, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo_, TRUE);
    while (cinfo_.next_scanline < cinfo_.image_height)
      jpeg_write_scanlines(&cinfo_, rows_.data() + cinfo_.next_scanline, cinfo_.image_height - cinfo_.next_scanline);
    jpeg_finish_compress(&cinfo_);
    return 0;
  }

 private:
  jpeg_compress_struct cinfo_{};
  Tjpegerror error_{};
  Tvectordest dest_{};
  bool created_ = false;
  std::vector<JSAMPROW> rows_;
#ifndef JCS_EXTENSIONS
  std::vector<std::uint8_t> rgb_;
#endif
};

std::uint32_t dibrowbytes(int width) { return (3 * static_cast<std::uint32_t>(width) + 3) & ~3u; }

}  // namespace

// ---- The writer's state -------------------------------------------------------------------------------------------

struct Tavistate {
  platform::Tsafewrite save;   // the film under a temporary name until closeavi puts it in place
  std::FILE* file = nullptr;  // save's stream
  std::string path;
  Tavicompression compression;
  int width = 0, height = 0, fps = 0;
  std::uint32_t chunkid = 0;
  bool failed = false;
  std::int64_t position = 0;  // bytes written so far
  // Header fields patched at the end (file positions).
  std::int64_t avihdata = 0, strhdata = 0, indxdata = 0, dmlhdata = 0;
  // The RIFF part being written: where its RIFF and its movi list begin, its frames.
  int part = 0;
  std::int64_t riffstart = 0, movistart = 0;
  struct Tentry {
    std::uint32_t offset, size;  // the chunk's offset from the 'movi' fourcc; its data length
  };
  std::vector<Tentry> entries;
  struct Tsuperentry {
    std::uint64_t offset;
    std::uint32_t size, duration;
  };
  std::vector<Tsuperentry> superindex;
  int firstpartframes = 0;
  std::uint32_t largestchunk = 0;
  Tmjpegencoder encoder;
  std::vector<std::uint8_t> framebytes;

  // The save, when not committed, removes the temporary file.

  bool write(const void* data, std::size_t n) {
    if (failed) return false;
    if (n && std::fwrite(data, 1, n, file) != n) failed = true;
    position += static_cast<std::int64_t>(n);
    return !failed;
  }
  template <class Tbytes>
  bool write(const Tbytes& bytes) {
    return write(bytes.data(), bytes.size());
  }
  // Writes the bytes at a position already written, then returns to the end.
  bool patch(std::int64_t at, const std::vector<std::uint8_t>& bytes) {
    if (failed) return false;
    if (fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0 || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
      failed = true;
    return !failed;
  }
  bool patchu32(std::int64_t at, std::uint32_t v) {
    std::vector<std::uint8_t> b;
    appendu32le(b, v);
    return patch(at, b);
  }

  // A new RIFF part ('AVIX') with its movi list.
  bool beginpart() {
    std::vector<std::uint8_t> h;
    riffstart = position;
    appendu32le(h, fourcc("RIFF"));
    appendu32le(h, 0);
    appendu32le(h, fourcc("AVIX"));
    movistart = position + 12;
    appendu32le(h, fourcc("LIST"));
    appendu32le(h, 0);
    appendu32le(h, fourcc("movi"));
    return write(h);
  }

  // Closes the RIFF part being written: its standard index, the list and RIFF sizes, and in the first part the
  // AVI 1.0 index.
  bool endpart() {
    const std::int64_t movifourcc = movistart + 8;
    std::vector<std::uint8_t> ix;
    const std::uint32_t n = static_cast<std::uint32_t>(entries.size());
    appendu32le(ix, fourcc("ix00"));
    appendu32le(ix, 24 + 8 * n);
    appendu16le(ix, 2);  // longs per entry
    appendu8(ix, 0);     // sub type
    appendu8(ix, 1);     // an index of chunks
    appendu32le(ix, n);
    appendu32le(ix, chunkid);
    appendu64le(ix, static_cast<std::uint64_t>(movifourcc));
    appendu32le(ix, 0);
    for (const Tentry& e : entries) {
      appendu32le(ix, e.offset + 8);  // from the base to the chunk's data
      appendu32le(ix, e.size);        // bit 31 clear: a key frame
    }
    if (superindex.size() >= static_cast<std::size_t>(superindexcapacity)) {
      failed = true;
      return false;
    }
    superindex.push_back({static_cast<std::uint64_t>(position), static_cast<std::uint32_t>(ix.size()), n});
    if (!write(ix)) return false;
    if (!patchu32(movistart + 4, static_cast<std::uint32_t>(position - movistart - 8))) return false;
    if (part == 0) {
      std::vector<std::uint8_t> idx;
      appendu32le(idx, fourcc("idx1"));
      appendu32le(idx, 16 * n);
      for (const Tentry& e : entries) {
        appendu32le(idx, chunkid);
        appendu32le(idx, aviif_keyframe);
        appendu32le(idx, e.offset);
        appendu32le(idx, e.size);
      }
      if (!write(idx)) return false;
      firstpartframes = static_cast<int>(n);
    }
    if (!patchu32(riffstart + 4, static_cast<std::uint32_t>(position - riffstart - 8))) return false;
    entries.clear();
    return true;
  }
};

Taviwriter::Taviwriter() = default;
Taviwriter::~Taviwriter() = default;

// ---- Operations -------------------------------------------------------------------------------------------------

Tuitext avifailuretext(Tavifailure failure) {
  switch (failure) {
    case Tavifailure::badformat: return ui::avicannotcreate;
    case Tavifailure::outofmemory: return ui::avioutofmemory;
    case Tavifailure::cannotopen: return ui::avicannotopen;
    case Tavifailure::cannotwrite: return ui::avicannotwrite;
    case Tavifailure::cannotfinish: return ui::avicannotfinish;
    case Tavifailure::none:
    case Tavifailure::told: break;
  }
  return {};
}

Tavifailure createavi(Taviwriter& writer, const std::string& path, const Tbitmapinfoheader& frame, int fps,
              const Tavicompression& compression) {
  writer.state.reset();
  writer.frames = 0;
  const int width = frame.biWidth, height = frame.biHeight < 0 ? -frame.biHeight : frame.biHeight;
  if (width < 1 || height < 1 || width > maxfilmside || height > maxfilmside || fps < 1 || fps > maxfilmrate ||
      path.empty())
    return Tavifailure::badformat;
  std::unique_ptr<Tavistate> s(new (std::nothrow) Tavistate);
  if (!s) return Tavifailure::outofmemory;
  s->path = path;
  s->compression = compression;
  s->width = width;
  s->height = height;
  s->fps = fps;
  const bool mjpeg = compression.codec == Tavicodec::mjpeg;
  s->chunkid = fourcc(mjpeg ? "00dc" : "00db");
  const int opened = s->save.open(path);
  if (opened != platform::savedone) return tellsaveresult(path, opened) == savetold ? Tavifailure::told : Tavifailure::cannotopen;
  s->file = s->save.stream();
  std::setvbuf(s->file, nullptr, _IOFBF, 1 << 20);

  const std::uint32_t imagebytes = mjpeg ? 3u * static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height)
                                         : dibrowbytes(width) * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> h;
  const auto u32 = [&h](std::uint32_t v) { appendu32le(h, v); };
  const auto cc = [&h](const char(&s4)[5]) { appendu32le(h, fourcc(s4)); };
  u32(fourcc("RIFF"));
  u32(0);  // patched
  cc("AVI ");
  // hdrl
  cc("LIST");
  const std::size_t hdrlsize = h.size();
  u32(0);
  cc("hdrl");
  cc("avih");
  u32(56);
  s->avihdata = static_cast<std::int64_t>(h.size());
  u32(static_cast<std::uint32_t>(1000000 / fps));  // microseconds per frame
  u32(0);                                           // largest rate, patched
  u32(0);                                           // padding granularity
  u32(avif_hasindex);
  u32(0);  // frames of the first part, patched
  u32(0);  // initial frames
  u32(1);  // streams
  u32(0);  // suggested buffer, patched
  u32(static_cast<std::uint32_t>(width));
  u32(static_cast<std::uint32_t>(height));
  for (int i = 0; i < 4; ++i) u32(0);
  // strl
  cc("LIST");
  const std::size_t strlsize = h.size();
  u32(0);
  cc("strl");
  cc("strh");
  u32(56);
  s->strhdata = static_cast<std::int64_t>(h.size());
  cc("vids");
  u32(fourcc(mjpeg ? "MJPG" : "DIB "));
  u32(0);  // flags
  appendu16le(h, 0);  // priority
  appendu16le(h, 0);  // language
  u32(0);             // initial frames
  u32(1);             // scale
  u32(static_cast<std::uint32_t>(fps));  // rate: frames per second
  u32(0);                                // start
  u32(0);                                // length, patched
  u32(0);                                // suggested buffer, patched
  u32(0xFFFFFFFFu);                      // quality: the default
  u32(0);                                // sample size: frames vary
  appendu16le(h, 0);
  appendu16le(h, 0);
  appendu16le(h, static_cast<std::uint16_t>(width));
  appendu16le(h, static_cast<std::uint16_t>(height));
  cc("strf");
  u32(40);
  u32(40);
  u32(static_cast<std::uint32_t>(width));
  u32(static_cast<std::uint32_t>(height));  // bottom-up rows (the uncompressed frames are stored so)
  appendu16le(h, 1);
  appendu16le(h, 24);
  u32(mjpeg ? fourcc("MJPG") : 0);
  u32(imagebytes);
  u32(0);
  u32(0);
  u32(0);
  u32(0);
  cc("indx");
  u32(superindexbytes);
  s->indxdata = static_cast<std::int64_t>(h.size());
  appendu16le(h, 4);  // longs per entry
  appendu8(h, 0);
  appendu8(h, 0);  // an index of indexes
  u32(0);          // entries in use, patched
  u32(s->chunkid);
  for (int i = 0; i < 3; ++i) u32(0);
  h.resize(h.size() + 16 * superindexcapacity, 0);
  cc("strn");
  u32(sizeof streamname);
  appendbytes(h, streamname, sizeof streamname);
  if (h.size() & 1) appendu8(h, 0);
  storeu32le(h.data() + strlsize, static_cast<std::uint32_t>(h.size() - strlsize - 4));
  // odml
  cc("LIST");
  u32(4 + 8 + 248);
  cc("odml");
  cc("dmlh");
  u32(248);
  s->dmlhdata = static_cast<std::int64_t>(h.size());
  h.resize(h.size() + 248, 0);
  storeu32le(h.data() + hdrlsize, static_cast<std::uint32_t>(h.size() - hdrlsize - 4));
  // movi
  s->riffstart = 0;
  s->movistart = static_cast<std::int64_t>(h.size());
  cc("LIST");
  u32(0);
  cc("movi");
  if (!s->write(h)) return Tavifailure::cannotopen;  // the state's destructor removes the file
  writer.state = std::move(s);
  return Tavifailure::none;
}

Tavifailure writeaviframe(Taviwriter& writer, const std::uint8_t* bits, const Tbitmapinfoheader& frame) {
  Tavistate* s = writer.state.get();
  if (!s || s->failed || !bits) return Tavifailure::cannotwrite;
  const int height = frame.biHeight < 0 ? -frame.biHeight : frame.biHeight;
  if (frame.biWidth != s->width || height != s->height) return Tavifailure::cannotwrite;
  const bool bottomup = frame.biHeight > 0;
  std::vector<std::uint8_t>& data = s->framebytes;
  if (s->compression.codec == Tavicodec::mjpeg) {
    if (s->encoder.encode(bits, s->width, s->height, bottomup, s->compression.quality, data) != 0) {
      s->failed = true;
      return Tavifailure::cannotwrite;
    }
  } else {
    // 24-bit rows, bottom-up, padded to four bytes.
    const std::size_t rowbytes = dibrowbytes(s->width), stride = 4 * static_cast<std::size_t>(s->width);
    data.assign(rowbytes * static_cast<std::size_t>(s->height), 0);
    for (int r = 0; r < s->height; ++r) {
      const std::size_t source = static_cast<std::size_t>(bottomup ? r : s->height - 1 - r);
      const std::uint8_t* p = bits + source * stride;
      std::uint8_t* q = data.data() + rowbytes * static_cast<std::size_t>(r);
      for (int x = 0; x < s->width; ++x, p += 4, q += 3) q[0] = p[0], q[1] = p[1], q[2] = p[2];
    }
  }
  const std::uint32_t size = static_cast<std::uint32_t>(data.size());
  const std::int64_t chunk = 8 + size + (size & 1);
  // The part would outgrow its limit with this frame and the indexes that close it: the next part begins.
  const std::int64_t indexes = 32 + (s->part == 0 ? 24 : 8) * static_cast<std::int64_t>(s->entries.size() + 1) + 8;
  if (!s->entries.empty() && s->position - s->riffstart + chunk + indexes > avisegmentbytes) {
    if (!s->endpart() || !s->beginpart()) return Tavifailure::cannotwrite;
    ++s->part;
  }
  const std::int64_t at = s->position - (s->movistart + 8);
  std::uint8_t header[8];
  storeu32le(header, s->chunkid);
  storeu32le(header + 4, size);
  const std::uint8_t pad = 0;
  if (!s->write(header, 8) || !s->write(data.data(), size) || ((size & 1) && !s->write(&pad, 1)))
    return Tavifailure::cannotwrite;
  s->entries.push_back({static_cast<std::uint32_t>(at), size});
  s->largestchunk = std::max(s->largestchunk, size);
  ++writer.frames;
  return Tavifailure::none;
}

Tavifailure closeavi(Taviwriter& writer) {
  std::unique_ptr<Tavistate> s = std::move(writer.state);
  if (!s) return Tavifailure::none;
  // The destructor removes the file.
  if (s->failed || writer.frames == 0) return s->failed ? Tavifailure::cannotwrite : Tavifailure::none;
  bool ok = s->endpart();
  const std::uint32_t total = static_cast<std::uint32_t>(writer.frames);
  const std::uint32_t buffer = s->largestchunk + 8;
  ok = ok && s->patchu32(s->avihdata + 4, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                               std::uint64_t{s->largestchunk} * static_cast<std::uint64_t>(s->fps), 0xFFFFFFFFu)));
  ok = ok && s->patchu32(s->avihdata + 16, static_cast<std::uint32_t>(s->firstpartframes));
  ok = ok && s->patchu32(s->avihdata + 28, buffer);
  ok = ok && s->patchu32(s->strhdata + 32, total);
  ok = ok && s->patchu32(s->strhdata + 36, buffer);
  ok = ok && s->patchu32(s->dmlhdata, total);
  std::vector<std::uint8_t> super;
  for (const Tavistate::Tsuperentry& e : s->superindex) {
    std::uint8_t offset[8];
    storeu64le(offset, e.offset);
    appendbytes(super, offset, 8);
    appendu32le(super, e.size);
    appendu32le(super, e.duration);
  }
  ok = ok && s->patchu32(s->indxdata + 4, static_cast<std::uint32_t>(s->superindex.size()));
  ok = ok && s->patch(s->indxdata + 24, super);
  ok = ok && std::fflush(s->file) == 0 && !std::ferror(s->file);
  if (!ok) return Tavifailure::cannotwrite;
  s->file = nullptr;
  const int placed = tellsaveresult(s->path, s->save.commit());
  if (placed == 0) return Tavifailure::none;
  return placed == savetold ? Tavifailure::told : Tavifailure::cannotfinish;
}

int encodemjpegframe(const std::uint8_t* bits, int width, int height, bool bottomup, int quality,
                     std::vector<std::uint8_t>& out) {
  if (!bits || width < 1 || height < 1) return -1;
  Tmjpegencoder encoder;
  return encoder.encode(bits, width, height, bottomup, quality, out);
}
