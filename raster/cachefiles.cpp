// Derived files: reading them from the installed data or the cache, writing them to the cache.
#include "raster/cachefiles.h"

#include <new>
#include <string>

#include "core/base/datafiles.h"
#include "platform/platform.h"

namespace raster {

std::FILE* openderivedfile(const char* name) {
  std::FILE* f = nullptr;
  {
    const Tnodiscsearch nodiscs;
    f = opendatafile(name, "rb");
  }
  return f ? f : openincachefolder(name, "rb");
}

namespace {

// Bytes from the stream's position to its end, when it can seek (a regular file), and the stream back where
// it was; -1 when the size is not known; -2 when the stream could not be put back.
long bytesleft(std::FILE* f) {
  const long at = std::ftell(f);
  if (at < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(f);
  if (std::fseek(f, at, SEEK_SET) != 0) return -2;
  return end >= at ? end - at : -1;
}

template <class Tbytes>
int readwhole(std::FILE* f, std::size_t limit, Tbytes& out) {
  out.clear();
  // The whole size at once where it is known, read straight into it: growing step by step would allocate and
  // touch the memory of every intermediate buffer too, which is most of the cost of a large file. A stream
  // longer than it said goes on below.
  const long left = bytesleft(f);
  if (left == -2) return -1;
  if (left >= 0) {
    if (static_cast<unsigned long>(left) > limit) return -1;
    try {
      out.resize(static_cast<std::size_t>(left));
    } catch (const std::bad_alloc&) {
      return -2;
    }
    const std::size_t n = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    if (n < out.size()) {
      out.resize(n);
      return std::ferror(f) ? -1 : 0;
    }
  }
  std::uint8_t chunk[65536];
  // Every step but the last reads a whole chunk, so the limit ends the loop long before the step count.
  for (int step = 0; step < 1 << 20; ++step) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
    if (out.size() + n > limit) return -1;
    try {
      out.insert(out.end(), chunk, chunk + n);
    } catch (const std::bad_alloc&) {
      return -2;
    }
    if (n < sizeof chunk) return std::ferror(f) ? -1 : 0;
  }
  return -1;
}

}  // namespace

int readwholestream(std::FILE* f, std::size_t limit, std::vector<std::uint8_t>& out) { return readwhole(f, limit, out); }

int readwholestream(std::FILE* f, std::size_t limit, platform::Tlargebytes& out) {
  return readwhole(f, limit, out);
}

bool writecachefile(const char* name, const void* bytes, std::size_t size) {
  const std::string target = makepath(platform::usercachefolder(), name);
  platform::makefolders(target.substr(0, target.rfind('/')));
  return replacefile(target, [&](std::FILE* f) { return std::fwrite(bytes, 1, size, f) == size; }) == 0;
}

}  // namespace raster
