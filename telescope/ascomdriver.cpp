#include "telescope/ascomdriver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/base/uistrings.h"
#include "platform/platform.h"
#include "telescope/chooser.h"
#include "telescope/simulator.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double twopi = 2 * pi;
constexpr double olejdoffset = 2415018.5;  // Julian date of the OLE date 0 (1899-12-30 00:00)

// Rates of the list: rateunit is 15"/s in degrees per second; candidates in that unit, slowest first.
constexpr double rateunit = 1.0 / 240;
constexpr int ratemultiples[] = {2, 4, 8, 16, 30, 60, 120, 180, 240, 300, 400, 500, 600, 800, 1000, 1200, 1500, 1800, 2100, 2400};
constexpr double rateseparation = 0.05;   // a rate joins the list only when more than 5 % above the previous
constexpr double maximumprobe = 1000000;  // degrees per second: its nearest admissible rate is the largest
constexpr int maximumranges = 1000;       // rate ranges read per axis at most (a "Count" is outside data)

// UI texts of the operations.
const char* texterror() { return uistring(ui::ascomerror); }
const char* textgoto() { return uistring(ui::ascomgotofailed); }
const char* textsync() { return uistring(ui::ascomsyncfailed); }
const char* textchooser() { return uistring(ui::ascomnochooser); }  // the chooser cannot be created

Tascomerrorlogfactory& errorlogfactory() {
  static Tascomerrorlogfactory factory;
  return factory;
}

enum class Toutcome { ok, servererror, othererror };

// Runs one step of automation calls: a server error is reported with the operation text; any other failure
// of the layer (or of memory) is only told by the outcome.
template <typename F>
Toutcome guarded(TASCOMDriver& driver, const char* operation, F&& step) {
  try {
    step();
    return Toutcome::ok;
  } catch (const TASCOMObject::COMException& e) {
    driver.ReportError(operation, e);
    return Toutcome::servererror;
  } catch (const TASCOMObject::Exception&) {
  } catch (const TVariant::Exception&) {
  } catch (const TCOMSystem::Exception&) {
  } catch (const std::bad_alloc&) {
  }
  return Toutcome::othererror;
}

// A step whose failures of any kind only clear its flag (the probes of Open).
template <typename F>
bool quietly(F&& step) {
  try {
    step();
    return true;
  } catch (const TASCOMObject::Exception&) {
  } catch (const TVariant::Exception&) {
  } catch (const TCOMSystem::Exception&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}

wide_string w(const char16_t* text) { return wide_string(text); }

std::string ratelabel(double rate) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer - 1, rate / rateunit, std::chars_format::fixed, 2);
  if (r.ec != std::errc()) return "?";
  return std::string(buffer, r.ptr) + "x";
}

}  // namespace

// ---- Error log -----------------------------------------------------------------------------------------------------

bool TASCOMErrorLog::AppendMessage(const std::string& a, const std::string& b) {
  std::string line = a + ": " + b;
  if (line == lastline_) return false;
  lastline_ = line;
  lines_.push_back(line);
  show(line);
  return true;
}

void TASCOMErrorLog::show(const std::string& line) {
  std::fprintf(stderr, "ASCOM: %s\n", platform::cp1252toutf8(line).c_str());
}

void setascomerrorlogfactory(Tascomerrorlogfactory factory) { errorlogfactory() = std::move(factory); }

bool ascomerrorlogfactoryinstalled() { return static_cast<bool>(errorlogfactory()); }

void TASCOMDriver::ReportError(const std::string& operation, const TASCOMObject::Exception& error) {
  try {
    if (!errorwindow) {
      const Tascomerrorlogfactory& factory = errorlogfactory();
      errorwindow = factory ? factory() : nullptr;
      if (!errorwindow) errorwindow = std::make_unique<TASCOMErrorLog>();
    }
    if (const auto* server = dynamic_cast<const TASCOMObject::COMException*>(&error)) {
      const std::string description = narrowstring(server->description);
      const std::string source = narrowstring(server->source);
      errorwindow->AppendMessage(source, description);
      return;
    }
  } catch (...) {
    // Fall through to the line of the operation.
  }
  try {
    if (!errorwindow) errorwindow = std::make_unique<TASCOMErrorLog>();
    errorwindow->AppendMessage(texterror(), operation);
  } catch (...) {
    // Nothing more can be shown; the operation goes on.
  }
}

// ---- Connection ---------------------------------------------------------------------------------------------------

TASCOMDriver::~TASCOMDriver() {
  driverobject.reset();
  errorwindow.reset();
}

bool TASCOMDriver::UsesSerialPort() { return false; }

int TASCOMDriver::Open(const char*) {
  registerbuiltinautomationclasses();
  driverobject.reset();
  speeds.clear();
  cansync = cangoto = canslewasync = canmoveaxis = canposition = cansite = canelevation = candate = false;

  // 1-2. The stored ProgID, then the user's choice starting from it.
  wide_string progid(regreadstring(HKEY_LOCAL_MACHINE, ascomdriverkey, ascomdrivervalue));
  try {
    TASCOMObject chooser(w(u"DriverHelper.Chooser"));
    progid = wide_string(chooser.Call(w(u"Choose"), TVariant(progid)));
  } catch (const TASCOMObject::COMException& e) {
    ReportError(textchooser(), e);
    return 2;
  } catch (const TASCOMObject::Exception&) {
    // No usable chooser: go on with the stored ProgID.
  } catch (const TVariant::Exception&) {
  } catch (const TCOMSystem::Exception&) {
  } catch (const std::bad_alloc&) {
  }
  // 3. Nothing chosen.
  if (progid == wide_string()) return 2;
  // 4. Remember the choice.
  regwritestring(HKEY_LOCAL_MACHINE, ascomdriverkey, ascomdrivervalue, narrowstring(progid));

  // 5. The driver object.
  if (!quietly([&] { driverobject = std::make_unique<TASCOMObject>(progid); })) {
    driverobject.reset();
    return 0;
  }
  // 6. Interface version (1 when unreadable).
  int version = 1;
  if (!quietly([&] { version = static_cast<int>(driverobject->Get(w(u"InterfaceVersion"))); })) version = 1;
  // 7. Connect.
  if (!quietly([&] { driverobject->Put(w(u"Connected"), TVariant(true)); })) {
    driverobject.reset();
    return 0;
  }
  // 8. The capability probes, each on its own.
  TASCOMObject& d = *driverobject;
  quietly([&] { cangoto = static_cast<bool>(d.Get(w(u"CanSlew"))); });
  quietly([&] { canslewasync = static_cast<bool>(d.Get(w(u"CanSlewAsync"))); });
  quietly([&] { cansync = static_cast<bool>(d.Get(w(u"CanSync"))); });
  canposition = quietly([&] {
    d.Get(w(u"RightAscension"));
    d.Get(w(u"Declination"));
  });
  cansite = quietly([&] {
    d.Get(w(u"SiteLatitude"));
    d.Get(w(u"SiteLongitude"));
  });
  canelevation = quietly([&] { d.Get(w(u"SiteElevation")); });
  candate = quietly([&] { d.Get(w(u"UTCDate")); });

  // 9-10. Rate moves need interface 2 and an axis that can move.
  canmoveaxis = false;
  if (version < 2) return 1;
  quietly([&] {
    const bool axis0 = static_cast<bool>(d.Call(w(u"CanMoveAxis"), TVariant(0)));
    const bool axis1 = static_cast<bool>(d.Call(w(u"CanMoveAxis"), TVariant(1)));
    canmoveaxis = axis0 || axis1;
  });
  if (!canmoveaxis) return 1;
  // 11. The rate list.
  if (!quietly([&] { BuildRates(); })) {
    canmoveaxis = false;
    speeds.clear();
  }
  return 1;
}

void TASCOMDriver::BuildRates() {
  // Both collections first, axis 0 then axis 1.
  std::unique_ptr<TASCOMObject> collections[2];
  for (int axis = 0; axis < 2; ++axis)
    collections[axis] = std::make_unique<TASCOMObject>(driverobject->Call(w(u"AxisRates"), TVariant(axis)));

  Tsegment_set sets[2];
  for (int axis = 0; axis < 2; ++axis) {
    const int count = std::min(static_cast<int>(collections[axis]->Get(w(u"Count"))), maximumranges);
    for (int i = 1; i <= count; ++i) {
      TASCOMObject item(collections[axis]->Get(w(u"Item"), TVariant(i)));
      const double lo = static_cast<double>(item.Get(w(u"Minimum")));
      const double hi = static_cast<double>(item.Get(w(u"Maximum")));
      if (std::isfinite(lo) && std::isfinite(hi)) sets[axis].add(lo, hi);
    }
    collections[axis].reset();
  }

  const Tsegment_set both = Tsegment_set::intersect(sets[0], sets[1]);
  if (sets[0].empty() && sets[1].empty()) {
    canmoveaxis = false;
    return;
  }
  double previous = 0;
  for (const int m : ratemultiples) {
    const double v = both.nearest(m * rateunit);
    if (v == 0 || (v - previous) / v <= rateseparation) continue;
    speeds.push_back({v, v, ratelabel(v)});
    previous = v;
  }
  const double m0 = sets[0].nearest(maximumprobe);
  const double m1 = sets[1].nearest(maximumprobe);
  if (!(m0 == m1 && m1 == previous) && (m0 > 0 || m1 > 0)) speeds.push_back({m0, m1, "Maximum"});
  if (speeds.empty()) canmoveaxis = false;
}

int TASCOMDriver::GetCapabilities() {
  int mask = telescopecap_reported | telescopecap_close;
  if (canposition) mask |= telescopecap_position;
  if (cansync) mask |= telescopecap_sync;
  if (cangoto) mask |= telescopecap_goto;
  if (candate) mask |= telescopecap_getdatetime | telescopecap_setdatetime;
  if (cansite) mask |= telescopecap_getsite | telescopecap_setsite;
  if (canmoveaxis || cangoto) mask |= telescopecap_abort;
  if (canmoveaxis) mask |= telescopecap_ratemoves;
  if (cangoto && canposition) mask |= telescopecap_moveby;
  return mask;
}

bool TASCOMDriver::Close() {
  driverobject.reset();
  return true;
}

// ---- Operations ------------------------------------------------------------------------------------------------------

bool TASCOMDriver::GetPosition(double* ra, double* dec) {
  positionread_ = false;
  if (!driverobject) return false;
  double hours = 0;
  double degrees = 0;
  const Toutcome outcome = guarded(*this, texterror(), [&] {
    hours = static_cast<double>(driverobject->Get(w(u"RightAscension")));
    degrees = static_cast<double>(driverobject->Get(w(u"Declination")));
  });
  // A server error has been reported in the error window; the link stands (a passing error of the driver must
  // not end the connection), and nothing is written: the caller keeps the position it had.
  if (outcome == Toutcome::servererror) return true;
  if (outcome != Toutcome::ok) return false;
  if (ra) *ra = hours * pi / 12;
  if (dec) *dec = degrees * pi / 180;
  positionread_ = true;
  return true;
}

bool TASCOMDriver::Sync(double ra, double dec) {
  if (!cansync || !driverobject) return false;
  const Toutcome outcome = guarded(*this, textsync(), [&] {
    driverobject->Call(w(u"SyncToCoordinates"), TVariant(ra * 12 / pi), TVariant(dec * 180 / pi));
  });
  return outcome != Toutcome::othererror;
}

bool TASCOMDriver::GoTo(double ra, double dec) {
  if (!cangoto || !driverobject) return false;
  const Toutcome outcome = guarded(*this, textgoto(), [&] {
    driverobject->Call(canslewasync ? w(u"SlewToCoordinatesAsync") : w(u"SlewToCoordinates"), TVariant(ra * 12 / pi),
                       TVariant(dec * 180 / pi));
  });
  return outcome != Toutcome::othererror;
}

bool TASCOMDriver::MoveBy(double dra, double ddec) {
  if (!cangoto || !canposition) return false;
  double ra = 0;
  double dec = 0;
  // Never a slew from a position that was not read (a server error answers true without values).
  if (!GetPosition(&ra, &dec) || !positionread_) return false;
  ra += dra / (std::cos(dec) + 0.05);
  dec += ddec;
  if (!std::isfinite(ra) || !std::isfinite(dec)) return false;
  ra -= twopi * std::floor(ra / twopi);
  if (ra >= twopi) ra -= twopi;
  dec = std::fmin(std::fmax(dec, -pi / 2), pi / 2);
  return GoTo(ra, dec);
}

bool TASCOMDriver::MoveAxis(int axis, double rate, bool stop) {
  if (!canmoveaxis) return true;
  if (!driverobject) return false;
  guarded(*this, texterror(), [&] {
    if (stop)
      driverobject->Call(w(u"MoveAxis"), TVariant(axis), TVariant(0.0f));
    else
      driverobject->Call(w(u"MoveAxis"), TVariant(axis), TVariant(rate));
  });
  return true;
}

bool TASCOMDriver::StartMove(int axis, int rate, double sign) {
  if (!canmoveaxis) return true;
  // A rate index comes from GetRateNames; one that names no rate moves nothing.
  if (rate < 0 || static_cast<std::size_t>(rate) >= speeds.size()) return false;
  const speed_id& s = speeds[static_cast<std::size_t>(rate)];
  return MoveAxis(axis, sign * (axis == 0 ? s.rate0 : s.rate1), false);
}

bool TASCOMDriver::StartMoveNorth(int rate) { return StartMove(1, rate, 1); }
bool TASCOMDriver::StartMoveSouth(int rate) { return StartMove(1, rate, -1); }
bool TASCOMDriver::StartMoveEast(int rate) { return StartMove(0, rate, 1); }
bool TASCOMDriver::StartMoveWest(int rate) { return StartMove(0, rate, -1); }
bool TASCOMDriver::StopMoveNorth() { return MoveAxis(1, 0, true); }
bool TASCOMDriver::StopMoveSouth() { return MoveAxis(1, 0, true); }
bool TASCOMDriver::StopMoveEast() { return MoveAxis(0, 0, true); }
bool TASCOMDriver::StopMoveWest() { return MoveAxis(0, 0, true); }

std::vector<std::string> TASCOMDriver::GetRateNames() {
  std::vector<std::string> names;
  names.reserve(speeds.size());
  for (const speed_id& s : speeds) names.push_back(s.label);
  return names;
}

bool TASCOMDriver::Abort() {
  if (!driverobject) return false;
  return guarded(*this, texterror(), [&] { driverobject->Call(w(u"AbortSlew")); }) == Toutcome::ok;
}

// Date, time and site: every failure is reported (a server error with its texts) and answered with false.

bool TASCOMDriver::GetDateTime(double* jd) {
  if (!driverobject) return false;
  double ole = 0;
  auto step = [&] { ole = static_cast<double>(driverobject->Get(w(u"UTCDate"))); };
  const Toutcome outcome = guarded(*this, texterror(), step);
  if (outcome == Toutcome::othererror) ReportError(texterror(), TASCOMObject::Exception());
  if (outcome != Toutcome::ok) return false;
  if (jd) *jd = ole + olejdoffset;
  return true;
}

bool TASCOMDriver::SetDateTime(double jd) {
  if (!driverobject) return false;
  const Toutcome outcome =
      guarded(*this, texterror(), [&] { driverobject->Put(w(u"UTCDate"), TVariant(jd - olejdoffset)); });
  if (outcome == Toutcome::othererror) ReportError(texterror(), TASCOMObject::Exception());
  return outcome == Toutcome::ok;
}

bool TASCOMDriver::GetSite(double* latitude, double* longitude, double* elevation) {
  if (!driverobject) return false;
  double height = 0;
  double lat = 0;
  double lon = 0;
  const Toutcome outcome = guarded(*this, texterror(), [&] {
    if (canelevation) height = static_cast<double>(driverobject->Get(w(u"SiteElevation")));
    lat = static_cast<double>(driverobject->Get(w(u"SiteLatitude"))) * pi / 180;
    lon = -static_cast<double>(driverobject->Get(w(u"SiteLongitude"))) * pi / 180;  // east positive there
  });
  if (outcome == Toutcome::othererror) ReportError(texterror(), TASCOMObject::Exception());
  if (outcome != Toutcome::ok) return false;
  if (latitude) *latitude = lat;
  if (longitude) *longitude = lon;
  if (elevation) *elevation = height;
  return true;
}

bool TASCOMDriver::SetSite(double latitude, double longitude, double elevation) {
  if (!driverobject) return false;
  const Toutcome outcome = guarded(*this, texterror(), [&] {
    driverobject->Put(w(u"SiteLatitude"), TVariant(latitude * 180 / pi));
    // Into [-pi, pi): a longitude of exactly pi (west) is written as 180 degrees east.
    double lon = longitude;
    if (std::isfinite(lon)) lon -= twopi * std::floor((lon + pi) / twopi);
    driverobject->Put(w(u"SiteLongitude"), TVariant(-lon * 180 / pi));
    if (canelevation) driverobject->Put(w(u"SiteElevation"), TVariant(elevation));
  });
  if (outcome == Toutcome::othererror) ReportError(texterror(), TASCOMObject::Exception());
  return outcome == Toutcome::ok;
}
