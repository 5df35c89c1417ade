// Object marks: a small symbol, a colour and an optional text the user puts on any sky object. The mark stays
// on the object as it moves across the chart and is saved with the situation. One list, at most one mark per
// object (objects compared by sameobject, sky/objectrecords.h), in the order the marks were set. The chart
// draws the list (chart/layers/objectmarks.h); situation files store it through the codecs here.
//
// Stream form of one mark (little-endian): the object's stream form (writeobject, sky/objectrecords.h), int32
// shape, int32 colour, the text with its NUL (a single NUL when there is none). Of the list: int32 count, then
// the marks in list order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/object.h"

// Shape bits, any combination; drawn in this order.
enum : std::int32_t {
  markshape_hticks = 0x01,     // two horizontal ticks left and right of the object
  markshape_vticks = 0x02,     // two vertical ticks above and below
  markshape_circle = 0x04,     // circle of radius 10 pixels (30 in print)
  markshape_bigcircle = 0x08,  // circle of radius 15 pixels (45 in print)
  markshape_square = 0x10,     // square of half-size 10 pixels (30 in print)
  markshape_hchevrons = 0x20,  // two horizontal chevrons pointing at the object (screen only)
  markshape_vchevrons = 0x40,  // two vertical chevrons pointing at the object (screen only)
};

// The colour of an unmarked object.
constexpr std::int32_t markcolourunmarked = 0xFFFFFF;
// The smallest stored mark: an empty object (one byte), shape, colour and the text's NUL.
constexpr std::size_t markminbytes = 10;

struct TObjMark {
  Object object;            // the marked object, carrying its record copy (none for bodies)
  std::int32_t shape = 0;   // shape bits
  std::int32_t colour = 0;  // 0x00RRGGBB
  std::string text;         // Windows-1252; empty when the mark has none
};

struct Tobjectmarkstate {
  std::vector<TObjMark> marks;  // in the order they were set
  void reset() { *this = Tobjectmarkstate{}; }
};
extern Tobjectmarkstate objectmarkstate;
inline std::vector<TObjMark>& objectmarks = objectmarkstate.marks;

// The mark of the object, or null.
const TObjMark* findobjectmark(const Object& object);
// Replaces the object's mark (a changed mark moves to the end of the list, so it is drawn last). The mark's
// object carries its record copy (so it stays valid when the sector store drops the sector or a list is
// reloaded); a null text is none.
void setobjectmark(const Object& object, std::int32_t shape, std::int32_t colour, const char* text);
// Removes the object's mark if there is one; the later marks move up.
void removeobjectmark(const Object& object);
void clearobjectmarks();
// The mark's shape bits (0 when unmarked), colour (markcolourunmarked when unmarked) and text (empty when
// unmarked or without text).
std::int32_t objectmarkshape(const Object& object);
std::int32_t objectmarkcolour(const Object& object);
std::string objectmarktext(const Object& object);
bool hasobjectmarks();

// Appends one mark's stream form. An object whose copy cannot be made is written as none.
void appendobjectmark(std::vector<std::uint8_t>& out, const TObjMark& mark);
// Reads one mark; false (r bad, out a default mark) when the stream ends early or the object does not read
// (readobject: an unknown kind, a body row outside the body table, a copy its kind cannot have).
bool readobjectmark(Tbytereader& r, TObjMark& out);
// The list's stream form.
void appendobjectmarks(std::vector<std::uint8_t>& out, const std::vector<TObjMark>& marks);
void writeobjectmarks(std::vector<std::uint8_t>& out);
// Reads a list: a count the bytes left cannot hold, or a mark that does not read, is an error (false, r bad,
// out emptied). A later mark of an object marked before replaces the earlier one, as setobjectmark does.
bool decodeobjectmarks(Tbytereader& r, std::vector<TObjMark>& out);
// Replaces the list by the one read; on an error the list stays as it was.
bool readobjectmarks(Tbytereader& r);
