// What the tools' windows ask of the program around them, as one record of functions that the shell installs
// at start-up (shell/toolsservices.cpp) and the tests fill with their own. The windows sit below the shell: they
// reach the chart's centring and the program's questions only through here.
//
// Each member may be empty; the windows then do the least they can: centring reports failure, questions are
// answered by a plain message box, the telescope options read 0.
#pragma once

#include <QColor>
#include <functional>
#include <string>

#include "sky/catalogs.h"

class QWidget;

enum class Ttoolsbuttons { ok, yesno, yesnocancel };
enum class Ttoolsanswer { ok, cancel, yes, no };

struct Ttoolshooks {
  // Turns the chart towards a found object (the lock on an object moves to it) and marks the chart for a new
  // frame; false when the object cannot be reached (nothing changed).
  std::function<bool(const Tfound& found)> centre;
  // A question or notice (texts Windows-1252) owned by `owner`.
  std::function<Ttoolsanswer(QWidget* owner, const std::string& text, const std::string& caption,
                             Ttoolsbuttons buttons)>
      ask;
  // A line of text from the user (the proper name): false when cancelled. Texts Windows-1252.
  std::function<bool(QWidget* owner, const std::string& title, const std::string& prompt, std::string& text)>
      asktext;
  // A colour from the user, starting at `colour`: false when cancelled.
  std::function<bool(QWidget* owner, QColor& colour)> choosecolour;
  // The telescope options: close the information window after a go-to, after a sync.
  std::function<bool()> closeaftergoto;
  std::function<bool()> closeaftersync;

  void reset() { *this = Ttoolshooks{}; }
};
extern Ttoolshooks toolshooks;

// Asks through toolshooks.ask, or a message box when none is installed.
Ttoolsanswer toolsask(QWidget* owner, const std::string& text, const std::string& caption, Ttoolsbuttons buttons);
