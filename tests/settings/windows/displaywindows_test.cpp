// The display settings windows driven by their control ids: stars, deep sky with its catalogue and type
// selections, refraction and light pollution; one table of Cancel over all five.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <type_traits>
#include <utility>

#include "chart/layers/atmosphere.h"
#include "chart/view/display.h"
#include "core/base/refraction.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "raster/sprites.h"
#include "settings/configuration.h"
#include "settings/windows/deepskydialog.h"
#include "settings/windows/lightpollutiondialog.h"
#include "settings/windows/refractiondialog.h"
#include "settings/windows/stardialog.h"
#include "settings/windows/stylepictures.h"
#include "widgets/bitmaps.h"
#include "widgets/trackbar.h"
#include "widgets/validators.h"
#include "sky/sectors.h"
#include "tests/widgets/recordingchart.h"
#include "windowstestsupport.h"

namespace {

// A field of view (radians) whose star base is `base`: 612 - 384 log10(field) = base + 0.5, so that the
// truncation cannot fall to the number below.
double starfield(int base) { return std::pow(10.0, (612.0 - base - 0.5) / 384.0); }

class DisplayWindows : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Sprite tables built by the style choice go to this test's cache.
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    starsettings.reset();
    skysettings.reset();
    skyhooks.reset();
  }
  void TearDown() override {
    skyhooks.reset();
    freestarbitmaps();
    starsettings.reset();
    skysettings.reset();
    WindowTest::TearDown();
  }
  // Runs `action` on the next modal dialog that opens, a T (a selection opened from the deep-sky dialog).
  template <class T = THelpDialog>
  static void onnextdialog(std::type_identity_t<std::function<void(T&)>> action) {
    QTimer::singleShot(0, [action] {
      auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
      if (dialog == nullptr) {
        ADD_FAILURE() << "no such dialog opened";
        return;
      }
      action(*dialog);
    });
  }
  static TTrackBar* bar(THelpDialog& dialog, int id) { return dialog.control<TTrackBar>(id); }
  // The user drags the thumb to `position`.
  static void drag(THelpDialog& dialog, int id, int position) { bar(dialog, id)->setValue(position); }

  Trecordingchart chart;
  const int& redraws = chart.invalidations;
};

// ---- Stars ----------------------------------------------------------------------------------------------------------

TEST_F(DisplayWindows, StarSliderAtOneRadianFollowsTheScale) {
  view_field = 1.0;
  star_mag_offset = 0;
  TMvDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "stars");
  EXPECT_EQ(dialog.base(), 612);
  EXPECT_EQ(star_limit_mag, 612);
  EXPECT_EQ(bar(dialog, 100)->GetPosition(), 100);
  EXPECT_EQ(dialog.text(101), "6.1");
  drag(dialog, 100, 150);
  EXPECT_EQ(star_limit_mag, 1112);
  EXPECT_EQ(star_mag_offset, 500);
  EXPECT_EQ(dialog.text(101), "11.1");
  EXPECT_GT(redraws, 0) << "the chart follows the thumb";
  // One step of the slider is 0.1 mag: positions do not snap to the ticks.
  drag(dialog, 100, 93);
  EXPECT_EQ(star_limit_mag, 542);
  EXPECT_EQ(dialog.text(101), "5.4");
  dialog.click(601);
  EXPECT_EQ(star_mag_offset, 0);
  EXPECT_EQ(bar(dialog, 100)->GetPosition(), 100);
  EXPECT_EQ(dialog.text(101), "6.1");
}

// The program puts the offset back while the dialog is open (the many-stars question answered Yes): the slider
// and the field show the limit the chart now has, and Cancel still brings back the offset of the opening.
TEST_F(DisplayWindows, TheStarDialogFollowsAnOffsetPutBackByTheProgram) {
  view_field = 1.0;
  star_mag_offset = 120;
  TMvDialog dialog(nullptr);
  dialog.setupdialog();
  drag(dialog, 100, 150);
  ASSERT_EQ(dialog.text(101), "11.1");
  star_mag_offset = 0;
  refreshlimitdialogs();
  EXPECT_EQ(bar(dialog, 100)->GetPosition(), 100);
  EXPECT_EQ(dialog.text(101), "6.1");
  EXPECT_EQ(star_limit_mag, 612);
  EXPECT_EQ(star_mag_offset, 0) << "following is no change of the user's";
  dialog.click(idcancel);
  EXPECT_EQ(star_mag_offset, 120);
}

TEST_F(DisplayWindows, TypedStarLimits) {
  struct Tcase {
    int base;
    const char* typed;
    int limit, position, offset;
  };
  const Tcase cases[] = {
      {700, "7.5", 750, 105, 50},
      {900, "25", 1400, 150, 500},  // clamped to 5 mag above the base
      {700, "", 200, 50, -500},     // an emptied field reads 0
      {700, "8.7", 870, 117, 170},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.typed);
    view_field = starfield(c.base);
    star_mag_offset = 0;
    TMvDialog dialog(nullptr);
    dialog.setupdialog();
    ASSERT_EQ(dialog.base(), c.base);
    dialog.settext(101, QString::fromLatin1(c.typed));
    EXPECT_EQ(star_limit_mag, c.limit);
    EXPECT_EQ(bar(dialog, 100)->GetPosition(), c.position);
    EXPECT_EQ(star_mag_offset, c.offset);
    EXPECT_EQ(dialog.text(101), QString::fromLatin1(c.typed)) << "the field keeps the typed text";
    dialog.click(idok);
    EXPECT_EQ(dialog.result(), idok);
  }
}

TEST_F(DisplayWindows, StarSliderComesRightAfterTheStarsBoxInTheTabOrder) {
  TMvDialog dialog(nullptr);
  dialog.setupdialog();
  QWidget* next = dialog.showstarsbox()->nextInFocusChain();
  while (next != nullptr && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
  EXPECT_EQ(next, dialog.limitbar());
}

TEST_F(DisplayWindows, DaylightBoxWaitsForOk) {
  star_mag_daylight = 1;
  {
    TMvDialog dialog(nullptr);
    dialog.setupdialog();
    EXPECT_EQ(dialog.checkstate(202), 1);
    dialog.click(202);
    EXPECT_EQ(star_mag_daylight, 1);
    dialog.click(idcancel);
    EXPECT_EQ(star_mag_daylight, 1);
  }
  TMvDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.click(202);
  dialog.click(206);
  EXPECT_EQ(show_star_names, 1) << "the other boxes apply at once";
  dialog.click(idok);
  EXPECT_EQ(star_mag_daylight, 0);
  EXPECT_EQ(show_star_names, 1);
}

TEST_F(DisplayWindows, StyleRebuildsTheSpritesAndCancelRebuildsTheOldOnes) {
  ASSERT_EQ(loadstarbitmaps(), 0);
  ASSERT_EQ(starbitmaps.style, 0);
  TMvDialog dialog(nullptr);
  dialog.setupdialog();
  EXPECT_EQ(dialog.checkstate(701), 1);
  dialog.click(702);
  EXPECT_EQ(star_style, 1);
  EXPECT_EQ(starbitmaps.style, 1);
  EXPECT_TRUE(starbitmaps.loaded);
  dialog.click(idcancel);
  EXPECT_EQ(star_style, 0);
  EXPECT_EQ(starbitmaps.style, 0);
}

TEST_F(DisplayWindows, StarStylePicturesAreTheChartsOwnSprites) {
  registerstarstylepictures();
  QImage pictures[3];
  for (int style = 0; style < 3; ++style) {
    SCOPED_TRACE(style);
    ASSERT_TRUE(hasbitmap(201 + style));
    pictures[style] = loadbitmap(201 + style);
    EXPECT_EQ(pictures[style].size(), QSize(63, 41));
    if (const char* folder = std::getenv("QUILMAR_GRAB_DIR"); folder && *folder)
      pictures[style].scaled(252, 164).save(QString("%1/starstyle%2.png").arg(folder).arg(style));
    // The brightest star of the picture sits at (20, 18).
    EXPECT_GT(qGray(pictures[style].pixel(20, 18)), 200);
    EXPECT_EQ(pictures[style].pixel(62, 40) & 0xFFFFFF, 0u) << "the night sky in a corner";
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  EXPECT_NE(pictures[0], pictures[2]);
  // The cross style draws spikes along the axes: nine pixels right of the bright star it is lit, while at the
  // same distance on the diagonal it is dark; the other styles are round.
  EXPECT_GT(qGray(pictures[2].pixel(29, 18)), qGray(pictures[2].pixel(26, 24)) + 40);
  for (int style : {0, 1})
    EXPECT_NEAR(qGray(pictures[style].pixel(29, 18)), qGray(pictures[style].pixel(26, 24)), 25) << style;
  // The dialog shows them beside their buttons.
  TMvDialog dialog(nullptr);
  EXPECT_FALSE(dialog.stylepicture(1)->pixmap().isNull());  // "Nette"
}

TEST_F(DisplayWindows, LimitsOutsideWhatCanBeTypedDoNotStopOk) {
  // A wide field with the offset at its lowest: the limit is -1.8 mag, which the field's filter would never let
  // anyone type; OK still ends the dialog.
  view_field = 6.0;
  star_mag_offset = -500;
  TMvDialog dialog(nullptr);
  dialog.setupdialog();
  EXPECT_EQ(dialog.text(101), "-1.8");
  dialog.click(idok);
  EXPECT_EQ(dialog.result(), idok);
}

// ---- Deep sky -------------------------------------------------------------------------------------------------------

TEST_F(DisplayWindows, DeepskyLabelBitsAndTheInvertedClusterBox) {
  view_field = 1.0;
  TDeepskyMvDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "deepsky");
  EXPECT_EQ(dialog.base(), 850);
  EXPECT_EQ(dialog.checkstate(211), 0) << "big clusters hidden at start";
  dialog.click(213);
  dialog.click(210);
  EXPECT_EQ(deepsky_labels, 3);
  dialog.click(213);
  EXPECT_EQ(deepsky_labels, 2);
  dialog.click(211);
  EXPECT_EQ(hide_big_clusters, 0);
  dialog.click(211);
  EXPECT_EQ(hide_big_clusters, 1);
  drag(dialog, 100, 50);
  EXPECT_EQ(deepsky_limit_mag, 350);
  EXPECT_EQ(dialog.text(101), "3.5");
  EXPECT_EQ(deepsky_mag_offset, -500);
}

TEST_F(DisplayWindows, CatalogueButtonLeavesTheFilterOffWhenTheSelectionIsCancelled) {
  only_selected_catalogs = 0;  // every catalogue shown: the button switches the filter on
  TDeepskyMvDialog dialog(nullptr);
  dialog.setupdialog();
  onnextdialog([](THelpDialog& selection) {
    EXPECT_EQ(only_selected_catalogs, 1) << "on while the selection is open";
    selection.click(idcancel);
  });
  dialog.click(601);
  EXPECT_EQ(only_selected_catalogs, 0);
  EXPECT_EQ(dialog.checkstate(205), 0);
  onnextdialog([](THelpDialog& selection) { selection.click(idok); });
  dialog.click(601);
  EXPECT_EQ(only_selected_catalogs, 1);
  EXPECT_EQ(dialog.checkstate(205), 1);
}

TEST_F(DisplayWindows, TypesConfirmedInsideACancelledDeepskyDialogStay) {
  TDeepskyMvDialog dialog(nullptr);
  dialog.setupdialog();
  onnextdialog<TSelectTypesDialog>([](TSelectTypesDialog& selection) {
    QListWidget* list = selection.typelist();
    ASSERT_EQ(list->count(), 14);
    EXPECT_EQ(list->item(4)->text(), "Galassie");
    list->item(4)->setSelected(true);
    EXPECT_EQ(deepsky_type_selected[5], 1) << "applied at once";
    selection.click(idok);
  });
  dialog.click(602);
  EXPECT_EQ(only_selected_types, 1);
  dialog.click(idcancel);
  EXPECT_EQ(only_selected_types, 0) << "the filter as it was when the dialog opened";
  EXPECT_EQ(deepsky_type_selected[5], 1) << "the confirmed selection stays";
}

TEST_F(DisplayWindows, PartlySelectedTypeGroupIsSelectedWholeUntilCancel) {
  deepsky_type_selected[1] = deepsky_type_selected[7] = 1;
  deepsky_type_selected[17] = 1;
  TSelectTypesDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "types");
  QListWidget* list = dialog.typelist();
  EXPECT_TRUE(list->item(0)->isSelected());
  EXPECT_EQ(deepsky_type_selected[11], 1);
  EXPECT_EQ(deepsky_type_selected[18], 1);
  // Everything off: type 17 belongs to no group.
  list->clearSelection();
  for (int t = 0; t < 26; ++t) EXPECT_EQ(deepsky_type_selected[t], t == 17 ? 1 : 0) << t;
  EXPECT_GT(redraws, 0);
  dialog.click(idcancel);
  EXPECT_EQ(deepsky_type_selected[1], 1);
  EXPECT_EQ(deepsky_type_selected[7], 1);
  EXPECT_EQ(deepsky_type_selected[11], 0);
  EXPECT_EQ(deepsky_type_selected[18], 0);
  EXPECT_EQ(deepsky_type_selected[17], 1);
}

TEST_F(DisplayWindows, CatalogueSelectionOffersSixteenCataloguesAndRestoresThemOnCancel) {
  deepsky_catalog_selected[0] = 0;
  deepsky_catalog_selected[1] = 1;
  deepsky_catalog_selected[20] = 7;  // beyond the sixteen: never shown or changed
  TSelectCatsDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "catalogues");
  QListWidget* list = dialog.cataloguelist();
  ASSERT_EQ(list->count(), 16);
  EXPECT_EQ(list->item(0)->text(), "Messier");
  EXPECT_EQ(list->item(1)->text(), "NGC");
  EXPECT_EQ(list->item(15)->text(), "IRAS");
  EXPECT_TRUE(list->item(1)->isSelected());
  list->item(0)->setSelected(true);
  list->item(1)->setSelected(false);
  EXPECT_EQ(deepsky_catalog_selected[0], 1);
  EXPECT_EQ(deepsky_catalog_selected[1], 0);
  dialog.click(idcancel);
  EXPECT_EQ(deepsky_catalog_selected[0], 0);
  EXPECT_EQ(deepsky_catalog_selected[1], 1);
  EXPECT_TRUE(list->item(1)->isSelected());
  EXPECT_EQ(deepsky_catalog_selected[20], 7);
}

// ---- Refraction -----------------------------------------------------------------------------------------------------

class Refraction : public DisplayWindows {
 protected:
  void SetUp() override {
    DisplayWindows::SetUp();
    observer_body = bodyearth;
    observer_height = 128;
    air_temperature = 10;
    air_pressure = 1013;
    sea_level_pressure = 1013;
  }
};

TEST_F(Refraction, LinkedPressuresOnTheEarthAt128Metres) {
  TRefractionDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "refraction");
  EXPECT_EQ(dialog.text(103), "10");
  dialog.settext(101, "1000");
  EXPECT_EQ(dialog.text(102), "1015");
  dialog.settext(102, "1013");
  EXPECT_EQ(dialog.text(101), "998");
  // Only the temperature: the surface-level pressure moves, the local one stays.
  dialog.settext(103, "-20");
  EXPECT_EQ(dialog.text(101), "998");
  EXPECT_EQ(dialog.text(102), "1015");  // 997.6 hPa x 1.0173
  EXPECT_NE(dialog.surfacepressure(), 1013.0);
  EXPECT_DOUBLE_EQ(air_pressure, 1013) << "nothing is written before OK";
}

// OK without a change writes back the air as it was: the user goes through the fields with the Tab key and
// presses OK, at heights and temperatures whose pressures are no whole numbers.
TEST_F(Refraction, OkWithoutAChangeKeepsThePressures) {
  struct Tcase {
    double height, celsius, surface;
  } const cases[] = {{128, 10, 1013}, {128, 15, 1013.25}, {302.1, 7.3, 1013.4}, {2293.69, -3, 1009.6}};
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.height);
    observer_height = c.height;
    air_temperature = c.celsius;
    sea_level_pressure = c.surface;
    air_pressure = c.surface * std::exp(-0.0288 * 9.81 * c.height / ((c.celsius + 273) * 8.3143));
    const double air = air_pressure;
    onnextdialog<TRefractionDialog>([](TRefractionDialog& dialog) {
      dialog.pressureedit()->setFocus();
      for (int i = 0; i < 6; ++i)
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Tab);
      QTest::mouseClick(dialog.control<QPushButton>(idok), Qt::LeftButton);
    });
    EXPECT_EQ(runrefractiondialog(nullptr), idok);
    EXPECT_EQ(sea_level_pressure, c.surface);
    EXPECT_EQ(air_pressure, air);
  }
}

// A field typed over with the whole number it shows is no change either: at 3000 m and 0 °C a surface pressure of
// 1013.4 hPa shows a local pressure of 698 hPa (697.6), and 698 hPa at that height would be 1014 hPa.
TEST_F(Refraction, TypingOverAFieldWithItsOwnTextKeepsThePressures) {
  struct Tcase {
    double height, celsius, surface;
  } const cases[] = {{3000, 0, 1013.4}, {128, 15, 1013.25}, {302.1, 7.3, 1013.4}, {2293.69, -3, 1009.6}};
  for (const Tcase& c : cases)
    for (const int field : {101, 102, 103}) {
      SCOPED_TRACE(testing::Message() << c.height << " m, field " << field);
      observer_height = c.height;
      air_temperature = c.celsius;
      sea_level_pressure = c.surface;
      air_pressure = c.surface * std::exp(-0.0288 * 9.81 * c.height / ((c.celsius + 273) * 8.3143));
      const double air = air_pressure;
      onnextdialog([field](THelpDialog& dialog) {
        auto* edit = dialog.control<QLineEdit>(field);
        const QString shown = edit->text();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, shown);
        EXPECT_EQ(edit->text(), shown);
        QTest::mouseClick(dialog.control<QPushButton>(idok), Qt::LeftButton);
      });
      EXPECT_EQ(runrefractiondialog(nullptr), idok);
      EXPECT_EQ(sea_level_pressure, c.surface);
      EXPECT_EQ(air_pressure, air);
      EXPECT_EQ(air_temperature, c.celsius);
    }
}

TEST_F(Refraction, AtTheSurfaceBothPressuresAgree) {
  observer_height = 0;
  TRefractionDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.settext(101, "950");
  EXPECT_EQ(dialog.text(102), "950");
}

TEST_F(Refraction, TemperatureShowsAsAWholeNumber) {
  air_temperature = -5.7;
  TRefractionDialog dialog(nullptr);
  dialog.setupdialog();
  EXPECT_EQ(dialog.text(103), "-6");
}

TEST_F(Refraction, ANegativeTemperatureComesBackAsItWasSet) {
  for (int degrees : {-5, -1, -40, 0, 7}) {
    SCOPED_TRACE(degrees);
    air_temperature = degrees;
    TRefractionDialog dialog(nullptr);
    dialog.setupdialog();
    EXPECT_EQ(dialog.text(103), QString::number(degrees));
    dialog.click(idok);
    EXPECT_DOUBLE_EQ(air_temperature, degrees);
  }
}

TEST_F(Refraction, OkWritesTheAirAndRebuildsWhatDependsOnIt) {
  // The sky palettes (the Earth's set, white at the horizon) are scaled by the air over the surface pressure.
  const Tatmospherestate saved = atmospherestate;
  for (Tskypalette& p : atmospherestate.source[0]) p.colour[255] = 0xFFFFFF;
  for (Tskypalette& p : atmospherestate.working) p.colour[255] = 0x123456;
  observer_body = 3;
  {
    TRefractionDialog dialog(nullptr);
    dialog.setupdialog();
    dialog.click(201);
    dialog.settext(101, "900");
    dialog.click(idcancel);
  }
  EXPECT_EQ(refraction_on, 1);
  EXPECT_DOUBLE_EQ(air_pressure, 1013);
  EXPECT_EQ(atmospherestate.working[0].colour[255], 0x123456u) << "Cancel rebuilds nothing";
  TRefractionDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.click(201);
  dialog.settext(101, "900");
  dialog.settext(103, "20");
  dialog.click(idok);
  EXPECT_EQ(dialog.result(), idok);
  EXPECT_EQ(refraction_on, 0);
  EXPECT_DOUBLE_EQ(air_pressure, 900);
  EXPECT_DOUBLE_EQ(air_temperature, 20);
  EXPECT_NEAR(sea_level_pressure, 900 * std::exp(0.0288 * 9.81 * 128 / (293 * 8.3143)), 1e-9);
  // 255 x 900 / 1013 = 226.5.
  for (const Tskypalette& p : atmospherestate.working) EXPECT_EQ(p.colour[255], 0xE2E2E2u);
  EXPECT_GT(redraws, 0);
  atmospherestate = saved;
}

// The fields that the dialogs also write themselves leave the finished text to the dialog, but every keystroke
// is still checked: the pressures stay within 0..3000 hPa and the temperature within -100..100 degrees, in the
// refraction dialog and in the limit fields of the star and deep-sky dialogs.
TEST_F(Refraction, EveryKeystrokeOfTheAirFieldsIsChecked) {
  const struct {
    int field;
    const char* typed;
    const char* kept;
  } cases[] = {
      {101, "-5x", "5"},    {101, "abc12", "12"},   {101, "99999", "999"}, {102, "3001", "300"},
      {102, "1e5", "15"},   {103, "-273", "-27"},   {103, "-27-3", "-27"}, {103, "150", "15"},
      {103, "+100", "+100"}, {103, "-100", "-100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " typing " + c.typed);
    TRefractionDialog dialog(nullptr);
    dialog.setupdialog();
    auto* edit = dialog.control<TEdit>(c.field);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, c.typed);
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.kept));
    dialog.click(idok);
    EXPECT_GE(air_temperature, -100);
    EXPECT_LE(air_temperature, 100);
    EXPECT_GE(air_pressure, 0);
    EXPECT_LE(air_pressure, 3000);
  }
}

// Whatever the fields let through, typed key by key, leaves a chart that can be drawn: after OK every altitude
// refracts to a finite one, higher altitudes above the horizon stay higher, and the horizon's true altitude is finite (the status
// bar's "Alt:" and the meridian's scale are drawn from these).
TEST_F(Refraction, NoAirTheDialogAcceptsBreaksTheChart) {
  const struct {
    const char *pressure, *temperature;
  } cases[] = {{"3000", "-100"}, {"3000", "-273"}, {"99999", "-999"}, {"0", "100"}, {"1013", "-"}, {"-", "-100"}};
  const int wason = refraction_on;
  refraction_on = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pressure) + " hPa, " + c.temperature + " degrees");
    TRefractionDialog dialog(nullptr);
    dialog.setupdialog();
    for (auto [field, typed] : {std::pair{101, c.pressure}, {103, c.temperature}}) {
      auto* edit = dialog.control<TEdit>(field);
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Backspace);
      QTest::keyClicks(edit, typed);
    }
    dialog.click(idok);
    double previous = -10;
    for (int tenth = -900; tenth <= 900; tenth += 5) {
      const double shown = shownaltitude(tenth * std::numbers::pi / 1800);
      ASSERT_TRUE(std::isfinite(shown)) << tenth / 10.0 << " degrees";
      if (tenth < 0) continue;  // below the horizon strong refraction may fold the altitudes: nothing is drawn there
      EXPECT_GE(shown, previous) << tenth / 10.0 << " degrees";
      previous = shown;
    }
    EXPECT_TRUE(std::isfinite(horizontruealtitude()));
  }
  refraction_on = wason;
}

TEST_F(DisplayWindows, EveryKeystrokeOfTheLimitFieldsIsChecked) {
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {{"abc", ""}, {"30", "3"}, {"7.55", "7.5"}, {"7,5", "7"}, {"-2", "2"}, {"25", "25"}};
  for (const bool stars : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(stars ? "stars" : "deep sky") + " typing " + c.typed);
      std::unique_ptr<THelpDialog> dialog;
      if (stars)
        dialog = std::make_unique<TMvDialog>(nullptr);
      else
        dialog = std::make_unique<TDeepskyMvDialog>(nullptr);
      dialog->setupdialog();
      auto* edit = dialog->control<TEdit>(limitfieldid);
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Backspace);
      QTest::keyClicks(edit, c.typed);
      EXPECT_EQ(edit->text(), QString::fromLatin1(c.kept));
      dialog->click(idcancel);
    }
  }
}

TEST_F(Refraction, TheAirOfAColdBodyDoesNotStopOk) {
  // Triton's air is far colder than the -100 degrees that can be typed.
  air_temperature = -235;
  TRefractionDialog dialog(nullptr);
  dialog.setupdialog();
  EXPECT_EQ(dialog.text(103), "-235");
  dialog.click(idok);
  EXPECT_EQ(dialog.result(), idok);
  EXPECT_DOUBLE_EQ(air_temperature, -235);
}

// ---- Light pollution ------------------------------------------------------------------------------------------------

TEST_F(DisplayWindows, LightPollutionSlidersApplyAtOnce) {
  TLPDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "lightpollution");
  // The mercury slider has an id of its own; 101 is the label under the sliders.
  EXPECT_EQ(dialog.text(101), "Assente");
  ASSERT_NE(bar(dialog, 901), nullptr);
  ASSERT_NE(bar(dialog, 100), nullptr);
  drag(dialog, 100, 50);
  EXPECT_EQ(sodium_light_pollution, 50);
  EXPECT_EQ(mercury_light_pollution, 0);
  EXPECT_GT(redraws, 0);
  drag(dialog, 901, 37);
  EXPECT_EQ(mercury_light_pollution, 37) << "no snapping to the ticks";
  dialog.click(idok);
  EXPECT_EQ(sodium_light_pollution, 50);
  EXPECT_EQ(mercury_light_pollution, 37);
}

// ---- Cancel, over all five ------------------------------------------------------------------------------------------

TEST_F(DisplayWindows, CancelPutsEveryWordBackExactly) {
  struct Tcase {
    const char* name;
    std::function<std::unique_ptr<THelpDialog>()> make;
    std::function<void(THelpDialog&)> change;
    bool writeslive;  // the settings change before OK
  };
  const Tcase cases[] = {
      {"stars",
       [] { return std::make_unique<TMvDialog>(nullptr); },
       [](THelpDialog& d) {
         drag(d, 100, 130);
         d.settext(101, "9.3");
         for (int id : {201, 203, 205, 206, 207, 208, 210, 211}) d.click(id);
         d.click(202);
         d.click(703);
       },
       true},
      {"stars, default",
       [] { return std::make_unique<TMvDialog>(nullptr); },
       [](THelpDialog& d) { d.click(601); },
       true},
      {"deep sky",
       [] { return std::make_unique<TDeepskyMvDialog>(nullptr); },
       [](THelpDialog& d) {
         drag(d, 100, 62);
         for (int id : {202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213}) d.click(id);
         onnextdialog<TSelectCatsDialog>([](TSelectCatsDialog& s) {
           s.cataloguelist()->item(3)->setSelected(true);
           s.click(idcancel);
         });
         d.click(601);
       },
       true},
      {"catalogues",
       [] { return std::make_unique<TSelectCatsDialog>(nullptr); },
       [](THelpDialog& d) {
         QListWidget* list = static_cast<TSelectCatsDialog&>(d).cataloguelist();
         list->item(2)->setSelected(true);
         list->item(5)->setSelected(!list->item(5)->isSelected());
       },
       true},
      {"types",
       [] { return std::make_unique<TSelectTypesDialog>(nullptr); },
       [](THelpDialog& d) { static_cast<TSelectTypesDialog&>(d).typelist()->selectAll(); },
       true},
      {"refraction",
       [] { return std::make_unique<TRefractionDialog>(nullptr); },
       [](THelpDialog& d) {
         d.click(201);
         d.settext(101, "850");
         d.settext(103, "30");
       },
       false},
      {"light pollution",
       [] { return std::make_unique<TLPDialog>(nullptr); },
       [](THelpDialog& d) {
         drag(d, 100, 80);
         drag(d, 901, 20);
       },
       true},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings that are not the defaults, with a partly selected type group.
    view_field = 0.5;
    star_mag_offset = -120;
    deepsky_mag_offset = 230;
    star_limit_mag = limitbase(starlimitscale, 0.5) + star_mag_offset;
    deepsky_limit_mag = limitbase(deepskylimitscale, 0.5) + deepsky_mag_offset;
    show_star_names = 1;
    deepsky_labels = 2;
    deepsky_type_selected[1] = 1;
    deepsky_type_selected[17] = 1;
    deepsky_catalog_selected[5] = 1;
    deepsky_catalog_selected[22] = 1;
    air_pressure = 990.25;
    sea_level_pressure = 1004.5;
    air_temperature = 3.25;
    observer_height = 120;
    sodium_light_pollution = 30;
    mercury_light_pollution = 60;
    const std::vector<std::uint8_t> before = encodeconfiguration();
    const int limitbefore = star_limit_mag;
    {
      std::unique_ptr<THelpDialog> dialog = c.make();
      dialog->setupdialog();
      c.change(*dialog);
      EXPECT_EQ(encodeconfiguration() != before, c.writeslive);
      dialog->click(idcancel);
      EXPECT_EQ(dialog->result(), idcancel);
    }
    const std::vector<std::uint8_t> after = encodeconfiguration();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); i += 4)
      EXPECT_TRUE(std::equal(after.begin() + i, after.begin() + i + 4, before.begin() + i))
          << "word " << i / 4 << " (" << config_table[i / 4].name << ")";
    EXPECT_EQ(star_limit_mag, limitbefore);
    EXPECT_EQ(starbitmaps.loaded ? starbitmaps.style : 0, 0);
    resetconfiguration();
  }
}

}  // namespace
