// Helpers of the telescope window tests: the application object, a host whose questions are answered from a
// script and whose notices are recorded, answers to the modal dialogs the panel opens, and the simulated
// mount on a pseudo-terminal.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "widgets/helpdialog.h"
#include "telescope/control.h"
#include "telescope/link.h"
#include "telescope/serial.h"
#include "telescope/telescope.h"
#include "telescope/windows/host.h"
#include "telescope/windows/panel.h"
#include "tests/telescope/simmount.h"
#include "tests/widgets/recordingchart.h"
#include "widgets/windowservices.h"

namespace windowtest {

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double degree = pi / 180;
inline constexpr double arcminute = degree / 60;
inline constexpr double arcsecond = degree / 3600;
inline constexpr double hour = pi / 12;

// The one application object of the test program (offscreen platform, set by the test runner).
inline QApplication& app() {
  static int argc = 1;
  static char name[] = "telescopewindows_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

// Runs the event loop until `done` holds or `seconds` pass; whether it held.
inline bool pumpuntil(const std::function<bool()>& done, double seconds = 5) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > seconds * 1000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
inline void pumpfor(double seconds) {
  pumpuntil([] { return false; }, seconds);
}

// The host of the tests: the window services' answerer and the chart window. Questions are answered from
// `answers` (Yes when it runs out, recorded either way with their owner), notices recorded with the panel's
// state at that moment, texts from `texts`; the chart's centrings and repaints are counted.
struct Thost : Tanswerer {
  struct Tnotice {
    std::string text, caption;
    bool panelopen;  // a panel window was visible when the notice came
    bool telescope;  // telescopestate.telescope was set
  };
  std::vector<Tnotice> notices;
  std::vector<std::string> questions;
  std::vector<QWidget*> questionowners;  // the window that owned each question
  std::deque<bool> answers;
  std::deque<std::string> texts;  // answers of asktext; empty deque: cancelled
  Trecordingchart chart;
  std::vector<std::pair<double, double>>& centred = chart.ofdate;
  const int& redraws = chart.invalidations;

  Thost() {
    resettelescopepreferences();
    windowservices.setanswerer(this);
  }
  ~Thost() override {
    windowservices.setanswerer(nullptr);
    resettelescopepreferences();
  }
  Thost(const Thost&) = delete;
  Thost& operator=(const Thost&) = delete;

  Tanswer ask(const Tquestion& question, QWidget* owner) override {
    if (question.buttons == Tbuttons::ok) {
      notices.push_back({question.text, question.caption, telescopewindow && telescopewindow->isVisible(),
                         telescopestate.telescope != nullptr});
      return Tanswer::ok;
    }
    questions.push_back(question.text);
    questionowners.push_back(owner);
    bool yes = true;
    if (!answers.empty()) {
      yes = answers.front();
      answers.pop_front();
    }
    return yes ? Tanswer::yes : Tanswer::no;
  }
  bool asktext(Ttextrequest& request, QWidget*) override {
    if (texts.empty()) return false;
    request.text = texts.front();
    texts.pop_front();
    return true;
  }
  // The lists offered (with their owners); the item named `pick` is chosen, none: cancelled.
  std::vector<Titemrequest> lists;
  std::vector<QWidget*> listowners;
  std::string pick;
  bool chooseitem(Titemrequest& request, QWidget* owner) override {
    lists.push_back(request);
    listowners.push_back(owner);
    for (std::size_t i = 0; i < request.items.size(); ++i)
      if (!pick.empty() && request.items[i] == pick) {
        request.index = static_cast<int>(i);
        return true;
      }
    return false;
  }
};

// The next modal dialog that opens, of class T: `act` runs on it once it is shown (from the event loop).
template <class T>
void whenmodal(std::function<void(T&)> act, double seconds = 10) {
  auto* timer = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act, started, seconds] {
    if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()); d && d->isVisible()) {
      timer->stop();
      timer->deleteLater();
      act(*d);
      return;
    }
    if (started->elapsed() > seconds * 1000) {
      ADD_FAILURE() << "no modal dialog of the expected class opened";
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

// The next visible top-level window of class T (modal or not): `act` runs on it from the event loop. Use it
// for windows that run their own event loop (the alignment dialogs).
template <class T>
void whenshown(std::function<void(T&)> act, double seconds = 10) {
  auto* timer = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act, started, seconds] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
        timer->stop();
        timer->deleteLater();
        act(*d);
        return;
      }
    }
    if (started->elapsed() > seconds * 1000) {
      ADD_FAILURE() << "no window of the expected class opened";
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

// Saves a picture of the window as <name>.png in $QUILMAR_GRAB_DIR when that is set (to look at the windows).
inline void grabwindow(QWidget* window, const std::string& name) {
  const char* folder = std::getenv("QUILMAR_GRAB_DIR");
  if (!folder || !*folder || !window) return;
  window->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// Clicks a control of a dialog by id.
inline void clickid(THelpDialog& d, int id) { d.click(id); }

// A simulated mount on COM9 (time limits scaled) and the test's own clean state.
class Tmountsetup {
 public:
  explicit Tmountsetup(Tprotocol protocol, double scale = 0.05) : mount(std::make_unique<Tsimmount>(protocol)) {
    EXPECT_TRUE(mount->ok());
    serialconfig.portpaths[9] = mount->path();
    serialconfig.timescale = scale;
    serialconfig.devicefolder = "/nonexistent-serial-devices/";  // only the simulated mount is a port
    resettelescopestate();
  }
  ~Tmountsetup() {
    if (telescopewindow) telescopewindow->Destroy();
    pumpfor(0.05);
    waitforretiredlinks();
    serialinterrupt(false);
    serialclose();
    resetserialconfig();
    resettelescopestate();
    settelescopefactory(nullptr);
  }
  std::vector<std::string> commandsafter(std::size_t n) {
    pumpuntil([&] { return mount->commands().size() >= n; }, 2);
    return mount->commands();
  }
  std::unique_ptr<Tsimmount> mount;
};

}  // namespace windowtest
