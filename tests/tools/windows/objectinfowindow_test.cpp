// The object information window driven by its control ids: coordinates, pages by kind, the mark page, the
// description and its closing question, the telescope buttons with the simulated telescope, the refresh after
// every frame and the H-R diagram.
#include "tools/windows/objectinfowindow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cmath>
#include <cstring>
#include <fstream>

#include "core/solarsystem/orbits.h"
#include "widgets/picturewindows.h"
#include "sky/positions.h"
#include "telescope/ascomdriver.h"
#include "telescope/chooser.h"
#include "telescope/control.h"
#include "telescope/simulator.h"
#include "tests/tools/windows/windowtestsupport.h"
#include "tools/descriptions.h"
#include "tools/objectinfo.h"
#include "tools/windows/hrdiagramwindow.h"

namespace {

using namespace windowtest;
using skytest::degree;

class InfoWindow : public WindowTest {
 protected:
  // A window set up without being shown.
  TStarDialog* open(const Object& o) {
    auto* w = new TStarDialog(nullptr, o);
    w->setupdialog();
    return w;
  }
};

// The alt-azimuth system of an observer placed in space shows "--"; the equatorial systems show coordinates, with
// the axis labels of each system.
TEST_F(InfoWindow, AltAzimuthOfAnAbsoluteObserverIsDashes) {
  TStarDialog* w = open(Object::body(bodymars));
  w->showcoordinates(0);
  EXPECT_EQ(w->text(1000), "Az");
  EXPECT_EQ(w->text(1003), "Alt");
  EXPECT_NE(w->text(1002), "--");
  observer_absolute = 1;
  observer_height = 1e9;
  site_changed = 1;
  frame(currentjd);
  w->showcoordinates(0);
  EXPECT_EQ(w->text(1002), "--");
  EXPECT_EQ(w->text(1004), "--");
  for (int k = 1; k < coordinatesystemcount; ++k) {
    SCOPED_TRACE(k);
    w->showcoordinates(k);
    EXPECT_NE(w->text(1002), "--");
    EXPECT_EQ(w->text(1000), k == 6 || k == 7 || k == 8 ? "Long" : "AR");
  }
}

// The J2000 coordinates of a star known by its J2000 place: as given (the observer's aberration is not applied
// in a mean system); the system chosen last is the one the next window starts with.
TEST_F(InfoWindow, CoordinatesAndTheSystemOfTheNextWindow) {
  TStarDialog* w = open(star(88.7929, 7.4071, 150 * parsec, 45));
  w->select(301, 1);
  // 88.7929 deg = 5h 55m 10.296s, 7.4071 deg = 7 deg 24' 25.56'' (the float place of the record rounds the last
  // digit).
  EXPECT_TRUE(w->text(1002).startsWith("05h 55m 10.29")) << w->text(1002).toStdString();
  EXPECT_TRUE(w->text(1004).startsWith(QString::fromUtf8("+07° 24' 25.5"))) << w->text(1004).toStdString();
  w->select(301, 8);  // galactic
  EXPECT_EQ(objectwindowstate.coordsystem, 8);
  TStarDialog* second = open(Object::body(bodyjupiter));
  EXPECT_EQ(second->selection(301), 8);
  EXPECT_EQ(second->text(1000), "Long");
}

// Pages by kind: an asteroid's third page is "Orbita"; a star's is "Magnitudine" with the H-R button when the
// star has a distance and a colour index; the proper-name button only for stars and deep-sky objects.
TEST_F(InfoWindow, PagesByKind) {
  Tminorbody ceres{};
  ceres.number = 1;
  std::strcpy(ceres.name, "Ceres");
  ceres.distance = 2.77;
  ceres.eccentricity = 0.08;
  ceres.kind = minorbodyasteroid;
  ceres.epoch = 2459800.5;
  orbitmatrix(ceres);
  minorbodylists.reset();
  asteroidlist.records = {ceres};
  TStarDialog* asteroid = open(Object::asteroid(0));
  EXPECT_EQ(asteroid->tabs()->tabText(2), "Orbita");
  EXPECT_EQ(asteroid->windowTitle(), "1 Ceres");
  EXPECT_TRUE(asteroid->propername()->isHidden());

  TStarDialog* coloured = open(star(88.79, 7.41, 150 * parsec, 45, 185));
  EXPECT_EQ(coloured->tabs()->tabText(2), "Magnitudine");
  coloured->showdatapage(2);
  EXPECT_FALSE(coloured->hrdiagram()->isHidden());
  EXPECT_FALSE(coloured->propername()->isHidden());
  TStarDialog* plain = open(star(88.79, 7.41, 150 * parsec, 45));
  plain->showdatapage(2);
  EXPECT_TRUE(plain->hrdiagram()->isHidden());
  // Without a distance (2^93 m) there is no H-R diagram either.
  TStarDialog* far = open(star(88.79, 7.41, 9.903520314283042e27, 45, 185));
  far->showdatapage(2);
  EXPECT_TRUE(far->hrdiagram()->isHidden());
  minorbodylists.reset();
}

// The window keeps the body it opened on: after the asteroid list is replaced by one whose first body is Vesta,
// and after the list is emptied, the window on "1 Ceres" still shows Ceres' elements (MPCORB 2007: a 2.7653485 AU,
// e 0.0791382; Vesta's a is 2.3619124 AU).
TEST_F(InfoWindow, AMinorBodyWindowKeepsItsBodyWhenTheListChanges) {
  const auto body = [](std::int32_t number, const char* name, double a, double e) {
    Tminorbody b{};
    b.number = number;
    std::strcpy(b.name, name);
    b.distance = a;
    b.eccentricity = e;
    b.meananomaly = 0.5;
    b.kind = minorbodyasteroid;
    b.epoch = 2454300.5;
    b.absolutemagnitude = 3.3f;
    b.slope = 0.12f;
    orbitmatrix(b);
    return b;
  };
  minorbodylists.reset();
  asteroidlist.records = {body(1, "Ceres", 2.7653485, 0.0791382), body(2, "Pallas", 2.7721, 0.2310)};
  TStarDialog* w = open(Object::asteroid(0));
  ASSERT_EQ(w->windowTitle(), "1 Ceres");
  EXPECT_TRUE(w->magnitudepage().contains("2.7653485 UA")) << w->magnitudepage().toStdString();

  asteroidlist.records = {body(4, "Vesta", 2.3619124, 0.0886225)};
  frame(currentjd);
  w->refresh();
  EXPECT_TRUE(w->magnitudepage().contains("2.7653485 UA")) << w->magnitudepage().toStdString();
  EXPECT_FALSE(w->magnitudepage().contains("2.3619124")) << w->magnitudepage().toStdString();
  EXPECT_EQ(w->windowTitle(), "1 Ceres");

  asteroidlist.records.clear();
  frame(currentjd);
  w->refresh();
  EXPECT_TRUE(w->magnitudepage().contains("2.7653485 UA")) << w->magnitudepage().toStdString();
  // Its position comes from its own elements: a distance from the Sun is shown.
  EXPECT_TRUE(w->positionpage().contains("Sole")) << w->positionpage().toStdString();
  minorbodylists.reset();
}

// The mark page: the check box marks the object with the shape of the chosen radio button (the table of the
// eight shapes), the text and the colour; a stored shape that is none of them selects the circle.
TEST_F(InfoWindow, MarkShapes) {
  struct Case {
    int radio;
    std::int32_t shape;
  } table[] = {{701, 4}, {702, 12}, {703, 3}, {704, 7}, {705, 1}, {706, 2}, {707, 16}, {708, 19}};
  const Object o = Object::body(bodyjupiter);
  TStarDialog* w = open(o);
  EXPECT_EQ(w->checkstate(201), 0);
  EXPECT_FALSE(w->markshape(0)->isEnabled());
  w->click(201);
  EXPECT_EQ(objectmarkshape(o), 4);
  for (const Case& c : table) {
    SCOPED_TRACE(c.radio);
    w->click(c.radio);
    EXPECT_EQ(objectmarkshape(o), c.shape);
    EXPECT_EQ(w->checkstate(c.radio), 1);
  }
  w->settext(102, "Giove qui");
  EXPECT_EQ(objectmarktext(o), "Giove qui");
  EXPECT_EQ(objectmarkcolour(o), markcolourunmarked);
  answerer.colours = {0xFF0000};
  w->click(608);
  EXPECT_EQ(objectmarkcolour(o), 0xFF0000);
  // A shape set elsewhere that is not one of the eight: the circle's button; the edit follows the mark's text,
  // and is emptied when the mark has none.
  setobjectmark(o, markshape_hchevrons, 0x00FF00, "x");
  w->refresh();
  EXPECT_EQ(w->checkstate(701), 1);
  EXPECT_EQ(w->text(102), "x");
  setobjectmark(o, 4, 0x00FF00, nullptr);
  w->refresh();
  EXPECT_EQ(w->text(102), "");
  w->click(201);
  EXPECT_EQ(findobjectmark(o), nullptr);
  EXPECT_FALSE(w->markshape(1)->isEnabled());
}

// The closing question comes before the edits are forgotten: Cancel keeps the window and its edits (a second
// close asks again), No closes without saving, Yes saves and closes.
TEST_F(InfoWindow, CloseAsksBeforeForgettingTheDescription) {
  const Object o = Object::body(bodysaturn);
  QPointer<TStarDialog> w = open(o);
  w->show();
  w->setdescription("anelli");
  answers = {Tanswer::cancel};
  w->click(1);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->descriptionmodified());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Attenzione: descrizione variata");
  answers = {Tanswer::yes};
  w->click(1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(w);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(loaddescription("Saturno").text, "anelli");

  QPointer<TStarDialog> second = open(o);
  second->show();
  EXPECT_EQ(second->description(), "anelli");
  second->setdescription("cambiata");
  answers = {Tanswer::no};
  second->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(second);
  EXPECT_EQ(loaddescription("Saturno").text, "anelli");
}

// "Salva descrizione" writes the entry; an empty description removes it; a failed save says so and keeps the
// edits marked.
TEST_F(InfoWindow, SaveDescription) {
  TStarDialog* w = open(Object::body(bodymars));
  w->setdescription("il pianeta rosso\nseconda riga");
  w->click(604);
  EXPECT_FALSE(w->descriptionmodified());
  EXPECT_EQ(loaddescription("Marte").text, "il pianeta rosso\nseconda riga");
  w->setdescription("");
  w->click(604);
  EXPECT_FALSE(loaddescription("Marte").found);
  // The per-user folder cannot be made: the save fails.
  std::filesystem::remove_all(root / "user");
  std::ofstream(root / "user") << "x";
  w->setdescription("non salvata");
  w->click(604);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Impossibile salvare la descrizione");
  EXPECT_TRUE(w->descriptionmodified());
  std::filesystem::remove(root / "user");
}

// A picture named by the description is shown through the program's picture window; a name with a folder in it
// is not used.
TEST_F(InfoWindow, Picture) {
  std::filesystem::create_directories(root / "user" / "quilmar" / "immagini");
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(QString::fromStdString((root / "user" / "quilmar" / "immagini" / "m.jpg").string())));
  ASSERT_TRUE(savedescription("Giove", "", "m.jpg").ok());
  TStarDialog* w = open(Object::body(bodyjupiter));
  EXPECT_FALSE(w->picturebutton()->isHidden());
  w->click(602);
  const QList<TBitmapView*> views = w->findChildren<TBitmapView*>();
  ASSERT_EQ(views.size(), 1);
  EXPECT_EQ(views[0]->size(), QSize(8, 6));
  EXPECT_EQ(views[0]->windowTitle(), "Immagine di Giove");
  std::filesystem::create_directories(root / "user" / "quilmar" / "dati");
  std::ofstream(root / "user" / "quilmar" / "dati" / "desc.dat") << "Giove@@../m.jpg\n";
  TStarDialog* bad = open(Object::body(bodyjupiter));
  EXPECT_TRUE(bad->picturebutton()->isHidden());
  EXPECT_EQ(bad->picturename(), "");
}

// The telescope buttons follow the connected driver's capabilities; "Punta" sends the apparent place of date,
// "Sincronizza" syncs on it, and the go-to option closes the window.
TEST_F(InfoWindow, TelescopeGoToAndSyncWithTheSimulator) {
  TStarDialog* w = open(Object::body(bodyjupiter));
  EXPECT_FALSE(w->gotobutton()->isEnabled());
  EXPECT_FALSE(w->syncbutton()->isEnabled());

  registerbuiltinautomationclasses();
  resetsimulatorstate();
  setregistrystore(std::make_unique<Tmemoryregistry>());
  setchooserhook([](const std::u16string&) { return chosen(simulatorprogid); });
  telescopestate.telescope = maketelescope(telescopetype_ascom);
  ASSERT_EQ(telescopestate.telescope->Open("COM1"), 1);
  w->refresh();
  EXPECT_TRUE(w->gotobutton()->isEnabled());
  EXPECT_TRUE(w->syncbutton()->isEnabled());

  double ra = 0, dec = 0;
  ASSERT_TRUE(telescopetarget(Object::body(bodyjupiter), ra, dec));
  w->click(606);
  EXPECT_NEAR(simulatorstate.ra, ra * 12 / skytest::kPi, 1e-6);
  EXPECT_NEAR(simulatorstate.dec, dec / degree, 1e-5);
  // The place of date, not J2000: about 0.34 deg of precession away in 2024.
  T3dvector j2000;
  ASSERT_TRUE(objectposition(Object::body(bodyjupiter), j2000, true));
  EXPECT_GT(std::fabs(std::atan2(j2000.z, j2000.x) - ra), 0.001);

  simulatorstate.ra = simulatorstate.dec = 0;
  w->click(607);
  EXPECT_NEAR(simulatorstate.ra, ra * 12 / skytest::kPi, 1e-6);

  *telescopepreferences.closeinfo = 1;
  QPointer<TStarDialog> guarded(w);
  w->show();
  w->click(606);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(guarded);
  resettelescopepreferences();

  telescopestate.telescope->Close();
  telescopestate.telescope.reset();
  setchooserhook(nullptr);
  setregistrystore(nullptr);
  resetsimulatorstate();
}

// After a frame at another date the window's texts follow the clock.
TEST_F(InfoWindow, RefreshFollowsTheClock) {
  TStarDialog* w = open(Object::body(bodymoon));
  const QString before = w->positionpage();
  EXPECT_TRUE(before.contains("Elongazione dal Sole"));
  frame(currentjd + 1.0);
  refreshobjectdialogs();
  EXPECT_NE(w->positionpage(), before);
  EXPECT_TRUE(w->magnitudepage().contains(QString::fromUtf8("Età della Luna")));
}

// Windows are refreshed however many are open (no limit of 1024).
TEST_F(InfoWindow, ManyWindows) {
  const int n = 1030;
  for (int i = 0; i < n; ++i) new TStarDialog(nullptr, Object::body(bodymars));
  ASSERT_EQ(static_cast<int>(openobjectdialogs().size()), n);
  refreshobjectdialogs();
  for (TStarDialog* w : openobjectdialogs()) ASSERT_TRUE(w->positionpage().contains("Distanza")) << w;
}

// The names list: every name of the object, the first the caption; a double click makes a name the caption.
TEST_F(InfoWindow, NamesAndCaption) {
  TStarDialog* w = open(Object::body(bodyearth));
  auto* names = w->names();
  ASSERT_EQ(names->count(), 1);
  EXPECT_EQ(w->windowTitle(), names->item(0)->text());
}

// The H-R diagram: a star without a colour index at the left edge, one without a distance at the top, B-V 2.5 at
// the right edge with its label right-aligned; the Sun at B-V 0.65, M 4.83.
TEST_F(InfoWindow, HRDiagramPoints) {
  Thrpoint p = hrpoint(star(10, 10, 9.903520314283042e27, 300));
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.absolutemagnitude, -1000);
  EXPECT_EQ(p.colourindex, -1000);
  p = hrpoint(star(10, 10, 10 * parsec, 483, 250));
  EXPECT_EQ(p.x, 400);
  EXPECT_TRUE(p.labelright);
  EXPECT_EQ(p.labelx, 455);
  EXPECT_NEAR(p.absolutemagnitude, 4.83, 1e-6);
  EXPECT_EQ(p.y, static_cast<int>((4.83 + 10) * 16));
  EXPECT_TRUE(p.labelbottom);
  p = hrpoint(star(10, 10, 10 * parsec, 483, 65));
  EXPECT_EQ(p.x, 184);  // the Sun's column: its mark is drawn at 239..249
  EXPECT_FALSE(p.labelright);
  // A red supergiant: B-V 1.5, M -5 (plot offsets 320, 80).
  THRGraph graph(nullptr, star(10, 10, 10 * parsec, -500, 150), "Stella");
  EXPECT_EQ(graph.size(), QSize(520, 520));
  const QImage image = graph.render();
  // The star's grey mark centred at (380, 140) and the Sun's yellow one at (244, 298).
  EXPECT_EQ(image.pixelColor(380, 140), QColor(128, 128, 128));
  EXPECT_EQ(image.pixelColor(244, 298), QColor(255, 255, 0));
}

}  // namespace
