// Notices, message boxes and questions through replaceable handlers.
#include "platform/platform.h"

#include <cstdio>
#include <mutex>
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

namespace {
thread_local Tnoticehold* heldnotices = nullptr;

// Keeps the notice in this thread's hold, if it has one.
bool keepheldnotice(Tnotice notice) {
  if (!heldnotices) return false;
  heldnotices->keep(std::move(notice));
  return true;
}
}  // namespace

Tnoticehold::Tnoticehold() : outer_(heldnotices) { heldnotices = this; }
Tnoticehold::~Tnoticehold() { heldnotices = outer_; }
std::vector<Tnotice> Tnoticehold::take() { return std::exchange(kept_, {}); }

void setframeinprogress(bool inframe) { noticestate().inframe = inframe; }
bool frameinprogress() { return noticestate().inframe; }

void postnotice(Tnoticestatus status, const std::string& text, const std::string& caption) {
  if (keepheldnotice({status, text, caption})) return;
  Tnoticestate& state = noticestate();
  if (state.inframe || state.queueopen) {
    state.waiting.push_back({status, text, caption});
    return;
  }
  deliver(text, caption);
}

void setnoticequeue(bool open) { noticestate().queueopen = open; }

namespace {
// The files and problems told so far (a loading thread tells them too).
struct Tpostedfilenotices {
  std::mutex mutex;
  std::set<std::pair<std::string, Tfileproblem>> posted;
};
Tpostedfilenotices& postedfilenotices() {
  static Tpostedfilenotices posted;
  return posted;
}
}  // namespace

bool postfilenotice(const std::string& file, Tfileproblem problem, const std::string& text) {
  {
    Tpostedfilenotices& told = postedfilenotices();
    const std::lock_guard lock(told.mutex);
    if (!told.posted.emplace(file, problem).second) return false;
  }
  postnotice(Tnoticestatus::warning, text);
  return true;
}

void resetfilenotices() {
  Tpostedfilenotices& told = postedfilenotices();
  const std::lock_guard lock(told.mutex);
  told.posted.clear();
}

std::vector<Tnotice> takenotices() { return std::exchange(noticestate().waiting, {}); }

std::size_t waitingnotices() { return noticestate().waiting.size(); }

void setmessagehandler(messagehandler handler) { currentmessagehandler() = std::move(handler); }
void setquestionhandler(questionhandler handler) { currentquestionhandler() = std::move(handler); }
bool messagehandlerinstalled() { return static_cast<bool>(currentmessagehandler()); }
bool questionhandlerinstalled() { return static_cast<bool>(currentquestionhandler()); }

void message(const std::string& text, const std::string& caption) {
  if (frameinprogress() || heldnotices) {
    postnotice(Tnoticestatus::information, text, caption);
    return;
  }
  deliver(text, caption);
}

bool askokcancel(const std::string& text, const std::string& caption) {
  if (!frameinprogress() && !heldnotices)
    if (const auto& handler = currentquestionhandler()) return handler(text, caption);
  // Without a window, or inside a frame, nobody can answer: log the question and take Cancel.
  std::fprintf(stderr, "[%s] %s -> Annulla\n", cp1252toutf8(caption).c_str(), cp1252toutf8(text).c_str());
  return false;
}

}  // namespace platform

void showmessage(const char* text) {
  platform::postnotice(platform::Tnoticestatus::error, text ? text : "", "Messaggio");
}
