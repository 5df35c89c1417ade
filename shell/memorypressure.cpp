// The system's requests to free memory (see shell/memorypressure.h).
#include "shell/memorypressure.h"
#include "shell/chartservices.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/platform.h"
#include "shell/memoryrelief.h"
#include "shell/splash.h"

namespace {

bool writeall(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Reads and drops what waits on the descriptor; false when the other end has gone.
bool drain(int fd) {
  char chunk[256];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) continue;
    return n < 0;  // 0: the end of the stream; -1 with EAGAIN: nothing more for now
  }
}

// Whether `path` is a pressure file of the kernel: one of /proc/pressure, or the memory.pressure file of a
// control group (and, given `fd`, whether the file open there is on the same kind of file system). Any other
// regular file is never written into.
bool kernelpressurefile(const std::string& path, int fd = -1) {
  struct statfs system {};
  if ((fd >= 0 ? ::fstatfs(fd, &system) : ::statfs(path.c_str(), &system)) != 0) return false;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return false;
  const std::string real = resolved;
  std::free(resolved);
  if (system.f_type == PROC_SUPER_MAGIC) return real.rfind("/proc/pressure/", 0) == 0;
  const std::string name = real.substr(real.rfind('/') + 1);
  return (system.f_type == CGROUP2_SUPER_MAGIC || system.f_type == CGROUP_SUPER_MAGIC) && name == "memory.pressure";
}

}  // namespace

std::string owncgroupmemorypressure() {
  // "0::/user.slice/.../app.scope": the unified hierarchy's line.
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("0::", 0) != 0) continue;
    const std::string group = line.substr(3);
    if (group.empty() || group[0] != '/') return {};
    return "/sys/fs/cgroup" + (group == "/" ? std::string() : group) + "/memory.pressure";
  }
  return {};
}

Tmemorypressure::Tmemorypressure(QObject* parent, int gapms) : QObject(parent) {
  const char* watch = std::getenv(memorypressurewatchvariable);
  std::string path;
  QByteArray trigger;
  if (watch) {
    path = watch;
    if (path.empty() || path == "/dev/null") return;
    if (const char* written = std::getenv(memorypressurewritevariable))
      trigger = QByteArray::fromBase64(QByteArray(written));
  } else {
    path = owncgroupmemorypressure();
    if (path.empty()) return;
    trigger = QByteArray(defaultmemorypressuretrigger, static_cast<qsizetype>(std::strlen(defaultmemorypressuretrigger) + 1));
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  // Anything but a pressure file, a FIFO or a socket is left alone, with a line in the start-up log.
  const auto ignore = [&] {
    ignored_ = platform::utf8tocp1252(path) +
               ": non \xE8 un file di pressione della memoria del kernel, n\xE9 una FIFO, n\xE9 un socket: ignorato";
    if (startupwindow) startupwindow->logline(ignored_);
  };
  QSocketNotifier::Type type = QSocketNotifier::Read;
  if (S_ISREG(st.st_mode)) {
    // A pressure file of the kernel: the trigger, then priority data at each report. An ordinary file under the
    // name is left as it is.
    if (!kernelpressurefile(path)) {
      ignore();
      return;
    }
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0 && !kernelpressurefile(path, fd_)) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ < 0) return;
    if (!trigger.isEmpty() && !writeall(fd_, trigger)) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    type = QSocketNotifier::Exception;
  } else if (S_ISFIFO(st.st_mode)) {
    // Opened for writing too, so that the FIFO never reads as closed between two writers.
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    drains_ = true;
    if (!trigger.isEmpty()) {
      writeall(fd_, trigger);
      drain(fd_);  // what this end wrote is no report
    }
  } else if (S_ISSOCK(st.st_mode)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        (!trigger.isEmpty() && !writeall(fd_, trigger))) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    drains_ = true;
  } else {
    ignore();
    return;
  }
  notifier_ = new QSocketNotifier(fd_, type, this);
  connect(notifier_, &QSocketNotifier::activated, this, &Tmemorypressure::report);
  pause_ = new QTimer(this);
  pause_->setSingleShot(true);
  pause_->setInterval(gapms);
  connect(pause_, &QTimer::timeout, this, &Tmemorypressure::resume);
}

Tmemorypressure::~Tmemorypressure() {
  if (fd_ >= 0) ::close(fd_);
}

void Tmemorypressure::report() {
  if (chartloading()) {
    // The chart's data are being loaded on their own thread: what they hold is freed once they are there. The
    // request stays where it came from and is reported after the gap.
    notifier_->setEnabled(false);
    pause_->start();
    return;
  }
  if (drains_ && !drain(fd_)) {
    // The other end of the socket has gone: no more reports.
    notifier_->setEnabled(false);
    return;
  }
  ++reports_;
  reclaimmemory();
  // Deaf until the gap has passed: what arrives meanwhile waits in the FIFO or socket (or, for a pressure
  // file, the kernel's next event) and makes at most one report then.
  notifier_->setEnabled(false);
  pause_->start();
}

void Tmemorypressure::resume() { notifier_->setEnabled(true); }
