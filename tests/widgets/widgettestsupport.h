// Shared helpers of the widget tests: the application object (offscreen platform) and a message catcher.
#pragma once

#include <QApplication>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/widgets/recordingchart.h"

namespace widgettest {

// The one application object of the test program, made on first use.
inline QApplication& app() {
  static int argc = 1;
  static char name[] = "widgets_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

// Catches the program's message boxes for the lifetime of the object.
struct Tmessages {
  struct Tmessage {
    std::string text, caption;  // Windows-1252
  };
  std::vector<Tmessage> shown;
  Tmessages() {
    platform::setmessagehandler([this](const std::string& text, const std::string& caption) {
      shown.push_back({text, caption});
    });
  }
  ~Tmessages() { platform::setmessagehandler({}); }
  Tmessages(const Tmessages&) = delete;
  Tmessages& operator=(const Tmessages&) = delete;
};

}  // namespace widgettest
