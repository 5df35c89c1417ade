// Record copies of the objects of the sector store: the bytes an Object's holders keep so that the object
// stays readable after the store has evicted or reloaded its sector.
//
// A star or deep-sky copy is the record's bytes followed by int32 sector and int32 offset (little-endian),
// the place it was copied from; designations read that pair when they are given sector and offset -1.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/status.h"
#include "sky/object.h"

// Size of the (sector, offset) pair behind a star or deep-sky copy.
constexpr int recordpairsize = 8;

// The copy of the star or deep-sky record at `offset` of sector `sector`, loading the sector's levels up to
// the one that holds the whole record. An error status (out cleared) for another kind, a sector outside
// 0..6819, an offset outside the sector's data, a record cut short or a load that failed.
Tstatus copysectorrecord(Objectkind kind, int sector, int offset, std::vector<std::uint8_t>& out);
// The same for a reference to a star or deep-sky object of the store.
inline Tstatus copysectorrecord(const Object& object, std::vector<std::uint8_t>& out) {
  return copysectorrecord(object.kind, object.sector, object.offset, out);
}
