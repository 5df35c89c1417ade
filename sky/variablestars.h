// Variability types of the General Catalogue of Variable Stars and the light-curve models of the
// variable-star field (star field 23).
//
// The field stores up to four type codes (bytes 4-7), each 1..gcvstypecount, 0 for none; code c names
// gcvstypes[c - 1]. The table holds the 119 distinct type abbreviations of the GCVS 4th edition
// ("vartype.txt", Samus et al.) in the order of its classes: eruptive, pulsating, rotating, cataclysmic,
// eclipsing (RS and WR already listed), X-ray, other symbols, then the types added by the later name lists.
//
// Light-curve models (byte 8) and how the current magnitude follows from the field's magnitudes: base
// (bytes 50-51) is the magnitude at the faint end of the range and base + amplitude (amplitude at bytes
// 52-53, signed, negative for a brightening) the bright end; the epoch (bytes 26-33, Julian date) is a
// minimum for the eclipsing model and a maximum for the pulsating one.
#pragma once

#include <cstdint>
#include <string_view>

#include "sky/records.h"

constexpr int gcvstypecount = 119;
extern const char* const gcvstypes[gcvstypecount];

// Code 1..119 of a type abbreviation (exact, case-sensitive), or 0 when it is not in the table.
int gcvstypecode(std::string_view abbreviation);

enum Tlightcurvemodel : std::uint8_t {
  lightcurve_fixed = 0,        // the magnitude at bytes 46-47
  lightcurve_faint = 1,        // base
  lightcurve_eclipsing = 2,    // base at each epoch (width: duration), base + amplitude between
  lightcurve_pulsating = 3,    // base + amplitude at each epoch, falling to base, rising in "duration"
  lightcurve_bright = 4,       // base + amplitude
  lightcurve_outburst = 5,     // outburst peaking at the epoch
  lightcurve_outburst2 = 6,
};

// The current magnitude (1/100 mag) of a variable star at the Julian date t, from its light-curve model:
//   0 the fixed magnitude (bytes 46-47); 1 base; 4 base + amplitude; 7 and above the catalogue magnitude;
//   2 eclipsing: phase = fractional part of (t - epoch) / period; without a duration base + amp (1 - cos 2 pi
//     phase) / 2, else base while the phase lies within w = duration / (2 period) of an epoch (phase < w or
//     phase > 1 - w) and base + amp between;
//   3 pulsating: without a duration base + amp (1 + cos 2 pi phase) / 2; else with f the place of t in its
//     period (0 <= f < period) and d = period - duration: base + amp (1 + cos(pi f / d)) / 2 while f < d (the
//     falling branch), base + amp (1 - cos(pi (f - d) / duration)) / 2 after it;
//   a date before the epoch takes its place in the cycle like any other (phase and f counted from the epoch
//   of its own cycle);
//   5 and 6 outbursts: base until 0.4 day before the epoch, base + amp cos(pi/2 (epoch - t) / 0.4) on the rise,
//     then fading by 10 hundredths per day, base + amp + 10 (t - epoch), until back at base.
// Each result is truncated toward zero. A missing epoch or period (NaN) of models 2 and 3 gives the
// catalogue magnitude, of models 5 and 6 (epoch) the base; so does a period that is zero or negative, and
// any curve that would not give a finite number (a zero-length branch), so the result is always a magnitude.
// Results are limited to the int16 range.
std::int16_t varstarmagnitude(const Tvariablefield& field, int catalogue, double t);
// The same for a star record read in place (bounded by `end`): the catalogue magnitude when the record has
// no variable-star field (bit 23) or the field runs past `end`.
std::int16_t varstarmagnitude(const std::uint8_t* record, const std::uint8_t* end, double t);
