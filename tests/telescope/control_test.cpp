// The rules of the control panel: its shape for each capability mask, the direction buttons in both modes
// with the reversals, and the mount's universal time against the chart's TT.
#include <cmath>

#include "core/base/timescales.h"
#include "telescope/control.h"
#include "telescopetestsupport.h"

namespace {

TEST(PanelShape, EachMaskKeepsWhatItsBitsOffer) {
  struct Tcase {
    const char* name;
    int mask;
    bool directions, rateradio, stepradio, startinsteps, position;
    std::vector<int> buttons;
  } cases[] = {
      {"LX200 0x207FF", 0x207FF, true, true, true, false, true,
       {603, 601, 602, 604, 605, 606, 607, 608}},
      {"compatible 0x1C: the position group, GoTo and the close only", 0x1C, false, false, false, false, true,
       {603, 602}},
      {"NexStar 0x1D: no direction area", 0x1D, false, false, false, false, true, {603, 602}},
      {"NexStar 11 0x21D", 0x21D, false, false, false, false, true, {603, 601, 602}},
      {"Ultima 0x21F", 0x21F, false, false, false, false, true, {603, 601, 602, 604}},
      {"an automation driver that only connects 0x18", 0x18, false, false, false, false, false, {}},
      {"rate moves only", 0x418, true, true, false, false, false, {}},
      {"step moves only", 0x20018, true, false, true, true, false, {}},
      {"sync only keeps the position group", 0x1A, false, false, false, false, true, {603, 604}},
      {"alignment", 0x81D, false, false, false, false, true, {603, 602, 609}},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    const Tpanelshape s = panelshape(c.mask);
    EXPECT_EQ(s.directions, c.directions);
    EXPECT_EQ(s.rateradio, c.rateradio);
    EXPECT_EQ(s.stepradio, c.stepradio);
    EXPECT_EQ(s.startinsteps, c.startinsteps);
    EXPECT_EQ(s.position, c.position);
    EXPECT_EQ(s.buttons, c.buttons);
  }
}

TEST(DirectionButtons, StepsMoveByTheirAnglesWithTheReversals) {
  const double x60 = 60 * arcsecond;
  struct Tcase {
    const char* name;
    Tdirection d;
    bool flipns, flipew;
    double dra, ddec;
  } cases[] = {
      {"north", Tdirection::north, false, false, 0, x60},
      {"south", Tdirection::south, false, false, 0, -x60},
      {"east", Tdirection::east, false, false, x60, 0},
      {"west", Tdirection::west, false, false, -x60, 0},
      {"north with N <-> S moves south", Tdirection::north, true, false, 0, -x60},
      {"east with E <-> W moves west", Tdirection::east, false, true, -x60, 0},
      {"N <-> S leaves east alone", Tdirection::east, true, false, x60, 0},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    const Tmoveaction a = pressaction(c.d, stepselection + 1, 0x207FF, c.flipns, c.flipew);
    ASSERT_EQ(a.kind, Tmoveaction::moveby);
    EXPECT_NEAR(a.dra, c.dra, 1e-15);
    EXPECT_NEAR(a.ddec, c.ddec, 1e-15);
  }
  // The three steps, and no step past them.
  EXPECT_NEAR(stepangle(0), 15 * arcsecond, 1e-18);
  EXPECT_NEAR(stepangle(1), 60 * arcsecond, 1e-18);
  EXPECT_NEAR(stepangle(2), 5 * arcminute, 1e-18);
  EXPECT_EQ(stepangle(3), 0);
  EXPECT_EQ(stepangle(-1), 0);
  // Without step moves a press in step mode does nothing.
  EXPECT_EQ(pressaction(Tdirection::north, stepselection, 0x418, false, false).kind, Tmoveaction::none);
}

TEST(DirectionButtons, RateModeStartsAtThePressAndStopsAtTheRelease) {
  struct Tcase {
    const char* name;
    Tdirection pressed;
    bool flipns, flipew;
    Tdirection moved;
  } cases[] = {
      {"north", Tdirection::north, false, false, Tdirection::north},
      {"north reversed", Tdirection::north, true, false, Tdirection::south},
      {"south reversed", Tdirection::south, true, false, Tdirection::north},
      {"east reversed", Tdirection::east, false, true, Tdirection::west},
      {"west reversed", Tdirection::west, false, true, Tdirection::east},
      {"west, N <-> S only", Tdirection::west, true, false, Tdirection::west},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    const Tmoveaction press = pressaction(c.pressed, 2, 0x207FF, c.flipns, c.flipew);
    EXPECT_EQ(press.kind, Tmoveaction::start);
    EXPECT_EQ(press.direction, c.moved);
    EXPECT_EQ(press.rate, 2);
    const Tmoveaction release = releaseaction(c.pressed, 0x207FF, c.flipns, c.flipew);
    EXPECT_EQ(release.kind, Tmoveaction::stop);
    EXPECT_EQ(release.direction, c.moved);
  }
  // The release stops in step mode too, when the driver has rate moves; without them it does nothing.
  EXPECT_EQ(releaseaction(Tdirection::east, 0x20018, false, false).kind, Tmoveaction::none);
  EXPECT_EQ(pressaction(Tdirection::east, 0, 0x20018, false, false).kind, Tmoveaction::none);
}

// One start at the press and one stop at the release reach the mount, in that order.
class PanelMoves : public Tmountfixture {};

TEST_F(PanelMoves, OneStartAndOneStopPerPressOnTheMount) {
  usemount(Tprotocol::lx200);
  std::unique_ptr<TTelescope> d = maketelescope(telescopetype_lx200);
  ASSERT_EQ(d->Open("COM9"), 1);
  const std::size_t before = mount->commands().size();
  EXPECT_TRUE(runmoveaction(*d, pressaction(Tdirection::east, 1, 0x207FF, false, true)));
  EXPECT_TRUE(runmoveaction(*d, releaseaction(Tdirection::east, 0x207FF, false, true)));
  const auto c = commandsafter(before + 3);
  EXPECT_EQ(std::vector<std::string>(c.begin() + static_cast<long>(before), c.end()),
            (std::vector<std::string>{"RC", "Mw", "Qw"}));
  d->Close();
}

TEST(MountClock, UniversalTimeAndTheChartsTTConvertBothWays) {
  resettimescales();
  // 2024-03-21 12:00 TT. Delta T was about 69.2 s in 2024 (IERS Bulletin A: TAI - UTC = 37 s, TT - TAI =
  // 32.184 s, UT1 - UTC within 0.1 s), so the mount's UT is about 69 s earlier.
  const double jdtt = 2460391.0;
  const double jdut = tttout(jdtt);
  EXPECT_NEAR((jdtt - jdut) * 86400, 69.2, 0.6);
  const struct {
    double jdtt;
  } cases[] = {{2451545.0}, {2460391.0}, {2415020.0}, {2299160.5}, {2488069.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jdtt);
    EXPECT_NEAR((uttott(tttout(c.jdtt)) - c.jdtt) * 86400, 0, 1e-4);  // well below a millisecond
  }
}

}  // namespace
