// What the eclipse circumstances dialogs show, apart from the drawing: the contacts and positions of a lunar
// eclipse as its map and shadow diagram need them, the texts of both dialogs, and the local circumstances of a
// solar eclipse at the observer's place.
//
// Times are Julian days (TT); vectors metres unless said otherwise.
#pragma once

#include <string>

#include "core/base/vecmath.h"
#include "eclipses/records.h"
#include "eclipses/sunmoon.h"

// ---- Lunar eclipses ------------------------------------------------------------------------------------------------

// The seven contacts (Tlunarcontact order) of a lunar eclipse for its map and its shadow diagram.
struct Tlunarmapdata {
  int type = 0;
  // The direction from the Earth's centre to the Moon in the Earth-fixed frame (unit vectors): the sub-lunar
  // points.
  T3dvector sublunar[lunarcontactcount] = {};
  // The Moon in the shadow frame of each instant (metres): x west and y north as seen from the Earth, z along
  // the shadow's axis away from the Sun.
  T3dvector path[lunarcontactcount] = {};
};

// Fills the record's contacts and magnitudes (once: contactscomputed) and its Moon and Sun positions at the
// seven contacts (once: positionscomputed), then turns them into the map's and the diagram's vectors. The
// contacts the type lacks keep the maximum's time (set by the search), so their vectors are the maximum's. The
// body state is kept (Tbodystateguard).
Tlunarmapdata lunarmapdata(TMoonEclipse& eclipse, Tsunmoonsource& source = skymodelsunmoon());

// The shadow frame of an instant: a = unit(S x W), b = unit(a x S), c = unit(a x b), from the geocentric Sun S and
// the Earth's polar axis W (scene frame). Returns (a.M, b.M, c.M).
T3dvector shadowframeposition(const T3dvector& moon, const T3dvector& sun, const T3dvector& pole);

// The circumstances text: the type, the magnitude (penumbral for a penumbral eclipse, umbral otherwise) and the
// local date and time of each contact the type has (Windows-1252). The record's contacts must be computed.
std::string lunarcircumstancestext(const TMoonEclipse& eclipse);

// ---- Solar eclipses --------------------------------------------------------------------------------------------------

// The eclipse at one place: the local maximum of localeclipsemaximum (its phase, time and central flag) and
// localeclipsemagnitude at that time.
struct Tlocalcircumstances {
  T3dvector site = {0, 0, 0};  // Earth-fixed, metres
  double phase = 0;            // the overlap magnitude at the local maximum; -1000000: the Sun is below the horizon
  double time = 0;             // the local maximum, TT
  int central = 0;             // 1 in the total or annular phase at that time
  double magnitude = 0;        // the usual magnitude at that time
};
Tlocalcircumstances localcircumstances(TSolarEclipse& eclipse, const T3dvector& site,
                                       Tsunmoonsource& source = skymodelsunmoon());

// The local circumstances of the last place asked for, computed again only when the place changes: the
// dialog's text, the clock of a map click and the local view share one search per place.
class Tlocalcache {
 public:
  const Tlocalcircumstances& at(TSolarEclipse& eclipse, const T3dvector& site,
                                Tsunmoonsource& source = skymodelsunmoon());
  // Searches made so far.
  int searches() const { return searches_; }

 private:
  Tlocalcircumstances last_;
  double jd_ = 0;
  bool valid_ = false;
  int searches_ = 0;
};

// The global circumstances: the type, the magnitude and the local date and time of the greatest eclipse.
std::string solarglobaltext(const TSolarEclipse& eclipse);
// The local part: "\n\nCircostanze locali:" and, when the magnitude is above 0, the kind of eclipse seen
// (annular when central with a magnitude below 1, total when central with 1 or more, partial otherwise), the
// magnitude and the local time of the maximum; "\nEclisse non visibile" when it is 0 or less.
std::string solarlocaltext(const Tlocalcircumstances& local);

// The Sun and the Moon as the site sees them at instant tau: the apparent radii of the Sun and the Moon and the
// Moon's offset from the Sun's centre (mx towards the east, my towards the south on the sky), radians.
struct Tlocaldiscs {
  double sunradius, moonradius, mx, my;
};
Tlocaldiscs localdiscs(TSolarEclipse& eclipse, const T3dvector& site, double tau,
                       Tsunmoonsource& source = skymodelsunmoon());
