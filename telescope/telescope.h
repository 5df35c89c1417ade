// The telescope driver interface: one polymorphic class through which the program drives a mount,
// whatever protocol the mount speaks, and the state of the one connected driver.
//
// Units and frames of every operation:
// - right ascension and declination: radians, true equator and equinox of the chart's date (the frame of
//   equatormatrix); positions read from a mount are converted from its units and not reduced further;
// - site latitude and longitude: radians, longitude positive towards the west (east negative), as
//   observer_longitude; site height: metres;
// - dates: Julian dates in universal time;
// - a rate index: a position, from 0, in the list GetRateNames returns.
//
// A driver tells what it can do through its capability mask (GetCapabilities); callers ask for the mask
// before they use an operation and leave out whatever it does not offer. Failures travel as results (false,
// or 0 from Open); no operation throws. Every operation blocks its caller until the mount has answered or
// the operation's time limit has passed. A serial driver's operations run on the worker thread of its link,
// one after the other, the automation driver's on the user-interface thread (telescope/link.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

// Capability bits of TTelescope::GetCapabilities.
inline constexpr int telescopecap_position = 0x1;      // GetPosition
inline constexpr int telescopecap_sync = 0x2;          // Sync
inline constexpr int telescopecap_goto = 0x4;          // GoTo
inline constexpr int telescopecap_reported = 0x8;      // reported by every driver; no caller examines it
inline constexpr int telescopecap_close = 0x10;        // Close before the driver is deleted
inline constexpr int telescopecap_getdatetime = 0x20;  // GetDateTime
inline constexpr int telescopecap_setdatetime = 0x40;  // SetDateTime
inline constexpr int telescopecap_getsite = 0x80;      // GetSite
inline constexpr int telescopecap_setsite = 0x100;     // SetSite
inline constexpr int telescopecap_abort = 0x200;       // Abort
inline constexpr int telescopecap_ratemoves = 0x400;   // StartMove... / StopMove... at a rate of GetRateNames
inline constexpr int telescopecap_alignment = 0x800;   // two-star alignment (no driver offers it)
inline constexpr int telescopecap_moveby = 0x20000;    // MoveBy

// Telescope types (the type dialog's choice) and the driver classes they make.
inline constexpr int telescopetype_lx200 = 0;       // TLX200
inline constexpr int telescopetype_autostar = 1;    // TAutostar
inline constexpr int telescopetype_lx200comp = 2;   // TLX200Comp
inline constexpr int telescopetype_ultima2000 = 3;  // TUltima2000
inline constexpr int telescopetype_nexstar = 4;     // TNexStar
inline constexpr int telescopetype_nexstar11 = 5;   // TNexStar11
inline constexpr int telescopetype_ascom = 6;       // TASCOMDriver

// One pair of alignment stars (filled by a driver that aligns; none does yet).
struct Talignmentpair {
  char* name1 = nullptr;  // first star's name, NUL-terminated, owned by the driver
  double ra1 = 0;         // its right ascension of date, radians
  double dec1 = 0;        // its declination of date, radians
  char* name2 = nullptr;  // second star's name
  double ra2 = 0;
  double dec2 = 0;
};

// The abstract driver. The base versions answer every operation with failure (false, 0, an empty list)
// and write nothing through their pointer arguments, so that a driver overrides only what it does.
class TTelescope {
 public:
  virtual ~TTelescope() = default;

  // True when the driver talks over a serial port: Open then gets the port name "COM%d".
  virtual bool UsesSerialPort();
  // Position of date in radians; both outputs written on success only.
  virtual bool GetPosition(double* ra, double* dec);
  virtual bool Sync(double ra, double dec);
  // False when the command did not reach the mount.
  virtual bool GoTo(double ra, double dec);
  // 1 connected, 0 failure, 2 cancelled by the user (a choice of the driver's own).
  virtual int Open(const char* portname);
  virtual bool Close();
  // Julian date (UT) of the mount's clock.
  virtual bool GetDateTime(double* jd);
  virtual bool SetDateTime(double jd);
  // Latitude and longitude (west positive) in radians, height in metres (0 when the mount has none).
  virtual bool GetSite(double* latitude, double* longitude, double* height);
  virtual bool SetSite(double latitude, double longitude, double height);
  virtual bool Abort();
  // Continuous moves at the rate of the given index (north and south in declination, east and west in
  // right ascension) and their stops.
  virtual bool StartMoveNorth(int rate);
  virtual bool StartMoveSouth(int rate);
  virtual bool StartMoveEast(int rate);
  virtual bool StartMoveWest(int rate);
  virtual bool StopMoveNorth();
  virtual bool StopMoveSouth();
  virtual bool StopMoveEast();
  virtual bool StopMoveWest();
  // Names of the move rates; index = rate index.
  virtual std::vector<std::string> GetRateNames();
  // Hooks without callers; 0.
  virtual int Reserved1();
  virtual int Reserved2();
  virtual int Reserved3();
  virtual int Reserved4();
  virtual int Reserved5();
  // Moves by dra along the sky in right ascension (an angle on the sky, radians) and ddec in declination.
  virtual bool MoveBy(double dra, double ddec);
  // Two-star alignment: with pairs null only *count is stored; otherwise *count records are filled.
  virtual int GetAlignmentStars(int* count, Talignmentpair* pairs);
  virtual bool AlignFirstStar(double ra, double dec);
  virtual bool AlignSecondStar(double ra, double dec);
  virtual void ResetAlignment();
  virtual bool IsAligned();
  // The capability mask; the same for the whole connection.
  virtual int GetCapabilities();
};

// State of the telescope subsystem: the one driver and what the chart reads of it.
struct Ttelescopestate {
  std::unique_ptr<TTelescope> telescope;  // the one driver; null when no control panel is open
  int telescopetype = -1;                 // the chosen type 0..6, or -1 when none
  double telescopera = 0;   // right ascension of date (radians): last position read, or last GoTo target
  double telescopedec = 0;  // declination of date (radians), likewise
  int comport = -1;         // number of the serial port ("COM%d") of the connection, -1 when none
};
extern Ttelescopestate telescopestate;

// Back to the defaults (the driver, if any, is deleted without Close).
void resettelescopestate();

// A new driver of the given type (0..6), or null for any other value. An ASCOM driver starts without an
// automation object, error window or rates.
std::unique_ptr<TTelescope> maketelescope(int type);
