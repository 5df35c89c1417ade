// Readers of the published text tables behind the compiled-in frame tables (core/data), used by the build
// step that turns them into C++ arrays (frametablegen) and by the tests.
//
// Every reader checks the whole table: column counts, numbers that parse completely, value ranges, row
// counts and order. It returns 0, or -1 with `error` holding one sentence that names the file (and the
// line, counted from 1) where the table is wrong.
#pragma once

#include <string>
#include <vector>

#include "core/base/frames.h"

// The bytes of the file at `path`; -1 with the error "<path>: cannot open ..." when it cannot be read.
int readtablefile(const std::string& path, std::string& text, std::string& error);

// The IAU 1980 nutation series: 106 lines "k l l' F D Om S St C Ct" (term numbers 1..106 in order; S, C in
// 1e-4 arcsec, St, Ct in 1e-4 arcsec per century). Term 1 must be the Omega term the code adds by itself
// (-171996 - 174.2 T, 92025 + 8.9 T); `terms` receives terms 2..106 with the rates in 1e-5 arcsec per
// century. `filename` is only used in messages.
int parsenutationtable(const std::string& text, const std::string& filename, std::vector<Tnutationterm>& terms,
                       std::string& error);

// The 88 constellations: lines "index abbreviation Latin name", index 1..88 in order, abbreviations unique.
int parseconstellationnames(const std::string& text, const std::string& filename,
                            std::vector<std::string>& abbreviations, std::string& error);

// The B1875 boundary table: 357 lines "RA_low RA_high Dec_low abbreviation" (hours, hours, degrees), lower
// declinations not increasing. Rows are converted to seconds of time and units of 15 arcsec (rounded to the
// nearest integer) and the abbreviation to its 1-based index in `abbreviations`.
int parseconstellationboundaries(const std::string& text, const std::string& filename,
                                 const std::vector<std::string>& abbreviations,
                                 std::vector<Tconstellationboundary>& rows, std::string& error);
