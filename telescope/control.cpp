/*
 * Turns what a telescope driver can do, given as a bit mask, into the control panel's layout, and
 * button presses and releases into driver commands. The functions pressaction and releaseaction
 * only build a Tmoveaction; runmoveaction sends it. Press and release must get the same flip
 * settings, or the stop goes to another direction than the start. The preference pointers refer to
 * storage kept here until they are replaced.
 */
#include "telescope/control.h"

#include "core/base/timescales.h"

Ttelescopeoptions telescopeoptions;

namespace {

// The preference values used until the shell points the record at its own.
struct Townpreferences {
  std::uint8_t closeinfo = 0;
  std::int32_t defaultcom = 0;
  std::string lasttelescope, lasteyepiece, lastsensor;
  double lasttelescopefocal = 1000.0;
  double lastsensorfldx = 10.0;
  double lastsensorfldy = 50.0;
  double lasteyefl = 10.0;
  double lasteyefld = 50.0;
  std::int32_t lastfieldfocustype = 0;
  std::int32_t lastfieldrelative = 0;
};
// Must stand before telescopepreferences: its initialiser below writes to these strings, and
// objects in one source file are built in order of definition.
Townpreferences own;

Ttelescopepreferences ownpreferences() {
  own = Townpreferences{};
  // Matched by position; several neighbours share a type, so a swapped pair would still compile.
  return {&own.closeinfo,        &own.defaultcom,     &own.lasttelescope,      &own.lasteyepiece,
          &own.lastsensor,       &own.lasttelescopefocal, &own.lastsensorfldx, &own.lastsensorfldy,
          &own.lasteyefl,        &own.lasteyefld,     &own.lastfieldfocustype, &own.lastfieldrelative};
}

}  // namespace

Ttelescopepreferences telescopepreferences = ownpreferences();

void resettelescopepreferences() { telescopepreferences = ownpreferences(); }

Tpanelshape panelshape(int mask) {
  Tpanelshape s;
  const bool rates = (mask & telescopecap_ratemoves) != 0;
  const bool steps = (mask & telescopecap_moveby) != 0;
  s.directions = rates || steps;
  s.rateradio = rates;
  s.stepradio = steps;
  s.startinsteps = steps && !rates;
  s.position = (mask & (telescopecap_position | telescopecap_sync | telescopecap_goto)) != 0;
  if (s.position) s.buttons.push_back(panel_lookattelescope);
  // The panel's order of the command buttons, each with the bit that keeps it.
  static const int order[][2] = {
      {panel_stop, telescopecap_abort},         {panel_gotocentre, telescopecap_goto},
      {panel_sync, telescopecap_sync},          {panel_align, telescopecap_alignment},
      {panel_settime, telescopecap_setdatetime}, {panel_gettime, telescopecap_getdatetime},
      {panel_setsite, telescopecap_setsite},    {panel_getsite, telescopecap_getsite},
  };
  for (const auto& [id, bit] : order)
    if (mask & bit) s.buttons.push_back(id);
  return s;
}

double stepangle(int step) {
  switch (step) {
    case 0: return 7.27220521664304e-5;     // 15"
    case 1: return 2.908882086657216e-4;    // 60"
    case 2: return 1.4544410433286077e-3;   // 5'
    default: return 0;
  }
}

// Position i here must be case i of stepangle, which gives the angle in radians: 15" is 15 / 3600
// * pi / 180 = 7.27e-5.
std::vector<const char*> steptexts() { return {"15\"", "60\"", "5'"}; }

namespace {

Tdirection flipped(Tdirection d, bool flipns, bool flipew) {
  switch (d) {
    case Tdirection::north: return flipns ? Tdirection::south : d;
    case Tdirection::south: return flipns ? Tdirection::north : d;
    case Tdirection::east: return flipew ? Tdirection::west : d;
    case Tdirection::west: return flipew ? Tdirection::east : d;
  }
  return d;
}

}  // namespace

Tmoveaction pressaction(Tdirection d, int selection, int mask, bool flipns, bool flipew) {
  Tmoveaction a;
  const Tdirection moved = flipped(d, flipns, flipew);
  // Selections below stepselection are rates, those from it on are steps: stepselection + 1 is the
  // 60" step, so pressing south with flipns set moves north with ddec = +2.9089e-4.
  if (selection >= stepselection) {
    if (!(mask & telescopecap_moveby)) return a;
    const double x = stepangle(selection - stepselection);
    a.kind = Tmoveaction::moveby;
    a.direction = moved;
    switch (moved) {
      case Tdirection::north: a.ddec = x; break;
      case Tdirection::south: a.ddec = -x; break;
      case Tdirection::east: a.dra = x; break;
      case Tdirection::west: a.dra = -x; break;
    }
    return a;
  }
  if (!(mask & telescopecap_ratemoves)) return a;
  a.kind = Tmoveaction::start;
  a.direction = moved;
  a.rate = selection;
  return a;
}

// The selection is not known here, so with ratemoves in the mask a release after a step yields a
// stop too.
Tmoveaction releaseaction(Tdirection d, int mask, bool flipns, bool flipew) {
  Tmoveaction a;
  if (!(mask & telescopecap_ratemoves)) return a;
  a.kind = Tmoveaction::stop;
  a.direction = flipped(d, flipns, flipew);
  return a;
}

bool runmoveaction(TTelescope& driver, const Tmoveaction& a) {
  switch (a.kind) {
    case Tmoveaction::moveby: return driver.MoveBy(a.dra, a.ddec);
    case Tmoveaction::start:
      switch (a.direction) {
        case Tdirection::north: return driver.StartMoveNorth(a.rate);
        case Tdirection::south: return driver.StartMoveSouth(a.rate);
        case Tdirection::east: return driver.StartMoveEast(a.rate);
        case Tdirection::west: return driver.StartMoveWest(a.rate);
      }
      return false;
    case Tmoveaction::stop:
      switch (a.direction) {
        case Tdirection::north: return driver.StopMoveNorth();
        case Tdirection::south: return driver.StopMoveSouth();
        case Tdirection::east: return driver.StopMoveEast();
        case Tdirection::west: return driver.StopMoveWest();
      }
      return false;
    // False here means nothing was sent, and reads the same as a driver call that returned false.
    case Tmoveaction::none: return false;
  }
  return false;
}

double uttott(double jdut) {
  // TT = UT + Delta T, with Delta T taken where tttout takes it: three fixed-point steps.
  double jdtt = jdut;
  // Each step adds what the current guess still misses. With a constant Delta T of 0.0008 days the
  // first step would land on jdut + 0.0008 and the next two would add nothing; they follow its
  // slow change with time.
  for (int i = 0; i < 3; ++i) jdtt += jdut - tttout(jdtt);
  return jdtt;
}
