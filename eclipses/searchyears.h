// The years the eclipse searches are offered for, the year fields of the search dialogs, and the lines of the
// result lists.
//
// The searches hold from -1400 to 3000 (astronomical years): the span of the sky model's lunar series
// (core/solarsystem/ephemerides.cpp). Measured against swetest 2.10 (Moshier ephemeris), every eclipse the
// searches find from -1402 to 3000 lies within an hour of one of swetest's, and the counts per century agree
// within 1 % (solar) and 2.1 % (lunar). Before -1400 the Moon blends into a fixed Kepler orbit: the counts per
// century stay within 5 % down to -1699 but the eclipses found are not real ones (from -1599 to -1500 only 17
// of 233 solar eclipses match; none before -1600), and before about -2000 the counts fall apart (-2999 to
// -2900: none of either kind).
#pragma once

#include <string>

#include "eclipses/records.h"

// The first and last year (astronomical, TT) a search may cover.
inline constexpr int eclipsefirstyear = -1400;
inline constexpr int eclipselastyear = 3000;

// A year typed into a search dialog: optional blanks, an optional sign, digits, optional blanks; nothing
// else. True and `year` set when the text is such a number within eclipsefirstyear..eclipselastyear;
// otherwise false and `year` untouched (a text that is not a number is refused, never read as 0).
bool parseeclipseyear(const std::string& text, int& year);
// The same syntax without the span: any whole number (beyond +-100000 taken as +-100000). The spins read the
// fields with it, so that a year typed outside the span is brought back into it.
bool parseyearnumber(const std::string& text, int& year);

// The two years of a search dialog after one click of a spin arrow. code 0 (line up) adds a year, code 1
// (line down) takes one away; other codes change nothing. The first spin (firstspin) moves the first year
// within the span and, when the last year falls below it, raises the last by one; the last spin moves the
// last year and, when it falls below the first, lowers the first by one. Years typed outside the span are
// brought into it by the spin that moves them.
struct Tsearchyears {
  int first = 0, last = 0;
  friend bool operator==(const Tsearchyears&, const Tsearchyears&) = default;
};
Tsearchyears spinsearchyears(Tsearchyears years, bool firstspin, int code);

// Lines of the result lists: the maximum as a UTC date from the year to the minute in the user's date order,
// " UTC  - " and the type ("penombra", "parziale", "totale"; "parziale", "anulare", "ibrida", "totale").
// Windows-1252.
std::string lunareclipseline(const TMoonEclipse& eclipse);
std::string solareclipseline(const TSolarEclipse& eclipse);
