// The longest stall of the window's event loop while the mount connected to the control panel has fallen
// silent: a 1 ms timer measures the largest gap between its ticks while the panel polls every 500 ms, the
// user presses the direction keys and asks for a GoTo, and every reply of the mount waits out its 5 s limit.
// The drivers' own time limits (5 s per reply, 10 s per position read) are not scaled. Goal: at most 100 ms.
//
//   1. silent_mount_poll        the poll alone
//   2. silent_mount_commands    the poll, arrow keys and a GoTo to the chart's centre
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

#include "telescope/control.h"
#include "telescope/link.h"
#include "telescope/serial.h"
#include "telescope/windows/host.h"
#include "telescope/windows/panel.h"
#include "telescope/windows/typedialog.h"
#include "tests/telescope/simmount.h"

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "telescopewindows_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

// Clicks a control of the next modal dialog of class T.
template <class T>
void whenmodal(int id) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, id] {
    if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()); d && d->isVisible()) {
      timer->stop();
      timer->deleteLater();
      d->click(id);
    }
  });
  timer->start();
}

// Runs the event loop for `seconds`, doing `act` once after `at` seconds; the largest gap between two ticks of
// a 1 ms timer, milliseconds.
double longeststall(double seconds, double at, const std::function<void()>& act) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0, worst = 0;
  bool acted = false;
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    worst = std::max(worst, now - last);
    last = now;
    if (!acted && now > at * 1000) {
      acted = true;
      if (act) act();
    }
  });
  tick.start();
  while (clock.elapsed() < seconds * 1000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  return static_cast<double>(worst);
}

void silentmount(benchmark::State& state, bool commands) {
  app();
  telescopeoptions.settimeonconnect = 0;
  Tsimmount mount(Tprotocol::lx200);
  serialconfig.portpaths[9] = mount.path();
  serialconfig.devicefolder = "/nonexistent-serial-devices/";
  serialconfig.timescale = 1.0;
  *telescopepreferences.defaultcom = 9;
  whenmodal<TTelescopeTypeDialog>(601);
  whenmodal<TSelectComDialog>(1);
  opentelescopecontrol(nullptr);
  QElapsedTimer wait;
  wait.start();
  while ((!telescopewindow || !telescopewindow->connected()) && wait.elapsed() < 20000)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  if (!telescopewindow || !telescopewindow->connected()) {
    state.SkipWithError("the panel did not connect");
    return;
  }
  double worst = 0;
  for (auto _ : state) {
    // From now on the mount says nothing: every exchange waits out its limit.
    mount.queuefaults(std::vector<Tmountfault>(10000, Tmountfault::timeout));
    worst = longeststall(12.0, 1.0, [commands] {
      if (!commands || !telescopewindow) return;
      TLX200Window* p = telescopewindow;
      for (int i = 0; i < 10; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), i > 0);
        QApplication::sendEvent(p, &down);
      }
      QKeyEvent up(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
      QApplication::sendEvent(p, &up);
      p->click(panel_gotocentre);
      p->click(panel_stop);
    });
  }
  state.counters["longest_stall_ms"] = worst;
  std::printf("longest stall of the event loop with a silent mount%s: %.0f ms\n",
              commands ? " (keys, GoTo, STOP)" : "", worst);
  // The panel closes without waiting for the mount; the program's exit waits for the port to close.
  QElapsedTimer closing;
  closing.start();
  if (telescopewindow) telescopewindow->Destroy();
  const double closems = static_cast<double>(closing.elapsed());
  waitforretiredlinks();
  state.counters["close_ms"] = closems;
  state.counters["port_closed_ms"] = static_cast<double>(closing.elapsed());
  QApplication::processEvents();
  serialinterrupt(false);
  resetserialconfig();
  resettelescopestate();
}

void silent_mount_poll(benchmark::State& state) { silentmount(state, false); }
void silent_mount_commands(benchmark::State& state) { silentmount(state, true); }

BENCHMARK(silent_mount_poll)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(silent_mount_commands)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
