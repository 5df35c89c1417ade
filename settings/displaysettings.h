// What the display settings dialogs compute, apart from their windows: the limiting-magnitude scale of the
// star and deep-sky dialogs, the deep-sky type groups of the type selection, and the linked pressures of the
// refraction dialog.
//
// Magnitudes in 1/100 mag, fields of view in radians, pressures in hPa, temperatures in degrees Celsius,
// heights in metres. Texts are Windows-1252.
//
// No Qt: the dialogs (settings/windows) and the tests drive these functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- The limiting-magnitude scale ---------------------------------------------------------------------------
// The limit is kept as an offset from an automatic limit that follows the field of view, so the density of
// objects stays the same while the user zooms: automatic = constant - slope x log10(field).
struct Tlimitscale {
  double constant;  // 1/100 mag at a field of 1 radian
  double slope;     // 1/100 mag per decade of field
};
inline constexpr Tlimitscale starlimitscale{612.0, 384.0};
inline constexpr Tlimitscale deepskylimitscale{850.0, 250.0};

// The offset stays within -limitoffsetrange..+limitoffsetrange (5 mag either way).
inline constexpr int limitoffsetrange = 500;
// The slider of a limit: 50..150, 100 the automatic limit, one step 0.1 mag, a tick every 10.
inline constexpr int limitsliderminimum = 50, limitslidermaximum = 150, limitslidercentre = 100;
inline constexpr int limitsliderticks = 10;

// The dialog's base: the automatic limit of the field, truncated toward zero. It is kept within +-100000 so
// that it is always an int (a field of 0 gives 100000); a field that is not a number counts as 1 radian.
int limitbase(const Tlimitscale& scale, double field_rad);
// Slider position of a limit: (limit - base) / 10 + 100, the division truncating toward zero.
int limitslider(int limit, int base);
// The limit of a slider position: base + (position - 100) x 10.
int sliderlimit(int position, int base);
// The limit as the number field shows it: t = limit / 10 (tenths, truncated toward zero) written "%d.%1d"
// with t / 10 and |t mod 10|, and the minus sign kept from -0.9 to -0.1: 700 "7.0", -147 "-1.4", -50 "-0.5".
std::string limittext(int limit);
// The limit typed into the number field: at most 15 characters, every ',' read as '.', the decimal number
// times 100 truncated toward zero (a value like 8.7, stored just below 8.7, counts as 870), then clamped to
// base - 500 at the lower end and to base + 500 at the upper end. A text without a number reads as 0.
int typedlimit(const std::string& text, int base);

// A decimal number at the start of a text: blanks, an optional sign, digits with one '.', as far as they go;
// 0 when there is none.
double readdecimal(const std::string& text);

// ---- Deep-sky type groups -----------------------------------------------------------------------------------
// The 14 groups of the type selection, from UI texts 42500..42513: a name, a NUL, the type bytes of the group,
// 0xFF. Types outside 0..25 are left out. Type 17 belongs to no group.
struct Tdeepskytypegroup {
  std::string name;        // Windows-1252
  std::vector<int> types;  // deep-sky object types 0..25
};
inline constexpr int deepskytypegroupcount = 14;
const std::vector<Tdeepskytypegroup>& deepskytypegroups();
// A group shows selected when any of its types is selected.
bool typegroupselected(const Tdeepskytypegroup& group, const std::int32_t (&flags)[26]);
// Every type of the group gets 1 (on) or 0.
void settypegroup(const Tdeepskytypegroup& group, bool on, std::int32_t (&flags)[26]);

// ---- The linked pressures of the refraction dialog ----------------------------------------------------------
// The barometric factor between the pressure at the surface level of the body and the pressure at the
// observer's height: k = exp(M x 9.81 x h / ((T + 273) x 8.3143)), M the molar mass of the body's air
// (kg/mol). Surface-level pressure P0 = P x k; the local pressure P = P0 / k.
double barometricfactor(double molarmass_kgmol, double height_m, double temperature_c);
// The molar mass of the air of a body of the body table (0 for an index outside the table).
double bodymolarmass(int body);
// A pressure or a temperature as the fields show it: "%d" of the value plus 0.5, truncated toward zero
// (-5.7 shows as -5); values beyond the range of int show its ends.
std::string wholetext(double value);
