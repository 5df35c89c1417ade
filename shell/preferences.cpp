// Application preferences in QSettings.
#include "shell/preferences.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cmath>
#include <limits>

#include "core/base/calendar.h"
#include "core/solarsystem/minorbodies.h"
#include "platform/platform.h"
#include "raster/fonts.h"
#include "raster/sprites.h"
#include "settings/configuration.h"

Tpreferences preferences;

void Tpreferences::reset(const std::string& datafolder) {
  *this = Tpreferences{};
  usnofolder = datafolder;
}

std::unique_ptr<QSettings> openpreferences() {
  const std::string path = platform::userconfigfolder() + "quilmar.conf";
  return std::make_unique<QSettings>(QString::fromLocal8Bit(path.c_str()), QSettings::IniFormat);
}

namespace {

// ---- Typed, checked reads: the target keeps its value unless the stored one is of the kind and in range ----

template <typename T>
void readinteger(QSettings& s, const char* name, long long lo, long long hi, T& out) {
  const QVariant v = s.value(name);
  if (!v.isValid()) return;
  bool ok = false;
  const long long x = v.toLongLong(&ok);
  if (ok && x >= lo && x <= hi) out = static_cast<T>(x);
}

template <typename T>
void readreal(QSettings& s, const char* name, double lo, double hi, T& out) {
  const QVariant v = s.value(name);
  if (!v.isValid()) return;
  bool ok = false;
  const double x = v.toDouble(&ok);
  if (ok && std::isfinite(x) && x >= lo && x <= hi) out = static_cast<T>(x);
}

template <std::size_t N>
void readbytes(QSettings& s, const char* name, std::array<std::uint8_t, N>& out) {
  const QVariant v = s.value(name);
  if (v.typeId() != QMetaType::QByteArray) return;
  const QByteArray bytes = v.toByteArray();
  if (static_cast<std::size_t>(bytes.size()) != N) return;
  for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(bytes[static_cast<qsizetype>(i)]);
}

// A stored text in Windows-1252 (empty when missing or not text).
std::string readtext(QSettings& s, const char* name) {
  const QVariant v = s.value(name);
  if (!v.isValid() || v.typeId() == QMetaType::QByteArray) return {};
  return platform::utf8tocp1252(v.toString().toStdString());
}

void readtextinto(QSettings& s, const char* name, std::string& out) {
  if (s.contains(name)) out = readtext(s, name);
}

template <std::size_t N>
QByteArray bytesof(const std::array<std::uint8_t, N>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(N));
}

QString textof(const std::string& text) { return QString::fromStdString(platform::cp1252toutf8(text)); }

constexpr long long int32min = std::numeric_limits<std::int32_t>::min();
constexpr long long int32max = std::numeric_limits<std::int32_t>::max();
constexpr long long colourmax = 0xFFFFFF;

bool validdate(int month, int day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }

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
  readbytes(s, "FontControl", p.fontcontrol);
  readinteger(s, "Color0Control", 0, colourmax, p.textlabelcolour);
  readinteger(s, "Color1Control", 0, colourmax, p.callouttextcolour);
  readinteger(s, "Color2Control", 0, colourmax, p.calloutbackcolour);
  readinteger(s, "Color3Control", 0, colourmax, p.calloutbordercolour);
  readinteger(s, "USNOVersion", int32min, int32max, p.usnoversion);
  readinteger(s, "MaxStars", 1, 100000000, p.maxstars);
  readreal(s, "StarBrightnessCorrectionA", -1000.0, 1000.0, p.starbrightnessa);
  readreal(s, "StarBrightnessCorrectionB", -1000.0, 1000.0, p.starbrightnessb);
  // The reform date is taken whole or not at all.
  int year = p.reformyear, month = p.reformmonth, day = p.reformday;
  readinteger(s, "GregorianReformYear", -100000, 100000, year);
  readinteger(s, "GregorianReformMonth", 1, 12, month);
  readinteger(s, "GregorianReformDay", 1, 31, day);
  if (validdate(month, day)) {
    p.reformyear = year;
    p.reformmonth = month;
    p.reformday = day;
  }
  readinteger(s, "CalendarFlags", 0, 1, p.calendarflags);
  readinteger(s, "DateFormat", 0, 2, p.dateformat);
  readinteger(s, "StartupTime", 0, 1, p.startupsystemtime);
  readinteger(s, "CloseInfo", 0, 255, p.closeinfo);
  readinteger(s, "DefaultCOM", 0, 255, p.defaultcom);
  readinteger(s, "FontSize", -1, 4, p.fontsize);
  readinteger(s, "LineType", 0, 1, p.linetype);
  readinteger(s, "LineThickness", 1, 4, p.linethickness);
  readinteger(s, "DetachConLines", 0, 1, p.detachconlines);
  // "FullInstall" counts as a 4-byte value: an integer, or exactly four bytes.
  if (s.contains("FullInstall")) {
    const QVariant v = s.value("FullInstall");
    bool ok = false;
    v.toString().toLongLong(&ok);
    p.fullinstall = v.typeId() == QMetaType::QByteArray ? v.toByteArray().size() == 4 : ok;
  }
  p.startdebug = s.contains("StartDebug");
  readinteger(s, "AVIxsize", 32, 4096, p.avixsize);
  readinteger(s, "AVIysize", 32, 4096, p.aviysize);
  if (p.avixsize % 4 != 0) p.avixsize = Tpreferences{}.avixsize;
  if (p.aviysize % 4 != 0) p.aviysize = Tpreferences{}.aviysize;
  readinteger(s, "AVIframerate", 1, 200, p.aviframerate);
  readbytes(s, "AVIopts", p.aviopts);
  readinteger(s, "IMAGExsize", 16, 8192, p.imagexsize);
  readinteger(s, "IMAGEysize", 16, 8192, p.imageysize);
  readinteger(s, "IMAGEfilter", 0, 16, p.imagefilter);
  readreal(s, "RedSpotLongitude", 0.0, 360.0, p.redspotlongitude);
  readinteger(s, "AlternateStartup", 0, 1, p.alternatestartup);
  if (s.contains("DefaultSaveDir")) {
    const std::string dir = readtext(s, "DefaultSaveDir");
    if (!dir.empty()) p.defaultsavedir = dir;
  }
  if (s.contains("USNOFolder")) {
    const std::string dir = readtext(s, "USNOFolder");
    if (!dir.empty()) p.usnofolder = dir;
  }
  readtextinto(s, "LastTelescope", p.lasttelescope);
  readtextinto(s, "LastEyepiece", p.lasteyepiece);
  readtextinto(s, "LastSensor", p.lastsensor);
  readreal(s, "LastTelescopeFocal", 1e-3, 1e7, p.lasttelescopefocal);
  readreal(s, "LastSensorFldX", 1e-6, 1e6, p.lastsensorfldx);
  readreal(s, "LastSensorFldY", 1e-6, 1e6, p.lastsensorfldy);
  readreal(s, "LastEyeFL", 1e-3, 1e5, p.lasteyefl);
  readreal(s, "LastEyeFld", 1e-3, 360.0, p.lasteyefld);
  readinteger(s, "LastFieldFocusType", 0, 255, p.lastfieldfocustype);
  readinteger(s, "LastFieldRelative", 0, 1, p.lastfieldrelative);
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
}

void saveregistrysettings(QSettings& s) {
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

  s.beginGroup(preferencesgroup);
  s.setValue("FontControl", bytesof(p.fontcontrol));
  s.setValue("Color0Control", p.textlabelcolour);
  s.setValue("Color1Control", p.callouttextcolour);
  s.setValue("Color2Control", p.calloutbackcolour);
  s.setValue("Color3Control", p.calloutbordercolour);
  s.setValue("USNOVersion", p.usnoversion);
  s.setValue("MaxStars", p.maxstars);
  s.setValue("StarBrightnessCorrectionA", static_cast<double>(p.starbrightnessa));
  s.setValue("StarBrightnessCorrectionB", static_cast<double>(p.starbrightnessb));
  s.setValue("GregorianReformYear", p.reformyear);
  s.setValue("GregorianReformMonth", p.reformmonth);
  s.setValue("GregorianReformDay", p.reformday);
  s.setValue("CalendarFlags", p.calendarflags);
  s.setValue("DateFormat", p.dateformat);
  s.setValue("StartupTime", p.startupsystemtime);
  s.setValue("CloseInfo", p.closeinfo);
  s.setValue("DefaultCOM", p.defaultcom);
  s.setValue("FontSize", p.fontsize);
  s.setValue("LineType", p.linetype);
  s.setValue("LineThickness", p.linethickness);
  s.setValue("DetachConLines", p.detachconlines);
  s.setValue("AVIxsize", p.avixsize);
  s.setValue("AVIysize", p.aviysize);
  s.setValue("AVIframerate", p.aviframerate);
  s.setValue("AVIopts", bytesof(p.aviopts));
  s.setValue("IMAGExsize", p.imagexsize);
  s.setValue("IMAGEysize", p.imageysize);
  s.setValue("IMAGEfilter", p.imagefilter);
  s.setValue("RedSpotLongitude", p.redspotlongitude);
  s.setValue("AlternateStartup", p.alternatestartup);
  s.setValue("DefaultSaveDir", textof(p.defaultsavedir));
  s.setValue("USNOFolder", textof(p.usnofolder));
  s.setValue("LastTelescope", textof(p.lasttelescope));
  s.setValue("LastEyepiece", textof(p.lasteyepiece));
  s.setValue("LastSensor", textof(p.lastsensor));
  s.setValue("LastTelescopeFocal", p.lasttelescopefocal);
  s.setValue("LastSensorFldX", p.lastsensorfldx);
  s.setValue("LastSensorFldY", p.lastsensorfldy);
  s.setValue("LastEyeFL", p.lasteyefl);
  s.setValue("LastEyeFld", p.lasteyefld);
  s.setValue("LastFieldFocusType", p.lastfieldfocustype);
  s.setValue("LastFieldRelative", p.lastfieldrelative);
  s.endGroup();
  s.sync();
}
