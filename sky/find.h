// Finding objects by designation and name: what the user types in the search box becomes an object.
//
//   findstar          Flamsteed ("61 Cyg", "61 Cygni"), catalogue prefixes (HIP, TYC, GSC, PPM, SAO, HD, BD,
//                     CD, CP, GC, HR, AC 2000), the generic star list, then Bayer ("alpha CMa", "alfa2 Cen")
//   finddeepsky       Abell clusters, Messier, PGC, UGC, "AP" (Abell planetary nebulae) and the generic
//                     deep-sky list with the aliases of catalogue names ("Melotte 45" is searched as Mel45)
//   findobjectbyname  bodies, constellations, the star and deep-sky name tables, the two above, then the
//                     best fuzzy match (namematchscore) among asteroids, comets and artificial satellites
//                     together: the highest score wins, on equal scores the asteroid, then the comet (so
//                     "ISS" finds the station, not an asteroid whose name merely holds "iss"). A minor
//                     body is scored on its designation, its name and the two parts of the name ("2688" and
//                     "Halley" of "(2688) Halley"); the exact name of a numbered periodic comet outranks
//                     all ("Halley" is 1P/Halley, "2688" the asteroid)
//
// The searches only find: the caller centres the chart on the object they report. catalogindexmissing
// (sky/catalogs.h) tells a missing index file from a missing object.
//
// Lists read (4-byte records; record i belongs to entry i of the numbered index of the same name):
//   "dati\FLAMSTEE.LST"  constellation index 0..87, Flamsteed number, -, -        index "dati\FLAMSTEE.SCH"
//   "dati\BAYER.LST"     constellation index, Greek letter 0..23, superscript, -   index "dati\BAYER.SCH"
// Each list is read once per search.
#pragma once

#include <string_view>

#include "sky/catalogs.h"

// Greek letter names as typed, with the letter index 0 (alpha) .. 23 (omega); the first entry that is a
// prefix of the typed text wins, so the order matters.
struct Tgreekalias {
  const char* text;
  int letter;
};
constexpr int greekaliascount = 36;
extern const Tgreekalias greekletteraliases[greekaliascount];

// Deep-sky catalogue names as typed and the designation prefix they are stored with.
struct Tdeepskyalias {
  const char* stored;
  const char* alias;
};
constexpr int deepskyaliascount = 22;
extern const Tdeepskyalias deepskyaliases[deepskyaliascount];

// The constellation index 0..87 whose Italian name, Latin name, Latin genitive or IAU abbreviation equals the
// text ignoring case, or -1.
int constellationlookup(std::string_view text);

// Problems a search reports besides a missing index file.
struct Tfindstate {
  // The typed Flamsteed number does not fit the catalogue (above 255): nothing can carry it.
  int flamsteedoutofrange = 0;
  void reset() { *this = Tfindstate{}; }
};
extern Tfindstate findstate;

// Stars by designation. Clears catalogindexmissing and findstate first. False (out cleared) when nothing
// was found.
bool findstar(std::string_view text, Tfound& out);
// Deep-sky objects by designation. Clears catalogindexmissing first.
bool finddeepsky(std::string_view text, Tfound& out);
// The general search, in the order above. 1 when an object was found (out holds it: a body row, a
// constellation index, a star or deep-sky object with its record, or a row of asteroidlist, cometlist or
// satellitelist), 0 otherwise; catalogindexmissing stays set when either catalogue search missed a file.
// The asteroid and comet tables are loaded when they have not been.
int findobjectbyname(std::string_view text, Tfound& out);

// How well a typed text matches a name, 0..5 (both compared in lower case): 0 no occurrence; 1 somewhere;
// 2 at the start; 3 at the end; 4 a whole word; 5 the whole name. Below 5, a name shorter than 5 characters
// scores 0.
int namematchscore(std::string_view name, std::string_view typed);
