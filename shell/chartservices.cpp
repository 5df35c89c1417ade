// The chart's services for the window.
#include "shell/chartservices.h"

#include "annotations/annotationlayers.h"
#include "annotations/windows/annotationwindows.h"
#include "chart/editors/backgroundeditor.h"
#include "chart/frame/painter.h"
#include "chart/layers/backgroundimages.h"
#include "chart/layers/deepsky.h"
#include "chart/layers/grids.h"
#include "chart/layers/outlines.h"
#include "chart/layers/solarsystem.h"
#include "chart/layers/solidbodies.h"
#include "chart/layers/stars.h"
#include "chart/layers/usnoview.h"
#include "chart/startup/loader.h"
#include "chart/view/camera.h"
#include "chart/view/display.h"
#include "core/base/datafiles.h"
#include "core/base/uistrings.h"
#include "platform/platform.h"
#include "settings/startup.h"
#include "settings/windows/limitdialog.h"
#include "settings/windows/settingswindows.h"
#include "settings/windows/skywindows.h"
#include "shell/commandservices.h"
#include "shell/discprompt.h"
#include "widgets/windowservices.h"
#include "shell/preferences.h"
#include "shell/skyview.h"
#include "shell/splash.h"
#include "widgets/progress.h"
#include "shell/toolsservices.h"
#include "sky/sectors.h"
#include "sky/usno.h"
#include "telescope/windows/errorwindow.h"
#include "telescope/windows/panel.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>
#include <memory>

#include <cstdio>

namespace {

// The too-many-stars question, asked from the event loop after the frame that raised it; Yes brings the
// default limit back and draws again.
void askstarlimitafterframe() {
  char text[1024];
  std::snprintf(text, sizeof text, uistring(ui::toomanystars), preferences.maxstars);
  if (ask(text, uistring(ui::toomanystarscaption), Tbuttons::yesno) != Tanswer::yes) return;
  star_mag_offset = 0;
  starprompt_armed = 1;
  refreshlimitdialogs();  // the star settings, when open, show the default limit as the chart does
  invalidateview();
}

// The USNO-A field the last frame wanted (chart/layers/usnoview.h), read from the event loop after it: the
// progress window "Caricamento USNO" opens once the load has a chunk of records to report and closes with
// it; "Annulla" stops the load (the option goes off). A zone on a disc that is not there is asked for, and
// OK switches the option on again so that the next frame wants the field again.
void loadusnoafterframe() {
  if (!usnofield.loadwanted) return;
  usnofield.loadwanted = false;
  if (!use_usno_stars) return;
  Tradec corners[4];
  std::copy(std::begin(usnofield.wanted), std::end(usnofield.wanted), corners);
  std::unique_ptr<TProgressWithAbort> progress;
  const int result = loadusnofield(corners, [&progress](int percent) {
    if (!progress)
      progress = std::make_unique<TProgressWithAbort>(
          skyview ? skyview->window() : nullptr, 4050, QString::fromStdString(platform::cp1252toutf8(uistring(ui::usnoloadcaption))),
          QString::fromStdString(platform::cp1252toutf8(uistring(ui::usnoloadtext))));
    return !progress->SetPercent(static_cast<float>(percent) / 100.0f);
  });
  progress.reset();
  if (result == usno_discneeded) {
    char text[1200];
    std::snprintf(text, sizeof text, uistring(ui::usnodiscquestion), usnofield.neededdisc,
                  platform::shownfilename(usnofield.neededpath).c_str());
    if (ask(text, uistring(ui::usnodisccaption), Tbuttons::okcancel) == Tanswer::ok) {
      addnewcdfolders();
      use_usno_stars = 1;
    }
  }
  invalidateview();
}

// The window's side of the chart's start-up: the loader's steps and notes go to the splash window and its
// start-up log; the settings' share is the configuration file (the preferences have been read before), the time
// zone and the sites with the default site; the situations are the commands' (shell/commandservices.h).
class Tstartclient : public Tloaderclient {
 public:
  void step(const std::string& text) override {
    if (startupwindow) startupwindow->Step(text);
  }
  void note(const std::string& text) override {
    if (startupwindow) startupwindow->logline(text);
  }
  int configuration(std::string& note) override {
    const Tsettingsstartupreport report = loadsettingsatstartup(true);
    note = report.log;
    return report.log.empty() ? 0 : 1;
  }
  int situation(std::string& note) override { return loadstartsituation(note); }
};

}  // namespace

Tloaderclient& startupclient() {
  static Tstartclient client;
  return client;
}

void insertbackgroundpicture() {
  std::string path;
  if (!backgroundsetfull()) {
    Tfilerequest request;
    request.save = false;
    request.title = "Inserisci nuova immagine";
    request.filters = "File TGA|*.tga|";
    request.defaultextension = "tga";
    request.folder = windowservices.savefolder();
    Tfilechoice choice;
    if (windowservices.choosefile(nullptr, request, choice)) path = choice.path;
  }
  backgroundinsertpicture(path);
}

void afterchartframe() {
  // A label or a frame whose placement the frame's key, click or situation ended has no popup any more.
  closeendedplacementpopups();
  // The windows that follow the chart, after every frame not drawn during a drag.
  if (!painterstate.view_dragging) {
    refreshquicklocation();
    refreshskywindows();
  }
  refreshtoolwindowsafterframe();
  // Never a question inside the paint: the frame went on as if the answer were No, and the question comes
  // after it.
  if (painterstate.starprompt_pending) {
    painterstate.starprompt_pending = 0;
    afterframe(askstarlimitafterframe);
  }
  // The faint stars of a view the loaded field does not cover: read once the frame is on the screen.
  static bool usnoqueued = false;
  if (usnofield.loadwanted && !usnoqueued) {
    usnoqueued = true;
    afterframe([] {
      usnoqueued = false;
      loadusnoafterframe();
    });
  }
}

void installchartservices() {
  // The frame's telescope marker follows the driver the telescope windows connect.
  painterclients.telescope = &telescopemarker();
  // A driver's errors go to their window and the driver chooser lists the registered drivers from the start,
  // whoever connects the driver.
  installascomwindows();
  // The annotation layers: object tracks, text labels and slide callouts.
  installannotationlayers();
  // Between the steps of the sky store's load the splash window keeps painting itself.
  sectorstorehooks.pumpmessages = [] {
    if (loadpumping) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
}

void paintchartframe() {
  painterstate.view_dragging = skyviewstate.drag.dragging ? 1 : 0;  // the painter keeps the limits while dragged
  maxstars = preferences.maxstars;  // the stars layer asks above this many stars
  if (use_usno_stars) {  // the stars layer's USNO-A row reads the folder and catalogue version of the preferences
    usnofield.folder = preferences.usnofolder;
    selectusnodiscs(preferences.usnoversion);
  }
  paintsky();
  afterchartframe();
}

int loadchartdata() {
  Tloaderclient& client = startupclient();
  Tloadresult r = loadskydata(client);
  // The sky data on a disc that is not there: the window asks for it and loads again, until the user gives up.
  while (r.medianeeded && askforcd()) r = loadskydata(client);
  if (r.exitcode != 0 && !r.message.empty()) showmessage(r.message.c_str());
  return r.exitcode;
}
