// The chart's services for the window.
#include "shell/chartservices.h"

#include "annotations/annotationlayers.h"
#include "chart/frame/painter.h"
#include "chart/layers/backgroundimages.h"
#include "chart/layers/deepsky.h"
#include "chart/layers/grids.h"
#include "chart/layers/outlines.h"
#include "chart/layers/solarsystem.h"
#include "chart/layers/solidbodies.h"
#include "chart/layers/stars.h"
#include "chart/layers/usnoview.h"
#include "chart/startup/install.h"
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
#include "shell/discprompt.h"
#include "widgets/windowservices.h"
#include "shell/preferences.h"
#include "shell/skyview.h"
#include "shell/splash.h"
#include "widgets/progress.h"
#include "shell/toolsservices.h"
#include "sky/sectors.h"
#include "sky/usno.h"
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

}  // namespace

void afterchartframe() {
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
  // The annotation layers: object tracks, text labels and slide callouts.
  installannotationlayers();
  // The loader's steps and notes go to the splash window and its start-up log.
  loaderhooks.step = [](const std::string& text) {
    if (startupwindow) startupwindow->Step(text);
  };
  loaderhooks.note = [](const std::string& text) {
    if (startupwindow) startupwindow->logline(text);
  };
  // The settings' share: the configuration file (the registry has been read before), the time zone and the
  // sites with the default site. The colour set is the loader's own later step.
  loaderhooks.configuration = [](std::string& note) {
    Tsettingsstartup hooks;
    hooks.registryread = true;
    const Tsettingsstartupreport report = loadsettingsatstartup(hooks);
    note = report.log;
    return report.log.empty() ? 0 : 1;
  };
  loaderhooks.sites = [](std::string&) { return 0; };  // read with the configuration
  // The chart's own tables: the grid nodes and the star colours.
  loaderhooks.altazgrid = [](std::string&) { return initaltazgrid(); };
  loaderhooks.spectralcolours = [](std::string&) { return buildspectraltable(); };
  // The 3-D bodies, the Milky Way, the zodiacal light and the panorama.
  installbodylayers();

  installsolarsystemlayers();
  // Deep sky: the layer, its outlines and the registered pictures, with the editors' questions and files.
  installdeepskylayers();
  outlineeditorhooks.invalidate = [] { invalidateview(); };
  backgroundhooks.invalidate = [] { invalidateview(); };
  backgroundhooks.message = [](const std::string& text) { platform::message(text, ""); };
  backgroundhooks.choosefile = [](const std::string& title, const std::string& filters) {
    Tfilerequest request;
    request.save = false;
    request.title = title;
    request.filters = filters;
    request.defaultextension = "tga";
    request.folder = windowservices.savefolder();
    Tfilechoice choice;
    return windowservices.choosefile(nullptr, request, choice) ? choice.path : std::string();
  };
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
  Tloadresult r = loadskydata();
  // The sky data on a disc that is not there: the window asks for it and loads again, until the user gives up.
  while (r.medianeeded && askforcd()) r = loadskydata();
  if (r.exitcode != 0 && !r.message.empty()) showmessage(r.message.c_str());
  return r.exitcode;
}
