// GCVS variability type table.
#include "sky/variablestars.h"

#include <algorithm>
#include <cmath>

// Defined without a size: the declaration's gcvstypecount then checks the count.
const char* const gcvstypes[] = {
    // Eruptive.
    "FU", "GCAS", "I", "IA", "IB", "IN", "INA", "INB", "INT", "IT", "IN(YY)", "IS", "ISA", "ISB", "RCB", "RS",
    "SDOR", "UV", "UVN", "WR",
    // Pulsating.
    "ACYG", "BCEP", "BCEPS", "CEP", "CEP(B)", "CW", "CWA", "CWB", "DCEP", "DCEPS", "DSCT", "DSCTC", "GDOR", "L",
    "LB", "LC", "M", "PVTEL", "RPHS", "RR", "RR(B)", "RRAB", "RRC", "RV", "RVA", "RVB", "SR", "SRA", "SRB", "SRC",
    "SRD", "SXPHE", "ZZ", "ZZA", "ZZB",
    // Rotating.
    "ACV", "ACVO", "BY", "ELL", "FKCOM", "PSR", "SXARI",
    // Cataclysmic (explosive and nova-like).
    "N", "NA", "NB", "NC", "NL", "NR", "SN", "SNI", "SNII", "UG", "UGSS", "UGSU", "UGZ", "ZAND",
    // Eclipsing binary systems.
    "E", "EA", "EB", "EW", "GS", "PN", "WD", "AR", "D", "DM", "DS", "DW", "K", "KE", "KW", "SD",
    // Intense variable X-ray sources.
    "X", "XB", "XF", "XI", "XJ", "XND", "XNG", "XP", "XPR", "XPRM", "XM",
    // Other symbols.
    "BLLAC", "CST", "GAL", "L:", "QSO", "S", "*",
    // Types added after the fourth edition.
    "ZZO", "AM", "R", "BE", "LBV", "BLBOO", "EP", "SRS", "LPB",
};

// The table is grouped by class and not sorted, so the search is a plain scan. The index is
// shifted by one because 0 means no type: "FU" at index 0 gives 1, "GCAS" gives 2. An empty
// abbreviation matches no entry and gives 0.
int gcvstypecode(std::string_view abbreviation) {
  for (int i = 0; i < gcvstypecount; ++i)
    if (abbreviation == gcvstypes[i]) return i + 1;
  return 0;
}

namespace {

constexpr double pi = 3.14159265358979323846;

// The fractional part of x, with the sign of x (the cosine curves are even, so the sign does not matter).
double signedfraction(double x) { return std::fmod(x, 1.0); }
// x within [0, m): the place in its cycle of a date before the epoch as well.
double cycleplace(double x, double m) {
  // fmod keeps the sign of x, so a date before the epoch gives a negative remainder: for x = -0.25
  // and m = 1 it is -0.25, which the next line moves to 0.75.
  const double r = std::fmod(x, m);
  return r < 0 ? r + m : r;
}

std::int16_t tomagnitude(double m, int catalogue) {
  // This test must come first, as clamp would let a NaN through to the integer cast.
  if (!std::isfinite(m)) return static_cast<std::int16_t>(std::clamp(catalogue, -32768, 32767));
  // Limiting happens while the value is still a double, because casting one outside the int16
  // range is undefined.
  return static_cast<std::int16_t>(std::clamp(std::trunc(m), -32768.0, 32767.0));
}

}  // namespace

std::int16_t varstarmagnitude(const Tvariablefield& v, int catalogue, double t) {
  const double base = v.basemagnitude, amp = v.amplitude;
  const double epoch = v.epoch, period = v.period, duration = v.duration;
  // A missing value is NaN and fails isfinite; period > 0 also keeps the divisions and fmod below
  // off a zero divisor.
  const bool periodic = std::isfinite(epoch) && std::isfinite(period) && period > 0;
  double m;
  switch (v.model) {
    case lightcurve_fixed: m = v.altmagnitude; break;
    case lightcurve_faint: m = base; break;
    case lightcurve_eclipsing: {
      if (!periodic) return tomagnitude(catalogue, catalogue);
      const double phase = signedfraction((t - epoch) / period);
      if (std::isnan(duration)) {
        m = base + amp * (1 - std::cos(2 * pi * phase)) / 2;
      } else {
        // w is half the eclipse as a fraction of the period. With period 10 and duration 2 it is
        // 0.1, so phases below 0.1 and above 0.9 are at base: two days centred on the epoch.
        const double w = duration / (2 * period);
        const double place = cycleplace(phase, 1.0);
        m = place < w || place > 1 - w ? base : base + amp;
      }
      break;
    }
    case lightcurve_pulsating: {
      if (!periodic) return tomagnitude(catalogue, catalogue);
      if (std::isnan(duration)) {
        const double phase = signedfraction((t - epoch) / period);
        m = base + amp * (1 + std::cos(2 * pi * phase)) / 2;
      } else {
        const double f = cycleplace(t - epoch, period);
        const double d = period - duration;
        // With period 10 and duration 3, d is 7: f = 0 gives base + amp, f = 3.5 gives base + amp
        // / 2, f = 7 starts the second branch at base, which climbs back towards base + amp as f
        // nears 10. A duration equal to the period makes d zero, and f < d then keeps the first
        // division from running.
        m = f < d ? base + amp * (1 + std::cos(pi * f / d)) / 2
                  : base + amp * (1 - std::cos(pi * (f - d) / (period - d))) / 2;
      }
      break;
    }
    case lightcurve_bright: m = base + amp; break;
    case lightcurve_outburst:
    case lightcurve_outburst2:
      // With amp = -500 the fade takes 50 days, since -amp / 10 = 50. An amp of zero or above
      // gives base right after the epoch.
      if (!std::isfinite(epoch) || epoch - 0.4 > t)
        m = base;
      else if (t < epoch)
        m = base + amp * std::cos(pi / 2 * (epoch - t) / 0.4);
      else
        m = t - epoch > -amp / 10 ? base : base + amp + 10 * (t - epoch);
      break;
    default: m = catalogue; break;
  }
  return tomagnitude(m, catalogue);
}

std::int16_t varstarmagnitude(const std::uint8_t* record, const std::uint8_t* end, double t) {
  const std::uint8_t* f = starfield(record, star_variable, end);
  // Read before the field is looked up, since it is the answer when there is none and the fallback
  // of the models otherwise.
  const std::int16_t catalogue = starrecordmagnitude(record);
  if (!f) return catalogue;
  Tvariablefield v;
  v.model = f[8];
  v.epoch = loadf64le(f + 26);
  v.period = loadf64le(f + 34);
  v.duration = loadf32le(f + 42);
  v.altmagnitude = loadi16le(f + 46);
  v.basemagnitude = loadi16le(f + 50);
  v.amplitude = loadi16le(f + 52);
  return varstarmagnitude(v, catalogue, t);
}
