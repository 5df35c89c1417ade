// The find-object dialog driven by its control ids: the modes and their lists, the prefix buttons, the
// Flamsteed check, and over a generated data folder the searches of every mode (Betelgeuse by name, by Bayer
// letter, by Flamsteed number, by HIP and SAO number; M 42 from the Messier list and by designation, NGC 1976;
// Orion by its Italian and Latin names; Jupiter; Ceres; 1P/Halley; the ISS) and the notices after a search.
//
// The data folder is the build's, or the program folder named by QUILMAR_FULL_DATA (a folder holding "dati",
// such as a Release build's bin folder with the full sky); without sky data the searches are skipped (failed
// when QUILMAR_REQUIRE_DATA is set).
#include "tools/windows/findobjectdialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "chart/view/display.h"
#include "chart/startup/loader.h"
#include "core/base/datafiles.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/orbits.h"
#include "raster/framebuffer.h"
#include "sky/objectrecords.h"
#include "sky/positions.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "tests/chart/headless/headless.h"
#include "platform/platform.h"
#include "tests/core/testsupport.h"
#include "tests/isselements.h"
#include "tools/findobject.h"
#include "tests/tools/windows/windowtestsupport.h"
#include "tests/widgets/recordingchart.h"
#include "tests/widgets/scriptedanswerer.h"
#include "widgets/validators.h"

namespace {

namespace fs = std::filesystem;

// The test program's one application object, shared with its other test files.
using windowtest::app;

// Points the camera at the apparent place of a found object, as the program's centring does.
bool aim(const Tfound& found) {
  T3dvector p;
  if (found.object.insectors() && !found.record.empty()) {
    Object copy = found.object;
    copy.record = found.record;
    if (!objectposition(copy, p, true)) return false;
  } else if (!objectposition(found.object, p, true)) {
    return false;
  }
  p += aberrationvector * length(p);
  normalize(p);
  T3dvector right = p % T3dvector(0, 1, 0);
  if (norm2(right) < 1e-12) right = T3dvector(1, 0, 0);
  normalize(right);
  const T3dvector up = right % p;
  skycamera.view = T3x3matrix(right.x, right.y, right.z, up.x, up.y, up.z, p.x, p.y, p.z);
  return true;
}

// ---- The dialog without data --------------------------------------------------------------------------------------

class FindDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
  }
  Tscriptedanswerer answerer;
  std::vector<Tscriptedanswerer::Tasked>& asked = answerer.asked;
};

TEST_F(FindDialog, OpensInTheFirstMode) {
  TSearchObjectDialog d(nullptr);
  d.setupdialog();
  EXPECT_EQ(d.mode(), 0);
  EXPECT_EQ(d.checkstate(701), 1);
  EXPECT_FALSE(d.nameslist()->isHidden());
  const QWidget* hidden[] = {d.letterslist(),     d.constellationslist(), d.minorbodieslist(), d.designationfield(),
                             d.flamsteedfield(), d.hintlabel(),          d.prefixbutton(0)};
  for (const QWidget* w : hidden) EXPECT_TRUE(w->isHidden()) << w->metaObject()->className();
}

// The Bayer letters: 24 Greek, 26 lower-case, upper-case A..Q (67, the last Q), and their codes.
TEST_F(FindDialog, BayerLetters) {
  TSearchObjectDialog d(nullptr);
  d.setupdialog();
  d.choosemode(1);
  auto* letters = d.letterslist();
  ASSERT_EQ(letters->count(), 67);
  EXPECT_EQ(letters->item(0)->text(), "alfa");
  EXPECT_EQ(letters->item(2)->text(), "gamma");
  EXPECT_EQ(letters->item(25)->text(), "b");
  EXPECT_EQ(letters->item(50)->text(), "A");
  EXPECT_EQ(letters->item(66)->text(), "Q");
  EXPECT_EQ(bayerlettercode(2), 2);      // gamma
  EXPECT_EQ(bayerlettercode(25), 0xE2);  // b
  EXPECT_EQ(bayerlettercode(50), 0xC1);  // A
  EXPECT_EQ(bayerlettercode(66), 0xD1);  // Q
  EXPECT_EQ(bayerlettercode(67), -1);
  auto* constellations = d.constellationslist();
  ASSERT_EQ(constellations->count(), 88);
  EXPECT_EQ(constellations->item(0)->text(), "Andromedae");
  EXPECT_EQ(constellations->currentRow(), 0);
}

// The bodies in the list's order: the Earth followed by the Moon indented by five blanks; no barycentre.
TEST_F(FindDialog, BodyList) {
  TSearchObjectDialog d(nullptr);
  d.setupdialog();
  d.choosemode(5);
  auto* list = d.nameslist();
  ASSERT_EQ(list->count(), 33);
  EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), 0);
  EXPECT_EQ(list->item(3)->data(Qt::UserRole).toInt(), 3);
  EXPECT_EQ(list->item(4)->text(), QStringLiteral("     ") + QString::fromUtf8("Luna"));
  EXPECT_EQ(list->item(32)->data(Qt::UserRole).toInt(), 25);  // Charon last
  for (int i = 0; i < list->count(); ++i) EXPECT_NE(list->item(i)->data(Qt::UserRole).toInt(), 11);
}

// The prefix buttons put their text into the designation with the caret behind it; "Sh2-" has no blank.
TEST_F(FindDialog, PrefixButtons) {
  TSearchObjectDialog d(nullptr);
  d.setupdialog();
  d.choosemode(10);
  EXPECT_EQ(d.text(801).left(20), "Inserire qui sotto l");
  d.settext(101, "vecchio");
  d.click(602);
  EXPECT_EQ(d.text(101), "NGC ");
  d.click(608);
  EXPECT_EQ(d.text(101), "Sh2-");
  d.choosemode(3);
  EXPECT_EQ(d.text(101), "");
  d.click(605);
  EXPECT_EQ(d.text(101), "SAO ");
}

// Choosing the mode already shown keeps its lists and selections; another mode empties them.
TEST_F(FindDialog, SameModeKeepsTheLists) {
  TSearchObjectDialog d(nullptr);
  d.setupdialog();
  d.choosemode(4);
  auto* list = d.nameslist();
  list->setCurrentRow(5);
  d.choosemode(4);
  EXPECT_EQ(list->currentRow(), 5);
  d.choosemode(12);
  EXPECT_EQ(list->currentRow(), 0);
}

// The Flamsteed number takes 0..160. Typing takes digits only, three at most; a number out of range, typed (161)
// or set into the field another way, and a text that is not a number are refused with the message when the
// search starts: the dialog stays open and nothing is searched.
TEST_F(FindDialog, FlamsteedNumberRange) {
  TSearchObjectDialog d(nullptr);
  d.setupdialog();
  d.choosemode(2);
  d.show();
  auto* edit = d.flamsteedfield();
  QTest::keyClicks(edit, "x16a");
  EXPECT_EQ(edit->text(), "16");
  QTest::keyClicks(edit, "1");
  EXPECT_EQ(edit->text(), "161");
  QTest::keyClicks(edit, "2");
  EXPECT_EQ(edit->text(), "161");
  const std::string refused = "Errore: Inserire un numero di Flamsteed compreso tra 0 e 160";
  for (const char* text : {"161", "999", "abc", "12x"}) {
    SCOPED_TRACE(text);
    asked.clear();
    edit->setText(text);
    d.click(1);
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption + ": " + asked[0].text, refused);
    EXPECT_EQ(asked[0].owner, &d) << "the refusal is owned by the dialog";
  }
  // 160 is taken: the search runs (no data here, so no star is found) and the dialog closes.
  asked.clear();
  edit->setText("160");
  d.click(1);
  for (const auto& a : asked) EXPECT_NE(a.caption + ": " + a.text, refused);
  EXPECT_FALSE(d.isVisible());
}

// A list mode without a selection keeps the dialog open and searches nothing.
TEST_F(FindDialog, NoSelectionStaysOpen) {
  TSearchObjectDialog d(nullptr);
  d.setupdialog();
  d.choosemode(4);
  d.nameslist()->setCurrentRow(-1);
  d.show();
  d.click(1);
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(asked.empty());
}

// ---- Searches over the generated data ----------------------------------------------------------------------------

class FindInData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* full = std::getenv("QUILMAR_FULL_DATA");
    program = full && *full ? fs::path(full) : fs::path(QUILMAR_BIN_DIR);
    if (!fs::exists(program / "dati" / "sectors.hdr")) return;
    user = fs::temp_directory_path() / ("quilmar-finddialog-" + std::to_string(::getpid()));
    fs::remove_all(user);
    const Tloadresult r = headless::start(program.string(), user.string());
    ASSERT_EQ(r.exitcode, 0) << r.message;
    started = true;
  }
  static void TearDownTestSuite() {
    if (!started) return;
    freeskyview();
    freesectorstore();
    freebackbuffer();
    minorbodylists.reset();
    platform::setprogramfolder("");
    fs::remove_all(user);
    started = false;
  }
  void SetUp() override {
    if (!started) QUILMAR_SKIP_UNLESS_DATA_REQUIRED("no sky data in " + (program / "dati").string());
    app();
    headless::Tscene scene;
    scene.width = 320;
    scene.height = 200;
    scene.year = 2024, scene.month = 1, scene.day = 15, scene.hour = 21;
    headless::set(scene);
    headless::frame();
    star_limit_mag = 650;
    show_horizon = 0;
    chart.aim = [](const Tfound& f) { return aim(f); };
  }

  // Runs one search: mode, then `choose` on the dialog, then OK. The dialog must close.
  Tfound search(int mode, const std::function<void(TSearchObjectDialog&)>& choose) {
    TSearchObjectDialog d(nullptr);
    d.setupdialog();
    d.show();
    d.choosemode(mode);
    choose(d);
    d.click(1);
    EXPECT_FALSE(d.isVisible());
    return d.found();
  }
  static void pick(TSearchObjectDialog& d, int list, const QString& text, Qt::MatchFlags how = Qt::MatchExactly) {
    auto* l = d.control<QListWidget>(list);
    const QList<QListWidgetItem*> items = l->findItems(text, how);
    ASSERT_FALSE(items.isEmpty()) << text.toStdString() << " not in list " << list;
    l->setCurrentItem(items.front());
  }
  static std::uint32_t hipof(const Tfound& f) {
    if (f.object.kind != Objectkind::star || f.record.size() <= 8) return 0;
    Tstarrecord r;
    if (decodestarrecord(f.record.data(), f.record.data() + f.record.size() - 8, r) < 0) return 0;
    return r.hipparcos >> 8;
  }
  static std::int32_t messierof(const Tfound& f) {
    if (f.object.kind != Objectkind::deepsky || f.record.size() <= 8) return 0;
    Tdeepskyrecord r;
    if (decodedeepskyrecord(f.record.data(), f.record.data() + f.record.size() - 8, r) < 0) return 0;
    return r.messier;
  }
  // The angle between the camera's view and the found object's apparent place (radians).
  static double offcentre(const Tfound& f) {
    T3dvector p;
    Object o = f.object;
    if (o.insectors()) o.record = f.record;
    if (!objectposition(o, p, true)) return 10;
    p += aberrationvector * length(p);
    const T3dvector forward(skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]);
    return std::atan2(length(p % forward), p * forward);
  }

  static inline bool started = false;
  static inline fs::path program, user;
  Tscriptedanswerer answerer;
  Trecordingchart chart;
  std::vector<Tfound>& centred = chart.found;
  std::vector<Tscriptedanswerer::Tasked>& asked = answerer.asked;
};

TEST_F(FindInData, BetelgeuseFiveWays) {
  const auto typed = [](int button, const char* number) {
    return [button, number](TSearchObjectDialog& d) {
      d.click(button);
      QTest::keyClicks(d.designationfield(), number);
    };
  };
  struct Case {
    const char* name;
    int mode;
    std::function<void(TSearchObjectDialog&)> choose;
  } cases[] = {
      {"by name", 0, [](TSearchObjectDialog& d) { pick(d, 503, "Betelgeuse"); }},
      {"alpha Ori", 1, [](TSearchObjectDialog& d) {
         pick(d, 501, "alfa");
         pick(d, 502, "Orionis");
       }},
      {"58 Ori", 2, [](TSearchObjectDialog& d) {
         QTest::keyClicks(d.flamsteedfield(), "58");
         pick(d, 502, "Orionis");
       }},
      {"HIP 27989", 3, typed(601, "27989")},
      {"SAO 113271", 3, typed(605, "113271")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tfound f = search(c.mode, c.choose);
    EXPECT_EQ(hipof(f), 27989u);
    EXPECT_LT(offcentre(f), 1e-6);
  }
  EXPECT_TRUE(asked.empty()) << asked.front().text;
}

// The name lists hold an object's Italian name and its catalogue name, each leading to it.
TEST_F(FindInData, ItalianAndCatalogueNames) {
  for (const char* name : {"Sirio", "Sirius"}) {
    SCOPED_TRACE(name);
    const Tfound f = search(0, [name](TSearchObjectDialog& d) { pick(d, 503, name); });
    EXPECT_EQ(hipof(f), 32349u);
    EXPECT_LT(offcentre(f), 1e-6);
  }
  for (const char* name : {"Nebulosa di Orione", "Orion Nebula"}) {
    SCOPED_TRACE(name);
    const Tfound f = search(8, [name](TSearchObjectDialog& d) { pick(d, 503, name); });
    EXPECT_EQ(messierof(f), 42);
  }
  EXPECT_TRUE(asked.empty()) << asked.front().text;
}

TEST_F(FindInData, OrionNebulaThreeWays) {
  const Tfound messier = search(9, [](TSearchObjectDialog& d) { pick(d, 503, "M 42", Qt::MatchStartsWith); });
  EXPECT_EQ(messierof(messier), 42);
  const Tfound designation = search(10, [](TSearchObjectDialog& d) {
    d.click(601);
    QTest::keyClicks(d.designationfield(), "42");
  });
  EXPECT_EQ(messierof(designation), 42);
  const Tfound ngc = search(10, [](TSearchObjectDialog& d) {
    d.click(602);
    QTest::keyClicks(d.designationfield(), "1976");
  });
  EXPECT_EQ(messierof(ngc), 42);
  EXPECT_LT(offcentre(ngc), 1e-6);
}

TEST_F(FindInData, ConstellationBodiesAndMinorBodies) {
  const Tfound orione = search(4, [](TSearchObjectDialog& d) { pick(d, 503, "Orione"); });
  EXPECT_EQ(orione.object.kind, Objectkind::constellation);
  const Tfound orion = search(12, [](TSearchObjectDialog& d) { pick(d, 503, "Orion"); });
  EXPECT_EQ(orion.object, orione.object);

  show_planets = 0;
  const Tfound giove = search(5, [](TSearchObjectDialog& d) { pick(d, 503, "Giove"); });
  EXPECT_EQ(giove.object, Object::body(5));
  EXPECT_EQ(show_planets, 1);
  EXPECT_LT(offcentre(giove), 1e-6);

  show_asteroids = 0;
  const Tfound ceres = search(6, [](TSearchObjectDialog& d) { pick(d, 504, "Ceres", Qt::MatchContains); });
  ASSERT_EQ(ceres.object.kind, Objectkind::asteroid);
  EXPECT_EQ(asteroidlist.records[static_cast<std::size_t>(ceres.object.index)].number, 1);
  EXPECT_EQ(show_asteroids & 1, 1);
  EXPECT_EQ(asteroidlist.records[static_cast<std::size_t>(ceres.object.index)].shown, 1);

  const Tfound halley = search(7, [](TSearchObjectDialog& d) { pick(d, 504, "1P/Halley", Qt::MatchContains); });
  ASSERT_EQ(halley.object.kind, Objectkind::comet);
  EXPECT_NE(std::string(cometlist.records[static_cast<std::size_t>(halley.object.index)].name).find("Halley"),
            std::string::npos);
}

TEST_F(FindInData, ArtificialSatellite) {
  // The start-up leaves the satellites, which are not shown, to be read when the dialog lists them.
  if (satellitecount == 0 && satellitestate.deferred == nullptr) GTEST_SKIP() << "no artificial satellites in the data folder";
  const Tfound iss = search(11, [](TSearchObjectDialog& d) { pick(d, 503, "ISS", Qt::MatchStartsWith); });
  ASSERT_EQ(iss.object.kind, Objectkind::satellite);
  EXPECT_EQ(std::string(satellitelist[iss.object.index].name).rfind("ISS", 0), 0u);
}

// A satellite the chart refuses to centre on (its elements too far from the chart's date: the chart's notice says
// why) ends the dialog without OK, so the command that opened it keeps no undo step for a chart that did not move.
TEST_F(FindInData, ArtificialSatelliteRefusedByTheChartEndsWithoutOk) {
  ASSERT_NO_FATAL_FAILURE(loadisselements());
  chart.aim = [](const Tfound& f) { return f.object.kind != Objectkind::satellite; };
  TSearchObjectDialog d(nullptr);
  d.setupdialog();
  d.show();
  d.choosemode(11);
  pick(d, 503, "ISS", Qt::MatchStartsWith);
  d.click(1);
  EXPECT_FALSE(d.isVisible());
  EXPECT_NE(d.result(), 1);
  EXPECT_FALSE(d.found().object.valid());
  freesatellites();
}

// After the search: "non visibile" for a star fainter than the chart's limit, "sotto l'orizzonte" for one
// below the horizon with the horizon shown; a designation that finds nothing says so and closes the dialog.
TEST_F(FindInData, NoticesAfterTheSearch) {
  star_limit_mag = 10;  // brighter than 0.1 only
  search(0, [](TSearchObjectDialog& d) { pick(d, 503, "Betelgeuse"); });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "L'oggetto si trova al centro dello schermo, ma non \xE8 visibile in queste condizioni");
  asked.clear();
  star_limit_mag = 650;
  headless::Tscene scene;
  scene.width = 320, scene.height = 200;
  scene.year = 2024, scene.month = 6, scene.day = 15, scene.hour = 23;  // Betelgeuse below Milan's horizon
  headless::set(scene);
  headless::frame();
  show_horizon = 1;
  search(0, [](TSearchObjectDialog& d) { pick(d, 503, "Betelgeuse"); });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "L'oggetto si trova sotto l'orizzonte");
  asked.clear();
  show_horizon = 0;
  const Tfound none = search(3, [](TSearchObjectDialog& d) {
    d.click(601);
    QTest::keyClicks(d.designationfield(), "999999");
  });
  EXPECT_FALSE(none.object.valid());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Stella non esistente nel database");
}

}  // namespace
