// What the eclipse windows ask of the program window they open from.
//
// The eclipse windows lie below the shell: the shell's dispatcher opens them and hands them its host
// (shell/eclipsehost.h), and they reach the undo ring, the chart's canvas and the printer only through it. The
// chart's redraw and the night-vision state and ramp come through the dialog framework (chartchanged,
// nightmodeon, presentationcolour).
// Tests hand in hosts of their own.
#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class ChartCanvas;
class QPainter;
class QWidget;
class THelpDialog;

class Teclipsehost {
 public:
  // Runs a dialog of the chain (a result list, a circumstances dialog) modally; its result.
  virtual int execute(THelpDialog& dialog) = 0;
  // An undo snapshot, before a press on a map moves the observer and the clock.
  virtual void undosnapshot() = 0;
  // The chart's drawing interface over a painter active on a widget or a page.
  virtual std::unique_ptr<ChartCanvas> canvas(QPainter& painter) = 0;
  // Prints a picture of `size` pixels, which `draw` draws from (0, 0), fitted to a page of the program's printer
  // with its proportions kept, after the print dialog (owned by `owner`); `title` names the document.
  virtual void print(QWidget* owner, const QString& title, QSize size, const std::function<void(ChartCanvas&)>& draw) = 0;

 protected:
  ~Teclipsehost() = default;
};
