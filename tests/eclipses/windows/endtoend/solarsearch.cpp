// End-to-end run of the solar eclipse search on the real program (offscreen).
//
// Starts the program as its main() does, in private user folders, and once the first frame is on the screen
// works it with the mouse and the keyboard: the menu bar's "Impostazioni", the item "Eclissi di Sole...", the
// years typed into the search dialog and OK, the first eclipse of the result list and "Mostra dati dell'eclisse",
// then a press on the circumstances dialog's map over Dallas; checks that each dialog shows what it should and
// that the press moved the observer and the clock; closes the dialogs with "Chiudi" and ends the program as the
// desktop does (SIGTERM). Exit status 0 when every check passed.
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/observer.h"
#include "eclipses/windows/circumstancesdialogs.h"
#include "eclipses/windows/mapwindows.h"
#include "eclipses/windows/searchdialogs.h"
#include "settings/sites.h"
#include "shell/chartservices.h"
#include "shell/commandservices.h"
#include "shell/mainframe.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "tests/inprocessrun.h"

namespace {

constexpr double pi = 3.14159265358979323846;
int failures = 0;
int stepsdone = 0;

void check(bool good, const std::string& what) {
  std::printf("%s: %s\n", good ? "ok" : "FAILED", what.c_str());
  std::fflush(stdout);
  if (!good) ++failures;
}

// Runs `step` once `ready` holds, polling every 100 ms for up to `seconds`.
void when(std::function<bool()> ready, std::function<void()> step, const char* what, int seconds = 60) {
  auto* timer = new QTimer(qApp);
  const int limit = seconds * 10;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [=] {
    if (ready()) {
      timer->stop();
      timer->deleteLater();
      step();
      return;
    }
    if (++*tries > limit) {
      timer->stop();
      timer->deleteLater();
      check(false, std::string("waited in vain for ") + what);
      // Leave every dialog, then the program.
      while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      std::raise(SIGTERM);
    }
  });
  timer->start(100);
}

template <class T>
T* modal() {
  return qobject_cast<T*>(QApplication::activeModalWidget());
}

QPushButton* button(QWidget* dialog, int id) {
  return dialog->findChild<QPushButton*>(QStringLiteral("control%1").arg(id));
}

void finish() {
  ++stepsdone;
  // Nothing modal is left: the program ends as at the end of the desktop session.
  check(QApplication::activeModalWidget() == nullptr, "every dialog closed");
  std::raise(SIGTERM);
}

void closeresults() {
  auto* results = modal<TSolarEclipseDataDialog>();
  ++stepsdone;
  when([] { return modal<TSolarEclipseDataDialog>() == nullptr; }, finish, "the result list to close");
  QTest::mouseClick(button(results, 1), Qt::LeftButton);
}

void circumstances() {
  auto* dialog = modal<TSolarEclipseCircumstancesDialog>();
  ++stepsdone;
  const std::string text = dialog->findChild<QLabel*>(QStringLiteral("control801"))->text().toStdString();
  check(text.rfind("Eclisse totale\nGrandezza\t= 1.0", 0) == 0, "the circumstances of 2024-04-08: " + text.substr(0, 30));
  check(text.find("Circostanze locali:") != std::string::npos, "the local circumstances");
  // A press over Dallas (32.78 N, 96.80 W) on the map as it is shown (at its natural size, not scrolled).
  TSolarMapWindow* map = dialog->mapwindow();
  const QSize size = map->mapsize();
  map->horizontalScrollBar()->setValue(0);
  map->verticalScrollBar()->setValue(0);
  const QPoint dallas(static_cast<int>((180 - 96.80) / 360 * size.width()),
                      static_cast<int>((90 - 32.78) / 180 * size.height()));
  QTest::mouseClick(map->viewport(), Qt::LeftButton, {}, dallas);
  check(std::fabs(observer_latitude * 180 / pi - 32.78) < 0.6 && std::fabs(observer_longitude * 180 / pi - 96.80) < 0.6,
        "the observer is in Dallas: " + std::to_string(observer_latitude * 180 / pi) + " " +
            std::to_string(observer_longitude * 180 / pi));
  check(current_site_name == uistring(ui::userdefinedsite) && current_site_index == 0,
        "the site is the user's own: \"" + current_site_name + "\"");
  // swetest 2.10: the local maximum at 18:42:39 UT (Delta T 69.1 s).
  check(std::fabs(currentjd - (2460409.279618 + 69.1 / 86400)) < 120.0 / 86400, "the clock at the local maximum");
  const std::string local = dialog->findChild<QLabel*>(QStringLiteral("control801"))->text().toStdString();
  check(local.find("Circostanze locali:\nEclisse totale") != std::string::npos, "total in Dallas");
  when([] { return modal<TSolarEclipseDataDialog>() != nullptr; }, closeresults, "the result list again");
  QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
}

void results() {
  auto* dialog = modal<TSolarEclipseDataDialog>();
  ++stepsdone;
  auto* list = dialog->findChild<QListWidget*>(QStringLiteral("control501"));
  check(list && list->count() == 2, "two solar eclipses in 2024");
  if (!list || list->count() < 1) return;
  check(list->item(0)->text() == QStringLiteral("2024-04-08  18:17 UTC  - totale"),
        "the first line: " + list->item(0)->text().toStdString());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  when([] { return modal<TSolarEclipseCircumstancesDialog>() != nullptr; }, circumstances, "the circumstances dialog");
  QTest::mouseClick(button(dialog, 601), Qt::LeftButton);
}

void searchdialog() {
  auto* dialog = modal<TSolarEclipseDialog>();
  ++stepsdone;
  check(dialog->windowTitle() == QStringLiteral("Eclissi di Sole"), "the search dialog is open");
  for (int id : {101, 102}) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("control%1").arg(id));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("2024"));
  }
  when([] { return modal<TSolarEclipseDataDialog>() != nullptr; }, results, "the result list");
  QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
}

void openmenu() {
  ++stepsdone;
  QMenuBar* bar = mainframe->menuBar();
  QAction* settings = nullptr;
  for (QAction* a : bar->actions())
    if (a->text() == QStringLiteral("&Impostazioni")) settings = a;
  check(settings && settings->menu(), "the menu \"Impostazioni\"");
  if (!settings || !settings->menu()) return finish();
  QMenu* menu = settings->menu();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(settings).center());
  QAction* eclipses = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("Eclissi &di Sole...")) eclipses = a;
  check(eclipses && eclipses->isEnabled(), "the item \"Eclissi di Sole...\" is available");
  if (!eclipses) return finish();
  when([] { return modal<TSolarEclipseDialog>() != nullptr; }, searchdialog, "the search dialog");
  when([menu] { return menu->isVisible(); },
       [menu, eclipses] { QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(eclipses).center()); },
       "the menu to open");
}

// Once the program runs: the first frame ends the splash window.
void startdriver() {
  QTimer::singleShot(0, qApp, [] {
    when([] { return mainframe && mainframe->isVisible() && startupwindow == nullptr; }, openmenu,
         "the first frame", 240);
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startdriver)

int main(int, char** argv) {
  const std::string root = privateuserfolders("eclipses");
  if (root.empty()) return 2;
  installchartservices();
  installcommandservices();
  char* args[] = {argv[0], nullptr};
  const int status = quilmarmain(1, args);
  removecommandservices();
  std::filesystem::remove_all(root);
  check(status == 0, "the program ended normally");
  check(stepsdone == 6, "every step ran (" + std::to_string(stepsdone) + " of 6)");
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
