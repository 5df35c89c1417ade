// The telescope control panel (template 4029, "Controllo telescopio"): the one window of every telescope
// driver. It asks for the kind of mount and its port, connects, shapes itself to the driver's capability
// mask, polls the position every 500 ms so that the chart's telescope marker follows the mount, moves the
// mount with four direction buttons or the arrow keys (at a rate, or by a step), slews it to the chart's
// centre, synchronises it, stops it, exchanges date, time and site with it, and starts the two-star
// alignment. Closing the panel closes the connection.
//
// The driver lives in a link (telescope/link.h): the exchanges of a serial driver run on the link's thread,
// so that the panel never waits for the mount; their results come back through the event loop. While the
// connection is being opened the panel shows itself with its controls disabled. telescopestate.telescope is
// set only once Open has answered 1: it is the link's proxy, through which the object information window
// points and synchronises the telescope (its calls wait for the poll in progress, never overlap it). A
// failed poll, GoTo or Sync closes the panel first and then shows "Errore di comunicazione".
//
// The chart's clock is TT and a mount keeps universal time: "Data/ora PC->Telescopio" sends UT and
// "Data/ora Telescopio->PC" turns the mount's UT back into TT.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/frame/painter.h"
#include "widgets/helpdialog.h"
#include "telescope/control.h"
#include "telescope/link.h"

// A push button that tells its owner of every press and release of the left mouse button, not only of
// clicks (so that a direction moves from the press to the release).
class TButton2 : public QPushButton {
  Q_OBJECT

 public:
  TButton2(const QString& text, QWidget* parent);

 signals:
  void pressedleft();
  void releasedleft();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class TLX200Window : public THelpDialog {
  Q_OBJECT

 public:
  explicit TLX200Window(QWidget* mainwindow);
  ~TLX200Window() override;

  // The set-up of a connection: the type dialog, the driver, the port dialog (serial drivers), then Open on
  // the link; the panel shows itself meanwhile. False when it ended before Open (cancelled, no port): the
  // panel is then closed.
  bool Connect();
  // Stops the poll and ends the link (the driver closed when its mask has 0x10, then deleted); the
  // telescope marker goes; telescopestate back to no driver. Safe to call twice.
  void Disconnect();
  // Disconnect, then closes the window (result 2).
  void Destroy();
  // Slews to or synchronises on a target (right ascension and declination of date, radians) on the link, as the
  // buttons do with the chart's centre: false when not connected or the mask lacks 0x4 (0x2); a failure of
  // the mount closes the panel with "Errore di comunicazione".
  bool GoTo(double ra, double dec);
  bool Sync(double ra, double dec);

  // Open has answered 1 (and the panel is shaped).
  bool connected() const { return connected_; }
  int capabilities() const { return mask_; }
  Ttelescopelink* link() const { return link_.get(); }
  // The list's choice: a rate index, or 100 + the step in step mode (-1 none).
  int moveselection() const { return moveselection_; }

  // A direction button or arrow key was pressed or released (a key's auto-repeat: repeat set).
  void press(Tdirection d, bool repeat = false);
  void release(Tdirection d, bool repeat = false);

  // Period of the poll, milliseconds.
  static constexpr int pollperiodms = 500;

 protected:
  void command(int id) override;
  bool eventFilter(QObject* object, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  void opened(int result, int mask, const std::vector<std::string>& rates);
  void shape(int mask);
  void FillRateList();
  void ReadControls();
  void EvTimer();
  void showposition();
  void CmGoToCentre();
  void CmSync();
  void CmAlign();
  void lookattelescope();
  void settime();
  void gettime();
  void setsite();
  void getsite();
  // A failed poll, GoTo or Sync: the panel closes, then says so.
  void linkfailed();
  // Posts a job whose done runs only while this panel and its link still live.
  void post(std::function<void(TTelescope&)> work, std::function<void()> done = {}, bool urgent = false);

  std::unique_ptr<Ttelescopelink> link_;
  QTimer timer_;
  int mask_ = 0;
  bool connected_ = false;
  bool disconnected_ = false;
  bool destroying_ = false;
  bool pollpending_ = false;   // a position read is on its way
  int stepsqueued_ = 0;        // step moves posted and not yet done
  bool flipns_ = false;
  bool flipew_ = false;
  int moveselection_ = 0;
  std::vector<std::string> ratenames_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // The controls.
  QGroupBox* positiongroup_ = nullptr;  // the position: labels and values of AR and Dec
  QLabel* ralabel_ = nullptr;
  QLabel* ratext_ = nullptr;
  QLabel* declabel_ = nullptr;
  QLabel* dectext_ = nullptr;
  QWidget* directionpad_ = nullptr;           // the cross of direction buttons
  std::array<TButton2*, 4> directionbuttons_{};  // N, E, O, S
  QCheckBox* flipnsbox_ = nullptr;            // the reversals
  QCheckBox* flipewbox_ = nullptr;
  QRadioButton* ratebutton_ = nullptr;        // the mode: rates or steps
  QRadioButton* stepbutton_ = nullptr;
  QListWidget* ratelist_ = nullptr;           // the rates or the steps
  QPushButton* lookattelescopebutton_ = nullptr;
  QPushButton* stopbutton_ = nullptr;
  QPushButton* gotocentrebutton_ = nullptr;
  QPushButton* syncbutton_ = nullptr;
  QPushButton* alignbutton_ = nullptr;
  QPushButton* settimebutton_ = nullptr;
  QPushButton* gettimebutton_ = nullptr;
  QPushButton* setsitebutton_ = nullptr;
  QPushButton* getsitebutton_ = nullptr;
  QPushButton* closebutton_ = nullptr;
  QPushButton* helpbutton_ = nullptr;
};

// The panel while it exists (its window is deleted when it closes).
extern QPointer<TLX200Window> telescopewindow;

// Menu command 2036 "Controllo telescopio...": a new panel and a new connection; a panel already open is
// closed first (its connection ends).
void opentelescopecontrol(QWidget* mainwindow);

// The go-to and sync of other windows (the object information window) through the open panel, without
// waiting for the mount: TLX200Window::GoTo and Sync of the panel; false when no panel is connected or its
// driver cannot. (telescopestate.telescope serves the same calls and waits for the mount's answer.)
bool sendtelescopegoto(double ra, double dec);
bool sendtelescopesync(double ra, double dec);

// Makes the driver of a telescope type; the default is maketelescope (tests put drivers of their own here).
using Ttelescopefactory = std::function<std::unique_ptr<TTelescope>(int type)>;
void settelescopefactory(Ttelescopefactory factory);

// The chart's telescope marker (painter -> telescope): the position the panel keeps while a telescope type
// is chosen. telescopemarker() is the painter's client (painterclients.telescope, chart/frame/painter.h) that
// answers with it; the shell installs it at start-up and installtelescopewindows again.
bool telescopemarkerposition(double& ra, double& dec);
Ttelescopesource& telescopemarker();

// Installs what the telescope windows give the rest of the program: the chart's telescope marker, the ASCOM
// error window and driver chooser, and the end of the connection when the program quits. Once.
void installtelescopewindows();
