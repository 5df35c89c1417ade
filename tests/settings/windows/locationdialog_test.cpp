// "Database località" driven by its control ids: a stored site and the typed position, hundredths of a second,
// the surface-absolute round trip (203), the Sun in the body list, adding and removing sites (saved at once),
// the time-zone question on OK (never for a site without a zone), and the world map's click and dot.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/base/angletext.h"
#include "core/base/refraction.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "settings/configuration.h"
#include "settings/sites.h"
#include "settings/timesetting.h"
#include "settings/windows/locationdialog.h"
#include "settings/windows/sitemap.h"
#include "widgets/typeahead.h"
#include "widgets/validators.h"
#include "windowstestsupport.h"

namespace {

constexpr double deg = std::numbers::pi / 180;
constexpr double arcsec = deg / 3600;

class LocationDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    simplified_dialogs = 0;
    usesystemdst = 0;
    applyfixedzone(28);  // UTC+2
    // A small site list in the per-user data folder.
    site_list = {userdefinedsite(),
                 {"Brera [Italy]", 45.4697 * deg, -9.1997 * deg, 128, 3, 4, 0, 0},
                 {"Nessun fuso", 10 * deg, 20 * deg, 0, 3, sitenozone, 0, 0},
                 {"Roma [Italy]", 41.9 * deg, -12.5 * deg, 20, 3, 4, 0, 0},
                 {"Sydney [Australia]", -33.87 * deg, -151.21 * deg, 10, 3, 40, 0, 0}};
    ASSERT_EQ(savesites(), 0);
    current_site_index = 0;
    observer_latitude = 45 * deg;
    observer_longitude = -9 * deg;
    observer_height = 100;
    timezoneinfo.Bias = -120;
  }
};

TEST_F(LocationDialogTest, OpensOnTheObserverAndShowsDms) {
  TLocationDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "locationdialog");
  EXPECT_EQ(dialog.selection(301), 0);
  EXPECT_EQ(dialog.sitescombo()->count(), 5);
  EXPECT_EQ(dialog.text(101) + " " + dialog.text(102) + " " + dialog.text(103) + " " + dialog.text(104) + " " +
                dialog.text(105),
            "045 00 00 00 N");
  EXPECT_EQ(dialog.text(106) + " " + dialog.text(110), "09 E");
  EXPECT_EQ(dialog.text(801), "Latitudine");
  EXPECT_TRUE(dialog.mapopenbutton()->isEnabled()) << "an Earth surface site has the map";
  EXPECT_EQ(dialog.bodieslist()->count(), 33);
  // A stored site.
  dialog.select(301, 1);
  EXPECT_EQ(dialog.text(101) + " " + dialog.text(102) + " " + dialog.text(103) + "." + dialog.text(104), "045 28 10.92");
  EXPECT_FALSE(dialog.siteaddbutton()->isEnabled()) << "a stored site cannot be added again";
}

TEST_F(LocationDialogTest, HundredthsFiveIsHalfASecond) {
  TLocationDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.settext(103, "10");
  dialog.settext(104, "5");
  EXPECT_NEAR(dialog.working().latitude, (45 + 10.5 / 3600) * deg, 1e-6 * arcsec);
  dialog.settext(105, "S");
  EXPECT_NEAR(dialog.working().latitude, -(45 + 10.5 / 3600) * deg, 1e-6 * arcsec);
  dialog.settext(110, "O");
  EXPECT_NEAR(dialog.working().longitude, 9 * deg, 1e-9) << "west is positive";
  // A typed position leaves a stored site for the user-defined entry.
  dialog.select(301, 3);
  dialog.settext(102, "55");
  EXPECT_EQ(dialog.selection(301), 0);
  EXPECT_TRUE(dialog.siteaddbutton()->isEnabled());
}

TEST_F(LocationDialogTest, ANegativeHeightBecomesZero) {
  TLocationDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.settext(111, "-30 m");
  EXPECT_EQ(dialog.working().height, 0);
  EXPECT_EQ(dialog.text(111).toStdString(), formatlength(0));
}

TEST_F(LocationDialogTest, AbsoluteAndBackThroughBox203) {
  // The conversion brings the solar system to the chart's instant: the theories of the data folder.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUILMAR_BIN_DIR) / "dati")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("plan404_", 0) == 0 || name == "satrot94.txt" || name == "sat_sat.dat" || name == "moonorient.txt")
      std::filesystem::copy_file(entry.path(), root / "prog" / "dati" / name);
  }
  TLocationDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.select(301, 3);  // Roma
  const auto before = dialog.working();
  dialog.click(203);
  EXPECT_TRUE(dialog.working().absolute);
  EXPECT_EQ(dialog.text(801), "Lat. ecl.");
  EXPECT_EQ(dialog.text(803), "Distanza");
  EXPECT_FALSE(dialog.longitudeletterfield()->isVisibleTo(&dialog));
  EXPECT_NEAR(dialog.working().height, 6.3688e6, 2e3) << "from the Earth's centre";
  EXPECT_FALSE(dialog.mapopenbutton()->isEnabled()) << "no map in space";
  dialog.click(203);
  EXPECT_FALSE(dialog.working().absolute);
  EXPECT_NEAR(dialog.working().latitude, before.latitude, 1e-3 * arcsec);
  EXPECT_NEAR(dialog.working().longitude, before.longitude, 1e-3 * arcsec);
  EXPECT_NEAR(dialog.working().height, before.height, 1e-3);
  EXPECT_EQ(dialog.selection(301), 0);
}

TEST_F(LocationDialogTest, TheSunSwitchesACentreViewToHeliocentric) {
  TLocationDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.click(201);  // planetocentric
  EXPECT_FALSE(dialog.latitudefield(0)->isEnabled());
  dialog.bodieslist()->setCurrentRow(0);  // the Sun
  EXPECT_EQ(dialog.checkstate(202), 1);
  EXPECT_EQ(dialog.checkstate(201), 0);
  dialog.bodieslist()->setCurrentRow(5);  // Mars
  EXPECT_EQ(dialog.checkstate(201), 1);
  dialog.click(idok);
  EXPECT_EQ(observer_body, bodymars);
  EXPECT_EQ(observer_at_centre, 1);
  EXPECT_EQ(air_pressure, 0);
}

TEST_F(LocationDialogTest, AddingAndRemovingSitesIsSavedAtOnce) {
  prompter.texts = {"   ", "roma [italy]", "Monte Mario"};
  TLocationDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.click(601);
  ASSERT_EQ(prompter.asked.size(), 2u);
  EXPECT_EQ(prompter.asked[0].text, uistring(ui::sitenameinvalid));
  EXPECT_EQ(prompter.asked[1].text, uistring(ui::sitenametaken));
  // Sorted in: after Brera, before Nessun fuso.
  EXPECT_EQ(dialog.selection(301), 2);
  EXPECT_EQ(dialog.text(301), "Monte Mario");
  loadsites();
  ASSERT_EQ(site_list.size(), 6u) << "written at once";
  EXPECT_EQ(site_list[2].name, "Monte Mario");
  EXPECT_EQ(site_list[2].zone, 8) << "the zone in force";
  // Remove it again (Yes), then the last site: the one before is selected.
  TLocationDialog again(nullptr);
  again.setupdialog();
  again.select(301, 2);
  prompter.answers = {true};
  again.click(602);
  loadsites();
  EXPECT_EQ(site_list.size(), 5u);
  again.select(301, 4);
  prompter.answers = {true};
  again.click(602);
  EXPECT_EQ(again.selection(301), 3);
  EXPECT_EQ(again.text(301), "Roma [Italy]");
  again.click(idcancel);
  loadsites();
  EXPECT_EQ(site_list.size(), 4u) << "Cancel does not undo a removal: the dialog says so";
}

// "Rimuovi" is for stored sites: disabled while the user-defined entry is shown, whichever way it came to be.
TEST_F(LocationDialogTest, RemoveIsOfferedForStoredSitesOnly) {
  TLocationDialog dialog(nullptr);
  dialog.setupdialog();
  const auto removable = [&dialog] { return dialog.siteremovebutton()->isEnabled(); };
  ASSERT_EQ(dialog.selection(301), 0);
  EXPECT_FALSE(removable()) << "the user-defined site at the opening";
  dialog.select(301, 2);
  EXPECT_TRUE(removable()) << dialog.text(301).toStdString();
  dialog.settext(102, "17");  // a position typed: the user-defined entry again
  EXPECT_EQ(dialog.selection(301), 0);
  EXPECT_FALSE(removable()) << "after typing a position";
  dialog.select(301, 1);
  EXPECT_TRUE(removable());
  dialog.select(301, 0);
  EXPECT_FALSE(removable()) << "the user-defined entry chosen in the list";
}

TEST_F(LocationDialogTest, ASiteWithoutAZoneNeverAsks) {
  TLocationDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.select(301, 2);
  dialog.click(idok);
  EXPECT_TRUE(prompter.asked.empty());
  EXPECT_EQ(timezoneinfo.Bias, -120);
  EXPECT_EQ(current_site_name, "Nessun fuso");
  EXPECT_NEAR(observer_latitude, 10 * deg, 1e-12);
}

TEST_F(LocationDialogTest, AnotherZoneAsksAndYesSetsIt) {
  prompter.answers = {true};  // and the notice about daylight time
  TLocationDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.select(301, 4);  // Sydney, UTC+10
  dialog.click(idok);
  ASSERT_EQ(prompter.asked.size(), 2u);
  EXPECT_EQ(prompter.asked[0].caption, uistring(ui::zonechangecaption));
  EXPECT_EQ(timezoneinfo.Bias, -600);
  EXPECT_EQ(usesystemdst, 0);
  EXPECT_EQ(zone_index, 44);
  EXPECT_EQ(current_site_index, 4);
  EXPECT_EQ(current_site.name, "Sydney [Australia]");
}

TEST_F(LocationDialogTest, SameRegionUnderTheSystemZoneDoesNotAsk) {
  usesystemdst = 1;
  timezoneinfo.Bias = -60;
  current_site_name = "Brera [Italy]";
  TLocationDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.select(301, 3);
  dialog.click(idok);
  EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(LocationDialogTest, TheMapClickChangesTheDialogOnly) {
  std::filesystem::copy_file(std::filesystem::path(QUILMAR_BIN_DIR) / "dati" / "earth_3.jpg",
                             root / "prog" / "dati" / "earth_3.jpg");
  TLocationDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.click(603);
  TLocationMap* map = locationmap();
  ASSERT_NE(map, nullptr);
  TLocMap* picture = map->picture();
  ASSERT_TRUE(picture->haspicture()) << "dati\\earth_3.jpg";
  const int w = picture->picture().width(), h = picture->picture().height();
  EXPECT_EQ(w, 2 * h) << "an equirectangular map";
  map->resize(600, 450);
  QApplication::processEvents();
  picture->refresh();
  grabwindow(map, "sitemap", false);
  // The middle of the picture: 0 N 0 E.
  map->clicked(128 * w, 128 * h);
  EXPECT_NEAR(dialog.working().latitude, 0, 1e-12);
  EXPECT_NEAR(dialog.working().longitude, 0, 1e-12);
  EXPECT_EQ(dialog.text(101), "000");
  EXPECT_NEAR(observer_latitude, 45 * deg, 1e-12) << "the observer waits for OK";
  double x = 0, y = 0;
  ASSERT_TRUE(picture->dotposition(x, y));
  EXPECT_DOUBLE_EQ(x, w / 2.0);
  EXPECT_DOUBLE_EQ(y, h / 2.0);
  // The left edge is 180 W.
  map->clicked(0, 64 * h);
  EXPECT_NEAR(dialog.working().longitude, std::numbers::pi, 1e-12);
  EXPECT_NEAR(dialog.working().latitude, std::numbers::pi / 4, 1e-12);
  dialog.click(idcancel);
  EXPECT_EQ(locationmap(), nullptr) << "closed with the dialog";
  EXPECT_NEAR(observer_latitude, 45 * deg, 1e-12);
  EXPECT_NEAR(observer_longitude, -9 * deg, 1e-12);
}

TEST_F(LocationDialogTest, TheSimplifiedDialogStaysOnTheSurface) {
  simplified_dialogs = 1;
  observer_at_centre = 1;
  TLocationDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "locationdialog_simplified");
  EXPECT_EQ(dialog.latitudefield(3), nullptr);
  EXPECT_EQ(dialog.absolutebox(), nullptr);
  dialog.click(idok);
  EXPECT_EQ(observer_at_centre, 0);
  EXPECT_EQ(observer_absolute, 0);
}

}  // namespace
