#include "widgets/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>

#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "widgets/windowservices.h"

namespace {

helpopener& opener() {
  static helpopener o;
  return o;
}

std::string pagepath(const std::string& name) { return findpath(platform::programfolder(), "help\\" + name); }

// The user is told where the page is, its path on a line of its own, where the box that shows the notice does not
// break it: in a box owned by the window that asked for it while that window is there (never inside a frame), else
// after the next frame.
void tellnobrowser(const std::string& path, const QPointer<QWidget>& owner) {
  const std::string text =
      "Nessun browser disponibile per mostrare la guida. Aprire con un browser la pagina\n" +
      platform::utf8tocp1252(path);
  if (owner && !paintinprogress)
    windowservices.notice(owner, text, "Messaggio");
  else
    platform::postnotice(platform::Tnoticestatus::warning, text);
}

// The desktop's opener of file URLs: xdg-open when the desktop has it (it ends with an error when it finds no
// browser, and the user is then told; a browser it starts may keep it running), else Qt's own search for a browser.
bool launchbrowser(const std::string& path, const QPointer<QWidget>& owner) {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
    return QDesktopServices::openUrl(url);
  auto* process = new QProcess(QCoreApplication::instance());
  // The session ends with the opener still running (a browser it started may keep it): the opener is ended
  // without a word (the browser stays) and freed before the application goes.
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                   [opener = QPointer<QProcess>(process)] {
                     if (!opener) return;
                     opener->disconnect();
                     if (opener->state() != QProcess::NotRunning) {
                       opener->kill();
                       opener->waitForFinished(1000);
                     }
                     delete opener.data();
                   });
  process->setProgram(QStringLiteral("xdg-open"));
  process->setArguments({url.toString()});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, [process, path, owner](int code, QProcess::ExitStatus status) {
    process->deleteLater();  // before the notice: the session may end while it is up
    if (status != QProcess::NormalExit || code != 0) tellnobrowser(path, owner);
  });
  QObject::connect(process, &QProcess::errorOccurred, [process, path, owner](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    process->deleteLater();
    tellnobrowser(path, owner);
  });
  process->start();
  return true;
}

bool openpage(const std::string& name, QWidget* owner) {
  const std::string path = pagepath(name);
  if (path.empty()) {
    std::fprintf(stderr, "quilmar: help page help/%s not found\n", name.c_str());
    return false;
  }
  if (opener() ? opener()(path) : launchbrowser(path, owner)) return true;
  tellnobrowser(path, owner);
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

bool showhelpcontext(QWidget* owner, int topic) {
  if (topic == 0) return false;
  return openpage(std::to_string(topic) + ".html", owner);
}

bool showhelpcontents(QWidget* owner) { return openpage("contents.html", owner); }

bool showhelpindex(QWidget* owner) { return openpage("index.html", owner); }

void sethelpopener(helpopener o) { opener() = std::move(o); }
