// Every text of every window fits its control: starts the program as its main() does (offscreen, private user
// folders, the build's data folder), then, once the first frame is on the screen, chooses every item of the
// menus in turn, and in each window that opens presses every button that opens another window (those whose text
// ends in "...", and the script editor's that record an action through a dialog). Each window that appears is measured at the default font: a label, button, check box,
// radio button or group box whose text is wider than its control, a wrapped label whose lines need more height
// than it has, and a window whose title does not fit its title bar are reported. Each window is then closed as
// Esc would. Ends the program as the desktop does (SIGTERM). Exit status 0 when nothing was cut.
//
// With the argument "help" the same walk presses F1 in each window instead (with the window active, as the user
// does) and reports a window whose F1 opens no page or the chart's page ("Usare la carta del cielo"), which
// belongs to the main window alone.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/chartservices.h"
#include "shell/commandservices.h"
#include "shell/mainframe.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "tests/inprocessrun.h"
#include "widgets/help.h"

namespace {

int cuts = 0, windows = 0, items = 0;
bool walked = false;
bool helpwalk = false;      // F1 in each window instead of measuring it
std::string openedpage;     // the page the last F1 handed to the browser

// Menu items not chosen: they end the program, hand the screen to another program or leave the run waiting
// for hardware.
bool skipped(const QString& text) {
  const QString plain = QString(text).remove('&');
  for (const char* word : {"Esci", "Guida", "Sommario", "Indice", "Telescopio", "Stampa", "Schermo intero"})
    if (plain.contains(QString::fromUtf8(word), Qt::CaseInsensitive)) return true;
  return false;
}

QString plaintext(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  t.remove('&');
  t.replace(QChar(1), QChar('&'));
  return t;
}

int widestline(const QFontMetrics& fm, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
  return widest;
}

std::string describe(QWidget* window, QWidget* w, const QString& text, int need, int have) {
  return "\"" + window->windowTitle().toStdString() + "\" (" + window->metaObject()->className() + "): " +
         w->metaObject()->className() + " \"" + text.toStdString() + "\" needs " + std::to_string(need) +
         " pixels, has " + std::to_string(have);
}

void report(const std::string& what) {
  std::printf("CUT: %s\n", what.c_str());
  std::fflush(stdout);
  ++cuts;
}

// Qt's own dialogs lay their texts out themselves.
bool qtsown(QWidget* window) {
  return qobject_cast<QFileDialog*>(window) || qobject_cast<QColorDialog*>(window) ||
         qobject_cast<QFontDialog*>(window);
}

// F1 in the window, active as the user has it: its page, not the main window's.
void presshelp(QWidget* window) {
  ++windows;
  window->activateWindow();
  QApplication::processEvents();
  openedpage.clear();
  QWidget* focus = QApplication::focusWidget();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(focus ? focus : window, &press);
  std::printf("window \"%s\" (%s): F1 opens %s\n", window->windowTitle().toStdString().c_str(),
              window->metaObject()->className(), openedpage.empty() ? "nothing" : openedpage.c_str());
  std::fflush(stdout);
  if (openedpage.empty() || openedpage == helppage(666))
    report("\"" + window->windowTitle().toStdString() + "\" (" + window->metaObject()->className() + "): F1 opens " +
           (openedpage.empty() ? std::string("no page") : "the chart's page"));
}

void measure(QWidget* window) {
  if (helpwalk) return presshelp(window);
  ++windows;
  std::printf("window \"%s\" (%s) %dx%d\n", window->windowTitle().toStdString().c_str(),
              window->metaObject()->className(), window->width(), window->height());
  std::fflush(stdout);
  // The title bar: the title in the bold font beside the icon and the three buttons of a frame.
  if (!window->windowTitle().isEmpty()) {
    QFont bold = window->font();
    bold.setBold(true);
    const int need = QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + 100;
    if (need > window->width()) report(describe(window, window, window->windowTitle(), need, window->width()) + " (title)");
  }
  if (qtsown(window)) return;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || w->width() <= 0) continue;
    const QFontMetrics fm = w->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty() || Qt::mightBeRichText(label->text())) continue;
      const QString text = label->hasSelectedText() || label->buddy() ? plaintext(label->text()) : label->text();
      const QRect inside = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
      if (label->wordWrap()) {
        const int need = label->heightForWidth(label->width());
        if (need > label->height()) report(describe(window, w, text, need, label->height()) + " (height)");
      } else if (const int need = widestline(fm, text); need > inside.width()) {
        report(describe(window, w, text, need, inside.width()));
      }
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
      if (box->title().isEmpty()) continue;
      const int need = fm.horizontalAdvance(plaintext(box->title())) + 16;
      if (need > box->width()) report(describe(window, w, box->title(), need, box->width()));
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
      auto* button = qobject_cast<QAbstractButton*>(w);
      if (button->text().isEmpty()) continue;
      const int need = button->sizeHint().width();
      if (need > button->width()) report(describe(window, w, button->text(), need, button->width()));
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      if (button->text().isEmpty()) continue;
      // The text is drawn inside the button's frame.
      QStyleOptionButton option;
      option.initFrom(button);
      const int frame = 2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
      const int need = widestline(fm, plaintext(button->text())) + frame;
      if (need > button->width()) report(describe(window, w, button->text(), need, button->width()));
    }
  }
}

// The windows of the program other than the main frame, as they show now.
std::vector<QWidget*> shownwindows() {
  std::vector<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != mainframe && !qobject_cast<QMenu*>(w) && w->isWindow() &&
        !w->inherits("QTipLabel") && !w->inherits("QComboBoxPrivateContainer"))
      shown.push_back(w);
  return shown;
}

std::set<QWidget*> measured;
std::set<QWidget*> handling;      // the windows being handled, innermost last
std::set<std::string> explored;  // "window class/button text" already pressed once

// Closes the window as Esc would; a window that stays open after a second try is hidden.
void closewindow(QWidget* window) {
  static std::map<QWidget*, int> tries;
  if (++tries[window] > 2) {
    window->hide();
    return;
  }
  if (auto* box = qobject_cast<QMessageBox*>(window)) {
    QAbstractButton* button = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
    if (button)
      button->click();
    else
      box->done(0);
  } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
    dialog->reject();
  } else {
    window->close();
  }
}

void handle(QWidget* window);

// The buttons that open another window: those whose text ends in "...", and the script editor's that record an
// action through a dialog (its first button makes the slide that the others need).
bool opensawindow(QWidget* window, const QString& text) {
  if (text.endsWith(QStringLiteral("..."))) return true;
  if (!window->inherits("TDiaPopup")) return false;
  for (const char* name : {"Fissa nuova diapositiva", "Aggiungi testo", "Cancella testo", "Avvia un film da questo punto",
                           "Interpola con prossima dia", "Suona un file WAV o MP3", "Mostra immagine JPG",
                           "Avvia un filmato AVI", "Inserisci pausa", "Inserisci salto"})
    if (text == QString::fromUtf8(name)) return true;
  return false;
}

// Runs `act` (a press or a menu item); a window it opens modally is handled while it runs. (A timer does not
// fire again inside its own handler, hence one for each level of windows.)
template <class Tact>
void watching(Tact act) {
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, &watcher, [] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !handling.count(modal)) handle(modal);
  });
  watcher.start(20);
  act();
  watcher.stop();
}

// Measures the window, presses each of its buttons that opens another window (a window opened modally is
// handled by the watcher while the press runs; one opened modelessly right after it), then closes it.
void handle(QWidget* window) {
  QPointer<QWidget> guarded(window);
  handling.insert(window);
  if (!measured.count(window)) {
    measured.insert(window);
    measure(window);
  }
  for (bool pressed = true; pressed && guarded && !qtsown(window) && handling.size() < 4;) {
    pressed = false;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      const QString text = plaintext(button->text());
      const std::string key = std::string(window->metaObject()->className()) + "/" + text.toStdString();
      if (!opensawindow(window, text) || !button->isVisibleTo(window) || !button->isEnabled() || explored.count(key))
        continue;
      explored.insert(key);
      std::printf("  pressing \"%s\"\n", text.toStdString().c_str());
      std::fflush(stdout);
      const std::vector<QWidget*> before = shownwindows();
      watching([button] { button->click(); });
      for (QWidget* opened : shownwindows())
        if (std::find(before.begin(), before.end(), opened) == before.end() && !handling.count(opened)) handle(opened);
      pressed = true;
      break;  // the press may have changed the window's buttons
    }
  }
  handling.erase(window);
  if (guarded && guarded->isVisible()) closewindow(window);
  measured.erase(window);  // a window made later may have the same address
}

// Handles the windows shown apart from the main frame until none is left.
void handleshown() {
  for (int rounds = 0; rounds < 50; ++rounds) {
    std::vector<QWidget*> shown;
    for (QWidget* w : shownwindows())
      if (!handling.count(w)) shown.push_back(w);
    if (shown.empty()) return;
    handle(shown.back());
  }
}

std::vector<QPointer<QAction>> menuitems() {
  std::vector<QPointer<QAction>> all;
  std::vector<QMenu*> menus;
  for (QAction* top : mainframe->menuBar()->actions())
    if (top->menu()) menus.push_back(top->menu());
  while (!menus.empty()) {
    QMenu* menu = menus.back();
    menus.pop_back();
    emit menu->aboutToShow();  // the items' states as a user opening the menu finds them
    for (QAction* a : menu->actions()) {
      if (a->menu())
        menus.push_back(a->menu());
      else if (!a->isSeparator() && !a->text().isEmpty())
        all.push_back(a);
    }
  }
  return all;
}

void walk() {
  walked = true;
  for (const QPointer<QAction>& action : menuitems()) {
    if (!action || !action->isEnabled() || skipped(action->text())) continue;
    ++items;
    std::printf("item \"%s\"\n", plaintext(action->text()).toStdString().c_str());
    std::fflush(stdout);
    const bool checked = action->isChecked();
    watching([&action] { action->trigger(); });
    handleshown();
    // A switch is put back as it was.
    if (action && action->isCheckable() && action->isChecked() != checked) {
      watching([&action] { action->trigger(); });
      handleshown();
    }
  }
  // What the end of the run asks (whether to save the script made above) is answered No; anything else as Esc.
  auto* ending = new QTimer(qApp);
  QObject::connect(ending, &QTimer::timeout, ending, [] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal))
      for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::NoRole) {
          button->click();
          return;
        }
    closewindow(modal);
  });
  ending->start(20);
  std::raise(SIGTERM);
}

// Once the program runs: the first frame ends the splash window.
void startwalk() {
  afterfirstframe(walk, [] {
    std::printf("FAILED: waited in vain for the first frame\n");
    std::raise(SIGTERM);
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startwalk)

int main(int argc, char** argv) {
  helpwalk = argc > 1 && std::string(argv[1]) == "help";
  const std::string root = privateuserfolders(helpwalk ? "windowhelp" : "cuttexts");
  if (root.empty()) return 2;
  if (helpwalk)
    sethelpopener([](const std::string& path) {
      openedpage = path;
      return true;
    });
  installchartservices();
  installcommandservices();
  char* args[] = {argv[0], nullptr};
  const int status = quilmarmain(1, args);
  removecommandservices();
  std::filesystem::remove_all(root);
  std::printf("%d menu items, %d windows, %d %s\n", items, windows, cuts,
              helpwalk ? "windows without their own help page" : "cut texts");
  if (status != 0) std::printf("FAILED: the program ended with %d\n", status);
  return status == 0 && walked && items > 0 && cuts == 0 ? 0 : 1;
}
