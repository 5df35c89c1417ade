// End-to-end runs of the commands as the program offers them: starts the program as its main() does (offscreen,
// private user folders, the developer menu on) and, once the first frame is shown, works its menus, toolbar and
// keys as a user would. One scenario per run:
//
//   mnemonics       every menu of the main window (the menu bar, each menu and submenu, opened as the user opens
//                   them) gives each of its items a letter of its own for Alt and the letter.
//   toolbarmenus    the right button on each toolbar button opens its popup: an on/off item shows its tick, and an
//                   item shows the tick and the greying of the same command in the menus ("Salva campi di vista"
//                   is greyed without frames); choosing "Nomi stelle" there shows the star names, and the popup
//                   then ticks it.
//   constellations  at the settings of a first start (no constellation line or name drawn) the first click on
//                   "Costellazioni" shows the constellation figures and puts the button down; the next hides them.
//   reversestep     Ctrl+I on an animation step of "+5 min": the step reads "-5 min", and the "Tempo" menu offers
//                   "Avvia animazione a -5 min/passo".
//   animationface   A starts the animation: the window shows the animation button with its other face at once (as
//                   it is painted on the screen, not as it would paint now); A again stops it, and the face is the
//                   first one again.
//   menubarkeys     no two rows of the command table share a key; a row's key that is also a menu title's letter
//                   (Alt+T and "&Tempo") runs the row: Alt+T, pressed twice, moves the clock two animation steps
//                   and opens no menu.
//
// Ends the program as the desktop does (SIGTERM). Exit status 0 when every check passed.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/frame/commands.h"
#include "chart/layers/fovframes.h"
#include "chart/view/display.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "shell/chartservices.h"
#include "shell/commandservices.h"
#include "shell/dispatcher.h"
#include "shell/mainframe.h"
#include "shell/skyview.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "widgets/toolbar.h"
#include "tests/inprocessrun.h"

namespace {

namespace fs = std::filesystem;
using inprocess::check;
using inprocess::failures;
using inprocess::finish;
using inprocess::waitfor;

std::string scenario;

bool firstframe() { return mainframe && mainframe->isVisible() && startupwindow == nullptr && skyview; }

std::string utf8(const QString& text) { return text.toStdString(); }

// The letter that Alt chooses an item by: the one after a single '&'; 0 for none.
QChar mnemonic(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return QChar();
}

TDockableGadgetWindow2* toolbar() { return mainframe ? mainframe->findChild<TDockableGadgetWindow2*>() : nullptr; }

// The menu item of a command in the menu bar's menus and submenus, or null.
QAction* menuitem(int id) {
  std::vector<QMenu*> menus;
  for (QAction* a : mainframe->menuBar()->actions())
    if (a->menu()) menus.push_back(a->menu());
  while (!menus.empty()) {
    QMenu* m = menus.back();
    menus.pop_back();
    for (QAction* a : m->actions()) {
      if (a->menu())
        menus.push_back(a->menu());
      else if (!a->isSeparator() && a->data().toInt() == id)
        return a;
    }
  }
  return nullptr;
}

// ---- mnemonics --------------------------------------------------------------------------------------------------

// Each item of the menu has its own letter; the items are read as the open menu shows them.
void checkletters(const std::string& name, const QList<QAction*>& actions, int& items) {
  std::map<QChar, std::vector<std::string>> letters;
  for (QAction* a : actions) {
    if (a->isSeparator() || !a->isVisible()) continue;
    ++items;
    const QChar c = mnemonic(a->text());
    if (!c.isNull()) letters[c].push_back(utf8(a->text()));
  }
  for (const auto& [c, texts] : letters) {
    std::string list;
    for (const std::string& t : texts) list += (list.empty() ? "" : ", ") + t;
    check(texts.size() == 1, name + ": Alt+" + utf8(QString(c)) + " chooses " + list);
  }
}

void walkmenu(QMenu* menu, const std::string& name, int& menus, int& items) {
  menu->popup(mainframe->mapToGlobal(QPoint(40, 40)));  // as opening it: the items take their texts and states
  ++menus;
  checkletters(name, menu->actions(), items);
  for (QAction* a : menu->actions())
    if (a->menu()) walkmenu(a->menu(), name + " > " + utf8(a->text()), menus, items);
  menu->hide();
}

void runmnemonics() {
  waitfor(
      [] {
        if (!firstframe()) return false;
        QMenuBar* bar = mainframe->menuBar();
        int menus = 0, items = 0;
        checkletters("the menu bar", bar->actions(), items);
        for (QAction* a : bar->actions())
          if (a->menu()) walkmenu(a->menu(), utf8(a->text()), menus, items);
        check(menus >= 10, "every menu was opened, the Debug menu and the submenu too (" + std::to_string(menus) + ")");
        check(items > 100, "the menus hold their items (" + std::to_string(items) + ")");
        finish();
        return true;
      },
      240, "the first frame");
}

// ---- toolbarmenus -----------------------------------------------------------------------------------------------

// Opens a button's popup with the right button, as the mouse gives it to the window; null when none opened.
QMenu* rightclick(TButtonGadget2* button) {
  const QPoint at = button->mapTo(mainframe, button->rect().center());
  QTest::mousePress(mainframe->windowHandle(), Qt::RightButton, {}, at);
  QTest::mouseRelease(mainframe->windowHandle(), Qt::RightButton, {}, at);
  QMenu* menu = toolbar()->buttonmenu();
  return QTest::qWaitFor([menu] { return menu->isVisible(); }, 3000) ? menu : nullptr;
}

void runtoolbarmenus() {
  waitfor(
      [] {
        if (!firstframe() || !toolbar()) return false;
        fieldsofview.frames.clear();
        int popups = 0, compared = 0, ticks = 0;
        for (const Ttoolbarbutton& b : toolbarbuttons) {
          if (buttonmenuitems(b.command).empty()) continue;
          QMenu* menu = rightclick(toolbar()->button(b.command));
          check(menu != nullptr, "button " + std::to_string(b.command) + " opens its popup");
          if (!menu) continue;
          ++popups;
          for (QAction* item : menu->actions()) {
            const int id = item->data().toInt();
            const std::string what = "\"" + utf8(item->text()) + "\" (" + std::to_string(id) + ")";
            const Tcommandenable state = querycommand(tocommand(id));
            check(item->isEnabled() == state.enabled, what + " is greyed as its command is");
            if (state.check >= 0) {
              ++ticks;
              check(item->isCheckable() && item->isChecked() == (state.check == 1), what + " shows its tick");
            }
            if (QAction* same = menuitem(id)) {
              ++compared;
              check(same->isEnabled() == item->isEnabled() && same->isCheckable() == item->isCheckable() &&
                        same->isChecked() == item->isChecked(),
                    what + " looks as the menus' \"" + utf8(same->text()) + "\"");
            }
          }
          menu->hide();
        }
        check(popups == 18, "18 buttons have a popup (" + std::to_string(popups) + ")");
        check(ticks > 60, "the on/off items show ticks (" + std::to_string(ticks) + ")");
        check(compared >= 20, "popup items were compared with the menus (" + std::to_string(compared) + ")");

        // Without frames "Salva campi di vista" is greyed in the popup as in the File menu.
        QMenu* annotations = rightclick(toolbar()->button(2064));
        QAction* save = nullptr;
        if (annotations)
          for (QAction* a : annotations->actions())
            if (a->text() == QStringLiteral("Salva campi di vista")) save = a;
        check(save && !save->isEnabled(), "\"Salva campi di vista\" is greyed in the popup without frames");
        check(menuitem(2207) && !menuitem(2207)->isEnabled(), "and in the File menu");
        if (annotations) annotations->hide();

        // "Nomi stelle" chosen in the stars' popup: the names show, and the popup ticks the item.
        show_star_names = 0;
        QMenu* stars = rightclick(toolbar()->button(2001));
        QAction* names = nullptr;
        if (stars)
          for (QAction* a : stars->actions())
            if (a->text() == QStringLiteral("Nomi stelle")) names = a;
        check(names && !names->isChecked(), "\"Nomi stelle\" is offered unticked");
        if (names) QTest::mouseClick(stars, Qt::LeftButton, {}, stars->actionGeometry(names).center());
        check(show_star_names == 1, "choosing it shows the star names");
        stars = rightclick(toolbar()->button(2001));
        check(names && names->isChecked(), "the popup then ticks \"Nomi stelle\"");
        if (stars) stars->hide();
        finish();
        return true;
      },
      240, "the first frame");
}

// ---- constellations ---------------------------------------------------------------------------------------------

void clickbutton(TButtonGadget2* button) {
  const QPoint at = button->mapTo(mainframe, button->rect().center());
  QTest::mouseClick(mainframe->windowHandle(), Qt::LeftButton, {}, at);
}

void runconstellations() {
  waitfor(
      [] {
        if (!firstframe() || !toolbar()) return false;
        check(show_constellations == 1 && show_constellation_figures == 0 && show_constellation_bounds == 0 &&
                  constellation_names == 0,
              "a first start draws no constellation line or name");
        TButtonGadget2* button = toolbar()->button(2097);
        check(!button->isdownstate(), "\"Costellazioni\" is up while nothing of them is drawn");
        clickbutton(button);
        check(show_constellations == 1 && show_constellation_figures == 1,
              "the first click shows the constellation figures");
        check(button->isdownstate(), "the button is down");
        clickbutton(button);
        check(show_constellations == 0, "the second click hides the constellations");
        check(!button->isdownstate(), "the button is up again");
        finish();
        return true;
      },
      240, "the first frame");
}

// ---- reversestep ------------------------------------------------------------------------------------------------

void runreversestep() {
  waitfor(
      [] {
        if (!firstframe()) return false;
        // A step typed as "+5 min" (the animation dialog takes the sign as typed).
        anim_step_text = "+5 min";
        anim_step = 300;
        anim_use_clock = 0;
        anim_mode = 0;
        animating = 0;
        mainframe->activateWindow();
        if (!QTest::qWaitForWindowActive(mainframe)) {
          check(false, "the main window takes the keyboard");
          finish();
          return true;
        }
        QTest::keyClick(mainframe->windowHandle(), Qt::Key_I, Qt::ControlModifier);
        check(anim_step_text == "-5 min", "Ctrl+I turns \"+5 min\" into \"-5 min\" (" + anim_step_text + ")");
        check(anim_step == -300, "the step is 5 minutes back");
        // The "Tempo" menu, opened with the mouse.
        QMenuBar* bar = mainframe->menuBar();
        QAction* time = nullptr;
        for (QAction* a : bar->actions())
          if (a->text() == QStringLiteral("&Tempo")) time = a;
        check(time && time->menu(), "the menu \"Tempo\"");
        if (!time || !time->menu()) {
          finish();
          return true;
        }
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(time).center());
        QMenu* menu = time->menu();
        check(QTest::qWaitFor([menu] { return menu->isVisible(); }, 3000), "the menu opens");
        QAction* animation = nullptr;
        for (QAction* a : menu->actions())
          if (a->data().toInt() == commandid(Tcommand::animation)) animation = a;
        check(animation && animation->text() == QStringLiteral("Avvia animazione a -5 min/passo"),
              "the menu offers \"Avvia animazione a -5 min/passo\" (" + (animation ? utf8(animation->text()) : "") + ")");
        menu->hide();
        finish();
        return true;
      },
      240, "the first frame");
}

// ---- animationface ----------------------------------------------------------------------------------------------

// The keyboard to the main window; false (a failed check) when it does not take it.
bool mainwindowkeys() {
  mainframe->activateWindow();
  const bool active = QTest::qWaitForWindowActive(mainframe);
  check(active, "the main window takes the keyboard");
  return active;
}

// What the window shows of a button now: its part of the window's last painted picture.
QImage shown(TButtonGadget2* button) {
  const QImage window = mainframe->screen()->grabWindow(mainframe->winId()).toImage();
  const qreal ratio = window.devicePixelRatio();
  const QRect at(button->mapTo(mainframe, QPoint(0, 0)) * ratio, button->size() * ratio);
  return window.copy(at).convertToFormat(QImage::Format_RGB32);
}

void runanimationface() {
  waitfor(
      [] {
        if (!firstframe() || !toolbar()) return false;
        animating = 0;
        refreshcommandactions();
        if (!mainwindowkeys()) {
          finish();
          return true;
        }
        TButtonGadget2* button = toolbar()->button(2084);
        QTest::qWait(500);
        const QImage stopped = shown(button);
        check(!stopped.isNull() && button->glyph().id == 2084, "the animation button shows its start face");
        QTest::keyClick(mainframe->windowHandle(), Qt::Key_A);
        check(QTest::qWaitFor([] { return animating != 0; }, 10000), "A starts the animation");
        // A few frames of the animation: the face must have changed with the key, not after some later paint.
        QTest::qWait(1000);
        const QImage running = shown(button);
        check(running != stopped, "the window shows the button's other face while the animation runs");
        check(button->glyph().id == 2082, "the face is the stop picture (2082)");
        QTest::keyClick(mainframe->windowHandle(), Qt::Key_A);
        check(QTest::qWaitFor([] { return animating == 0; }, 10000), "A again stops it");
        QTest::qWait(1000);
        check(shown(button) == stopped, "the window shows the start face again");
        finish();
        return true;
      },
      240, "the first frame");
}

// ---- menubarkeys ------------------------------------------------------------------------------------------------

void runmenubarkeys() {
  waitfor(
      [] {
        if (!firstframe()) return false;
        // No key of the table runs two rows.
        std::map<int, std::vector<int>> owners;
        for (const Tcommandrow& r : commandtable())
          if (r.run && r.key != 0) owners[r.key].push_back(commandid(r.id));
        for (const auto& [key, ids] : owners) {
          std::string list;
          for (int id : ids) list += (list.empty() ? "" : ", ") + std::to_string(id);
          check(ids.size() == 1, utf8(QKeySequence(key).toString()) + " is the key of one row (" + list + ")");
        }
        // The keys shared with a menu title's letter: Alt+T alone.
        std::vector<std::string> shared;
        for (int key : menubarkeys())
          if (owners.count(key)) shared.push_back(utf8(QKeySequence(key).toString()));
        check(shared == std::vector<std::string>{"Alt+T"},
              "Alt+T is the one key shared with a menu title's letter (" + std::to_string(shared.size()) + ")");
        if (!mainwindowkeys()) {
          finish();
          return true;
        }
        anim_step = 60;
        anim_step_text = "1 min";
        animating = 0;
        const double start = currentjd;
        for (int press = 1; press <= 2; ++press) {
          QTest::keyClick(mainframe->windowHandle(), Qt::Key_T, Qt::AltModifier);
          QTest::qWait(300);
          const double moved = (currentjd - start) * 86400.0;
          check(std::fabs(moved - 60.0 * press) < 0.01,
                "Alt+T press " + std::to_string(press) + " moves the clock to " + std::to_string(60 * press) +
                    " s (" + std::to_string(moved) + " s)");
          check(QApplication::activePopupWidget() == nullptr, "and opens no menu");
          if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        }
        finish();
        return true;
      },
      240, "the first frame");
}

void start() {
  QTimer::singleShot(0, qApp, [] {
    if (scenario == "mnemonics") runmnemonics();
    else if (scenario == "toolbarmenus") runtoolbarmenus();
    else if (scenario == "constellations") runconstellations();
    else if (scenario == "reversestep") runreversestep();
    else if (scenario == "animationface") runanimationface();
    else if (scenario == "menubarkeys") runmenubarkeys();
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start)

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s mnemonics|toolbarmenus|constellations|reversestep|animationface|menubarkeys\n", argv[0]);
    return 2;
  }
  scenario = argv[1];
  const std::string made = privateuserfolders("commands");
  if (made.empty()) return 2;
  const fs::path root = made;
  // The developer's preference: the Debug menu is there too.
  fs::create_directories(root / "XDG_CONFIG_HOME" / "quilmar");
  std::ofstream(root / "XDG_CONFIG_HOME" / "quilmar" / "quilmar.conf") << "[AppData]\nStartDebug=1\n";
  return inprocess::runprogram(argv[0], root);
}
