// The control panel against the simulated mount on a pseudo-terminal: the connection through the type and
// port dialogs, the shape for each mask, the poll that moves the marker, the direction buttons in both modes,
// GoTo and Sync to the chart's centre, the clock and the site both ways, and the failures that close it.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>

#include <cmath>

#include "chart/view/display.h"
#include "chart/frame/painter.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/observer.h"
#include "settings/sites.h"
#include "telescope/control.h"
#include "telescope/windows/typedialog.h"
#include "windowtestsupport.h"

namespace {

using namespace windowtest;

// Fixture for the panel tests. The options live in globals, so they are reset on both sides of
// each test. `host` queues the answers to questions and records notices, questions, redraws and
// centrings, and the tests read those records back instead of meeting message boxes.
class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    telescopeoptions.reset();
    // Connecting with this option on starts the chart's clock (see
    // ConnectingSetsTheChartClockToFollowTheComputer). It is off here so that the tests which set
    // `currentjd` themselves keep their date.
    telescopeoptions.settimeonconnect = 0;
  }
  void TearDown() override { telescopeoptions.reset(); }

  // Opens the panel with the type button `typebutton` (601..608) and COM9, and waits for Open's answer.
  TLX200Window* open(int typebutton, bool serial = true) {
    *telescopepreferences.defaultcom = 9;
    // The answers are queued first, because the dialogs come up inside opentelescopecontrol,
    // before it returns.
    whenmodal<TTelescopeTypeDialog>([typebutton](TTelescopeTypeDialog& d) { d.click(typebutton); });
    if (serial) whenmodal<TSelectComDialog>([](TSelectComDialog& d) { d.click(idok); });
    opentelescopecontrol(nullptr);
    // The wait also ends when the window has gone, so a failed connection passes this line. The
    // returned pointer may then be null, and callers check both it and connected().
    EXPECT_TRUE(pumpuntil([] { return !telescopewindow || telescopewindow->connected(); }));
    return telescopewindow;
  }
  // isHidden() tells whether this control itself was hidden, whatever the state of its parents.
  // The control is dereferenced, so an id removed by a mask must still exist as a hidden widget.
  bool shown(TLX200Window* p, int id) { return !p->control(id)->isHidden(); }

  Thost host;
};

// Runs the type buttons of three drivers and compares the controls left on the panel with the
// driver's capability mask. 0x207FF has bits 0 to 10 and bit 17 set, 0x1C has bits 2 to 4, and
// 0x1D adds bit 0 to those, yet shows the same controls as 0x1C.
TEST_F(Panel, ShapedToTheMaskOfEachDriver) {
  struct Tcase {
    const char* name;
    const char* picture;
    Tprotocol protocol;
    int button;
    int mask;
    bool directions;
    std::vector<int> buttons;  // command buttons shown
  } cases[] = {
      {"LX200", "panel_lx200", Tprotocol::lx200, 601, 0x207FF, true, {601, 602, 603, 604, 605, 606, 607, 608}},
      {"compatible: the position group, GoTo and the close only", "panel_compatible", Tprotocol::lx200, 603, 0x1C, false, {602, 603}},
      {"NexStar: no direction area", "panel_nexstar", Tprotocol::nexstar, 605, 0x1D, false, {602, 603}},
  };
  // Size of the full panel, filled in by the LX200 case. That case has to stay first in the table:
  // with `fullheight` still 0 the height comparison of the other cases would fail.
  int fullheight = 0, fullwidth = 0;
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    Tmountsetup mount(c.protocol);
    TLX200Window* p = open(c.button);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->connected());
    EXPECT_EQ(p->capabilities(), c.mask);
    pumpfor(0.6);  // one poll: the position shown
    grabwindow(p, c.picture);
    for (int id : {panel_north, panel_south, panel_east, panel_west, panel_ratelist, panel_flipns, panel_flipew})
      EXPECT_EQ(shown(p, id), c.directions) << id;
    EXPECT_TRUE(shown(p, panel_positiongroup));
    // 609 appears in no case's list, so it is expected to be hidden throughout.
    for (int id : {601, 602, 603, 604, 605, 606, 607, 608, 609}) {
      const bool kept = std::find(c.buttons.begin(), c.buttons.end(), id) != c.buttons.end();
      EXPECT_EQ(shown(p, id), kept) << id;
      // For the align button just the visibility is checked; for the others, being shown and being
      // enabled must go together.
      if (id != panel_align) {
        EXPECT_EQ(p->control(id)->isEnabled(), kept) << id;
      }
    }
    if (c.mask == 0x207FF) {
      fullheight = p->height();
      fullwidth = p->width();
      // The direction buttons and the reversal boxes name the points alike: "W" beside "E <-> W".
      const struct {
        int id;
        const char* text;
      } labels[] = {{panel_north, "N"}, {panel_south, "S"}, {panel_east, "E"}, {panel_west, "W"},
                    {panel_flipns, "N <-> S"}, {panel_flipew, "E <-> W"}};
      for (const auto& l : labels) EXPECT_EQ(p->control<QAbstractButton>(l.id)->text().toStdString(), l.text) << l.id;
      // Rate mode first, with the mount's four rates.
      EXPECT_EQ(p->checkstate(panel_rate), 1);
      EXPECT_EQ(p->control<QListWidget>(panel_ratelist)->count(), 4);
      // In rate mode the selection is the plain row number; in step mode it starts at 100 (row 2
      // gives 102 in StepModeMovesOneStepPerPress).
      EXPECT_EQ(p->moveselection(), 0);
    } else {
      EXPECT_LT(p->height(), fullheight);  // the panel shrinks by what it removed
      EXPECT_EQ(p->width(), fullwidth);    // and keeps its width
    }
  }
}

TEST_F(Panel, TheTelescopeIsPublishedOnlyOnceOpenHasAnswered) {
  Tmountsetup mount(Tprotocol::lx200, 1.0);
  // A mount that keeps the short format makes Open wait out a reply: the panel is up meanwhile.
  mount.mount->state([](Tmountstate& s) {
    s.longformat = false;
    s.formattoggles = false;
  });
  *telescopepreferences.defaultcom = 9;
  whenmodal<TTelescopeTypeDialog>([](TTelescopeTypeDialog& d) { d.click(601); });
  whenmodal<TSelectComDialog>([](TSelectComDialog& d) { d.click(idok); });
  opentelescopecontrol(nullptr);
  ASSERT_TRUE(telescopewindow);
  EXPECT_TRUE(telescopewindow->isVisible());
  // No events are pumped between opentelescopecontrol and the wait further down, so these checks
  // see the state before Open's answer has been handled. Pumping here could let the connection
  // complete and spoil them.
  EXPECT_FALSE(telescopewindow->connected());
  EXPECT_EQ(telescopestate.telescope, nullptr);
  EXPECT_FALSE(telescopewindow->control(panel_gotocentre)->isEnabled());
  // The type is set as soon as the dialogs are answered, well before the telescope pointer. A
  // valid type is therefore no sign of a connection; the pointer is.
  EXPECT_EQ(telescopestate.telescopetype, telescopetype_lx200);
  ASSERT_TRUE(pumpuntil([] { return telescopewindow->connected(); }, 15));
  ASSERT_NE(telescopestate.telescope, nullptr);
  EXPECT_EQ(telescopestate.telescope->GetCapabilities(), 0x207FF);
}

TEST_F(Panel, ThePollMovesTheMarkerAndTheTexts) {
  Tmountsetup mount(Tprotocol::lx200);
  TLX200Window* p = open(601);
  ASSERT_TRUE(p && p->connected());
  double ra = 0, dec = 0;
  EXPECT_TRUE(telescopemarkerposition(ra, dec));  // drawn from the start, at the last position
  mount.mount->state([](Tmountstate& s) {
    // Whole seconds of time and of arc, so the position passes through the mount's text replies
    // without rounding and can be checked to half an arcsecond.
    s.ra = (5 + 35.0 / 60 + 17.0 / 3600) * hour;
    s.dec = -(5 + 23.0 / 60 + 28.0 / 3600) * degree;
  });
  // This just waits for the poll that brings the new position: 5h 35m 17s is 5.58806 h, well
  // within 0.01 h of 5.588. The exact checks follow.
  ASSERT_TRUE(pumpuntil([] { return std::fabs(telescopestate.telescopera - 5.588 * hour) < 0.01 * hour; }, 3));
  EXPECT_NEAR(telescopestate.telescopera, (5 + 35.0 / 60 + 17.0 / 3600) * hour, 0.5 * arcsecond);
  EXPECT_NEAR(telescopestate.telescopedec, -(5 + 23.0 / 60 + 28.0 / 3600) * degree, 0.5 * arcsecond);
  EXPECT_EQ(p->text(panel_ratext), QStringLiteral("05h 35m 17s"));
  EXPECT_EQ(p->text(panel_dectext), QString::fromUtf8("-05\u00B0 23' 28''"));
  EXPECT_TRUE(telescopemarkerposition(ra, dec));
  EXPECT_EQ(ra, telescopestate.telescopera);
  EXPECT_GT(host.redraws, 0);
  // The view follows the telescope when asked to.
  telescopeoptions.keepcentred = 1;
  // Forgets earlier centrings, so that what is found after the wait comes from polls made with the
  // option on.
  host.centred.clear();
  pumpfor(0.6);
  ASSERT_FALSE(host.centred.empty());
  EXPECT_EQ(host.centred.back().first, telescopestate.telescopera);
}

TEST_F(Panel, AFailedPollClosesThePanelFirstThenSaysSo) {
  Tmountsetup mount(Tprotocol::lx200);
  TLX200Window* p = open(601);
  ASSERT_TRUE(p && p->connected());
  // A run of faults rather than one, so that a repeated request would fail as well.
  mount.mount->queuefaults(std::vector<Tmountfault>(10, Tmountfault::timeout));
  ASSERT_TRUE(pumpuntil([&] { return !host.notices.empty(); }, 5));
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_EQ(host.notices[0].text, "Errore di comunicazione");
  // The host notes the state at the moment of the notice, which is how the order shows: the panel
  // and the telescope were already gone when the message appeared. One notice for ten queued
  // faults also means the polling has stopped.
  EXPECT_FALSE(host.notices[0].panelopen);
  EXPECT_FALSE(host.notices[0].telescope);
  EXPECT_EQ(telescopestate.telescopetype, -1);
  EXPECT_EQ(telescopestate.comport, -1);
  double ra, dec;
  EXPECT_FALSE(telescopemarkerposition(ra, dec));  // the marker has gone
  // The link outlives the panel for a while and holds the serial port until it has finished.
  // Checking the port without this wait would race with it.
  waitforretiredlinks();
  EXPECT_FALSE(serialisopen());
}

TEST_F(Panel, AMountThatCannotBeReachedClosesThePanelWithTheMessage) {
  Tmountsetup mount(Tprotocol::lx200, 0.01);
  mount.mount->queuefaults(std::vector<Tmountfault>(5, Tmountfault::timeout));
  // The result is dropped on purpose: the panel closes by itself here, so the pointer is expected
  // to be null.
  open(601);
  ASSERT_TRUE(pumpuntil([&] { return !host.notices.empty(); }, 5));
  EXPECT_EQ(host.notices[0].text, "Impossibile comunicare con il telescopio");
  EXPECT_FALSE(host.notices[0].panelopen);
  EXPECT_EQ(telescopestate.telescope, nullptr);
  EXPECT_EQ(telescopestate.telescopetype, -1);
}

TEST_F(Panel, CancellingTheTypeOrThePortOpensNothing) {
  Tmountsetup mount(Tprotocol::lx200);
  whenmodal<TTelescopeTypeDialog>([](TTelescopeTypeDialog& d) { d.click(idcancel); });
  opentelescopecontrol(nullptr);
  // Gives pending events a chance to run, so that a panel opened late would be noticed.
  pumpfor(0.05);
  EXPECT_FALSE(telescopewindow);
  EXPECT_EQ(telescopestate.telescopetype, -1);
  whenmodal<TTelescopeTypeDialog>([](TTelescopeTypeDialog& d) { d.click(601); });
  whenmodal<TSelectComDialog>([](TSelectComDialog& d) { d.click(idcancel); });
  opentelescopecontrol(nullptr);
  pumpfor(0.05);
  EXPECT_FALSE(telescopewindow);
  EXPECT_EQ(telescopestate.telescope, nullptr);
  EXPECT_TRUE(host.notices.empty());
  // No port that can be opened: the notice, and nothing opens.
  serialconfig.portpaths.clear();
  // Only the type dialog gets an answer, because without a usable port the port dialog does not
  // come up.
  whenmodal<TTelescopeTypeDialog>([](TTelescopeTypeDialog& d) { d.click(601); });
  opentelescopecontrol(nullptr);
  pumpfor(0.05);
  EXPECT_FALSE(telescopewindow);
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_EQ(host.notices[0].text, "Nessuna porta COM disponibile");
  EXPECT_EQ(host.notices[0].caption, "Errore");
}

TEST_F(Panel, ThePortDialogListsFreePortsAndStartsAtTheLastOne) {
  Tmountsetup mount(Tprotocol::lx200);
  Tsimmount other(Tprotocol::lx200);
  Tsimmount third(Tprotocol::lx200);
  serialconfig.portpaths[3] = other.path();
  serialconfig.portpaths[12] = third.path();
  // COM12 is in use by another program.
  ASSERT_TRUE(serialopen("COM12", 9600, 8, 0, 0, 100));
  *telescopepreferences.defaultcom = 9;
  TSelectComDialog d(nullptr);
  d.setupdialog();
  grabwindow(&d, "portdialog");
  // Ports 3, 9 and 12 are configured; 12 is left out because it is held open. The list is in
  // number order, while the selection follows the stored default, here the second row.
  EXPECT_EQ(d.ports(), (std::vector<int>{3, 9}));
  EXPECT_EQ(d.text(301), QStringLiteral("COM9"));
  d.select(301, 0);
  d.click(idok);
  EXPECT_EQ(telescopestate.comport, 3);
  EXPECT_EQ(*telescopepreferences.defaultcom, 3);
  // Releases COM12, opened above, so that the port is free for the tests that follow.
  serialclose();
}

TEST_F(Panel, RateModeSendsOneStartAtThePressAndOneStopAtTheRelease) {
  Tmountsetup mount(Tprotocol::lx200);
  TLX200Window* p = open(601);
  ASSERT_TRUE(p && p->connected());
  p->select(panel_ratelist, 1);  // "Centre"
  // The mount has already logged the commands of the connection, so the comparison starts from
  // this count.
  auto base = mount.mount->commands().size();
  // The east button held: the arrow key's auto-repeat sends nothing more.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  // Qt reports a held key as release and press pairs flagged as auto-repeat. Both kinds must be
  // ignored: acting on the repeated release would stop the telescope while the key is still down.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
  QKeyEvent repeatup(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, QString(), true);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
  // The events go to the list, not to the panel, since the list would otherwise use the arrow keys
  // to change its own row. The panel has to catch them first.
  QApplication::sendEvent(p->control(panel_ratelist), &down);
  for (int i = 0; i < 3; ++i) {
    QApplication::sendEvent(p->control(panel_ratelist), &repeatup);
    QApplication::sendEvent(p->control(panel_ratelist), &repeat);
  }
  QApplication::sendEvent(p->control(panel_ratelist), &up);
  pumpfor(0.2);
  // Picks the motion commands logged from index `from` on: M moves, Q stops, R sets the rate. The
  // poll keeps adding its own requests to the log, so the whole list could not be compared.
  auto moves = [&](std::size_t from) {
    std::vector<std::string> m;
    const std::vector<std::string> all = mount.mount->commands();
    for (std::size_t i = from; i < all.size(); ++i)
      if (all[i][0] == 'M' || all[i][0] == 'Q' || all[i][0] == 'R') m.push_back(all[i]);
    return m;
  };
  EXPECT_EQ(moves(base), (std::vector<std::string>{"RC", "Me", "Qe"}));
  // With "N <-> S" ticked the N button moves south; with "E <-> W" the E button moves west.
  p->click(panel_flipns);
  p->click(panel_flipew);
  base = mount.mount->commands().size();
  p->press(Tdirection::north);
  p->release(Tdirection::north);
  p->press(Tdirection::east);
  p->release(Tdirection::east);
  pumpfor(0.2);
  // The argument of press() names the button, not the motion: with both boxes ticked, north gives
  // "Ms" and east gives "Mw". The stop must name the same reversed direction as the start, and the
  // rate is sent again at each press.
  EXPECT_EQ(moves(base), (std::vector<std::string>{"RC", "Ms", "Qs", "RC", "Mw", "Qw"}));
}

TEST_F(Panel, StepModeMovesOneStepPerPress) {
  Tmountsetup mount(Tprotocol::lx200);
  TLX200Window* p = open(601);
  ASSERT_TRUE(p && p->connected());
  // Starts from declination 0, so that the declination read afterwards is the size of the step
  // itself.
  mount.mount->state([](Tmountstate& s) {
    s.ra = 3 * hour;
    s.dec = 0;
  });
  p->click(panel_step);
  auto* list = p->control<QListWidget>(panel_ratelist);
  // Changing the mode refills the list: three steps take the place of the four rates.
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("15\""));
  EXPECT_EQ(list->item(2)->text(), QStringLiteral("5'"));
  p->select(panel_ratelist, 2);  // 5'
  EXPECT_EQ(p->moveselection(), 102);
  p->press(Tdirection::north);
  p->release(Tdirection::north);  // the LX200 has rate moves: the release stops in either mode
  // The wait ends at the first change of declination and the value is read right after it, so the
  // check relies on the simulated mount making the step in one jump.
  ASSERT_TRUE(pumpuntil([&] {
    bool moved = false;
    mount.mount->state([&](Tmountstate& s) { moved = s.dec > 0; });
    return moved;
  }, 3));
  double dec = 0;
  mount.mount->state([&](Tmountstate& s) { dec = s.dec; });
  // 5' is 300"; the tolerance leaves room for rounding to whole arcseconds on the way to the
  // mount.
  EXPECT_NEAR(dec, 5 * arcminute, 0.6 * arcsecond);
}

TEST_F(Panel, GoToAndSyncAimAtTheChartsCentre) {
  Tmountsetup mount(Tprotocol::lx200);
  // The date comes first and calcframes() after it, since the equator matrix used below has to
  // belong to this date.
  currentjd = 2460391.0;
  calcframes();
  // The camera looks at M 42 (true equator of date; 5h 35m 17s, -5 deg 23' 28").
  const double a = (5 + 35.0 / 60 + 17.0 / 3600) * hour, d = -(5 + 23.0 / 60 + 28.0 / 3600) * degree;
  // In these axes y points to the celestial pole, hence sin(d) in the middle. The product with the
  // equator matrix takes the direction from the equator of date into the scene.
  const T3dvector forward = T3dvector(std::cos(d) * std::cos(a), std::sin(d), std::cos(d) * std::sin(a)) * equatormatrix;
  // Builds an orthonormal view around `forward`. The cross product with the y axis is not of unit
  // length and needs normalizing; `up` does not, being the product of two perpendicular unit
  // vectors. A forward direction along y would give a zero vector here.
  T3dvector right = T3dvector(0, 1, 0) % forward;
  right.Normalize();
  const T3dvector up = forward % right;
  setmatrixrow(skycamera.view, 0, right);
  setmatrixrow(skycamera.view, 1, up);
  setmatrixrow(skycamera.view, 2, forward);
  TLX200Window* p = open(601);
  ASSERT_TRUE(p && p->connected());
  p->click(panel_gotocentre);
  ASSERT_TRUE(pumpuntil([&] { return std::fabs(telescopestate.telescopera - a) < 1 * arcsecond; }, 3));
  EXPECT_NEAR(telescopestate.telescopedec, d, 1 * arcsecond);
  const auto c = mount.mount->commands();
  EXPECT_NE(std::find(c.begin(), c.end(), "Sr 05:35:17"), c.end());
  // The literal is split because a hex escape takes in all the hex digits that follow: written in
  // one piece, the 23 of the minutes would become part of the escape.
  EXPECT_NE(std::find(c.begin(), c.end(), "Sd -05\xDF" "23:28"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "MS"), c.end());
  // Sync: the mount takes the centre as its position.
  mount.mount->state([](Tmountstate& s) { s.ra = s.dec = 0; });
  // Marks the end of the log before the click, so that "CM" is looked for among the later commands
  // alone.
  const std::size_t before = mount.mount->commands().size();
  p->click(panel_sync);
  pumpfor(0.2);
  double ra = 0;
  mount.mount->state([&](Tmountstate& s) { ra = s.ra; });
  EXPECT_NEAR(ra, a, 1 * arcsecond);
  const auto after = mount.mount->commands();
  EXPECT_NE(std::find(after.begin() + static_cast<long>(before), after.end(), "CM"), after.end());
}

// The object information window's way: the published telescope (waits for the mount) or the panel's link.
TEST_F(Panel, OtherWindowsPointTheTelescopeThroughTheProxyOrThePanel) {
  Tmountsetup mount(Tprotocol::lx200);
  EXPECT_FALSE(sendtelescopegoto(1, 0));  // no panel
  TLX200Window* p = open(601);
  ASSERT_TRUE(p && p->connected());
  // A plain pointer into the published telescope: it is valid while the panel stays open and must
  // not be used after the close below.
  TTelescope* t = telescopestate.telescope.get();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->GetCapabilities() & telescopecap_goto);
  EXPECT_TRUE(t->GoTo(2 * hour, 10 * degree));  // answered once the mount has answered
  double ra = 0;
  mount.mount->state([&](Tmountstate& s) { ra = s.ra; });
  EXPECT_NEAR(ra, 2 * hour, 1 * arcsecond);
  EXPECT_TRUE(t->Sync(3 * hour, 10 * degree));
  EXPECT_TRUE(sendtelescopegoto(4 * hour, -20 * degree));  // returns at once
  // sendtelescopegoto does not wait for the mount, unlike t->GoTo above, so the position has to be
  // polled until it arrives.
  ASSERT_TRUE(pumpuntil([&] {
    mount.mount->state([&](Tmountstate& s) { ra = s.ra; });
    return std::fabs(ra - 4 * hour) < 1 * arcsecond;
  }));
  EXPECT_TRUE(sendtelescopesync(5 * hour, -20 * degree));
  ASSERT_TRUE(pumpuntil([&] {
    mount.mount->state([&](Tmountstate& s) { ra = s.ra; });
    return std::fabs(ra - 5 * hour) < 1 * arcsecond;
  }));
  // After the panel has closed the published pointer is gone.
  p->click(panel_close);
  // Checked without pumping events: the pointer must be cleared by the time the click returns, or
  // another window could still reach a telescope whose panel has closed.
  EXPECT_EQ(telescopestate.telescope, nullptr);
  EXPECT_FALSE(sendtelescopegoto(1, 0));
}

TEST_F(Panel, AFailedGoToClosesThePanel) {
  Tmountsetup mount(Tprotocol::lx200);
  TLX200Window* p = open(601);
  ASSERT_TRUE(p && p->connected());
  mount.mount->queuefaults(std::vector<Tmountfault>(6, Tmountfault::timeout));
  p->click(panel_gotocentre);
  ASSERT_TRUE(pumpuntil([&] { return !host.notices.empty(); }, 5));
  EXPECT_EQ(host.notices[0].text, "Errore di comunicazione");
  // Either outcome is accepted, the window already gone or still there but hidden.
  EXPECT_FALSE(telescopewindow && telescopewindow->isVisible());
}

TEST_F(Panel, TheMountsUniversalTimeAndTheChartsTT) {
  Tmountsetup mount(Tprotocol::lx200);
  TLX200Window* p = open(601);
  ASSERT_TRUE(p && p->connected());
  // PC -> telescope: 2024-03-22 01:15:30 UT is sent as 06:15:30 local on a mount at UTC -5; the chart's clock
  // is TT, 69 s ahead (Delta T of 2024).
  mount.mount->state([](Tmountstate& s) { s.utcoffset = "-05"; });
  // Midnight of that day is 2460391.5; 01:15:30 is 4530 s, and 4530 / 86400 adds 0.05243.
  const double jdut = 2460391.5524305557;  // erfa.cal2jd(2024, 3, 22) + 01:15:30
  currentjd = uttott(jdut);
  EXPECT_NEAR((currentjd - jdut) * 86400, 69.2, 0.6);
  host.answers = {true};
  p->click(panel_settime);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0], "L'ora del telescopio verr\xE0 modificata. Continuare?");
  // The panel owns its questions: once answered, the keys go back to it and not to the main window.
  EXPECT_EQ(host.questionowners[0], static_cast<QWidget*>(p));
  pumpfor(0.3);
  const auto all = mount.mount->commands();
  EXPECT_NE(std::find(all.begin(), all.end(), "SL 06:15:30"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "SC 03/22/24"), all.end());
  // Telescope -> PC: the mount's 20:15:30 on 03/21/24 at -5 h is 2024-03-22 01:15:30 UT; the clock gets TT.
  mount.mount->state([](Tmountstate& s) {
    // The offset is what is added to local time to get UT: 20:15:30 plus 5 h passes midnight,
    // giving 01:15:30 on the 22nd. In the other direction above, "-05" turned 01:15:30 UT into
    // 06:15:30 local.
    s.date = "03/21/24";
    s.localtime = "20:15:30";
    s.utcoffset = "+05";
  });
  // An impossible date that marks the clock as not yet set; the wait below ends when the mount's
  // reply replaces it.
  currentjd = 0;
  host.answers = {true};
  p->click(panel_gettime);
  ASSERT_TRUE(pumpuntil([] { return currentjd != 0; }, 3));
  EXPECT_NEAR((currentjd - 2460391.5524305557) * 86400, 69.2, 0.6);
  // No: nothing is sent.
  const std::size_t before = mount.mount->commands().size();
  host.answers = {false};
  p->click(panel_settime);
  pumpfor(0.2);
  const auto after = mount.mount->commands();
  // The commands that set something begin with S. The poll goes on during the wait, so its
  // requests may be in the log, and just the S commands are counted.
  EXPECT_EQ(std::count_if(after.begin() + static_cast<long>(before), after.end(),
                          [](const std::string& c) { return c.rfind("S", 0) == 0; }),
            0);
}

TEST_F(Panel, TheSiteBothWays) {
  Tmountsetup mount(Tprotocol::lx200);
  TLX200Window* p = open(601);
  ASSERT_TRUE(p && p->connected());
  mount.mount->state([](Tmountstate& s) {
    s.longitude = "-009*11";
    s.latitude = "+45*28";
  });
  // These starting values differ from the ones expected later, so that a field the panel forgot to
  // write would show up.
  current_site_name = "Milano";
  current_site_index = 5;
  observer_body = 4;
  site_changed = 0;
  host.answers = {true};
  p->click(panel_getsite);
  ASSERT_TRUE(pumpuntil([] { return site_changed == 1; }, 3));
  // The mount's text holds whole arcminutes, and its sign is kept: "-009*11" becomes -(9 + 11/60)
  // degrees.
  EXPECT_NEAR(observer_latitude, (45 + 28.0 / 60) * degree, 1e-12);
  EXPECT_NEAR(observer_longitude, -(9 + 11.0 / 60) * degree, 1e-12);
  // The height is set to 0 rather than left at the old site's value.
  EXPECT_EQ(observer_height, 0);
  EXPECT_EQ(current_site_name, "Definito dall'utente");
  EXPECT_EQ(current_site_index, 0);
  EXPECT_EQ(observer_body, 3);
  // PC -> telescope.
  observer_latitude = -(33 + 52.0 / 60) * degree;
  observer_longitude = -(151 + 12.0 / 60) * degree;
  host.answers = {true};
  p->click(panel_setsite);
  pumpfor(0.3);
  std::string lat;
  mount.mount->state([&](Tmountstate& s) { lat = s.latitude; });
  EXPECT_EQ(lat, "-33*52");
  ASSERT_EQ(host.questionowners.size(), 2u);
  for (QWidget* owner : host.questionowners) EXPECT_EQ(owner, static_cast<QWidget*>(p));
}

TEST_F(Panel, ClosingEndsTheConnectionAndANewCommandStartsAgain) {
  Tmountsetup mount(Tprotocol::lx200);
  TLX200Window* p = open(601);
  ASSERT_TRUE(p && p->connected());
  std::unique_ptr<TTelescope>* published = &telescopestate.telescope;
  ASSERT_NE(*published, nullptr);
  // The command again: the open connection ends, the type dialog comes back.
  TLX200Window* q = open(602);  // Autostar this time
  ASSERT_TRUE(q && q->connected());
  // `p` is only compared here. Its window has been replaced and may be destroyed, so it must not
  // be dereferenced any more.
  EXPECT_NE(p, q);
  EXPECT_EQ(telescopestate.telescopetype, telescopetype_autostar);
  // "Chiudi".
  q->click(panel_close);
  pumpfor(0.05);
  EXPECT_FALSE(telescopewindow);
  EXPECT_EQ(telescopestate.telescope, nullptr);
  EXPECT_EQ(telescopestate.telescopetype, -1);
  EXPECT_EQ(telescopestate.comport, -1);
  waitforretiredlinks();
  EXPECT_FALSE(serialisopen());
}

TEST_F(Panel, ConnectingSetsTheChartClockToFollowTheComputer) {
  Tmountsetup mount(Tprotocol::lx200);
  telescopeoptions.settimeonconnect = 1;
  // The opposite of what is expected after connecting, so that each check proves a change.
  animating = 0;
  anim_use_clock = 0;
  anim_wait = 5;
  TLX200Window* p = open(601);
  ASSERT_TRUE(p && p->connected());
  EXPECT_EQ(animating, 1);
  EXPECT_EQ(anim_use_clock, 1);
  EXPECT_EQ(anim_wait, 1.0);
  EXPECT_EQ(anim_mode, 0);
  // The fixture resets the telescope options but not the chart's clock, so the animation is
  // stopped here for the tests that follow.
  animating = 0;
}

TEST_F(Panel, TheTypeDialogWritesCloseInfoBackAsZeroOrOne) {
  // The stored byte may hold more than 0 or 1: 5 counts as ticked and is written back as 1. This
  // happens although the box itself is hidden.
  for (std::uint8_t value : {0, 1, 5}) {
    SCOPED_TRACE(value);
    *telescopepreferences.closeinfo = value;
    TTelescopeTypeDialog d(nullptr);
    d.setupdialog();
    if (value == 0) grabwindow(&d, "typedialog");
    EXPECT_TRUE(d.typebutton(telescopetype_ultima2000)->isHidden());
    EXPECT_TRUE(d.typebutton(telescopetype_nexstar11)->isHidden());
    EXPECT_TRUE(d.closeinfobox()->isHidden());
    d.click(605);
    EXPECT_EQ(telescopestate.telescopetype, telescopetype_nexstar);
    EXPECT_EQ(*telescopepreferences.closeinfo, value ? 1 : 0);
  }
  // The loop left the NexStar type in the global. It is cleared first, so that the check after
  // Cancel shows that cancelling sets no type.
  telescopestate.telescopetype = -1;
  TTelescopeTypeDialog d(nullptr);
  d.setupdialog();
  d.click(idcancel);
  EXPECT_EQ(telescopestate.telescopetype, -1);
}

}  // namespace
