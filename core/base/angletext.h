// Angle and quantity texts: angles in degrees, hours or radians, time spans and lengths with their units,
// the validation of the input fields that take them, and the step lists of the animation time step.
//
// Texts are Windows-1252: the degree sign is the byte 0xB0, seconds of arc are two apostrophes. Every
// formatter returns its text, so no caller buffer can overflow.
#pragma once

#include <string>
#include <string_view>

#include "core/base/vecmath.h"

// ---- Letters without regard to case ----------------------------------------------------------------------
// The program's one rule for comparing names, units and words without regard to case, in Windows-1252: a capital
// letter equals its small letter (A-Z, the accented capitals 0xC0..0xDE but the multiplication sign 0xD7, and
// 0x8A, 0x8C, 0x8E, 0x9F for the small 0x9A, 0x9C, 0x9E, 0xFF), every other byte only itself.
// The byte as that rule compares it: a capital letter as its small letter.
unsigned char foldcase(unsigned char c);
bool equalsnocase(std::string_view a, std::string_view b);
bool startsnocase(std::string_view text, std::string_view prefix);
// <0, 0, >0 as a sorts before, with, or after b by their bytes folded so (a prefix first).
int comparenocase(std::string_view a, std::string_view b);

// ---- Angles -----------------------------------------------------------------------------------------------
// Types of formatangle.
inline constexpr unsigned angledegrees = 0;        // signed degrees        "+12° 34' 56''"
inline constexpr unsigned angledegrees360 = 1;     // degrees 0..360        "012° 34' 56''"
inline constexpr unsigned anglehours = 2;          // hours 0..24           "01h 23m 45s"
inline constexpr unsigned angleradians = 3;        // radians 0..2 pi       "%.9f"
inline constexpr unsigned anglesignedradians = 4;  // radians -pi..pi       "%+.9f"
// Flags of formatangle.
inline constexpr int angledecimals = 1;  // 0.01" of arc or 0.001 s of time instead of whole seconds
inline constexpr int anglecompact = 2;   // no sign, no leading zeros, leading zero fields left out

// An angle (radians) as text. Types 1, 2 and 3 add 2 pi once to a negative angle, type 4 subtracts 2 pi once
// from an angle above pi. Seconds are rounded on the total (they never read 60). Radian types ignore the
// flags. A type above 4 or an angle that is not finite (or beyond 1e12 degrees) gives the empty text.
//   formatangle(-pi/2, 0, 0) = "-90° 00' 00''"   formatangle(1.0, 2, 1) = "03h 49m 10.987s"
std::string formatangle(double angle, unsigned type, int flags);

// A site's longitude on a body's surface (radians, east negative, as the sites store it) as the user is shown it
// everywhere: the unsigned degrees, minutes and seconds of formatangle type 0 followed by the hemisphere letter,
// UI text 40326 "E" for east (negative) or 40327 "O" for west (zero and positive):
//   formatsitelongitude(-0.16057) = "09° 11' 59'' E"
std::string formatsitelongitude(double longitude);

// Longitude atan2(z, x) of a vector (0 when x and z are both 0), formatted.
std::string formatlongitude(const T3dvector& v, unsigned type, int flags);
// Latitude atan2(y, sqrt(x^2 + z^2)) of a vector, formatted.
std::string formatlatitude(const T3dvector& v, unsigned type, int flags);
// The latitude of a horizon-frame vector as the user is shown it (shownaltitude, core/base/refraction.h: lifted by
// the atmospheric refraction while refraction_on is set), formatted.
std::string formataltitude(const T3dvector& v, unsigned type, int flags);

// ---- Time spans -------------------------------------------------------------------------------------------
// 1 when the text is a valid time span for the input fields, else 0: blanks, an optional sign, blanks, a
// number with at most one "." or "," (at least one digit), blanks, then an optional unit word running to the
// next blank and only blanks after it. The unit word (any case) is a prefix of "secondi", "minuti", "ore",
// "giorni", "anni" or one of the whole words "secondo", "minuto", "ora", "giorno", "anno", "h", "d", "y",
// "hrs", "hr", "hs", "ys", "yrs", "hours", "years", "ms", "us" (UI texts 43000 to 43022).
int validtimespan(const char* text);

// A time span text -> seconds; 0 for an invalid text. "." or "," is the decimal separator; the unit is read
// from its first letters (any case): "s" seconds, "m" or "mi" minutes, "ms" milliseconds, "o" (ore, ora) and
// "h" hours, "d" and "g" days, "a" and "y" Julian years of 365.25 days, "u", "n", "p", "f" micro- to
// femtoseconds; another letter or no unit means seconds.
//   "1,5 h" = 5400, "-2d" = -172800, "10 ms" = 0.01, "5 m" = 300, "3 ore" = 10800, "1 5 h" = 0 (invalid)
long double parsetimespan(const char* text);

// The animation step lists: signedlist false gives the 57 steps "0 s" .. "50 y", true the 113 steps
// "-50 y" .. "-0.1 s", "0 s" .. "50 y". stepup gives the first step above the text's value (the last step
// when none is), stepdown the step below it (the first step when none is); values within 1e-9 s count as
// equal. The texts are fixed (not from the UI table) and live as long as the program.
const char* timespanstepup(const char* text, bool signedlist);
const char* timespanstepdown(const char* text, bool signedlist);

// ---- Lengths ----------------------------------------------------------------------------------------------
// 1 when the text is a valid length: the shape of validtimespan, the unit word equal (any case) to one of
// "mm", "cm", "dm", "m", "Dam", "hm", "km", "au", "ua", "pc", "parsec", "kpc", "Mpc", "Gpc", "al", "ly",
// "kal", "kly", "Mal", "Mly", "Gal", "Gly" (UI texts 43200 to 43221), or the light-year's abbreviation "a.l."
// that formatlength writes (also "a.l"); no prefixes. No unit is valid.
int validlength(const char* text);

// A length text -> metres; 0 for an invalid text. The unit is "a.l." (or "a.l"), else the run of up to 10
// letters after the number, any case; an unknown unit means metres. au = ua = 149597870660 m,
// pc = 30856775806663080 m, al = ly = a.l. = 9460730475736560 m.
long double parselength(const char* text);

// The Italian abbreviation of the light-year (anno luce) in the lengths formatlength writes.
inline constexpr const char* lightyearabbreviation = "a.l.";

// Metres -> text in the best unit ("pm" .. "Gpc"; the astronomical unit "UA", the light-year "a.l."),
// trailing zeros removed: 1.5e11 -> "1.002688 UA", 1e17 -> "10.570008 a.l.". parselength reads it back.
std::string formatlength(long double metres);

// "%Lf" with trailing zeros (and a final ".0") removed: 2.5 -> "2.5", 3 -> "3"; infinities "+INF" and "-INF".
std::string formatlongdouble(long double value);

// A number with an optional SI prefix letter: "inf", "+inf" (any case) -> +infinity, "-inf" -> -infinity;
// otherwise a number as for time spans followed by a prefix: f p n u m(1e-3) c d(0.1) D(10) h k M(1e6) g t;
// another letter or none: 1. Only m/M and d/D depend on the case. 0 for an invalid text.
long double parsenumberinf(const char* text);
