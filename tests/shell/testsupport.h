// Shared pieces of the window tests: the application object, a scripted prompter and file chooser, and a
// private set of user folders for the duration of a test.
#pragma once

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "shell/filechooser.h"
#include "shell/prompter.h"

// The one QApplication of the test program (offscreen platform, set by the test runner's environment).
QApplication& testapplication();

// Answers questions from a script, in order, and records every question it was asked. A question beyond the
// script fails the test.
class Tscriptedprompter : public Tprompter {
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

// Hands out the scripted files in order and records every request; without one left it answers as Cancel.
class Tscriptedfilechooser : public Tfilechooser {
 public:
  std::deque<Tfilechoice> files;
  std::vector<Tfilerequest> asked;
  bool choose(const Tfilerequest& request, QWidget*, Tfilechoice& choice) override {
    asked.push_back(request);
    if (files.empty()) return false;
    choice = files.front();
    files.pop_front();
    return true;
  }
};

// Points HOME and the XDG folders (data, config, cache, runtime) into a fresh temporary folder and puts the
// old values back at the end.
class Tuserfolders {
 public:
  Tuserfolders();
  ~Tuserfolders();
  std::string root() const { return dir_.path().toStdString() + "/"; }

 private:
  QTemporaryDir dir_;
  std::map<std::string, std::string> saved_;
  std::vector<std::string> unset_;
};
