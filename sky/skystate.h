// The state of the sky module in one place: which records hold it and the one call that puts them back.
//
// Records (each constant-initialised, with reset() where it has no free function of its own): sectorstore,
// sectorstorehooks, skysettings (the configuration words use_usno_stars, star_limit_mag, show_deepsky,
// show_deepsky_symbols) and sectornearflags (sky/sectors.h), visibilitystate (sky/visibility.h), galaxyindex
// (sky/galaxy.h), catalogindexmissing (sky/catalogs.h), findstate (sky/find.h) and usnofield
// (sky/usno.h). The names the rest of the program uses are references into them.
#pragma once

// Frees the sector store (closing its files) and the galaxy table and puts every record of the module back to
// its start-up values, hooks included. For tests and for a start from scratch.
void resetskystate();
