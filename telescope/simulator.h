// A simulated telescope driver in the automation layer ("Quilmar.Simulator.Telescope"), with the members
// of the ASCOM telescope interface that the program's driver uses. It lets a user try the telescope
// controls without a mount, and the tests script capabilities, rates and failures through its state.
//
// Units on its side, as the interface has them: right ascension hours, declination and site degrees (site
// longitude east positive), elevation metres, "UTCDate" an OLE date, axis rates degrees per second. Slews
// and syncs take effect at once; a moving axis turns the position at its rate over time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "telescope/com.h"

// What a member does instead of answering.
enum class Tsimulatorfault {
  none,
  servererror,     // DISP_E_EXCEPTION with source and description (and errorcode as scode)
  notimplemented,  // DISP_E_EXCEPTION with scode 0x80040400
  unknownname,     // the member does not exist (GetIDsOfNames fails)
  typemismatch,    // Invoke answers DISP_E_TYPEMISMATCH
  notanumber,      // a read or a method answers the text "n/a" instead of its value
};

// One argument as the simulator received it.
struct Tsimulatorargument {
  com::VARTYPE vt = com::VT_EMPTY;
  double number = 0;  // numeric value (BOOL -1/0)
  std::u16string text;
};

struct Tsimulatorcall {
  std::u16string member;
  std::uint16_t flags = 0;
  std::vector<Tsimulatorargument> args;
};

struct Tsimulatorstate {
  int interfaceversion = 3;
  bool connected = false;
  bool canslew = true;
  bool canslewasync = true;
  bool cansync = true;
  bool canmoveaxis[2] = {true, true};
  std::vector<std::pair<double, double>> axisrates[2] = {{{0.0, 4.0}}, {{0.0, 4.0}}};  // degrees per second
  bool requireconnection = true;  // members other than Connected/InterfaceVersion fail while disconnected

  double ra = 0;          // hours
  double dec = 0;         // degrees
  double latitude = 45.47;
  double longitude = 9.19;  // east positive
  double elevation = 120;
  double utcdate = 0;     // OLE date; 0 follows the computer's clock
  double axisrate[2] = {0, 0};  // degrees per second while an axis moves
  double movestart = 0;   // seconds (steady clock) when the present motion started

  std::map<std::u16string, Tsimulatorfault> faults;  // by member name (exact spelling)
  std::u16string errorsource = u"Quilmar.Simulator.Telescope";
  std::u16string errordescription = u"Simulated failure";
  std::int32_t errorcode = static_cast<std::int32_t>(0x80040401);
  std::uint16_t errorwcode = 0;

  std::vector<Tsimulatorcall> calls;  // every Invoke on the telescope object, in order
  int objectsalive = 0;               // telescope, collection and rate objects not yet released
};
extern Tsimulatorstate simulatorstate;
void resetsimulatorstate();  // back to the defaults (objects alive are kept counted)

inline constexpr const char16_t* simulatorprogid = u"Quilmar.Simulator.Telescope";

// Registers the class (also done by registerbuiltinautomationclasses).
void registersimulator();
