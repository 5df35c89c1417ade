// The stored string values in a settings file (Qt Core's QSettings; no event loop is needed).
#include <QSettings>
#include <QString>

#include <memory>

#include "core/base/wholefile.h"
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

// Largest settings file read (the program's preferences file is a few kilobytes).
constexpr std::size_t kMaxSettingsBytes = std::size_t{1} << 20;

class Tsettingsregistry : public Tregistrystore {
 public:
  explicit Tsettingsregistry(const std::string& file) : file_(file) {}

  bool read(const std::string& root, const std::string& key, const std::string& name, std::string* value) override {
    QSettings* settings = open();
    if (!settings) return false;
    settings->sync();  // another instance may have written since
    const QVariant v = settings->value(settingskey(root, key, name));
    if (!v.isValid() || !v.canConvert<QString>()) return false;
    if (value) *value = platform::utf8tocp1252(v.toString().toStdString());
    return true;
  }

  bool write(const std::string& root, const std::string& key, const std::string& name,
             const std::string& value) override {
    QSettings* settings = open();
    if (!settings) return false;
    settings->setValue(settingskey(root, key, name), fromcp1252(value));
    settings->sync();
    return settings->status() == QSettings::NoError;
  }

 private:
  // The settings on the file, opened at the first use and whenever the file is usable: a FIFO, a device or
  // a link to anything but a regular file of the user's is neither read (QSettings would wait or read without
  // end) nor written through. Null while it is not usable.
  QSettings* open() {
    if (!wholefile::usableuserfile(file_, kMaxSettingsBytes)) {
      settings_.reset();
      return nullptr;
    }
    if (!settings_) settings_ = std::make_unique<QSettings>(QString::fromStdString(file_), QSettings::IniFormat);
    return settings_.get();
  }

  std::string file_;
  std::unique_ptr<QSettings> settings_;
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
