// Positions of the artificial satellites in the scene frame and the Earth's shadow.
#include <cmath>
#include <string>

#include "core/base/frames.h"
#include "core/base/timescales.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "platform/platform.h"

namespace {

constexpr double earthequatorialradius = 6378137.0;  // metres
constexpr double earthpolarradius = 6356755.0;       // metres
constexpr double sunradius = 6.955e8;                // metres

// Position (km, equatorial axes of the elements) at tsince minutes, by the satellite's propagator.
T3dvector propagate(Tsatellite& sat, double tsince) {
  T3dvector p;
  if (sat.deepspace)
    sdp8(tsince, sat, sat.state.sdp8, p, nullptr);
  else
    sgp8(tsince, sat, sat.state.sgp8, p, nullptr);
  return p;
}

// Equatorial km (X, Y, Z; Z the pole) to scene-axis metres (X, Z, Y).
T3dvector toscene(const T3dvector& km) { return T3dvector(km.x * 1000.0, km.z * 1000.0, km.y * 1000.0); }

}  // namespace

int inearthshadow(const T3dvector& satellite, const T3dvector& earth, const T3x3matrix& earthorientation) {
  const T3dvector s = earthorientation * (-satellite);          // towards the Sun
  const T3dvector g = earthorientation * (earth - satellite);   // towards the Earth's centre
  const T3dvector origin = -g;                                  // the satellite, from the Earth's centre
  T3dvector hit;
  if (!rayellipsoid(earthequatorialradius, earthpolarradius, earthequatorialradius, origin, s, hit)) return 0;
  if ((hit - g) * s >= 0.0) return 0;
  // The Earth hides the Sun's centre; the satellite is in the shadow when it hides the far limb too.
  T3dvector axis = g % s;
  if (axis * axis == 0.0) axis = std::fabs(g.y) < std::fabs(g.x) ? g % T3dvector(0, 1, 0) : g % T3dvector(1, 0, 0);
  axis.Normalize();
  const double radius = std::asin(sunradius / std::sqrt(s * s));
  T3x3matrix turn;
  turn.SetRotation(axis, radius);
  const T3dvector limb = turn * s;  // s turned by the Sun's angular radius away from the Earth's centre
  if (!rayellipsoid(earthequatorialradius, earthpolarradius, earthequatorialradius, origin, limb, hit)) return 0;
  return (hit - g) * limb < 0.0 ? 1 : 0;
}

namespace {

// calcsatelliteat at jdutc, the UTC Julian day of the instant (tttoutcjd).
void placesatellite(Tsatellite& sat, double jdutc, const T3dvector& earth, const T3dvector& earth1s,
                    const T3x3matrix& earthorientation) {
  const double tsince = (jdutc - sat.epoch) * 1440.0;  // minutes
  const T3dvector now = toscene(propagate(sat, tsince));
  const T3dvector before = toscene(propagate(sat, tsince - 1.0 / 60.0));
  if (!std::isfinite(now * now) || !std::isfinite(before * before)) {
    // The drag model has no solution past the orbit's decay (the satellite has re-entered): place it at
    // the Earth's centre, in the shadow, rather than hand non-numbers to the drawing code.
    sat.position = earth;
    sat.position1s = earth1s;
    sat.inshadow = 1;
    return;
  }
  sat.position = now * precessionmatrix + earth;
  sat.position1s = before * precessionmatrix + earth1s;
  sat.inshadow = static_cast<std::uint8_t>(inearthshadow(sat.position, earth, earthorientation));
}

}  // namespace

void calcsatelliteat(Tsatellite& sat, double jdtt, const T3dvector& earth, const T3dvector& earth1s,
                     const T3x3matrix& earthorientation) {
  placesatellite(sat, tttoutcjd(jdtt), earth, earth1s, earthorientation);
}

int calcsatellite(Tsatellite& sat, double jdtt) {
  const Tbody& earth = bodytable[bodyearth];
  calcsatelliteat(sat, jdtt, *earth.position, *earth.position1s, *earth.orientation);
  return 0;
}

// The epoch of the elements is UTC, and the propagators count time from it: the chart's TT instant goes to UTC by
// the leap-second table, not to UT1 through Delta T (0.2 s apart in 2018, where the ISS moves 1.5 km).
double elementage(const Tsatellite& sat, double jdtt) { return tttoutcjd(jdtt) - sat.epoch; }

bool elementsoutdated(const Tsatellite& sat, double jdtt) { return elementsoutdatedutc(sat, tttoutcjd(jdtt)); }

bool elementsoutdatedutc(const Tsatellite& sat, double jdutc) {
  const double limit = sat.deepspace ? deepspaceelementdays : nearearthelementdays;
  return !(std::fabs(jdutc - sat.epoch) <= limit);
}

bool noteoutdatedelements(double jdtt) {
  if (satellitestate.toldoutdated) return false;
  // Elements too far before the chart's date are old; those dated too far after it are not old, only not
  // valid for that date.
  int older = 0, newer = 0;
  const double jdutc = tttoutcjd(jdtt);
  for (int i = 0; i < satellitecount; ++i)
    if (elementsoutdatedutc(satellitelist[i], jdutc)) (satellitelist[i].epoch > jdutc ? newer : older) += 1;
  const int outdated = older + newer;
  if (outdated == 0) return false;
  satellitestate.toldoutdated = true;
  const std::string days = " (oltre " + std::to_string(static_cast<int>(nearearthelementdays)) +
                           " giorni per le orbite basse, " + std::to_string(static_cast<int>(deepspaceelementdays)) +
                           " per quelle alte)";
  std::string text;
  if (newer == 0)
    text = "Elementi orbitali vecchi: " + std::to_string(outdated) + " dei " + std::to_string(satellitecount) +
           " satelliti artificiali hanno elementi lontani dalla data della carta" + days +
           " e non sono disegnati. Per elementi aggiornati: Impostazioni > Carica elementi TLE.";
  else
    text = "Elementi orbitali non validi per la data della carta: " + std::to_string(outdated) + " dei " +
           std::to_string(satellitecount) + " satelliti artificiali hanno elementi lontani da questa data" + days +
           (older == 0 ? ", tutti di una data successiva,"
                       : ", " + std::to_string(newer) + " di una data successiva e " + std::to_string(older) +
                             " di una data precedente,") +
           " e non sono disegnati. Per elementi validi per questa data: Impostazioni > Carica elementi TLE.";
  platform::postnotice(platform::Tnoticestatus::warning, text);
  return true;
}

void calcsatellites(double jdtt) {
  ensuresatellites();
  const Tbody& earth = bodytable[bodyearth];
  const double jdutc = tttoutcjd(jdtt);
  for (int i = 0; i < satellitecount; ++i)
    placesatellite(satellitelist[i], jdutc, *earth.position, *earth.position1s, *earth.orientation);
}
