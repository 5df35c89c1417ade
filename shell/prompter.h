// Notices and questions of the whole program go through one prompter: a QMessageBox in the program, a scripted
// answerer in the tests. Texts are Windows-1252 (the program's own character set).
//
// Nothing asks from inside a frame: while the sky view paints (`paintinprogress`), a notice is kept and shown
// right after the frame, and a question is answered Cancel/No at once (and logged): the callers that may run
// inside a frame defer their questions themselves.
#pragma once

#include <functional>
#include <string>

class QWidget;

enum class Tbuttons { ok, okcancel, yesno, yesnocancel };
enum class Tanswer { ok, cancel, yes, no };

struct Tquestion {
  std::string text;     // Windows-1252, may hold line breaks
  std::string caption;  // Windows-1252
  Tbuttons buttons = Tbuttons::ok;
};

class Tprompter {
 public:
  virtual ~Tprompter() = default;
  // Shows the question (owned by `owner` when not null) and returns the answer. Closing the box without a
  // button gives the answer of its Esc key (Cancel, No for yes/no, OK for a notice).
  virtual Tanswer ask(const Tquestion& question, QWidget* owner) = 0;
};

// The message-box prompter of the program.
class Tmessageboxprompter : public Tprompter {
 public:
  Tanswer ask(const Tquestion& question, QWidget* owner) override;
};

// The prompter of runs that are watched by a program rather than a person: no box is shown; every notice and
// question is appended to the file as one line "<buttons>\t<caption>\t<text>" (UTF-8; line ends, carriage
// returns and tabs inside the texts written as \n, \r and \t; buttons: ok, okcancel, yesno, yesnocancel) and
// answered as the box's Esc key would (OK for a notice, Cancel or No for a question). The program installs it
// when the environment variable noticelogvariable names a file.
class Tlogprompter : public Tprompter {
 public:
  explicit Tlogprompter(std::string path);
  Tanswer ask(const Tquestion& question, QWidget* owner) override;

 private:
  std::string path_;
};
inline constexpr const char* noticelogvariable = "QUILMAR_NOTICE_LOG";

// Installs the prompter (not owned; null puts the message-box prompter back) and routes the platform's notices
// and OK/Cancel questions (platform.h) through it.
void setprompter(Tprompter* prompter);
Tprompter& currentprompter();

// True while the sky view is inside a frame (set and cleared by the sky view).
extern bool paintinprogress;

// Asks through the current prompter, owned by the splash window while it exists, else by the main frame.
// Inside a frame: Cancel/No without asking.
Tanswer ask(const std::string& text, const std::string& caption, Tbuttons buttons);

// The one-line notice: an OK box. While the splash window exists it is owned by it and carries the program's
// path as its caption; otherwise it is unowned with the caption "Messaggio". Inside a frame it is shown after
// the frame. Returns the box's answer (OK; OK also when deferred).
Tanswer shownotice(const std::string& text);

// The caption of notices raised while the splash window exists (the program's full path); set at start-up.
void setnoticecaption(const std::string& caption);

// Shows the notices kept during the last frame (the sky view calls this after every frame, from the event
// loop). Nothing when none is waiting.
void shownotices();
// Notices waiting to be shown after the frame (tests).
int pendingnotices();
