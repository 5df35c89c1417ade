// Shared pieces of the sky tests: random records with every field, and a fixture with its own program,
// per-user data and cache folders in which the tests write small skies with the data writer.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/base/datafiles.h"
#include "datagen/sky/skywriter.h"
#include "platform/platform.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "tests/core/testsupport.h"

namespace skytest {

namespace fs = std::filesystem;

inline constexpr double kParsec = 3.0856775814913673e16;  // metres

// Normalising three independent Gaussian components gives directions spread evenly over the
// sphere, without the crowding towards the corners that uniform components would cause. The braces
// fix the order of the three draws, so a given seed repeats the same direction with the same
// library.
inline T3fvector randomdirection(std::mt19937& rng) {
  std::normal_distribution<double> g;
  T3dvector v{g(rng), g(rng), g(rng)};
  v.Normalize();
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The products are formed in double and rounded to float once, at the end.
inline T3fvector scaled(const T3fvector& v, double s) {
  return {static_cast<float>(v.x * s), static_cast<float>(v.y * s), static_cast<float>(v.z * s)};
}

inline std::string randomtext(std::mt19937& rng) {
  // The distributions run over int because the standard does not allow character types here. A
  // length of 0 gives an empty text.
  std::uniform_int_distribution<int> length(0, 12), letter(1, 255);
  std::string text(static_cast<std::size_t>(length(rng)), ' ');
  for (char& c : text) c = static_cast<char>(letter(rng));  // any byte but NUL, Windows-1252 included
  return text;
}

template <std::size_t N>
void randombytes(std::mt19937& rng, std::array<std::uint8_t, N>& a) {
  // One generator call is spent on each byte, of which the low 8 bits are kept.
  for (auto& b : a) b = static_cast<std::uint8_t>(rng());
}

// A star with the given mask and random values in every field (magnitude in 1/100 mag).
inline Tstarrecord randomstar(std::mt19937& rng, std::uint32_t mask, int magnitude) {
  std::uniform_real_distribution<double> unit(0, 1);
  Tstarrecord s;
  s.mask = mask;
  // About half the stars lie at usnodistance, the others from 1 to 501 parsecs; a second draw of
  // 0.2 gives 101 parsecs. The branch taken decides how many numbers are drawn, and so shifts
  // everything drawn after it.
  const double distance = unit(rng) < 0.5 ? usnodistance : (1 + 500 * unit(rng)) * kParsec;
  const T3fvector dir = randomdirection(rng);
  s.position = scaled(dir, distance);
  s.magnitude = static_cast<std::int16_t>(magnitude);
  s.propermotion = scaled(randomdirection(rng), 1e9);
  s.spectrum = static_cast<std::uint16_t>(rng() % spectraltypecount);
  s.sao = static_cast<std::int32_t>(rng());
  s.bayer = {static_cast<std::uint8_t>(rng() % 88), static_cast<std::uint8_t>(rng()), 2, 'A'};
  s.flamsteed = {static_cast<std::uint8_t>(rng() % 88), static_cast<std::uint8_t>(rng()), 0, 'B'};
  s.ppm = static_cast<std::int32_t>(rng());
  // Between them bd, cd and cp cover negative and zero first numbers, and last members with and
  // without a letter.
  s.bd = {-1, static_cast<std::uint16_t>(rng()), 'a'};
  s.hd = static_cast<std::int32_t>(rng());
  s.cd = {-23, static_cast<std::uint16_t>(rng()), 0};
  s.cp = {0, static_cast<std::uint16_t>(rng()), 'b'};
  s.hr = static_cast<std::int32_t>(rng());
  // Built from the same direction and distance as position, so the two agree to within float
  // rounding.
  s.preciseposition = T3dvector(dir) * distance;
  s.ac2000 = static_cast<std::int32_t>(rng());
  s.propername = randomtext(rng);
  s.gsctycho = static_cast<std::uint32_t>(rng());
  s.designation = randomtext(rng);
  s.positionerror[0] = static_cast<std::int16_t>(rng());
  s.positionerror[1] = static_cast<std::int16_t>(rng());
  s.propermotionerror[0] = static_cast<std::int16_t>(rng());
  s.propermotionerror[1] = static_cast<std::int16_t>(rng());
  s.parallaxerror = static_cast<std::int16_t>(rng());
  randombytes(rng, s.tychophotometry);
  s.hipparcos = static_cast<std::uint32_t>(rng());
  randombytes(rng, s.positionepoch);
  s.colourindex = static_cast<std::int16_t>(rng());
  randombytes(rng, s.variable.reserved0);
  randombytes(rng, s.variable.typecodes);
  // Models stay within 0 to 6; the light-curve tests treat 7 as unknown.
  s.variable.model = static_cast<std::uint8_t>(rng() % 7);
  for (char& c : s.variable.spectrum) c = static_cast<char>(rng());
  // About one star in five has no epoch. NaN never equals itself, so a field-by-field comparison
  // with == would fail for these stars even when the record survived intact.
  s.variable.epoch = unit(rng) < 0.2 ? std::nan("") : 2451545.0 + 1000 * unit(rng);
  s.variable.period = 0.1 + 400 * unit(rng);
  s.variable.duration = static_cast<float>(unit(rng));
  s.variable.altmagnitude = static_cast<std::int16_t>(rng());
  randombytes(rng, s.variable.reserved48);
  s.variable.basemagnitude = static_cast<std::int16_t>(rng());
  s.variable.amplitude = static_cast<std::int16_t>(rng());
  s.variable.reserved54 = static_cast<std::uint8_t>(rng());
  // The two directions are drawn independently, so they are unit vectors but in general not at
  // right angles.
  s.orbit.p = randomdirection(rng);
  s.orbit.q = randomdirection(rng);
  s.orbit.periastron = 2400000 + 100000 * unit(rng);
  s.orbit.period = 1e5 * unit(rng);
  s.orbit.semimajoraxis = static_cast<float>(1e13 * unit(rng));
  s.orbit.eccentricity = static_cast<float>(unit(rng));
  return s;
}

inline Tdeepskyrecord randomdeepsky(std::mt19937& rng, std::uint32_t mask, int magnitude) {
  std::uniform_real_distribution<double> unit(0, 1);
  Tdeepskyrecord d;
  d.mask = mask;
  const double distance = unit(rng) < 0.5 ? usnodistance : 1e22 * (1 + unit(rng));
  const T3fvector dir = randomdirection(rng);
  d.position = scaled(dir, distance);
  d.type = static_cast<std::uint8_t>(rng() % 26);
  d.spare = static_cast<std::uint8_t>(rng());
  d.magnitude = static_cast<std::int16_t>(magnitude);
  // Half-axes tangent to the sky, up to about 2 degrees.
  T3fvector tangent = randomdirection(rng) % dir;
  // The cross product is only as long as the sine of the angle between the two directions; without
  // this step the half-axis would come out shorter than the angle drawn below.
  normalize(tangent);
  // An angle in radians, turned into a length by the distance. At 0.035 the first half-axis spans
  // about 2 degrees and the second, perpendicular to it and to the line of sight, about 1 degree.
  const double half = 0.035 * unit(rng);
  d.halfaxis[0] = scaled(tangent, half * distance);
  d.halfaxis[1] = scaled(tangent % dir, 0.5 * half * distance);
  d.messier = static_cast<std::int32_t>(rng() % 110 + 1);
  d.ngc = {static_cast<std::uint16_t>(rng() % 7840), 'A', 0};
  d.ic = {static_cast<std::uint16_t>(rng() % 5386), 'a', 'b'};
  d.ugc = static_cast<std::int32_t>(rng());
  d.pgc = static_cast<std::int32_t>(rng() % 4000000);
  d.outline = static_cast<std::int32_t>(rng() % 300);
  d.designation = randomtext(rng);
  return d;
}

// Encoding into an empty vector leaves this record's bytes alone, so two records can be compared
// byte by byte, NaN fields included.
inline std::vector<std::uint8_t> encoded(const Tstarrecord& r) {
  std::vector<std::uint8_t> b;
  encodestarrecord(r, b);
  return b;
}
inline std::vector<std::uint8_t> encoded(const Tdeepskyrecord& r) {
  std::vector<std::uint8_t> b;
  encodedeepskyrecord(r, b);
  return b;
}

using coretest::readbytes;
using coretest::writebytes;

// A program folder, per-user data and cache folders under a fresh temporary folder; messages collected.
class SkyFolders : public ::testing::Test {
 protected:
  // A derived fixture must call this before its own set-up, since root is empty until then, and
  // call TearDown after its own cleaning up.
  void SetUp() override {
    root = coretest::freshfolder("sky", {"prog/dati", "user", "cache"});
    coretest::pointlocatorat(root / "prog", root / "user", root / "cache");
    cdfolders.clear();
    cdsearch = 0;
    // Saved before the next line overwrites it, for TearDown to restore. The test budget is 32 *
    // 1048576 = 33554432.
    savedbudget = sectormemorybudget;
    sectormemorybudget = 32u << 20;
    sectorallocationfailures = 0;
    messages.clear();
    platform::resetfilenotices();
    // The handler captures this fixture, so TearDown has to replace it before the fixture is
    // destroyed. The second string is dropped.
    platform::setmessagehandler(
        [this](const std::string& text, const std::string&) { messages.push_back(text); });
  }
  void TearDown() override {
    platform::resetfilenotices();
    freesectorstore();
    sectorallocationfailures = 0;
    sectormemorybudget = savedbudget;
    platform::setmessagehandler({});
    platform::setprogramfolder("");
    // Set to 1 whatever it was before the test; unlike the budget, the earlier value is not kept.
    cdsearch = 1;
    // This overload throws if the folder cannot be deleted, which GoogleTest reports as a failure
    // of the test.
    fs::remove_all(root);
  }

  fs::path datafolder() const { return root / "prog" / "dati"; }
  fs::path cachefile(const char* name) const { return root / "cache" / "quilmar" / "dati" / name; }
  // The cached deep-sky order of the data the store read last.
  fs::path ordercache() const { return cachefile(deepskyordercachename().substr(5).c_str()); }

  // Writes the sky into the program's data folder.
  void writesky(const std::vector<Tstarrecord>& stars, const std::vector<Tdeepskyrecord>& deepsky) {
    std::string error;
    // A failed ASSERT returns from this helper only, so the calling test runs on unless it checks
    // for a fatal failure itself. The macro also requires the helper to return void.
    ASSERT_EQ(writeskyfiles(datafolder().string() + "/", stars, deepsky, &report, &error), 0) << error;
  }

  fs::path root;
  std::uint32_t savedbudget = 0;
  std::vector<std::string> messages;
  // Handed to the writer by each writesky call.
  Tskywritereport report;
};

}  // namespace skytest
