#include "widgets/help.h"

#include <QDesktopServices>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>

#include "core/base/datafiles.h"
#include "platform/platform.h"

namespace {

helpopener& opener() {
  static helpopener o;
  return o;
}

std::string pagepath(const std::string& name) { return findpath(platform::programfolder(), "help\\" + name); }

// The page's path on a line of its own, where the box that shows the notice does not break it.
void tellnobrowser(const std::string& path) {
  platform::postnotice(platform::Tnoticestatus::warning,
                       "Nessun browser disponibile per mostrare la guida. Aprire con un browser la pagina\n" +
                           platform::utf8tocp1252(path));
}

// The desktop's opener of file URLs: xdg-open when the desktop has it (it ends with an error when it finds no
// browser, and the user is then told; a browser it starts may keep it running), else Qt's own search for a browser.
bool launchbrowser(const std::string& path) {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
    return QDesktopServices::openUrl(url);
  auto* process = new QProcess;
  process->setProgram(QStringLiteral("xdg-open"));
  process->setArguments({url.toString()});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, [process, path](int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || code != 0) tellnobrowser(path);
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::errorOccurred, [process, path](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    tellnobrowser(path);
    process->deleteLater();
  });
  process->start();
  return true;
}

bool openpage(const std::string& name) {
  const std::string path = pagepath(name);
  if (path.empty()) {
    std::fprintf(stderr, "quilmar: help page help/%s not found\n", name.c_str());
    return false;
  }
  if (opener() ? opener()(path) : launchbrowser(path)) return true;
  tellnobrowser(path);
  return false;
}

}  // namespace

int helpidoftemplate(int templateid) {
  switch (templateid) {
    case 105: return 0;  // a plain template without a help id
    case 4011: return 14010;
    case 4070: return 14069;
    case 5011: return 15010;
    default: return templateid + 10000;
  }
}

std::string helppage(int topic) {
  if (topic == 0) return {};
  return pagepath(std::to_string(topic) + ".html");
}

bool showhelpcontext(QWidget* /*owner: the browser opens its own window*/, int topic) {
  if (topic == 0) return false;
  return openpage(std::to_string(topic) + ".html");
}

bool showhelpcontents(QWidget*) { return openpage("contents.html"); }

bool showhelpindex(QWidget*) { return openpage("index.html"); }

void sethelpopener(helpopener o) { opener() = std::move(o); }
