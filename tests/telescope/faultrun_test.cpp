// The fault run: the serial drivers against a mount that times out, sends garbage, cuts its replies, hangs
// up, answers the wrong echo, dribbles or floods, 1,000 faults in all; no crash, no hang, and every
// operation back within the sum of the time limits of its steps. Then the ASCOM driver against an
// automation driver whose members fail in every way the layer knows.
#include <cstdio>
#include <cstdlib>
#include <random>

#include "telescope/ascomdriver.h"
#include "telescope/chooser.h"
#include "telescope/simulator.h"
#include "telescopetestsupport.h"

namespace {

// Time limits scaled so that 5 s become 20 ms (three minutes 720 ms).
constexpr double scale = 0.004;
// What a loaded machine may add to an operation's limits (a process waiting for a core, sanitizers). A driver
// that let a silent or dribbling mount extend its limits by a port time-out per byte (20 ms here) would
// overrun by seconds on a reply of 32 or 256 bytes, far beyond this.
constexpr double slackseconds = 0.5;

// The number of mount faults: 1,000 unless QUILMAR_TELESCOPE_FAULTS asks for a longer run
// (bench/telescope/faultrun.sh); at most 1,000,000.
int wantedfaults() {
  const char* text = std::getenv("QUILMAR_TELESCOPE_FAULTS");
  const long n = text ? std::strtol(text, nullptr, 10) : 0;
  return n > 0 ? static_cast<int>(std::min(n, 1000000L)) : 1000;
}

enum Top { open, position, gotoop, sync, abortop, startmove, stopmove, moveby, getdate, setdate, getsite, setsite, opcount };

// Sum of the time limits (unscaled, ms) of the steps of each operation, per telescope type; 0 where the
// driver has no such operation. From the drivers' exchanges: e.g. an LX200 position is two commands and two
// replies of 5 s each.
long limitms(int type, Top op) {
  switch (type) {
    case telescopetype_lx200:
    case telescopetype_autostar: {
      // Open: two declination queries (15 s each, plus a second query after a reply that is no declination,
      // 1 s of draining and 15 s) and the toggle between them (5 s).
      const long table[opcount] = {67000, 20000, 35000, 30000, 5000, 10000, 5000, 55000, 30000, 50000, 20000, 20000};
      return table[op];
    }
    case telescopetype_lx200comp: return op == open ? 1 : op == gotoop ? 15000 : 0;
    case telescopetype_nexstar: return op == open || op == position ? 13000 : op == gotoop ? 189000 : 0;
    case telescopetype_nexstar11: return op == open || op == position || op == gotoop || op == abortop ? 10000 : 0;
    case telescopetype_ultima2000:
      return op == open || op == position || op == gotoop || op == abortop || op == sync ? 10000 : 0;
    default: return 0;
  }
}

Tprotocol protocolof(int type) {
  switch (type) {
    case telescopetype_nexstar: return Tprotocol::nexstar;
    case telescopetype_nexstar11: return Tprotocol::nexstar11;
    case telescopetype_ultima2000: return Tprotocol::ultima;
    default: return Tprotocol::lx200;
  }
}

bool run(TTelescope& d, Top op, std::mt19937& random) {
  std::uniform_real_distribution<double> angle(-4, 8);
  double a = 0, b = 0, c = 0;
  const int rate = std::uniform_int_distribution<int>(-1, 4)(random);
  switch (op) {
    case open: return d.Open("COM9") == 1;
    case position: return d.GetPosition(&a, &b);
    case gotoop: return d.GoTo(angle(random), angle(random) / 4);
    case sync: return d.Sync(angle(random), angle(random) / 4);
    case abortop: return d.Abort();
    case startmove: return rate % 2 ? d.StartMoveNorth(rate) : d.StartMoveWest(rate);
    case stopmove: return d.StopMoveEast();
    case moveby: return d.MoveBy(angle(random) / 100, angle(random) / 100);
    case getdate: return d.GetDateTime(&a);
    case setdate: return d.SetDateTime(2451545.0 + angle(random) * 1000);
    case getsite: return d.GetSite(&a, &b, &c);
    case setsite: return d.SetSite(angle(random) / 8, angle(random), 100);
    default: return false;
  }
}

TEST(FaultRun, AThousandMountFaultsAcrossTheSerialDrivers) {
  const int wanted = wantedfaults();
  std::mt19937 random(20240321);
  int faults = 0;
  int kinds[mountfaultkinds] = {};
  int operations = 0;
  int succeeded = 0;
  int connections = 0;
  double worst = -1e9;  // largest (elapsed - limit) in seconds
  const auto start = std::chrono::steady_clock::now();
  const int types[] = {telescopetype_lx200, telescopetype_autostar, telescopetype_lx200comp, telescopetype_nexstar,
                       telescopetype_nexstar11, telescopetype_ultima2000};
  const int descriptors = opendescriptors();

  for (int round = 0; faults < wanted; ++round) {
    ASSERT_LT(round, 2 * wanted) << "the mount stopped injecting faults";
    const int type = types[round % 6];
    Tsimmount mount(protocolof(type));
    ASSERT_TRUE(mount.ok());
    serialconfig.portpaths[9] = mount.path();
    serialconfig.timescale = scale;
    mount.randomfaults(0.35, static_cast<std::uint32_t>(round + 1));
    std::unique_ptr<TTelescope> d = maketelescope(type);

    auto timed = [&](Top op) {
      const auto t0 = std::chrono::steady_clock::now();
      const bool ok = run(*d, op, random);
      const double elapsed = secondssince(t0);
      const double limit = static_cast<double>(limitms(type, op)) * scale / 1000;
      worst = std::max(worst, elapsed - limit);
      EXPECT_LE(elapsed, limit + slackseconds) << "type " << type << " operation " << op;
      ++operations;
      succeeded += ok;
      return ok;
    };
    if (timed(open)) {
      ++connections;
      for (int i = 0; i < 12 && !mount.hungup(); ++i) {
        Top op = static_cast<Top>(std::uniform_int_distribution<int>(1, opcount - 1)(random));
        if (limitms(type, op) == 0) op = type == telescopetype_lx200comp ? gotoop : position;
        timed(op);
      }
    }
    if (d->GetCapabilities() & telescopecap_close) d->Close();
    d.reset();
    faults += mount.faultsinjected();
    for (int k = 1; k < mountfaultkinds; ++k) kinds[k] += mount.faultsinjected(static_cast<Tmountfault>(k));
  }
  resetserialconfig();
  EXPECT_EQ(opendescriptors(), descriptors);  // no port left open
  std::printf(
      "fault run: %d faults (timeouts %d, garbage %d, short replies %d, disconnects %d, wrong echoes %d, dribbles %d, "
      "floods %d), %d connections, %d operations (%d succeeded), largest overrun of a limit %.1f ms, %.1f s\n",
      faults, kinds[1], kinds[2], kinds[3], kinds[4], kinds[5], kinds[6], kinds[7], connections, operations, succeeded,
      worst * 1000, secondssince(start));
  EXPECT_GE(faults, wanted);
  EXPECT_GT(succeeded, operations / 8);  // between the faults the drivers still work
}

TEST(FaultRun, AutomationFailuresAcrossTheASCOMDriver) {
  registerbuiltinautomationclasses();
  setregistrystore(std::make_unique<Tmemoryregistry>());
  setchooserhook([](const std::u16string&) { return chosen(simulatorprogid); });
  const std::u16string members[] = {u"Connected", u"InterfaceVersion", u"CanSlew", u"CanSlewAsync", u"CanSync",
                                    u"RightAscension", u"Declination", u"SiteLatitude", u"SiteLongitude",
                                    u"SiteElevation", u"UTCDate", u"SlewToCoordinatesAsync", u"SyncToCoordinates",
                                    u"AbortSlew", u"MoveAxis", u"CanMoveAxis", u"AxisRates"};
  std::mt19937 random(7);
  int faults = 0;
  for (int round = 0; round < 100; ++round) {
    resetsimulatorstate();
    for (int k = 0; k < 3; ++k) {
      simulatorstate.faults[members[std::uniform_int_distribution<int>(0, 16)(random)]] =
          static_cast<Tsimulatorfault>(std::uniform_int_distribution<int>(1, 5)(random));
      ++faults;
    }
    TASCOMDriver d;
    const int opened = d.Open("COM1");
    EXPECT_TRUE(opened == 0 || opened == 1);
    if (opened != 1) continue;
    const int mask = d.GetCapabilities();
    EXPECT_EQ(mask & ~0x207FF, 0);
    std::mt19937 r(static_cast<std::uint32_t>(round));
    EXPECT_NO_THROW({
      for (int i = 0; i < 12; ++i) {
        const Top op = static_cast<Top>(std::uniform_int_distribution<int>(1, opcount - 1)(r));
        run(d, op, r);
      }
    });
    d.Close();
  }
  EXPECT_EQ(simulatorstate.objectsalive, 0);
  EXPECT_EQ(comusers, 0);
  std::printf("automation fault run: %d member faults over 100 connections\n", faults);
  setchooserhook(nullptr);
  setregistrystore(nullptr);
  resetsimulatorstate();
}

}  // namespace
