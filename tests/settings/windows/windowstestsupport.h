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

#include "shell/prompter.h"
#include "tests/settings/settingstestsupport.h"

QApplication& windowsapplication();

// Answers questions from a script, in order, and records every question; one beyond the script fails the test.
class Tscriptedanswers : public Tprompter {
 public:
  std::deque<Tanswer> answers;
  std::vector<Tquestion> asked;
  Tanswer ask(const Tquestion& question, QWidget*) override {
    asked.push_back(question);
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << question.text;
      return Tanswer::cancel;
    }
    const Tanswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// The program's state at its start (clock, observer, view, sites, zone, display words), a private data folder,
// the scripted prompter installed.
class WindowTest : public settingstest::SettingsTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  Tscriptedanswers prompter;
};

// Saves a picture of the window as <name>.png in $QUILMAR_GRAB_DIR when that is set (to look at the windows),
// first fitted to its contents unless `fit` is false.
void grabwindow(QWidget* window, const std::string& name, bool fit = true);
