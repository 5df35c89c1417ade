// The wiring census: starts the program as its main() does (offscreen, private user folders, the build's data
// folder) and, once the first frame is on the screen, checks that every connection made at run time is made:
// the typed interfaces the window installs below itself (the painter's clients, the clock's window side) are
// installed, so are the interfaces that, left empty, would switch a feature off without a word (the chart
// window of the dialogs, the script host, the platform's message and question handlers, the telescope
// driver chooser, the driver error log's window), and every function slot the program can reach by name is
// filled by the program's own start-up. The slots are found in the program's headers at every build
// (censusgen.py writes censuschecks.cpp); the slots no name reaches (members of objects made at run time) and those
// their definition fills are listed as not checked, and the few known to stay empty after the start-up (censusgen.py's list, each with why)
// are checked to be empty. Ends the program as the desktop does (SIGTERM). Exit status 0 when every check passed.
#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "annotations/scripthost.h"
#include "chart/frame/painter.h"
#include "chart/view/clock.h"
#include "platform/platform.h"
#include "shell/chartservices.h"
#include "shell/commandservices.h"
#include "shell/mainframe.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "telescope/ascomdriver.h"
#include "telescope/chooser.h"
#include "tests/inprocessrun.h"
#include "widgets/chartwindow.h"

void check(bool good, const std::string& what);
void notchecked(const std::string& what, const std::string& why);
void checkempty(bool filled, const std::string& what, const std::string& why);
// The generated checks of every slot.
void censuschecks();

namespace {

int failures = 0;
bool counted = false;

void census() {
  counted = true;

  // The typed interfaces the window installs below itself.
  check(painterclients.telescope != nullptr, "painterclients.telescope");
  check(painterclients.annotations != nullptr, "painterclients.annotations");
  check(simulationclock.window != nullptr, "simulationclock.window");
  // The interfaces whose default does nothing or answers for the user: left empty, a feature is off.
  check(chartwindowinstalled(), "setchartwindow: the chart window the dialogs centre and redraw");
  check(scripthostinstalled(), "setscripthost: the script host (situations, media, questions)");
  check(platform::messagehandlerinstalled(), "platform::setmessagehandler: the message boxes");
  check(platform::questionhandlerinstalled(), "platform::setquestionhandler: the OK/Cancel questions");
  check(chooserhookinstalled(), "setchooserhook: the telescope driver chooser");
  check(ascomerrorlogfactoryinstalled(), "setascomerrorlogfactory: the driver error log's window");
  censuschecks();
  std::raise(SIGTERM);
}

// Once the program runs: the first frame ends the splash window.
void startcensus() {
  afterfirstframe(census, [] {
    check(false, "waited in vain for the first frame");
    std::raise(SIGTERM);
  });
}

}  // namespace

void check(bool good, const std::string& what) {
  std::printf("%s: %s\n", good ? "ok" : "FAILED", what.c_str());
  std::fflush(stdout);
  if (!good) ++failures;
}

void notchecked(const std::string& what, const std::string& why) {
  std::printf("not checked (%s): %s\n", why.c_str(), what.c_str());
  std::fflush(stdout);
}

// A slot known to stay empty after the start-up: once the program fills it, it leaves the census's list.
void checkempty(bool filled, const std::string& what, const std::string& why) {
  if (filled) {
    check(false, what + " is filled: take it off the list of empty slots");
  } else {
    std::printf("empty (%s): %s\n", why.c_str(), what.c_str());
    std::fflush(stdout);
  }
}

Q_COREAPP_STARTUP_FUNCTION(startcensus)

int main(int, char** argv) {
  const std::string root = privateuserfolders("census");
  if (root.empty()) return 2;
  // What the program's main() does.
  installchartservices();
  installcommandservices();
  char* args[] = {argv[0], nullptr};
  const int status = quilmarmain(1, args);
  removecommandservices();
  std::filesystem::remove_all(root);
  check(status == 0, "the program ended normally");
  check(counted, "the census ran");
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
