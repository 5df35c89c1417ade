// Object marks (see sky/marks.h).
//
// Sections: the marked object (copies, comparison, position, stream form); the list; the list's stream form.
#include "sky/marks.h"

#include <algorithm>
#include <cstring>

#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/bodies.h"
#include "sky/objectrecords.h"
#include "sky/positions.h"
#include "sky/records.h"

Tobjectmarkstate objectmarkstate;

// ---- The marked object ---------------------------------------------------------------------------------------

namespace {

// The longest record copy read back: a star or deep-sky record of the sector files is far shorter, a minor
// body 272 bytes, a satellite under a kilobyte, a surface feature its head and name.
constexpr std::int32_t markcopymax = 65536;

// The end of the whole star or deep-sky record at the start of `copy` with its (sector, offset) pair after
// it, or null.
const std::uint8_t* recordend(Objectkind kind, const std::vector<std::uint8_t>& copy) {
  if (copy.size() <= static_cast<std::size_t>(recordpairsize)) return nullptr;
  const std::uint8_t* start = copy.data();
  const std::uint8_t* end = start + copy.size() - recordpairsize;
  const std::uint8_t* next = kind == Objectkind::star ? starfieldptr(start, starfieldcount, end)
                                                      : deepskyfieldptr(start, deepskyfieldcount, end);
  return next == end ? next : nullptr;
}

bool knownkind(std::uint8_t kind) { return kind <= 4 || (kind >= 6 && kind <= 8) || kind == 255; }

void writemarkobject(std::vector<std::uint8_t>& out, const TObjMark& m) {
  const Object& o = m.object;
  if (o.kind == Objectkind::body) {
    appendu8(out, 2);
    appendi32le(out, o.index);
    return;
  }
  if (!o.valid() || m.record.empty()) {
    appendu8(out, 255);
    return;
  }
  appendu8(out, static_cast<std::uint8_t>(o.kind));
  appendi32le(out, static_cast<std::int32_t>(m.record.size()));
  appendbytes(out, m.record.data(), m.record.size());
}

bool readmarkobject(Tbytereader& r, TObjMark& m) {
  const std::uint8_t kind = r.u8();
  if (r.bad || !knownkind(kind)) return r.bad = true, false;
  m.object = Object{};
  m.record.clear();
  if (kind == 255) return true;
  if (kind == 2) {
    const std::int32_t row = r.i32();
    if (r.bad || row < 0 || row >= bodycount) return r.bad = true, false;
    m.object = Object::body(row);
    return true;
  }
  const std::int32_t n = r.i32();
  if (r.bad || n <= 0 || n > markcopymax || static_cast<std::size_t>(n) > r.remaining()) return r.bad = true, false;
  const std::uint8_t* p = r.take(static_cast<std::size_t>(n));
  m.record.assign(p, p + n);
  m.object.kind = static_cast<Objectkind>(kind);
  if (m.object.insectors()) {
    const std::uint8_t* end = recordend(m.object.kind, m.record);
    if (!end) {
      m = TObjMark{};
      return r.bad = true, false;
    }
    m.object.sector = loadi32le(end);
    m.object.offset = loadi32le(end + 4);
  } else {
    m.object.index = -1;  // known by its copy alone
  }
  return true;
}

}  // namespace

bool samemarkedobject(const TObjMark& a, const TObjMark& b) {
  const Object &x = a.object, &y = b.object;
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case Objectkind::none:
      return true;
    case Objectkind::body:
      return x.index == y.index;
    case Objectkind::star:
    case Objectkind::deepsky:
      if (a.record.empty() || b.record.empty()) return x.sector == y.sector && x.offset == y.offset;
      if (x.kind == Objectkind::star && x.sector == -1 && y.sector == -1)
        return a.record.size() == b.record.size() &&
               std::equal(a.record.begin(), a.record.end() - recordpairsize, b.record.begin());
      return a.record == b.record;
    default:
      return !a.record.empty() ? a.record == b.record : x == y;
  }
}

bool markedobjectposition(const TObjMark& mark, T3dvector& out) {
  const Object& o = mark.object;
  if (o.kind == Objectkind::body) {
    if (o.index < 0 || o.index >= bodycount || !bodytable[o.index].position) return false;
    out = *bodytable[o.index].position;
    return true;
  }
  if (!o.insectors()) return false;
  const std::uint8_t* end = recordend(o.kind, mark.record);
  if (!end) return false;
  return o.kind == Objectkind::star ? starrecordposition(mark.record.data(), end, days_since_j2000, currentjd, out)
                                    : deepskyrecordposition(mark.record.data(), end, out);
}

// ---- The list ----------------------------------------------------------------------------------------------------

namespace {

std::vector<TObjMark>::iterator findmark(std::vector<TObjMark>& marks, const TObjMark& like) {
  return std::find_if(marks.begin(), marks.end(), [&](const TObjMark& m) { return samemarkedobject(m, like); });
}

// Drops an earlier mark of the same object, then appends.
void putmark(std::vector<TObjMark>& marks, TObjMark mark) {
  if (auto at = findmark(marks, mark); at != marks.end()) marks.erase(at);
  marks.push_back(std::move(mark));
}

// A mark of the object for looking it up: with its copy, as a mark set on it would hold.
TObjMark probe(const Object& object) {
  TObjMark m{object, {}, 0, 0, {}};
  if (object.insectors() && object.sector >= 0) copysectorrecord(object, m.record);
  return m;
}

}  // namespace

const TObjMark* findobjectmark(const Object& object) {
  const auto at = findmark(objectmarks, probe(object));
  return at == objectmarks.end() ? nullptr : &*at;
}

void setobjectmark(const Object& object, std::int32_t shape, std::int32_t colour, const char* text) {
  TObjMark mark = probe(object);
  mark.shape = shape;
  mark.colour = colour;
  mark.text = text ? text : "";
  putmark(objectmarks, std::move(mark));
}

void removeobjectmark(const Object& object) {
  if (auto at = findmark(objectmarks, probe(object)); at != objectmarks.end()) objectmarks.erase(at);
}

void clearobjectmarks() { objectmarks.clear(); }

std::int32_t objectmarkshape(const Object& object) {
  const TObjMark* m = findobjectmark(object);
  return m ? m->shape : 0;
}

std::int32_t objectmarkcolour(const Object& object) {
  const TObjMark* m = findobjectmark(object);
  return m ? m->colour : markcolourunmarked;
}

std::string objectmarktext(const Object& object) {
  const TObjMark* m = findobjectmark(object);
  return m ? m->text : std::string();
}

bool hasobjectmarks() { return !objectmarks.empty(); }

// ---- The list's stream form -------------------------------------------------------------------------------------

void appendobjectmark(std::vector<std::uint8_t>& out, const TObjMark& mark) {
  writemarkobject(out, mark);
  appendi32le(out, mark.shape);
  appendi32le(out, mark.colour);
  appendbytes(out, mark.text.c_str(), std::strlen(mark.text.c_str()) + 1);
}

bool readobjectmark(Tbytereader& r, TObjMark& out) {
  out = TObjMark{};
  TObjMark m;
  if (!readmarkobject(r, m)) return false;
  m.shape = r.i32();
  m.colour = r.i32();
  if (r.bad) return false;
  const std::uint8_t* start = r.data + r.at;
  const void* nul = std::memchr(start, 0, r.remaining());
  if (!nul) return r.bad = true, false;
  const std::size_t n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - start);
  m.text.assign(reinterpret_cast<const char*>(start), n);
  r.skip(n + 1);
  out = std::move(m);
  return true;
}

void appendobjectmarks(std::vector<std::uint8_t>& out, const std::vector<TObjMark>& marks) {
  appendi32le(out, static_cast<std::int32_t>(marks.size()));
  for (const TObjMark& m : marks) appendobjectmark(out, m);
}

void writeobjectmarks(std::vector<std::uint8_t>& out) { appendobjectmarks(out, objectmarks); }

bool decodeobjectmarks(Tbytereader& r, std::vector<TObjMark>& out) {
  out.clear();
  const std::int32_t count = r.i32();
  if (r.bad || count < 0 || static_cast<std::uint64_t>(count) * markminbytes > r.remaining())
    return r.bad = true, false;
  std::vector<TObjMark> marks;
  for (std::int32_t i = 0; i < count; ++i) {
    TObjMark m;
    if (!readobjectmark(r, m)) return false;
    putmark(marks, std::move(m));
  }
  out = std::move(marks);
  return true;
}

bool readobjectmarks(Tbytereader& r) {
  std::vector<TObjMark> marks;
  if (!decodeobjectmarks(r, marks)) return false;
  objectmarks = std::move(marks);
  return true;
}
