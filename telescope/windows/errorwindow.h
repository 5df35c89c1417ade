// The ASCOM error window: the server errors of an automation driver, one line each, in a small window that
// shows itself without taking the focus from the user's work. A line that repeats the line just before it is
// not added again; after the user has closed the window (close box or Escape) the next error opens it again,
// empty, and its line is added even when it repeats the last one. The driver owns the window's object through
// its error log (telescope/ascomdriver.h), from its first report to its end.
//
// Also the driver chooser that the automation layer's "DriverHelper.Chooser" shows: the registered telescope
// drivers in a list.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "telescope/ascomdriver.h"

class QPlainTextEdit;

class TASCOMErrorWindow : public QWidget {
  Q_OBJECT

 public:
  // The log is told when the user closes the window (none: nobody is told).
  TASCOMErrorWindow(QWidget* owner, TASCOMErrorLog* log);
  // Adds the line (without its line end) at the end of the text.
  void AppendMessage(const std::string& line);
  // The lines shown (Windows-1252), for tests.
  std::vector<std::string> lines() const;
  QPlainTextEdit* edit() const { return edit_; }
  // Called by the log as it goes: a later close tells nobody.
  void ForgetLog() { log_ = nullptr; }

  // Size at creation, pixels; the edit control lies this far inside the client area.
  static constexpr int initialwidth = 250, initialheight = 300, margin = 5;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  QPlainTextEdit* edit_;
  TASCOMErrorLog* log_;
};

// The error log of a driver, shown in a TASCOMErrorWindow that it creates at the first line and again after
// every close.
class Tascomerrorwindowlog : public TASCOMErrorLog {
 public:
  ~Tascomerrorwindowlog() override;
  // The window while it is open.
  TASCOMErrorWindow* window() const { return window_; }
  // The window is open, creating it (not activated) when needed.
  void ShowErrorWindow();

 protected:
  void show(const std::string& line) override;

 private:
  QPointer<TASCOMErrorWindow> window_;
};

// Installs the error log factory of the automation driver and the driver chooser.
void installascomwindows();
