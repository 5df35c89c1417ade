// Observer sites (see settings/sites.h).
#include "settings/sites.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "chart/layers/atmosphere.h"
#include "core/solarsystem/bodies.h"
#include "core/base/angletext.h"
#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "core/base/frames.h"
#include "core/solarsystem/observer.h"
#include "core/base/refraction.h"
#include "core/model/skymodel.h"
#include "core/base/uistrings.h"
#include "platform/platform.h"
#include "settings/configuration.h"

Tsitestate sitestate;

namespace {

constexpr const char* kSiteFile = "dati\\location.dat";
constexpr std::size_t kRecordNumbers = 3 * 8 + 4;  // latitude, longitude, height, four bytes
constexpr std::size_t kMinRecord = 1 + kRecordNumbers;  // an empty name and the numbers
// Largest site file read: far above any real list (the generated one is about 150 kB).
constexpr long kMaxFileBytes = 64L << 20;
constexpr int kMaxFootRounds = 100;
constexpr double kGravity = 9.81;        // m/s^2, of the barometric formula
constexpr double kGasConstant = 8.3143;  // J/(mol K)
constexpr double kMinTemperature_C = -272;
constexpr double kCentreDistance_m = 1.0;
constexpr double kPolarAxisSlack = 1e-12;  // nearer than this, the observer stays at the body's centre

// Windows-1252 letter in lower case: ASCII, the accented capitals 0xC0-0xDE (not 0xD7, the multiplication
// sign) and the four capitals in 0x8A-0x9F.
// The letter a Windows-1252 character sorts as: its lower case without accent (the ligatures by their first
// letter), so that "Zürich" sorts before "Zwickau" and "Ávila" among the A's. Other characters as they are.
unsigned char sortletter(unsigned char c) {
  // 0xC0..0xFF in lower case without marks; 0xD7 and 0xF7 (multiplication and division signs) kept.
  static constexpr char kBase[] = "aaaaaaaceeeeiiiidnooooo\xD7ouuuuyts" "aaaaaaaceeeeiiiidnooooo\xF7ouuuuyty";
  static_assert(sizeof kBase == 64 + 1);
  c = foldcase(c);
  if (c >= 0xC0) return static_cast<unsigned char>(kBase[c - 0xC0]);
  switch (c) {
    case 0x9A: return 's';
    case 0x9C: return 'o';
    case 0x9E: return 'z';
    default: return c;
  }
}

bool validsite(const Tsite& s) {
  return std::isfinite(s.latitude) && std::isfinite(s.longitude) && std::isfinite(s.height) && s.body >= 0 &&
         s.body < bodycount && s.absolute <= 1;
}

std::string sitefilepath() { return makepath(platform::userdatafolder(), kSiteFile); }

}  // namespace

void resetsites() { sitestate = Tsitestate{}; }

void makesiteuserdefined() {
  current_site_name = uistring(ui::userdefinedsite);
  current_site_index = 0;
}

Tsite userdefinedsite() {
  Tsite s;
  s.name = uistring(ui::userdefinedsite);
  return s;
}

// ---- The file -----------------------------------------------------------------------------------------------------

Tsitesread parsesites(const std::uint8_t* bytes, std::size_t size) {
  Tsitesread r;
  Tbytereader in(bytes, size);
  const std::int32_t count = in.i32();
  if (in.bad) {
    r.damaged = true;
    r.report = "manca il numero delle localit\xE0";
    return r;
  }
  r.announced = static_cast<std::int64_t>(count) - 1;
  const bool countsound = r.announced >= 0;
  std::int64_t whole = 0;
  const char* cut = nullptr;
  r.sites.reserve(std::min<std::size_t>(countsound ? static_cast<std::size_t>(r.announced) : 0, size / kMinRecord));
  while (in.remaining() > 0 && (!countsound || whole < r.announced)) {
    // The name: at most sitenamemax bytes and its NUL.
    const std::uint8_t* name = in.data + in.at;
    const std::size_t window = std::min(in.remaining(), sitenamemax + 1);
    const void* nul = std::memchr(name, 0, window);
    if (!nul) {
      cut = window > sitenamemax ? "un nome pi\xF9 lungo di 255 byte" : "il file finisce a met\xE0 di una localit\xE0";
      break;
    }
    const std::size_t length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - name);
    in.skip(length + 1);
    const std::uint8_t* p = in.take(kRecordNumbers);
    if (!p) {
      cut = "il file finisce a met\xE0 di una localit\xE0";
      break;
    }
    Tsite s;
    s.name.assign(reinterpret_cast<const char*>(name), length);
    s.latitude = loadf64le(p);
    s.longitude = loadf64le(p + 8);
    s.height = loadf64le(p + 16);
    s.body = static_cast<std::int8_t>(p[24]);
    s.zone = static_cast<std::int8_t>(p[25]);
    s.absolute = p[26];
    s.reserved = p[27];
    ++whole;
    if (validsite(s))
      r.sites.push_back(std::move(s));
    else
      ++r.invalid;
  }

  std::string report;
  if (!countsound) report = "il numero delle localit\xE0 (" + std::to_string(count) + ") non \xE8 valido";
  else if (whole < r.announced)
    report = std::to_string(r.announced) + (r.announced == 1 ? " localit\xE0 annunciata, " : " localit\xE0 annunciate, ") +
             std::to_string(whole) + (whole == 1 ? " trovata" : " trovate");
  if (cut) report += std::string(report.empty() ? "" : "; ") + cut;
  if (!cut && in.remaining() > 0)
    report += std::string(report.empty() ? "" : "; ") + std::to_string(in.remaining()) + " byte dopo l'ultima localit\xE0";
  if (r.invalid > 0)
    report += std::string(report.empty() ? "" : "; ") + std::to_string(r.invalid) +
              (r.invalid == 1 ? " localit\xE0 con valori impossibili tralasciata" : " localit\xE0 con valori impossibili tralasciate");
  r.damaged = !report.empty();
  if (r.damaged)
    r.report = "dati/location.dat: " + report + " (" + std::to_string(r.sites.size()) +
               (r.sites.size() == 1 ? " localit\xE0 tenuta)" : " localit\xE0 tenute)");
  return r;
}

std::vector<std::uint8_t> encodesites(const std::vector<Tsite>& list) {
  std::vector<std::uint8_t> out;
  appendi32le(out, static_cast<std::int32_t>(std::max<std::size_t>(list.size(), 1)));
  for (std::size_t i = 1; i < list.size(); ++i) {
    const Tsite& s = list[i];
    const std::size_t length = std::min({s.name.size(), std::strlen(s.name.c_str()), sitenamemax});
    appendbytes(out, s.name.data(), length);
    appendu8(out, 0);
    appendf64le(out, s.latitude);
    appendf64le(out, s.longitude);
    appendf64le(out, s.height);
    appendu8(out, static_cast<std::uint8_t>(s.body));
    appendu8(out, static_cast<std::uint8_t>(s.zone));
    appendu8(out, s.absolute);
    appendu8(out, s.reserved);
  }
  return out;
}

Tsitesread loadsites() {
  site_list.clear();
  site_list.push_back(userdefinedsite());
  Tsitesread r;
  std::FILE* f = opendatafile(kSiteFile, "rb");
  if (!f) {
    r.missing = true;
    return r;
  }
  std::vector<std::uint8_t> bytes;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size >= 0 && size <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0) {
    bytes.resize(static_cast<std::size_t>(size));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  }
  std::fclose(f);
  if (size > kMaxFileBytes) {
    r.damaged = true;
    r.report = "dati/location.dat: pi\xF9 grande di 64 MB, non letto";
    return r;
  }
  r = parsesites(bytes.data(), bytes.size());
  site_list.reserve(r.sites.size() + 1 + 32);  // room for the sites the user adds
  for (Tsite& s : r.sites) site_list.push_back(std::move(s));
  r.sites.clear();
  return r;
}

int savesites() {
  // A list that was never loaded (not even entry 0) is not written over the file.
  if (site_list.empty()) return -1;
  const std::string path = sitefilepath();
  if (!platform::makefolders(path.substr(0, path.rfind('/') + 1))) return -1;
  const std::vector<std::uint8_t> bytes = encodesites(site_list);
  return replacefile(path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); });
}

// ---- Choosing a site ------------------------------------------------------------------------------------------

int comparesitenames(const std::string& a, const std::string& b) {
  // First by letters without accents, then by the accents themselves; case never counts.
  for (auto key : {sortletter, foldcase}) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      const int ca = key(static_cast<unsigned char>(a[i])), cb = key(static_cast<unsigned char>(b[i]));
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  }
  return 0;
}

int selectsite(const std::string& name) {
  for (std::size_t i = 1; i < site_list.size(); ++i) {
    const Tsite& s = site_list[i];
    if (comparesitenames(s.name, name) != 0) continue;
    usesite(s);
    current_site_index = static_cast<int>(i);
    return 0;
  }
  return -1;
}

Tsite builtindefaultsite() {
  return Tsite{defaultsitename, 0.7935963627450106, -0.16056544304666723, 128.0, 3, 4, 0, 0};
}

void usesite(const Tsite& site) {
  site_changed = 1;
  current_site_index = 0;
  observer_latitude = site.latitude;
  observer_longitude = site.longitude;
  observer_height = site.height;
  observer_body = site.body;
  observer_absolute = site.absolute;
  current_site_name = site.name;
  current_site = site;
}

// ---- The site from the observer's position --------------------------------------------------------------------

Tgeodetic footpoint(double a, double b, double rho, double y, double tolerance) {
  const double ay = std::fabs(y);
  if (!(a > 0 && b > 0)) return {std::atan2(y, rho), std::hypot(rho, y)};
  if (rho == 0) return {y > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2, ay - b};
  if (y == 0) return {0, rho - a};
  // P = (rho, |y|). Each round draws the line from D = (t, 0) on the equatorial axis through P, takes its
  // crossing S with the ellipse beyond D, and moves D to where the ellipse normal at S crosses the axis.
  const double a2 = a * a, b2 = b * b;
  double t = 0, sx = rho, sy = ay;
  for (int round = 0; round < kMaxFootRounds; ++round) {
    const double ex = rho - t, ey = ay;  // E = P - D
    const double disc = b2 * ex * ex + a2 * ey * ey - t * t * ey * ey;
    const double v = std::sqrt(std::max(disc, 0.0));
    const double s = (a * b * v - b2 * t * ex) / (b2 * ex * ex + a2 * ey * ey);
    sx = t + s * ex;
    sy = s * ey;
    // Normal (2 sx / a^2, 2 sy / b^2): it crosses the axis at sx - sy nx / ny = sx (1 - b^2 / a^2).
    const double next = sy != 0 ? sx - sy * (sx / a2) / (sy / b2) : sx;
    const bool settled = std::fabs(next - t) <= tolerance;
    t = next;
    if (settled) break;
  }
  const double latitude = std::atan2(a2 * sy, b2 * sx);
  double height = std::hypot(rho - sx, ay - sy);
  if ((rho / a) * (rho / a) + (ay / b) * (ay / b) < 1) height = -height;  // below the surface
  return {y < 0 ? -latitude : latitude, height};
}

void updateobserversite() {
  if (observer_body < 0 || observer_body >= bodycount) return;
  const Tbody& body = bodytable[observer_body];
  const T3dvector offset = skycamera.position - *body.position;
  if (observer_absolute) {
    // Place about the body in the J2000 ecliptic; longitude 0 to 2 pi.
    const T3dvector v = eclipticj2000matrix * offset;
    const double d = norm(v);
    observer_latitude = 0;
    observer_longitude = 0;
    if (d != 0) {
      // Off the polar axis (beyond the rounding of the frame turn, 1e-12 rad).
      if (std::hypot(v.x, v.z) > kPolarAxisSlack * d) {
        observer_longitude = std::atan2(-v.z, v.x);
        if (observer_longitude < 0) observer_longitude += 2 * std::numbers::pi;
      }
      observer_latitude = std::asin(std::clamp(v.y / d, -1.0, 1.0));
    }
    observer_height = d;
  } else {
    if (norm(offset) > kCentreDistance_m) observer_at_centre = 0;
    if (!observer_at_centre) {
      const T3dvector v = *body.orientation * offset;  // body axes: x prime meridian, y north pole
      observer_longitude = (v.x == 0 && v.z == 0) ? 0 : std::atan2(-v.z, v.x);
      const Tgeodetic g = footpoint(body.radius[0], body.radius[1], std::hypot(v.x, v.z), v.y);
      observer_latitude = g.latitude;
      observer_height = g.height;
    }
  }
  makesiteuserdefined();

  // The air at the new height.
  if (air_temperature < kMinTemperature_C) air_temperature = kMinTemperature_C;
  if (observer_absolute || observer_at_centre)
    air_pressure = 0;
  else
    air_pressure = sea_level_pressure * std::exp(-kGravity * body.molarmass * observer_height /
                                                 (kGasConstant * (air_temperature + 273.0)));
  buildrefractiontables();
  blendskypalettes();
  horizon_flags &= ~4;  // the landscape belongs to the old site
}
