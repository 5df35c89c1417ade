// Eclipse records and the result lists of the eclipse searches.
//
// The lunar search (eclipses/lunar.h) produces one TMoonEclipse per eclipse, the solar search
// (eclipses/solar.h) one TSolarEclipse, each list in chronological order. The circumstances dialogs work on
// one record of a list and cache what they compute in it. Both records are plain values: no heap memory, no
// virtual operations.
//
// Times are Julian days (TT); vectors are geocentric, scene frame (J2000 equator, y to the pole), metres.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/vecmath.h"
#include "eclipses/sunmoon.h"

// Order of the seven contact times of a lunar eclipse.
enum Tlunarcontact : int {
  contactP1 = 0,   // first contact with the penumbra
  contactU1 = 1,   // first contact with the umbra
  contactU2 = 2,   // start of totality
  contactmax = 3,  // greatest eclipse
  contactU3 = 4,   // end of totality
  contactU4 = 5,   // last contact with the umbra
  contactP4 = 6,   // last contact with the penumbra
};
inline constexpr int lunarcontactcount = 7;

// Lunar eclipse types (TMoonEclipse::type).
inline constexpr int lunarpenumbral = 1, lunarpartial = 2, lunartotal = 3;
// Solar eclipse types (TSolarEclipse::type).
inline constexpr int solarpartial = 1, solarannular = 2, solarhybrid = 3, solartotal = 4;

struct TMoonEclipse {
  double jd = 0;                  // greatest eclipse found by the search, TT
  std::int32_t type = 0;          // 1 penumbral, 2 partial, 3 total
  double penumbralmagnitude = 0;  // at the maximum; written with the contacts
  double umbralmagnitude = 0;     // at the maximum; written with the contacts
  std::uint8_t contactscomputed = 0;   // 1 once the contact times and the magnitudes are in the record
  std::uint8_t positionscomputed = 0;  // 1 once the fourteen vectors hold the places at the contact times
  // TT in the order of Tlunarcontact. The search sets all seven to the maximum, so that the contacts an
  // eclipse's type never gets still name an instant of the eclipse.
  double contacts[lunarcontactcount] = {};
  T3dvector moonpositions[lunarcontactcount] = {};  // geocentric apparent Moon at each contact time
  T3dvector sunpositions[lunarcontactcount] = {};   // geocentric apparent Sun at each contact time

  // Same jd (exactly) and same type.
  friend bool operator==(const TMoonEclipse& a, const TMoonEclipse& b) { return a.jd == b.jd && a.type == b.type; }
};

struct TSolarEclipse {
  // Samples of the cache: jd + (i - 32) / 32 day, i = 0..63 (sample 32 at jd).
  static constexpr int samplecount = 64;
  static constexpr double samplestep = 1.0 / 32.0;  // day

  double jd = 0;          // greatest eclipse found by the search, TT
  std::int32_t type = 0;  // 1 partial, 2 annular, 3 hybrid, 4 total
  double magnitude = 0;   // solareclipsemagnitude at jd
  std::uint8_t cachecomputed = 0;  // 1 once the samples and the rotation below are filled
  T3dvector moonsamples[samplecount] = {};  // geocentric apparent Moon at the sample instants
  T3dvector sunsamples[samplecount] = {};   // geocentric apparent Sun at the sample instants
  T3x3matrix rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // Earth-fixed frame -> scene at jd (eclipserotation)

  TSolarEclipse() = default;
  // A copy takes jd, type and magnitude and starts with an empty cache: every copy fills its own on first
  // use.
  TSolarEclipse(const TSolarEclipse& other) : jd(other.jd), type(other.type), magnitude(other.magnitude) {}
  TSolarEclipse& operator=(const TSolarEclipse& other) {
    jd = other.jd;
    type = other.type;
    magnitude = other.magnitude;
    cachecomputed = 0;
    return *this;
  }

  // The geocentric apparent Sun and Moon and the Earth-fixed rotation (v * matrix: Earth-fixed -> scene) at
  // t (TT), for t near jd. Fills the cache on the first call. From jd - 0.984375 to below jd + 0.953125 day
  // the vectors are the central quadratic interpolation of the three nearest samples (error below 10 m for
  // the Moon); further out they come straight from `source`. The matrix is the rotation at jd turned by the
  // Earth's sidereal rate over t - jd.
  void PositionsAt(double t, T3dvector& sun, T3dvector& moon, T3x3matrix& matrix,
                   Tsunmoonsource& source = skymodelsunmoon());

  // Same jd (exactly) and same type.
  friend bool operator==(const TSolarEclipse& a, const TSolarEclipse& b) { return a.jd == b.jd && a.type == b.type; }
};

// The result lists: chronological, never sorted or shortened afterwards.
using TMoonEclipselist = std::vector<TMoonEclipse>;
using TSolarEclipselist = std::vector<TSolarEclipse>;
