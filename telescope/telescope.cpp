#include "telescope/telescope.h"

#include "telescope/ascomdriver.h"
#include "telescope/lx200.h"
#include "telescope/nexstar.h"

Ttelescopestate telescopestate;

void resettelescopestate() { telescopestate = Ttelescopestate{}; }

bool TTelescope::UsesSerialPort() { return true; }
bool TTelescope::GetPosition(double*, double*) { return false; }
bool TTelescope::Sync(double, double) { return false; }
bool TTelescope::GoTo(double, double) { return false; }
int TTelescope::Open(const char*) { return 0; }
bool TTelescope::Close() { return false; }
bool TTelescope::GetDateTime(double*) { return false; }
bool TTelescope::SetDateTime(double) { return false; }
bool TTelescope::GetSite(double*, double*, double*) { return false; }
bool TTelescope::SetSite(double, double, double) { return false; }
bool TTelescope::Abort() { return false; }
bool TTelescope::StartMoveNorth(int) { return false; }
bool TTelescope::StartMoveSouth(int) { return false; }
bool TTelescope::StartMoveEast(int) { return false; }
bool TTelescope::StartMoveWest(int) { return false; }
bool TTelescope::StopMoveNorth() { return false; }
bool TTelescope::StopMoveSouth() { return false; }
bool TTelescope::StopMoveEast() { return false; }
bool TTelescope::StopMoveWest() { return false; }
std::vector<std::string> TTelescope::GetRateNames() { return {}; }
int TTelescope::Reserved1() { return 0; }
int TTelescope::Reserved2() { return 0; }
int TTelescope::Reserved3() { return 0; }
int TTelescope::Reserved4() { return 0; }
int TTelescope::Reserved5() { return 0; }
bool TTelescope::MoveBy(double, double) { return false; }
int TTelescope::GetAlignmentStars(int*, Talignmentpair*) { return 0; }
bool TTelescope::AlignFirstStar(double, double) { return false; }
bool TTelescope::AlignSecondStar(double, double) { return false; }
void TTelescope::ResetAlignment() {}
bool TTelescope::IsAligned() { return false; }
int TTelescope::GetCapabilities() { return 0; }

std::unique_ptr<TTelescope> maketelescope(int type) {
  switch (type) {
    case telescopetype_lx200: return std::make_unique<TLX200>();
    case telescopetype_autostar: return std::make_unique<TAutostar>();
    case telescopetype_lx200comp: return std::make_unique<TLX200Comp>();
    case telescopetype_ultima2000: return std::make_unique<TUltima2000>();
    case telescopetype_nexstar: return std::make_unique<TNexStar>();
    case telescopetype_nexstar11: return std::make_unique<TNexStar11>();
    case telescopetype_ascom: return std::make_unique<TASCOMDriver>();
    default: return nullptr;
  }
}
