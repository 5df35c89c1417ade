// Notices, message boxes and questions through replaceable handlers.
#include "platform/platform.h"

#include <cstdio>
#include <set>
#include <utility>

namespace platform {
namespace {

// Handlers installed by the window layer; empty means the headless default.
messagehandler& currentmessagehandler() {
  static messagehandler handler;
  return handler;
}
questionhandler& currentquestionhandler() {
  static questionhandler handler;
  return handler;
}

// The frame flag, the queue's state and the waiting notices.
struct Tnoticestate {
  bool inframe = false;
  bool queueopen = false;
  std::vector<Tnotice> waiting;
};
Tnoticestate& noticestate() {
  static Tnoticestate state;
  return state;
}

// The message handler, or the log.
void deliver(const std::string& text, const std::string& caption) {
  if (const auto& handler = currentmessagehandler()) {
    handler(text, caption);
    return;
  }
  std::fprintf(stderr, "[%s] %s\n", cp1252toutf8(caption).c_str(), cp1252toutf8(text).c_str());
}

}  // namespace

void setframeinprogress(bool inframe) { noticestate().inframe = inframe; }
bool frameinprogress() { return noticestate().inframe; }

void postnotice(Tnoticestatus status, const std::string& text, const std::string& caption) {
  Tnoticestate& state = noticestate();
  if (state.inframe || state.queueopen) {
    state.waiting.push_back({status, text, caption});
    return;
  }
  deliver(text, caption);
}

void setnoticequeue(bool open) { noticestate().queueopen = open; }

namespace {
std::set<std::pair<std::string, Tfileproblem>>& postedfilenotices() {
  static std::set<std::pair<std::string, Tfileproblem>> posted;
  return posted;
}
}  // namespace

bool postfilenotice(const std::string& file, Tfileproblem problem, const std::string& text) {
  if (!postedfilenotices().emplace(file, problem).second) return false;
  postnotice(Tnoticestatus::warning, text);
  return true;
}

void resetfilenotices() { postedfilenotices().clear(); }

std::vector<Tnotice> takenotices() { return std::exchange(noticestate().waiting, {}); }

std::size_t waitingnotices() { return noticestate().waiting.size(); }

void setmessagehandler(messagehandler handler) { currentmessagehandler() = std::move(handler); }
void setquestionhandler(questionhandler handler) { currentquestionhandler() = std::move(handler); }
bool messagehandlerinstalled() { return static_cast<bool>(currentmessagehandler()); }
bool questionhandlerinstalled() { return static_cast<bool>(currentquestionhandler()); }

void message(const std::string& text, const std::string& caption) {
  if (frameinprogress()) {
    postnotice(Tnoticestatus::information, text, caption);
    return;
  }
  deliver(text, caption);
}

bool askokcancel(const std::string& text, const std::string& caption) {
  if (!frameinprogress())
    if (const auto& handler = currentquestionhandler()) return handler(text, caption);
  // Without a window, or inside a frame, nobody can answer: log the question and take Cancel.
  std::fprintf(stderr, "[%s] %s -> Annulla\n", cp1252toutf8(caption).c_str(), cp1252toutf8(text).c_str());
  return false;
}

}  // namespace platform

void showmessage(const char* text) {
  platform::postnotice(platform::Tnoticestatus::error, text ? text : "", "Messaggio");
}
