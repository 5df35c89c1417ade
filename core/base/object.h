// A reference to one object of the chart: what it is and what identifies it, by value and without pointers,
// so that it can be copied into situation files, undo steps and windows and still mean the same object after
// the lists it points into have been reloaded or moved.
//
// This header includes no other header of the program: the sky model of core (core/model/skymodel.h) holds
// the object the view is locked on as an Object, and every layer above reads it.
#pragma once

#include <cstdint>
#include <vector>

// Object kinds. The numbers are the kinds of the stored forms (situation files, scripts), kept as they are.
enum class Objectkind : std::int32_t {
  star = 0,
  deepsky = 1,
  body = 2,            // a body of the body table (core/solarsystem/bodies.h)
  asteroid = 3,        // a minor body (core/solarsystem/orbits.h)
  comet = 4,           // a minor body
  constellation = 6,   // a constellation label
  satellite = 7,       // an artificial satellite (core/solarsystem/artsat.h)
  surfacefeature = 8,  // a named feature on the surface of a body
  none = 255,
};

struct Object {
  Objectkind kind = Objectkind::none;
  // Stars and deep-sky objects: the sector row (-1 a USNO-A star, -2 an object added by the data
  // corrections) and the byte offset of the record in the sector's data (for -2: the correction's
  // identifier).
  std::int32_t sector = 0;
  std::int32_t offset = 0;
  // The other kinds: the row in their table or list (body index, minor body, satellite, constellation label,
  // surface feature).
  std::int32_t index = 0;
  // Minor bodies: 1 when the body is one of those restored from a situation file, 0 one of the database.
  std::int32_t situation = 0;
  // The record copy the stored forms carry (sky/objectrecords.h), by value: empty for a reference made from a
  // place in the lists, filled by the stream reader and by takeobjectcopy. An object read back whose row
  // could not be found again (index or sector -1) is known by its copy alone: positions and names are then
  // computed from the copy.
  std::vector<std::uint8_t> record;

  static Object star(std::int32_t sector, std::int32_t offset) { return {Objectkind::star, sector, offset, 0, 0, {}}; }
  static Object deepsky(std::int32_t sector, std::int32_t offset) {
    return {Objectkind::deepsky, sector, offset, 0, 0, {}};
  }
  static Object body(std::int32_t row) { return {Objectkind::body, 0, 0, row, 0, {}}; }
  static Object asteroid(std::int32_t row, bool fromsituation = false) {
    return {Objectkind::asteroid, 0, 0, row, fromsituation ? 1 : 0, {}};
  }
  static Object comet(std::int32_t row, bool fromsituation = false) {
    return {Objectkind::comet, 0, 0, row, fromsituation ? 1 : 0, {}};
  }
  static Object satellite(std::int32_t row) { return {Objectkind::satellite, 0, 0, row, 0, {}}; }
  // A constellation label: its row in the chart's label table.
  static Object constellation(std::int32_t row) { return {Objectkind::constellation, 0, 0, row, 0, {}}; }
  // A surface feature: `sector` holds the body's row in the body table, `index` the feature's row in that
  // body's feature list.
  static Object surfacefeature(std::int32_t body, std::int32_t row) {
    return {Objectkind::surfacefeature, body, 0, row, 0, {}};
  }

  // True for every object but the empty reference.
  bool valid() const { return kind != Objectkind::none; }
  // Stars and deep-sky objects, which live in the sector store.
  bool insectors() const { return kind == Objectkind::star || kind == Objectkind::deepsky; }
  // Whether the reference names a place in the lists (else only its copy is known).
  bool placed() const {
    if (insectors()) return sector >= 0;
    return kind == Objectkind::body || kind == Objectkind::none || index >= 0;
  }

  // The same place; two references that are not placed are the same when their copies are equal byte for
  // byte (sky/objectrecords.h: sameobject compares by the rules of each kind).
  friend bool operator==(const Object& a, const Object& b) {
    return a.kind == b.kind && a.sector == b.sector && a.offset == b.offset && a.index == b.index &&
           a.situation == b.situation && (a.placed() || a.record == b.record);
  }
};
