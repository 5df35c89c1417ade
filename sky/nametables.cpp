// Sector name table codecs.
#include "sky/nametables.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/base/bytes.h"
#include "sky/sectors.h"

const char* const starnameheaderfile = "dati\\sectname.hdr";
const char* const starnameblobfile = "dati\\sectname.dat";
const char* const deepskynameheaderfile = "dati\\sectdsna.hdr";
const char* const deepskynameblobfile = "dati\\sectdsna.dat";

int encodenametable(const std::vector<std::vector<Tnameentry>>& sectors, std::vector<std::uint8_t>& header,
                    std::vector<std::uint8_t>& blob) {
  header.assign(static_cast<std::size_t>(sectorcount) * nameheaderentrysize, 0);
  blob.clear();
  const auto fail = [&] {
    header.clear();
    blob.clear();
    return -1;
  };
  if (sectors.size() > static_cast<std::size_t>(sectorcount)) return fail();
  std::vector<const Tnameentry*> order;
  for (std::size_t s = 0; s < sectors.size(); ++s) {
    order.clear();
    for (const Tnameentry& e : sectors[s]) {
      if (e.text.find('\0') != std::string::npos) return fail();
      order.push_back(&e);
    }
    std::stable_sort(order.begin(), order.end(), [](const Tnameentry* a, const Tnameentry* b) { return a->key < b->key; });
    const std::size_t start = blob.size();
    for (const Tnameentry* e : order) {
      appendu32le(blob, e->key);
      appendbytes(blob, e->text.data(), e->text.size());
      appendu8(blob, 0);
      if (blob.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return fail();
    }
    const std::size_t length = blob.size() - start;
    std::uint8_t* h = header.data() + s * nameheaderentrysize;
    storei32le(h, length == 0 ? 0 : static_cast<std::int32_t>(start));
    storei32le(h + 4, static_cast<std::int32_t>(length));
  }
  return 0;
}

bool decodenameheader(const std::uint8_t* bytes, std::size_t size, std::vector<Tnamespan>& out) {
  out.clear();
  if (bytes == nullptr || size < static_cast<std::size_t>(sectorcount) * nameheaderentrysize) return false;
  out.resize(sectorcount);
  for (int s = 0; s < sectorcount; ++s, bytes += nameheaderentrysize)
    out[static_cast<std::size_t>(s)] = {loadi32le(bytes), loadi32le(bytes + 4)};
  return true;
}

bool decodenameentries(const std::uint8_t* blob, std::size_t blobsize, const Tnamespan& span,
                       std::vector<Tnameentry>& out) {
  out.clear();
  if (span.length == 0) return true;
  if (span.offset < 0 || span.length < 0 || static_cast<std::size_t>(span.offset) > blobsize ||
      static_cast<std::size_t>(span.length) > blobsize - static_cast<std::size_t>(span.offset))
    return false;
  const std::uint8_t* p = blob + span.offset;
  const std::uint8_t* const end = p + span.length;
  // Each entry consumes at least 5 bytes, so the walk ends with the span.
  while (p < end) {
    if (end - p < 5) return false;
    Tnameentry e;
    e.key = loadu32le(p);
    p += 4;
    const void* nul = std::memchr(p, 0, static_cast<std::size_t>(end - p));
    if (nul == nullptr) return false;
    const auto* text = static_cast<const std::uint8_t*>(nul);
    e.text.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(text - p));
    p = text + 1;
    out.push_back(std::move(e));
  }
  return true;
}
