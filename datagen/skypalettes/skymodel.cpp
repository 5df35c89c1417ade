// The spectral clear-sky model of the sky palettes.
//
// Sections: spectra and colour; the air; the transmittance table; the sky.
#include "datagen/skypalettes/skymodel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace skymodel {

namespace {

constexpr double pi = std::numbers::pi;

double lambdanm(int k) { return 380.0 + 20.0 * k; }

// ---- Spectra and colour -------------------------------------------------------------------------------------------

// The piecewise Gaussian of the colour-matching fit.
double lobe(double x, double mu, double s1, double s2) {
  const double t = (x - mu) / (x < mu ? s1 : s2);
  return std::exp(-0.5 * t * t);
}
double xbar(double l) {
  return 1.056 * lobe(l, 599.8, 37.9, 31.0) + 0.362 * lobe(l, 442.0, 16.0, 26.7) - 0.065 * lobe(l, 501.1, 20.4, 26.2);
}
double ybar(double l) { return 0.821 * lobe(l, 568.8, 46.9, 40.5) + 0.286 * lobe(l, 530.9, 16.3, 31.1); }
double zbar(double l) { return 1.217 * lobe(l, 437.0, 11.8, 36.0) + 0.681 * lobe(l, 459.0, 26.0, 13.8); }

// The Sun above the air: a black body of 5778 K, relative units.
double solar(double l) {
  const double m = l * 1e-9;
  const double c2 = 1.438776877e-2 / 5778.0;  // h c / k T, metres
  return 1e-30 / (std::pow(m, 5) * (std::exp(c2 / m) - 1.0));
}

std::array<double, 3> xyztolinear(double x, double y, double z) {
  return {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
          0.0557 * x - 0.2040 * y + 1.0570 * z};
}

std::array<double, 3> rawrgb(const Tspectrum& s) {
  double x = 0, y = 0, z = 0;
  for (int k = 0; k < wavelengths; ++k) {
    const double l = lambdanm(k);
    x += s[k] * xbar(l), y += s[k] * ybar(l), z += s[k] * zbar(l);
  }
  return xyztolinear(x, y, z);
}

// ---- The air ------------------------------------------------------------------------------------------------------------

// Ozone absorption cross-sections (m^2) at 360, 370, ..., 830 nm (Serdyuchenko et al. 2014, 293 K).
constexpr double ozonetable[48] = {
    1.18e-27,  2.182e-28, 2.818e-28, 6.636e-28, 1.527e-27, 2.763e-27, 5.52e-27,  8.451e-27, 1.582e-26, 2.316e-26,
    3.669e-26, 4.924e-26, 7.752e-26, 9.016e-26, 1.48e-25,  1.602e-25, 2.139e-25, 2.755e-25, 3.091e-25, 3.5e-25,
    4.266e-25, 4.672e-25, 4.398e-25, 4.701e-25, 5.019e-25, 4.305e-25, 3.74e-25,  3.215e-25, 2.662e-25, 2.238e-25,
    1.852e-25, 1.473e-25, 1.209e-25, 9.423e-26, 7.455e-26, 6.566e-26, 5.105e-26, 4.15e-26,  4.228e-26, 3.237e-26,
    2.451e-26, 2.801e-26, 2.534e-26, 1.624e-26, 1.465e-26, 2.078e-26, 1.383e-26, 7.105e-27};
double ozonecrosssection(double l) { return ozonetable[std::clamp(static_cast<int>((l - 360.0) / 10.0 + 0.5), 0, 47)]; }

// Per wavelength: molecular scattering, aerosol scattering and extinction at the surface (1/m), ozone cross
// section (m^2), the Sun's spectral irradiance.
struct Tcoefficients {
  Tspectrum rayleigh, aerosol, aerosolext, ozone, sun;
  double ozonepeak = 0;  // ozone number density at 25 km, 1/m^3
};

Tcoefficients coefficientsof(const Tatmosphere& air) {
  Tcoefficients c;
  const double albedonm[4] = {400, 500, 600, 700};
  for (int k = 0; k < wavelengths; ++k) {
    const double l = lambdanm(k);
    c.rayleigh[k] = air.rayleighscale * 1.2406e6 / (l * l * l * l);
    c.aerosol[k] = air.aerosolscattering * std::pow(l / 550.0, -air.aerosolangstrom);
    double albedo = air.aerosolalbedo[0];
    if (l >= albedonm[3]) albedo = air.aerosolalbedo[3];
    for (int j = 0; j < 3; ++j)
      if (l >= albedonm[j] && l < albedonm[j + 1])
        albedo = air.aerosolalbedo[j] + (air.aerosolalbedo[j + 1] - air.aerosolalbedo[j]) * (l - albedonm[j]) / 100.0;
    c.aerosolext[k] = c.aerosol[k] / std::max(albedo, 1e-3);
    c.ozone[k] = ozonecrosssection(l);
    c.sun[k] = solar(l) * air.sunflux;
  }
  // A tent of ozone between 10 and 40 km holding the column (1 Dobson unit = 2.687e20 molecules per m^2).
  c.ozonepeak = air.ozonecolumn * 2.687e20 / 15000.0;
  return c;
}

// Densities at height h (metres): molecules and aerosol relative to the surface, ozone per m^3. Heights below
// the surface count as the surface (the ground is opaque through the optical depth).
struct Tdensity {
  double rayleigh, aerosol, ozone;
};
Tdensity densityat(const Tatmosphere& air, const Tcoefficients& c, double h) {
  h = std::max(h, 0.0);
  const double tent = std::max(0.0, 1.0 - std::fabs(h - 25000.0) / 15000.0);
  return {std::exp(-h / air.rayleighheight), std::exp(-h / air.aerosolheight), c.ozonepeak * tent};
}

// ---- The transmittance table ----------------------------------------------------------------------------------------
// Column densities from a point at height h along a direction of zenith cosine mu to the top of the air.

constexpr int tableheights = 128, tablecosines = 256;

struct Tcolumns {
  double rayleigh = 0, aerosol = 0, ozone = 0;
};

class Tsuntable {
 public:
  Tsuntable(const Tatmosphere& air, const Tcoefficients& c) : air_(air), cells_(tableheights * tablecosines) {
    for (int i = 0; i < tableheights; ++i)
      for (int j = 0; j < tablecosines; ++j) cells_[i * tablecosines + j] = integrate(c, heightof(i), cosineof(j));
  }
  Tcolumns at(double h, double mu) const {
    const double fi = std::sqrt(std::clamp(h / air_.top, 0.0, 1.0)) * (tableheights - 1);
    const double fj = (std::clamp(mu, -1.0, 1.0) + 1.0) * 0.5 * (tablecosines - 1);
    const int i = std::min(static_cast<int>(fi), tableheights - 2), j = std::min(static_cast<int>(fj), tablecosines - 2);
    const double a = fi - i, b = fj - j;
    auto cell = [&](int di, int dj) -> const Tcolumns& { return cells_[(i + di) * tablecosines + j + dj]; };
    Tcolumns r;
    auto mix = [&](double Tcolumns::*f) {
      return (1 - a) * ((1 - b) * cell(0, 0).*f + b * cell(0, 1).*f) + a * ((1 - b) * cell(1, 0).*f + b * cell(1, 1).*f);
    };
    r.rayleigh = mix(&Tcolumns::rayleigh), r.aerosol = mix(&Tcolumns::aerosol), r.ozone = mix(&Tcolumns::ozone);
    return r;
  }

 private:
  double heightof(int i) const {
    const double f = static_cast<double>(i) / (tableheights - 1);
    return f * f * air_.top;
  }
  static double cosineof(int j) { return 2.0 * j / (tablecosines - 1) - 1.0; }
  Tcolumns integrate(const Tcoefficients& c, double h, double mu) const {
    const double r = air_.planetradius + h, rt = air_.planetradius + air_.top;
    const double length = -r * mu + std::sqrt(std::max(0.0, r * r * (mu * mu - 1.0) + rt * rt));
    constexpr int n = 64;
    Tcolumns s;
    for (int k = 0; k < n; ++k) {
      const double t0 = length * (k * k) / (n * n), t1 = length * ((k + 1) * (k + 1)) / (n * n);
      const double t = 0.5 * (t0 + t1);
      const double hh = std::sqrt(r * r + t * t + 2.0 * r * t * mu) - air_.planetradius;
      const Tdensity d = densityat(air_, c, hh);
      s.rayleigh += d.rayleigh * (t1 - t0), s.aerosol += d.aerosol * (t1 - t0), s.ozone += d.ozone * (t1 - t0);
    }
    return s;
  }
  Tatmosphere air_;
  std::vector<Tcolumns> cells_;
};

// ---- The sky --------------------------------------------------------------------------------------------------------------

double rayleighphase(double mu) { return 3.0 / (16.0 * pi) * (1.0 + mu * mu); }
double aerosolphase(double mu, double g) {
  const double g2 = g * g;
  return 3.0 / (8.0 * pi) * (1.0 - g2) * (1.0 + mu * mu) /
         ((2.0 + g2) * std::pow(std::max(1e-9, 1.0 + g2 - 2.0 * g * mu), 1.5));
}

}  // namespace

Tatmosphere earth() { return Tatmosphere{}; }

Tatmosphere mars() {
  Tatmosphere m;
  m.planetradius = 3390e3;
  m.top = 80e3;
  m.rayleighheight = 11100;
  m.rayleighscale = 6.1 / 1013.0 * 2.4;  // carbon dioxide at 6.1 hPa scatters 2.4 times as much per molecule
  m.aerosolheight = 11100;
  m.aerosolscattering = 5.0e-5;  // an optical depth of about 0.6 of dust
  m.aerosolangstrom = 0.0;
  m.aerosolg = 0.63;
  m.aerosolalbedo[0] = 0.5, m.aerosolalbedo[1] = 0.78, m.aerosolalbedo[2] = 0.95, m.aerosolalbedo[3] = 0.97;
  m.ozonecolumn = 0;
  m.sunflux = 1.0 / (1.524 * 1.524);
  return m;
}

void skyspectra(const Tatmosphere& air, double sunaltitude, int count, Tspectrum* out) {
  const Tcoefficients c = coefficientsof(air);
  const Tsuntable table(air, c);
  const double r0 = air.planetradius, rt = air.planetradius + air.top;
  const double sx = std::cos(sunaltitude), sy = std::sin(sunaltitude);
  constexpr int azimuths = 12, steps = 48;
  std::vector<Tspectrum> transmittance(static_cast<std::size_t>(count));
  Tspectrum mean{};
  for (int i = 0; i < count; ++i) {
    const double sa = std::clamp(1.0 - i / 255.5, 0.0, 1.0), ca = std::sqrt(1.0 - sa * sa);
    const double length = -r0 * sa + std::sqrt(r0 * r0 * sa * sa - r0 * r0 + rt * rt);
    Tspectrum sum{};
    Tspectrum total{};
    for (int az = 0; az < azimuths; ++az) {
      const double phi = (az + 0.5) * 2.0 * pi / azimuths;
      const double dx = ca * std::cos(phi), dy = sa, dz = ca * std::sin(phi);
      const double cosangle = dx * sx + dy * sy;
      // The aerosol's forward peak within 40 degrees of the Sun is the chart's Sun glow, not the palette's.
      const double pr = rayleighphase(cosangle), pm = aerosolphase(std::min(cosangle, 0.766), air.aerosolg);
      Tcolumns view;
      for (int k = 0; k < steps; ++k) {
        const double t0 = length * (k * k) / (steps * steps), t1 = length * ((k + 1) * (k + 1)) / (steps * steps);
        const double t = 0.5 * (t0 + t1), ds = t1 - t0;
        const double px = t * dx, py = r0 + t * dy, pz = t * dz;
        const double pr2 = px * px + py * py + pz * pz, prn = std::sqrt(pr2);
        const Tdensity d = densityat(air, c, prn - r0);
        Tcolumns here = view;  // column densities to the sample's middle
        here.rayleigh += 0.5 * d.rayleigh * ds, here.aerosol += 0.5 * d.aerosol * ds, here.ozone += 0.5 * d.ozone * ds;
        view.rayleigh += d.rayleigh * ds, view.aerosol += d.aerosol * ds, view.ozone += d.ozone * ds;
        // Sunlight reaches the point unless the planet or the umbra of an eclipse is in the way.
        const double mu = (px * sx + py * sy) / prn;
        if (mu < 0.0 && pr2 * (1.0 - mu * mu) < r0 * r0) continue;
        if (air.shadowradius > 0.0) {
          const double along = px * sx + (py - r0) * sy;
          const double ox = px - along * sx, oy = py - r0 - along * sy, oz = pz;
          if (ox * ox + oy * oy + oz * oz < air.shadowradius * air.shadowradius) continue;
        }
        const Tcolumns sun = table.at(prn - r0, mu);
        for (int w = 0; w < wavelengths; ++w) {
          const double tau = c.rayleigh[w] * (here.rayleigh + sun.rayleigh) +
                             c.aerosolext[w] * (here.aerosol + sun.aerosol) + c.ozone[w] * (here.ozone + sun.ozone);
          sum[w] += c.sun[w] * (c.rayleigh[w] * d.rayleigh * pr + c.aerosol[w] * d.aerosol * pm) * std::exp(-tau) * ds;
        }
      }
      for (int w = 0; w < wavelengths; ++w)
        total[w] += std::exp(-(c.rayleigh[w] * view.rayleigh + c.aerosolext[w] * view.aerosol + c.ozone[w] * view.ozone));
    }
    for (int w = 0; w < wavelengths; ++w) {
      out[i][w] = sum[w] / azimuths;
      transmittance[static_cast<std::size_t>(i)][w] = total[w] / azimuths;
      mean[w] += out[i][w] / count;
    }
  }
  // Light scattered more than once: the mean sky lights the air along the view in proportion to what the
  // view ray scatters.
  for (int i = 0; i < count; ++i)
    for (int w = 0; w < wavelengths; ++w)
      out[i][w] += air.multiple * mean[w] * (1.0 - transmittance[static_cast<std::size_t>(i)][w]);
}

std::array<double, 3> spectrumtorgb(const Tspectrum& s) {
  static const std::array<double, 3> white = [] {
    Tspectrum sun;
    for (int k = 0; k < wavelengths; ++k) sun[k] = solar(lambdanm(k));
    return rawrgb(sun);
  }();
  std::array<double, 3> rgb = rawrgb(s);
  for (int k = 0; k < 3; ++k) rgb[k] = rgb[k] / white[k] * white[1];
  return rgb;
}

void encodepalette(const std::array<double, 3>* rgb, double reference, double compression, double saturation,
                   std::uint8_t out[768]) {
  for (int i = 0; i < 256; ++i) {
    double c[3];
    for (int k = 0; k < 3; ++k) c[k] = std::max(0.0, rgb[i][k] / reference);
    const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    if (y > 0.0) {
      const double f = std::pow(y, compression) / y;
      for (double& v : c) v = std::max(0.0, y + (v - y) * saturation) * f;
    }
    const double top = std::max({c[0], c[1], c[2]});
    if (top > 1.0)
      for (double& v : c) v /= top;
    for (int k = 0; k < 3; ++k) {
      const double v = c[k] <= 0.0031308 ? 12.92 * c[k] : 1.055 * std::pow(c[k], 1.0 / 2.4) - 0.055;
      out[3 * i + k] = static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
    }
  }
}

}  // namespace skymodel
