// The stored string values in a settings file (Qt Core's QSettings; no event loop is needed).
#include <QSettings>
#include <QString>

#include "platform/platform.h"
#include "telescope/ascomwrapper.h"

namespace {

QString fromcp1252(const std::string& text) { return QString::fromStdString(platform::cp1252toutf8(text)); }

// The program's preference key ("SOFTWARE\Kestrova\Quilmar\AppData" under "HKEY_LOCAL_MACHINE") is the
// group "AppData" of the preferences file, where the window keeps its preferences too: "ASCOM Driver ID"
// becomes "AppData/ASCOM Driver ID". Any other key keeps its whole path: root, then the key's parts.
QString settingskey(const std::string& root, const std::string& key, const std::string& name) {
  const QString k = fromcp1252(key);
  if (root == HKEY_LOCAL_MACHINE && k.compare(QStringLiteral("SOFTWARE\\Kestrova\\Quilmar\\AppData"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("AppData/") + fromcp1252(name);
  QString path = fromcp1252(root);
  for (const QString& part : k.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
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
    path = folder + "quilmar.conf";
  }
  return std::make_unique<Tsettingsregistry>(path);
}
