// The search commands: a star by its SAO or PPM number (106, 107), a star by name from the list of star
// names (108) and an asteroid from the asteroid database (109); 105 does nothing. Each finds its object
// through the centring functions (shell/pointing.h); none takes an undo snapshot.
//
// The numbers are asked in a one-line dialog ("Numero:"), the names and the asteroids chosen in a list dialog
// (OK, Cancel, a double click is OK), both owned by the sky view.
#pragma once

#include <string>
#include <vector>

#include "chart/view/commandids.h"

inline constexpr int saonumbermax = 258997;
inline constexpr int ppmnumbermax = 378910;
extern const char* const namelistfile;   // "dati\NAMES.LST"
extern const char* const nameindexfile;  // "dati\NAMES.SCH"

// The leading decimal digits of a text as a number (0 when there are none; large values stay large).
long long leadingnumber(const std::string& text);

void searchnumbercommand(Tcommand id);
void searchnamecommand();
void searchasteroidcommand();
// The star names: "dati\NAMES.LST", one per non-empty line, cut at the first CR or LF (and at 255 bytes, the
// rest of a longer line making names of its own), whose line k is entry k of the index "dati\NAMES.SCH"; the
// file's first maxnameslistbytes bytes, or a little more, are read. Without that list in the data folder, the
// names of the star name tables sorted without regard to case (as the find-object dialog lists them).
inline constexpr std::size_t maxnameslistbytes = std::size_t{16} << 20;
std::vector<std::string> starnamelist();
