// End-to-end runs of connections between the window and the parts below it: starts the program as its main()
// does (offscreen, private user folders, the build's data folder) and acts as the user, or the system, would
// once the window is up. One scenario per run:
//
//   tracks  "Traccia oggetto..." on Mars and OK in "Parametri traccia": the track is drawn; with only the track
//           on the chart both delete commands are offered; "Cancella annotazione" lists "Traccia di Marte" and
//           deletes it; a new track is then deleted by "Cancella tutte le annotazioni" (Yes to its question).
//   memory  the service manager reports memory pressure through the FIFO named by $MEMORY_PRESSURE_WATCH: the
//           chart's sky sectors and the planets' textures are freed, and the next frame reads what it needs.
//   deferred what the start-up left for after the first frame (the deep-sky textures, the surface features,
//           the flare, the satellites that are not shown) is read once the first frame is on the screen, with
//           no frame needing it.
//   deferredbroken the user's data folder holds a surface-feature file cut short and a deep-sky texture that is
//           no picture: both were there at the start, so their reading is deferred; when it fails the user is
//           told, once each, that the file is damaged, and the chart goes on without them.
//   firstkey the user presses Left the moment the first frame is on the screen: what the start-up deferred still
//           waits while the key's frame is drawn, and is read after it.
//   splash  the splash window is up before anything else is shown, with the program's emblem on its pale ground
//           and the first step; after the first frame it is gone and the main window bears the emblem as its icon.
//
// Ends the program as the desktop does (SIGTERM). Exit status 0 when every check passed.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "annotations/tracks.h"
#include "annotations/windows/trackdialog.h"
#include "chart/frame/painter.h"
#include "chart/layers/charttextures.h"
#include "chart/layers/surface.h"
#include "chart/startup/chartstate.h"
#include "chart/startup/loader.h"
#include "chart/view/camera.h"
#include "chart/view/commandids.h"
#include "chart/view/display.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/orbits.h"
#include "shell/chartservices.h"
#include "shell/commandservices.h"
#include "shell/mainframe.h"
#include "shell/memorypressure.h"
#include "shell/pointing.h"
#include "shell/skyview.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "raster/sprites.h"
#include "sky/sectors.h"
#include "widgets/helpdialog.h"
#include "widgets/windowservices.h"
#include "tests/inprocessrun.h"

namespace {

namespace fs = std::filesystem;
using inprocess::check;
using inprocess::failures;
using inprocess::finish;
using inprocess::waitfor;

std::string scenario;
fs::path root;  // the run's private folder

bool firstframe() { return mainframe && mainframe->isVisible() && startupwindow == nullptr && skyview; }

// A frame drawn after the call.
std::function<bool()> nextframe() {
  const int frames = skyview->framecount();
  return [frames] { return skyview->framecount() > frames && view_dirty == 0; };
}

// The menu item of a command as the main window's menus have it, after its menu has been opened (the items are
// enabled as the command enabler says then); null when there is none.
QAction* menuitem(Tcommand id) {
  for (QAction* action : mainframe->findChildren<QAction*>())
    if (action->data().toInt() == commandid(id) && !action->menu()) {
      for (QObject* o : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o)) emit menu->aboutToShow();
      return action;
    }
  return nullptr;
}

// The visible modal dialog of a class, or null.
template <class T>
T* opendialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// ---- tracks -----------------------------------------------------------------------------------------------------

// Mars in the middle of the view, alone at a narrow field, the horizon out of the way.
void showmars() {
  show_horizon = 0;
  centreonbodyindex(bodymars);
  setzoomstep(120);
  invalidateview();
}

// "Traccia oggetto...", a click on Mars in the middle of the view (its name chosen when the click finds more
// than one object), OK in "Parametri traccia": then `then`.
void trackmars(const std::string& what, std::function<void()> then) {
  const std::size_t before = tracks.size();
  QAction* item = menuitem(Tcommand::trackobject);
  check(item != nullptr, what + ": the menu item \"Traccia oggetto...\"");
  if (!item) return finish();
  item->trigger();
  check(pickmode == 2, what + ": the track choice waits for a click");
  // The dialogs of the click: the object menu when there are several objects, then the parameters.
  waitfor(
      [] {
        if (auto* menu = opendialog<QMenu>()) {
          for (QAction* a : menu->actions())
            if (a->text().startsWith(QStringLiteral("Marte"))) {
              menu->setActiveAction(a);
              QTest::keyClick(menu, Qt::Key_Return);
              return false;
            }
        }
        if (auto* dialog = opendialog<TTrackDialog>()) {
          dialog->click(idok);
          return true;
        }
        return false;
      },
      120, what + ": the track's parameters");
  QTimer::singleShot(0, qApp, [] {
    const QPoint centre(static_cast<int>(chartview.cx), static_cast<int>(chartview.cy));
    QTest::mouseClick(skyview, Qt::LeftButton, {}, centre);
  });
  waitfor(
      [=] {
        if (tracks.size() <= before || skyview->framecount() == 0) return false;
        check(tracks.size() == before + 1, what + ": one track added");
        check(tracks.back().name == "Marte", what + ": the track is Mars's (\"" + tracks.back().name + "\")");
        check(!tracks.back().points.empty(), what + ": the track has its points");
        check(pickmode == 0, what + ": the track choice has ended");
        then();
        return true;
      },
      240, what + ": the track of Mars");
}

void deleteall() {
  QAction* item = menuitem(Tcommand::deleteallannotations);
  check(item && item->isEnabled(), "with only a track \"Cancella tutte le annotazioni\" is offered");
  if (!item) return finish();
  waitfor(
      [] {
        auto* box = opendialog<QMessageBox>();
        if (!box) return false;
        check(box->text() == QString::fromUtf8("Questo cancellerà tutte le annotazioni sulla mappa. Continuare?"),
              "the question before every annotation is deleted (" + box->text().toStdString() + ")");
        for (QAbstractButton* b : box->buttons())
          if (box->buttonRole(b) == QMessageBox::YesRole) {
            check(b->text() == QString::fromUtf8("Sì"), "the question's Yes is \"Sì\"");
            b->click();
          }
        return true;
      },
      60, "the question of \"Cancella tutte le annotazioni\"");
  QTimer::singleShot(0, qApp, [item] { item->trigger(); });
  waitfor(
      [] {
        if (!tracks.empty()) return false;
        check(true, "\"Cancella tutte le annotazioni\" deleted the track");
        check(!menuitem(Tcommand::deleteannotation)->isEnabled() && !menuitem(Tcommand::deleteallannotations)->isEnabled(),
              "with nothing left neither delete command is offered");
        finish();
        return true;
      },
      60, "the track deleted with every annotation");
}

void deleteone() {
  QAction* item = menuitem(Tcommand::deleteannotation);
  check(item && item->isEnabled(), "with only a track \"Cancella annotazione\" is offered");
  if (!item) return finish();
  auto listed = std::make_shared<QStringList>();
  waitfor(
      [listed] {
        auto* dialog = qobject_cast<THelpDialog*>(QApplication::activeModalWidget());
        auto* list = dialog ? dialog->findChild<QListWidget*>() : nullptr;
        if (!list) return false;
        for (int i = 0; i < list->count(); ++i) *listed << list->item(i)->text();
        check(*listed == QStringList{QStringLiteral("Traccia di Marte")},
              "the chooser lists the track: " + listed->join(QStringLiteral(" | ")).toStdString());
        if (list->count() > 0) list->setCurrentRow(0);
        dialog->click(idok);
        return true;
      },
      60, "the chooser of \"Cancella annotazione\"");
  QTimer::singleShot(0, qApp, [item] { item->trigger(); });
  waitfor(
      [] {
        if (!tracks.empty()) return false;
        check(true, "\"Cancella annotazione\" deleted the track");
        // A new track, deleted with every annotation.
        waitfor(nextframe(), 120, "a frame after the deletion");
        trackmars("the second track", deleteall);
        return true;
      },
      60, "the track deleted from the chooser");
}

void runtracks() {
  waitfor(
      [] {
        if (!firstframe()) return false;
        check(tracks.empty(), "no track at the start");
        showmars();
        waitfor(
            [] {
              if (view_dirty != 0) return false;
              trackmars("the first track", deleteone);
              return true;
            },
            120, "a frame on Mars");
        return true;
      },
      240, "the first frame");
}

// ---- memory -----------------------------------------------------------------------------------------------------

bool sectorsheld() {
  for (const Tsectorheader& h : sectorstore.headers)
    if (h.starlevel > 0 || h.deepskylevel > 0) return true;
  return false;
}

void runmemory() {
  waitfor(
      [] {
        if (!firstframe()) return false;
        // Jupiter large in the view: its texture is loaded, with the sectors around it.
        centreonbodyindex(bodyjupiter);
        setzoomstep(200);
        invalidateview();
        waitfor(
            [] {
              if (view_dirty != 0 || chartmemory().texturebytes == 0) return false;
              check(sectorsheld(), "the frame holds sky sectors");
              check(chartmemory().texturebytes > 0, "the frame holds a planet's texture");
              // The service manager reports pressure.
              const int fd = ::open((root / "pressure").c_str(), O_WRONLY | O_NONBLOCK);
              check(fd >= 0, "the pressure FIFO is open for the program");
              if (fd >= 0) {
                check(::write(fd, "x", 1) == 1, "a report written");
                ::close(fd);
              }
              waitfor(
                  [] {
                    if (sectorsheld() || chartmemory().texturebytes > 0) return false;
                    check(sectorstore.totalstarbytes == 0, "no star data held after the report");
                    check(chartmemory().texturebytes == 0, "no texture held after the report");
                    // The chart reads what it needs again.
                    invalidateview();
                    waitfor(
                        [] {
                          if (view_dirty != 0 || !sectorsheld()) return false;
                          check(chartmemory().texturebytes > 0, "the next frame loads the texture again");
                          finish();
                          return true;
                        },
                        120, "the frame after the report");
                    return true;
                  },
                  60, "the caches freed after the report");
              return true;
            },
            120, "a frame of Jupiter");
        return true;
      },
      240, "the first frame");
}

// ---- deferred ---------------------------------------------------------------------------------------------------

void rundeferred() {
  waitfor(
      [] {
        if (!firstframe()) return false;
        check(show_satellites == 0, "no satellite shown at the start");
        waitfor(
            [] {
              if (deferredchartdata()) return false;
              check(charttextures.galaxy.pixels != nullptr, "the deep-sky textures read after the first frame");
              check(!surfacefeatures[bodymoon].empty(), "the surface features read after the first frame");
              check(flaresprite.pixels != nullptr, "the flare read after the first frame");
              check(satellitecount > 0, "the satellites read after the first frame");
              finish();
              return true;
            },
            60, "the deferred data read after the first frame");
        return true;
      },
      240, "the first frame");
}

// ---- deferredbroken ---------------------------------------------------------------------------------------------

// The notices the program has shown so far (the log answerer's file).
std::string shownnotices() {
  std::string text;
  if (std::FILE* f = std::fopen((root / "notices.log").c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// How many of the shown notices name `file` as damaged.
int damagednotices(const std::string& text, const std::string& file) {
  int count = 0;
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.find(file) != std::string::npos && line.find("danneggiato") != std::string::npos) ++count;
  }
  return count;
}

void rundeferredbroken() {
  waitfor(
      [] {
        if (!firstframe()) return false;
        waitfor(
            [] {
              if (deferredchartdata()) return false;
              const std::string notices = shownnotices();
              check(damagednotices(notices, "dati/surface.dat") == 1,
                    "the user is told once that the surface features' file is damaged");
              check(damagednotices(notices, "dati/galaxy.tga") == 1,
                    "the user is told once that the galaxies' texture is damaged");
              check(surfacefeatures[bodymoon].empty(), "no lunar feature read from the file cut short");
              check(charttextures.galaxy.pixels == nullptr, "no texture read from what is no picture");
              check(charttextures.nebula.pixels != nullptr, "the sound textures read all the same");
              // The chart goes on: one more frame, and no second notice.
              invalidateview();
              waitfor(
                  [drawn = nextframe()] {
                    if (!drawn()) return false;
                    const std::string again = shownnotices();
                    check(damagednotices(again, "dati/surface.dat") == 1 &&
                              damagednotices(again, "dati/galaxy.tga") == 1,
                          "no notice repeated by the next frame");
                    finish();
                    return true;
                  },
                  60, "a frame after the notices");
              return true;
            },
            60, "the deferred data read after the first frame");
        return true;
      },
      240, "the first frame");
}

// ---- firstkey ---------------------------------------------------------------------------------------------------

// At every paint of the sky view: the frames drawn before it, and whether the deferred data were still waiting.
class Tpaintwatch : public QObject {
 public:
  using QObject::QObject;
  std::vector<std::pair<int, bool>> paints;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == skyview && event->type() == QEvent::Paint)
      paints.emplace_back(skyview->framecount(), deferredchartdata());
    return false;
  }
};

void runfirstkey() {
  waitfor(
      [] {
        if (!firstframe()) return false;
        check(deferredchartdata(), "the deferred data still wait when the first frame is on the screen");
        auto* watch = new Tpaintwatch(qApp);
        skyview->installEventFilter(watch);
        const int frames = skyview->framecount();
        mainframe->activateWindow();
        QTest::keyClick(skyview, Qt::Key_Left);
        waitfor(
            [watch, frames] {
              if (skyview->framecount() <= frames || view_dirty != 0) return false;
              // The paint that drew the key's frame: the last one with the frames before the key.
              bool waiting = false;
              for (const auto& [drawn, deferred] : watch->paints)
                if (drawn == frames) waiting = deferred;
              check(waiting, "the deferred data still wait while the key's frame is drawn");
              waitfor(
                  [] {
                    if (deferredchartdata()) return false;
                    check(true, "the deferred data read after the key's frame");
                    finish();
                    return true;
                  },
                  60, "the deferred data read after the key's frame");
              return true;
            },
            60, "the frame of the first key");
        return true;
      },
      240, "the first frame");
}

// ---- splash -----------------------------------------------------------------------------------------------------

// The pixel at the centre of the emblem drawn at `size` and the same pixel of `image`, the emblem's top left
// corner at `at`.
bool emblemcentreat(const QImage& image, QPoint at, int size) {
  const QImage emblem = programicon(size);
  const QPoint centre(size / 2, size / 2);
  return !image.isNull() && (image.pixel(at + centre) & 0xFFFFFF) == (emblem.pixel(centre) & 0xFFFFFF);
}

// Runs at the first events the program lets through: those of the splash window's first showing.
void runsplash() {
  check(startupwindow != nullptr && startupwindow->isVisible(), "the splash window is up at the first events");
  check(mainframe == nullptr || !mainframe->isVisible(), "nothing else shown before it");
  if (startupwindow) {
    const QImage shown = startupwindow->grab().toImage().convertToFormat(QImage::Format_RGB32);
    check(shown.size() == QSize(359, 297), "the splash is its picture's size");
    check(emblemcentreat(shown, QPoint(14, 14), 98), "the emblem at the splash's top left");
    check(qGray(shown.pixel(200, 150)) > 220, "the pale ground around it");
  }
  waitfor(
      [] {
        if (!firstframe()) return false;
        check(startupwindow == nullptr, "the splash is gone after the first frame");
        check(emblemcentreat(mainframe->windowIcon().pixmap(64).toImage().convertToFormat(QImage::Format_RGB32),
                             QPoint(0, 0), 64),
              "the main window bears the emblem as its icon");
        finish();
        return true;
      },
      240, "the first frame");
}

void start() {
  if (scenario == "splash") {
    QTimer::singleShot(0, qApp, runsplash);
    return;
  }
  QTimer::singleShot(0, qApp, [] {
    if (scenario == "tracks") runtracks();
    else if (scenario == "memory") runmemory();
    else if (scenario == "deferred") rundeferred();
    else if (scenario == "deferredbroken") rundeferredbroken();
    else if (scenario == "firstkey") runfirstkey();
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start)

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s tracks|memory|deferred|deferredbroken|firstkey|splash\n", argv[0]);
    return 2;
  }
  scenario = argv[1];
  const std::string made = privateuserfolders("wiring");
  if (made.empty()) return 2;
  root = made;
  if (scenario == "memory") {
    // The service manager's way of reporting pressure to the program.
    if (mkfifo((root / "pressure").c_str(), 0600) != 0) return 2;
    setenv(memorypressurewatchvariable, (root / "pressure").c_str(), 1);
  } else {
    setenv(memorypressurewatchvariable, "/dev/null", 1);
  }
  if (scenario == "deferredbroken") {
    // The user's data folder is looked in before the program's: a copy there stands for the program's file.
    const fs::path data = root / "XDG_DATA_HOME" / "quilmar" / "dati";
    fs::create_directories(data);
    for (const auto& [name, text] : {std::pair{"surface.dat", "10,5\n"}, std::pair{"galaxy.tga", "not a picture"}})
      if (std::FILE* f = std::fopen((data / name).c_str(), "wb")) {
        std::fputs(text, f);
        std::fclose(f);
      }
    setenv(noticelogvariable, (root / "notices.log").c_str(), 1);
  }
  return inprocess::runprogram(argv[0], root);
}
