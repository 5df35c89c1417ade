// Shared helpers of the widget tests: the application object (offscreen platform) and a message catcher.
#pragma once

#include <QApplication>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/widgets/recordingchart.h"
#include "widgets/windowservices.h"

namespace widgettest {

// The one application object of the test program, made on first use.
inline QApplication& app() {
  static int argc = 1;
  static char name[] = "widgets_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

// Catches the program's message boxes for the lifetime of the object: those of the window services with the window
// that owns each, and the platform's.
struct Tmessages : Tanswerer {
  struct Tmessage {
    std::string text, caption;  // Windows-1252
    QWidget* owner = nullptr;   // null for the platform's messages
  };
  std::vector<Tmessage> shown;
  Tmessages() {
    windowservices.setanswerer(this);
    platform::setmessagehandler([this](const std::string& text, const std::string& caption) {
      shown.push_back({text, caption});
    });
  }
  ~Tmessages() override {
    windowservices.setanswerer(nullptr);
    platform::setmessagehandler({});
  }
  Tmessages(const Tmessages&) = delete;
  Tmessages& operator=(const Tmessages&) = delete;
  Tanswer ask(const Tquestion& question, QWidget* owner) override {
    shown.push_back({question.text, question.caption, owner});
    return Tanswer::ok;
  }
};

}  // namespace widgettest
