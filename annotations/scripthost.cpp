// The script host (see annotations/scripthost.h).
#include "annotations/scripthost.h"

#include <chrono>

#include "annotations/scriptplayer.h"
#include "platform/platform.h"

namespace {

// Fallback host behind a single replaceable pointer: scripthost() yields the installed host, or
// this one while the pointer is null, so callers need no null test.
class Tquietscripthost : public Tscripthost {
 public:
  // The steady clock's epoch is arbitrary, so only differences between ticks mean anything;
  // wall-clock changes do not shift them.
  std::int64_t ticks() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  int loadsituation(const std::string&) override { return -1; }
  int savesituation(const std::string&) override { return -1; }
  bool filmrecording() override { return false; }
  void playsound(const std::string&, int) override {}
  void showclip(const std::string&, int, int, int, int) override {}
  void setcliptime(int) override {}
  void closemedia() override {}
  void refreshtoolbar() override {}
  void leavefullscreen() override {}
  void invalidate() override {}
  bool askyes(const std::string&, const std::string&) override { return false; }
  void notice(const std::string& text) override { showmessage(text.c_str()); }
};

// Not owned: a host must be uninstalled before it is destroyed, or scripthost() would return a
// dangling reference.
Tscripthost* installed = nullptr;

}  // namespace

void Tscripthost::endscript() { stopscript(); }

Tscripthost& quietscripthost() {
  // Built on the first call, so it does not depend on the initialisation order of other files'
  // statics.
  static Tquietscripthost host;
  return host;
}

// Chosen anew at each call; a reference kept across setscripthost still names the former host.
Tscripthost& scripthost() { return installed ? *installed : quietscripthost(); }

void setscripthost(Tscripthost* host) { installed = host; }

bool scripthostinstalled() { return installed != nullptr; }
