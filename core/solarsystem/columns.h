// Fixed-column text fields: the line parser of the element-file imports and the user's column format.
//
// scancolumns reads a line of a fixed-column text file (published element files and the like) through a
// list of tokens, each a letter and a decimal width: "X12" skips twelve characters, "P43" moves to column
// 43, "F11" reads eleven characters as a number into the next destination. Numbers are read with the C
// locale's rules whatever the process locale is (decimal point, optional sign and exponent).
//
// Tcolumnformat is the user's description of a text file of orbital elements (which columns hold which
// element), edited by the file-format dialog and stored in its format files after a 9-byte tag.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <variant>

// ---- scancolumns ---------------------------------------------------------------------------------------------

// Where a token stores its value: a text buffer (its whole size, NUL included), an int32, a double, or
// nothing (nullptr: the token's characters are skipped).
using Tcolumndestination = std::variant<std::nullptr_t, std::span<char>, std::int32_t*, double*>;

// The double that stands for a missing number: the quiet NaN of bit pattern 7FFFFFFFFFFFFFFF (stored by "F",
// "D" and "L" for a field without any digit, and by records for a value they do not have).
inline constexpr double undefinedvalue = std::bit_cast<double>(std::uint64_t{0x7FFFFFFFFFFFFFFF});

// The int32 stored by "J" and "K" for a field without any digit: only the sign bit set.
inline constexpr std::int32_t missingcolumnvalue = INT32_MIN;

// Reads the fields of `line` (NUL-terminated) as the null-terminated token list describes. Tokens:
//   X n  skip n characters;            P n  continue at column n (1 = first character; n < 1 means 1);
//   A n  copy up to n characters and a NUL into a text buffer (stops early at the end of the line, and at
//        the buffer's size less one);
//   S n  int32: -1 when the characters contain a '-', else +1;
//   F n, D n, L n  double; undefinedvalue when the characters hold no digit;
//   E n, M n       double; 0 when the characters hold no digit;
//   I n  int32 (0 without digits);      J n  int32, missingcolumnvalue without digits;
//   H n  hexadecimal int32 (0 without digits); K n  hexadecimal int32, missingcolumnvalue without digits.
// Every token except X and P takes the next destination. A field may reach past the end of the line: the
// missing characters count as absent. Integers outside the int32 range are clamped.
// Returns 0; -1 (nothing further stored) for a malformed token, a destination missing or of the wrong
// type for its token, or an empty text buffer.
int scancolumns(const char* line, const char* const* tokens, std::span<const Tcolumndestination> destinations);
int scancolumns(const char* line, const char* const* tokens, std::initializer_list<Tcolumndestination> destinations);

// ---- The user column format ----------------------------------------------------------------------------------

// One column of a text file: first column (1 = first character) and width in characters.
struct Tcolumnfield {
  std::int32_t column = 0;
  std::int32_t width = 0;
};

// The user's column format. Stored as 124 packed little-endian bytes (encodecolumnformat); the byte offset
// of each field in that form is given first.
struct Tcolumnformat {
  std::int32_t kind = 0;          // 0: 0 asteroids, any other value comets
  std::int32_t headerlines = 0;   // 4: lines to skip before the first body
  std::int32_t angleunit = 0;     // 8: 0 degrees, any other value radians
  std::uint8_t semimajoraxis = 0; // 12: 1 the orbit size column holds a (AU), 0 it holds q (AU)
  // 13: orbit size, eccentricity, argument of perihelion, inclination, node (in this order).
  std::array<Tcolumnfield, 5> elements{};
  Tcolumnfield name;              // 53
  Tcolumnfield number;            // 61: number or designation
  std::int32_t epochkind = 0;     // 69: 0 Julian date, 1 decimal year, 2 year, month and day
  Tcolumnfield epoch;             // 73: the Julian date, the decimal year or the year
  Tcolumnfield month;             // 81 (epoch kind 2)
  Tcolumnfield day;               // 89 (epoch kind 2; may carry a fraction)
  std::uint8_t hasmeananomaly = 0;  // 97
  Tcolumnfield meananomaly;         // 98: mean anomaly at the epoch
  std::uint8_t hasmagnitude = 0;    // 106
  Tcolumnfield magnitude;           // 107: absolute magnitude
  std::uint8_t hasslope = 0;        // 115
  Tcolumnfield slope;               // 116: G (asteroids) or K (comets)
};

// Indexes into Tcolumnformat::elements.
enum Tcolumnelement { columnorbitsize = 0, columneccentricity, columnperihelion, columninclination, columnnode };

inline constexpr std::size_t columnformatbytes = 124;
void encodecolumnformat(const Tcolumnformat& format, unsigned char bytes[columnformatbytes]);
Tcolumnformat decodecolumnformat(const unsigned char bytes[columnformatbytes]);

// The format the user file-format dialog last set; the column imports read it (and tidy it in place). Its
// start-up value is Tcolumnformat{}.
extern Tcolumnformat columnformat;

// Whether a format read from a file can describe lines of the import's 1023 characters: kind 0 or 1; the lines
// to skip from 0 to 1000000; angle unit, orbit size and the three "given" flags 0 or 1; epoch kind 0 to 2;
// every column from 0 to 1023 and every width from 0 to 255.
bool validcolumnformat(const Tcolumnformat& format);

// Format files: the 9-byte tag "ASTFORMAT" (asteroids) or "CMTFORMAT" (comets), then the 124-byte record.
// Reading returns 0; columnformatcannotopen; columnformatwrongtag when the tag is not the kind's;
// columnformatcut when the file ends inside the record; columnformatinvalid when the record fails
// validcolumnformat. On any failure the format is left as it was. comet: false for the asteroid tag, true for
// the comet tag.
inline constexpr int columnformatcannotopen = -1;
inline constexpr int columnformatwrongtag = -3;
inline constexpr int columnformatcut = -4;
inline constexpr int columnformatinvalid = -5;
int readcolumnformatfile(const char* path, bool comet, Tcolumnformat& format);
// Writes the file through a temporary file renamed over it; 0 or -1.
int writecolumnformatfile(const char* path, bool comet, const Tcolumnformat& format);
