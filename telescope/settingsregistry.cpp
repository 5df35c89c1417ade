// The stored string values in a settings file (Qt Core's QSettings; no event loop is needed).
#include <QSettings>
#include <QString>

#include "platform/platform.h"
#include "telescope/ascomwrapper.h"

namespace {

QString fromcp1252(const std::string& text) { return QString::fromStdString(platform::cp1252toutf8(text)); }

// "SOFTWARE\Kestrova\Quilmar\AppData" under "HKEY_LOCAL_MACHINE" with the value "ASCOM Driver ID" becomes
// the settings key "HKEY_LOCAL_MACHINE/SOFTWARE/Kestrova/Quilmar/AppData/ASCOM Driver ID".
QString settingskey(const std::string& root, const std::string& key, const std::string& name) {
  QString path = fromcp1252(root);
  for (const QString& part : fromcp1252(key).split(QLatin1Char('\\'), Qt::SkipEmptyParts))
    path += QLatin1Char('/') + part;
  return path + QLatin1Char('/') + fromcp1252(name);
}

class Tsettingsregistry : public Tregistrystore {
 public:
  explicit Tsettingsregistry(const std::string& file)
      : settings_(QString::fromStdString(file), QSettings::IniFormat) {}

  bool read(const std::string& root, const std::string& key, const std::string& name, std::string* value) override {
    settings_.sync();  // another instance may have written since
    const QVariant v = settings_.value(settingskey(root, key, name));
    if (!v.isValid() || !v.canConvert<QString>()) return false;
    if (value) *value = platform::utf8tocp1252(v.toString().toStdString());
    return true;
  }

  bool write(const std::string& root, const std::string& key, const std::string& name,
             const std::string& value) override {
    settings_.setValue(settingskey(root, key, name), fromcp1252(value));
    settings_.sync();
    return settings_.status() == QSettings::NoError;
  }

 private:
  QSettings settings_;
};

}  // namespace

std::unique_ptr<Tregistrystore> makesettingsregistry(const std::string& file) {
  std::string path = file;
  if (path.empty()) {
    const std::string folder = platform::userconfigfolder();
    platform::makefolders(folder);
    path = folder + "quilmar.ini";
  }
  return std::make_unique<Tsettingsregistry>(path);
}
