// Shared pieces of the settings window tests (see windowstestsupport.h).
#include "windowstestsupport.h"

#include <QPixmap>

#include "chart/frame/commands.h"
#include "chart/view/display.h"
#include "core/base/calendar.h"
#include "core/base/frames.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "settings/quicklocation.h"
#include "settings/timesetting.h"
#include "widgets/helpdialog.h"
#include "settings/windows/keysdialog.h"

// Supplies what the settings window tests share: one application object, a program state reset
// around each test, and scripted replies in place of interactive dialogs. SetUp installs the
// fixture's prompter as answerer; questions from the windows then reach its methods, which take
// replies from the front of their queues. TearDown detaches the prompter and resets the state
// again.
QApplication& windowsapplication() {
  // QApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "settingswindows_tests";
  static char* argv[] = {name, nullptr};
  // Created on the first call and never deleted, so no application destructor runs at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {
void resetprogram() {
  clockstate.reset();
  resettimescales();
  resetcalendarsettings();
  zonestate.reset();
  observerstate.reset();
  atmosphere.reset();
  vieworientation.reset();
  skymodelstate.reset();
  bodystate.reset();
  chartcommandstate.reset();
  keystepstate.reset();
  quicklocationstate.reset();
  displaywords.reset();
  initj2000ecliptic();
}
}  // namespace

void WindowTest::SetUp() {
  windowsapplication();
  // The answerer first: the fixture below collects the platform's messages itself.
  prompter.install();
  settingstest::SettingsTest::SetUp();
  resetprogram();
}

void WindowTest::TearDown() {
  // The answerer is a member of this fixture, so it is detached before the fixture is destroyed.
  windowservices.setanswerer(nullptr);
  resetprogram();
  settingstest::SettingsTest::TearDown();
}

void Tscriptedanswers::install() { windowservices.setanswerer(this); }

Tanswer Tscriptedanswers::ask(const Tquestion& question, QWidget*) {
  asked.push_back({question.text, question.caption});
  // A plain notice is recorded but uses up no scripted answer.
  if (question.buttons == Tbuttons::ok) return Tanswer::ok;
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected question: " << question.text;
    // The test has already failed here; the negative reply lets the window's code run on to its
    // end.
    return question.buttons == Tbuttons::yesno ? Tanswer::no : Tanswer::cancel;
  }
  const bool yes = answers.front();
  answers.pop_front();
  if (question.buttons == Tbuttons::okcancel) return yes ? Tanswer::ok : Tanswer::cancel;
  // A scripted false means No even when Cancel is offered, so a script cannot cancel such a
  // question.
  return yes ? Tanswer::yes : Tanswer::no;
}

bool Tscriptedanswers::asktext(Ttextrequest& request, QWidget*) {
  if (texts.empty()) return false;
  request.text = texts.front();
  texts.erase(texts.begin());
  return true;
}

bool Tscriptedanswers::choosefile(const Tfilerequest& request, QWidget*, Tfilechoice& choice) {
  // Recorded before the script is checked, so a cancelled request is listed too.
  filerequests.push_back(request);
  if (files.empty()) return false;
  choice.path = files.front();
  files.erase(files.begin());
  return true;
}

bool Tscriptedanswers::choosefolder(const std::string&, std::string& folder, QWidget*) {
  if (folders.empty()) return false;
  folder = folders.front();
  folders.erase(folders.begin());
  return true;
}

bool Tscriptedanswers::choosecolour(QColor& colour, std::array<std::uint32_t, 16>&, QWidget*) {
  if (colours.empty()) return false;
  colour = QColor::fromRgb(static_cast<QRgb>(colours.front()));
  colours.erase(colours.begin());
  return true;
}

void grabwindow(QWidget* window, const std::string& name, bool fit) {
  const char* folder = std::getenv("QUILMAR_GRAB_DIR");
  // Returning before adjustSize keeps ordinary runs from resizing the window under test.
  if (!folder || !*folder) return;
  if (fit) window->adjustSize();
  window->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}
