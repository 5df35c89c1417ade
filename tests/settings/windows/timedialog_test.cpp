// "Data e ora" driven by its control ids: the rows recomputed as the user types, midnight, the month spin, the
// millisecond and second fields, the zones and the system zone, the UT1 label, OK and Cancel.
#include <QCheckBox>
#include <QComboBox>
#include <QWidget>

#include "core/base/calendar.h"
#include "core/base/timescales.h"
#include "settings/configuration.h"
#include "settings/timesetting.h"
#include "settings/windows/timedialog.h"
#include "widgets/validators.h"
#include "windowstestsupport.h"

namespace {

// Drives the date and time dialog through numeric control ids and checks that its rows and the
// program's clock settings agree. A test sets the clock or keeps its reset value, builds a dialog,
// types, clicks or spins, then reads the fields back as text. The fixture pins the zone to UTC+1
// without daylight time, and the expected hours depend on that. Ids 101 to 106 with 119 are the TT
// row, 107 to 112 with 120 the universal row, 113 to 118 with 121 the local row, each ordered day,
// month, year, hour, minute, second, millisecond.
class TimeDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    // The base fixture resets the program's state, so the settings below must come after it.
    WindowTest::SetUp();
    simplified_dialogs = 0;
    dateformat = 1;  // day/month/year
    usesystemdst = 0;
    zone_index = 26;  // GMT + 1.00
    applyfixedzone(26);
    currentdst = 0;
  }
  // The clock at a local time (UTC+1, no daylight time).
  static void setlocal(int y, int mo, int d, int h, int mi, int s = 0) {
    // The conversion uses the zone in force, so SetUp must have run: 12:00 here is 11:00 UTC. Only
    // currentjd is stored; a dialog must be built afterwards to show the new time.
    Ttimeform f;
    f.local = Tdatetime{y, static_cast<std::uint16_t>(mo), 0, static_cast<std::uint16_t>(d),
                        static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(mi), static_cast<std::uint16_t>(s), 0};
    timefromlocal(f, false);
    currentjd = f.jd;
  }
  static QString localtext(const TTimeDialog& d) {
    // The milliseconds are field 121, not 119: the three millisecond fields are numbered after all
    // the date and time fields.
    return d.text(113) + "/" + d.text(114) + "/" + d.text(115) + " " + d.text(116) + ":" + d.text(117) + ":" +
           d.text(118) + "." + d.text(121);
  }
};

TEST_F(TimeDialogTest, RowsFollowTheJulianDateAsTyped) {
  setlocal(2024, 3, 10, 12, 0);
  TTimeDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "timedialog");
  EXPECT_EQ(localtext(dialog), "10/03/2024 12:00:00.000");
  EXPECT_EQ(dialog.text(110), "11") << "UTC hour";
  // 2451545.0 is noon TT on 1 January 2000. TT was then 64.184 s ahead of UTC (32 s of TAI-UTC
  // plus 32.184 s), so the universal row reads 12:00:00 - 64.184 s = 11:58:55.816.
  dialog.settext(100, "2451545.0");
  EXPECT_EQ(dialog.text(101) + "/" + dialog.text(102) + "/" + dialog.text(103), "01/01/2000");
  EXPECT_EQ(dialog.text(104) + ":" + dialog.text(105) + ":" + dialog.text(106), "12:00:00");
  EXPECT_EQ(dialog.text(110) + ":" + dialog.text(111) + ":" + dialog.text(112) + "." + dialog.text(120), "11:58:55.816");
  EXPECT_EQ(dialog.text(135), "64.184");
  // Typing in the local row moves the others.
  dialog.settext(116, "13");
  EXPECT_EQ(dialog.text(110), "12");
  // One hour is 1/24 = 0.0417 day, so the date becomes 2451545.0417; ten characters keep two
  // decimals and leave rounding out of the comparison.
  EXPECT_EQ(dialog.text(100).left(10), "2451545.04");
}

TEST_F(TimeDialogTest, MidnightAtElevenFiftyNineAndAtNoon) {
  struct {
    int hour, minute;
    // The button goes to the nearest local midnight, and noon itself counts as forward: 11:59
    // falls back to the start of the 10th, 12:00 moves on to the 11th.
    const char* expected;
  } const cases[] = {{11, 59, "10/03/2024 00:00:00.000"}, {12, 0, "11/03/2024 00:00:00.000"},
                     {23, 59, "11/03/2024 00:00:00.000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    setlocal(2024, 3, 10, c.hour, c.minute);
    TTimeDialog dialog(nullptr);
    dialog.setupdialog();
    dialog.click(601);
    EXPECT_EQ(localtext(dialog), c.expected);
  }
}

TEST_F(TimeDialogTest, MidnightAcrossTheEndOfTheYear) {
  setlocal(2024, 12, 31, 18, 30);
  TTimeDialog dialog(nullptr);
  dialog.setupdialog();
  // 18:30 is past noon, so the next midnight is taken, and day, month and year all carry. In UTC
  // that instant is still 23:00 on 31 December.
  dialog.click(601);
  EXPECT_EQ(localtext(dialog), "01/01/2025 00:00:00.000");
  EXPECT_EQ(dialog.text(109) + "-" + dialog.text(108) + "-" + dialog.text(107) + " " + dialog.text(110), "2024-12-31 23");
}

TEST_F(TimeDialogTest, MonthSpinFromJanuaryCarriesTheYear) {
  setlocal(2024, 1, 15, 9, 0);
  TTimeDialog dialog(nullptr);
  // The spin acts on the field that has the focus, so the dialog has to be shown and the events
  // processed before a spin; the assertion stops the test early if the focus did not arrive.
  dialog.show();
  dialog.localfield(1)->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(dialog.focusWidget(), dialog.localfield(1));
  // Code 1 steps down and 0 steps up. January minus one month gives December of the previous year,
  // with day and hour kept.
  dialog.spin(903, 1);  // line down
  EXPECT_EQ(localtext(dialog), "15/12/2023 09:00:00.000");
  dialog.spin(903, 0);
  EXPECT_EQ(localtext(dialog), "15/01/2024 09:00:00.000");
  // The hour spin moves the Julian date by an hour.
  dialog.localfield(3)->setFocus();
  QApplication::processEvents();
  dialog.spin(903, 0);
  EXPECT_EQ(localtext(dialog), "15/01/2024 10:00:00.000");
  // Focus in the TT row must leave the spin without effect, so the text expected below is the one
  // from before.
  dialog.ttfield(0)->setFocus();
  QApplication::processEvents();
  dialog.spin(903, 0);  // the focus is not in the local row: nothing
  EXPECT_EQ(localtext(dialog), "15/01/2024 10:00:00.000");
  dialog.hide();
}

TEST_F(TimeDialogTest, MillisecondFiveIsFiveHundred) {
  setlocal(2024, 3, 10, 12, 0);
  TTimeDialog dialog(nullptr);
  dialog.setupdialog();
  // The field is read as the decimals of a second, not as a count: "5" means 0.5 s, or 500 ms,
  // while "005" means 0.005 s, or 5 ms.
  dialog.settext(121, "5");
  EXPECT_EQ(dialog.form().local.millisecond, 500);
  EXPECT_EQ(dialog.text(120), "500") << "the UTC row follows";
  dialog.settext(121, "005");
  EXPECT_EQ(dialog.form().local.millisecond, 5);
}

TEST_F(TimeDialogTest, SecondSixtyOnlyInUniversalAndLocalRows) {
  TTimeDialog dialog(nullptr);
  dialog.setupdialog();
  // Only UTC, and local time derived from it, can contain a leap second; TT runs uniformly, so its
  // validator must refuse 60.
  EXPECT_TRUE(dialog.utfield(5)->inputvalidator()->isvalidinput("60"));
  EXPECT_TRUE(dialog.localfield(5)->inputvalidator()->isvalidinput("60"));
  EXPECT_FALSE(dialog.ttfield(5)->inputvalidator()->isvalidinput("60")) << "a TT second of 60";
  // The leap second typed in the UTC row.
  dialog.settext(109, "2016");
  dialog.settext(108, "12");
  dialog.settext(107, "31");
  dialog.settext(110, "23");
  dialog.settext(111, "59");
  dialog.settext(112, "60");
  dialog.settext(120, "0");
  // During the leap second that ended 2016, TT-UTC was still 68.184 s (36 + 32.184). 23:59:60 plus
  // 68.184 s is 00:01:08.184 on the next day, hence day 01 in the TT row.
  EXPECT_EQ(dialog.text(104) + ":" + dialog.text(105) + ":" + dialog.text(106) + "." + dialog.text(119), "00:01:08.184");
  EXPECT_EQ(dialog.text(101), "01");
}

TEST_F(TimeDialogTest, ZonesAndTheSystemZone) {
  setlocal(2024, 3, 10, 12, 0);
  TTimeDialog dialog(nullptr);
  dialog.setupdialog();
  auto* combo = dialog.zonescombo();
  ASSERT_EQ(combo->count(), 51);
  EXPECT_EQ(combo->itemText(0), "GMT - 12.00");
  EXPECT_EQ(combo->itemText(24), "GMT");
  EXPECT_EQ(combo->itemText(35), "GMT + 5.30");
  EXPECT_EQ(combo->itemText(50), "GMT + 13.00");
  // The list starts at GMT - 12.00 and includes half-hour zones, so an index is not simply an hour
  // offset: 24 is GMT, 26 is GMT + 1.00 and 35 is GMT + 5.30.
  EXPECT_EQ(dialog.selection(302), 26);
  dialog.select(302, 35);
  // Bias is in minutes and has the opposite sign to the zone's name: 5 h 30 min east is -330. The
  // universal row stays at 11:00, which makes the local row 16:30.
  EXPECT_EQ(timezoneinfo.Bias, -330);
  EXPECT_EQ(dialog.text(116) + ":" + dialog.text(117), "16:30") << "the local row follows the UTC row";
  dialog.click(201);
  EXPECT_EQ(dialog.checkstate(201), 1);
  EXPECT_EQ(dialog.selection(302), -1) << "no fixed zone shown";
  EXPECT_FALSE(dialog.zonescombo()->isEnabled());
  EXPECT_FALSE(dialog.daylightbox()->isEnabled());
  EXPECT_TRUE(combo->placeholderText().startsWith("Sistema"));
  dialog.click(201);
  // Clearing the box brings back the fixed zone chosen before it was ticked, not the zone the
  // dialog opened with.
  EXPECT_EQ(dialog.selection(302), 35);
  EXPECT_TRUE(dialog.zonescombo()->isEnabled());
  // Choosing a fixed zone clears the system zone.
  dialog.click(201);
  // The combo is disabled while the system zone is on, so the test enables it by hand to reach the
  // selection code.
  dialog.zonescombo()->setEnabled(true);
  dialog.select(302, 24);
  EXPECT_EQ(dialog.checkstate(201), 0);
  EXPECT_EQ(timezoneinfo.Bias, 0);
}

// "Ora estiva" says that the local time written is a summer time: the local row stays, the universal time goes
// back an hour (and forward again when the box is cleared), as the manual says.
TEST_F(TimeDialogTest, TheDaylightBoxKeepsTheLocalTimeAndMovesTheUniversalOne) {
  setlocal(2024, 3, 10, 12, 0);
  TTimeDialog dialog(nullptr);
  dialog.setupdialog();
  EXPECT_EQ(dialog.text(110), "11");
  dialog.click(202);
  EXPECT_EQ(localtext(dialog), "10/03/2024 12:00:00.000");
  // Summer time puts the zone at UTC+2, so 12:00 local is now 10:00 UTC. This is the reverse of
  // choosing a zone, which keeps the universal row and moves the local one.
  EXPECT_EQ(dialog.text(110) + ":" + dialog.text(111), "10:00");
  dialog.click(202);
  EXPECT_EQ(localtext(dialog), "10/03/2024 12:00:00.000");
  EXPECT_EQ(dialog.text(110) + ":" + dialog.text(111), "11:00");
}

TEST_F(TimeDialogTest, TheUniversalRowIsUt1Before1961) {
  TTimeDialog dialog(nullptr);
  dialog.setupdialog();
  EXPECT_EQ(dialog.text(802), "Tempo universale (UTC)");
  // The switch follows the year typed in the TT row, since UTC begins in 1961; both the row's
  // label and the Delta T label have to change.
  dialog.settext(103, "1960");
  EXPECT_EQ(dialog.text(802), "Tempo universale (UT1)");
  EXPECT_EQ(dialog.text(805), "Delta T (TT-UT1)");
  dialog.settext(103, "1961");
  EXPECT_EQ(dialog.text(802), "Tempo universale (UTC)");
  // Ticking the UT1 box forces the UT1 label even for a year that has UTC.
  dialog.click(203);
  EXPECT_EQ(dialog.text(802), "Tempo universale (UT1)");
}

TEST_F(TimeDialogTest, TypingDeltaTTicksBothBoxesAndLeavesTheRows) {
  TTimeDialog dialog(nullptr);
  dialog.setupdialog();
  const QString utc = dialog.text(110) + dialog.text(111) + dialog.text(112);
  dialog.click(204);
  dialog.settext(135, "100");
  // Box 203 was never clicked: a Delta T entered by hand applies to UT1, so the dialog has to tick
  // the UT1 box as well.
  EXPECT_EQ(dialog.checkstate(203), 1);
  EXPECT_EQ(dialog.checkstate(204), 1);
  EXPECT_EQ(manualdeltat, 1);
  EXPECT_EQ(manualdeltatvalue, 100);
  EXPECT_EQ(dialog.text(110) + dialog.text(111) + dialog.text(112), utc);
}

TEST_F(TimeDialogTest, OkSetsTheClockAndCancelPutsTheSettingsBack) {
  setlocal(2024, 3, 10, 12, 0);
  const double jd = currentjd;
  const Ttimezoneinfo zone = timezoneinfo;
  {
    TTimeDialog dialog(nullptr);
    dialog.setupdialog();
    dialog.select(302, 30);
    dialog.click(202);  // daylight time
    dialog.click(203);  // UT1
    dialog.settext(115, "2030");
    // The dialog writes its choices to the program's settings while still open, so Cancel has to
    // restore them rather than merely drop the edits.
    EXPECT_EQ(currentdst, 1);
    dialog.click(idcancel);
    EXPECT_EQ(dialog.result(), idcancel);
  }
  EXPECT_EQ(currentjd, jd);
  EXPECT_EQ(timezoneinfo.Bias, zone.Bias);
  EXPECT_EQ(currentdst, 0) << "the daylight flag too";
  EXPECT_EQ(useut1, 0);
  {
    TTimeDialog dialog(nullptr);
    dialog.setupdialog();
    dialog.show();
    dialog.select(302, 30);
    dialog.close();  // the window's close button is Cancel
  }
  EXPECT_EQ(timezoneinfo.Bias, zone.Bias);
  {
    TTimeDialog dialog(nullptr);
    dialog.setupdialog();
    dialog.settext(115, "2030");
    // The order matters: 2030 is typed while 12:00 local is 11:00 UTC, then the change to GMT
    // keeps that universal time, so the local hour ends at 11.
    dialog.select(302, 24);
    dialog.click(idok);
    EXPECT_EQ(dialog.result(), idok);
  }
  EXPECT_EQ(currentlocal.year, 2030);
  EXPECT_EQ(currentutc.hour, 11) << "a new zone keeps the universal time";
  EXPECT_EQ(currentlocal.hour, 11) << "GMT";
  // The tolerance of 1e-9 day is about 86 microseconds, roughly two steps of a double at the size
  // of a Julian date.
  EXPECT_NEAR(currentjd - jd, datetojd(currenttt) - jd, 1e-9);
  EXPECT_GT(currentjd, jd + 365 * 5);
  EXPECT_EQ(zone_index, 24);
  EXPECT_EQ(usesystemdst, 0);
}

TEST_F(TimeDialogTest, TheSimplifiedDialog) {
  // Set before the dialog is built, because the choice decides which fields exist: the accessors
  // of the omitted ones return null.
  simplified_dialogs = 1;
  setlocal(2024, 3, 10, 12, 0);
  TTimeDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "timedialog_simplified");
  EXPECT_EQ(dialog.julianfield(), nullptr);
  EXPECT_EQ(dialog.ttfield(0), nullptr);
  EXPECT_EQ(dialog.localfield(6), nullptr);
  EXPECT_NE(dialog.localfield(0), nullptr);
  dialog.settext(116, "15");
  dialog.click(idok);
  EXPECT_EQ(currentutc.hour, 14);
  // The simplified dialog has no millisecond field, so the clock set by OK is expected to carry
  // none.
  EXPECT_EQ(currentlocal.millisecond, 0);
}

}  // namespace
