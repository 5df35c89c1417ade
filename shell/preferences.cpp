// Application preferences in QSettings.
#include "shell/preferences.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "core/base/calendar.h"
#include "core/base/uistrings.h"
#include "core/base/wholefile.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/scene.h"
#include "platform/platform.h"
#include "raster/fonts.h"
#include "raster/sprites.h"
#include "settings/configuration.h"

Tpreferences preferences;

void Tpreferences::reset(const std::string& datafolder) {
  *this = Tpreferences{};
  usnofolder = datafolder;
}

std::string preferencespath() { return platform::userconfigfolder() + "quilmar.conf"; }

bool preferencesusable(const std::string& path) { return wholefile::usableuserfile(path, maxpreferencesbytes); }

std::unique_ptr<QSettings> openpreferences() {
  const std::string path = preferencespath();
  if (!preferencesusable(path)) {
    // QSettings would wait on a FIFO, read a device without end or write through the link: the program goes
    // on with the defaults and leaves the file alone.
    char text[1200];
    std::snprintf(text, sizeof text, uistring(ui::preferencesrefusednotice), path.substr(0, 400).c_str());
    platform::postfilenotice(path, platform::Tfileproblem::notregular, text);
    return nullptr;
  }
  return std::make_unique<QSettings>(QString::fromLocal8Bit(path.c_str()), QSettings::IniFormat);
}

namespace {

// ---- The written values: one table for the reader and the writer, in the order of the value list ----------
// Each entry reads its value (typed, checked: a value of the wrong kind or out of range keeps the default) and
// writes it back.
struct Tvalue {
  const char* name;
  std::function<void(QSettings&, Tpreferences&)> read;
  std::function<void(QSettings&, const Tpreferences&)> write;
};

// An integer field in lo..hi (and a multiple of `multiple`).
template <typename T>
Tvalue integer(const char* name, T Tpreferences::*field, long long lo, long long hi, long long multiple = 1) {
  return {name,
          [=](QSettings& s, Tpreferences& p) {
            const QVariant v = s.value(name);
            bool ok = false;
            const long long x = v.isValid() ? v.toLongLong(&ok) : 0;
            if (ok && x >= lo && x <= hi && x % multiple == 0) p.*field = static_cast<T>(x);
          },
          [=](QSettings& s, const Tpreferences& p) { s.setValue(name, static_cast<qlonglong>(p.*field)); }};
}

// A real field, finite and in lo..hi.
template <typename T>
Tvalue real(const char* name, T Tpreferences::*field, double lo, double hi) {
  return {name,
          [=](QSettings& s, Tpreferences& p) {
            const QVariant v = s.value(name);
            bool ok = false;
            const double x = v.isValid() ? v.toDouble(&ok) : 0.0;
            if (ok && std::isfinite(x) && x >= lo && x <= hi) p.*field = static_cast<T>(x);
          },
          [=](QSettings& s, const Tpreferences& p) { s.setValue(name, static_cast<double>(p.*field)); }};
}

// A record of exactly N bytes.
template <std::size_t N>
Tvalue bytes(const char* name, std::array<std::uint8_t, N> Tpreferences::*field) {
  return {name,
          [=](QSettings& s, Tpreferences& p) {
            const QVariant v = s.value(name);
            if (v.typeId() != QMetaType::QByteArray || static_cast<std::size_t>(v.toByteArray().size()) != N) return;
            const QByteArray b = v.toByteArray();
            for (std::size_t i = 0; i < N; ++i) (p.*field)[i] = static_cast<std::uint8_t>(b[static_cast<qsizetype>(i)]);
          },
          [=](QSettings& s, const Tpreferences& p) {
            s.setValue(name, QByteArray(reinterpret_cast<const char*>((p.*field).data()), static_cast<qsizetype>(N)));
          }};
}

// A stored text in Windows-1252 (empty when missing or not text).
std::string readtext(QSettings& s, const char* name) {
  const QVariant v = s.value(name);
  if (!v.isValid() || v.typeId() == QMetaType::QByteArray) return {};
  return platform::utf8tocp1252(v.toString().toStdString());
}

// A text field; emptykeepsdefault: an empty stored text leaves the default (folders), otherwise it replaces it.
Tvalue text(const char* name, std::string Tpreferences::*field, bool emptykeepsdefault) {
  return {name,
          [=](QSettings& s, Tpreferences& p) {
            if (!s.contains(name)) return;
            const std::string value = readtext(s, name);
            if (!value.empty() || !emptykeepsdefault) p.*field = value;
          },
          [=](QSettings& s, const Tpreferences& p) {
            s.setValue(name, QString::fromStdString(platform::cp1252toutf8(p.*field)));
          }};
}

constexpr long long int32min = std::numeric_limits<std::int32_t>::min();
constexpr long long int32max = std::numeric_limits<std::int32_t>::max();
constexpr long long colourmax = 0xFFFFFF;

const std::vector<Tvalue>& writtenvalues() {
  using P = Tpreferences;
  static const std::vector<Tvalue> table = {
      bytes("FontControl", &P::fontcontrol),
      integer("Color0Control", &P::textlabelcolour, 0, colourmax),
      integer("Color1Control", &P::callouttextcolour, 0, colourmax),
      integer("Color2Control", &P::calloutbackcolour, 0, colourmax),
      integer("Color3Control", &P::calloutbordercolour, 0, colourmax),
      integer("USNOVersion", &P::usnoversion, int32min, int32max),
      integer("MaxStars", &P::maxstars, 1, 100000000),
      real("StarBrightnessCorrectionA", &P::starbrightnessa, -1000.0, 1000.0),
      real("StarBrightnessCorrectionB", &P::starbrightnessb, -1000.0, 1000.0),
      integer("GregorianReformYear", &P::reformyear, -100000, 100000),
      integer("GregorianReformMonth", &P::reformmonth, 1, 12),
      integer("GregorianReformDay", &P::reformday, 1, 31),
      integer("CalendarFlags", &P::calendarflags, 0, 1),
      integer("DateFormat", &P::dateformat, 0, 2),
      integer("StartupTime", &P::startupsystemtime, 0, 1),
      integer("CloseInfo", &P::closeinfo, 0, 255),
      integer("DefaultCOM", &P::defaultcom, 0, 255),
      integer("FontSize", &P::fontsize, -1, 4),
      integer("LineType", &P::linetype, 0, 1),
      integer("LineThickness", &P::linethickness, 1, 4),
      integer("DetachConLines", &P::detachconlines, 0, 1),
      integer("AVIxsize", &P::avixsize, 32, 4096, 4),
      integer("AVIysize", &P::aviysize, 32, 4096, 4),
      integer("AVIframerate", &P::aviframerate, 1, 200),
      bytes("AVIopts", &P::aviopts),
      integer("IMAGExsize", &P::imagexsize, 16, 8192),
      integer("IMAGEysize", &P::imageysize, 16, 8192),
      integer("IMAGEfilter", &P::imagefilter, 0, 16),
      real("RedSpotLongitude", &P::redspotlongitude, 0.0, 360.0),
      integer("AlternateStartup", &P::alternatestartup, 0, 1),
      text("DefaultSaveDir", &P::defaultsavedir, true),
      text("USNOFolder", &P::usnofolder, true),
      text("LastTelescope", &P::lasttelescope, false),
      text("LastEyepiece", &P::lasteyepiece, false),
      text("LastSensor", &P::lastsensor, false),
      real("LastTelescopeFocal", &P::lasttelescopefocal, 1e-3, 1e7),
      real("LastSensorFldX", &P::lastsensorfldx, 1e-6, 1e6),
      real("LastSensorFldY", &P::lastsensorfldy, 1e-6, 1e6),
      real("LastEyeFL", &P::lasteyefl, 1e-3, 1e5),
      real("LastEyeFld", &P::lasteyefld, 1e-3, 360.0),
      integer("LastFieldFocusType", &P::lastfieldfocustype, 0, 255),
      // 0 fixed to the map, 1 to the horizon, 2 to the view direction.
      integer("LastFieldRelative", &P::lastfieldrelative, 0, 2),
  };
  return table;
}

}  // namespace

std::uint32_t colorreftorgb(std::uint32_t colour) {
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

std::int32_t parsecolourtriple(const std::string& text) {
  if (text.empty()) return 0;
  long long numbers[3] = {0, 0, 0};
  int count = 0;
  std::size_t at = 0;
  while (count < 3) {
    const std::size_t comma = text.find(',', at);
    const std::string field = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    bool ok = false;
    const long long x = QString::fromStdString(field).trimmed().toLongLong(&ok);
    numbers[count++] = ok ? x : 0;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  long long value = 0;
  if (count == 3) value = numbers[0] * 65536 + numbers[1] * 256 + numbers[2];
  if (count == 2) value = numbers[0] * 256 + numbers[1];
  if (count == 1) value = numbers[0];
  return static_cast<std::int32_t>(value & 0xFFFFFFFF);
}

void loadregistrysettings(QSettings& s, const std::string& datafolder) {
  Tpreferences& p = preferences;
  p.reset(datafolder);
  s.beginGroup(preferencesgroup);
  for (const Tvalue& value : writtenvalues()) value.read(s, p);
  // Values only read: "FullInstall" counts as a 4-byte value (an integer, or exactly four bytes), "StartDebug"
  // by its presence alone.
  if (s.contains("FullInstall")) {
    const QVariant v = s.value("FullInstall");
    bool ok = false;
    v.toString().toLongLong(&ok);
    p.fullinstall = v.typeId() == QMetaType::QByteArray ? v.toByteArray().size() == 4 : ok;
  }
  p.startdebug = s.contains("StartDebug");
  // The "Tavro" texts: colours by the colour-text rule, the others decimal.
  struct Tcolourtext {
    const char* name;
    std::int32_t* value;
  };
  for (const Tcolourtext& c : {Tcolourtext{"TavroBackColor", &p.tavrobackcolor},
                               Tcolourtext{"TavroColorIo", &p.tavrocolorio},
                               Tcolourtext{"TavroColorEuropa", &p.tavrocoloreuropa},
                               Tcolourtext{"TavroColorGanimede", &p.tavrocolorganimede},
                               Tcolourtext{"TavroColorCallisto", &p.tavrocolorcallisto},
                               Tcolourtext{"TavroColorLines", &p.tavrocolorlines}}) {
    const std::string text = readtext(s, c.name);
    if (text.empty()) continue;
    *c.value = parsecolourtriple(text);
    if (c.value == &p.tavrobackcolor) p.tavrobackcolorset = true;
  }
  const auto decimal = [&](const char* name, auto apply) {
    const std::string text = readtext(s, name);
    if (text.empty()) return;
    bool ok = false;
    const long long x = QString::fromStdString(text).trimmed().toLongLong(&ok);
    if (ok && x >= int32min && x <= int32max) apply(static_cast<std::int32_t>(x));
  };
  decimal("TavroLineThickness", [&](std::int32_t x) {
    if (x >= 1 && x <= 100) p.tavrolinethickness = x;
  });
  decimal("TavroLunario5Rows", [&](std::int32_t x) { p.tavrolunario5rows = x != 0; });
  decimal("TavroLunarioNoLib", [&](std::int32_t x) { p.tavrolunarionolib = x != 0; });
  s.endGroup();
  applyregistrysettings();
}

void loaddefaultregistrysettings(const std::string& datafolder) {
  preferences.reset(datafolder);
  applyregistrysettings();
}

void applyregistrysettings() {
  const Tpreferences& p = preferences;
  // Hand the values to the modules that use them.
  setgregorianreform(p.reformyear, p.reformmonth, p.reformday);
  ::calendarflags = p.calendarflags;
  ::dateformat = p.dateformat;
  starbrightnessscale = p.starbrightnessa;
  starbrightnessoffset = p.starbrightnessb;
  ::startdebug = p.startdebug ? 1 : 0;
  ::font_size = p.fontsize;
  ::line_type = p.linetype;
  ::line_thickness = p.linethickness;
  ::detach_conlines = p.detachconlines;
  ::textlabel_colour = static_cast<std::int32_t>(colorreftorgb(p.textlabelcolour));
  redspot_longitude = p.redspotlongitude;  // Jupiter's disc turns the Great Red Spot to it from the first frame
}

void saveregistrysettings(QSettings& s) {
  // The file may have been replaced since the start (by a FIFO, a device, a link to something else): then it
  // is not written.
  const std::string path = s.fileName().toLocal8Bit().toStdString();
  if (!preferencesusable(path)) {
    std::fprintf(stderr, "quilmar: %s is not a regular file of the user's; the preferences are not saved\n",
                 path.c_str());
    return;
  }
  Tpreferences& p = preferences;
  // Take back what the modules' dialogs may have changed.
  p.reformyear = gregorianreform.year;
  p.reformmonth = gregorianreform.month;
  p.reformday = gregorianreform.day;
  p.calendarflags = ::calendarflags;
  p.dateformat = ::dateformat;
  p.starbrightnessa = starbrightnessscale;
  p.starbrightnessb = starbrightnessoffset;
  p.fontsize = ::font_size;
  p.linetype = ::line_type;
  p.linethickness = ::line_thickness;
  p.detachconlines = ::detach_conlines;
  p.textlabelcolour = colorreftorgb(static_cast<std::uint32_t>(::textlabel_colour));
  p.redspotlongitude = redspot_longitude;

  s.beginGroup(preferencesgroup);
  for (const Tvalue& value : writtenvalues()) value.write(s, p);
  s.endGroup();
  s.sync();
}
