// Shared pieces of the settings window tests: the application object (offscreen), a fixture with a private data
// folder and the program's state at its start, a scripted prompter, and the grabs of the windows.
#pragma once

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "widgets/windowservices.h"
#include "tests/settings/settingstestsupport.h"

QApplication& windowsapplication();

// Answers the windows' Yes/No questions from a script, in order, and records every question and notice (texts
// Windows-1252); a question beyond the script fails the test. Texts, files, folders and colours come from
// their own scripts (none left: cancelled). Installed as the window services' answerer.
struct Tscriptedanswers : Tanswerer {
  struct Tasked {
    std::string text, caption;
  };
  std::deque<bool> answers;   // true: Yes
  std::vector<Tasked> asked;  // questions and notices in order
  std::vector<std::string> texts;  // answers to the text questions, in order
  std::vector<std::string> files;  // answers to the file dialogs (UTF-8 paths)
  std::vector<Tfilerequest> filerequests;  // the file dialogs asked for, in order
  std::vector<std::string> folders;  // answers to the folder choosers
  std::vector<std::uint32_t> colours;  // answers to the colour choosers (0xRRGGBB)
  void install();
  Tanswer ask(const Tquestion& question, QWidget* owner) override;
  bool asktext(Ttextrequest& request, QWidget* owner) override;
  bool choosefile(const Tfilerequest& request, QWidget* owner, Tfilechoice& choice) override;
  bool choosefolder(const std::string& title, std::string& folder, QWidget* owner) override;
  bool choosecolour(QColor& colour, std::array<std::uint32_t, 16>& custom, QWidget* owner) override;
};

// The program's state at its start (clock, observer, view, sites, zone, display words), a private data folder,
// the scripted answers installed.
class WindowTest : public settingstest::SettingsTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  Tscriptedanswers prompter;
};

// Saves a picture of the window as <name>.png in $QUILMAR_GRAB_DIR when that is set (to look at the windows),
// first fitted to its contents unless `fit` is false.
void grabwindow(QWidget* window, const std::string& name, bool fit = true);
