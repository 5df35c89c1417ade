// Imports of published element files into the asteroid and comet databases: Lowell Observatory's ASTORB,
// the Minor Planet Center's MPCORB asteroid file and one-line comet file, and text files whose columns the
// user describes (Tcolumnformat, core/solarsystem/columns.h).
//
// Each importer parses one line per body and runs inside the shared import procedure (core/solarsystem/minorbodies.h),
// which supplies the progress window, the list filter, the 10000 and 20000 limits and the final save.
// Results: code 0; -1 the file cannot be opened; -2 out of memory; -3 the first line is not a body (the
// message names the file). The monitor gets the progress and the question (core/solarsystem/minorbodies.h). A failing
// line after the first ends the import quietly, keeping the bodies read before it. A failed import leaves
// the database as it was.
//
// Element angles in these files are degrees, referred to the J2000 ecliptic and equinox; epochs are TT.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/solarsystem/columns.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/orbits.h"

// ---- Importers -------------------------------------------------------------------------------------------------

// ASTORB (astorb.dat): number in columns 1-6, name 8-25, H 43-47, G 49-53, epoch yyyymmdd 107-114, then M,
// argument of perihelion, node, inclination, e, a. A blank line ends the import.
Tstatus importastorb(const char* path, const Timportmonitor& monitor = {});

// MPCORB (MPCORB.DAT and its subsets): packed designation 1-7, H 9-13, G 15-19, packed epoch 21-25, M,
// argument of perihelion, node, inclination, e (27-80), a 93-104, readable designation 167-194. The text
// header of MPCORB.DAT (everything down to its rule of dashes) and the blank lines between its sections
// are passed over. Packed numbers above 99999 ("A0000", "~0K8Q") are unpacked.
Tstatus importmpcasteroids(const char* path, const Timportmonitor& monitor = {});

// MPC one-line comet elements (CometEls.txt): number, orbit type and provisional designation 1-14,
// perihelion time 15-30, q, e, argument of perihelion, node, inclination (31-80), epoch 81-90, H and K
// (91-100), designation and name 101-158.
Tstatus importmpccomets(const char* path, const Timportmonitor& monitor = {});

// A text file in the user column format `columnformat`, which is tidied in place first (unused columns
// set to 0, text widths cut to 63).
Tstatus importasteroidcolumns(const char* path, const Timportmonitor& monitor = {});
Tstatus importcometcolumns(const char* path, const Timportmonitor& monitor = {});

// ---- Line parsers (one body per line; the importers run them) -----------------------------------------------------
// Each fills the element fields, number, designation, name, H and G of a record: 1 a body, 0 a line that
// holds no body and is passed over, -1 a line that fails its checks. The kind, shown flag and orbit matrix
// are set by the import procedure.
int parseastorbline(const char* line, Tminorbody& body);
int parsempcorbline(const char* line, Tminorbody& body);
int parsempccometline(const char* line, Tminorbody& body);
// `format` must have been tidied by preparecolumnformat; comet chooses the default of a missing G column.
int parsecolumnline(const Tcolumnformat& format, bool comet, const char* line, Tminorbody& body);
// The in-place tidying of a user column format before an import.
void preparecolumnformat(Tcolumnformat& format);

// ---- Text helpers -------------------------------------------------------------------------------------------------
// Julian day (TT) of a packed date "c0 c1 c2 c3 c4" optionally followed by decimal digits of a day fraction:
// century letter ("I" 1800, "J" 1900, "K" 2000), two year digits, month and day as 1-9 or letters ("A" 10
// ... "V" 31); "K249A" is 2024 September 10, 0 h. NaN when the text is shorter than five characters or a
// character lies outside the packed alphabet.
double packeddatejd(const char* packed);

// Number of a packed minor-planet number: "00001" 1, "A0000" 100000 (letters A-Z 10-35, a-z 36-61 before
// four digits), "~0K8Q" 620000 + base-62 value. Blanks around it are ignored. 0 for anything else
// (provisional designations such as "K24A00A").
std::int32_t unpackminorplanetnumber(const char* packed);

// Removes trailing and leading space characters (only ' ') in place.
void trimspaces(char* text);

// Moves the text between the first '(' and the first ')' of `source` into `target` (at most targetsize - 1
// characters and a NUL) and removes the parenthesised part, parentheses included, from `source`. Nothing
// happens when either parenthesis is missing or ')' comes first.
void splitparenthesis(char* target, std::size_t targetsize, char* source);
