// Record copies of objects: the bytes an Object carries into situation files, mark lists and field-of-view
// files, so that the object is found again (or, when its row is gone, still known) after the lists it came
// from have been reloaded or moved. One copy per kind, little-endian, without pointers:
//
//   kind  object             copy                                                          length
//   0     star               the record's bytes, then int32 sector, int32 offset            record + 8
//   1     deep-sky object    the same with a deep-sky record                                record + 8
//   2     body               none: a body travels as its row in the body table              (198)
//   3, 4  asteroid, comet    the 272-byte image of Tminorbody (core/solarsystem/orbits.h)   272
//   6     constellation      float[3] label direction, int32 sector, int32 constellation    20
//   7     satellite          the satellite image below                                      978
//   8     surface feature    the 64-byte feature image below, then the name and its NUL     65 + name
//
// The (sector, offset) pair behind a star or deep-sky copy is the place it was copied from (sector -1: not
// from the sector store); designations read that pair when they are given sector and offset -1.
//
// Satellite image (978 bytes): 0 ten float64 elements in the order of Tsatellite (epoch, xndt2o, xndd6o,
// bstar, xincl, xnodeo, eo, omegao, xmo, xno), 80 uint8 deep-space flag, 81..87 zero, 88 char[64] name
// (NUL-terminated), 152 float64[3] position, 176 float64[3] position one second earlier, 200 uint8 in the
// Earth's shadow, 201..977 zero (the propagators' state is set up again from the elements when it is read).
//
// Surface-feature image (64 bytes): 0 int32 level, 4 float32[3] body-fixed position (metres), 16 float64[3]
// sky position (scene frame, metres), 40 int32 body row, 44..63 zero; the NUL-terminated name follows.
//
// Stream form of an Object: uint8 kind; nothing more for 255; kind 2: int32 body row; other kinds: int32
// length n of the copy, then the copy's n bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/object.h"
#include "core/base/vecmath.h"
#include "platform/status.h"

struct Tminorbody;
struct Tsatellite;

// Size of the (sector, offset) pair behind a star or deep-sky copy.
constexpr int recordpairsize = 8;
// Lengths of the copies of the fixed-size kinds, and the limits of a surface feature's copy.
constexpr int bodycopybytes = 198;
constexpr int minorbodycopybytes = 272;
constexpr int constellationcopybytes = 20;
constexpr int satellitecopybytes = 978;
constexpr int surfacefeatureheadbytes = 64;
constexpr int surfacefeaturenamemax = 511;
// The longest star or deep-sky copy the stream reader accepts (records of the sector files are far shorter).
constexpr int sectorcopymax = 65536;

// Failure codes of the copies and the stream form.
constexpr int objectcopy_badkind = -1;     // no copy for that kind, or a kind the stream does not know
constexpr int objectcopy_notfound = -2;    // the place named is not in its table, list or sector
constexpr int objectcopy_short = -3;       // the stream ends inside the object
constexpr int objectcopy_badrecord = -4;   // a length or a copy that its kind cannot have
constexpr int objectcopy_loadfailed = -5;  // the sector holding the record could not be loaded

// The copy of the star or deep-sky record at `offset` of sector `sector`, loading the sector's levels up to
// the one that holds the whole record. An error status (out cleared) for another kind, a sector outside
// 0..6819, an offset outside the sector's data, a record cut short or a load that failed.
Tstatus copysectorrecord(Objectkind kind, int sector, int offset, std::vector<std::uint8_t>& out);
inline Tstatus copysectorrecord(const Object& object, std::vector<std::uint8_t>& out) {
  return copysectorrecord(object.kind, object.sector, object.offset, out);
}

// The copy of any object: the one it carries when it has one and is not placed, else made from the place
// it names (sector store, minor-body lists, satellites, and through chartobjects the chart's constellation
// labels and surface features). Bodies and the empty reference have no copy (out empty, success). An error
// status (out cleared) when the place is not there.
Tstatus copyobjectrecord(const Object& object, std::vector<std::uint8_t>& out);
// The designation of a star or deep-sky object from a copy of its record (copyobjectrecord; mode and separator
// as stardesignation, sky/designations.h; `labels` the deep-sky label setting): a placed object is named by its
// place in the name tables, a copy alone by the pair it carries. Empty for other kinds and when there is no
// whole record.
std::string recorddesignation(const Object& object, int mode, std::string_view separator, int labels);
// The name of an object, Windows-1252: a star or deep-sky object by recorddesignation (mode, separator and
// `labels` as there), a body by its row of the body table, an asteroid or comet by minorbodyname (its number,
// else its designation, and its name), a constellation label by constellationname (mode and separator as
// there, `constellationnames` its name setting), a satellite or surface feature by its name. A minor body or
// satellite is read from its row in the list when the reference names one that still holds it, else from the
// copy it carries; a constellation label or surface feature from the copy it carries, else from its place.
// Empty for the empty reference and when neither is there.
std::string objectname(const Object& object, int mode, std::string_view separator, int labels,
                       int constellationnames);
// Fills object.record with its copy (see copyobjectrecord); the status of the copy.
Tstatus takeobjectcopy(Object& object);

// The length a copy of that kind has: stars and deep-sky objects the walked record plus the pair (-1 when
// `copy` does not hold a whole record and its pair), fixed kinds their length, a surface feature 65 + its
// name (-1 when the name has no NUL within the copy), 0 for the empty reference and unknown kinds.
int objectrecordsize(Objectkind kind, const std::uint8_t* copy, std::size_t size);

// Whether two copies denote the same object: different kinds differ; copies of different lengths differ
// (bodies have empty copies: sameobject compares their rows); minor bodies by number, designation (16 characters) and
// name (64 characters); satellites by name without regard to case; surface features by name, case counting;
// stars by their record bytes when both pairs have sector -1, else by every byte; the other kinds by every
// byte.
bool sameobjectrecords(Objectkind kinda, const std::vector<std::uint8_t>& a, Objectkind kindb,
                       const std::vector<std::uint8_t>& b);
// Whether two references denote the same object: equal references are; else both copies are compared.
bool sameobject(const Object& a, const Object& b);

// Appends the stream form of the object to `out`. An object whose copy cannot be made is written as the
// empty reference, and the status says why.
Tstatus writeobject(std::vector<std::uint8_t>& out, const Object& object);
// Reads one object from `r` into `out`: the kind must be one of the Object kinds, a body row must be in the
// body table, the length must be the kind's (a star or deep-sky copy must be exactly one record and its
// pair, a surface feature's name must end at the copy's end) and the stream must hold it; otherwise an
// error status, r.bad set and `out` the empty reference. The object is then placed again: a star or deep-sky
// object by its pair, a minor body, satellite, constellation label or surface feature by finding the entry
// its copy denotes (index -1 when there is none, and the copy alone describes it).
Tstatus readobject(Tbytereader& r, Object& out);
// The object a copy of that kind denotes, checked as readobject checks it and placed; an error status (out
// the empty reference) when the kind has no copies or the copy is not one it can have.
Tstatus objectfromcopy(Objectkind kind, std::vector<std::uint8_t> copy, Object& out);
// Places an object again from its copy (as readobject does): after the lists have been reloaded.
void placeobject(Object& object);

// The row of a minor-body reference in its list: the row it names, unless the reference carries its copy and
// that row holds another body now (the list was replaced or shortened since the copy was taken); null then,
// and for a row outside the list.
Tminorbody* minorbodyrow(const Object& object);
// The minor body a reference denotes: its row (minorbodyrow), else its copy decoded into `scratch` with its
// position and magnitude computed for currentjd; null when it has neither.
Tminorbody* minorbodyofobject(const Object& object, Tminorbody& scratch);

// Codecs of the fixed images.
void encodeminorbodycopy(const Tminorbody& body, std::vector<std::uint8_t>& out);
void encodesatellitecopy(const Tsatellite& sat, std::vector<std::uint8_t>& out);
// The satellite of an image of satellitecopybytes bytes, its propagator set up again from its elements.
void decodesatellitecopy(const std::uint8_t* image, Tsatellite& sat);
void encodeconstellationcopy(const T3fvector& direction, std::int32_t sector, std::int32_t constellation,
                             std::vector<std::uint8_t>& out);
void encodesurfacefeaturecopy(std::int32_t level, const T3fvector& position, const T3dvector& skyposition,
                              std::int32_t body, std::string_view name, std::vector<std::uint8_t>& out);
// The name of a surface-feature copy (empty when the copy is too short).
std::string_view surfacefeaturecopyname(const std::vector<std::uint8_t>& copy);

// The chart's tables that objects point into but this module cannot see (constellation labels and surface
// features): the chart installs them at start-up (chart/layers/objectcopies.h); without them copies of those
// kinds fail, read objects of those kinds stay unplaced, and the name search finds no constellation.
class Tchartobjects {
 public:
  // The copy of the label or feature the object names; false when it is not there.
  virtual bool copy(const Object& object, std::vector<std::uint8_t>& out) const = 0;
  // Places a read object of those kinds from its copy (sets sector and index; index -1 when not found).
  virtual void place(Object& object) const = 0;
  // The row of the first label of constellation 0..87 in the label table, -1 when it has none.
  virtual std::int32_t constellationlabel(std::int32_t constellation) const = 0;

 protected:
  ~Tchartobjects() = default;
};
extern const Tchartobjects* chartobjects;
