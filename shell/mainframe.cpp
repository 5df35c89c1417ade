// The main frame.
#include "shell/mainframe.h"
#include "shell/nightvision.h"

#include "shell/dispatcher.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSessionManager>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "annotations/script.h"
#include "chart/startup/loader.h"
#include "core/base/uistrings.h"
#include "platform/platform.h"
#include "settings/windows/skywindows.h"
#include "shell/commandline.h"
#include "shell/exportcommands.h"
#include "shell/lockpopups.h"
#include "shell/media.h"
#include "shell/memorypressure.h"
#include "shell/printing.h"
#include "shell/preferences.h"
#include "shell/scriptcommands.h"
#include "widgets/windowservices.h"
#include "shell/skyview.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "shell/undo.h"
#include "widgets/help.h"
#include "widgets/toolbar.h"

Tframestate framestate;
TDecoratedFrame2* mainframe = nullptr;

namespace {

constexpr int defaulthelptopic = 666;

QString qtext(const std::string& text) { return QString::fromStdString(platform::cp1252toutf8(text)); }

// The context id of a window: its own "contextid" property, or its nearest parent's, that has a page (a small
// dialog made without a template carries a topic of none).
int contextidof(QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    const int id = widget->property("contextid").toInt();
    if (id != 0 && !helppage(id).empty()) return id;
  }
  return 0;
}

}  // namespace

int helptopic(int menuitem, int contextid, int toolbarbutton) {
  if (menuitem != 0) return menuitem;
  if (contextid != 0) return contextid;
  if (toolbarbutton != 0) return 20000 + toolbarbutton;
  return defaulthelptopic;
}

TDecoratedFrame2::TDecoratedFrame2(TClientWindow* view) : view_(view) {
  mainframe = this;
  windowservices.mainwindow = this;
  setWindowTitle(qtext(uistring(ui::productname)));
  setWindowIcon(QIcon(QPixmap::fromImage(programicon(64))));
  // The system's requests to free memory.
  new Tmemorypressure(this);
  // The sky view over the status bars.
  auto* centre = new QWidget(this);
  layout_ = new QVBoxLayout(centre);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  view_->setParent(centre);
  layout_->addWidget(view_, 1);
  setCentralWidget(centre);
  buildmenus();
  // F1 anywhere in the program, menus included.
  qApp->installEventFilter(this);
  // Activation and deactivation: the display may have changed under the window (its depth, the view's size; the
  // frame is drawn again only when the view's size did).
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState) {
    resize_pending = 1;
    if (view_) view_->update();
  });
  // The desktop session ends: the exit questions now, and not again at the close that follows.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    if (!canclose()) {
      manager.cancel();
    } else {
      ask_on_exit = 0;
    }
  });
}

TDecoratedFrame2::~TDecoratedFrame2() {
  qApp->removeEventFilter(this);
  if (mainframe == this) {
    mainframe = nullptr;
    forgetnightvisionwindow();  // night vision's saved palette belongs to this window
  }
}

void TDecoratedFrame2::buildmenus() { buildcommandmenus(this); }

void TDecoratedFrame2::wholeskyclosed() {
  wholeskyshown_ = false;
  refreshcommandactions();
}

QAction* TDecoratedFrame2::commandaction(Tcommand id) const { return ::commandaction(id); }

void TDecoratedFrame2::settoolbar(QToolBar* toolbar) {
  if (toolbar_) removeToolBar(toolbar_);
  toolbar_ = toolbar;
  if (!toolbar_) return;
  addToolBar(Qt::TopToolBarArea, toolbar_);
  toolbar_->setVisible(toolbarshown);
}

void TDecoratedFrame2::setstatusbars(QWidget* bar1, QWidget* bar2, QWidget* bar3) {
  for (QWidget* old : statusbars_) {
    if (old) layout_->removeWidget(old);
  }
  statusbars_ = {bar1, bar2, bar3};
  for (QWidget* bar : statusbars_) {
    if (!bar) continue;
    layout_->addWidget(bar, 0);
    bar->setVisible(statusbarsshown);
  }
}

void TDecoratedFrame2::showstatusbars(bool on) {
  if (statusbarsshown == on) return;
  for (QWidget* bar : statusbars_) {
    if (bar) bar->setVisible(on);
  }
  statusbarsshown = on;
}

void TDecoratedFrame2::showtoolbar(bool on) {
  if (toolbarshown == on) return;
  if (toolbar_) toolbar_->setVisible(on);
  toolbarshown = on;
}

void TDecoratedFrame2::frameviewcommand(Tcommand id) {
  switch (id) {
    case Tcommand::statusbars: showstatusbars(!statusbarsshown); break;
    case Tcommand::toolbar: showtoolbar(!toolbarshown); break;
    case Tcommand::wholesky:
      wholeskyshown_ = !wholeskyshown_;
      if (wholeskyshown_)
        openskyoverview(this);
      else
        closeskyoverview();
      break;
    default: break;
  }
  refreshcommandactions();  // the items' check marks follow what the window shows
}

void TDecoratedFrame2::endsession() {
  sessionending_ = true;
  ask_on_exit = 0;
  windowservices.endsession();
  // A film or picture being written goes on to its end: its command closes the window when it returns
  // (closeafterwork). Closed now, the window would lose the chart under the film's frames, and the film's end
  // would show it again.
  if (!avirecording) close();
}

void TDecoratedFrame2::closeafterwork() {
  if (sessionending_ && !closing_ && !avirecording) close();
}

bool TDecoratedFrame2::canclose() {
  // 1. An unsaved script.
  if (!sessionending_ && scriptactioncount() > 0 && scriptstate.modified) {
    const Tanswer answer = ask(uistring(ui::savescriptquestion), uistring(ui::savescriptquestioncaption), Tbuttons::yesnocancel);
    if (answer == Tanswer::cancel) return false;
    if (answer == Tanswer::yes && savescriptcommand(this) != 0) return false;
  }
  // 2. The situation at the next start.
  if (ask_on_exit) {
    const Tanswer answer = ask(uistring(ui::nextstart), uistring(ui::nextstartcaption), Tbuttons::yesnocancel);
    if (answer == Tanswer::cancel) return false;
    if (answer == Tanswer::yes) {
      preferences.alternatestartup = 1;
      savequicksituation(-1);
    } else {
      preferences.alternatestartup = 0;
    }
    ask_on_exit = 0;
  }
  // 3. Back to normal colours.
  setnightmode(0);
  return true;
}

void TDecoratedFrame2::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  if (!canclose()) {
    event->ignore();
    return;
  }
  closing_ = true;
  // No more idle work (it would load the chart data again) once the chart data are freed.
  if (view_) view_->setready(false);
  freeskyview();
  event->accept();
}

void TDecoratedFrame2::keyPressEvent(QKeyEvent* event) {
  const Tcommand id = keycommand(*event);
  if (id == Tcommand::none) {
    QMainWindow::keyPressEvent(event);
    return;
  }
  event->accept();
  menucommand(id);
}

bool TDecoratedFrame2::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    showhelp();
    return true;
  }
  // A command's key that is also a menu title's letter (Alt+T) is the command's in this window: the shortcut
  // map, which would find it ambiguous, is told the key is taken, and the key press runs the command.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const Tcommand id = menubarkeycommand(*static_cast<QKeyEvent*>(event));
    if (id != Tcommand::none && widget && widget->window() == this && !QApplication::activePopupWidget()) {
      event->accept();
      if (event->type() == QEvent::KeyPress) menucommand(id);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TDecoratedFrame2::showhelp() {
  int menuitem = 0, context = 0, button = 0;
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    if (QAction* action = menu->activeAction()) menuitem = action->data().toInt();
  }
  if (menuitem == 0) {
    // The window with the keyboard focus (a dialog carries its topic), else the one under the mouse.
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    context = contextidof(QApplication::focusWidget());
    if (context == 0) context = contextidof(QApplication::activeWindow());
    // A window without a topic of its own that a command opened (a line to type, a file to choose, a box): the
    // command's page.
    if (const Tcommand running = runningcommand(); context == 0 && running != Tcommand::none &&
                                                    QApplication::activeWindow() != this &&
                                                    !helppage(commandid(running)).empty())
      context = commandid(running);
    // The lock or track popup waits for a click on the chart, which keeps the keyboard: its command's page.
    if (context == 0) context = contextidof(pickpopup());
    if (context == 0) context = contextidof(under);
    if (auto* tool = qobject_cast<QToolButton*>(under); tool && tool->defaultAction())
      button = tool->defaultAction()->data().toInt();
    if (auto* gadget = qobject_cast<TButtonGadget2*>(under)) button = gadget->command();
  }
  // The window F1 was pressed in asks (a menu's item: the main window).
  QWidget* asking = QApplication::activeWindow();
  if (!asking || qobject_cast<QMenu*>(asking)) asking = this;
  showhelpcontext(asking, helptopic(menuitem, context, button));
}
