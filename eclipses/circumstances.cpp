// The circumstances of lunar and solar eclipses: contacts, positions, texts and the local view's discs.
#include "eclipses/circumstances.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "eclipses/lunar.h"
#include "eclipses/solar.h"

namespace {

T3dvector unit(T3dvector v) {
  normalize(v);
  return v;
}

// A local date and time of the circumstances texts: month by name, year to minute, no weekday.
std::string localtime(double jdtt) { return formatjdlocal(jdtt, true, 0, 4, false); }

std::string formatted(Tuitext text, double value) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, uistring(text), value);
  return buffer;
}

}  // namespace

// ---- Lunar eclipses ------------------------------------------------------------------------------------------------

T3dvector shadowframeposition(const T3dvector& moon, const T3dvector& sun, const T3dvector& pole) {
  const T3dvector a = unit(sun % pole), b = unit(a % sun), c = unit(a % b);
  return {a * moon, b * moon, c * moon};
}

Tlunarmapdata lunarmapdata(TMoonEclipse& eclipse, Tsunmoonsource& source) {
  Tbodystateguard guard;
  if (!eclipse.contactscomputed) {
    // The contacts the type lacks are not written: they keep the maximum's time.
    std::fill(std::begin(eclipse.contacts), std::end(eclipse.contacts), eclipse.jd);
    double* c = eclipse.contacts;
    int type = 0;
    lunareclipsecontacts(eclipse.jd, type, c[contactP1], c[contactU1], c[contactU2], c[contactU3], c[contactU4],
                         c[contactP4], eclipse.penumbralmagnitude, eclipse.umbralmagnitude, source);
    eclipse.contactscomputed = 1;
  }
  if (!eclipse.positionscomputed) {
    for (int i = 0; i < lunarcontactcount; ++i)
      source.positions(eclipse.contacts[i], eclipse.moonpositions[i], eclipse.sunpositions[i]);
    eclipse.positionscomputed = 1;
  }
  Tlunarmapdata data;
  data.type = eclipse.type;
  // The Earth's polar axis in the scene frame at the maximum.
  const T3dvector pole = T3dvector(0, 1, 0) * source.rotation(eclipse.jd);
  for (int i = 0; i < lunarcontactcount; ++i) {
    data.path[i] = shadowframeposition(eclipse.moonpositions[i], eclipse.sunpositions[i], pole);
    // Into the Earth-fixed frame of the contact's instant (the transpose of the rotation).
    data.sublunar[i] = unit(source.rotation(eclipse.contacts[i]) * eclipse.moonpositions[i]);
  }
  return data;
}

std::string lunarcircumstancestext(const TMoonEclipse& eclipse) {
  const int type = std::clamp(eclipse.type, lunarpenumbral, lunartotal);
  std::string text = uistring(ui::ecl_lunar_type + (lunartotal - type));
  text += type == lunarpenumbral ? formatted(ui::ecl_penumbralmagnitude, eclipse.penumbralmagnitude)
                                 : formatted(ui::ecl_umbralmagnitude, eclipse.umbralmagnitude);
  for (int k = 0; k < lunarcontactcount; ++k) {
    const bool shown = k == contactP1 || k == contactmax || k == contactP4 ||
                       ((k == contactU1 || k == contactU4) && type >= lunarpartial) ||
                       ((k == contactU2 || k == contactU3) && type == lunartotal);
    if (!shown) continue;
    text += uistring(ui::ecl_contact_p1 + k);
    text += localtime(k == contactmax ? eclipse.jd : eclipse.contacts[k]);
  }
  return text;
}

// ---- Solar eclipses --------------------------------------------------------------------------------------------------

Tlocalcircumstances localcircumstances(TSolarEclipse& eclipse, const T3dvector& site, Tsunmoonsource& source) {
  Tlocalcircumstances local;
  local.site = site;
  local.phase = localeclipsemaximum(eclipse, site, local.central, local.time, source);
  int central = 0;
  local.magnitude = localeclipsemagnitude(eclipse, local.time, site, central, source);
  return local;
}

const Tlocalcircumstances& Tlocalcache::at(TSolarEclipse& eclipse, const T3dvector& site, Tsunmoonsource& source) {
  if (!valid_ || jd_ != eclipse.jd || last_.site != site) {
    last_ = localcircumstances(eclipse, site, source);
    jd_ = eclipse.jd;
    valid_ = true;
    ++searches_;
  }
  return last_;
}

std::string solarglobaltext(const TSolarEclipse& eclipse) {
  const int type = std::clamp(eclipse.type, solarpartial, solartotal);
  std::string text = uistring(ui::ecl_solar_type + (type - solarpartial));
  text += formatted(ui::ecl_solarmagnitude, eclipse.magnitude);
  text += uistring(ui::ecl_maximum);
  text += localtime(eclipse.jd);
  return text;
}

std::string solarlocaltext(const Tlocalcircumstances& local) {
  std::string text = uistring(ui::ecl_local);
  const double m = local.magnitude;
  if (!(m > 0)) return text + uistring(ui::ecl_local_none);
  text += uistring(!local.central ? ui::ecl_local_partial : m < 1 ? ui::ecl_local_annular : ui::ecl_local_total);
  text += formatted(ui::ecl_local_magnitude, m);
  text += uistring(ui::ecl_local_time);
  text += localtime(local.time);
  return text;
}

Tlocaldiscs localdiscs(TSolarEclipse& eclipse, const T3dvector& site, double tau, Tsunmoonsource& source) {
  T3dvector sun, moon;
  T3x3matrix r;
  eclipse.PositionsAt(tau, sun, moon, r, source);
  // The site in the scene frame, and the Sun and the Moon seen from it.
  const T3dvector place = site * r;
  const T3dvector st = sun - place, mt = moon - place;
  const T3dvector u = unit(st);
  const T3dvector east = unit(u % T3dvector(0, 1, 0)), south = u % east;
  const double moondistance = u * mt;
  return {solarsunradius / (u * st), solarpenumbramoonradius / moondistance, (east * mt) / moondistance,
          (south * mt) / moondistance};
}
