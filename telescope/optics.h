// The optics databases of the field dialog (telescopes, eyepieces, sensors) and the size of the field of view
// that a telescope shows with an eyepiece or a sensor.
//
// A database is a list of entries (name, first value, second value). Entry 0 is built in: its name is
// "Definito dall'utente" and its values are the ones used last; entries 1 and up come from the database
// file, in the file's order, and entries the user adds are inserted in alphabetical order of their names
// (compared without regard to case), so a database the program wrote stays sorted after entry 0.
//
//   database    file                first value              second value
//   telescopes  "dati\telescop.dat"  focal length, mm         not used (100 in entry 0, 0 in added entries)
//   eyepieces   "dati\eyepiece.dat"  focal length, mm         apparent field, degrees
//   sensors     "dati\sensor.dat"    width, mm                height, mm
//
// File form (little-endian, no padding): int32 count, the number of entries including entry 0; then
// count - 1 records, each the name's bytes with a terminating NUL (Windows-1252, at most 127 characters),
// the first value as a double and the second value as a double. Entry 0 is never written.
//
// Reading checks the count (1 .. opticsentriesmax) and reads every whole record, up to the first one that is
// not whole: records beyond the count are kept too (and the file is then taken as damaged, so that it is kept
// aside before the next save), as long as the list stays within opticsentriesmax entries. The files are read through the data-file locator (the user's copy first,
// then the installed one) and written, whole or not at all, into the per-user data folder. A damaged file is
// noticed once (core/base/filenotices.h); the next save does not write over it: the user's damaged copy is
// first renamed aside ("telescop.dat.danneggiato", or with a number after it when that name is taken) and the
// user is told where it went.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

struct Toptics {
  std::string name;  // Windows-1252
  double first = 0;
  double second = 0;
};

enum Topticskind : int { optics_telescopes = 0, optics_eyepieces = 1, optics_sensors = 2 };
inline constexpr int opticskinds = 3;
// Data-file names, by kind.
extern const char* const opticsfiles[opticskinds];

inline constexpr std::int32_t opticsentriesmax = 100000;  // largest count a file may give
inline constexpr std::size_t opticsnamemax = 127;          // characters of a name

// Failure codes of readopticsfile.
inline constexpr int optics_badcount = -1;   // the count is below 1 or above opticsentriesmax: nothing read
inline constexpr int optics_short = -2;      // the file ends before count - 1 whole records: those read are kept
inline constexpr int optics_writeerror = -3;  // a database file could not be written
inline constexpr int optics_extra = -4;  // the file holds more records than its count says: all of them are kept

// Appends the records of a file image to `list` (which holds entry 0). Success, or a failure code above.
Tstatus readopticsfile(const std::uint8_t* bytes, std::size_t size, std::vector<Toptics>& list);
// The file image of a database (entry 0 left out).
std::vector<std::uint8_t> encodeopticsfile(const std::vector<Toptics>& list);

// The three databases, each with entry 0 first, and whether each file was found damaged by the last load.
struct Topticsdatabases {
  std::vector<Toptics> lists[opticskinds];
  bool damaged[opticskinds] = {};
};
// Makes each list its entry 0 (name from UI 40470 + kind, values given) followed by the file's records; a
// missing or damaged file leaves what could be read, and a damaged one is noticed. The status of the last file
// that failed.
Tstatus loadopticsdatabases(Topticsdatabases& databases, const Toptics entry0[opticskinds]);
// Writes the three files into the per-user data folder; a damaged copy of the user's is renamed aside first
// (and told), and a file that cannot be put aside is not written over.
Tstatus saveopticsdatabases(Topticsdatabases& databases);

// Where a new name goes in a list: the index of an entry (1 and up) whose name equals it without regard to
// case, with `exists` set; otherwise the first entry (1 and up) whose name sorts after it, or the end.
int opticsinsertposition(const std::vector<Toptics>& list, const std::string& name, bool* exists);

// ---- Field sizes --------------------------------------------------------------------------------------------
// The tangent of half the true field of an eyepiece of focal length f (mm) and apparent field A (degrees)
// on a telescope of focal length F (mm): the half apparent field h = A / 2 in radians, at most pi/2, the true
// field h f / F. False when F, f or A is not a positive number.
bool eyepiecefield(double F, double f, double A, double* size);
// The apparent field as stored: at most 180 degrees.
double eyepieceapparentfield(double A);
// The halves of a sensor of width w and height t (mm) at focal length F: (w/2)/F and (t/2)/F. False when any
// of them is not a positive number.
bool sensorfield(double F, double w, double t, double* size1, double* size2);

// A value as the dialog shows it: "%f" without trailing zeros and without a trailing point.
std::string opticsvaluetext(double value);
