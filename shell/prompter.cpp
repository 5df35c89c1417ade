// The prompter and the notices.
#include "shell/prompter.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <cstdio>
#include <deque>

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
  QMessageBox box(parent);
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
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == pushbuttons[i]) return buttons[i].answer;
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
