// What the asteroid and comet database windows do with their numbers and texts, without Qt: the number
// reader and printer of the list filter, the filter's bounds as the dialog shows and stores them, the order in
// which a user column format is checked, the element editors' texts, and the export of a database table.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/base/uistrings.h"
#include "core/solarsystem/columns.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/orbits.h"
#include "platform/status.h"

// ---- The filter dialog ---------------------------------------------------------------------------
// The dialog reads its numbers with parsenumberinf and writes them with formatlongdouble (core/base/angletext.h).

// The astronomical unit of the filter dialog, metres.
inline constexpr double filterastronomicalunit = 149597870660.0;

// The bounds of the ten criteria as the dialog shows them: rows 0..8 are minimum and maximum of q (AU), a (AU),
// e, H, observer distance (AU), Sun distance (AU), apparent magnitude, right ascension (hours) and
// declination (degrees); the tenth criterion has only its largest distance from the centre (degrees).
struct Tfilterbounds {
  std::array<double, filtercentredistance> minimum{};
  std::array<double, filtercentredistance> maximum{};
  double centredegrees = 180;
};

// The filter's bounds in the dialog's units.
Tfilterbounds filterdisplaybounds(const Tminorbodyfilter& filter);
// Stores bounds read from the dialog in the filter, clamped: q, a and e at least 0 and max at least min; H and
// the apparent magnitude max at least min; the distances turned into metres, at least 0, max at least min;
// right ascension and declination turned into radians and held within 0..2 pi and -pi/2..pi/2, max at least
// min; the centre distance within 0..180 degrees, stored as its cosine. The enabled flags and the centre are
// not touched.
void storefilterbounds(const Tfilterbounds& bounds, Tminorbodyfilter& filter);

// ---- The user column format --------------------------------------------------------------------------------
// The first rule of the user format dialog that the format breaks, in the dialog's order (epoch, orbit size,
// e, argument of perihelion, inclination, node, and the mean anomaly when it is given): the UI text that says
// so, or an empty Tuitext when every rule holds.
Tuitext columnformatproblem(const Tcolumnformat& format);
// Its flags "given" from the columns: H and the second magnitude parameter are given when column and width are
// both non-zero.
void setcolumnformatflags(Tcolumnformat& format);

// ---- The element editors -------------------------------------------------------------------------------------
// The texts of the editors' edits, in the order name, number (asteroids only; empty for comets), orbit size
// (a; for comets q), e, argument of perihelion, inclination, node, mean anomaly (degrees), epoch, H and the
// second parameter (G or K).
enum Telementfield {
  elementname = 0,
  elementnumber,
  elementsize,
  elementeccentricity,
  elementperihelion,
  elementinclination,
  elementnode,
  elementmeananomaly,
  elementepoch,
  elementmagnitude,
  elementslope,
  elementfieldcount
};
using Telementtexts = std::array<std::string, elementfieldcount>;

// The texts of a record: "%.6f" for the orbit size, e and the epoch, degrees "%.6f" for the angles, "%.2f" for
// H and G or K; a comet shows its perihelion distance (the stored size when e >= 1, else (1 - e) a).
Telementtexts elementtexts(const Tminorbody& body, bool comet);
// Stores edited texts in the record. Asteroids: the designation (at most 15 characters) and its leading
// number, a from the size. Comets: q from the size, stored as it is when e >= 1, else a = q / (1 - e). Names
// are cut to 63 characters. An asteroid's eccentricity must be below 1 (an open orbit is a comet's): false,
// with the record untouched, when it is not.
bool storeelementtexts(const Telementtexts& texts, bool comet, Tminorbody& body);

// A new body of the "Aggiungi" button: number 0, empty texts, every angle 0, size 1 AU, e 0 (comets 1), epoch
// J2000, H 8 and G 0.15 (comets H 12 and K 4), the two trailing doubles missing (NaN), hidden.
Tminorbody newminorbody(bool comet);

// ---- Export of a database ----------------------------------------------------------------------------------
// Writes the database of the kind (minorbodyasteroid or minorbodycomet) to `path` in the table format, with the
// elements date when the table is dated, through a temporary file renamed over the path. Code 0, or -1 when the
// file cannot be written (message names the file), savetold when the user has been told why (replacefile).
Tstatus exportminorbodytable(const std::string& path, std::int32_t kind);

// The date line of the database dialogs (UI 42362 or 42361): empty when the table carries no date.
std::string elementsdateline(bool comet);
