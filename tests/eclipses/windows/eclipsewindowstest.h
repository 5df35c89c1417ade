// Shared pieces of the eclipse window tests: the application object, the series tables, a private data folder
// with a small equirectangular Earth picture, a prompter that records notices, and the chart state put back
// after each test.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/calendar.h"
#include "core/base/timescales.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "core/base/frames.h"
#include "core/solarsystem/observer.h"
#include "eclipses/windows/searchdialogs.h"
#include "platform/platform.h"
#include "shell/prompter.h"
#include "shell/services.h"

namespace eclipsewindowstest {

inline QApplication& app() {
  static int argc = 1;
  static char name[] = "eclipseswindows_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

// Records every question and answers OK (or the first button).
class Trecordingprompter : public Tprompter {
 public:
  std::vector<Tquestion> asked;
  Tanswer ask(const Tquestion& question, QWidget*) override {
    asked.push_back(question);
    return question.buttons == Tbuttons::yesno || question.buttons == Tbuttons::yesnocancel ? Tanswer::yes : Tanswer::ok;
  }
};

// An equirectangular picture of w x h: the western hemisphere blue, the eastern green, a white column on
// longitude 0 (the middle).
inline QImage earthpicture(int w, int h) {
  QImage picture(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture.setPixel(x, y, x < w / 2 ? qRgb(20, 40, 160) : qRgb(30, 150, 40));
  for (int y = 0; y < h; ++y) picture.setPixel(w / 2, y, qRgb(255, 255, 255));
  return picture;
}

class EclipseWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    app();
    ASSERT_TRUE(loadephemerides().ok());
  }
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    setenv("XDG_DATA_HOME", folder.path().toUtf8().constData(), 1);
    resetstate();
    setprompter(&prompter);
    platform::setmessagehandler([this](const std::string& text, const std::string&) { messages.push_back(text); });
    services.undosnapshot = [this] { ++snapshots; };
  }
  void TearDown() override {
    setprompter(nullptr);
    platform::setmessagehandler({});
    services.reset();
    eclipsewindowhooks.reset();
    resetstate();
  }
  static void resetstate() {
    freebodytable();
    resettimescales();
    resetcalendarsettings();
    observerstate.reset();
    currentjd = 2460409.5;  // 2024-04-08 0h TT
    calcframes();
  }
  // Writes "dati\<name>" into the per-user data folder.
  void writepicture(const char* name, const QImage& picture) {
    const std::filesystem::path dati = std::filesystem::path(folder.path().toStdString()) / "quilmar" / "dati";
    std::filesystem::create_directories(dati);
    ASSERT_TRUE(picture.save(QString::fromStdString((dati / name).string()), "JPG", 95));
  }

  QTemporaryDir folder;
  Trecordingprompter prompter;
  std::vector<std::string> messages;
  int snapshots = 0;
};

}  // namespace eclipsewindowstest
