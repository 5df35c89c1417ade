#include "sky/objectrecords.h"

#include <cstring>
#include <string>

#include "core/base/angletext.h"
#include "core/base/bytes.h"
#include "core/base/timescales.h"
#include "core/solarsystem/artsat.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/orbits.h"
#include "sky/corrections.h"
#include "sky/designations.h"
#include "sky/records.h"
#include "sky/sectors.h"

const Tchartobjects* chartobjects = nullptr;

namespace {

constexpr int sectorcountlimit = 6820;

// The record's end when the whole record lies in the held bytes, else null.
const std::uint8_t* heldrecordend(bool star, const std::uint8_t* data, std::size_t held, int offset) {
  if (data == nullptr || offset < 0 || static_cast<std::size_t>(offset) >= held) return nullptr;
  const std::uint8_t* record = data + offset;
  const std::uint8_t* end = data + held;
  return star ? starfieldptr(record, starfieldcount, end) : deepskyfieldptr(record, deepskyfieldcount, end);
}

Tstatus failed(int code, const std::string& text) { return Tstatus::failure(code, text); }

// The list a minor-body reference points into.
Tminorbodylist& minorbodylistof(Objectkind kind, bool situation) {
  const bool comet = kind == Objectkind::comet;
  return situation ? (comet ? situationcomets : situationasteroids) : (comet ? cometlist : asteroidlist);
}

// Texts of fixed width compared up to their NUL or their width.
bool sametext(const char* a, const char* b, std::size_t width) { return std::strncmp(a, b, width) == 0; }
bool sametextnocase(const char* a, const char* b, std::size_t width) {
  return equalsnocase(std::string_view(a, strnlen(a, width)), std::string_view(b, strnlen(b, width)));
}

bool sameminorbody(const Tminorbody& a, const Tminorbody& b) {
  return a.number == b.number && sametext(a.designation, b.designation, sizeof a.designation) &&
         sametext(a.name, b.name, sizeof a.name);
}

constexpr std::size_t satellitenameat = 88;

// Places a read object again from its copy.
void placeminorbody(Object& object) {
  Tminorbody body{};
  decodeminorbody(object.record.data(), body);
  object.index = -1;
  object.situation = 0;
  // The situation's own bodies first: a file that locks on one of them restores them too.
  for (int situation : {1, 0}) {
    const Tminorbodylist& list = minorbodylistof(object.kind, situation != 0);
    for (std::size_t i = 0; i < list.records.size(); ++i)
      if (list.records[i].kind == body.kind && sameminorbody(list.records[i], body)) {
        object.index = static_cast<std::int32_t>(i);
        object.situation = situation;
        return;
      }
  }
}

void placesatellite(Object& object) {
  object.index = -1;
  const char* name = reinterpret_cast<const char*>(object.record.data() + satellitenameat);
  ensuresatellites();
  for (int i = 0; i < satellitecount; ++i)
    if (sametextnocase(satellitelist[i].name, name, sizeof satellitelist[i].name)) {
      object.index = i;
      return;
    }
}

// The length a stream may give a copy of that kind: [low, high].
bool copylengthallowed(Objectkind kind, std::int32_t n) {
  switch (kind) {
    case Objectkind::star: return n >= starheadsize + recordpairsize && n <= sectorcopymax;
    case Objectkind::deepsky: return n >= deepskyheadsize + recordpairsize && n <= sectorcopymax;
    case Objectkind::asteroid:
    case Objectkind::comet: return n == minorbodycopybytes;
    case Objectkind::constellation: return n == constellationcopybytes;
    case Objectkind::satellite: return n == satellitecopybytes;
    case Objectkind::surfacefeature:
      return n > surfacefeatureheadbytes && n <= surfacefeatureheadbytes + surfacefeaturenamemax + 1;
    default: return false;
  }
}

bool knownkind(std::uint8_t kind) {
  switch (static_cast<Objectkind>(kind)) {
    case Objectkind::star:
    case Objectkind::deepsky:
    case Objectkind::body:
    case Objectkind::asteroid:
    case Objectkind::comet:
    case Objectkind::constellation:
    case Objectkind::satellite:
    case Objectkind::surfacefeature:
    case Objectkind::none: return true;
  }
  return false;
}

}  // namespace

Tstatus copysectorrecord(Objectkind kind, int sector, int offset, std::vector<std::uint8_t>& out) {
  out.clear();
  const bool star = kind == Objectkind::star;
  if (!star && kind != Objectkind::deepsky) return failed(objectcopy_badkind, "not an object of the sectors");
  if (sector == -2) {
    // A record of the correction overlay's record file.
    const std::vector<std::uint8_t>& records = (star ? starcorrections : deepskycorrections).records;
    const std::uint8_t* end = heldrecordend(star, records.data(), records.size(), offset);
    if (end == nullptr) return failed(objectcopy_notfound, "no corrected record at " + std::to_string(offset));
    out.assign(records.data() + offset, end);
    appendi32le(out, sector);
    appendi32le(out, offset);
    return Tstatus::success();
  }
  if (sector < 0 || sector >= sectorcountlimit || static_cast<std::size_t>(sector) >= sectorstore.headers.size())
    return failed(objectcopy_notfound, "sector " + std::to_string(sector) + " outside the store");
  const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(sector)];
  const std::int32_t* levelbytes = star ? h.starlevelbytes : h.deepskylevelbytes;
  if (offset < 0 || offset >= levelbytes[sectorlevelcount - 1])
    return failed(objectcopy_notfound, "offset " + std::to_string(offset) + " outside sector " + std::to_string(sector));
  // The first level whose cumulative byte count passes the offset, then deeper ones while the record
  // runs on past the bytes held.
  int level = 1;
  while (level < sectorlevelcount - 1 && levelbytes[level] <= offset) ++level;
  for (;; ++level) {
    const int loaded = star ? ensuresector(sector, level, 0) : ensuresector(sector, 0, level);
    if (loaded != 0) return failed(objectcopy_loadfailed, "sector " + std::to_string(sector) + " could not be loaded");
    const Tsectorbuffer& buffer = (star ? sectorstore.stardata : sectorstore.deepskydata)[static_cast<std::size_t>(sector)];
    const std::size_t held = static_cast<std::size_t>(star ? h.starbytes : h.deepskybytes);
    const std::size_t usable = held < buffer.size() ? held : buffer.size();
    if (const std::uint8_t* end = heldrecordend(star, buffer.data(), usable, offset)) {
      out.assign(buffer.data() + offset, end);
      out.resize(out.size() + recordpairsize);
      storei32le(out.data() + out.size() - 8, sector);
      storei32le(out.data() + out.size() - 4, offset);
      return Tstatus::success();
    }
    if (level >= sectorlevelcount - 1 || (!star && h.depth > 2))
      return failed(objectcopy_notfound, "record cut short in sector " + std::to_string(sector));
  }
}

// ---- Minor bodies of references ---------------------------------------------------------------------------------

Tminorbody* minorbodyrow(const Object& object) {
  if (object.kind != Objectkind::asteroid && object.kind != Objectkind::comet) return nullptr;
  Tminorbodylist& list = minorbodylistof(object.kind, object.situation != 0);
  if (object.index < 0 || static_cast<std::size_t>(object.index) >= list.records.size()) return nullptr;
  Tminorbody& row = list.records[static_cast<std::size_t>(object.index)];
  if (object.record.size() == static_cast<std::size_t>(minorbodycopybytes)) {
    Tminorbody copy{};
    decodeminorbody(object.record.data(), copy);
    if (copy.kind != row.kind || !sameminorbody(copy, row)) return nullptr;
  }
  return &row;
}

Tminorbody* minorbodyofobject(const Object& object, Tminorbody& scratch) {
  if (Tminorbody* row = minorbodyrow(object)) return row;
  if (object.kind != Objectkind::asteroid && object.kind != Objectkind::comet) return nullptr;
  if (object.record.size() != static_cast<std::size_t>(minorbodycopybytes)) return nullptr;
  decodeminorbody(object.record.data(), scratch);
  minorbodyposition(scratch, currentjd);
  return &scratch;
}

// ---- Fixed images ------------------------------------------------------------------------------------------------

void encodeminorbodycopy(const Tminorbody& body, std::vector<std::uint8_t>& out) {
  out.assign(minorbodycopybytes, 0);
  encodeminorbody(body, out.data());
}

void encodesatellitecopy(const Tsatellite& sat, std::vector<std::uint8_t>& out) {
  out.assign(satellitecopybytes, 0);
  std::uint8_t* p = out.data();
  const double elements[10] = {sat.epoch, sat.xndt2o, sat.xndd6o, sat.bstar, sat.xincl,
                               sat.xnodeo, sat.eo, sat.omegao, sat.xmo, sat.xno};
  for (int i = 0; i < 10; ++i) storef64le(p + 8 * i, elements[i]);
  p[80] = sat.deepspace;
  std::size_t n = 0;
  while (n < sizeof sat.name - 1 && sat.name[n] != 0) ++n;
  std::memcpy(p + satellitenameat, sat.name, n);
  for (int i = 0; i < 3; ++i) {
    storef64le(p + 152 + 8 * i, (&sat.position.x)[i]);
    storef64le(p + 176 + 8 * i, (&sat.position1s.x)[i]);
  }
  p[200] = sat.inshadow;
}

void decodesatellitecopy(const std::uint8_t* image, Tsatellite& sat) {
  sat = Tsatellite{};
  double* elements[10] = {&sat.epoch, &sat.xndt2o, &sat.xndd6o, &sat.bstar, &sat.xincl,
                          &sat.xnodeo, &sat.eo, &sat.omegao, &sat.xmo, &sat.xno};
  for (int i = 0; i < 10; ++i) *elements[i] = loadf64le(image + 8 * i);
  std::memcpy(sat.name, image + satellitenameat, sizeof sat.name - 1);
  sat.name[sizeof sat.name - 1] = 0;
  sat.position = {loadf64le(image + 152), loadf64le(image + 160), loadf64le(image + 168)};
  sat.position1s = {loadf64le(image + 176), loadf64le(image + 184), loadf64le(image + 192)};
  sat.inshadow = image[200] != 0 ? 1 : 0;
  initpropagator(sat);
}

void encodeconstellationcopy(const T3fvector& direction, std::int32_t sector, std::int32_t constellation,
                             std::vector<std::uint8_t>& out) {
  out.assign(constellationcopybytes, 0);
  storef32le(out.data(), direction.x);
  storef32le(out.data() + 4, direction.y);
  storef32le(out.data() + 8, direction.z);
  storei32le(out.data() + 12, sector);
  storei32le(out.data() + 16, constellation);
}

void encodesurfacefeaturecopy(std::int32_t level, const T3fvector& position, const T3dvector& skyposition,
                              std::int32_t body, std::string_view name, std::vector<std::uint8_t>& out) {
  const std::size_t n = std::min<std::size_t>(name.find('\0') == std::string_view::npos ? name.size() : name.find('\0'),
                                              surfacefeaturenamemax);
  out.assign(static_cast<std::size_t>(surfacefeatureheadbytes) + n + 1, 0);
  std::uint8_t* p = out.data();
  storei32le(p, level);
  storef32le(p + 4, position.x);
  storef32le(p + 8, position.y);
  storef32le(p + 12, position.z);
  storef64le(p + 16, skyposition.x);
  storef64le(p + 24, skyposition.y);
  storef64le(p + 32, skyposition.z);
  storei32le(p + 40, body);
  std::memcpy(p + surfacefeatureheadbytes, name.data(), n);
}

std::string_view surfacefeaturecopyname(const std::vector<std::uint8_t>& copy) {
  if (objectrecordsize(Objectkind::surfacefeature, copy.data(), copy.size()) < 0) return {};
  return reinterpret_cast<const char*>(copy.data() + surfacefeatureheadbytes);
}

// ---- Copies, sizes and comparison ------------------------------------------------------------------------------

Tstatus copyobjectrecord(const Object& object, std::vector<std::uint8_t>& out) {
  out.clear();
  switch (object.kind) {
    case Objectkind::none:
      return Tstatus::success();
    case Objectkind::body:
      if (object.index < 0 || object.index >= bodycount)
        return failed(objectcopy_notfound, "body " + std::to_string(object.index) + " not in the body table");
      return Tstatus::success();
    case Objectkind::star:
    case Objectkind::deepsky:
      if (!object.record.empty()) {
        out = object.record;
        return Tstatus::success();
      }
      return copysectorrecord(object, out);
    default:
      break;
  }
  if (!object.placed()) {
    if (object.record.empty()) return failed(objectcopy_notfound, "an object without its place or copy");
    out = object.record;
    return Tstatus::success();
  }
  switch (object.kind) {
    case Objectkind::asteroid:
    case Objectkind::comet: {
      const Tminorbodylist& list = minorbodylistof(object.kind, object.situation != 0);
      if (static_cast<std::size_t>(object.index) >= list.records.size())
        return failed(objectcopy_notfound, "minor body " + std::to_string(object.index) + " not in its list");
      encodeminorbodycopy(list.records[static_cast<std::size_t>(object.index)], out);
      return Tstatus::success();
    }
    case Objectkind::satellite:
      if (object.index >= satellitecount)
        return failed(objectcopy_notfound, "satellite " + std::to_string(object.index) + " not loaded");
      encodesatellitecopy(satellitelist[object.index], out);
      return Tstatus::success();
    case Objectkind::constellation:
    case Objectkind::surfacefeature:
      if (chartobjects && chartobjects->copy(object, out)) return Tstatus::success();
      out.clear();
      return failed(objectcopy_notfound, "label or surface feature " + std::to_string(object.index) + " not there");
    default:
      return failed(objectcopy_badkind, "no copy for object kind " + std::to_string(static_cast<int>(object.kind)));
  }
}

Tstatus takeobjectcopy(Object& object) {
  std::vector<std::uint8_t> copy;
  Tstatus status = copyobjectrecord(object, copy);
  if (status.ok()) object.record = std::move(copy);
  return status;
}

int objectrecordsize(Objectkind kind, const std::uint8_t* copy, std::size_t size) {
  const auto fixed = [&](int n) { return size >= static_cast<std::size_t>(n) ? n : -1; };
  switch (kind) {
    case Objectkind::star:
    case Objectkind::deepsky: {
      if (copy == nullptr || size < static_cast<std::size_t>(recordpairsize)) return -1;
      const std::uint8_t* end = copy + size - recordpairsize;
      const std::ptrdiff_t n = kind == Objectkind::star ? starrecordlength(copy, end) : deepskyrecordlength(copy, end);
      return n < 0 ? -1 : static_cast<int>(n) + recordpairsize;
    }
    case Objectkind::body: return bodycopybytes;
    case Objectkind::asteroid:
    case Objectkind::comet: return fixed(minorbodycopybytes);
    case Objectkind::constellation: return fixed(constellationcopybytes);
    case Objectkind::satellite: return fixed(satellitecopybytes);
    case Objectkind::surfacefeature: {
      if (copy == nullptr || size <= static_cast<std::size_t>(surfacefeatureheadbytes)) return -1;
      const void* nul = std::memchr(copy + surfacefeatureheadbytes, 0, size - surfacefeatureheadbytes);
      if (nul == nullptr) return -1;
      return static_cast<int>(static_cast<const std::uint8_t*>(nul) - copy) + 1;
    }
    default: return 0;
  }
}

bool sameobjectrecords(Objectkind kinda, const std::vector<std::uint8_t>& a, Objectkind kindb,
                       const std::vector<std::uint8_t>& b) {
  if (kinda != kindb) return false;
  if (kinda == Objectkind::body) return a == b;
  const int na = objectrecordsize(kinda, a.data(), a.size());
  const int nb = objectrecordsize(kindb, b.data(), b.size());
  if (na != nb) return false;
  if (na < 0) return a == b;  // neither holds a whole copy: only the same bytes are the same
  const auto text = [](const std::vector<std::uint8_t>& copy, std::size_t at) {
    return reinterpret_cast<const char*>(copy.data() + at);
  };
  switch (kinda) {
    case Objectkind::asteroid:
    case Objectkind::comet:
      return loadi32le(a.data()) == loadi32le(b.data()) && sametext(text(a, 4), text(b, 4), 16) &&
             sametext(text(a, 20), text(b, 20), 64);
    case Objectkind::satellite:
      return sametextnocase(text(a, satellitenameat), text(b, satellitenameat), 64);
    case Objectkind::surfacefeature:
      return std::strcmp(text(a, surfacefeatureheadbytes), text(b, surfacefeatureheadbytes)) == 0;
    case Objectkind::star: {
      const std::size_t n = static_cast<std::size_t>(na);
      if (loadi32le(a.data() + n - recordpairsize) == -1 && loadi32le(b.data() + n - recordpairsize) == -1)
        return std::memcmp(a.data(), b.data(), n - recordpairsize) == 0;
      return std::memcmp(a.data(), b.data(), n) == 0;
    }
    default:
      return std::memcmp(a.data(), b.data(), static_cast<std::size_t>(na)) == 0;
  }
}

bool sameobject(const Object& a, const Object& b) {
  if (a == b) return true;
  if (a.kind != b.kind) return false;
  if (a.kind == Objectkind::body) return a.index == b.index;
  std::vector<std::uint8_t> ca, cb;
  if (!copyobjectrecord(a, ca).ok() || !copyobjectrecord(b, cb).ok()) return false;
  return sameobjectrecords(a.kind, ca, b.kind, cb);
}

// ---- The stream form -------------------------------------------------------------------------------------------

Tstatus writeobject(std::vector<std::uint8_t>& out, const Object& object) {
  if (object.kind == Objectkind::none) {
    appendu8(out, 255);
    return Tstatus::success();
  }
  std::vector<std::uint8_t> copy;
  Tstatus status = copyobjectrecord(object, copy);
  if (!status.ok()) {
    appendu8(out, 255);
    return status;
  }
  appendu8(out, static_cast<std::uint8_t>(object.kind));
  if (object.kind == Objectkind::body) {
    appendi32le(out, object.index);
    return status;
  }
  appendi32le(out, static_cast<std::int32_t>(copy.size()));
  appendbytes(out, copy.data(), copy.size());
  return status;
}

void placeobject(Object& object) {
  switch (object.kind) {
    case Objectkind::star:
    case Objectkind::deepsky: {
      const std::size_t n = object.record.size();
      if (n < static_cast<std::size_t>(recordpairsize)) return;
      object.sector = loadi32le(object.record.data() + n - 8);
      object.offset = loadi32le(object.record.data() + n - 4);
      return;
    }
    case Objectkind::asteroid:
    case Objectkind::comet:
      if (object.record.size() == static_cast<std::size_t>(minorbodycopybytes)) placeminorbody(object);
      return;
    case Objectkind::satellite:
      if (object.record.size() == static_cast<std::size_t>(satellitecopybytes)) placesatellite(object);
      return;
    case Objectkind::constellation:
    case Objectkind::surfacefeature:
      object.index = -1;
      if (chartobjects) chartobjects->place(object);
      return;
    default:
      return;
  }
}

Tstatus readobject(Tbytereader& r, Object& out) {
  out = Object{};
  const auto reject = [&](int code, const std::string& text) {
    r.bad = true;
    return failed(code, text);
  };
  const std::uint8_t kind = r.u8();
  if (r.bad) return reject(objectcopy_short, "the object's kind is missing");
  if (!knownkind(kind)) return reject(objectcopy_badkind, "unknown object kind " + std::to_string(kind));
  const Objectkind k = static_cast<Objectkind>(kind);
  if (k == Objectkind::none) return Tstatus::success();
  if (k == Objectkind::body) {
    const std::int32_t row = r.i32();
    if (r.bad) return reject(objectcopy_short, "the body's row is missing");
    if (row < 0 || row >= bodycount) return reject(objectcopy_badrecord, "body " + std::to_string(row) + " outside the table");
    out = Object::body(row);
    return Tstatus::success();
  }
  const std::int32_t n = r.i32();
  if (r.bad) return reject(objectcopy_short, "the copy's length is missing");
  if (!copylengthallowed(k, n))
    return reject(objectcopy_badrecord, "a copy of " + std::to_string(n) + " bytes for kind " + std::to_string(kind));
  const std::uint8_t* p = r.take(static_cast<std::size_t>(n));
  if (p == nullptr) return reject(objectcopy_short, "the stream ends inside the copy");
  Tstatus status = objectfromcopy(k, std::vector<std::uint8_t>(p, p + n), out);
  if (!status.ok()) r.bad = true;
  return status;
}

Tstatus objectfromcopy(Objectkind k, std::vector<std::uint8_t> copy, Object& out) {
  out = Object{};
  const std::size_t size = copy.size();
  if (k == Objectkind::none || k == Objectkind::body || !knownkind(static_cast<std::uint8_t>(k)))
    return failed(objectcopy_badkind, "no copy for object kind " + std::to_string(static_cast<int>(k)));
  if (size > static_cast<std::size_t>(sectorcopymax) || !copylengthallowed(k, static_cast<std::int32_t>(size)))
    return failed(objectcopy_badrecord, "a copy of " + std::to_string(size) + " bytes for kind " + std::to_string(static_cast<int>(k)));
  const std::uint8_t* p = copy.data();
  const std::int32_t n = static_cast<std::int32_t>(size);
  // A star, deep-sky or surface-feature copy must be exactly one record with its pair, or one name.
  if ((k == Objectkind::star || k == Objectkind::deepsky || k == Objectkind::surfacefeature) &&
      objectrecordsize(k, p, size) != n)
    return failed(objectcopy_badrecord, "the copy is not one whole record");
  if (k == Objectkind::star || k == Objectkind::deepsky) {
    const std::int32_t sector = loadi32le(p + n - 8), offset = loadi32le(p + n - 4);
    const bool fromstore = sector >= 0 && sector < sectorcountlimit && offset >= 0;
    if (!fromstore && sector != -1 && sector != -2) return failed(objectcopy_badrecord, "the copy's place is not one");
  }
  Object object;
  object.kind = k;
  object.record = std::move(copy);
  placeobject(object);
  out = std::move(object);
  return Tstatus::success();
}

std::string objectname(const Object& object, int mode, std::string_view separator, int labels,
                       int constellationnames) {
  // The copy the reference carries, else the one its place gives.
  const auto copyof = [&object] {
    std::vector<std::uint8_t> copy = object.record;
    if (copy.empty()) copyobjectrecord(object, copy);
    return copy;
  };
  switch (object.kind) {
    case Objectkind::star:
    case Objectkind::deepsky:
      return recorddesignation(object, mode, separator, labels);
    case Objectkind::body:
      if (object.index >= 0 && object.index < bodycount && bodytable[object.index].name)
        return bodytable[object.index].name;
      return {};
    case Objectkind::asteroid:
    case Objectkind::comet: {
      Tminorbody b{};
      if (const Tminorbody* row = minorbodyrow(object))
        b = *row;
      else if (object.record.size() == static_cast<std::size_t>(minorbodycopybytes))
        decodeminorbody(object.record.data(), b);
      else
        return {};
      const std::string number = b.number > 0 ? std::to_string(b.number) : std::string(b.designation);
      return minorbodyname(number, b.name);
    }
    case Objectkind::constellation: {
      const std::vector<std::uint8_t> copy = copyof();
      if (copy.size() < static_cast<std::size_t>(constellationcopybytes)) return {};
      return constellationname(loadi32le(copy.data() + 16), mode, separator, constellationnames);
    }
    case Objectkind::satellite: {
      if (object.index >= 0 && object.index < satellitecount && satellitelist) return satellitelist[object.index].name;
      if (object.record.size() != static_cast<std::size_t>(satellitecopybytes)) return {};
      const char* name = reinterpret_cast<const char*>(object.record.data() + satellitenameat);
      return std::string(name, strnlen(name, sizeof(Tsatellite::name)));
    }
    case Objectkind::surfacefeature:
      return std::string(surfacefeaturecopyname(copyof()));
    default:
      return {};
  }
}

std::string recorddesignation(const Object& object, int mode, std::string_view separator, int labels) {
  if (object.kind != Objectkind::star && object.kind != Objectkind::deepsky) return {};
  std::vector<std::uint8_t> copy;
  if (!copyobjectrecord(object, copy).ok() || copy.size() <= static_cast<std::size_t>(recordpairsize)) return {};
  const std::uint8_t* record = copy.data();
  const std::uint8_t* end = record + copy.size() - recordpairsize;
  const int sector = object.placed() ? object.sector : -1;
  const int offset = object.placed() ? object.offset : -1;
  return object.kind == Objectkind::star ? stardesignation(record, end, mode, separator, sector, offset)
                                         : deepskydesignation(record, end, mode, separator, sector, offset, labels);
}
