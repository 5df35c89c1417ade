// The automation driver through the panel (the simulated driver of the automation layer), its error window,
// and the two-star alignment with a driver that offers it.
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>

#include <algorithm>

#include "core/base/uistrings.h"

#include "widgets/uitext.h"
#include "telescope/ascomdriver.h"
#include "telescope/chooser.h"
#include "telescope/simulator.h"
#include "telescope/windows/alignment.h"
#include "telescope/windows/errorwindow.h"
#include "telescope/windows/typedialog.h"
#include "windowtestsupport.h"

namespace {

using namespace windowtest;

// The error window of a driver's log: the lines of its edit control.
class ErrorWindow : public ::testing::Test {
 protected:
  void SetUp() override { app(); }
  Thost host;
};

TEST_F(ErrorWindow, RepeatsAreSuppressedAndAClosedWindowStartsAgainEmpty) {
  Tascomerrorwindowlog log;
  struct Tcase {
    const char* name;
    std::vector<std::string> reports;
    std::vector<std::string> lines;
  } cases[] = {
      {"A, A, A: one line", {"A", "A", "A"}, {"S: A"}},
      {"A, B, A: three lines", {"A", "B", "A"}, {"S: A", "S: B", "S: A"}},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& r : c.reports) log.AppendMessage("S", r);
    ASSERT_NE(log.window(), nullptr);
    grabwindow(log.window(), c.lines.size() == 1 ? "errorwindow_once" : "errorwindow_three");
    EXPECT_EQ(log.window()->lines(), c.lines);
    EXPECT_TRUE(log.window()->isVisible());
    // Closing resets: the same error opens a new, empty window and shows its line again.
    log.window()->close();
    pumpfor(0.02);
    EXPECT_EQ(log.window(), nullptr);
  }
  log.AppendMessage("S", "A");
  ASSERT_NE(log.window(), nullptr);
  EXPECT_EQ(log.window()->lines(), (std::vector<std::string>{"S: A"}));
  // Escape in the edit control closes it like the close box.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(log.window()->edit(), &escape);
  pumpfor(0.02);
  EXPECT_EQ(log.window(), nullptr);
  log.AppendMessage("S", "A");
  ASSERT_NE(log.window(), nullptr);
  EXPECT_EQ(log.window()->lines().size(), 1u);
}

TEST_F(ErrorWindow, ItShowsWithoutTakingTheFocusAndKeepsItsMargins) {
  QWidget work;
  work.show();
  work.activateWindow();
  pumpfor(0.05);
  Tascomerrorwindowlog log;
  log.AppendMessage("Driver", "Errore del server");
  ASSERT_NE(log.window(), nullptr);
  pumpfor(0.05);
  EXPECT_TRUE(log.window()->testAttribute(Qt::WA_ShowWithoutActivating));
  // The offscreen platform activates every window it shows; a real display keeps the focus where it was.
  if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
    EXPECT_NE(QApplication::activeWindow(), log.window());
  }
  EXPECT_EQ(log.window()->size(), QSize(TASCOMErrorWindow::initialwidth, TASCOMErrorWindow::initialheight));
  log.window()->resize(400, 500);
  pumpfor(0.02);
  const QRect edit = log.window()->edit()->geometry();
  EXPECT_EQ(edit.left(), 5);
  EXPECT_EQ(edit.top(), 5);
  EXPECT_EQ(log.window()->width() - edit.right() - 1, 5);
  EXPECT_EQ(log.window()->height() - edit.bottom() - 1, 5);
}

// The automation driver in the panel: the chooser, the mask, and a passing server error on the position.
class AutomationPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    installascomwindows();
    setregistrystore(std::make_unique<Tmemoryregistry>());
    resetsimulatorstate();
    setchooserhook([](const std::u16string&) { return chosen(simulatorprogid); });
    telescopeoptions.settimeonconnect = 0;
  }
  void TearDown() override {
    if (telescopewindow) telescopewindow->Destroy();
    pumpfor(0.05);
    setchooserhook(nullptr);
    setregistrystore(nullptr);
    setascomerrorlogfactory(nullptr);
    resetsimulatorstate();
    resettelescopestate();
    telescopeoptions.reset();
  }
  TLX200Window* open() {
    whenmodal<TTelescopeTypeDialog>([](TTelescopeTypeDialog& d) { d.click(608); });
    opentelescopecontrol(nullptr);  // no port dialog for this driver
    EXPECT_TRUE(pumpuntil([] { return !telescopewindow || telescopewindow->connected(); }));
    return telescopewindow;
  }
  Thost host;
};

// The program's driver chooser asks through the window services, owned by the panel that connects: the
// registered drivers by name, the one chosen connected.
TEST_F(AutomationPanel, TheDriverIsChosenFromAListOwnedByThePanel) {
  installascomwindows();  // the program's chooser in place of the fixture's
  host.pick = "Telescopio simulato";
  TLX200Window* p = open();
  ASSERT_TRUE(p && p->connected());
  ASSERT_EQ(host.lists.size(), 1u);
  EXPECT_EQ(host.listowners[0], p);
  EXPECT_EQ(host.lists[0].title, uistring(ui::ascomchoosercaption));
  EXPECT_EQ(host.lists[0].prompt, uistring(ui::ascomchooserprompt));
  const auto& items = host.lists[0].items;
  EXPECT_NE(std::find(items.begin(), items.end(), "Telescopio simulato"), items.end());
}

TEST_F(AutomationPanel, AServerErrorOnThePositionIsShownAndTheLinkStays) {
  TLX200Window* p = open();
  ASSERT_TRUE(p && p->connected());
  EXPECT_EQ(p->capabilities(), 0x207FF);
  EXPECT_FALSE(p->link()->threaded());  // its calls stay on the window's thread
  simulatorstate.ra = 6;
  simulatorstate.dec = -30;
  ASSERT_TRUE(pumpuntil([] { return std::fabs(telescopestate.telescopera - pi / 2) < 1e-9; }, 3));
  simulatorstate.faults[u"RightAscension"] = Tsimulatorfault::servererror;
  pumpfor(1.2);  // two polls meet the error
  ASSERT_TRUE(telescopewindow && telescopewindow->connected());  // the link stands
  EXPECT_TRUE(host.notices.empty());
  auto* driver = dynamic_cast<TASCOMDriver*>(telescopestate.telescope.get());
  EXPECT_EQ(driver, nullptr);  // the rest of the program sees the proxy, not the driver
  auto* window = qobject_cast<TASCOMErrorWindow*>([] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TASCOMErrorWindow*>(w) && w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  }());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->lines(), (std::vector<std::string>{"Quilmar.Simulator.Telescope: Simulated failure"}));
  EXPECT_NEAR(telescopestate.telescopera, pi / 2, 1e-9);  // the position kept
  simulatorstate.faults.clear();
  simulatorstate.ra = 3;
  ASSERT_TRUE(pumpuntil([] { return std::fabs(telescopestate.telescopera - pi / 4) < 1e-9; }, 3));
}

// A driver that offers the two-star alignment, with two pairs.
class Taligningdriver : public TTelescope {
 public:
  static inline int firsts = 0, seconds = 0, resets = 0;
  static inline bool aligned = false;
  static inline int pairs = 2;
  bool UsesSerialPort() override { return false; }
  int Open(const char*) override { return 1; }
  bool Close() override { return true; }
  bool GetPosition(double* ra, double* dec) override {
    *ra = 1;
    *dec = 0.5;
    return true;
  }
  bool GoTo(double, double) override { return true; }
  int GetCapabilities() override { return 0x81D; }
  int GetAlignmentStars(int* count, Talignmentpair* p) override {
    if (!p) {
      *count = pairs;
      return pairs;
    }
    static char a[] = "Vega", b[] = "Altair", c[] = "Deneb", d[] = "Arturo";
    if (*count > 0) p[0] = {a, 4.87, 0.677, b, 5.20, 0.155};
    if (*count > 1) p[1] = {c, 5.42, 0.790, d, 3.73, 0.335};
    return *count;
  }
  bool AlignFirstStar(double, double) override {
    ++firsts;
    return true;
  }
  bool AlignSecondStar(double, double) override {
    ++seconds;
    aligned = true;
    return true;
  }
  void ResetAlignment() override {
    ++resets;
    aligned = false;
  }
  bool IsAligned() override { return aligned; }
};

class Alignment : public AutomationPanel {
 protected:
  void SetUp() override {
    AutomationPanel::SetUp();
    Taligningdriver::firsts = Taligningdriver::seconds = Taligningdriver::resets = 0;
    Taligningdriver::aligned = false;
    Taligningdriver::pairs = 2;
    settelescopefactory([](int) { return std::make_unique<Taligningdriver>(); });
  }
  void TearDown() override {
    settelescopefactory(nullptr);
    AutomationPanel::TearDown();
  }
};

// The flow's dialogs wait in event loops of their own: the test answers them from timers.
TEST_F(Alignment, TheFlowAlignsOnThePairChosen) {
  TLX200Window* p = open();
  ASSERT_TRUE(p && p->connected());
  EXPECT_FALSE(p->control(panel_align)->isHidden());
  std::vector<std::string> seen;
  whenshown<TTSASelect>([&](TTSASelect& select) {
    QListWidget* list = select.pairlist();
    seen.push_back(std::to_string(list->count()) + " " + tocp1252(list->item(1)->text()));
    grabwindow(&select, "alignment_select");
    // The panel stays usable meanwhile: a second start does nothing.
    p->click(panel_align);
    select.select(501, 1);
    whenshown<TTSAAlign>([&](TTSAAlign& first) {
      seen.push_back(tocp1252(first.windowTitle()) + (first.slewbutton()->isEnabled() ? " Punta" : ""));
      grabwindow(&first, "alignment_star");
      first.click(601);  // the chart turns to the star
      whenshown<TTSAAlign>([&](TTSAAlign& second) {
        seen.push_back(tocp1252(second.windowTitle()));
        second.click(idok);
      });
      first.click(idok);
    });
    select.click(idok);
  });
  p->click(panel_align);
  ASSERT_TRUE(pumpuntil([&] { return !host.notices.empty(); }));
  EXPECT_EQ(seen, (std::vector<std::string>{"2 Deneb - Arturo", "Deneb Punta", "Arturo"}));
  ASSERT_FALSE(host.centred.empty());
  EXPECT_EQ(host.centred.back(), std::make_pair(5.42, 0.790));
  EXPECT_EQ(host.notices[0].text, "Allineamento completato con successo");
  EXPECT_EQ(Taligningdriver::firsts, 1);
  EXPECT_EQ(Taligningdriver::seconds, 1);
  EXPECT_FALSE(alignmentrunning);
  // Again, with an alignment in force: No keeps it and the flow goes on to the pairs.
  host.answers = {false};
  bool listed = false;
  whenshown<TTSASelect>([&](TTSASelect& select) {
    listed = true;
    select.click(idcancel);
  });
  p->click(panel_align);
  ASSERT_TRUE(pumpuntil([&] { return listed && !alignmentrunning; }));
  EXPECT_EQ(host.questions.back(), "Si desidera annullare l'allineamento a due stelle esistente?");
  EXPECT_EQ(Taligningdriver::resets, 0);
  EXPECT_EQ(Taligningdriver::firsts, 1);
}

TEST_F(Alignment, AnEmptyListOrAClosedPanelEndsTheFlowWithoutAPair) {
  Taligningdriver::pairs = 0;
  TLX200Window* p = open();
  ASSERT_TRUE(p && p->connected());
  int rows = -1;
  whenshown<TTSASelect>([&](TTSASelect& select) {
    rows = select.pairlist()->count();
    select.click(idok);  // nothing to choose: no pair at index -1
  });
  p->click(panel_align);
  ASSERT_TRUE(pumpuntil([&] { return rows >= 0 && !alignmentrunning; }));
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(alignmentindex, -1);
  EXPECT_EQ(Taligningdriver::firsts, 0);
  // The panel closes while the first star waits: the flow stops at its next step.
  Taligningdriver::pairs = 2;
  bool closed = false;
  whenshown<TTSASelect>([&](TTSASelect& select) {
    whenshown<TTSAAlign>([&](TTSAAlign& first) {
      telescopewindow->click(panel_close);
      closed = telescopestate.telescope == nullptr;
      first.click(idok);
    });
    select.click(idok);
  });
  p->click(panel_align);
  ASSERT_TRUE(pumpuntil([&] { return closed && !alignmentrunning; }));
  EXPECT_EQ(Taligningdriver::firsts, 0);
  EXPECT_TRUE(host.notices.empty());
}

}  // namespace
