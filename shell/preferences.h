// Application preferences: the values that are not display settings (those live in the configuration file and
// in situation files). They are read once at start-up, before the main window is built, and written back once
// after the message loop has ended; in between the dialogs that own them change them.
//
// Storage: QSettings, INI file $XDG_CONFIG_HOME/quilmar/quilmar.conf, group "AppData", one entry per value under
// the value names below. Reads are typed and checked: a value that is missing, of the wrong kind or out of its
// range leaves the setting at its default, so a damaged file can never put a wild number into the program.
// Values marked "not written" are only read (they are set from outside the program and survive every run).
//
// Texts are held in Windows-1252 like every text of the program and stored as UTF-8.
#pragma once

#include <QSettings>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct Tpreferences {
  // Text labels and callouts (annotations): LOGFONT bytes of their font, COLORREF colours (red in the low byte).
  std::array<std::uint8_t, 60> fontcontrol{};   // "FontControl"
  std::uint32_t textlabelcolour = 0xFFFFFF;      // "Color0Control", white
  std::uint32_t callouttextcolour = 0x000000;    // "Color1Control", black
  std::uint32_t calloutbackcolour = 0xFFFFFF;    // "Color2Control", white
  std::uint32_t calloutbordercolour = 0x00FF00;  // "Color3Control", green
  std::int32_t usnoversion = 2;                  // "USNOVersion": 1 A1.0, 2 A2.0, other a single disc
  std::int32_t maxstars = 50000;                 // "MaxStars": star count above which the chart asks
  float starbrightnessa = 1.0f;                  // "StarBrightnessCorrectionA": sprite row scale
  float starbrightnessb = 0.0f;                  // "StarBrightnessCorrectionB": sprite row offset
  std::int32_t reformyear = 1582;                // "GregorianReformYear"
  std::int32_t reformmonth = 10;                 // "GregorianReformMonth"
  std::int32_t reformday = 15;                   // "GregorianReformDay"
  std::int32_t calendarflags = 0;                // "CalendarFlags": bit 0 Gregorian throughout
  std::int32_t dateformat = 0;                   // "DateFormat": order of date fields
  std::uint8_t startupsystemtime = 0;            // "StartupTime": start at the computer clock
  std::uint8_t closeinfo = 0;                    // "CloseInfo": telescope type dialog option
  std::int32_t defaultcom = 0;                   // "DefaultCOM": last serial port of the telescope
  std::int32_t fontsize = 0;                     // "FontSize": size code of the chart fonts
  std::int32_t linetype = 0;                     // "LineType": 0 additive anti-aliased, 1 blended/solid
  std::int32_t linethickness = 1;                // "LineThickness": pixels
  std::int32_t detachconlines = 0;               // "DetachConLines": figure lines stop short of the stars
  bool fullinstall = false;                      // "FullInstall" present (not written)
  bool startdebug = false;                       // "StartDebug" present, any kind (not written)
  std::int32_t avixsize = 640;                   // "AVIxsize": film width, 32..4096, multiple of 4
  std::int32_t aviysize = 400;                   // "AVIysize": film height, likewise
  std::int32_t aviframerate = 25;                // "AVIframerate": 1..200 frames per second
  std::array<std::uint8_t, 44> aviopts{};        // "AVIopts": compression options of the film export
  std::int32_t imagexsize = 512;                 // "IMAGExsize": picture width, 16..8192
  std::int32_t imageysize = 384;                 // "IMAGEysize": picture height, 16..8192
  std::int32_t imagefilter = 1;                  // "IMAGEfilter": file type of the picture export
  double redspotlongitude = 89.0;                // "RedSpotLongitude": Great Red Spot, degrees 0..360
  std::uint8_t alternatestartup = 0;             // "AlternateStartup": load the exit situation at start
  std::string defaultsavedir = "saved";          // "DefaultSaveDir": where file dialogs open
  std::string usnofolder;                        // "USNOFolder": default the data folder
  std::string lasttelescope, lasteyepiece, lastsensor;  // "LastTelescope", "LastEyepiece", "LastSensor"
  double lasttelescopefocal = 1000.0;            // "LastTelescopeFocal", mm
  double lastsensorfldx = 10.0;                  // "LastSensorFldX"
  double lastsensorfldy = 50.0;                  // "LastSensorFldY"
  double lasteyefl = 10.0;                       // "LastEyeFL", mm
  double lasteyefld = 50.0;                      // "LastEyeFld", degrees
  std::int32_t lastfieldfocustype = 0;           // "LastFieldFocusType"
  std::int32_t lastfieldrelative = 0;            // "LastFieldRelative"
  // Jupiter-satellite window and lunar calendar (not written). Colours as red * 65536 + green * 256 + blue.
  std::int32_t tavrobackcolor = 0xFFFFFF;        // "TavroBackColor"
  bool tavrobackcolorset = false;                // a non-empty "TavroBackColor" was read
  std::int32_t tavrocolorio = 0xFF0000;          // "TavroColorIo"
  std::int32_t tavrocoloreuropa = 0x00FF00;      // "TavroColorEuropa"
  std::int32_t tavrocolorganimede = 0x0000FF;    // "TavroColorGanimede"
  std::int32_t tavrocolorcallisto = 0xFF00FF;    // "TavroColorCallisto"
  std::int32_t tavrocolorlines = 0x000000;       // "TavroColorLines"
  std::int32_t tavrolinethickness = 10;          // "TavroLineThickness"
  bool tavrolunario5rows = false;                // "TavroLunario5Rows"
  bool tavrolunarionolib = false;                // "TavroLunarioNoLib"

  // Back to the defaults; usnofolder becomes `datafolder`.
  void reset(const std::string& datafolder = {});
};
extern Tpreferences preferences;

// The preferences file of the user (QSettings, INI): preferencespath(). The group is set by the readers and
// writers. Null when the file cannot be used (preferencesusable): the notice UI 43806 is then posted and the
// program runs on the defaults (loaddefaultregistrysettings) without writing the file.
std::string preferencespath();
std::unique_ptr<QSettings> openpreferences();
// A preferences file may be read and written: it does not exist, or it is a regular file (through a link only
// to a regular file of the user's) of at most maxpreferencesbytes. A FIFO, a device, a folder or a link to
// anything else is neither read nor written through.
inline constexpr std::size_t maxpreferencesbytes = std::size_t{1} << 20;
bool preferencesusable(const std::string& path);
inline constexpr const char* preferencesgroup = "AppData";

// Reads every value except "MustAssociate" into `preferences` (defaults first; usnofolder defaults to
// `datafolder`) and hands the values other modules use to them: the calendar, the star brightness, the
// developer switch, the chart font size, the line type and width, the detached figure lines and the colour of
// new text labels (as 0xRRGGBB).
void loadregistrysettings(QSettings& settings, const std::string& datafolder);
// The same without a file: every value at its default, handed to the modules.
void loaddefaultregistrysettings(const std::string& datafolder);
// Hands the values of `preferences` to the modules that use them (the last step of the two loaders).
void applyregistrysettings();
// Takes those values back from their modules and writes every written value, unless the settings' file has
// become unusable (preferencesusable) since it was opened: then nothing is written.
void saveregistrysettings(QSettings& settings);

// A COLORREF (red in the low byte) as 0xRRGGBB, and back (the same swap).
std::uint32_t colorreftorgb(std::uint32_t colour);

// The colour-text rule of the "Tavro" values: up to three decimal integers separated by commas; a, b, c give
// a * 65536 + b * 256 + c, a, b give a * 256 + b, one number itself; 0 for an empty text. Numbers that do not
// parse count as 0.
std::int32_t parsecolourtriple(const std::string& text);
