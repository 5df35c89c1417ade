// The main frame: the program's top-level window around the sky view, with the toolbar at the top and the three
// status bars at the bottom (bar 1 directly under the sky view, bar 3 lowest). It asks the exit questions, shows
// and hides the bars, answers F1 with the help topic of what is under the pointer, and reacts to activation and
// to the system's requests to free memory. Every other command goes to the sky view.
//
// Its pieces are put together in one place, the constructor: the sky view, the menus (buildmenus), then the
// bars other parts plug in with settoolbar and setstatusbars.
#pragma once

#include <QMainWindow>

#include <array>
#include <string>

#include "chart/view/commandids.h"

class QAction;
class QKeyEvent;
class QMenu;
class QToolBar;
class QVBoxLayout;
class TClientWindow;

// ---- Frame state ---------------------------------------------------------------------------------------------
struct Tframestate {
  bool statusbarsshown = true;  // the three status bars are shown
  bool toolbarshown = true;     // the toolbar is shown
  int ask_on_exit = 1;          // closing asks whether the current situation is used at the next start
  void reset() { *this = Tframestate{}; }
};
extern Tframestate framestate;
inline bool& statusbarsshown = framestate.statusbarsshown;
inline bool& toolbarshown = framestate.toolbarshown;
inline int& ask_on_exit = framestate.ask_on_exit;

// The help topic of an F1 press: the menu item's command id while a menu item is highlighted; else the context
// id of the window under the pointer when not 0; else 20000 + the id of the toolbar button under the pointer;
// else topic 666. Pass 0 for what is not there.
int helptopic(int menuitem, int contextid, int toolbarbutton);

// UI texts of the exit questions.

class TDecoratedFrame2 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TDecoratedFrame2(TClientWindow* view);
  ~TDecoratedFrame2() override;

  TClientWindow* view() const { return view_; }
  // The bars: the toolbar at the top, the status bars under the sky view in the order 1, 2, 3.
  void settoolbar(QToolBar* toolbar);
  void setstatusbars(QWidget* bar1, QWidget* bar2, QWidget* bar3);
  void showstatusbars(bool on);
  void showtoolbar(bool on);

  // The exit questions; true when the program may close.
  bool canclose();
  // The end of the desktop session without a session manager, or an interrupt (SIGTERM, SIGINT): the window
  // closes at once without its questions, which would keep the session from ending; a script in memory that was
  // not saved is lost, as the situation at the next start is not asked for. The open boxes and dialogs close as
  // their Esc key would and no other is shown (Twindowservices::endsession); a film being written is ended
  // first, and the window closes when its command returns (closeafterwork).
  void endsession();
  // After each command: the window closes when the session ended while the command was at work.
  void closeafterwork();
  // The commands of the view submenu (status bars, toolbar, whole sky).
  void frameviewcommand(Tcommand id);
  // The whole-sky window was closed by its own close box: its item is unchecked.
  void wholeskyclosed();
  // Whether the whole-sky window is shown.
  bool wholeskyshown() const { return wholeskyshown_; }
  // The action of a command id (null when none was made).
  QAction* commandaction(Tcommand id) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The frame offers no menu of its own on a right click (Qt's list of docks and toolbars).
  QMenu* createPopupMenu() override { return nullptr; }
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The keys that reach the frame: the keypad's keys of the command table.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildmenus();
  void showhelp();

  TClientWindow* view_;
  QVBoxLayout* layout_;
  QToolBar* toolbar_ = nullptr;
  std::array<QWidget*, 3> statusbars_{};
  bool closing_ = false;
  bool sessionending_ = false;  // endsession: no questions
  bool wholeskyshown_ = false;
};

// The main frame (null before it exists).
extern TDecoratedFrame2* mainframe;
