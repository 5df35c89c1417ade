// Plumbing of the end-to-end runs that start the program in their own process (the program's main() in the test's
// main()): their checks, private per-user folders, and the first step taken once the first chart frame is on the
// screen.
#pragma once

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "shell/chartservices.h"
#include "shell/commandservices.h"
#include "shell/mainframe.h"
#include "shell/splash.h"
#include "shell/startup.h"

// The run's checks: each prints "ok" or "FAILED" with what it checked and counts the failures, which the test's
// main() reports; finish() ends the program the way the desktop ends it.
namespace inprocess {
inline int failures = 0;

inline void check(bool good, const std::string& what) {
  std::printf("%s: %s\n", good ? "ok" : "FAILED", what.c_str());
  std::fflush(stdout);
  if (!good) ++failures;
}

inline void finish() { std::raise(SIGTERM); }

// Runs `step` every 50 ms until it returns true; after `seconds` the run fails with `what`.
inline void waitfor(const std::function<bool()>& step, int seconds, const std::string& what) {
  auto* timer = new QTimer(qApp);
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, step, seconds, what] {
    if (step()) {
      timer->stop();
      timer->deleteLater();
    } else if (++*tries > seconds * 20) {
      timer->stop();
      check(false, "waited in vain: " + what);
      finish();
    }
  });
  timer->start(50);
}

// What the program's main() does, then the run's end: the private folder `root` goes, and the exit status says
// whether every check held and the program ended normally.
inline int runprogram(char* program, const std::filesystem::path& root) {
  installchartservices();
  installcommandservices();
  char* args[] = {program, nullptr};
  const int status = quilmarmain(1, args);
  removecommandservices();
  std::filesystem::remove_all(root);
  check(status == 0, "the program ended normally");
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
}  // namespace inprocess

// Makes /tmp/quilmar-NAME-XXXXXX with HOME and the XDG folders inside it, for the user alone, and points the
// environment at them, so the run reads and writes nothing of the user's; returns that folder, or "" when it
// cannot be made.
inline std::string privateuserfolders(const std::string& name) {
  std::string root = "/tmp/quilmar-" + name + "-XXXXXX";
  if (!mkdtemp(root.data())) return "";
  for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    const std::string folder = root + "/" + var;
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    setenv(var, folder.c_str(), 1);
  }
  return root;
}

// Once the program runs (call it from a Q_COREAPP_STARTUP_FUNCTION): `step` runs when the first frame has ended the
// splash window, polled every 100 ms; after 240 s without it, `late` runs instead.
inline void afterfirstframe(std::function<void()> step, std::function<void()> late) {
  QTimer::singleShot(0, qApp, [step, late] {
    auto* timer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, step, late] {
      if (mainframe && mainframe->isVisible() && startupwindow == nullptr) {
        timer->stop();
        step();
      } else if (++*tries > 2400) {
        timer->stop();
        late();
      }
    });
    timer->start(100);
  });
}
