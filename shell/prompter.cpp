// The prompter and the notices.
#include "shell/prompter.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWindow>

#include <cstdio>
#include <deque>
#include <utility>

#include "platform/platform.h"
#include "shell/mainframe.h"
#include "shell/splash.h"

bool paintinprogress = false;

namespace {

Tmessageboxprompter& messageboxprompter() {
  static Tmessageboxprompter prompter;
  return prompter;
}

Tprompter*& installedprompter() {
  static Tprompter* prompter = nullptr;
  return prompter;
}

std::string& splashcaption() {
  static std::string caption;
  return caption;
}

// Notices raised inside a frame, shown after it.
std::deque<std::string>& deferrednotices() {
  static std::deque<std::string> notices;
  return notices;
}

QString qtext(const std::string& text) { return QString::fromStdString(platform::cp1252toutf8(text)); }

QWidget* owner() {
  if (startupwindow) return startupwindow;
  return mainframe;
}

Tanswer escapeanswer(Tbuttons buttons) {
  switch (buttons) {
    case Tbuttons::ok: return Tanswer::ok;
    case Tbuttons::yesno: return Tanswer::no;
    default: return Tanswer::cancel;
  }
}

}  // namespace

Tanswer Tmessageboxprompter::ask(const Tquestion& question, QWidget* parent) {
  // The splash window owns a box only for the window system (kept above it, modal): as a widget child the box
  // would be destroyed with the splash under the code that waits for its answer (the first chart frame ends the
  // splash, and it can be painted from inside the box's event loop); closestartupwindow hands such boxes to the
  // main frame. The box is on the heap and watched all the same: one that goes away unanswered gives the Esc
  // answer.
  const bool splashowned = parent != nullptr && parent == startupwindow;
  QPointer<QMessageBox> owned = new QMessageBox(splashowned ? nullptr : parent);
  QMessageBox& box = *owned;
  if (splashowned) {
    box.setWindowModality(Qt::ApplicationModal);
    box.winId();  // the native window, so that it can be given its owner
    if (QWindow* window = box.windowHandle()) window->setTransientParent(parent->windowHandle());
  }
  box.setWindowTitle(qtext(question.caption));
  box.setText(qtext(question.text));
  box.setIcon(question.buttons == Tbuttons::ok ? QMessageBox::Information : QMessageBox::Question);
  // Italian button texts, as the rest of the interface.
  struct Tbutton {
    Tanswer answer;
    const char* text;
    QMessageBox::ButtonRole role;
  };
  std::vector<Tbutton> buttons;
  switch (question.buttons) {
    case Tbuttons::ok: buttons = {{Tanswer::ok, "OK", QMessageBox::AcceptRole}}; break;
    case Tbuttons::okcancel:
      buttons = {{Tanswer::ok, "OK", QMessageBox::AcceptRole}, {Tanswer::cancel, "Annulla", QMessageBox::RejectRole}};
      break;
    case Tbuttons::yesno:
      buttons = {{Tanswer::yes, "S\xC3\xAC", QMessageBox::YesRole}, {Tanswer::no, "No", QMessageBox::NoRole}};
      break;
    case Tbuttons::yesnocancel:
      buttons = {{Tanswer::yes, "S\xC3\xAC", QMessageBox::YesRole}, {Tanswer::no, "No", QMessageBox::NoRole},
                 {Tanswer::cancel, "Annulla", QMessageBox::RejectRole}};
      break;
  }
  std::vector<QPushButton*> pushbuttons;
  for (const auto& b : buttons) pushbuttons.push_back(box.addButton(QString::fromUtf8(b.text), b.role));
  box.setDefaultButton(pushbuttons.front());
  box.exec();
  if (!owned) return escapeanswer(question.buttons);
  Tanswer answer = escapeanswer(question.buttons);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (owned->clickedButton() == pushbuttons[i]) answer = buttons[i].answer;
  }
  delete owned.data();
  return answer;
}

Tlogprompter::Tlogprompter(std::string path) : path_(std::move(path)) {}

Tanswer Tlogprompter::ask(const Tquestion& question, QWidget*) {
  const auto oneline = [](const std::string& text) {
    std::string line;
    for (char c : platform::cp1252toutf8(text)) {
      if (c == '\n') line += "\\n";
      else if (c == '\r') line += "\\r";
      else if (c == '\t') line += "\\t";
      else line += c;
    }
    return line;
  };
  static const char* const kinds[] = {"ok", "okcancel", "yesno", "yesnocancel"};
  if (std::FILE* f = std::fopen(path_.c_str(), "a")) {
    std::fprintf(f, "%s\t%s\t%s\n", kinds[static_cast<int>(question.buttons)], oneline(question.caption).c_str(),
                 oneline(question.text).c_str());
    std::fclose(f);
  }
  return escapeanswer(question.buttons);
}

void setprompter(Tprompter* prompter) {
  installedprompter() = prompter;
  platform::setmessagehandler([](const std::string& text, const std::string& caption) {
    // The platform's showmessage passes "Messaggio"; the caption rule of notices applies to it.
    if (caption == "Messaggio") {
      shownotice(text);
    } else {
      ask(text, caption, Tbuttons::ok);
    }
  });
  platform::setquestionhandler([](const std::string& text, const std::string& caption) {
    return ask(text, caption, Tbuttons::okcancel) == Tanswer::ok;
  });
}

Tprompter& currentprompter() {
  return installedprompter() ? *installedprompter() : static_cast<Tprompter&>(messageboxprompter());
}

Tanswer ask(const std::string& text, const std::string& caption, Tbuttons buttons) {
  if (paintinprogress) {
    std::fprintf(stderr, "quilmar: question inside a frame not asked: %s\n", platform::cp1252toutf8(text).c_str());
    return escapeanswer(buttons);
  }
  return currentprompter().ask(Tquestion{text, caption, buttons}, owner());
}

Tanswer shownotice(const std::string& text) {
  if (paintinprogress) {
    deferrednotices().push_back(text);
    return Tanswer::ok;
  }
  if (startupwindow) return currentprompter().ask(Tquestion{text, splashcaption(), Tbuttons::ok}, startupwindow);
  return currentprompter().ask(Tquestion{text, "Messaggio", Tbuttons::ok}, nullptr);
}

void setnoticecaption(const std::string& caption) { splashcaption() = caption; }

void shownotices() {
  // The notices the code below the window posted during the frame.
  if (!paintinprogress)
    for (platform::Tnotice& notice : platform::takenotices()) deferrednotices().push_back(std::move(notice.text));
  while (!paintinprogress && !deferrednotices().empty()) {
    std::string text = std::move(deferrednotices().front());
    deferrednotices().pop_front();
    shownotice(text);
  }
}

int pendingnotices() { return static_cast<int>(deferrednotices().size() + platform::waitingnotices()); }
