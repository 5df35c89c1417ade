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

#include "widgets/windowservices.h"

// The one QApplication of the test program (offscreen platform, set by the test runner's environment).
QApplication& testapplication();

// Answers questions from a script, in order, and records every question it was asked. A question beyond the
// script fails the test. The text dialogs are answered from `texts` (none left: cancelled).
class Tscriptedprompter : public Tanswerer {
 public:
  std::deque<Tanswer> answers;
  std::vector<Tquestion> asked;
  std::deque<std::string> texts;
  bool asktext(Ttextrequest& request, QWidget*) override {
    if (texts.empty()) return false;
    request.text = texts.front();
    texts.pop_front();
    return true;
  }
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

// A file chooser of the tests: its questions and notices go to the test's prompter.
class Ttestchooser : public Tanswerer {
 public:
  Tanswerer* questions = nullptr;
  Tanswer ask(const Tquestion& question, QWidget* owner) override {
    return questions ? questions->ask(question, owner) : Tanswerer::ask(question, owner);
  }
  // Installs the chooser as the window services' answerer, its questions going to `prompter`.
  void install(Tanswerer& prompter) {
    questions = &prompter;
    windowservices.setanswerer(this);
  }
};

// Hands out the scripted files in order and records every request; without one left it answers as Cancel.
class Tscriptedfilechooser : public Ttestchooser {
 public:
  std::deque<Tfilechoice> files;
  std::vector<Tfilerequest> asked;
  bool choosefile(const Tfilerequest& request, QWidget*, Tfilechoice& choice) override {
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
