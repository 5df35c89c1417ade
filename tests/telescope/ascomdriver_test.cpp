// The ASCOM driver against the simulated automation driver: connection, probes, capability masks, rate
// lists, operations and their units, error reports.
#include <cmath>

#include <gtest/gtest.h>

#include "core/base/uistrings.h"
#include "telescope/ascomdriver.h"
#include "telescope/chooser.h"
#include "telescope/simulator.h"

namespace {

constexpr double pi = 3.14159265358979323846;

class ASCOM : public ::testing::Test {
 protected:
  void SetUp() override {
    registerbuiltinautomationclasses();
    resetsimulatorstate();
    setregistrystore(std::make_unique<Tmemoryregistry>());
    setchooserhook([](const std::u16string&) { return chosen(simulatorprogid); });
  }
  void TearDown() override {
    driver.reset();
    setchooserhook(nullptr);
    setregistrystore(nullptr);
    EXPECT_EQ(simulatorstate.objectsalive, 0);  // every object released
    EXPECT_EQ(comusers, 0);
    resetsimulatorstate();
  }
  // A driver opened on the simulator as configured by change.
  int open(const std::function<void(Tsimulatorstate&)>& change = {}) {
    if (change) change(simulatorstate);
    driver = std::make_unique<TASCOMDriver>();
    return driver->Open("COM1");
  }
  // Calls of the driver after Open.
  void clearcalls() { simulatorstate.calls.clear(); }
  std::vector<std::u16string> members() const {
    std::vector<std::u16string> m;
    for (const auto& c : simulatorstate.calls) m.push_back(c.member);
    return m;
  }
  std::vector<std::string> lines() const {
    return driver->errorwindow ? driver->errorwindow->lines() : std::vector<std::string>{};
  }
  std::unique_ptr<TASCOMDriver> driver;
};

using Tranges = std::vector<std::pair<double, double>>;

TEST_F(ASCOM, RateListsFromTheAxisRates) {
  struct Tcase {
    const char* name;
    Tranges axis0, axis1;
    std::vector<std::string> labels;
    double maxrate0, maxrate1;  // rates of the last entry
  } cases[] = {
      {"both [0, 2.5]", {{0, 2.5}}, {{0, 2.5}},
       {"2.00x", "4.00x", "8.00x", "16.00x", "30.00x", "60.00x", "120.00x", "180.00x", "240.00x", "300.00x", "400.00x",
        "500.00x", "600.00x"},
       2.5, 2.5},
      {"both [0.5, 0.52]", {{0.5, 0.52}}, {{0.5, 0.52}}, {"120.00x", "Maximum"}, 0.52, 0.52},
      {"[0, 2] and [0, 1]", {{0, 2}}, {{0, 1}},
       {"2.00x", "4.00x", "8.00x", "16.00x", "30.00x", "60.00x", "120.00x", "180.00x", "240.00x", "Maximum"}, 2, 1},
      {"[1, 2] and [3, 4]: no common rate", {{1, 2}}, {{3, 4}}, {"Maximum"}, 2, 4},
      {"axis 1 without ranges", {{0, 1}}, {}, {"Maximum"}, 1, 0},
      {"reversed and touching ranges merge", {{0.5, 0}, {0.5, 1}}, {{1, 0}}, {"2.00x", "4.00x", "8.00x", "16.00x",
       "30.00x", "60.00x", "120.00x", "180.00x", "240.00x"}, 1, 1},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(open([&](Tsimulatorstate& s) {
                s.axisrates[0] = c.axis0;
                s.axisrates[1] = c.axis1;
              }),
              1);
    EXPECT_TRUE(driver->canmoveaxis);
    EXPECT_EQ(driver->GetRateNames(), c.labels);
    ASSERT_FALSE(driver->speeds.empty());
    EXPECT_DOUBLE_EQ(driver->speeds.back().rate0, c.maxrate0);
    EXPECT_DOUBLE_EQ(driver->speeds.back().rate1, c.maxrate1);
    EXPECT_EQ(driver->GetCapabilities() & 0x400, 0x400);
    driver.reset();
    resetsimulatorstate();
  }
}

TEST_F(ASCOM, NoRateMovesWithoutRangesOrInterfaceTwo) {
  ASSERT_EQ(open([](Tsimulatorstate& s) { s.axisrates[0] = s.axisrates[1] = {}; }), 1);
  EXPECT_FALSE(driver->canmoveaxis);
  EXPECT_TRUE(driver->speeds.empty());
  driver.reset();
  resetsimulatorstate();
  for (int version : {1, 0}) {
    ASSERT_EQ(open([&](Tsimulatorstate& s) {
                if (version == 1) s.interfaceversion = 1;
                else s.faults[u"InterfaceVersion"] = Tsimulatorfault::servererror;  // unreadable: version 1
              }),
              1);
    EXPECT_FALSE(driver->canmoveaxis);
    for (const std::u16string& m : members()) EXPECT_NE(m, u"CanMoveAxis");
    driver.reset();
    resetsimulatorstate();
  }
  // One axis that can move is enough; both axes' rates are still asked for.
  ASSERT_EQ(open([](Tsimulatorstate& s) { s.canmoveaxis[0] = false; }), 1);
  EXPECT_TRUE(driver->canmoveaxis);
  int rates = 0;
  for (const auto& c : simulatorstate.calls)
    if (c.member == u"AxisRates") ++rates;
  EXPECT_EQ(rates, 2);
}

TEST_F(ASCOM, CapabilityMasks) {
  EXPECT_EQ(open(), 1);
  EXPECT_EQ(driver->GetCapabilities(), 0x207FF);
  driver.reset();
  resetsimulatorstate();
  // Only connects: every probe fails.
  EXPECT_EQ(open([](Tsimulatorstate& s) {
              for (const char16_t* m : {u"CanSlew", u"CanSlewAsync", u"CanSync", u"RightAscension", u"SiteLatitude",
                                        u"SiteElevation", u"UTCDate", u"CanMoveAxis"})
                s.faults[m] = Tsimulatorfault::servererror;
            }),
            1);
  EXPECT_EQ(driver->GetCapabilities(), 0x18);
  EXPECT_TRUE(lines().empty());  // probes report nothing
  driver.reset();
  resetsimulatorstate();
  // Sync yes, slewing not implemented: 0x2 without 0x4 and 0x20000; abort through the rate moves.
  EXPECT_EQ(open([](Tsimulatorstate& s) { s.faults[u"CanSlew"] = Tsimulatorfault::notimplemented; }), 1);
  EXPECT_TRUE(driver->cansync);
  EXPECT_FALSE(driver->cangoto);
  const int mask = driver->GetCapabilities();
  EXPECT_EQ(mask & (0x2 | 0x4 | 0x20000), 0x2);
  EXPECT_EQ(mask & 0x200, 0x200);
  driver.reset();
  resetsimulatorstate();
  EXPECT_EQ(open([](Tsimulatorstate& s) {
              s.faults[u"CanSlew"] = Tsimulatorfault::unknownname;
              s.interfaceversion = 1;
            }),
            1);
  EXPECT_EQ(driver->GetCapabilities() & 0x200, 0);
}

TEST_F(ASCOM, OpenRemembersTheChoice) {
  EXPECT_EQ(open(), 1);
  EXPECT_EQ(regreadstring(HKEY_LOCAL_MACHINE, ascomdriverkey, ascomdrivervalue), "Quilmar.Simulator.Telescope");
  EXPECT_EQ(members().front(), u"InterfaceVersion");
  EXPECT_EQ(members()[1], u"Connected");
  EXPECT_TRUE(simulatorstate.connected);
  EXPECT_TRUE(driver->Close());
  EXPECT_EQ(driver->driverobject, nullptr);
  EXPECT_TRUE(simulatorstate.connected);  // "Connected" is not written back
}

TEST_F(ASCOM, OpenOutcomes) {
  // The user cancels: 2, the stored value stays.
  regwritestring(HKEY_LOCAL_MACHINE, ascomdriverkey, ascomdrivervalue, "Old.Choice");
  setchooserhook([](const std::u16string& current) {
    EXPECT_EQ(current, u"Old.Choice");  // the chooser starts from the stored ProgID
    return Tchooserresult{};
  });
  EXPECT_EQ(open(), 2);
  EXPECT_EQ(regreadstring(HKEY_LOCAL_MACHINE, ascomdriverkey, ascomdrivervalue), "Old.Choice");
  // The chooser fails with a server error: reported, 2.
  setchooserhook([](const std::u16string&) { return Tchooserresult{u"", true, u"Chooser", u"Profilo illeggibile"}; });
  EXPECT_EQ(open(), 2);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Chooser: Profilo illeggibile"}));
  // A ProgID that names no class: 0.
  setchooserhook([](const std::u16string&) { return chosen(u"No.Such.Telescope"); });
  EXPECT_EQ(open(), 0);
  EXPECT_EQ(driver->driverobject, nullptr);
  // "Connected" refused: 0, driver released, nothing reported.
  setchooserhook(nullptr);  // keeps the stored choice
  regwritestring(HKEY_LOCAL_MACHINE, ascomdriverkey, ascomdrivervalue, "Quilmar.Simulator.Telescope");
  EXPECT_EQ(open([](Tsimulatorstate& s) { s.faults[u"Connected"] = Tsimulatorfault::servererror; }), 0);
  EXPECT_EQ(driver->driverobject, nullptr);
  EXPECT_TRUE(lines().empty());
  resetsimulatorstate();
  // Without a chooser the stored ProgID connects; with nothing stored, 2.
  com::unregisterclass(chooserprogid);
  EXPECT_EQ(open(), 1);
  setregistrystore(std::make_unique<Tmemoryregistry>());
  EXPECT_EQ(open(), 2);
  com::registerclass({chooserprogid, "{5A1B6C00-3F29-4E57-9C1D-6E0C2B7A4D01}", "", "", nullptr});
  EXPECT_EQ(open(), 2);  // a chooser that cannot be made is ignored too
  registerchooser();
}

TEST_F(ASCOM, PositionGoToAndSync) {
  ASSERT_EQ(open([](Tsimulatorstate& s) {
              s.ra = 6.0;
              s.dec = -30.0;
            }),
            1);
  double ra = 0, dec = 0;
  ASSERT_TRUE(driver->GetPosition(&ra, &dec));
  EXPECT_DOUBLE_EQ(ra, pi / 2);
  EXPECT_DOUBLE_EQ(dec, -pi / 6);
  clearcalls();
  EXPECT_TRUE(driver->GoTo(pi, pi / 4));
  ASSERT_EQ(simulatorstate.calls.size(), 1u);
  EXPECT_EQ(simulatorstate.calls[0].member, u"SlewToCoordinatesAsync");
  EXPECT_DOUBLE_EQ(simulatorstate.calls[0].args[0].number, 12.0);
  EXPECT_DOUBLE_EQ(simulatorstate.calls[0].args[1].number, 45.0);
  EXPECT_EQ(simulatorstate.calls[0].args[0].vt, com::VT_R8);
  driver->canslewasync = false;
  EXPECT_TRUE(driver->GoTo(pi, pi / 4));
  EXPECT_EQ(simulatorstate.calls[1].member, u"SlewToCoordinates");
  EXPECT_TRUE(driver->Sync(pi / 2, 0));
  EXPECT_EQ(simulatorstate.calls[2].member, u"SyncToCoordinates");
  EXPECT_DOUBLE_EQ(simulatorstate.calls[2].args[0].number, 6.0);
  // Without the capability: no call, and failure.
  driver->cangoto = false;
  driver->cansync = false;
  EXPECT_FALSE(driver->GoTo(pi, 0));
  EXPECT_FALSE(driver->Sync(pi, 0));
  EXPECT_EQ(simulatorstate.calls.size(), 3u);
}

TEST_F(ASCOM, ServerErrorsOfGoToAndSyncAreReportedAndKeepTheLink) {
  ASSERT_EQ(open(), 1);
  simulatorstate.faults[u"SlewToCoordinatesAsync"] = Tsimulatorfault::servererror;
  simulatorstate.faults[u"SyncToCoordinates"] = Tsimulatorfault::typemismatch;
  EXPECT_TRUE(driver->GoTo(1, 0));
  EXPECT_EQ(lines(), (std::vector<std::string>{"Quilmar.Simulator.Telescope: Simulated failure"}));
  EXPECT_FALSE(driver->Sync(1, 0));  // not a server error: the link is in doubt
  EXPECT_EQ(lines().size(), 1u);
}

TEST_F(ASCOM, AServerErrorOnThePositionIsReportedAndKeepsTheLinkWithNoValues) {
  ASSERT_EQ(open(), 1);
  simulatorstate.faults[u"Declination"] = Tsimulatorfault::servererror;
  double ra = -1, dec = -1;
  EXPECT_TRUE(driver->GetPosition(&ra, &dec));  // the connection stands
  EXPECT_EQ(ra, -1);                            // nothing half-read is written
  EXPECT_EQ(dec, -1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Quilmar.Simulator.Telescope: Simulated failure"}));
  EXPECT_TRUE(driver->GetPosition(&ra, &dec));  // the same error again: no second line
  EXPECT_EQ(lines().size(), 1u);
  simulatorstate.faults.clear();
  simulatorstate.ra = 6;
  simulatorstate.dec = -30;
  EXPECT_TRUE(driver->GetPosition(&ra, &dec));
  EXPECT_NEAR(ra, pi / 2, 1e-12);
  EXPECT_NEAR(dec, -pi / 6, 1e-12);
  simulatorstate.faults[u"Declination"] = Tsimulatorfault::typemismatch;  // not a server error: the link fails
  EXPECT_FALSE(driver->GetPosition(&ra, &dec));
  simulatorstate.faults[u"Declination"] = Tsimulatorfault::notanumber;  // a value that is no number
  EXPECT_FALSE(driver->GetPosition(&ra, &dec));
  EXPECT_EQ(lines().size(), 1u);
}

TEST_F(ASCOM, MoveByStretchesWrapsAndClamps) {
  ASSERT_EQ(open(), 1);
  struct Tcase {
    const char* name;
    double ra0, dec0;  // hours, degrees (the simulator's units)
    double dra, ddec;  // radians
    double ra, dec;    // radians asked of GoTo
  } cases[] = {
      {"at the equator", 0, 0, 0.01, 0, 0.01 / 1.05, 0},
      {"at the pole", 0, 90, 0.01, 0, 0.2, pi / 2},
      {"across 0 h", 6.2 * 12 / pi, 0, 0.2, 0, 6.2 + 0.2 / 1.05 - 2 * pi, 0},
      {"past the pole", 0, 1.5 * 180 / pi, 0, 0.2, 0, pi / 2},
  };
  for (const Tcase& c : cases) {
    simulatorstate.ra = c.ra0;
    simulatorstate.dec = c.dec0;
    clearcalls();
    ASSERT_TRUE(driver->MoveBy(c.dra, c.ddec)) << c.name;
    ASSERT_EQ(simulatorstate.calls.size(), 3u) << c.name;
    const Tsimulatorcall& slew = simulatorstate.calls[2];
    EXPECT_EQ(slew.member, u"SlewToCoordinatesAsync");
    EXPECT_NEAR(slew.args[0].number * pi / 12, c.ra, 1e-12) << c.name;
    EXPECT_NEAR(slew.args[1].number * pi / 180, c.dec, 1e-12) << c.name;
  }
  EXPECT_NEAR(6.2 + 0.2 / 1.05 - 2 * pi, 0.1073, 1e-4);
  // A server error on the position: one line, no slew, false.
  simulatorstate.faults[u"RightAscension"] = Tsimulatorfault::servererror;
  clearcalls();
  EXPECT_FALSE(driver->MoveBy(0.01, 0));
  EXPECT_EQ(members(), (std::vector<std::u16string>{u"RightAscension"}));
  EXPECT_EQ(lines().size(), 1u);
  // Without slewing or position: no call at all.
  simulatorstate.faults.clear();
  clearcalls();
  driver->canposition = false;
  EXPECT_FALSE(driver->MoveBy(0.01, 0));
  driver->canposition = true;
  driver->cangoto = false;
  EXPECT_FALSE(driver->MoveBy(0.01, 0));
  EXPECT_TRUE(simulatorstate.calls.empty());
}

TEST_F(ASCOM, RateMoves) {
  ASSERT_EQ(open([](Tsimulatorstate& s) { s.axisrates[0] = s.axisrates[1] = {{0, 4}}; }), 1);
  driver->speeds[2].rate0 = 0.5;
  clearcalls();
  EXPECT_TRUE(driver->StartMoveWest(2));
  EXPECT_TRUE(driver->StopMoveWest());
  EXPECT_TRUE(driver->StartMoveNorth(0));
  EXPECT_TRUE(driver->StopMoveSouth());
  ASSERT_EQ(simulatorstate.calls.size(), 4u);
  const auto& w = simulatorstate.calls[0];
  EXPECT_EQ(w.member, u"MoveAxis");
  EXPECT_EQ(w.args[0].vt, com::VT_I4);
  EXPECT_EQ(w.args[0].number, 0);
  EXPECT_EQ(w.args[1].vt, com::VT_R8);
  EXPECT_EQ(w.args[1].number, -0.5);
  EXPECT_EQ(simulatorstate.calls[1].args[1].vt, com::VT_R4);
  EXPECT_EQ(simulatorstate.calls[1].args[1].number, 0);
  EXPECT_EQ(simulatorstate.calls[2].args[0].number, 1);
  EXPECT_DOUBLE_EQ(simulatorstate.calls[2].args[1].number, 2.0 / 240);
  // A rate index that names no rate moves nothing.
  EXPECT_FALSE(driver->StartMoveEast(99));
  EXPECT_FALSE(driver->StartMoveEast(-1));
  EXPECT_EQ(simulatorstate.calls.size(), 4u);
  // A server error: one line, still true; the same error again adds no line.
  simulatorstate.faults[u"MoveAxis"] = Tsimulatorfault::servererror;
  EXPECT_TRUE(driver->StartMoveNorth(1));
  EXPECT_TRUE(driver->StopMoveNorth());
  EXPECT_EQ(lines().size(), 1u);
  driver->errorwindow->Close();  // the user closes the window: the next report shows again
  EXPECT_TRUE(driver->StopMoveNorth());
  EXPECT_EQ(lines().size(), 2u);
  // Without rate moves: true without a call, the labels still listed.
  driver->canmoveaxis = false;
  clearcalls();
  EXPECT_TRUE(driver->StartMoveEast(1));
  EXPECT_TRUE(driver->StopMoveEast());
  EXPECT_TRUE(simulatorstate.calls.empty());
  EXPECT_FALSE(driver->GetRateNames().empty());
}

TEST_F(ASCOM, AbortReportsWhetherItWorked) {
  ASSERT_EQ(open(), 1);
  EXPECT_TRUE(driver->Abort());
  simulatorstate.faults[u"AbortSlew"] = Tsimulatorfault::servererror;
  EXPECT_FALSE(driver->Abort());
  EXPECT_EQ(lines().size(), 1u);
}

TEST_F(ASCOM, DateAndTimeAsOleDates) {
  ASSERT_EQ(open([](Tsimulatorstate& s) { s.utcdate = 36526.5; }), 1);  // 2000-01-01 12:00
  double jd = 0;
  ASSERT_TRUE(driver->GetDateTime(&jd));
  EXPECT_EQ(jd, 2451545.0);
  EXPECT_TRUE(driver->SetDateTime(2451545.0 + 0.25));
  EXPECT_EQ(simulatorstate.utcdate, 36526.75);
  EXPECT_EQ(simulatorstate.calls.back().args[0].vt, com::VT_R8);
}

TEST_F(ASCOM, SiteWithEastPositiveLongitudes) {
  ASSERT_EQ(open([](Tsimulatorstate& s) {
              s.latitude = 45.5;
              s.longitude = 9.2;
              s.elevation = 250;
            }),
            1);
  double lat = 0, lon = 0, h = 0;
  ASSERT_TRUE(driver->GetSite(&lat, &lon, &h));
  EXPECT_DOUBLE_EQ(lat, 45.5 * pi / 180);
  EXPECT_DOUBLE_EQ(lon, -9.2 * pi / 180);
  EXPECT_EQ(h, 250);
  struct Tcase {
    double longitude;  // radians, east negative
    double written;    // degrees, east positive
  } cases[] = {{-0.16, 9.1673}, {3.5, 159.4648}, {pi, 180}, {-pi, 180}};
  for (const Tcase& c : cases) {
    ASSERT_TRUE(driver->SetSite(0.5, c.longitude, 100));
    EXPECT_NEAR(simulatorstate.longitude, c.written, 5e-5) << c.longitude;
  }
  EXPECT_EQ(simulatorstate.elevation, 100);
  // Without a readable elevation: 0, latitude and longitude still read.
  driver->canelevation = false;
  h = -1;
  ASSERT_TRUE(driver->GetSite(&lat, &lon, &h));
  EXPECT_EQ(h, 0);
  EXPECT_DOUBLE_EQ(lat, 0.5 * 180 / pi * pi / 180);
}

TEST_F(ASCOM, DateAndSiteFailuresAreReportedAndCaught) {
  ASSERT_EQ(open(), 1);
  simulatorstate.faults[u"UTCDate"] = Tsimulatorfault::servererror;
  simulatorstate.faults[u"SiteLatitude"] = Tsimulatorfault::notanumber;
  simulatorstate.faults[u"SiteLongitude"] = Tsimulatorfault::unknownname;
  double jd = 0, lat = 0, lon = 0, h = 0;
  EXPECT_NO_THROW({
    EXPECT_FALSE(driver->GetDateTime(&jd));
    EXPECT_FALSE(driver->SetDateTime(2451545.0));
    EXPECT_FALSE(driver->GetSite(&lat, &lon, &h));
    EXPECT_FALSE(driver->SetSite(0.5, 0.1, 0));
  });
  const std::string errore = uistring(ui::ascomerror);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Quilmar.Simulator.Telescope: Simulated failure", errore + ": " + errore}));
}

TEST_F(ASCOM, AMalformedRateCollectionOnlyTurnsRateMovesOff) {
  ASSERT_EQ(open([](Tsimulatorstate& s) { s.faults[u"AxisRates"] = Tsimulatorfault::notanumber; }), 1);
  EXPECT_FALSE(driver->canmoveaxis);
  EXPECT_TRUE(driver->speeds.empty());
  EXPECT_EQ(driver->GetCapabilities() & 0x400, 0);
}

TEST_F(ASCOM, TheChooserOffersTheRegisteredTelescopes) {
  const auto classes = com::registeredclasses("Telescope");
  ASSERT_FALSE(classes.empty());
  EXPECT_EQ(classes[0].progid, simulatorprogid);
}

}  // namespace
