// The telescope driver on top of an ASCOM telescope driver reached by late-bound automation (type 6).
//
// Open lets the user choose the driver (the chooser "DriverHelper.Chooser"), remembers the choice in the
// stored value "ASCOM Driver ID", connects, and probes what the driver can do; the answers become the
// capability mask and the move rates. The operations translate units: radians <-> hours and degrees,
// Julian dates <-> OLE dates (JD = OLE + 2415018.5), east-negative <-> east-positive longitudes, rate
// indices <-> degrees per second.
//
// No exception leaves the driver: server errors of the motion, position, date and site operations are
// shown in the driver's error log (one line each, see TASCOMErrorLog) and answered by the operation's
// result; other automation failures give the failure result. A server error while the position is read is
// reported and answered with true and nothing written: the connection stands and the caller keeps the
// position it had (MoveBy does not slew then).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "telescope/ascomwrapper.h"
#include "telescope/segmentset.h"
#include "telescope/telescope.h"

// Where server errors of an ASCOM driver are shown: one line per report, a line that repeats the last one
// is not added again. The window layer shows the lines in the driver's message window (a window that opens
// without taking the focus); Close forgets the last line, as closing that window does.
class TASCOMErrorLog {
 public:
  virtual ~TASCOMErrorLog() = default;
  // Adds a + ": " + b unless it equals the line added last; true when added.
  bool AppendMessage(const std::string& a, const std::string& b);
  void Close() { lastline_.clear(); }
  // The lines added (Windows-1252, without line ends).
  const std::vector<std::string>& lines() const { return lines_; }

 protected:
  // Shows a line that was added (the default writes it to the standard error stream).
  virtual void show(const std::string& line);

 private:
  std::string lastline_;
  std::vector<std::string> lines_;
};

// Makes the error log of a driver at its first report (the window layer installs its window here).
using Tascomerrorlogfactory = std::function<std::unique_ptr<TASCOMErrorLog>()>;
void setascomerrorlogfactory(Tascomerrorlogfactory factory);  // empty: back to the default log
bool ascomerrorlogfactoryinstalled();

class TASCOMDriver : public TTelescope {
 public:
  // One move rate.
  struct speed_id {
    double rate0 = 0;   // axis 0 (right ascension or azimuth), degrees per second
    double rate1 = 0;   // axis 1 (declination or altitude), degrees per second
    std::string label;  // "%.2fx" of the rate in units of 15"/s, or "Maximum"
  };

  ~TASCOMDriver() override;

  bool UsesSerialPort() override;
  // 1 connected, 0 the driver could not be made or connected, 2 no driver chosen (or the chooser failed).
  int Open(const char* portname) override;
  bool Close() override;
  // True with both outputs written, or true with nothing written after a server error (reported); false
  // when the link failed.
  bool GetPosition(double* ra, double* dec) override;
  bool Sync(double ra, double dec) override;
  bool GoTo(double ra, double dec) override;
  bool GetDateTime(double* jd) override;
  bool SetDateTime(double jd) override;
  bool GetSite(double* latitude, double* longitude, double* elevation) override;
  bool SetSite(double latitude, double longitude, double elevation) override;
  bool Abort() override;
  bool StartMoveNorth(int rate) override;
  bool StartMoveSouth(int rate) override;
  bool StartMoveEast(int rate) override;
  bool StartMoveWest(int rate) override;
  bool StopMoveNorth() override;
  bool StopMoveSouth() override;
  bool StopMoveEast() override;
  bool StopMoveWest() override;
  std::vector<std::string> GetRateNames() override;
  bool MoveBy(double dra, double ddec) override;
  int GetCapabilities() override;

  // Adds the error's line to the error log (made at the first report): the server's source and description
  // for a server error, else "Errore" and the operation text. Never throws.
  void ReportError(const std::string& operation, const TASCOMObject::Exception& error);

  std::unique_ptr<TASCOMObject> driverobject;  // the connected driver; null before Open and after Close
  bool cansync = false;       // "CanSync"
  bool cangoto = false;       // "CanSlew": slews to equatorial coordinates
  bool canslewasync = false;  // "CanSlewAsync"
  bool canmoveaxis = false;   // rate moves: interface 2 or later, "CanMoveAxis", and a rate list
  bool canposition = false;   // "RightAscension" and "Declination" can be read
  bool cansite = false;       // "SiteLatitude" and "SiteLongitude" can be read
  bool canelevation = false;  // "SiteElevation" can be read
  bool candate = false;       // "UTCDate" can be read
  std::vector<speed_id> speeds;               // move rates, slowest first; index = rate index
  std::unique_ptr<TASCOMErrorLog> errorwindow;  // null until the first report

 private:
  bool positionread_ = false;  // the last GetPosition wrote a position
  void BuildRates();
  bool MoveAxis(int axis, double rate, bool stop);
  bool StartMove(int axis, int rate, double sign);
};

// The stored value that keeps the ProgID of the last chosen driver.
inline constexpr const char* ascomdriverkey = "SOFTWARE\\Kestrova\\Quilmar\\AppData";
inline constexpr const char* ascomdrivervalue = "ASCOM Driver ID";
