// The program's commands in the window (see shell/commandservices.h).
#include "shell/commandservices.h"

#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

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

}  // namespace

void installcommandservices() {
  installdispatcher();
  installtoolsservices();
  installchartwindow();
  // File dialogs open in the folder of the preference "DefaultSaveDir".
  windowservices.savedir = &preferences.defaultsavedir;
  // The simulation clock runs on a monotonic 64-bit millisecond count.
  static QElapsedTimer elapsed;
  elapsed.start();
  simulationclock.hooks.ticks = [] { return static_cast<std::int64_t>(elapsed.elapsed()); };
  simulationclock.hooks.starttimer = [](std::int64_t ms) {
    pacingtimer()->start(static_cast<int>(std::min<std::int64_t>(ms, 1 << 30)));
    return true;
  };
  simulationclock.hooks.killtimer = [] { pacingtimer()->stop(); };

  // The quick location pad: its moves take snapshots and redraw the chart; the painter refreshes it after every
  // frame; a flight's frames keep the observer outside the object it heads for.
  registerpadglyphs();
  quicklocationstate.undosnapshot = undosnapshot;
  installquicklocation();

  // The start-up loader's situations: the default one, then the exit situation when the preference asks.
  // Without a default situation that can be read the chart starts at the first view (chart/view/camera.h).
  loaderhooks.defaultsituation = [](std::string& note) {
    const std::string path = defaultsituationfile();
    if (path.empty() || loadsituationfile(path) != 0) {
      setfirstview();
      note = "default.sit: file mancante o illeggibile";
      return 1;
    }
    return 0;
  };
  loaderhooks.startuptime = [](std::string&) {
    if (preferences.startupsystemtime) {
      getutcnow(currentutc);
      utctott(currenttt, currentutc);
      currentjd = datetojd(currenttt);
    }
    return 0;
  };
  loaderhooks.exitsituation = [](std::string&) {
    if (preferences.alternatestartup) loadsituationfile(quicksituationfile(-1));
    return 0;
  };
}

void removecommandservices() {
  closequicklocation();
  if (pacingtimerinstance) pacingtimerinstance->stop();
  removeundofolder();
}
