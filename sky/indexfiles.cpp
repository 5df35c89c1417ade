// Catalogue index files, list files and designation normalisation.
#include "sky/indexfiles.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/base/bytes.h"
#include "sky/sectors.h"

const char* const hipindexfile = "dati\\HIP.SCH";
const char* const saoindexfile = "dati\\SAO.SCH";
const char* const hdindexfile = "dati\\HD.SCH";
const char* const hrindexfile = "dati\\HR.SCH";
const char* const flamsteedindexfile = "dati\\FLAMSTEE.SCH";
const char* const bayerindexfile = "dati\\BAYER.SCH";
const char* const flamsteedlistfile = "dati\\FLAMSTEE.LST";
const char* const bayerlistfile = "dati\\BAYER.LST";
const char* const starlistfile = "dati\\STAR.SCH";
const char* const messierindexfile = "dati\\M.SCH";
const char* const ngcindexfile = "dati\\NGC.SCH";
const char* const icindexfile = "dati\\IC.SCH";
const char* const ugcindexfile = "dati\\UGC.SCH";
const char* const abellindexfile = "dati\\ABELL.SCH";
const char* const pgcindexfile = "dati\\PGCO.SCH";
const char* const deepskylistfile = "dati\\DEEPSKY.SCH";

namespace {

constexpr std::uint8_t kMarker = 0x40;  // '@' ends a text-list entry

// Size of an open file in bytes, or -1. The position is left at the start.
long long filesize(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
  return size;
}

bool readat(std::FILE* f, long long position, std::uint8_t* bytes, std::size_t n) {
  if (position < 0 || position > std::numeric_limits<long>::max()) return false;
  if (std::fseek(f, static_cast<long>(position), SEEK_SET) != 0) return false;
  return std::fread(bytes, 1, n, f) == n;
}

// Base 255 with every digit stored as digit + 1.
void putbase255(std::vector<std::uint8_t>& out, std::uint32_t v, int digits) {
  for (int i = 0; i < digits; ++i) {
    out.push_back(static_cast<std::uint8_t>(v % 255 + 1));
    v /= 255;
  }
}
// A digit byte of 0 cannot occur in a well-formed entry; it decodes as digit 0 rather than wrapping.
std::uint32_t getbase255(const std::uint8_t* b, int digits) {
  std::uint32_t v = 0;
  for (int i = digits - 1; i >= 0; --i) v = v * 255 + (b[i] == 0 ? 0u : b[i] - 1u);
  return v;
}

bool isdecimaldigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void encodenumberedentry(const Tindexentry& e, std::uint8_t* b) {
  storei16le(b, static_cast<std::int16_t>(e.sector));
  storei32le(b + 2, e.offset);
}

Tindexentry decodenumberedentry(const std::uint8_t* b) { return {loadi16le(b), loadi32le(b + 2)}; }

std::vector<std::uint8_t> encodenumberedindex(const std::vector<Tindexentry>& entries) {
  std::vector<std::uint8_t> bytes(entries.size() * numberedentrysize);
  for (std::size_t i = 0; i < entries.size(); ++i) encodenumberedentry(entries[i], bytes.data() + i * numberedentrysize);
  return bytes;
}

bool readnumberedentry(std::FILE* f, long long n, Tindexentry& out) {
  out = {};
  if (f == nullptr || n < 0 || n > std::numeric_limits<long long>::max() / numberedentrysize - 1) return false;
  const long long size = filesize(f);
  if (size < 0 || numberedentrysize * n + numberedentrysize > size) return false;
  std::uint8_t b[numberedentrysize];
  if (!readat(f, numberedentrysize * n, b, sizeof b)) return false;
  const Tindexentry e = decodenumberedentry(b);
  if (!e.found()) return false;
  out = e;
  return true;
}

void encodesortedentry(const Tsortedentry& e, std::uint8_t* b) {
  storeu24le(b, e.number);
  storei16le(b + 3, static_cast<std::int16_t>(e.where.sector));
  storei32le(b + 5, e.where.offset);
}

Tsortedentry decodesortedentry(const std::uint8_t* b) {
  return {loadu24le(b), {loadi16le(b + 3), loadi32le(b + 5)}};
}

std::vector<std::uint8_t> encodesortedindex(std::vector<Tsortedentry> entries) {
  std::erase_if(entries, [](const Tsortedentry& e) { return e.number >= sortednumberlimit; });
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Tsortedentry& a, const Tsortedentry& b) { return a.number < b.number; });
  std::vector<std::uint8_t> bytes(entries.size() * sortedentrysize);
  for (std::size_t i = 0; i < entries.size(); ++i) encodesortedentry(entries[i], bytes.data() + i * sortedentrysize);
  return bytes;
}

bool readsortedentry(std::FILE* f, std::uint32_t n, Tindexentry& out) {
  out = {};
  if (f == nullptr) return false;
  const long long size = filesize(f);
  if (size < sortedentrysize) return false;
  const long long count = size / sortedentrysize;
  std::uint8_t b[sortedentrysize];
  const auto key = [&](long long i, std::uint32_t& k) {
    if (!readat(f, sortedentrysize * i, b, sizeof b)) return false;
    k = loadu24le(b);
    return true;
  };
  long long lo = 0, hi = count - 1, position = -1;
  std::uint32_t klo = 0, khi = 0;
  if (!key(lo, klo) || !key(hi, khi)) return false;
  if (n < klo || n > khi) return false;
  if (n == klo) position = lo;
  else if (n == khi) position = hi;
  // Bisection: at most 64 halvings of a 63-bit range.
  for (int step = 0; position < 0 && step < 64; ++step) {
    if (hi - lo <= 1) return false;
    const long long mid = lo + (hi - lo) / 2;
    std::uint32_t k = 0;
    if (!key(mid, k)) return false;
    if (n == k) position = mid;
    else if (n > k) lo = mid;
    else hi = mid;
  }
  if (position < 0 || !readat(f, sortedentrysize * position, b, sizeof b)) return false;
  const Tindexentry e = decodesortedentry(b).where;
  if (!e.found()) return false;
  out = e;
  return true;
}

bool appendtextlistentry(std::vector<std::uint8_t>& out, std::string_view text, const Tindexentry& where) {
  if (text.find('\0') != std::string_view::npos || text.size() >= textlisttextlimit) return false;
  if (where.sector < 0 || where.sector >= 255 * 255 || where.offset < 0) return false;
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  putbase255(out, static_cast<std::uint32_t>(where.sector), 2);
  putbase255(out, static_cast<std::uint32_t>(where.offset), 4);
  out.push_back(kMarker);
  return true;
}

bool readtextlistentry(std::FILE* f, std::string_view key, Tindexentry& out) {
  out = {};
  if (f == nullptr || std::fseek(f, 0, SEEK_SET) != 0) return false;
  // The file is read in large blocks and parsed in memory; an entry cut by the end of a block is moved to
  // the front and completed by the next read (an entry is at most textlisttextlimit + 7 bytes).
  std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
  std::size_t have = 0, at = 0;
  bool end = false;
  for (;;) {
    const std::uint8_t* p = buffer.data() + at;
    const std::size_t left = have - at;
    const void* nul = std::memchr(p, 0, left < textlisttextlimit ? left : textlisttextlimit);
    const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - p) : left;
    if (nul && left >= length + 8) {
      const std::uint8_t* b = p + length + 1;
      if (b[6] != kMarker) return false;
      if (length == key.size() && std::memcmp(p, key.data(), length) == 0) {
        const Tindexentry e{static_cast<std::int32_t>(getbase255(b, 2)), static_cast<std::int32_t>(getbase255(b + 2, 4))};
        if (!e.found()) return false;
        out = e;
        return true;
      }
      at += length + 8;
      continue;
    }
    if (!nul && left >= textlisttextlimit) return false;  // a text too long to be a designation
    if (end) return false;                                 // the file ends inside an entry (or at its end)
    std::memmove(buffer.data(), p, left);
    have = left;
    at = 0;
    const std::size_t got = std::fread(buffer.data() + have, 1, buffer.size() - have, f);
    if (got == 0) end = true;
    have += got;
  }
}

std::vector<std::uint8_t> encodelistrecords(const std::vector<Tlistrecord>& records) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(records.size() * listrecordsize);
  for (const Tlistrecord& r : records) bytes.insert(bytes.end(), {r.constellation, r.number, r.superscript, r.spare});
  return bytes;
}

std::vector<Tlistrecord> decodelistrecords(const std::uint8_t* b, std::size_t size) {
  std::vector<Tlistrecord> records(size / listrecordsize);
  for (std::size_t i = 0; i < records.size(); ++i, b += listrecordsize) records[i] = {b[0], b[1], b[2], b[3]};
  return records;
}

void normalizedesignation(char* dst, const char* src) {
  if (dst != src) std::memmove(dst, src, std::strlen(src) + 1);
  char* w = dst;
  const char* r = dst;
  char previous = 0;  // the character read before the current one (0 at the start)
  while (*r != 0) {
    const char c = *r;
    if (c != ' ') {
      *w++ = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      previous = c;
      ++r;
      continue;
    }
    if (!isdecimaldigit(previous)) {  // a leading blank, or one after a non-digit
      previous = c;
      ++r;
      continue;
    }
    while (*r == ' ') ++r;  // the run of blanks after a digit
    if (isdecimaldigit(*r)) *w++ = '_';
    previous = ' ';
  }
  *w = 0;
}

std::string normalizedesignation(std::string_view text) {
  std::string s(text);
  s.push_back(0);
  normalizedesignation(s.data(), s.data());
  s.resize(std::strlen(s.c_str()));
  return s;
}
