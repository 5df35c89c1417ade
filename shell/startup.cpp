// The program's start and end.
#include "shell/startup.h"
#include "shell/scriptcommands.h"
#include "shell/exportcommands.h"
#include "shell/printing.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QSocketNotifier>
#include <QTranslator>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cfenv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "chart/startup/loader.h"
#include "core/base/datafiles.h"
#include "core/base/uistrings.h"
#include "platform/platform.h"
#include "shell/chartservices.h"
#include "shell/commandline.h"
#include "shell/decorations.h"
#include "shell/dispatcher.h"
#include "shell/fileassoc.h"
#include "shell/mainframe.h"
#include "shell/preferences.h"
#include "widgets/bitmaps.h"
#include "widgets/windowservices.h"
#include "shell/singleinstance.h"
#include "shell/skyview.h"
#include "shell/splash.h"
#include "shell/undo.h"

#ifndef QUILMAR_VERSION
#define QUILMAR_VERSION "0.1"
#endif

Tapppaths apppaths;
std::string versiontext;

namespace {


std::string executablepath() {
  char link[4096];
  const ssize_t n = readlink("/proc/self/exe", link, sizeof link - 1);
  if (n <= 0) return platform::programfolder() + "quilmar";
  return std::string(link, static_cast<std::size_t>(n));
}

// The end of the desktop session (SIGTERM) or an interrupt from the terminal (SIGINT): the program closes at once,
// without its questions (TDecoratedFrame2::endsession). The handler only writes a byte; the event loop does the rest.
int signalpipe[2] = {-1, -1};

void onsignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(signalpipe[1], &byte, 1);
}

void watchsignals(QObject* owner) {
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalpipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalpipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
    char byte = 0;
    [[maybe_unused]] const ssize_t n = read(signalpipe[0], &byte, 1);
    if (mainframe) mainframe->endsession();
  });
  struct sigaction action {};
  action.sa_handler = onsignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// Qt's font database (the system's font configuration and the list of its fonts) is built on a helper thread
// once the splash window, drawn in the program's own glyphs, is up (building it beside the splash's first
// showing would slow that), while the main window is made: its menus, tool bars and status bars measure their
// texts in the application's font. Qt draws text outside the GUI thread, under its own lock of the database;
// the main thread's first use of a font waits for that lock. With a single usable processor nothing is gained
// and the database is built at its first use.
class Tfontdatabasewarmer {
 public:
  explicit Tfontdatabasewarmer(const QFont& font) {
    if (platform::usableprocessors() > 1) thread_ = std::thread([font] { QFontMetrics(font).height(); });
  }
  ~Tfontdatabasewarmer() {
    if (thread_.joinable()) thread_.join();
  }
  Tfontdatabasewarmer(const Tfontdatabasewarmer&) = delete;
  Tfontdatabasewarmer& operator=(const Tfontdatabasewarmer&) = delete;

 private:
  std::thread thread_;
};

}  // namespace

std::string buildversiontext() {
  std::string text = uistring(ui::productname);
  text += uistring(ui::versiontext);
  text += QUILMAR_VERSION;
  text += "\n";
  text += "\xA9 2026 Kestrova\n";
  return text;
}

bool installqttranslations() {
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

void buildapppaths(int slot) {
  if (slot < 0) slot = 0;
  Tapppaths& p = apppaths;
  p.executable = executablepath();
  p.home = platform::userdatafolder();
  p.script = p.home + "SCRIPT/";
  p.temp = p.home + "TEMP/";
  p.color = p.home + "COLOR/";
  p.saved = p.home + "SAVED/";
  std::string dati = findpath(platform::programfolder(), "dati");
  if (dati.empty()) dati = platform::programfolder() + "dati";
  if (!dati.empty() && dati.back() == '/') dati.pop_back();
  p.dati = dati;
  p.startlog = p.home + (slot == 0 ? std::string("start.log") : "start-" + std::to_string(slot) + ".log");
  for (const std::string& folder : {p.script, p.temp, p.saved}) platform::makefolders(folder);
}

// Qt sets the C library's locale from the desktop's: numbers in the program's files and texts are read and
// written with a decimal point whatever the desktop's language (an Italian desktop's comma would make the
// ephemeris tables and the shape files unreadable).
static void readnumberswithpoint() { std::setlocale(LC_NUMERIC, "C"); }

// A running window that did not take the arguments of this start: said on the terminal and, where there is a
// screen, in a notice box (a start from the desktop has no terminal to read).
static void tellrefusedhandover(int argc, char** argv) {
  const std::string text = uistring(ui::handoverrefused);
  std::fprintf(stderr, "quilmar: %s\n", platform::cp1252toutf8(text).c_str());
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) return;
  QApplication app(argc, argv);
  readnumberswithpoint();
  std::unique_ptr<Tloganswerer> loganswerer;
  if (const char* noticelog = std::getenv(noticelogvariable); noticelog && noticelog[0] != '\0')
    loganswerer = std::make_unique<Tloganswerer>(noticelog);
  windowservices.setanswerer(loganswerer.get());
  windowservices.notice(text);
  windowservices.setanswerer(nullptr);
}

int quilmarmain(int argc, char** argv) {
  // 1. Floating point: every exception masked (results become infinities and NaNs, never signals).
  fedisableexcept(FE_ALL_EXCEPT);

  // 2-3. One instance per user; the command line.
  const std::string folder = instancefolder();
  // Without a runtime folder of the session's, Qt would make its own in /tmp: it gets the program's private one.
  if (!folder.empty() && !sessionruntimefolder()) setenv("XDG_RUNTIME_DIR", folder.substr(0, folder.size() - 1).c_str(), 1);
  Tinstancelock lock(folder);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  // File names are made whole in the folder the start was made from: a running instance reads them in its own.
  {
    std::error_code failed;
    const std::filesystem::path here = std::filesystem::current_path(failed);
    if (!failed) args = wholefilenames(args, here.string());
  }
  Tbadcommandline bad;
  const int parsed = runcommandline(args, !lock.held(), folder, &bad);
  if (parsed == commandline_bad) std::fputs(commandlineusagetext(bad).c_str(), stderr);
  if (parsed == commandline_refused) tellrefusedhandover(argc, argv);
  if (parsed != commandline_continue) return parsed;

  // 4-8. Memory budgets, folders, version text. Each instance has its own slot for the files it alone writes.
  Tinstanceslot slot(folder);
  setmemorybudgets();
  buildapppaths(slot.slot());
  sweeporphans();  // what killed runs left behind
  versiontext = buildversiontext();

  // The preferences, read before Qt starts: the chart's load follows them. A preferences file that cannot be
  // used (not a regular file, too large) leaves the defaults, unsaved; the notice saying so waits for the window.
  std::unique_ptr<QSettings> settings;
  std::vector<platform::Tnotice> preferencenotices;
  {
    platform::Tnoticehold hold;
    settings = openpreferences();
    if (settings)
      loadregistrysettings(*settings, apppaths.dati);
    else
      loaddefaultregistrysettings(apppaths.dati);
    preferencenotices = hold.take();
  }

  // The chart's data load on a thread of their own from here on, while Qt starts and the windows are made. Qt
  // takes a desktop's start-up notification id out of the environment as it starts, under the feet of a thread
  // that reads the environment (the data folders): with such an id the load starts once Qt has.
  Tchartload load;
  const bool startupid = std::getenv("DESKTOP_STARTUP_ID") != nullptr;
  if (chartdata_loaded == 0 && !startupid) load.start();
  // The splash window's glyphs too, under the same rule.
  std::future<Tsplashglyphs> splashglyphs =
      std::async(startupid ? std::launch::deferred : std::launch::async, loadsplashglyphs);

  QApplication app(argc, argv);
  readnumberswithpoint();
  if (startupid && chartdata_loaded == 0) load.start();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    load.expectview(screen->availableGeometry().width(), screen->availableGeometry().height());
  QApplication::setApplicationName(QStringLiteral("Quilmar"));
  QApplication::setOrganizationName(QStringLiteral("Kestrova"));
  installqttranslations();
  installprogramstyle();
  // Notices go to message boxes, or, for a run watched by another program, to the file it names.
  std::unique_ptr<Tloganswerer> loganswerer;
  if (const char* noticelog = std::getenv(noticelogvariable); noticelog && noticelog[0] != '\0')
    loganswerer = std::make_unique<Tloganswerer>(noticelog);
  windowservices.setanswerer(loganswerer.get());
  for (platform::Tnotice& notice : preferencenotices) platform::postnotice(notice.status, notice.text, notice.caption);
  installdecorations();
  installexportcommands();
  installscriptcommands();
  windowservices.startupcaption = apppaths.executable;

  // The window tree.
  if (settings) associateonrequest(*settings, [] { registerfiletypes(); });
  auto* splash = new TStartupWindow(versiontext, apppaths.startlog, splashglyphs.get());
  startupwindow = splash;
  windowservices.startupwindow = splash;
  splash->show();
  // After the splash's glyphs: at a first start their building reads the font configuration and makes its
  // cache, which the helper then finds.
  const Tfontdatabasewarmer fontwarmer(QApplication::font());
  // The menus and bars follow the configuration's words: they are made once it has been read.
  load.waitconfigured();
  splash->Step(uistring(ui::createmainwindow));

  // The loader comes to the start's situations while the window is being made: they are loaded between its
  // parts as soon as it has, and the rest of the load goes on beside the window's making.
  auto* view = new TClientWindow;
  load.answersituation();
  auto frame = std::make_unique<TDecoratedFrame2>(view);
  load.answersituation();
  splash->Step(uistring(ui::createtoolbars));
  decorateframe(frame.get());
  load.answersituation();
  if (startupwindow) startupwindow->Step(uistring(ui::setupmainwindow));
  // The main window opens maximised, whatever the desktop asked for (and covers the screen where no window
  // manager maximises it). It is made now, unseen, at that size, with the image Qt shows it from: a helper brings
  // the image's pages in while the chart's data end their load, for the first frame's copy into it.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    makewindowimage(frame.get(), screen->availableGeometry());

  if (const int status = load.finish(); status != 0) {
    closestartupwindow();
    windowservices.setanswerer(nullptr);
    return status;
  }
  // The actions and the bars take the chart's state, which they left alone while it was loaded.
  refreshcommandactions();
  refreshstatusbars();

  // Later starts hand their arguments to this window.
  Tinstanceserver server(folder);
  if (lock.held()) server.listen();

  watchsignals(frame.get());

  loadpumping = false;
  frame->showMaximized();
  prefaultwindowimage(frame.get());
  if (startupwindow) startupwindow->raise();
  view->setready(true);
  invalidateview();

  load.settle();
  const int status = app.exec();

  // Shut-down.
  setnightmode(0);
  if (settings) saveregistrysettings(*settings);
  closestartupwindow();
  removescriptcommands();
  frame.reset();
  windowservices.setanswerer(nullptr);
  return status;
}
