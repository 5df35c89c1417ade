#include "telescope/simulator.h"

#include <chrono>
#include <cmath>
#include <ctime>

using namespace com;

Tsimulatorstate simulatorstate;

void resetsimulatorstate() {
  const int alive = simulatorstate.objectsalive;
  simulatorstate = Tsimulatorstate{};
  simulatorstate.objectsalive = alive;
}

namespace {

constexpr HRESULT invalidvalue = hr(0x80040405);
constexpr HRESULT notconnected = hr(0x80040407);
constexpr HRESULT notimplemented = hr(0x80040400);

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Folds a motion in progress into the stored position (so that a new rate starts from here).
void foldmotion() {
  Tsimulatorstate& s = simulatorstate;
  const double now = seconds();
  const double dt = now - s.movestart;
  if (s.axisrate[0] != 0 || s.axisrate[1] != 0) {
    s.ra = std::fmod(s.ra + s.axisrate[0] * dt / 15, 24.0);
    if (s.ra < 0) s.ra += 24;
    s.dec = std::fmin(90.0, std::fmax(-90.0, s.dec + s.axisrate[1] * dt));
  }
  s.movestart = now;
}

void stopmotion() {
  foldmotion();
  simulatorstate.axisrate[0] = simulatorstate.axisrate[1] = 0;
}

double utcnow() {
  // Days since 1899-12-30: the Unix epoch is OLE date 25569.
  return static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
}

bool number(const VARIANT* v, double* out) {
  VARIANT r;
  VariantInit(&r);
  if (FAILED(VariantChangeType(&r, v, 0, VT_R8))) return false;
  *out = r.dblVal;
  return std::isfinite(*out);
}

void setdouble(VARIANT* result, double value) {
  if (result == nullptr) return;
  result->vt = VT_R8;
  result->dblVal = value;
}

void setbool(VARIANT* result, bool value) {
  if (result == nullptr) return;
  result->vt = VT_BOOL;
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

// The simulated objects count themselves in the state.
class Tcounted : public Tdispatchobject {
 protected:
  explicit Tcounted(std::vector<std::u16string> members) : Tdispatchobject(std::move(members)) {
    ++simulatorstate.objectsalive;
  }
  ~Tcounted() override { --simulatorstate.objectsalive; }
};

class Tsimulatedrate : public Tcounted {
 public:
  Tsimulatedrate(double minimum, double maximum) : Tcounted({u"Minimum", u"Maximum"}), min_(minimum), max_(maximum) {}

 protected:
  HRESULT member(int index, std::uint16_t flags, const std::vector<const VARIANT*>& args, VARIANT* result,
                 EXCEPINFO*) override {
    if ((flags & DISPATCH_PROPERTYGET) == 0) return DISP_E_MEMBERNOTFOUND;
    if (!args.empty()) return DISP_E_BADPARAMCOUNT;
    setdouble(result, index == 0 ? min_ : max_);
    return S_OK;
  }

 private:
  double min_, max_;
};

class Tsimulatedrates : public Tcounted {
 public:
  explicit Tsimulatedrates(std::vector<std::pair<double, double>> rates)
      : Tcounted({u"Count", u"Item"}), rates_(std::move(rates)) {}

 protected:
  HRESULT member(int index, std::uint16_t flags, const std::vector<const VARIANT*>& args, VARIANT* result,
                 EXCEPINFO* excepinfo) override {
    if ((flags & DISPATCH_PROPERTYGET) == 0) return DISP_E_MEMBERNOTFOUND;
    if (index == 0) {
      if (!args.empty()) return DISP_E_BADPARAMCOUNT;
      if (result) {
        result->vt = VT_I4;
        result->lVal = static_cast<std::int32_t>(rates_.size());
      }
      return S_OK;
    }
    double i = 0;
    if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
    if (!number(args[0], &i)) return DISP_E_TYPEMISMATCH;
    if (i < 1 || i > static_cast<double>(rates_.size()))
      return servererror(excepinfo, invalidvalue, 0, simulatorstate.errorsource, u"Indice fuori dall'intervallo");
    const auto& r = rates_[static_cast<std::size_t>(i) - 1];
    if (result) {
      result->vt = VT_DISPATCH;
      result->pdispVal = new Tsimulatedrate(r.first, r.second);
    }
    return S_OK;
  }

 private:
  std::vector<std::pair<double, double>> rates_;
};

// Members of the telescope object, by index.
enum Tmember {
  mConnected, mInterfaceVersion, mCanSlew, mCanSlewAsync, mCanSync, mRightAscension, mDeclination,
  mSiteLatitude, mSiteLongitude, mSiteElevation, mUTCDate, mSlewToCoordinates, mSlewToCoordinatesAsync,
  mSyncToCoordinates, mAbortSlew, mMoveAxis, mCanMoveAxis, mAxisRates, mSlewing, mName,
};
const std::vector<std::u16string> members = {
    u"Connected", u"InterfaceVersion", u"CanSlew", u"CanSlewAsync", u"CanSync", u"RightAscension", u"Declination",
    u"SiteLatitude", u"SiteLongitude", u"SiteElevation", u"UTCDate", u"SlewToCoordinates", u"SlewToCoordinatesAsync",
    u"SyncToCoordinates", u"AbortSlew", u"MoveAxis", u"CanMoveAxis", u"AxisRates", u"Slewing", u"Name",
};

bool ismethod(int m) { return m >= mSlewToCoordinates && m <= mAxisRates; }
bool iswritable(int m) { return m == mConnected || (m >= mSiteLatitude && m <= mUTCDate); }

Tsimulatorfault faultof(const std::u16string& name) {
  const auto it = simulatorstate.faults.find(name);
  return it == simulatorstate.faults.end() ? Tsimulatorfault::none : it->second;
}

class Tsimulatedtelescope : public Tcounted {
 public:
  Tsimulatedtelescope() : Tcounted(members) {}

  HRESULT GetIDsOfNames(const char16_t* const* names, std::uint32_t count, LCID lcid, DISPID* ids) override {
    if (names != nullptr && count > 0 && names[0] != nullptr) {
      for (const auto& [name, fault] : simulatorstate.faults)
        if (fault == Tsimulatorfault::unknownname && sameidentifier(name, names[0])) {
          if (ids) ids[0] = DISPID_UNKNOWN;
          return DISP_E_UNKNOWNNAME;
        }
    }
    return Tdispatchobject::GetIDsOfNames(names, count, lcid, ids);
  }

 protected:
  HRESULT member(int m, std::uint16_t flags, const std::vector<const VARIANT*>& args, VARIANT* result,
                 EXCEPINFO* excepinfo) override {
    Tsimulatorstate& s = simulatorstate;
    const std::u16string& name = members[static_cast<std::size_t>(m)];
    log(name, flags, args);

    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    if (ismethod(m) ? (flags & DISPATCH_METHOD) == 0 : put ? !iswritable(m) : (flags & DISPATCH_PROPERTYGET) == 0)
      return DISP_E_MEMBERNOTFOUND;

    switch (faultof(name)) {
      case Tsimulatorfault::servererror:
        return servererror(excepinfo, s.errorcode, s.errorwcode, s.errorsource, s.errordescription);
      case Tsimulatorfault::notimplemented:
        return servererror(excepinfo, notimplemented, 0, s.errorsource, name + u" non disponibile");
      case Tsimulatorfault::typemismatch:
        return DISP_E_TYPEMISMATCH;
      case Tsimulatorfault::notanumber:
        if (!put && result != nullptr) {
          result->bstrVal = SysAllocString(u"n/a");
          result->vt = VT_BSTR;
          return S_OK;
        }
        break;
      default:
        break;
    }
    if (s.requireconnection && !s.connected && m != mConnected && m != mInterfaceVersion && m != mName)
      return servererror(excepinfo, notconnected, 0, s.errorsource, u"Telescopio non connesso");

    const std::size_t wanted = put ? 1
                               : (m == mSlewToCoordinates || m == mSlewToCoordinatesAsync || m == mSyncToCoordinates ||
                                  m == mMoveAxis)
                                   ? 2
                               : (m == mCanMoveAxis || m == mAxisRates) ? 1
                                                                         : 0;
    if (args.size() != wanted) return DISP_E_BADPARAMCOUNT;
    double a = 0;
    double b = 0;
    if (wanted >= 1 && !number(args[0], &a)) return DISP_E_TYPEMISMATCH;
    if (wanted == 2 && !number(args[1], &b)) return DISP_E_TYPEMISMATCH;
    auto invalid = [&] { return servererror(excepinfo, invalidvalue, 0, s.errorsource, u"Valore non valido"); };

    switch (m) {
      case mConnected:
        if (put) s.connected = a != 0;
        else setbool(result, s.connected);
        return S_OK;
      case mInterfaceVersion:
        if (result) {
          result->vt = VT_I2;
          result->iVal = static_cast<std::int16_t>(s.interfaceversion);
        }
        return S_OK;
      case mCanSlew: setbool(result, s.canslew); return S_OK;
      case mCanSlewAsync: setbool(result, s.canslewasync); return S_OK;
      case mCanSync: setbool(result, s.cansync); return S_OK;
      case mSlewing: setbool(result, false); return S_OK;
      case mName:
        if (result) {
          result->bstrVal = SysAllocString(u"Telescopio simulato");
          result->vt = VT_BSTR;
        }
        return S_OK;
      case mRightAscension:
        foldmotion();
        setdouble(result, s.ra);
        return S_OK;
      case mDeclination:
        foldmotion();
        setdouble(result, s.dec);
        return S_OK;
      case mSiteLatitude:
        if (!put) setdouble(result, s.latitude);
        else if (a < -90 || a > 90) return invalid();
        else s.latitude = a;
        return S_OK;
      case mSiteLongitude:
        if (!put) setdouble(result, s.longitude);
        else if (a < -180 || a > 180) return invalid();
        else s.longitude = a;
        return S_OK;
      case mSiteElevation:
        if (!put) setdouble(result, s.elevation);
        else if (a < -300 || a > 10000) return invalid();
        else s.elevation = a;
        return S_OK;
      case mUTCDate:
        if (!put) {
          if (result) {
            result->vt = VT_DATE;
            result->date = s.utcdate != 0 ? s.utcdate : utcnow();
          }
        } else {
          s.utcdate = a;
        }
        return S_OK;
      case mSlewToCoordinates:
      case mSlewToCoordinatesAsync:
      case mSyncToCoordinates:
        if ((m == mSyncToCoordinates ? !s.cansync : m == mSlewToCoordinates ? !s.canslew : !s.canslewasync))
          return servererror(excepinfo, notimplemented, 0, s.errorsource, name + u" non disponibile");
        if (a < 0 || a >= 24 || b < -90 || b > 90) return invalid();
        stopmotion();
        s.ra = a;
        s.dec = b;
        return S_OK;
      case mAbortSlew:
        stopmotion();
        return S_OK;
      case mCanMoveAxis:
        if (a != 0 && a != 1) return invalid();
        setbool(result, s.canmoveaxis[static_cast<int>(a)]);
        return S_OK;
      case mAxisRates:
        if (a != 0 && a != 1) return invalid();
        if (result) {
          result->vt = VT_DISPATCH;
          result->pdispVal = new Tsimulatedrates(s.axisrates[static_cast<int>(a)]);
        }
        return S_OK;
      case mMoveAxis: {
        if (a != 0 && a != 1) return invalid();
        const int axis = static_cast<int>(a);
        if (!s.canmoveaxis[axis]) return servererror(excepinfo, notimplemented, 0, s.errorsource, u"Asse fisso");
        bool allowed = b == 0;
        for (const auto& [lo, hi] : s.axisrates[axis])
          if (std::fabs(b) >= lo && std::fabs(b) <= hi) allowed = true;
        if (!allowed) return invalid();
        foldmotion();
        s.axisrate[axis] = b;
        return S_OK;
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  static void log(const std::u16string& name, std::uint16_t flags, const std::vector<const VARIANT*>& args) {
    Tsimulatorcall call;
    call.member = name;
    call.flags = flags;
    for (const VARIANT* v : args) {
      Tsimulatorargument a;
      a.vt = v->vt;
      if (v->vt == VT_BSTR) {
        if (v->bstrVal) a.text = v->bstrVal;
      } else {
        number(v, &a.number);
      }
      call.args.push_back(std::move(a));
    }
    simulatorstate.calls.push_back(std::move(call));
  }
};

}  // namespace

void registersimulator() {
  registerclass({simulatorprogid, "{9E3D2B71-6C84-4F0A-B5E2-1D7A8C3F6B02}", "Telescope", "Telescopio simulato",
                 [] { return static_cast<IDispatch*>(new Tsimulatedtelescope()); }});
}
