// The satellite theories in the body table: each routine turns its theory's offsets into the scene frame,
// adds the planet's position now and one second earlier and stores both in the satellites' records.
#include "core/base/frames.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/moons.h"

namespace {

// Stores the planet's position plus each offset, turned into the scene frame by `frame`, and the same one
// second earlier; `secondsperunit` is the velocity's time unit in seconds (1 for metres per second).
void storevelocityoffsets(int count, const T3dvector position[], const T3dvector velocity[], const T3x3matrix& frame,
                          double secondsperunit, Tbody* const satellites[], const Tbody& planet) {
  for (int k = 0; k < count; ++k) {
    const T3dvector p = position[k] * frame;
    const T3dvector v = velocity[k] * frame;
    *satellites[k]->position = *planet.position + p;
    *satellites[k]->position1s = *planet.position1s + p - v * (1.0 / secondsperunit);
  }
}

}  // namespace

void jupitersatellites(double jdtt, Tbody* const satellites[], const Tbody& planet) {
  T3dvector position[4], velocity[4];
  galileanoffsets(jdtt, position, velocity);
  // Ecliptic of date to the scene frame; the velocity is per day.
  storevelocityoffsets(4, position, velocity, eclipticmatrix, 86400.0, satellites, planet);
}

int saturnsatellites(double jdtt, Tbody* const satellites[], const Tbody& planet) {
  T3dvector position[saturnmooncount], velocity[saturnmooncount];
  if (const int result = saturnoffsets(jdtt, position, velocity); result != 0) {
    // Without the series the satellites stay hidden at the planet's centre.
    for (int k = 0; k < saturnmooncount; ++k) {
      *satellites[k]->position = *planet.position;
      *satellites[k]->position1s = *planet.position1s;
    }
    return result;
  }
  // J2000 ecliptic to the scene frame; the velocity is per second.
  storevelocityoffsets(saturnmooncount, position, velocity, eclipticj2000matrix, 1.0, satellites, planet);
  return 0;
}

void uranussatellites(double jdtt, Tbody* const satellites[], const Tbody& planet) {
  T3dvector position[5], velocity[5];
  uranusoffsets(jdtt, position, velocity);
  // B1950 equator to the scene frame; the velocity is per second.
  storevelocityoffsets(5, position, velocity, b1950matrix, 1.0, satellites, planet);
}

namespace {

void storeplaneoffsets(const T3dvector position[2], const T3dvector position1s[2], Tbody* const satellites[],
                       const Tbody& planet) {
  for (int k = 0; k < 2; ++k) {
    *satellites[k]->position = *planet.position + position[k] * j2000matrix;
    *satellites[k]->position1s = *planet.position1s + position1s[k] * j2000matrix;
  }
}

}  // namespace

void marssatellites(double jdtt, Tbody* const satellites[], const Tbody& planet) {
  T3dvector position[2], position1s[2];
  marsoffsets(jdtt, position, position1s);
  storeplaneoffsets(position, position1s, satellites, planet);
}

void neptunesatellites(double jdtt, Tbody* const satellites[], const Tbody& planet) {
  T3dvector position[2], position1s[2];
  neptuneoffsets(jdtt, position, position1s);
  storeplaneoffsets(position, position1s, satellites, planet);
}
