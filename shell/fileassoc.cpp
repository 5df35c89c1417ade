// File associations under the user's XDG data folder.
#include "shell/fileassoc.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <unistd.h>

#include <cstdio>

#include "core/base/datafiles.h"
#include "core/base/uistrings.h"
#include "platform/platform.h"
#include "shell/preferences.h"
#include "shell/splash.h"

namespace {


std::string utf8ui(Tuitext text) { return platform::cp1252toutf8(uistring(text)); }

std::string xmlescape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A value of the desktop-entry "localestring" kind: no line breaks, backslashes escaped.
std::string desktopstring(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

bool validutf8(const std::string& text) { return QString::fromUtf8(text.c_str(), static_cast<qsizetype>(text.size())).toUtf8().toStdString() == text; }

std::string desktoptext(const std::string& program, const char* name, const char* arguments, const char* mimetype) {
  const std::string exec = desktopexec(program, arguments);
  if (exec.empty()) return {};
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + desktopstring(name) + "\n";
  text += "Exec=" + exec + "\n";
  text += std::string("MimeType=") + mimetype + ";\n";
  text += "Icon=quilmar\n";
  text += "NoDisplay=true\n";
  text += "Terminal=false\n";
  return text;
}

// The program's entry in the desktop's application menu.
std::string launchertext(const std::string& program) {
  const std::string exec = desktopexec(program, "");
  if (exec.empty()) return {};
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + desktopstring(utf8ui(ui::productname)) + "\n";
  text += "GenericName=" + desktopstring(utf8ui(ui::launchergenericname)) + "\n";
  text += "Comment=" + desktopstring(utf8ui(ui::launchercomment)) + "\n";
  text += "Exec=" + exec + "\n";
  text += "Icon=quilmar\n";
  text += "Terminal=false\n";
  text += "Categories=Science;Astronomy;\n";
  text += "StartupWMClass=quilmar\n";
  return text;
}

int writetextfile(const std::string& path, const std::string& text) {
  const int result = replacefile(path, [&](std::FILE* f) {
    return std::fwrite(text.data(), 1, text.size(), f) == text.size();
  });
  if (result != 0) std::fprintf(stderr, "quilmar: cannot write %s\n", path.c_str());
  return result;
}

// The emblem as PNG bytes of the given size.
std::string iconpng(int size) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  programicon(size).save(&buffer, "PNG");
  return bytes.toStdString();
}

void runcachetool(const char* tool, const std::string& folder) {
  const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
  if (program.isEmpty()) return;
  QProcess process;
  process.start(program, QStringList{QString::fromLocal8Bit(folder.c_str())});
  if (!process.waitForFinished(10000)) process.kill();
}

}  // namespace

std::string xdgdatahome() {
  std::string folder = platform::userdatafolder();  // ".../quilmar/"
  const std::string own = "quilmar/";
  if (folder.size() >= own.size() && folder.compare(folder.size() - own.size(), own.size(), own) == 0)
    folder.resize(folder.size() - own.size());
  return folder;
}

std::string desktopexec(const std::string& program, const std::string& arguments) {
  if (program.empty() || !validutf8(program)) return {};
  // Quoted argument: ", `, $ and \ take a backslash; % is doubled (field codes).
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '\n' || c == '\r' || c == '\0') return {};
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // The Exec value is a string of the desktop-entry format, whose own escapes double every backslash again.
  return desktopstring(quoted) + (arguments.empty() ? "" : " " + arguments);
}

std::string mimepackagetext() {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  text += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  text += std::string("  <mime-type type=\"") + situationmimetype + "\">\n";
  text += "    <comment>" + xmlescape(utf8ui(ui::situationfiletype)) + "</comment>\n";
  text += "    <glob pattern=\"*.vsit\"/>\n";
  // ".sit" is also another program's archive: the situation's own tag at the start of the file tells them apart.
  text += "    <glob pattern=\"*.sit\"/>\n";
  text += "    <magic priority=\"60\">\n";
  for (const char* tag : {"SITUFILE", "SITUAZIONE", "situazione"})
    text += std::string("      <match type=\"string\" offset=\"0\" value=\"") + tag + "\"/>\n";
  text += "    </magic>\n";
  text += "  </mime-type>\n";
  text += std::string("  <mime-type type=\"") + scriptmimetype + "\">\n";
  text += "    <comment>" + xmlescape(utf8ui(ui::scriptfiletype)) + "</comment>\n";
  text += "    <glob pattern=\"*.vscr\"/>\n";
  text += "  </mime-type>\n";
  text += "</mime-info>\n";
  return text;
}

std::string launcherdesktoptext(const std::string& program) { return launchertext(program); }

std::string situationdesktoptext(const std::string& program) {
  return desktoptext(program, utf8ui(ui::situationfiletype).c_str(), "--activate --load_situation %f",
                     situationmimetype);
}

std::string scriptdesktoptext(const std::string& program) {
  return desktoptext(program, utf8ui(ui::scriptfiletype).c_str(), "--activate --execute_script %f",
                     scriptmimetype);
}

int registerfiletypes(const std::string& program, const std::string& datahome, bool refreshcaches) {
  int result = 0;
  const std::string mimefolder = datahome + "mime/";
  const std::string appfolder = datahome + "applications/";
  if (!platform::makefolders(mimefolder + "packages/") || !platform::makefolders(appfolder)) {
    std::fprintf(stderr, "quilmar: cannot create the folders under %s\n", datahome.c_str());
    return -1;
  }
  if (writetextfile(mimefolder + "packages/quilmar.xml", mimepackagetext()) != 0) result = -1;
  const std::string launcher = launcherdesktoptext(program);
  const std::string situation = situationdesktoptext(program);
  const std::string script = scriptdesktoptext(program);
  if (launcher.empty() || situation.empty() || script.empty()) {
    std::fprintf(stderr, "quilmar: the program path cannot be written into a desktop file\n");
    result = -1;
  } else {
    if (writetextfile(appfolder + "quilmar.desktop", launcher) != 0) result = -1;
    if (writetextfile(appfolder + "quilmar-situation.desktop", situation) != 0) result = -1;
    if (writetextfile(appfolder + "quilmar-script.desktop", script) != 0) result = -1;
  }
  // The program's icon and the two file types' icons, drawn here.
  const std::string icons = datahome + "icons/hicolor/64x64/";
  if (!platform::makefolders(icons + "apps/") || !platform::makefolders(icons + "mimetypes/")) {
    result = -1;
  } else {
    const std::string png = iconpng(64);
    for (const std::string& name : {icons + "apps/quilmar.png", icons + "mimetypes/application-x-quilmar-situation.png",
                                    icons + "mimetypes/application-x-quilmar-script.png"}) {
      if (writetextfile(name, png) != 0) result = -1;
    }
  }
  if (refreshcaches) {
    runcachetool("update-mime-database", mimefolder);
    runcachetool("update-desktop-database", appfolder);
  }
  return result;
}

int registerfiletypes() {
  // The executable's own path, as the system knows it.
  std::string program = platform::programfolder();
  char link[4096];
  const ssize_t n = readlink("/proc/self/exe", link, sizeof link - 1);
  if (n > 0) program.assign(link, static_cast<std::size_t>(n));
  return registerfiletypes(program, xdgdatahome());
}

void associateonrequest(QSettings& settings, const std::function<void()>& registrar) {
  settings.beginGroup(preferencesgroup);
  const QVariant v = settings.value("MustAssociate");
  bool number = false;
  long long value = 0;
  if (v.isValid() && v.typeId() == QMetaType::QByteArray) {
    // Raw bytes: at most 4, little-endian, zero-extended.
    const QByteArray bytes = v.toByteArray();
    if (bytes.size() <= 4) {
      number = true;
      for (qsizetype i = 0; i < bytes.size(); ++i) value |= static_cast<long long>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
  } else if (v.isValid()) {
    value = v.toString().trimmed().toLongLong(&number);
    if (number && (value < -2147483648LL || value > 4294967295LL)) number = false;
  }
  if (number) {
    if (value != 0 && registrar) registrar();
    settings.setValue("MustAssociate", 0);
  }
  settings.endGroup();
  settings.sync();
}
