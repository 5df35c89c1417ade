// Field-of-view frames and their stream form (see sky/fovframes.h).
#include "sky/fovframes.h"

#include <bit>
#include <cstring>

Tfield::Tfield(int shape_, int mode_, double size1_, double size2_, double angle_, const char* label_,
               T3fvector direction_)
    : shape(static_cast<std::int16_t>(shape_)),
      mode(static_cast<std::int16_t>(mode_)),
      size1(size1_),
      size2(size2_),
      angle(angle_),
      direction(direction_),
      label(label_ ? label_ : "") {
  normalize(direction);
}

namespace {

bool samebits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool samebits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

}  // namespace

// Equal when every stored number has the same bits (so a frame read back equals the one written, NaN or not).
bool Tfield::operator==(const Tfield& o) const {
  return shape == o.shape && mode == o.mode && samebits(size1, o.size1) && samebits(size2, o.size2) &&
         samebits(angle, o.angle) && samebits(direction.x, o.direction.x) && samebits(direction.y, o.direction.y) &&
         samebits(direction.z, o.direction.z) && label == o.label && children == o.children;
}

std::size_t fieldentrycount(const Tfield& f) {
  std::size_t n = 1;
  std::size_t written = 0;
  for (const Tfield& c : f.children) {
    if (written++ == fieldchildmax) break;
    n += fieldentrycount(c);
  }
  return n;
}

void appendfield(std::vector<std::uint8_t>& out, const Tfield& f) {
  appendi16le(out, f.shape);
  appendi16le(out, f.mode);
  appendf64le(out, f.size1);
  appendf64le(out, f.size2);
  appendf64le(out, f.angle);
  appendf32le(out, f.direction.x);
  appendf32le(out, f.direction.y);
  appendf32le(out, f.direction.z);
  const std::size_t children = f.children.size() < fieldchildmax ? f.children.size() : fieldchildmax;
  appendu32le(out, f.shape == fieldshape_composite ? fieldchildmarker | static_cast<std::uint32_t>(children) : 0u);
  // The label up to its first NUL, then the NUL.
  appendbytes(out, f.label.c_str(), std::strlen(f.label.c_str()) + 1);
  for (std::size_t i = 0; i < children; ++i) appendfield(out, f.children[i]);
}

namespace {

bool readone(Tbytereader& r, Tfield& out, std::int64_t& entries, int depth) {
  out = Tfield{};
  if (r.bad || entries <= 0 || depth > fieldnestingmax) return r.bad = true, false;
  --entries;
  Tfield f;
  f.shape = r.i16();
  f.mode = r.i16();
  f.size1 = r.f64();
  f.size2 = r.f64();
  f.angle = r.f64();
  f.direction.x = r.f32();
  f.direction.y = r.f32();
  f.direction.z = r.f32();
  const std::uint32_t reserved = r.u32();
  if (r.bad || !r.text(f.label)) return false;
  if (f.shape == fieldshape_composite && (reserved & 0xFF000000u) == fieldchildmarker) {
    const std::int64_t children = reserved & fieldchildmax;
    // Every child is an entry of the list and at least a fixed part and a NUL of the bytes left.
    if (children > entries || static_cast<std::uint64_t>(children) * (fieldfixedbytes + 1) > r.remaining())
      return r.bad = true, false;
    f.children.resize(static_cast<std::size_t>(children));
    for (Tfield& c : f.children)
      if (!readone(r, c, entries, depth + 1)) return false;
  }
  out = std::move(f);
  return true;
}

}  // namespace

bool readfield(Tbytereader& r, Tfield& out, std::int64_t& entries) { return readone(r, out, entries, 0); }

void appendfieldlist(std::vector<std::uint8_t>& out, const std::vector<Tfield>& frames) {
  std::size_t entries = 0;
  for (const Tfield& f : frames) entries += fieldentrycount(f);
  appendi32le(out, static_cast<std::int32_t>(entries));
  for (const Tfield& f : frames) appendfield(out, f);
}

bool readfieldlist(Tbytereader& r, std::vector<Tfield>& out) {
  out.clear();
  const std::int32_t count = r.i32();
  if (r.bad || count < 0 || static_cast<std::uint64_t>(count) * (fieldfixedbytes + 1) > r.remaining())
    return r.bad = true, false;
  std::int64_t entries = count;
  std::vector<Tfield> frames;
  while (entries > 0) {
    Tfield f;
    if (!readfield(r, f, entries)) return false;
    frames.push_back(std::move(f));
  }
  out = std::move(frames);
  return true;
}
