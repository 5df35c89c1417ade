// A reference to one object of the chart: what it is and what identifies it, by value and without pointers,
// so that it can be copied into situation files, undo steps and windows and still mean the same object after
// the lists it points into have been reloaded or moved.
//
// This header includes no other header of the program: the sky model of core (core/model/skymodel.h) holds
// the object the view is locked on as an Object, and every layer above reads it.
#pragma once

#include <cstdint>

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

  static constexpr Object star(std::int32_t sector, std::int32_t offset) {
    return {Objectkind::star, sector, offset, 0, 0};
  }
  static constexpr Object deepsky(std::int32_t sector, std::int32_t offset) {
    return {Objectkind::deepsky, sector, offset, 0, 0};
  }
  static constexpr Object body(std::int32_t row) { return {Objectkind::body, 0, 0, row, 0}; }
  static constexpr Object asteroid(std::int32_t row, bool fromsituation = false) {
    return {Objectkind::asteroid, 0, 0, row, fromsituation ? 1 : 0};
  }
  static constexpr Object comet(std::int32_t row, bool fromsituation = false) {
    return {Objectkind::comet, 0, 0, row, fromsituation ? 1 : 0};
  }
  static constexpr Object satellite(std::int32_t row) { return {Objectkind::satellite, 0, 0, row, 0}; }

  // True for every object but the empty reference.
  constexpr bool valid() const { return kind != Objectkind::none; }
  // Stars and deep-sky objects, which live in the sector store.
  constexpr bool insectors() const { return kind == Objectkind::star || kind == Objectkind::deepsky; }

  friend constexpr bool operator==(const Object&, const Object&) = default;
};
