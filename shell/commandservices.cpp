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
#include "settings/windows/windowhooks.h"
#include "shell/dispatcher.h"
#include "shell/filechooser.h"
#include "shell/mainframe.h"
#include "shell/pointing.h"
#include "shell/preferences.h"
#include "shell/prompter.h"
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
  dispatcherhooks.asktext = [](const std::string& title, const std::string& prompt, std::string& text) {
    bool ok = false;
    const QString answer = QInputDialog::getText(
        skyview, QString::fromStdString(platform::cp1252toutf8(title)),
        QString::fromStdString(platform::cp1252toutf8(prompt)), QLineEdit::Normal, QString(), &ok);
    if (!ok) return false;
    text = platform::utf8tocp1252(answer.left(511).toStdString());
    return true;
  };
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
  // The settings windows ask through the prompter; the name of a new site through the text dialog.
  settingswindowhooks.askyes = [](const std::string& text, const std::string& caption) {
    return ask(text, caption, Tbuttons::yesno) == Tanswer::yes;
  };
  settingswindowhooks.notice = [](const std::string& text, const std::string& caption) {
    ask(text, caption, Tbuttons::ok);
  };
  settingswindowhooks.asktext = [](const std::string& title, const std::string& prompt, std::string& text) {
    return dispatcherhooks.asktext && dispatcherhooks.asktext(title, prompt, text);
  };
  settingswindowhooks.choosefile = [](bool save, const std::string& title, const std::string& filters,
                                     const std::string& extension, std::string& path) {
    return choosesavefolderfile(skyview, save, title, filters, extension, path);
  };
  // The whole-sky overview and the legend: a click turns the chart; after every frame they follow it.
  skywindowhooks.centreonj2000 = [](double ra, double dec) {
    undosnapshot();
    centreonangles(ra, dec, j2000matrix);
    view_dirty = 1;
    invalidateview();
  };
  skywindowhooks.overviewclosed = [] {
    if (mainframe) mainframe->wholeskyclosed();
  };
  quicklocationstate.undosnapshot = undosnapshot;
  setquicklocationchanged([] {
    view_dirty = 1;
    invalidateview();
  });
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
