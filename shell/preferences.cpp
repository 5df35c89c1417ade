// Application preferences in QSettings.
#include "shell/preferences.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdio>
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

// ---- The written values: one list for the reader and the writer, in the order of the value list ----------
// The reader takes a value typed and checked (a value of the wrong kind or out of range keeps the default); the
// writer writes it back.

constexpr long long int32min = std::numeric_limits<std::int32_t>::min();
constexpr long long int32max = std::numeric_limits<std::int32_t>::max();
constexpr long long colourmax = 0xFFFFFF;

// A stored text in Windows-1252 (empty when missing or not text).
std::string readtext(QSettings& s, const char* name) {
  const QVariant v = s.value(name);
  if (!v.isValid() || v.typeId() == QMetaType::QByteArray) return {};
  return platform::utf8tocp1252(v.toString().toStdString());
}

// Hands every written value to `v`: integer fields in lo..hi (and a multiple of `multiple`), real fields finite
// and in lo..hi, records of exactly their size, texts (emptykeepsdefault: an empty stored text leaves the
// default, for folders; otherwise it replaces it).
template <class Tvisitor>
void writtenvalues(Tvisitor&& v) {
  using P = Tpreferences;
  v.bytes("FontControl", &P::fontcontrol);
  v.integer("Color0Control", &P::textlabelcolour, 0, colourmax);
  v.integer("Color1Control", &P::callouttextcolour, 0, colourmax);
  v.integer("Color2Control", &P::calloutbackcolour, 0, colourmax);
  v.integer("Color3Control", &P::calloutbordercolour, 0, colourmax);
  v.integer("USNOVersion", &P::usnoversion, int32min, int32max);
  v.integer("MaxStars", &P::maxstars, 1, 100000000);
  v.real("StarBrightnessCorrectionA", &P::starbrightnessa, -1000.0, 1000.0);
  v.real("StarBrightnessCorrectionB", &P::starbrightnessb, -1000.0, 1000.0);
  v.integer("GregorianReformYear", &P::reformyear, -100000, 100000);
  v.integer("GregorianReformMonth", &P::reformmonth, 1, 12);
  v.integer("GregorianReformDay", &P::reformday, 1, 31);
  v.integer("CalendarFlags", &P::calendarflags, 0, 1);
  v.integer("DateFormat", &P::dateformat, 0, 2);
  v.integer("StartupTime", &P::startupsystemtime, 0, 1);
  v.integer("CloseInfo", &P::closeinfo, 0, 255);
  v.integer("DefaultCOM", &P::defaultcom, 0, 255);
  v.integer("FontSize", &P::fontsize, -1, 4);
  v.integer("LineType", &P::linetype, 0, 1);
  v.integer("LineThickness", &P::linethickness, 1, 4);
  v.integer("DetachConLines", &P::detachconlines, 0, 1);
  v.integer("AVIxsize", &P::avixsize, 32, 4096, 4);
  v.integer("AVIysize", &P::aviysize, 32, 4096, 4);
  v.integer("AVIframerate", &P::aviframerate, 1, 200);
  v.bytes("AVIopts", &P::aviopts);
  v.integer("IMAGExsize", &P::imagexsize, 16, 8192);
  v.integer("IMAGEysize", &P::imageysize, 16, 8192);
  v.integer("IMAGEfilter", &P::imagefilter, 0, 16);
  v.real("RedSpotLongitude", &P::redspotlongitude, 0.0, 360.0);
  v.integer("AlternateStartup", &P::alternatestartup, 0, 1);
  v.text("DefaultSaveDir", &P::defaultsavedir, true);
  v.text("USNOFolder", &P::usnofolder, true);
  v.text("LastTelescope", &P::lasttelescope, false);
  v.text("LastEyepiece", &P::lasteyepiece, false);
  v.text("LastSensor", &P::lastsensor, false);
  v.real("LastTelescopeFocal", &P::lasttelescopefocal, 1e-3, 1e7);
  v.real("LastSensorFldX", &P::lastsensorfldx, 1e-6, 1e6);
  v.real("LastSensorFldY", &P::lastsensorfldy, 1e-6, 1e6);
  v.real("LastEyeFL", &P::lasteyefl, 1e-3, 1e5);
  v.real("LastEyeFld", &P::lasteyefld, 1e-3, 360.0);
  v.integer("LastFieldFocusType", &P::lastfieldfocustype, 0, 255);
  // 0 fixed to the map, 1 to the horizon, 2 to the view direction.
  v.integer("LastFieldRelative", &P::lastfieldrelative, 0, 2);
}

struct Treader {
  QSettings& s;
  Tpreferences& p;
  template <typename T>
  void integer(const char* name, T Tpreferences::*field, long long lo, long long hi, long long multiple = 1) {
    const QVariant v = s.value(name);
    bool ok = false;
    const long long x = v.isValid() ? v.toLongLong(&ok) : 0;
    if (ok && x >= lo && x <= hi && x % multiple == 0) p.*field = static_cast<T>(x);
  }
  template <typename T>
  void real(const char* name, T Tpreferences::*field, double lo, double hi) {
    const QVariant v = s.value(name);
    bool ok = false;
    const double x = v.isValid() ? v.toDouble(&ok) : 0.0;
    if (ok && std::isfinite(x) && x >= lo && x <= hi) p.*field = static_cast<T>(x);
  }
  template <std::size_t N>
  void bytes(const char* name, std::array<std::uint8_t, N> Tpreferences::*field) {
    const QVariant v = s.value(name);
    if (v.typeId() != QMetaType::QByteArray || static_cast<std::size_t>(v.toByteArray().size()) != N) return;
    const QByteArray b = v.toByteArray();
    for (std::size_t i = 0; i < N; ++i) (p.*field)[i] = static_cast<std::uint8_t>(b[static_cast<qsizetype>(i)]);
  }
  void text(const char* name, std::string Tpreferences::*field, bool emptykeepsdefault) {
    if (!s.contains(name)) return;
    const std::string value = readtext(s, name);
    if (!value.empty() || !emptykeepsdefault) p.*field = value;
  }
};

struct Twriter {
  QSettings& s;
  const Tpreferences& p;
  template <typename T>
  void integer(const char* name, T Tpreferences::*field, long long, long long, long long = 1) {
    s.setValue(name, static_cast<qlonglong>(p.*field));
  }
  template <typename T>
  void real(const char* name, T Tpreferences::*field, double, double) {
    s.setValue(name, static_cast<double>(p.*field));
  }
  template <std::size_t N>
  void bytes(const char* name, std::array<std::uint8_t, N> Tpreferences::*field) {
    s.setValue(name, QByteArray(reinterpret_cast<const char*>((p.*field).data()), static_cast<qsizetype>(N)));
  }
  void text(const char* name, std::string Tpreferences::*field, bool) {
    s.setValue(name, QString::fromStdString(platform::cp1252toutf8(p.*field)));
  }
};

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
  // Taken modulo 2^64 (numbers of any size wrap instead of overflowing); the low 32 bits are the colour word.
  std::uint64_t n[3];
  for (int k = 0; k < 3; ++k) n[k] = static_cast<std::uint64_t>(numbers[k]);
  std::uint64_t value = 0;
  if (count == 3) value = n[0] * 65536u + n[1] * 256u + n[2];
  if (count == 2) value = n[0] * 256u + n[1];
  if (count == 1) value = n[0];
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
}

void loadregistrysettings(QSettings& s, const std::string& datafolder) {
  Tpreferences& p = preferences;
  p.reset(datafolder);
  s.beginGroup(preferencesgroup);
  writtenvalues(Treader{s, p});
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
  writtenvalues(Twriter{s, p});
  s.endGroup();
  s.sync();
}
