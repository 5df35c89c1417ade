// Star and deep-sky records: the variable-length binary records of the sector files, the correction
// overlays, the Object copies and the USNO field.
//
// A record is a fixed head, a 32-bit presence mask in its first four bytes, then only the optional fields
// the object has, in ascending bit order. Little-endian, packed. The same bytes are used on disk and in
// memory; code that reads records in place walks them with starfieldptr / deepskyfieldptr, which take the
// end of the block the record lies in and reject a record that would run past it. Tstarrecord and
// Tdeepskyrecord are the decoded, pointer-free forms with their codecs (decode*/encode*), used by the
// writers and by code that wants every field at once.
//
//   star head (18 bytes)      0 uint32 mask | 4 float[3] position | 16 int16 magnitude (1/100 mag)
//   deep-sky head (20 bytes)  0 uint32 mask | 4 float[3] position | 16 uint8 type | 17 uint8 spare
//                             | 18 int16 magnitude (1/100 mag; 8999 or more: no magnitude)
//
// UNITS. Every vector a record carries is in metres in the J2000 scene frame (heliocentric, y towards the
// pole), the unit of the camera position, and all of them share that one unit:
//   - the head position (float[3]) is the object's position: its direction is the object's direction and
//     its length the object's distance. An object whose distance is not known is placed at
//     `usnodistance` (2^93 m, about 1e12 light-years), as the USNO field places its stars, so that it
//     stays effectively at infinity wherever the observer goes;
//   - the precise position (star field 11, double[3]) is the same position in double precision; it
//     replaces the head position wherever positions are computed;
//   - the proper motion (star field 0, float[3]) is the change of that position per day, in metres per
//     day (transverse and radial motion together), added times the days since J2000.0;
//   - the double-star orbit (star field 24) has unit axis vectors P and Q and a semi-major axis in metres;
//     the offset x P + y Q is added to the position;
//   - the deep-sky size half-axes (deep-sky field 0) are in metres; divided by the length of the position
//     they give the angular half-sizes in radians.
// With these units the position relative to the camera (position minus camera position) is right for a
// near observer and for one travelling among the stars, and the distance term of the magnitude (2.5 log10
// of the ratio of the distance from the camera to the distance from the Sun) is 0 for an observer in the
// solar system and grows as a star recedes. Consumers that need a direction normalise the position.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/vecmath.h"

// Distance in metres of objects whose distance is not known (2^93 m); the USNO field uses it too.
constexpr double usnodistance = 9.903520314283042e27;

constexpr int starheadsize = 18;     // bytes before the first optional field of a star record
constexpr int deepskyheadsize = 20;  // bytes before the first optional field of a deep-sky record
constexpr int starfieldcount = 32;
constexpr int deepskyfieldcount = 20;
constexpr int deepskynomagnitude = 8999;  // deep-sky magnitudes from this value up mean "no magnitude"

// One entry of a field table: mask (1 << index), size in bytes (-1 a NUL-terminated text stored with its
// NUL, 0 a flag without bytes) and the English description of the field.
struct Tfielddesc {
  std::uint32_t mask;
  std::int32_t size;
  const char* description;
};
extern const Tfielddesc starfields[starfieldcount];
extern const Tfielddesc deepskyfields[deepskyfieldcount];

// Bits of the star mask.
enum Tstarfieldbit : int {
  star_propermotion = 0,   // float[3], metres per day
  star_spectrum = 1,       // uint16 code into spectraltypes
  star_sao = 2,            // int32
  star_bayer = 3,          // Tbayerfield
  star_flamsteed = 4,      // Tflamsteedfield
  star_ppm = 5,            // int32
  star_bd = 6,             // Tdurchmusterungfield
  star_hd = 7,             // int32
  star_cd = 8,             // Tdurchmusterungfield
  star_cp = 9,             // Tdurchmusterungfield
  star_hr = 10,            // int32, Harvard Revised number
  star_preciseposition = 11,  // double[3], metres
  star_ac2000 = 12,        // int32
  star_propername = 13,    // text, names separated by '@'
  star_gsctycho = 14,      // uint32: bits 18-31 region, 0-13 star, 14-17 Tycho component
  star_designation = 15,   // text (WDS, Wolf, Luyten ...), shown unchanged
  star_positionerror = 16,     // int16 RA, int16 Dec, 1/10000 arcsec
  star_propermotionerror = 17, // int16 RA, int16 Dec, 1/100000 arcsec per year
  star_parallaxerror = 18,     // int16, 1/100000 arcsec
  star_tychophotometry = 19,   // 15 bytes for the information tools
  star_hipparcos = 20,     // uint32: bits 8-31 number, 0-7 component letter
  star_positionepoch = 21, // 4 bytes for the information tools
  star_colourindex = 22,   // int16 B-V (U-B when the magnitude is blue), 1/100 mag
  star_variable = 23,      // Tvariablefield (55 bytes)
  star_double = 24,        // Torbitfield (48 bytes)
  star_variableflag = 25,  // flags from here on: no bytes
  star_doubleflag = 26,
  star_bluemagnitude = 27,
  star_gscnonstellar = 28,
  star_gscdefect = 29,
  star_unusedflag = 30,
  star_tychoflag = 31,     // the GSC/Tycho field holds a Tycho identifier
};

// Bits of the deep-sky mask.
enum Tdeepskyfieldbit : int {
  deepsky_size = 0,        // two float[3] half-axis vectors, metres
  deepsky_messier = 1,     // int32
  deepsky_ngc = 2,         // Tngcfield
  deepsky_ic = 3,          // Tngcfield
  deepsky_ugc = 4,         // int32
  deepsky_pgc = 5,         // int32
  deepsky_outline = 6,     // int32 index into the outline data
  deepsky_designation = 7, // text, designations separated by '@'
  deepsky_abellflag = 8,   // catalogue membership flags from here on: no bytes
  deepsky_sharplessflag = 9,
  deepsky_barnardflag = 10,
  deepsky_vandenberghflag = 11,
  deepsky_pkflag = 12,
  deepsky_melflag = 13,
  deepsky_collinderflag = 14,
  deepsky_ugcaflag = 15,
  deepsky_mcgflag = 16,
  deepsky_esoflag = 17,
  deepsky_irasflag = 18,
  deepsky_vistaneflag = 19,
};

// ---- Decoded optional fields -----------------------------------------------------------------------------

// Star field 3. letter: bit 7 set = Latin letter (code = letter & 0x7F), else index 0..23 into the Greek
// letter names. superscript and component: 0 = none.
struct Tbayerfield {
  std::uint8_t constellation = 0;  // 0..87
  std::uint8_t letter = 0;
  std::uint8_t superscript = 0;
  std::uint8_t component = 0;
  bool operator==(const Tbayerfield&) const = default;
};

// Star field 4.
struct Tflamsteedfield {
  std::uint8_t constellation = 0;  // 0..87
  std::uint8_t number = 0;
  std::uint8_t spare = 0;  // not used; kept so that a record round-trips
  std::uint8_t component = 0;
  bool operator==(const Tflamsteedfield&) const = default;
};

// Star fields 6, 8, 9 (BD, CD, CP). zone: a value v >= 0 is zone +v, a negative v is zone -(-v - 1), so -1
// stands for -00.
struct Tdurchmusterungfield {
  std::int8_t zone = 0;
  std::uint16_t number = 0;
  std::uint8_t suffix = 0;  // letter, 0 = none
  bool operator==(const Tdurchmusterungfield&) const = default;
};

// Star field 23, the variable-star data (55 bytes; offsets within the field).
struct Tvariablefield {
  std::array<std::uint8_t, 4> reserved0{};  // 0: for the information tools
  std::array<std::uint8_t, 4> typecodes{};  // 4: variability type codes
  std::uint8_t model = 0;                   // 8: light-curve model 0..6
  std::array<char, 17> spectrum{};          // 9: spectrum text, NUL-padded
  double epoch = 0;                         // 26: Julian date (NaN when absent)
  double period = 0;                        // 34: days (NaN when absent)
  float duration = 0;                       // 42: days, the light curve's flat or falling section
  std::int16_t altmagnitude = 0;            // 46: magnitude of model 0, 1/100 mag
  std::array<std::uint8_t, 2> reserved48{}; // 48
  std::int16_t basemagnitude = 0;           // 50: 1/100 mag
  std::int16_t amplitude = 0;               // 52: 1/100 mag, signed
  std::uint8_t reserved54 = 0;              // 54
};

// Star field 24, the orbit of a double star's companion (48 bytes).
struct Torbitfield {
  T3fvector p{0, 0, 0};       // 0: unit vector towards the periastron
  T3fvector q{0, 0, 0};       // 12: unit vector along the semi-minor axis
  double periastron = 0;      // 24: date of periastron, Julian date
  double period = 0;          // 32: days
  float semimajoraxis = 0;    // 40: metres
  float eccentricity = 0;     // 44
};

// Deep-sky fields 2 and 3.
struct Tngcfield {
  std::uint16_t number = 0;
  std::uint8_t suffix = 0;   // letter, 0 = none
  std::uint8_t suffix2 = 0;  // second letter, 0 = none
  bool operator==(const Tngcfield&) const = default;
};

// ---- Decoded records ---------------------------------------------------------------------------------------

// A star record with every field. Fields whose mask bit is clear are ignored by the encoder and left at
// their defaults by the decoder. Texts hold no NUL.
struct Tstarrecord {
  std::uint32_t mask = 0;
  T3fvector position{0, 0, 0};  // metres
  std::int16_t magnitude = 0;   // 1/100 mag (blue when star_bluemagnitude is set)

  T3fvector propermotion{0, 0, 0};      // 0: metres per day
  std::uint16_t spectrum = 0;           // 1
  std::int32_t sao = 0;                 // 2
  Tbayerfield bayer;                    // 3
  Tflamsteedfield flamsteed;            // 4
  std::int32_t ppm = 0;                 // 5
  Tdurchmusterungfield bd;              // 6
  std::int32_t hd = 0;                  // 7
  Tdurchmusterungfield cd;              // 8
  Tdurchmusterungfield cp;              // 9
  std::int32_t hr = 0;                  // 10
  T3dvector preciseposition{0, 0, 0};   // 11: metres
  std::int32_t ac2000 = 0;              // 12
  std::string propername;               // 13
  std::uint32_t gsctycho = 0;           // 14
  std::string designation;              // 15
  std::int16_t positionerror[2] = {0, 0};      // 16
  std::int16_t propermotionerror[2] = {0, 0};  // 17
  std::int16_t parallaxerror = 0;       // 18
  std::array<std::uint8_t, 15> tychophotometry{};  // 19
  std::uint32_t hipparcos = 0;          // 20
  std::array<std::uint8_t, 4> positionepoch{};     // 21
  std::int16_t colourindex = 0;         // 22
  Tvariablefield variable;              // 23
  Torbitfield orbit;                    // 24

  bool has(int bit) const { return (mask >> bit) & 1u; }
};

// A deep-sky record with every field (same conventions as Tstarrecord).
struct Tdeepskyrecord {
  std::uint32_t mask = 0;
  T3fvector position{0, 0, 0};  // metres
  std::uint8_t type = 0;        // 0..25
  std::uint8_t spare = 0;       // read by nothing; kept so that a record round-trips
  std::int16_t magnitude = 0;   // 1/100 mag, deepskynomagnitude or more: none

  T3fvector halfaxis[2] = {{0, 0, 0}, {0, 0, 0}};  // 0: metres
  std::int32_t messier = 0;     // 1
  Tngcfield ngc;                // 2
  Tngcfield ic;                 // 3
  std::int32_t ugc = 0;         // 4
  std::int32_t pgc = 0;         // 5
  std::int32_t outline = 0;     // 6
  std::string designation;      // 7

  bool has(int bit) const { return (mask >> bit) & 1u; }
};

// ---- Record walks -----------------------------------------------------------------------------------------

// Where field n (0..32) of the star record at `record` starts: 18 bytes after the record plus the sizes of
// the present fields 0..n-1 (a text counts its length plus its NUL). n = 32 gives the end of the record.
// Null when the head or those fields do not lie inside [record, end): a truncated record or a text
// without its NUL before `end`. n outside 0..32 is taken as 32.
const std::uint8_t* starfieldptr(const std::uint8_t* record, int n, const std::uint8_t* end);
// The same for deep-sky records (20-byte head, n = 20 gives the end).
const std::uint8_t* deepskyfieldptr(const std::uint8_t* record, int n, const std::uint8_t* end);

// The start of field `bit` when its mask bit is set and the whole field lies before `end`; else null.
const std::uint8_t* starfield(const std::uint8_t* record, int bit, const std::uint8_t* end);
const std::uint8_t* deepskyfield(const std::uint8_t* record, int bit, const std::uint8_t* end);

// Byte length of the record at `record`, or -1 when it runs past `end`.
inline std::ptrdiff_t starrecordlength(const std::uint8_t* record, const std::uint8_t* end) {
  const std::uint8_t* e = starfieldptr(record, starfieldcount, end);
  return e ? e - record : -1;
}
inline std::ptrdiff_t deepskyrecordlength(const std::uint8_t* record, const std::uint8_t* end) {
  const std::uint8_t* e = deepskyfieldptr(record, deepskyfieldcount, end);
  return e ? e - record : -1;
}

// A vector of three little-endian floats at p (the positions and sizes of records and sector headers).
inline T3fvector loadf3le(const std::uint8_t* p) { return {loadf32le(p), loadf32le(p + 4), loadf32le(p + 8)}; }

// Head fields read in place. The caller has made sure the head lies inside its block (a successful
// starfieldptr / deepskyfieldptr on the record does).
inline std::uint32_t recordmask(const std::uint8_t* record) { return loadu32le(record); }
inline T3fvector recordposition(const std::uint8_t* record) { return loadf3le(record + 4); }
inline std::int16_t starrecordmagnitude(const std::uint8_t* record) { return loadi16le(record + 16); }
inline std::uint8_t deepskyrecordtype(const std::uint8_t* record) { return record[16]; }
inline std::int16_t deepskyrecordmagnitude(const std::uint8_t* record) { return loadi16le(record + 18); }

// ---- Codecs -----------------------------------------------------------------------------------------------

// Decodes the record at `record` (bounded by `end`) into `out`. Returns the record's byte length, or -1
// when it runs past `end` (out is then unspecified).
int decodestarrecord(const std::uint8_t* record, const std::uint8_t* end, Tstarrecord& out);
int decodedeepskyrecord(const std::uint8_t* record, const std::uint8_t* end, Tdeepskyrecord& out);

// Appends the record's bytes to `out`. Returns the number of bytes appended, or -1 (nothing appended) when
// a present text holds a NUL, which the format cannot store.
int encodestarrecord(const Tstarrecord& record, std::vector<std::uint8_t>& out);
int encodedeepskyrecord(const Tdeepskyrecord& record, std::vector<std::uint8_t>& out);

// ---- Spectral types -----------------------------------------------------------------------------------------

// One spectral type: its text, the star-sprite colour class 0..20 and the red, green and blue colour
// factors in 1/1000 (1000 = white).
struct Tspectraltype {
  const char* name;
  std::int32_t colourclass;
  float red, green, blue;
};
// Codes 0..109 "O0".."W9" (letters O B A F G K M R N S W, then the digit), 110..120 the bare letters, 121
// "?"; entry 122 ends the table (no name, green factor 2000) and is never a star's type.
constexpr int spectraltypecount = 122;
extern const Tspectraltype spectraltypes[spectraltypecount + 1];
// The entry of a spectrum code read from a record; codes outside the table give the "?" entry.
const Tspectraltype& spectraltype(unsigned code);
