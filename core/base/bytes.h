// Little-endian byte codecs of the binary data files, and a bounded cursor to read them with.
//
// Every multi-byte value of the program's binary formats (the sky files, minor-body tables and situation
// records, the Saturn series, fonts, star sprites, image headers) is little-endian and packed. Values are
// built from bytes by shifting, never by casting a buffer to a struct, so the code is independent of the
// host's byte order and alignment.
//
//   load* / store*   a value at a pointer; the caller has checked that the bytes are there.
//   append*          a value added at the end of a byte container (std::vector<std::uint8_t> or std::string).
//   Tbytereader      the fields of a block in file order, bounded: a read past the end yields zero.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

// ---- Loads and stores at a pointer ---------------------------------------------------------------------------

inline std::uint16_t loadu16le(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int16_t loadi16le(const std::uint8_t* p) { return static_cast<std::int16_t>(loadu16le(p)); }
// Three bytes, as the 24-bit numbers of the index entries and catalogue records.
inline std::uint32_t loadu24le(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint32_t loadu32le(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t loadi32le(const std::uint8_t* p) { return static_cast<std::int32_t>(loadu32le(p)); }
inline std::uint64_t loadu64le(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(loadu32le(p)) | (static_cast<std::uint64_t>(loadu32le(p + 4)) << 32);
}
inline float loadf32le(const std::uint8_t* p) { return std::bit_cast<float>(loadu32le(p)); }
inline double loadf64le(const std::uint8_t* p) { return std::bit_cast<double>(loadu64le(p)); }

inline void storeu16le(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void storei16le(std::uint8_t* p, std::int16_t v) { storeu16le(p, static_cast<std::uint16_t>(v)); }
// The low three bytes of v.
inline void storeu24le(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
}
inline void storeu32le(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void storei32le(std::uint8_t* p, std::int32_t v) { storeu32le(p, static_cast<std::uint32_t>(v)); }
inline void storeu64le(std::uint8_t* p, std::uint64_t v) {
  storeu32le(p, static_cast<std::uint32_t>(v));
  storeu32le(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline void storef32le(std::uint8_t* p, float v) { storeu32le(p, std::bit_cast<std::uint32_t>(v)); }
inline void storef64le(std::uint8_t* p, double v) { storeu64le(p, std::bit_cast<std::uint64_t>(v)); }

// ---- Appenders for the writers ---------------------------------------------------------------------------------
// Each adds the value's bytes at the end of `out`, a std::vector<std::uint8_t> or a std::string.

template <class Tbytes>
void appendbytes(Tbytes& out, const void* bytes, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  out.insert(out.end(), b, b + n);
}
template <class Tbytes>
void appendu8(Tbytes& out, std::uint8_t v) {
  appendbytes(out, &v, 1);
}
template <class Tbytes>
void appendu16le(Tbytes& out, std::uint16_t v) {
  std::uint8_t b[2];
  storeu16le(b, v);
  appendbytes(out, b, 2);
}
template <class Tbytes>
void appendi16le(Tbytes& out, std::int16_t v) {
  appendu16le(out, static_cast<std::uint16_t>(v));
}
template <class Tbytes>
void appendu32le(Tbytes& out, std::uint32_t v) {
  std::uint8_t b[4];
  storeu32le(b, v);
  appendbytes(out, b, 4);
}
template <class Tbytes>
void appendi32le(Tbytes& out, std::int32_t v) {
  appendu32le(out, static_cast<std::uint32_t>(v));
}
template <class Tbytes>
void appendu64le(Tbytes& out, std::uint64_t v) {
  std::uint8_t b[8];
  storeu64le(b, v);
  appendbytes(out, b, 8);
}
template <class Tbytes>
void appendf32le(Tbytes& out, float v) {
  appendu32le(out, std::bit_cast<std::uint32_t>(v));
}
template <class Tbytes>
void appendf64le(Tbytes& out, double v) {
  std::uint8_t b[8];
  storef64le(b, v);
  appendbytes(out, b, 8);
}

// ---- Bounded reader --------------------------------------------------------------------------------------------

// The fields of a byte block, read in file order. A read that needs more bytes than remain reads nothing,
// yields zero (or nullptr from take) and sets `bad`; every later read yields zero too, so a caller may read
// a group of fields and check `bad` once.
struct Tbytereader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;  // bytes read so far
  bool bad = false;

  Tbytereader(const void* bytes, std::size_t n) : data(static_cast<const std::uint8_t*>(bytes)), size(n) {}

  std::size_t remaining() const { return size - at; }
  // The next n bytes, or nullptr when fewer remain.
  const std::uint8_t* take(std::size_t n) {
    if (bad || size - at < n) {
      bad = true;
      return nullptr;
    }
    const std::uint8_t* p = data + at;
    at += n;
    return p;
  }
  bool skip(std::size_t n) { return take(n) != nullptr; }

  std::uint8_t u8() {
    const std::uint8_t* p = take(1);
    return p ? p[0] : 0;
  }
  std::uint16_t u16() {
    const std::uint8_t* p = take(2);
    return p ? loadu16le(p) : 0;
  }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u32() {
    const std::uint8_t* p = take(4);
    return p ? loadu32le(p) : 0;
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::uint64_t u64() {
    const std::uint8_t* p = take(8);
    return p ? loadu64le(p) : 0;
  }
  float f32() { return std::bit_cast<float>(u32()); }
  double f64() { return std::bit_cast<double>(u64()); }
  // A text ending in NUL of at most `limit` characters (the NUL read too). False and `bad` when no NUL is
  // left or the text is longer; `out` is then unchanged.
  bool text(std::string& out, std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    const void* nul = bad || remaining() == 0 ? nullptr : std::memchr(data + at, 0, remaining());
    if (!nul) return bad = true, false;
    const std::size_t n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - (data + at));
    if (n > limit) return bad = true, false;
    out.assign(reinterpret_cast<const char*>(data + at), n);
    at += n + 1;
    return true;
  }
};
