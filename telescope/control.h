// The rules of the telescope control panel that do not depend on the window: its options, how it shapes
// itself to a driver's capability mask, what a direction button does in each mode, and the conversion of
// the chart's clock (TT) to the mount's universal time and back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "telescope/telescope.h"

// ---- Options ------------------------------------------------------------------------------------------------
// Set by the advanced configuration; kept for the run.
struct Ttelescopeoptions {
  int settimeonconnect = 1;  // the chart clock follows the computer's clock once a telescope connects
  int keepcentred = 0;       // the view follows the telescope on every poll ("keepviewontelescope")
  int closeaftersync = 0;    // an object's information window closes after "Sincronizza telescopio"
  void reset() { *this = Ttelescopeoptions{}; }
};
extern Ttelescopeoptions telescopeoptions;

// The telescope preferences of the program's preference record: the shell points them at its own
// (installtelescopewindows); until then they point at values of this module.
struct Ttelescopepreferences {
  std::uint8_t* closeinfo;          // "CloseInfo": close the object window after "Punta telescopio"
  std::int32_t* defaultcom;         // "DefaultCOM": the port last chosen
  std::string* lasttelescope;       // "LastTelescope": name of the telescope chosen last
  std::string* lasteyepiece;        // "LastEyepiece"
  std::string* lastsensor;          // "LastSensor"
  double* lasttelescopefocal;       // "LastTelescopeFocal", mm
  double* lastsensorfldx;           // "LastSensorFldX", mm
  double* lastsensorfldy;           // "LastSensorFldY", mm
  double* lasteyefl;                // "LastEyeFL", mm
  double* lasteyefld;               // "LastEyeFld", degrees
  std::int32_t* lastfieldfocustype; // "LastFieldFocusType": 0 eyepiece, 1 camera
  std::int32_t* lastfieldrelative;  // "LastFieldRelative": 0 map, 1 horizon, 2 view
};
extern Ttelescopepreferences telescopepreferences;
// Points the preferences back at the module's own values, set to their defaults.
void resettelescopepreferences();

// ---- Panel controls -----------------------------------------------------------------------------------------
// Control ids of the panel.
enum : int {
  panel_close = 1,
  panel_help = 9,
  panel_flipns = 201,
  panel_flipew = 202,
  panel_modegroup = 401,
  panel_positiongroup = 403,
  panel_ratelist = 501,
  panel_stop = 601,
  panel_gotocentre = 602,
  panel_lookattelescope = 603,
  panel_sync = 604,
  panel_settime = 605,    // "Data/ora PC->Telescopio"
  panel_gettime = 606,    // "Data/ora Telescopio->PC"
  panel_setsite = 607,    // "Sito PC->Telescopio"
  panel_getsite = 608,    // "Sito Telescopio->PC"
  panel_align = 609,
  panel_north = 610,
  panel_south = 611,
  panel_east = 612,
  panel_west = 613,
  panel_rate = 701,       // "Velocità"
  panel_step = 702,       // "Passo"
  panel_ratext = 803,
  panel_dectext = 804,
  panel_ralabel = 807,
  panel_declabel = 808,
};

// What the panel keeps of itself for a capability mask.
struct Tpanelshape {
  bool directions = false;  // the direction buttons, the reversals, the mode radios and the list
  bool rateradio = false;   // "Velocità" shown
  bool stepradio = false;   // "Passo" shown
  bool startinsteps = false;  // "Passo" ticked at the start (the driver has step moves only)
  bool position = false;    // the position group, its texts and "Guarda dove punta il telescopio"
  // The command buttons kept, in the panel's order (603 first when position is set).
  std::vector<int> buttons;
};
// The shape for mask m: the direction area when m has 0x400 or 0x20000; STOP with 0x200, "Punta centro
// schermo" with 0x4, "Uguaglia coordinate" with 0x2, the date buttons with 0x20 / 0x40, the site buttons with
// 0x80 / 0x100, "Allineamento a due stelle" with 0x800; the position group with any of 0x1, 0x2, 0x4.
Tpanelshape panelshape(int mask);

// ---- Direction buttons --------------------------------------------------------------------------------------
enum class Tdirection { north, south, east, west };

// The list entry chosen in the panel: index of the rate (rate mode) or 100 + index of the step (step mode).
inline constexpr int stepselection = 100;
// The angle of a step, radians: 15", 60" or 5' for steps 0, 1, 2; 0 for any other.
double stepangle(int step);
// The step texts of the list in step mode: "15\"", "60\"", "5'".
std::vector<const char*> steptexts();

struct Tmoveaction {
  enum Tkind { none, moveby, start, stop } kind = none;
  Tdirection direction = Tdirection::north;  // start and stop: the direction the mount moves
  int rate = 0;                              // start: the rate index
  double dra = 0, ddec = 0;                  // moveby: radians along the sky
};
// A press of a direction button (or arrow key): in step mode (selection 100 or more) a MoveBy when the mask
// has 0x20000, by (0, x) north, (0, -x) south, (x, 0) east, (-x, 0) west with x the step's angle; in rate mode
// a start at the selected rate when the mask has 0x400. flipns exchanges north and south, flipew east and
// west, in both modes.
Tmoveaction pressaction(Tdirection d, int selection, int mask, bool flipns, bool flipew);
// A release: the matching stop when the mask has 0x400, in either mode.
Tmoveaction releaseaction(Tdirection d, int mask, bool flipns, bool flipew);
// Carries out a start or stop on the driver (nothing for other kinds); the driver's answer.
bool runmoveaction(TTelescope& driver, const Tmoveaction& action);

// ---- Clock ---------------------------------------------------------------------------------------------------
// The chart's clock is TT; a mount keeps universal time. tttout (core/base/timescales.h) one way; this the
// other, so that uttott(tttout(t)) == t to well below a millisecond.
double uttott(double jdut);
