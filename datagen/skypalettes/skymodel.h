// A spectral clear-sky model for the chart's sky palettes: single scattering of sunlight by the molecules
// and the aerosol (dust) of a spherical atmosphere, with ozone absorption, in the manner of Nishita et al.,
// "Display of the Earth Taking into Account Atmospheric Scattering" (SIGGRAPH 1993), which holds for the Sun
// below the horizon too (twilight). A simple first-order term stands for the light scattered more than once.
//
// Colour: spectra at 21 wavelengths (380-780 nm) through the CIE 1931 observer in the analytic fit of
// Wyman, Sloan and Shirley, "Simple Analytic Approximations to the CIE XYZ Color Matching Functions" (JCGT
// 2013), to linear sRGB, white-balanced so that the Sun above the air is white.
#pragma once

#include <array>
#include <cstdint>

namespace skymodel {

inline constexpr int wavelengths = 21;  // 380, 400, ..., 780 nm

// One planet's air.
struct Tatmosphere {
  double planetradius = 6360e3;   // metres
  double top = 100e3;             // height of the top of the air, metres
  double rayleighheight = 8000;   // scale height of the molecules, metres
  double rayleighscale = 1.0;     // molecular scattering at the surface relative to the Earth's sea level
  double aerosolheight = 1200;    // scale height of the aerosol, metres
  double aerosolscattering = 4e-6;  // aerosol scattering coefficient at 550 nm at the surface, 1/m
  double aerosolangstrom = 0.0;   // its Angstrom exponent
  double aerosolg = 0.8;          // asymmetry of its phase function (Cornette-Shanks)
  // Single-scattering albedo of the aerosol at 400, 500, 600 and 700 nm (linear between, flat outside).
  double aerosolalbedo[4] = {0.9, 0.9, 0.9, 0.9};
  double ozonecolumn = 300;       // Dobson units (0: none)
  double sunflux = 1.0;           // the Sun's irradiance relative to 1 AU
  double shadowradius = 0;        // metres: a total eclipse's umbra about the observer (0: none)
  double multiple = 0.4;          // weight of the first-order term of multiple scattering
};

// The Earth's clear air, Mars's dusty air.
Tatmosphere earth();
Tatmosphere mars();

using Tspectrum = std::array<double, wavelengths>;

// The sky's radiance averaged over azimuth, for an observer at the surface, the Sun at `sunaltitude`
// (radians), at each of `count` view altitudes whose sines are 1 - i / 255.5 (i = 0..count-1): relative
// spectral radiance per wavelength.
void skyspectra(const Tatmosphere& air, double sunaltitude, int count, Tspectrum* out);

// Linear sRGB (white-balanced) of a spectrum.
std::array<double, 3> spectrumtorgb(const Tspectrum& s);

// The palette's 256 colours as the 768 bytes of a palette file: linear colours divided by `reference`
// (the luminance that maps to full scale), their distance from grey multiplied by `saturation`, their
// luminance compressed by the power `compression`, encoded as sRGB, channels scaled down together where
// one would pass 255.
void encodepalette(const std::array<double, 3>* rgb, double reference, double compression, double saturation,
                   std::uint8_t out[768]);

}  // namespace skymodel
