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

#include "settings/windows/windowhooks.h"
#include "tests/settings/settingstestsupport.h"

QApplication& windowsapplication();

// Answers the windows' Yes/No questions from a script, in order, and records every question and notice (texts
// Windows-1252); a question beyond the script fails the test. Installed into settingswindowhooks.
struct Tscriptedanswers {
  struct Tasked {
    std::string text, caption;
  };
  std::deque<bool> answers;   // true: Yes
  std::vector<Tasked> asked;  // questions and notices in order
  std::vector<std::string> texts;  // answers to the text questions, in order (none left: cancelled)
  void install();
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
