// Object marks (see sky/marks.h).
//
// Sections: the list; the list's stream form. The marked object's copy, comparison and stream form are those of
// every object reference (sky/objectrecords.h).
#include "sky/marks.h"

#include <algorithm>
#include <cstring>

#include "sky/objectrecords.h"

Tobjectmarkstate objectmarkstate;

// ---- The list ----------------------------------------------------------------------------------------------------

namespace {

std::vector<TObjMark>::iterator findmark(std::vector<TObjMark>& marks, const Object& object) {
  return std::find_if(marks.begin(), marks.end(), [&](const TObjMark& m) { return sameobject(m.object, object); });
}

void dropmarks(std::vector<TObjMark>& marks, const Object& object) {
  std::erase_if(marks, [&](const TObjMark& m) { return sameobject(m.object, object); });
}

// Drops the earlier marks of the same object, then appends.
void putmark(std::vector<TObjMark>& marks, TObjMark mark) {
  dropmarks(marks, mark.object);
  marks.push_back(std::move(mark));
}

// The object with its copy, as a mark set on it holds it (made once, not for every mark compared). An object
// whose copy cannot be made now goes as it is.
Object withcopy(const Object& object) {
  Object o = object;
  if (o.record.empty()) takeobjectcopy(o);
  return o;
}

}  // namespace

const TObjMark* findobjectmark(const Object& object) {
  const auto at = findmark(objectmarks, withcopy(object));
  return at == objectmarks.end() ? nullptr : &*at;
}

void setobjectmark(const Object& object, std::int32_t shape, std::int32_t colour, const char* text) {
  putmark(objectmarks, TObjMark{withcopy(object), shape, colour, text ? text : ""});
}

void removeobjectmark(const Object& object) {
  dropmarks(objectmarks, withcopy(object));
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
  writeobject(out, mark.object);
  appendi32le(out, mark.shape);
  appendi32le(out, mark.colour);
  appendbytes(out, mark.text.c_str(), std::strlen(mark.text.c_str()) + 1);
}

bool readobjectmark(Tbytereader& r, TObjMark& out) {
  out = TObjMark{};
  TObjMark m;
  if (!readobject(r, m.object).ok()) return false;
  m.shape = r.i32();
  m.colour = r.i32();
  if (r.bad || !r.text(m.text)) return false;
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
