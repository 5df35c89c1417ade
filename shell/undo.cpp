// The undo ring and the quick situations (see shell/undo.h).
#include "shell/undo.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/base/wholefile.h"
#include "platform/platform.h"
#include "shell/situation.h"

Tundoring undoring;

namespace {

std::string runfolder;

int writesnapshot(const std::string& path) {
  situation_quicksave = 1;  // the panorama goes by reference
  return savesituation(path);
}

void loadsnapshot(const std::string& path) { loadsituationfile(path); }

}  // namespace

std::string undofolder() {
  if (runfolder.empty()) {
    char name[64];
    std::snprintf(name, sizeof name, "run-%ld/", static_cast<long>(getpid()));
    runfolder = platform::usercachefolder() + name;
  }
  platform::makefolders(runfolder);
  return runfolder;
}

std::string undofile(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "undo%03d.sit", ((index % undoslots) + undoslots) % undoslots);
  return undofolder() + name;
}

std::string quicksituationfile(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "qsit%02d.sit", n);
  const std::string folder = platform::userdatafolder();
  platform::makefolders(folder);
  return folder + name;
}

void removeundofolder() {
  if (runfolder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(runfolder, ec);
  runfolder.clear();
}

int sweeporphans() {
  int removed = 0;
  const std::string cache = platform::usercachefolder();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 5 || name.size() > 13 || name.compare(0, 4, "run-") != 0 ||
        name.find_first_not_of("0123456789", 4) != std::string::npos)
      continue;
    const long pid = std::stol(name.substr(4));
    if (pid <= 0 || pid == static_cast<long>(getpid())) continue;
    // Only a process that is gone: one that runs (or that is not ours to ask about) keeps its folder.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) continue;
    std::error_code ignored;
    if (std::filesystem::remove_all(it->path(), ignored) > 0) ++removed;
  }
  const std::vector<std::string> situations = {".sit", ".vsit"};
  for (const std::string& folder : {cache, platform::userdatafolder(), platform::userdatafolder() + "SAVED/"})
    removed += wholefile::removeorphantemporaries(folder, situations);
  return removed;
}

void undosnapshot() {
  Tundoring& u = undoring;
  if (writesnapshot(undofile(u.current)) != 0) return;  // the ring stays as it was
  u.current += 1;
  u.newest = u.current;
  if (u.current - undoslots > u.oldest) u.oldest = u.current - undoslots;
  if (u.newest > 2 * undoslots - 1) {
    u.oldest -= undoslots;
    u.newest -= undoslots;
    u.current -= undoslots;
  }
}

void undodrop() {
  if (!canundo()) return;
  undoring.current -= 1;
  undoring.newest = undoring.current;
}

bool canundo() { return undoring.current > undoring.oldest; }
bool canredo() { return undoring.current < undoring.newest; }

void undostep() {
  if (!canundo()) return;
  Tundoring& u = undoring;
  if (u.current == u.newest) {
    // The displayed state has no snapshot yet: write one so that it can be redone.
    const int before = u.current;
    undosnapshot();
    if (u.current != before) {
      u.current -= 1;
      u.newest = u.current;
    }
  }
  u.current -= 1;
  loadsnapshot(undofile(u.current));
}

void redostep() {
  if (!canredo()) return;
  undoring.current += 1;
  loadsnapshot(undofile(undoring.current));
}

void loadquicksituation(int n) { loadsnapshot(quicksituationfile(n)); }

int savequicksituation(int n) { return writesnapshot(quicksituationfile(n)); }
