// Shared pieces of the eclipse window tests: the application object, the series tables, a private data folder
// with a small equirectangular Earth picture, a host that records what the windows ask of it, the messages shown,
// and the chart state put back after each test.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/calendar.h"
#include "core/base/timescales.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "core/base/frames.h"
#include "core/solarsystem/observer.h"
#include "eclipses/windows/eclipsehost.h"
#include "eclipses/windows/searchdialogs.h"
#include "platform/platform.h"
#include "shell/eclipsehost.h"
#include "shell/printcanvas.h"
#include "widgets/windowservices.h"

namespace eclipsewindowstest {

inline QApplication& app() {
  static int argc = 1;
  static char name[] = "eclipseswindows_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

// The host of the tests: nested dialogs go to `run` (answered 1 when empty), undo snapshots are counted, pictures
// are drawn with the program's canvas, and a print draws the picture on a white page of 1800 x 1200 pixels as
// the program's printing does.
class Ttesthost final : public Teclipsehost {
 public:
  std::function<int(THelpDialog& dialog)> run;
  int snapshots = 0;
  std::vector<std::string> printed;  // the titles
  QImage page;

  int execute(THelpDialog& dialog) override { return run ? run(dialog) : 1; }
  void undosnapshot() override { ++snapshots; }
  std::unique_ptr<ChartCanvas> canvas(QPainter& painter) override {
    return std::make_unique<TPainterCanvas>(painter, false);
  }
  void print(QWidget*, const QString& title, QSize size, const std::function<void(ChartCanvas&)>& draw) override {
    printed.push_back(title.toStdString());
    page = QImage(1800, 1200, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    drawpicturepage(painter, page.size(), size, draw);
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
    catcher.messages = &messages;
    catcher.owners = &owners;
    windowservices.setanswerer(&catcher);
    platform::setmessagehandler([this](const std::string& text, const std::string&) {
      messages.push_back(text);
      owners.push_back(nullptr);
    });
  }
  void TearDown() override {
    windowservices.setanswerer(nullptr);
    platform::setmessagehandler({});
    resetstate();
  }
  // The window services' notices, with the windows that own them.
  struct Tcatcher : Tanswerer {
    std::vector<std::string>* messages = nullptr;
    std::vector<QWidget*>* owners = nullptr;
    Tanswer ask(const Tquestion& question, QWidget* owner) override {
      messages->push_back(question.text);
      owners->push_back(owner);
      return Tanswer::ok;
    }
  };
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
  Ttesthost host;
  std::vector<std::string> messages;
  std::vector<QWidget*> owners;  // of the messages in order (null: the platform's)
  Tcatcher catcher;
};

}  // namespace eclipsewindowstest
