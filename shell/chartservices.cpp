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

#include <locale.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include <cstdio>

namespace {

// Set on the thread that loads the chart data beside the window's start.
thread_local bool onloadthread = false;
// Set by the window's thread while a Tchartload's thread runs.
bool loadingthread = false;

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
  // Between the steps of the sky store's load the splash window keeps painting itself (when the window's thread
  // loads them).
  sectorstorehooks.pumpmessages = [] {
    if (loadpumping && !onloadthread) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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

namespace {

// The end of a load on the window's thread: the sky data on a disc that is not there are asked for and loaded
// again, until the user gives up; a fatal failure's message.
int endchartload(Tloadresult r) {
  Tloaderclient& client = startupclient();
  while (r.medianeeded && askforcd()) r = loadskydata(client);
  if (r.exitcode != 0 && !r.message.empty()) showmessage(r.message.c_str());
  return r.exitcode;
}

}  // namespace

int loadchartdata() { return endchartload(loadskydata(startupclient())); }

// ---- The load beside the window's start ------------------------------------------------------------------------

struct Tchartload::Tshared {
  enum class Tkind { step, note, configured, done };
  struct Tentry {
    Tkind kind = Tkind::step;
    std::string text;
    Tsystemtime time{};
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Tentry> entries;
  bool ended = false;  // the window's thread has seen the end
  // The situation step, run by the window's thread whenever it looks after the thread has asked (apart from the
  // steps, which keep their order); cancelled: the window's thread has gone without answering.
  bool situationasked = false;
  bool situationanswered = false;
  bool cancelled = false;
  int situationstatus = 0;
  std::string situationnote;
  int viewwidth = 0, viewheight = 0;  // expectview's
  // What the thread leaves: the load's result and notices; then, while the window shows itself, the notices of
  // what it makes for the first frame (read once the thread has been joined).
  Tloadresult result;
  std::exception_ptr error;
  std::vector<platform::Tnotice> notices;
  std::vector<platform::Tnotice> preparednotices;
  std::thread thread;

  void send(Tkind kind, std::string text = {}) {
    Tentry entry{kind, std::move(text), platform::systemutcnow()};
    {
      const std::lock_guard lock(mutex);
      entries.push_back(std::move(entry));
    }
    changed.notify_all();
  }
};

namespace {

// The loading thread's side of the start: steps and notes are sent to the window's thread, the configuration is
// read here, the situations are asked of the window's thread.
class Tthreadclient final : public Tloaderclient {
 public:
  explicit Tthreadclient(Tchartload::Tshared& shared) : shared_(shared) {}
  void step(const std::string& text) override { shared_.send(Tchartload::Tshared::Tkind::step, text); }
  void note(const std::string& text) override { shared_.send(Tchartload::Tshared::Tkind::note, text); }
  int configuration(std::string& note) override {
    const Tsettingsstartupreport report = loadsettingsatstartup(true);
    note = report.log;
    shared_.send(Tchartload::Tshared::Tkind::configured);
    return report.log.empty() ? 0 : 1;
  }
  int situation(std::string& note) override {
    std::unique_lock lock(shared_.mutex);
    shared_.situationasked = true;
    shared_.changed.notify_all();
    shared_.changed.wait(lock, [this] { return shared_.situationanswered || shared_.cancelled; });
    note = shared_.situationnote;
    return shared_.situationanswered ? shared_.situationstatus : 1;
  }

 private:
  Tchartload::Tshared& shared_;
};

}  // namespace

Tchartload::Tchartload() : shared_(std::make_unique<Tshared>()) {}

Tchartload::~Tchartload() {
  if (!shared_->thread.joinable()) return;
  // Left without finish (the start ended early): the load is waited for, the situations left alone.
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->cancelled = true;
  }
  shared_->changed.notify_all();
  shared_->thread.join();
  loadingthread = false;
}

void Tchartload::start() {
  if (shared_->thread.joinable()) return;
  loadingthread = true;
  Tshared& shared = *shared_;
  shared.thread = std::thread([&shared] {
    onloadthread = true;
    // Numbers in the data files are read with the C library's own locale whatever Qt makes the process's.
    locale_t numbers = newlocale(LC_ALL_MASK, "C", nullptr);
    if (numbers) uselocale(numbers);
    platform::Tnoticehold hold;
    try {
      Tthreadclient client(shared);
      shared.result = loadskydata(client);
    } catch (...) {
      shared.error = std::current_exception();
    }
    shared.notices = hold.take();
    const bool loaded = !shared.error && shared.result.exitcode == 0;
    shared.send(Tshared::Tkind::done);
    // The window's thread now shows its window; this one makes what the first frame would otherwise make first,
    // and the window's event loop waits for it (settle).
    if (loaded) {
      int width = 0, height = 0;
      {
        const std::lock_guard lock(shared.mutex);
        width = shared.viewwidth;
        height = shared.viewheight;
      }
      prepareforfirstframe(width, height);
    }
    shared.preparednotices = hold.take();
    if (numbers) {
      uselocale(LC_GLOBAL_LOCALE);
      freelocale(numbers);
    }
  });
}

void Tchartload::expectview(int width, int height) {
  const std::lock_guard lock(shared_->mutex);
  shared_->viewwidth = width;
  shared_->viewheight = height;
}

void Tchartload::report(bool configured) {
  Tshared& shared = *shared_;
  while (!shared.ended) {
    // What has come (up to the configuration's end when that is awaited).
    std::vector<Tshared::Tentry> batch;
    {
      std::unique_lock lock(shared.mutex);
      // A few milliseconds at a time: the splash window's own events are let through in between.
      if (!shared.changed.wait_for(lock, std::chrono::milliseconds(4), [&shared] {
            return !shared.entries.empty() || (shared.situationasked && !shared.situationanswered);
          })) {
        lock.unlock();
        if (loadpumping) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        continue;
      }
      if (shared.situationasked && !shared.situationanswered) {
        lock.unlock();
        answersituation();
        continue;
      }
      while (!shared.entries.empty()) {
        batch.push_back(std::move(shared.entries.front()));
        shared.entries.pop_front();
        if (configured && batch.back().kind == Tshared::Tkind::configured) break;
      }
    }
    // Steps the thread has already gone past are logged; the splash window shows the last of them.
    std::size_t shown = batch.size();
    for (std::size_t k = 0; k < batch.size(); ++k)
      if (batch[k].kind == Tshared::Tkind::step) shown = k;
    for (std::size_t k = 0; k < batch.size(); ++k) {
      Tshared::Tentry& entry = batch[k];
      switch (entry.kind) {
        case Tshared::Tkind::step:
          if (!startupwindow) break;
          if (k == shown)
            startupwindow->Step(entry.text, &entry.time);
          else
            startupwindow->Passedstep(entry.text, entry.time);
          break;
        case Tshared::Tkind::note:
          if (startupwindow) startupwindow->logline(entry.text, &entry.time);
          break;
        case Tshared::Tkind::configured:
          if (configured) return;
          break;
        case Tshared::Tkind::done:
          shared.ended = true;
          break;
      }
    }
  }
}

void Tchartload::waitconfigured() {
  if (shared_->thread.joinable()) report(true);
}

bool Tchartload::answersituation() {
  Tshared& shared = *shared_;
  if (!shared.thread.joinable()) return false;
  {
    const std::lock_guard lock(shared.mutex);
    if (!shared.situationasked || shared.situationanswered) return false;
  }
  std::string note;
  const int status = loadstartsituation(note);
  {
    const std::lock_guard lock(shared.mutex);
    shared.situationstatus = status;
    shared.situationnote = std::move(note);
    shared.situationanswered = true;
  }
  shared.changed.notify_all();
  return true;
}

int Tchartload::finish() {
  Tshared& shared = *shared_;
  if (!shared.thread.joinable()) return 0;
  report(false);
  loadingthread = false;
  // A load that did not end well is over at once (the window may load again on this thread); one that did
  // makes the first frame's work meanwhile (settle).
  if (shared.error || shared.result.exitcode != 0 || shared.result.medianeeded) settle();
  if (shared.error) std::rethrow_exception(shared.error);
  for (platform::Tnotice& notice : shared.notices) platform::postnotice(notice.status, notice.text, notice.caption);
  return endchartload(shared.result);
}

void Tchartload::settle() {
  Tshared& shared = *shared_;
  if (!shared.thread.joinable()) return;
  shared.thread.join();
  for (platform::Tnotice& notice : shared.preparednotices)
    platform::postnotice(notice.status, notice.text, notice.caption);
  shared.preparednotices.clear();
}

bool chartloading() { return loadingthread; }
