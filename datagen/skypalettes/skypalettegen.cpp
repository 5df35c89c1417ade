// Writes the chart's 22 sky palettes into a folder:
//   skypalettegen OUTDIR [--print]
// sole-18, sole-12, sole-8, sole-4, sole-0, sole4, sole8 (.raw) for the Earth, the same with "m" for Mars
// and Titan (dusty air) and with "w" for every other body (no air: black), and eclipse.raw (the sky in the
// umbra of a total solar eclipse). Each palette is the sky at the Sun's altitude whose sine is the
// palette's threshold (-0.3, -0.2, -0.12, -0.06, 0, 0.06, 0.12), averaged over azimuth, entry i at the view
// altitude whose sine is 1 - i / 255.5. --print writes the zenith and horizon colours to standard output.
//
// The model is datagen/skypalettes/skymodel.h. One exposure serves all palettes: the Earth's day sky (the
// last step) fixes it, so that twilight and night darken as they do in nature, with the luminance
// compressed the way the eye's adaptation does.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datagen/skypalettes/skymodel.h"

namespace {

constexpr int steps = 7;
constexpr float thresholds[steps] = {-0.3f, -0.2f, -0.12f, -0.06f, 0.0f, 0.06f, 0.12f};
const char* const names[steps] = {"sole-18", "sole-12", "sole-8", "sole-4", "sole-0", "sole4", "sole8"};
constexpr double compression = 0.45;  // power of the luminance
constexpr double headroom = 36.0;     // the day sky's zenith at 1 / headroom of full scale before compression
constexpr double saturation = 1.5;   // the eye sees the sky's colours more vivid than sRGB renders them
constexpr double dayaltitude = 20.0;  // degrees: the Sun of the last step, which stands for the whole day

using Tcolours = std::array<std::array<double, 3>, 256>;

Tcolours palette(const skymodel::Tatmosphere& air, double sunaltitude) {
  std::vector<skymodel::Tspectrum> spectra(256);
  skymodel::skyspectra(air, sunaltitude, 256, spectra.data());
  Tcolours c;
  for (int i = 0; i < 256; ++i) c[i] = skymodel::spectrumtorgb(spectra[i]);
  return c;
}

bool write(const std::string& path, const std::uint8_t bytes[768]) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes, 1, 768, f) == 768;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: skypalettegen OUTDIR [--print]\n");
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  const bool print = argc > 2 && std::strcmp(argv[2], "--print") == 0;
  const skymodel::Tatmosphere earth = skymodel::earth(), mars = skymodel::mars();
  std::vector<Tcolours> earthsky, marssky;
  for (int k = 0; k < steps; ++k) {
    const double altitude = k == steps - 1 ? dayaltitude * 3.14159265358979323846 / 180.0
                                           : std::asin(static_cast<double>(thresholds[k]));
    earthsky.push_back(palette(earth, altitude));
    marssky.push_back(palette(mars, altitude));
  }
  skymodel::Tatmosphere eclipse = earth;
  eclipse.shadowradius = 60e3;
  const Tcolours eclipsesky = palette(eclipse, 40.0 * 3.14159265358979323846 / 180.0);
  const auto& day = earthsky[steps - 1][0];
  const double reference = headroom * (0.2126 * day[0] + 0.7152 * day[1] + 0.0722 * day[2]);
  std::uint8_t bytes[768];
  const std::uint8_t black[768] = {};
  bool ok = true;
  auto emit = [&](const std::string& name, const Tcolours& c) {
    skymodel::encodepalette(c.data(), reference, compression, saturation, bytes);
    ok = write(out + name + ".raw", bytes) && ok;
    auto lum = [&](int i) { return 0.2126 * c[i][0] + 0.7152 * c[i][1] + 0.0722 * c[i][2]; };
    if (print) std::printf("%-10s Y zenith %.3g horizon %.3g  ", name.c_str(), lum(0) / reference, lum(255) / reference);
    if (print)
      std::printf("%-10s zenith %3d %3d %3d  45deg %3d %3d %3d  horizon %3d %3d %3d\n", name.c_str(), bytes[0], bytes[1],
                  bytes[2], bytes[3 * 75], bytes[3 * 75 + 1], bytes[3 * 75 + 2], bytes[765], bytes[766], bytes[767]);
  };
  for (int k = 0; k < steps; ++k) {
    emit(names[k], earthsky[k]);
    emit(std::string(names[k]) + "m", marssky[k]);
    ok = write(out + names[k] + "w.raw", black) && ok;
  }
  emit("eclipse", eclipsesky);
  if (!ok) {
    std::fprintf(stderr, "skypalettegen: cannot write the palettes into %s\n", out.c_str());
    return 1;
  }
  return 0;
}
