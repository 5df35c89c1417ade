// Preferences: defaults, typed reads with range checks, the round trip and the values never written.
#include "shell/preferences.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/base/calendar.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/scene.h"
#include "raster/sprites.h"
#include "settings/configuration.h"
#include "testsupport.h"

namespace {

class Preferences : public ::testing::Test {
 protected:
  void SetUp() override { resetcalendarsettings(); }
  void TearDown() override {
    resetcalendarsettings();
    starbrightnessscale = 1.0f;
    starbrightnessoffset = 0.0f;
    startdebug = 0;
    redspot_longitude = 89.0;
    preferences.reset();
    resetconfiguration();
  }
  QString path() const { return dir.filePath("prefs.conf"); }
  void clear() {
    QSettings s(path(), QSettings::IniFormat);
    s.clear();
    s.sync();
  }
  void store(const char* name, const QVariant& value) {
    QSettings s(path(), QSettings::IniFormat);
    s.setValue(QString("AppData/") + name, value);
    s.sync();
  }
  void load() {
    QSettings s(path(), QSettings::IniFormat);
    loadregistrysettings(s, "/opt/quilmar/dati");
  }
  QTemporaryDir dir;
};

TEST_F(Preferences, EmptyFileGivesTheDefaults) {
  load();
  const Tpreferences& p = preferences;
  EXPECT_EQ(p.textlabelcolour, 0xFFFFFFu);
  EXPECT_EQ(p.calloutbordercolour, 0x00FF00u);
  EXPECT_EQ(p.usnoversion, 2);
  EXPECT_EQ(p.maxstars, 50000);
  EXPECT_EQ(p.starbrightnessa, 1.0f);
  EXPECT_EQ(p.reformyear, 1582);
  EXPECT_EQ(p.reformmonth, 10);
  EXPECT_EQ(p.reformday, 15);
  EXPECT_EQ(p.linethickness, 1);
  EXPECT_EQ(p.avixsize, 640);
  EXPECT_EQ(p.aviysize, 400);
  EXPECT_EQ(p.aviframerate, 25);
  EXPECT_EQ(p.imagexsize, 512);
  EXPECT_EQ(p.imageysize, 384);
  EXPECT_EQ(p.imagefilter, 1);
  EXPECT_EQ(p.redspotlongitude, 89.0);
  EXPECT_EQ(p.defaultsavedir, "saved");
  EXPECT_EQ(p.usnofolder, "/opt/quilmar/dati");
  EXPECT_EQ(p.lasttelescopefocal, 1000.0);
  EXPECT_EQ(p.lastsensorfldy, 50.0);
  EXPECT_EQ(p.tavrocolorio, 0xFF0000);
  EXPECT_EQ(p.tavrolinethickness, 10);
  EXPECT_FALSE(p.fullinstall);
  EXPECT_FALSE(p.startdebug);
  EXPECT_FALSE(p.tavrobackcolorset);
  EXPECT_EQ(gregorianreform.jd, 2299160.5);
}

TEST_F(Preferences, OutOfRangeOrWrongKindKeepsTheDefault) {
  struct Tcase {
    const char* name;
    QVariant value;
    std::function<long long()> field;
    long long expected;
  };
  const Tpreferences& p = preferences;
  const Tcase cases[] = {
      {"AVIxsize", 4100, [&] { return p.avixsize; }, 640},
      {"AVIxsize", 642, [&] { return p.avixsize; }, 640},  // not a multiple of 4
      {"AVIxsize", 1024, [&] { return p.avixsize; }, 1024},
      {"AVIframerate", 0, [&] { return p.aviframerate; }, 25},
      {"AVIframerate", 200, [&] { return p.aviframerate; }, 200},
      {"IMAGExsize", 15, [&] { return p.imagexsize; }, 512},
      {"IMAGEysize", 8192, [&] { return p.imageysize; }, 8192},
      {"LineType", 2, [&] { return p.linetype; }, 0},
      {"LineThickness", 0, [&] { return p.linethickness; }, 1},
      {"LineThickness", 3, [&] { return p.linethickness; }, 3},
      {"LineThickness", 5, [&] { return p.linethickness; }, 1},
      {"MaxStars", "lots", [&] { return p.maxstars; }, 50000},
      {"MaxStars", -5, [&] { return p.maxstars; }, 50000},
      {"Color0Control", 0x1000000, [&] { return p.textlabelcolour; }, 0xFFFFFF},
      {"Color0Control", 0x0000FF, [&] { return p.textlabelcolour; }, 0x0000FF},
      {"DateFormat", 7, [&] { return p.dateformat; }, 0},
      {"USNOVersion", -3, [&] { return p.usnoversion; }, -3},
      {"FontSize", 4, [&] { return p.fontsize; }, 4},
      {"FontSize", 9, [&] { return p.fontsize; }, 0},
      {"GregorianReformMonth", 13, [&] { return p.reformmonth; }, 10},
      {"FontControl", QByteArray(59, 'a'), [&] { return p.fontcontrol[0]; }, 0},
      {"FontControl", QByteArray(60, 'a'), [&] { return p.fontcontrol[0]; }, 'a'},
      // The field dialog's orientation has three values: fixed to the map, the horizon, the view direction.
      {"LastFieldRelative", 2, [&] { return p.lastfieldrelative; }, 2},
      {"LastFieldRelative", 3, [&] { return p.lastfieldrelative; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.value.toString().toStdString());
    clear();
    store(c.name, c.value);
    load();
    EXPECT_EQ(c.field(), c.expected);
  }
}

TEST_F(Preferences, RealValuesMustBeFiniteAndInRange) {
  store("RedSpotLongitude", "nan");
  store("StarBrightnessCorrectionA", "inf");
  store("LastEyeFld", 400.0);
  store("LastTelescopeFocal", 2000.5);
  load();
  EXPECT_EQ(preferences.redspotlongitude, 89.0);
  EXPECT_EQ(preferences.starbrightnessa, 1.0f);
  EXPECT_EQ(preferences.lasteyefld, 50.0);
  EXPECT_EQ(preferences.lasttelescopefocal, 2000.5);
}

TEST_F(Preferences, RoundTripAndTheValuesNeverWritten) {
  load();
  preferences.maxstars = 123456;
  line_type = 1;  // the chart's word, as a settings dialog sets it
  preferences.lasttelescope = "Rifrattore \xE0 lenti";  // Windows-1252 text
  redspot_longitude = 12.25;  // the Red Spot dialog sets the longitude Jupiter's disc is drawn with
  preferences.alternatestartup = 1;
  preferences.fontcontrol[59] = 0xAB;
  starbrightnessscale = 1.5f;  // a dialog changed it in its module
  setgregorianreform(1752, 9, 14);
  {
    QSettings s(path(), QSettings::IniFormat);
    saveregistrysettings(s);
  }
  {
    QSettings s(path(), QSettings::IniFormat);
    // Read-only values are never written.
    for (const char* name : {"FullInstall", "StartDebug", "TavroColorIo", "TavroBackColor", "MustAssociate"})
      EXPECT_FALSE(s.contains(QString("AppData/") + name)) << name;
  }
  preferences.reset();
  resetcalendarsettings();
  load();
  EXPECT_EQ(preferences.maxstars, 123456);
  EXPECT_EQ(preferences.linetype, 1);
  EXPECT_EQ(preferences.lasttelescope, "Rifrattore \xE0 lenti");
  EXPECT_EQ(preferences.redspotlongitude, 12.25);
  redspot_longitude = 89.0;
  load();  // the program's start: the saved longitude turns Jupiter's disc from the first frame
  EXPECT_EQ(redspot_longitude, 12.25);
  EXPECT_EQ(preferences.alternatestartup, 1);
  EXPECT_EQ(preferences.fontcontrol[59], 0xAB);
  EXPECT_EQ(starbrightnessscale, 1.5f);
  // A reform date of 1752-09-14 governs the calendar from the start.
  EXPECT_EQ(gregorianreform.year, 1752);
  // The chart's words follow the preferences; the label colour is 0xRRGGBB there.
  EXPECT_EQ(line_type, 1);
  EXPECT_EQ(gregorianreform.jd, gregorianjd(1752, 9, 14));
}

TEST_F(Preferences, PresenceValues) {
  struct Tcase {
    const char* name;
    QVariant value;
    bool fullinstall;
    bool startdebug;
  };
  const Tcase cases[] = {
      {"FullInstall", 1, true, false},
      {"FullInstall", QByteArray(4, '\0'), true, false},
      {"FullInstall", QByteArray(1, '\1'), false, false},
      {"FullInstall", "yes", false, false},
      {"StartDebug", "", false, true},
      {"StartDebug", QByteArray(), false, true},
      {"StartDebug", 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    store(c.name, c.value);
    load();
    EXPECT_EQ(preferences.fullinstall, c.fullinstall);
    EXPECT_EQ(preferences.startdebug, c.startdebug);
    EXPECT_EQ(startdebug != 0, c.startdebug);
  }
}

TEST_F(Preferences, LabelColourIsHandedOverAsRgb) {
  store("Color0Control", 0x0000FF);  // COLORREF red
  load();
  EXPECT_EQ(textlabel_colour, 0xFF0000);
  textlabel_colour = 0x00FF00;  // a dialog chose green
  {
    QSettings s(path(), QSettings::IniFormat);
    saveregistrysettings(s);
    EXPECT_EQ(s.value("AppData/Color0Control").toInt(), 0x00FF00);
  }
  EXPECT_EQ(colorreftorgb(0x123456), 0x563412u);
  EXPECT_EQ(colorreftorgb(colorreftorgb(0xABCDEF)), 0xABCDEFu);
}

TEST_F(Preferences, ColourTexts) {
  struct Tcase {
    const char* text;
    std::int32_t value;
  };
  const Tcase cases[] = {{"0,0,255", 255}, {"255", 255}, {"1,0", 256}, {"", 0}, {"255,0,0", 0xFF0000},
                         {" 1 , 2 , 3 ", 0x010203}, {"x,1", 1},
                         // numbers past any colour wrap to their low 32 bits, never overflow
                         {"33333333333333333,0,0", 0x55550000}, {"-9223372036854775807,5", 261}};
  for (const auto& c : cases) EXPECT_EQ(parsecolourtriple(c.text), c.value) << c.text;
  store("TavroColorIo", "0,0,255");
  store("TavroBackColor", "");
  store("TavroColorLines", "1,0");
  store("TavroLunario5Rows", "2");
  load();
  EXPECT_EQ(preferences.tavrocolorio, 255);
  EXPECT_EQ(preferences.tavrocolorlines, 256);
  EXPECT_EQ(preferences.tavrobackcolor, 0xFFFFFF);  // empty keeps the default
  EXPECT_FALSE(preferences.tavrobackcolorset);
  EXPECT_TRUE(preferences.tavrolunario5rows);
}

}  // namespace
