// The slide-show script in the window (see shell/scriptcommands.h).
#include "shell/scriptcommands.h"

#include <QMainWindow>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "annotations/annotationlayers.h"
#include "annotations/callouts.h"
#include "annotations/script.h"
#include "annotations/scripthost.h"
#include "annotations/scriptpackage.h"
#include "annotations/scriptplayer.h"
#include "annotations/windows/scriptdialogs.h"
#include "annotations/windows/scripteditor.h"
#include "annotations/windows/scriptwindows.h"
#include "chart/frame/painter.h"
#include "settings/windows/colourbutton.h"
#include "chart/view/clock.h"
#include "core/base/uistrings.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "shell/decorations.h"
#include "shell/dispatcher.h"
#include "widgets/windowservices.h"
#include "shell/mainframe.h"
#include "shell/media.h"
#include "shell/situation.h"
#include "shell/skyview.h"
#include "widgets/helpdialog.h"
#include "widgets/toolbar.h"

namespace {

// The player goes on from inside a chart frame when a timed action ends (the clock's hook): what it does to
// the windows (repaints, child windows made or deleted, the frame's geometry) then waits until the frame is
// over, in the order asked.
void outsideframe(std::function<void()> work) {
  if (platform::frameinprogress())
    QTimer::singleShot(0, std::move(work));
  else
    work();
}

// The problems of the slides met since the script last started or was read, each told once: a script whose
// slides are damaged is one damaged script, not one box after another.
std::set<Tsituationerror>& slideproblems() {
  static std::set<Tsituationerror> told;
  return told;
}

// The player's side of the window.
class Tshellscripthost : public Tscripthost {
 public:
  std::int64_t ticks() override {
    // While a film is rendered the chart clock runs on the film's own time.
    if (avirecording) return static_cast<std::int64_t>(std::llround(simulationclock.state.aviclock));
    return platform::monotonicms();
  }
  int loadsituation(const std::string& path) override {
    Tsituation situation;
    Tsituationerror error = Tsituationerror::none;
    const int status = readsituationfile(path, situation, error);
    if (status == 0) {
      applysituation(situation);
      return 0;
    }
    if (status == -2 && slideproblems().insert(error).second) notice(situationrefusal(error, path));
    return -1;
  }
  int savesituation(const std::string& path) override {
    // A slide file carries its horizon panorama inside.
    const int quicksave = situation_quicksave;
    situation_quicksave = 0;
    const int status = ::savesituation(path);
    situation_quicksave = quicksave;
    return status;
  }
  bool filmrecording() override { return avirecording; }
  void playsound(const std::string& path, int scriptms) override {
    if (avirecording) return;
    outsideframe([=] { medialayer().playmp3(path, scriptms); });
  }
  void showclip(const std::string& path, int x, int y, int referencewidth, int scriptms) override {
    outsideframe([=] { showaviform(mainframe, skyview, path, x, y, backbuffer.width, referencewidth, scriptms); });
  }
  void setcliptime(int scriptms) override {
    outsideframe([scriptms] { medialayer().setavitime(scriptms); });
  }
  void closemedia() override { outsideframe([] { closeaviforms(); }); }
  void refreshtoolbar() override { outsideframe([] { refreshtoolbarfaces(); }); }
  void leavefullscreen() override { outsideframe([] { setfullscreen(0); }); }
  void invalidate() override {
    view_dirty = 1;
    invalidateview();
  }
  bool askyes(const std::string& text, const std::string& caption) override {
    return ask(text, caption, Tbuttons::yesno) == Tanswer::yes;
  }
  void notice(const std::string& text) override { shownotice(text); }
  // The slide editor's clip windows, caption and end of the script.
  int showclipform(const std::string& path) override {
    return showaviform(mainframe, skyview, path, 0, 0, backbuffer.width, scriptstate.referencewidth, scriptclockms());
  }
  bool clipformplace(int id, std::string& path, int& x, int& y) override {
    path = medialayer().aviformname(id);
    x = medialayer().aviformx(id);
    y = medialayer().aviformy(id);
    return !path.empty();
  }
  void placeclipform(int id) override {
    aviplacement.reset();
    if (id <= 0) return;
    aviplacement.formid = id;
  }
  void updatecaption() override { ::updatecaption(); }
  void endscript() override { ::endscript(); }
};

Tshellscripthost& shellhost() {
  static Tshellscripthost host;
  return host;
}

// The file dialogs of the script packages: "File script|*.vscr;*.scr|", extension "vscr".
Tfilerequest scriptrequest(bool save) {
  Tfilerequest request;
  request.save = save;
  request.title = uistring(save ? ui::savescript : ui::loadscript);
  request.filters = uistring(ui::scriptfilter);
  request.defaultextension = "vscr";
  request.folder = windowservices.savefolder();
  if (save && !scriptstate.untitled) request.file = scriptstate.path;
  return request;
}

// The question before the script in memory is replaced: false when the command is to end.
bool savebeforereplacing(QWidget* owner) {
  if (scriptactioncount() == 0 || !scriptstate.modified) return true;
  const Tanswer answer =
      ask(uistring(ui::savescriptquestion), uistring(ui::savescriptquestioncaption), Tbuttons::yesnocancel);
  if (answer == Tanswer::cancel) return false;
  if (answer == Tanswer::yes) return savescriptcommand(owner) == 0;
  return true;
}

// Reads a package under the wait cursor; false after the notice when it was refused (the script in memory,
// with its modified flag, stays as it was).
bool readpackage(const std::string& path) {
  slideproblems().clear();
  Tstatus status;
  {
    TWaitCursor wait;
    status = readscriptpackage(path);
  }
  if (status.code == scriptpackage_toolarge) {
    // Beyond what any script holds: said as such, with the package's name.
    char text[1024];
    std::snprintf(text, sizeof text, uistring(ui::filenotregularnotice), platform::utf8tocp1252(path).substr(0, 300).c_str());
    shownotice(text);
  } else if (!status.ok()) {
    shownotice(uistring(ui::readerror));
  }
  return status.ok();
}

}  // namespace

std::string scriptcaption() {
  if (scriptactioncount() == 0) return uistring(ui::productname);
  const bool running = scriptstate.running;
  if (scriptstate.untitled)
    return uistring(running ? ui::captionscriptuntitledrunning : ui::captionscriptuntitled);
  char text[1024];
  std::snprintf(text, sizeof text, uistring(running ? ui::captionscriptrunning : ui::captionscript),
                platform::utf8tocp1252(scriptstate.path).c_str());
  return text;
}

void updatecaption() {
  if (mainframe) mainframe->setWindowTitle(QString::fromStdString(platform::cp1252toutf8(scriptcaption())));
}

void runscript() {
  slideproblems().clear();
  startscript();
  updatecaption();
}

namespace {

// Starts the script and plays it at once: the first slide is read once, by the play.
int runandplayscript() {
  slideproblems().clear();
  startscript(false);
  updatecaption();
  return playscript();
}

}  // namespace

void endscript() {
  stopscript();
  // The texts and marks of the last slide go with the script: the chart is drawn again without them.
  invalidateview();
  updatecaption();
  if (scriptbarshown() && mainframe) {
    // Presentation mode: the program ends without the exit question.
    ask_on_exit = 0;
    mainframe->close();
  }
}

int savescriptcommand(QWidget* owner) {
  Tfilechoice choice;
  if (!windowservices.choosefile(owner, scriptrequest(true), choice)) return -1;
  windowservices.setsavedir(choice.path);
  const Tstatus status = writescriptpackage(choice.path);
  if (status.ok()) {
    scriptstate.modified = false;
  } else if (status.code != scriptpackage_refused) {
    // The writer leaves an earlier file as it was; a new file that came out partly is not left behind.
    shownotice(uistring(ui::cannotsavescript));
  }
  updatecaption();
  return status.ok() ? 0 : 1;
}

void openscriptcommand(QWidget* owner) {
  if (!savebeforereplacing(owner)) return;
  Tfilechoice choice;
  if (!windowservices.choosefile(owner, scriptrequest(false), choice)) return;
  windowservices.setsavedir(choice.path);
  if (scriptstate.running) stopscript();
  if (readpackage(choice.path)) scriptstate.modified = false;
  updatecaption();
}

void newscriptcommand(QWidget* owner) {
  if (!savebeforereplacing(owner)) return;
  if (scriptstate.running) endscript();
  newscript();
  scriptstate.modified = false;
  openscripteditor(owner);
  updatecaption();
}

void editscript(QWidget* owner) {
  if (scriptstate.running) endscript();
  deletescripteditor();
  if (scriptactioncount() > 0) {
    const int width = scriptreferencewidth(scriptactions.front());
    if (width > 0 && std::abs(width - backbuffer.width) > 5)
      ask(uistring(ui::otherresolution), uistring(ui::scriptattention), Tbuttons::ok);
  }
  openscripteditor(owner);
}

bool scripteditoropen() { return diapopup && diapopup->isVisible(); }

void runscriptcommand() {
  if (!scriptstate.running)
    runscript();
  else
    endscript();
}

void scriptbuttoncommand() {
  if (!scriptstate.running) {
    if (runandplayscript() != 0) endscript();
  } else if (scriptstate.waitingforkey) {
    if (playscript() != 0) endscript();
  } else {
    endscript();
  }
}

void runfromslide(bool play) {
  TSelectDia chooser(skyview);
  if (chooser.Execute() != idok) return;
  const int n = chooser.result();
  if (n < 1 || n > slidecount()) {
    ask(uistring(ui::noslide), uistring(ui::scripterror), Tbuttons::ok);
    return;
  }
  if (!scriptstate.running) {
    slideproblems().clear();
    startscript(false);
    updatecaption();
  }
  // A slide played at once is rebuilt by the play alone.
  const bool suppress = scriptstate.suppressreplay;
  if (play) scriptstate.suppressreplay = true;
  gotoslide(n);
  scriptstate.suppressreplay = suppress;
  if (!play) return;
  if (playscript() != 0) endscript();
  refreshtoolbarfaces();
}

void scriptpageup() {
  if (!scriptstate.running) return;
  restartslide();
  if (scriptstate.currentslide < 0) nextslide();
  refreshtoolbarfaces();
}

void scriptpagedown() {
  if (!scriptstate.running) return;
  if (playscript() != 0)
    endscript();
  else
    syncavitime();
  refreshtoolbarfaces();
}

void scriptescape() {
  if (!scriptstate.running) return;
  endscript();
  refreshtoolbarfaces();
}

void executescriptfile(const std::string& path) {
  // A script handed over while another runs replaces it (stopped, not ended: presentation mode goes on).
  if (scriptstate.running) stopscript();
  if (!readpackage(path)) return;
  updatecaption();
  scriptstate.modified = false;
  if (runandplayscript() != 0) endscript();
  refreshtoolbarfaces();
}

void installscriptcommands() {
  setscripthost(&shellhost());
  // The per-user working folder of the script in memory.
  scriptstate.folder = platform::userdatafolder() + "SCRIPT/";
  platform::makefolders(scriptstate.folder);
  installmediabackend();
  installannotationlayers();


}

void removescriptcommands() {
  deletescripteditor();
  aviplacement.reset();
  closescriptinterface();
  removeannotationlayers();
  closeaviforms();
  setscripthost(nullptr);
  setmedialayer(nullptr);
}
