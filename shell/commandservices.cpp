// The program's commands in the window (see shell/commandservices.h).
#include "shell/commandservices.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "annotations/scriptplayer.h"
#include "chart/frame/commands.h"
#include "chart/frame/painter.h"
#include "chart/startup/loader.h"
#include "chart/view/camera.h"
#include "chart/view/clock.h"
#include "core/base/calendar.h"
#include "core/base/datafiles.h"
#include "core/base/frames.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "platform/platform.h"
#include "settings/quicklocation.h"
#include "settings/windows/padglyphs.h"
#include "settings/windows/quicklocationpad.h"
#include "settings/windows/skywindows.h"
#include "shell/chartwindow.h"
#include "shell/dispatcher.h"
#include "widgets/windowservices.h"
#include "shell/mainframe.h"
#include "shell/pointing.h"
#include "shell/preferences.h"
#include "shell/situation.h"
#include "shell/skyview.h"
#include "shell/startup.h"
#include "shell/toolsservices.h"
#include "shell/undo.h"

namespace {

// The pacing timer of fixed-step animations: one single-shot timer whose expiry only asks for a frame.
QTimer* pacingtimerinstance = nullptr;
QTimer* pacingtimer() {
  static QTimer* timer = pacingtimerinstance = [] {
    auto* t = new QTimer;
    t->setSingleShot(true);
    QObject::connect(t, &QTimer::timeout, [] {
      simulationclock.timerfired();
      invalidateview();
    });
    return t;
  }();
  return timer;
}

// The window's side of the simulation clock: the pacing timer, and the slide-show player going on after an
// interpolation.
class Tclockside : public Tclockwindow {
 public:
  bool starttimer(std::int64_t ms) override {
    pacingtimer()->start(static_cast<int>(std::min<std::int64_t>(ms, 1 << 30)));
    return true;
  }
  void killtimer() override { pacingtimer()->stop(); }
  void interpolationended() override { scripttimedactionended(); }
};
Tclockside clockside;

}  // namespace

void installcommandservices() {
  installdispatcher();
  installtoolsservices();
  installchartwindow();
  // File dialogs open in the folder of the preference "DefaultSaveDir".
  windowservices.savedir = &preferences.defaultsavedir;
  // The simulation clock's pacing timer and slide-show player are the window's.
  simulationclock.window = &clockside;

  // The quick location pad: its moves take snapshots and redraw the chart; the painter refreshes it after every
  // frame (the settings' start-up installs the hooks of its flights, settings/startup.h).
  registerpadglyphs();
  quicklocationstate.undosnapshot = undosnapshot;
}

int loadstartsituation(std::string& note) {
  // The default situation; without one that can be read the chart starts at the first view (chart/view/camera.h).
  const std::string path = defaultsituationfile();
  int status = 0;
  if (path.empty() || loadsituationfile(path) != 0) {
    setfirstview();
    note = "default.sit: file mancante o illeggibile";
    status = 1;
  }
  // The computer's time, then the situation of the last exit, when the preferences ask for them.
  if (preferences.startupsystemtime) {
    getutcnow(currentutc);
    utctott(currenttt, currentutc);
    currentjd = datetojd(currenttt);
  }
  if (preferences.alternatestartup) loadsituationfile(quicksituationfile(-1));
  return status;
}

void removecommandservices() {
  simulationclock.window = nullptr;
  closequicklocation();
  if (pacingtimerinstance) pacingtimerinstance->stop();
  removeundofolder();
}
