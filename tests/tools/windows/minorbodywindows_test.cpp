// The asteroid and comet windows driven by their control ids: the database dialogs (imports of the committed
// excerpts of the published MPCORB, CometEls and ASTORB formats through the file and filter dialogs, the moves,
// add, edit, delete, export), the list filter, the user column format with its files, the element editors and
// the progress window's stop button.
#include "tools/windows/minorbodywindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>

#include "chart/view/display.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/columns.h"
#include "tests/tools/windows/windowtestsupport.h"
#include "widgets/typeahead.h"
#include "widgets/validators.h"

namespace {

namespace fs = std::filesystem;
// Angles are held in radians while the dialogs show degrees or hours, so expected values are built
// from this constant.
constexpr double kPi = std::numbers::pi;

// The trailing slash lets a file name be appended directly.
const std::string kData = std::string(QUILMAR_SOURCE_DIR) + "/tests/tools/data/";

// Runs `act` on the next modal dialog other than `outer` once it is up (polled every 10 ms).
void onnextmodal(std::function<void(THelpDialog*)> act, QWidget* outer = nullptr) {
  // Parentless and on the heap, because this function returns before the dialog exists. The timer
  // has to live on into the event loop that the modal dialog runs.
  auto* timer = new QTimer;
  timer->setInterval(10);
  // Everything is captured by value, since the function's parameters are gone by the time the
  // timer first fires.
  QObject::connect(timer, &QTimer::timeout, [timer, act, outer] {
    auto* dialog = qobject_cast<THelpDialog*>(QApplication::activeModalWidget());
    // Without the `outer` test the action could hit the dialog that is about to open the wanted
    // one. A dialog not yet visible is left for a later tick.
    if (dialog == nullptr || dialog == outer || !dialog->isVisible()) return;
    // Stopped before `act` runs: the action may itself run events, and a second tick would then
    // apply it again. The timer is emitting its own signal here, hence deleteLater and not delete.
    timer->stop();
    timer->deleteLater();
    act(dialog);
  });
  // Call this before the click that opens the dialog, because that click does not return until the
  // dialog closes. A timer that finds no dialog keeps polling and would take a later one.
  timer->start();
}

// Reads the file in binary mode so that no byte is translated. A file that cannot be opened gives
// an empty string.
std::string readfile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fixture for the tests of asteroid and comet windows. The body lists, the filter and the column
// format are globals that the dialogs change directly, so they are reset before and after a test
// to keep one test's state out of the next.
class MinorBodyWindows : public windowtest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Done after the base set-up and before the list flags are set below, so a test starts with
    // empty tables and no date attached to them.
    freeminorbodies();
    situationasteroids = Tminorbodylist{};
    situationcomets = Tminorbodylist{};
    asteroidtabledated = comettabledated = 0;
    resetminorbodyfilter();
    columnformat = Tcolumnformat{};
    asteroidlist.loaded = cometlist.loaded = true;  // no installed tables in these tests
  }
  // The globals are cleared while the base fixture is still in place; its own clean-up comes last.
  void TearDown() override {
    freeminorbodies();
    resetminorbodyfilter();
    columnformat = Tcolumnformat{};
    WindowTest::TearDown();
  }

  // Gives the lines in row order, so comparing with a vector checks the order as well as the
  // content.
  static std::vector<std::string> texts(QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
  }
  // The old selection is dropped first, so afterwards exactly the given rows are selected. Each
  // row must exist, as the item pointer is used unchecked.
  static void selectrows(QListWidget* list, std::initializer_list<int> rows) {
    list->clearSelection();
    for (int row : rows) list->item(row)->setSelected(true);
  }
  // A table of named bodies, all hidden.
  static void maketable(std::initializer_list<const char*> names) {
    asteroidlist.records.clear();
    int n = 1;
    for (const char* name : names) {
      Tminorbody b = newminorbody(false);
      // The distances rise from 3: the first body has 3, the second 4, the third 5. The filter
      // test relies on the first one lying below its limit of 10.
      b.distance = 2.0 + n;
      std::snprintf(b.name, sizeof b.name, "%s", name);
      // The designation is the running number as text, which is why the first body is listed as "1
      // Alfa".
      std::snprintf(b.designation, sizeof b.designation, "%d", n);
      // The increment sits in the last use of n, so distance, designation and number of a body
      // agree.
      b.number = n++;
      // Comes after the distance is set, since the matrix is computed from the record's elements.
      orbitmatrix(b);
      asteroidlist.records.push_back(b);
    }
  }

  std::vector<Tfilerequest>& chooser = answerer.filerequests;  // the file dialogs asked for
  std::vector<std::string>& files = answerer.files;            // the paths the file dialog gives, in order
};

// ---- Imports through the database dialog -------------------------------------------------------------------------
TEST_F(MinorBodyWindows, MpcorbExcerptImportsThroughTheDialog) {
  TAsteroidDialog dialog(nullptr);
  dialog.setupdialog();
  auto* visible = dialog.visiblelist();
  auto* full = dialog.fulllist();
  ASSERT_TRUE(visible && full);

  // The filter dialog cancelled: no import, the table as it was.
  files = {kData + "MPCORB-excerpt.DAT"};
  // Armed before the click on 601, which blocks until both the file dialog and the filter dialog
  // are finished.
  onnextmodal([](THelpDialog* filter) { filter->click(idcancel); }, &dialog);
  dialog.click(601);
  EXPECT_TRUE(asteroidlist.records.empty());
  ASSERT_EQ(chooser.size(), 1u);
  EXPECT_FALSE(chooser[0].save);
  EXPECT_EQ(chooser[0].title, "Importa database asteroidi MPC");
  EXPECT_EQ(chooser[0].filters, "Tutti i file|*.*|");
  EXPECT_EQ(chooser[0].defaultextension, "txt");

  files = {kData + "MPCORB-excerpt.DAT"};
  onnextmodal([](THelpDialog* filter) {
    EXPECT_EQ(filter->windowTitle(), QStringLiteral("Filtro per lista oggetti"));
    filter->click(idok);
  }, &dialog);
  dialog.click(601);
  // Each line is the designation and the name as the file gives them.
  EXPECT_EQ(texts(full), (std::vector<std::string>{"00001 (1) Ceres", "00004 (4) Vesta", "00433 (433) Eros",
                                                   "~000v (620057) 2005 CG81", "K04PB2C 2004 PC112"}));
  // Imported bodies start hidden: five lines in the full list, none in the visible one.
  EXPECT_TRUE(texts(visible).empty());
  EXPECT_TRUE(asked.empty());
  // The import has written the table into the per-user folder, without waiting for the dialog to
  // be closed.
  EXPECT_TRUE(fs::exists(root / "user" / "quilmar" / "dati" / "asteroid.tab"));

  // "Aggiungi tutti", then "Chiudi": the bodies shown, the switches stored.
  dialog.click(602);
  EXPECT_EQ(texts(visible).size(), 5u);
  dialog.setcheck(201, 1);
  dialog.setcheck(203, 1);
  // Both globals are zeroed after the boxes are ticked and just before OK, so the values checked
  // below can come only from OK storing the boxes: 201 gives show_asteroids, 203 gives the value 4
  // in the flags.
  show_asteroids = 0;
  minor_body_flags = 0;
  dialog.click(idok);
  EXPECT_EQ(dialog.result(), idok);
  EXPECT_EQ(show_asteroids, 1);
  EXPECT_EQ(minor_body_flags, 4);
  for (const Tminorbody& b : asteroidlist.records) EXPECT_EQ(b.shown, 1) << b.name;
  // Positions computed for the chart's time: Ceres is a few AU from the Sun.
  const double r = std::sqrt(asteroidlist.records[0].position * asteroidlist.records[0].position) / 149597870660.0;
  // The position is in metres, and dividing by 149597870660 gives astronomical units. With a
  // semi-major axis near 2.77 and an eccentricity near 0.08, Ceres stays between about 2.55 and
  // 2.99, so the bounds hold whatever the chart's date.
  EXPECT_GT(r, 2.5);
  EXPECT_LT(r, 3.0);
}

TEST_F(MinorBodyWindows, CometAndAstorbExcerptsAndAFileThatIsNoElementFile) {
  {
    // The inner block destroys the comet dialog before the asteroid dialog is opened.
    TCometDialog comets(nullptr);
    comets.setupdialog();
    EXPECT_EQ(comets.astorbbutton(), nullptr);  // no ASTORB for comets
    files = {kData + "CometEls-excerpt.txt"};
    onnextmodal([](THelpDialog* filter) { filter->click(idok); }, &comets);
    comets.click(601);
    EXPECT_EQ(chooser.back().title, "Importa database comete MPC");
    const auto names = texts(comets.fulllist());
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "0001P 1P/Halley");
  }
  TAsteroidDialog dialog(nullptr);
  dialog.setupdialog();
  files = {kData + "astorb-excerpt.dat"};
  onnextmodal([](THelpDialog* filter) { filter->click(idok); }, &dialog);
  // Button 607 reads ASTORB where 601 reads the MPC format; the title of the latest file request
  // shows which import was started.
  dialog.click(607);
  EXPECT_EQ(chooser.back().title, "Importa database asteroidi ASTORB");
  const auto astorb = texts(dialog.fulllist());
  ASSERT_EQ(astorb.size(), 2u);
  EXPECT_NE(astorb[0].find("Ceres"), std::string::npos);
  EXPECT_NE(astorb[1].find("Hertzsprung"), std::string::npos);

  // A comet file given to the asteroid MPC import: "Formato file non valido", the table kept.
  files = {kData + "CometEls-excerpt.txt"};
  onnextmodal([](THelpDialog* filter) { filter->click(idok); }, &dialog);
  dialog.click(601);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Formato file non valido");
  // The two records are those of the ASTORB import, so the refused file neither replaced nor
  // extended the table.
  EXPECT_EQ(asteroidlist.records.size(), 2u);
  // A file that does not exist: "Impossibile aprire il file".
  files = {(root / "none.txt").string()};
  onnextmodal([](THelpDialog* filter) { filter->click(idok); }, &dialog);
  dialog.click(601);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].text, "Impossibile aprire il file");
}

TEST_F(MinorBodyWindows, ExportedTableImportsAgainWithItsOwnType) {
  maketable({"Alfa", "Beta"});
  TAsteroidDialog dialog(nullptr);
  dialog.setupdialog();
  const std::string path = (root / "mine.vsa").string();
  files = {path};
  dialog.click(613);
  ASSERT_EQ(chooser.size(), 1u);
  EXPECT_TRUE(chooser[0].save);  // the program's save dialog asks before replacing a file
  EXPECT_EQ(chooser[0].title, "Salva database asteroidi Quilmar");
  EXPECT_EQ(chooser[0].filters, "File .VSA|*.vsa|");
  EXPECT_EQ(chooser[0].defaultextension, "vsa");
  // A 15-byte header, then for each body 85 fixed bytes, 5 for the name (four letters and one more
  // byte) and 2 for the designation (one character and one more): 15 + 2 x 92 = 199.
  EXPECT_EQ(fs::file_size(path), 15u + 2 * (85u + 5 + 2));  // names of four letters, designations of one
  // Emptied so that the two lines expected below can come only from the file.
  asteroidlist.records.clear();
  files = {path};
  onnextmodal([](THelpDialog* filter) { filter->click(idok); }, &dialog);
  dialog.click(609);
  EXPECT_EQ(chooser.back().title, "Importa database asteroidi Quilmar");
  EXPECT_EQ(chooser.back().filters, "File .VSA|*.vsa|");
  EXPECT_EQ(texts(dialog.fulllist()), (std::vector<std::string>{"1 Alfa", "2 Beta"}));
}

// ---- Moves, add, edit, delete ----------------------------------------------------------------------------------------
TEST_F(MinorBodyWindows, AddSelectedTakesEachTextOnce) {
  maketable({"Alfa", "Beta", "Gamma"});
  // Only the texts are made equal; the third body remains a record of its own, which is what tells
  // the two apart in the checks of `shown`.
  std::strcpy(asteroidlist.records[2].name, "Alfa");  // the same text as the first
  std::strcpy(asteroidlist.records[2].designation, "1");
  TAsteroidDialog dialog(nullptr);
  dialog.setupdialog();
  auto* visible = dialog.visiblelist();
  auto* full = dialog.fulllist();
  selectrows(full, {0, 2});
  dialog.click(603);
  EXPECT_EQ(texts(visible), (std::vector<std::string>{"1 Alfa"}));
  EXPECT_EQ(asteroidlist.records[0].shown, 1);
  // The second body with the same text is skipped entirely: it gets no line and its record stays
  // hidden.
  EXPECT_EQ(asteroidlist.records[2].shown, 0);
  EXPECT_TRUE(full->selectedItems().isEmpty());
  // Already there: nothing added, the line deselected.
  selectrows(full, {0, 1});
  dialog.click(603);
  EXPECT_EQ(texts(visible), (std::vector<std::string>{"1 Alfa", "2 Beta"}));
  // "Aggiungi tutti" lists every body once, in table order.
  dialog.click(602);
  // Unlike button 603, this one goes by record and not by text, so "1 Alfa" appears twice.
  EXPECT_EQ(texts(visible), (std::vector<std::string>{"1 Alfa", "2 Beta", "1 Alfa"}));
  // Row 1 of the visible list is Beta, and removing it must hide record 1 of the table. Button 605
  // then does the same for the rest.
  selectrows(visible, {1});
  dialog.click(604);
  EXPECT_EQ(asteroidlist.records[1].shown, 0);
  dialog.click(605);
  EXPECT_TRUE(texts(visible).empty());
  for (const Tminorbody& b : asteroidlist.records) EXPECT_EQ(b.shown, 0);
}

TEST_F(MinorBodyWindows, EscKeepsTheMovesAndLeavesTheSwitches) {
  maketable({"Alfa", "Beta"});
  show_asteroids = 0;
  TAsteroidDialog dialog(nullptr);
  dialog.setupdialog();
  // The move changes the records at once, whereas the box ticked next is stored only by OK. That
  // is why cancelling below undoes neither the move nor changes show_asteroids.
  dialog.click(602);
  dialog.setcheck(201, 1);
  dialog.click(idcancel);
  EXPECT_EQ(dialog.result(), idcancel);
  EXPECT_EQ(show_asteroids, 0);
  EXPECT_EQ(asteroidlist.records[0].shown, 1);
  EXPECT_EQ(asteroidlist.records[1].shown, 1);
}

TEST_F(MinorBodyWindows, DeleteAsksOnceAndKeepsTheOrder) {
  maketable({"A", "B", "C", "D", "E"});
  TAsteroidDialog dialog(nullptr);
  dialog.setupdialog();
  auto* full = dialog.fulllist();
  // Two neighbouring rows and a separate one, so a deletion that did not allow for rows shifting
  // up would remove the wrong bodies. B, C and E go; A and D stay, with their designations 1 and
  // 4.
  selectrows(full, {1, 2, 4});
  answers = {Tanswer::no};
  dialog.click(612);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, uistring(ui::mb_deleteasteroids));
  // The byte e0 is an accented a in Latin-1. The space after it ends the hexadecimal escape, which
  // would otherwise swallow following hex digits.
  EXPECT_EQ(asked[0].text, "Questo canceller\xe0 dal database tutti gli asteroidi selezionati: continuare?");
  EXPECT_EQ(asked[0].caption, "Attenzione");
  EXPECT_EQ(asteroidlist.records.size(), 5u);
  // Selected afresh, so the second attempt does not depend on what the refusal did to the
  // selection.
  selectrows(full, {1, 2, 4});
  answers = {Tanswer::yes};
  dialog.click(612);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(texts(full), (std::vector<std::string>{"1 A", "4 D"}));
  // Nothing selected: nothing asked.
  dialog.click(612);
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(MinorBodyWindows, AddAndEditThroughTheEditors) {
  maketable({"Alfa", "Beta"});
  asteroidtabledated = 1;
  // The day is the fourth value, 5, and not the third, as the expected label 05/03/2024 shows.
  asteroidtabledate = Tdatetime{2024, 3, 0, 5, 0, 0, 0, 0};
  TAsteroidDialog dialog(nullptr);
  dialog.setupdialog();
  EXPECT_EQ(dialog.text(801), QStringLiteral("Elementi validi per 05/03/2024"));
  // Runs inside the click on 610: it checks the editor's starting values, fills in name and number
  // and confirms.
  onnextmodal([](THelpDialog* editor) {
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Parametri asteroide"));
    EXPECT_EQ(editor->text(114), QStringLiteral("8.00"));
    editor->settext(107, QStringLiteral("Nuovo"));
    editor->settext(108, QStringLiteral("433"));
    editor->click(idok);
  }, &dialog);
  dialog.click(610);
  ASSERT_EQ(asteroidlist.records.size(), 3u);
  EXPECT_EQ(asteroidlist.records[2].number, 433);
  // The added body empties the label that gave one date for the whole table.
  EXPECT_EQ(dialog.text(801), QString());
  EXPECT_EQ(texts(dialog.fulllist()).back(), "433 Nuovo");
  EXPECT_TRUE(texts(dialog.visiblelist()).empty());

  // "Modifica" with two lines selected edits the topmost.
  selectrows(dialog.fulllist(), {1, 2});
  onnextmodal([](THelpDialog* editor) {
    EXPECT_EQ(editor->text(107), QStringLiteral("Beta"));
    // Typed in degrees and stored in radians, so 180 becomes pi in record 1. Record 2 was selected
    // too, and its perihelion stays 0.
    editor->settext(104, QStringLiteral("180"));
    editor->click(idok);
  }, &dialog);
  dialog.click(611);
  EXPECT_DOUBLE_EQ(asteroidlist.records[1].perihelion, kPi);
  EXPECT_EQ(asteroidlist.records[2].perihelion, 0.0);
}

// ---- Element editors --------------------------------------------------------------------------------------------------
TEST_F(MinorBodyWindows, AsteroidEditorRefusesAnOpenOrbit) {
  Tminorbody body = newminorbody(false);
  body.perihelion = 1.5707963267948966;
  // A copy to compare byte by byte after the refusal, so that even a single field stored too early
  // would show.
  const Tminorbody before = body;
  TAsteroidEdit editor(nullptr, body);
  editor.setupdialog();
  EXPECT_EQ(editor.text(104), QStringLiteral("90.000000"));
  EXPECT_EQ(editor.text(115), QStringLiteral("0.15"));
  // An eccentricity of 1.2 is a hyperbola, which the asteroid editor does not accept. The same
  // editor stays open and takes 0.5 afterwards.
  editor.settext(103, QStringLiteral("1.2"));
  editor.click(idok);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, uistring(ui::mb_eccentricityrefused));
  EXPECT_NE(editor.result(), idok);
  EXPECT_EQ(std::memcmp(&body, &before, sizeof body), 0);
  editor.settext(103, QStringLiteral("0.5"));
  editor.click(idok);
  EXPECT_EQ(editor.result(), idok);
  EXPECT_EQ(body.eccentricity, 0.5);
}

TEST_F(MinorBodyWindows, CometEditorShowsAndStoresThePerihelionDistance) {
  Tminorbody body = newminorbody(true);
  body.distance = 2.5;
  body.eccentricity = 0.6;
  {
    TCometEdit editor(nullptr, body);
    editor.setupdialog();
    EXPECT_EQ(editor.elementfield(elementnumber), nullptr);
    // The record holds the semi-major axis while the editor shows the perihelion distance: 2.5 x
    // (1 - 0.6) = 1.
    EXPECT_EQ(editor.text(101), QStringLiteral("1.000000"));
    editor.click(idok);
    // OK turns the shown distance back into the axis, 1 / (1 - 0.6) = 2.5. The tolerance covers
    // the rounding on the way there and back.
    EXPECT_NEAR(body.distance, 2.5, 1e-12);
  }
  body.eccentricity = 0.5;
  TCometEdit editor(nullptr, body);
  editor.setupdialog();
  editor.settext(103, QStringLiteral("1.2"));
  editor.click(idok);
  EXPECT_EQ(body.eccentricity, 1.2);
  // With eccentricity 1.2 the record takes the perihelion distance itself; dividing by 1 - 1.2
  // would have given -6.25.
  EXPECT_NEAR(body.distance, 1.25, 1e-12);  // the q shown, (1 - 0.5) x 2.5
  // Annulla leaves the record as it was.
  const Tminorbody before = body;
  TCometEdit cancelled(nullptr, body);
  cancelled.setupdialog();
  cancelled.settext(101, QStringLiteral("9"));
  cancelled.click(idcancel);
  EXPECT_EQ(std::memcmp(&body, &before, sizeof body), 0);
}

// ---- List filter --------------------------------------------------------------------------------------------------------
TEST_F(MinorBodyWindows, FilterDialogClampsAndShowsAgain) {
  {
    TBodyFilterDialog dialog(nullptr);
    dialog.setupdialog();
    EXPECT_EQ(dialog.text(102), QStringLiteral("+INF"));
    EXPECT_EQ(dialog.text(107), QStringLiteral("-INF"));
    EXPECT_EQ(dialog.text(116), QStringLiteral("24"));
    EXPECT_EQ(dialog.text(120), QStringLiteral("180"));
    EXPECT_FALSE(dialog.minimumfield(filterperihelion)->isEnabled());
    dialog.click(201);
    EXPECT_TRUE(dialog.minimumfield(filterperihelion)->isEnabled());
    // Ticking a criterion switches the filter on at once, before OK is pressed.
    EXPECT_EQ(minorbodyfilter.on, 1);
    // The values from here on are out of range or in the wrong order on purpose: a negative
    // perihelion, a maximum of 2 under a minimum of 3, 25 and 30 hours, declinations beyond 90
    // degrees and an angle of 200.
    dialog.settext(101, QStringLiteral("-5"));
    dialog.settext(103, QStringLiteral("3"));
    dialog.settext(104, QStringLiteral("2"));
    dialog.settext(109, QStringLiteral("1"));
    dialog.settext(110, QStringLiteral("2"));
    dialog.settext(115, QStringLiteral("25"));
    dialog.settext(116, QStringLiteral("30"));
    dialog.settext(117, QStringLiteral("-100"));
    dialog.settext(118, QStringLiteral("100"));
    dialog.settext(120, QStringLiteral("200"));
    dialog.click(idok);
    EXPECT_EQ(dialog.result(), idok);
  }
  EXPECT_EQ(minorbodyfilter.minimum[filterperihelion], 0);
  EXPECT_EQ(minorbodyfilter.minimum[filtersemimajoraxis], 3);
  // A maximum below its minimum is raised to it, so 2 becomes 3.
  EXPECT_EQ(minorbodyfilter.maximum[filtersemimajoraxis], 3);
  EXPECT_EQ(minorbodyfilter.minimum[filterobserverdistance], 149597870660.0);
  // Observer distances are typed in astronomical units and stored in metres: 2 x 149597870660.
  EXPECT_EQ(minorbodyfilter.maximum[filterobserverdistance], 299195741320.0);
  // Both 25 and 30 hours are limited to 24, a full turn of 2 pi.
  EXPECT_EQ(minorbodyfilter.minimum[filterrightascension], 2 * kPi);
  EXPECT_EQ(minorbodyfilter.maximum[filterrightascension], 2 * kPi);
  EXPECT_EQ(minorbodyfilter.minimum[filterdeclination], -kPi / 2);
  EXPECT_EQ(minorbodyfilter.maximum[filterdeclination], kPi / 2);
  // The angle is kept as its cosine: 200 is limited to 180 degrees, whose cosine is -1.
  EXPECT_EQ(minorbodyfilter.cosinelimit, -1);
  TBodyFilterDialog again(nullptr);
  again.setupdialog();
  // A new dialog shows the limited value and not the -5 typed; the metres come back as 1 and 2
  // units.
  EXPECT_EQ(again.text(101), QStringLiteral("0"));
  EXPECT_EQ(again.text(109), QStringLiteral("1"));
  EXPECT_EQ(again.text(110), QStringLiteral("2"));
  EXPECT_EQ(again.checkstate(201), 1);
}

TEST_F(MinorBodyWindows, FilterCancelKeepsNoCheckChange) {
  TBodyFilterDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.click(205);
  EXPECT_EQ(minorbodyfilter.enabled[filterobserverdistance], 1);
  dialog.settext(109, QStringLiteral("7"));
  dialog.click(idcancel);
  // The tick had already reached the global filter, so cancelling has to restore it. The 7 typed
  // was never stored, as fields are read on OK.
  EXPECT_EQ(minorbodyfilter.enabled[filterobserverdistance], 0);
  EXPECT_EQ(minorbodyfilter.on, 0);
  EXPECT_EQ(minorbodyfilter.minimum[filterobserverdistance], 0);
}

TEST_F(MinorBodyWindows, FilterButtonShowsWhatPassesAndHidesNothing) {
  maketable({"Vicino", "Lontano", "Visto"});
  asteroidlist.records[1].distance = 40;
  asteroidlist.records[2].distance = 40;
  // This body fails the limit of 10 set below but is already shown. The filter adds what passes
  // and hides nothing, so it keeps its line while the second body, also at 40, gets none.
  asteroidlist.records[2].shown = 1;
  TAsteroidDialog dialog(nullptr);
  dialog.setupdialog();
  onnextmodal([](THelpDialog* filter) {
    filter->click(202);
    filter->settext(104, QStringLiteral("10"));
    filter->click(idok);
  }, &dialog);
  dialog.click(608);
  EXPECT_EQ(texts(dialog.visiblelist()), (std::vector<std::string>{"1 Vicino", "3 Visto"}));
}

// ---- User column format ------------------------------------------------------------------------------------------------
TEST_F(MinorBodyWindows, FormatDialogFirstOpeningAndItsButtons) {
  TCustomFormatDialog dialog(nullptr);
  dialog.setupdialog();
  EXPECT_EQ(dialog.checkstate(201), 1);
  EXPECT_EQ(dialog.checkstate(701), 1);
  EXPECT_EQ(dialog.checkstate(703), 1);
  EXPECT_EQ(dialog.checkstate(705), 1);
  EXPECT_FALSE(dialog.positionfield(7)->isEnabled());
  EXPECT_FALSE(dialog.positionfield(9)->isEnabled());
  EXPECT_EQ(dialog.text(810), QStringLiteral("JD"));
  // The epoch buttons decide both which fields are usable and the unit label: 707 opens field 9
  // and shows "anno", 705 goes back to "JD".
  dialog.click(707);
  EXPECT_TRUE(dialog.positionfield(9)->isEnabled());
  EXPECT_EQ(dialog.text(810), QStringLiteral("anno"));
  dialog.click(705);
  EXPECT_FALSE(dialog.lengthfield(10)->isEnabled());
  EXPECT_EQ(dialog.text(810), QStringLiteral("JD"));
  dialog.click(704);
  EXPECT_EQ(dialog.text(802), QStringLiteral("semiasse maggiore (UA)"));
  // "Continua" with nothing given: the epoch first; then the semi-major axis text.
  dialog.click(idok);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Specificare una posizione e una lunghezza valide per l'epoca");
  // Fields 119 and 120 are the epoch's position and length: once they are filled, the next
  // complaint is about the semi-major axis.
  dialog.settext(119, QStringLiteral("1"));
  dialog.settext(120, QStringLiteral("9"));
  dialog.click(idok);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].text, "Specificare una posizione e una lunghezza valide per il semiasse maggiore");
  // "Salva..." with an incomplete layout never opens the file dialog.
  dialog.click(602);
  EXPECT_TRUE(chooser.empty());
  // The third message shows that saving makes the same completeness check as "Continua".
  EXPECT_EQ(asked.size(), 3u);
  dialog.click(idcancel);
  EXPECT_EQ(columnformat.semimajoraxis, 0);  // Annulla put the opening's format back
}

TEST_F(MinorBodyWindows, FormatFilesRoundTripAndRefusals) {
  const std::string path = (root / "mine.ast").string();
  {
    TCustomFormatDialog dialog(nullptr);
    dialog.setupdialog();
    dialog.click(201);  // a mean anomaly is given
    dialog.click(706);
    int value = 1;
    // Numbers the fields 1 to 23, leaving out ids 121 to 124. Id 120 gets 18, so 125 gets 19, the
    // magnitude column checked below, and 129 gets 23.
    for (int id = 103; id <= 129; ++id)
      if (id < 121 || id > 124) dialog.settext(id, QString::number(value++));
    files = {path};
    dialog.click(602);
    ASSERT_EQ(chooser.size(), 1u);
    EXPECT_TRUE(chooser[0].save);
    EXPECT_EQ(chooser[0].title, "Salva formato file asteroidi");
    EXPECT_EQ(chooser[0].filters, "Formato asteroidi|*.ast|");
    EXPECT_EQ(chooser[0].defaultextension, "ast");
    // Cancelling discards the layout in memory but not the file already saved, so the second
    // dialog has to get it all from the file.
    dialog.click(idcancel);
  }
  ASSERT_EQ(fs::file_size(path), 133u);
  EXPECT_EQ(readfile(path).substr(0, 9), "ASTFORMAT");
  EXPECT_EQ(columnformat.epochkind, 0);  // cancelled: the start's format

  TCustomFormatDialog dialog(nullptr);
  dialog.setupdialog();
  files = {path};
  dialog.click(601);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(columnformat.epochkind, 1);
  EXPECT_EQ(columnformat.hasmeananomaly, 1);
  EXPECT_EQ(dialog.checkstate(706), 1);
  EXPECT_EQ(dialog.text(103), QStringLiteral("1"));
  EXPECT_EQ(dialog.text(129), QStringLiteral("23"));
  EXPECT_EQ(columnformat.magnitude.column, 19);
  EXPECT_EQ(columnformat.hasmagnitude, 1);

  // A comet format, a file cut after its tag, a format whose columns no line can hold: refused, format kept.
  const Tcolumnformat loaded = columnformat;
  const std::string comet = (root / "c.cmt").string();
  ASSERT_EQ(writecolumnformatfile(comet.c_str(), true, loaded), 0);
  const std::string cut = (root / "cut.ast").string();
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the dialog reads it. It holds the nine-character tag and nothing else.
  std::ofstream(cut, std::ios::binary) << "ASTFORMAT";
  Tcolumnformat huge = loaded;
  // The writer accepts this column and returns 0; the refusal comes when the dialog loads the
  // file.
  huge.elements[columneccentricity].column = 100000;
  const std::string bad = (root / "bad.ast").string();
  ASSERT_EQ(writecolumnformatfile(bad.c_str(), false, huge), 0);
  // One path is used for each of the three clicks, so the messages below follow this order.
  files = {comet, cut, bad};
  dialog.click(601);
  dialog.click(601);
  dialog.click(601);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].text, "Formato di file non valido");
  EXPECT_EQ(asked[1].text, "File corrotto");
  EXPECT_EQ(asked[2].text, uistring(ui::mb_formatinvalid));
  EXPECT_EQ(std::memcmp(&columnformat.elements, &loaded.elements, sizeof loaded.elements), 0);
  // OK still goes through, since the layout kept after the three refusals is a complete one.
  dialog.click(idok);
  EXPECT_EQ(dialog.result(), idok);
}

// ---- Progress window -----------------------------------------------------------------------------------------------------
TEST_F(MinorBodyWindows, ProgressWindowStopsOnYesAndOnTheCloseBox) {
  // Any nonzero value would do: it shows that the constructor itself clears the flag. The window
  // writes through this pointer, so the variable is declared outside the window's block and
  // outlives it.
  std::uint8_t cancel = 7;
  {
    TWDialog dialog(nullptr, &cancel);
    EXPECT_EQ(cancel, 0);
    dialog.Create();
    dialog.SetText("100 oggetti letti\n99 oggetti importati");
    EXPECT_EQ(dialog.text(801), QStringLiteral("100 oggetti letti\n99 oggetti importati"));
    answers = {Tanswer::no};
    dialog.click(idcancel);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Interrompere la conversione?");
    EXPECT_EQ(cancel, 0);
    EXPECT_TRUE(dialog.isVisible());
    // Yes sets the flag and hides the window; the No before it left both as they were.
    answers = {Tanswer::yes};
    dialog.click(idcancel);
    EXPECT_EQ(cancel, 1);
    EXPECT_FALSE(dialog.isVisible());
  }
  // The new window clears the flag again, so the 1 found after close() comes from the close box
  // and not from the Yes above.
  TWDialog dialog(nullptr, &cancel);
  dialog.Create();
  dialog.close();
  EXPECT_EQ(cancel, 1);
  EXPECT_EQ(asked.size(), 2u);  // no question for the close box
}

TEST_F(MinorBodyWindows, TheRestOfTheProgramWaitsForTheImport) {
  // The chart's timers and posted commands do not run between two steps of an import.
  int ticks = 0;
  // Declared before the timer, which is its child: locals are destroyed in reverse order, so the
  // timer goes first and the parent does not try to delete an object on the stack.
  QObject outside;
  QTimer timer(&outside);
  // An interval of 0 fires on each ordinary pass of the event loop, so a single unfiltered pass
  // among the twenty would already be counted.
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  std::uint8_t cancel = 0;
  {
    TWDialog dialog(nullptr, &cancel);
    dialog.Create();
    timer.start();
    for (int i = 0; i < 20; ++i) dialog.PumpMessages();
    EXPECT_EQ(ticks, 0);
  }
  // With the window gone, ordinary event processing lets the waiting timer fire, which proves it
  // was held back and not merely idle.
  QCoreApplication::processEvents();
  EXPECT_GE(ticks, 1);
  timer.stop();
}

TEST_F(MinorBodyWindows, RunImportStopsWhenTheUserDoes) {
  int reports = 0;
  // The lambda stands in for an importer. Capturing by reference is fine, as runimport calls it
  // before returning.
  const Tstatus status = runimport(nullptr, [&](const Timportmonitor& monitor) {
    for (int i = 1; i <= 10; ++i) {
      ++reports;
      if (i == 3) {
        // The user closes the window while the import runs.
        auto* window = qobject_cast<TWDialog*>(QApplication::activeModalWidget());
        if (window) window->close();
      }
      // The close at step 3 makes this same call return false, so the loop ends with three reports
      // and not ten.
      if (!monitor.progress(100 * i, 50 * i)) break;
    }
    // Closing the window asks nothing, so the two entries checked at the end come from manybodies
    // and limitreached.
    EXPECT_TRUE(asked.empty());
    answers = {Tanswer::no};
    EXPECT_FALSE(monitor.manybodies());
    monitor.limitreached();
    // Stopping is not an error: runimport hands back the status the importer returns.
    return Tstatus::success();
  });
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(reports, 3);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].caption, "Attenzione");
  EXPECT_EQ(asked[1].text, uistring(ui::importlimit));
}

}  // namespace
