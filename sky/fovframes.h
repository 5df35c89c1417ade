// Field-of-view frames: the outline an eyepiece, a camera or a CCD would show on the sky, as a value type
// with its stream form. The list of frames on the chart, their drawing and placement live in
// chart/layers/fovframes.h; situation files store the list through the codecs here.
//
// Stream form of one frame (little-endian, 44 bytes plus the label):
//   0   int16    shape
//   2   int16    mode
//   4   double   size1
//   12  double   size2
//   20  double   angle (radians)
//   28  float[3] direction x, y, z
//   40  uint32   reserved word: 0, or for a composite frame 0xF1000000 | number of children (below)
//   44  label text with its NUL (a single NUL when there is none)
// A list: int32 count of entries, then the entries.
//
// Children of a composite frame. The 44-byte form has no place for them, so they travel as entries of their
// own: a composite frame is followed by its children (each with its own children after it, depth first), and
// its reserved word holds the marker 0xF1 in its high byte and the child count in the low 24 bits. The
// count at the head of a list counts every entry, children included, so a reader that ignores the reserved
// word still walks the list entry by entry (it reads the children as frames of their own). Files written by
// older programs hold other values there (the marker's high byte is an address no 32-bit program heap
// hands out); a composite frame without the marker is read back without children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/vecmath.h"

enum : std::int16_t { fieldshape_circle = 0, fieldshape_rectangle = 1, fieldshape_composite = 2 };
// Orientation frames of a field.
enum : std::int16_t { fieldmode_sky = 0, fieldmode_horizon = 1, fieldmode_view = 2 };

constexpr std::size_t fieldfixedbytes = 44;              // a frame's stored bytes before its label
constexpr std::uint32_t fieldchildmarker = 0xF1000000u;  // high byte of the reserved word of a composite
constexpr std::uint32_t fieldchildmax = 0x00FFFFFFu;     // children one composite can store
constexpr int fieldnestingmax = 200;                     // composite frames inside composite frames, read back

struct Tfield {
  std::int16_t shape = fieldshape_circle;
  std::int16_t mode = fieldmode_sky;
  // Offsets in the tangent plane at unit distance from the centre (tangents of angles). Circle: size1 the
  // radius. Rectangle: size1 the half-size along the frame's vertical axis turned by the angle, size2 along
  // its horizontal axis.
  double size1 = 0, size2 = 0;
  double angle = 0;                     // rectangle: rotation, radians
  T3fvector direction{0, 0, 0};         // unit direction of the centre in the mode's frame (a child: the parent's)
  std::vector<Tfield> children;         // composite frames only
  std::string label;                    // Windows-1252; empty when the frame has none

  Tfield() = default;
  // Stores the values and normalises the direction (a zero direction stays zero). A null label is none.
  Tfield(int shape, int mode, double size1, double size2, double angle, const char* label, T3fvector direction);

  bool operator==(const Tfield&) const;
};

// The entries a frame takes in a list: 1 plus those of its children.
std::size_t fieldentrycount(const Tfield& f);

// Appends the frame's stream form, its children after it (children beyond fieldchildmax are not written).
void appendfield(std::vector<std::uint8_t>& out, const Tfield& f);
// Reads one frame (with its children) from r. `entries` is what is left of the list's count: it is lowered by
// every entry read, and the children a composite announces must fit into it. False when the bytes end early,
// a label has no NUL, the children do not fit or nest deeper than fieldnestingmax (r is then bad and `out` is
// left as a plain default frame).
bool readfield(Tbytereader& r, Tfield& out, std::int64_t& entries);

// A list of frames: int32 count of entries, then the frames in order.
void appendfieldlist(std::vector<std::uint8_t>& out, const std::vector<Tfield>& frames);
// Reads a list. False (out emptied, r bad) when the count is negative or larger than the bytes left can hold,
// or a frame does not read.
bool readfieldlist(Tbytereader& r, std::vector<Tfield>& out);
