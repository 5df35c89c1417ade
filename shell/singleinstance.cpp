// One instance per user: lock, slot, socket server and client.
#include "shell/singleinstance.h"

#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/localsocket.h"
#include "platform/platform.h"
#include "shell/skyview.h"

namespace {

// A folder we may trust: a real folder (not a link), ours, no access for group or others.
bool safefolder(const std::string& folder) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// This machine's name as a file name ("host" when the system does not tell); a shared home folder then keeps
// one runtime folder per machine.
std::string hostname() {
  char name[256] = {};
  std::string text;
  if (gethostname(name, sizeof name - 1) == 0)
    for (const char* p = name; *p != '\0'; ++p) text += (*p == '/' || *p == '.') ? '_' : *p;
  return text.empty() ? std::string("host") : text;
}

}  // namespace

bool sessionruntimefolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && runtime[0] == '/' && safefolder(runtime);
}

std::string instancefolder() {
  std::string folder;
  if (sessionruntimefolder()) {
    folder = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/quilmar";
  } else {
    const std::string cache = platform::usercachefolder();
    platform::makefolders(cache);
    folder = cache + "runtime-" + hostname();
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "quilmar: cannot create %s; no single instance\n", folder.c_str());
    return {};
  }
  if (!safefolder(folder)) {
    std::fprintf(stderr, "quilmar: %s is not a private folder; no single instance\n", folder.c_str());
    return {};
  }
  // The socket's whole path must fit the address of a local socket.
  if ((folder + "/instance.sock").size() >= sizeof(sockaddr_un{}.sun_path)) {
    std::fprintf(stderr, "quilmar: the runtime folder %s is too deep for a local socket; no single instance\n",
                 folder.c_str());
    return {};
  }
  return folder + "/";
}

// ---- Frames ---------------------------------------------------------------------------------------------------

namespace {
std::string countbytes(std::uint32_t n) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((n >> (8 * i)) & 0xFF);
  return bytes;
}
}  // namespace

std::string encodehandoverframe(const std::string& text) {
  if (text.empty() || text.size() > maxhandoverbytes || text.find('\0') != std::string::npos) return {};
  return countbytes(static_cast<std::uint32_t>(text.size())) + text;
}

std::string handoverendframe() { return countbytes(0); }

Thandoverdecoder::Tfed Thandoverdecoder::feed(const char* data, std::size_t size) {
  Tfed fed;
  std::size_t at = 0;
  while (status_ == more && at < size) {
    if (expected_ == 0) {
      // Reading the 4-byte count.
      const std::size_t n = std::min(4 - buffer_.size(), size - at);
      buffer_.append(data + at, n);
      at += n;
      if (buffer_.size() < 4) break;
      std::uint32_t count = 0;
      for (int i = 0; i < 4; ++i) count |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[i])) << (8 * i);
      buffer_.clear();
      if (count == 0) {
        // The end frame: the hand-over is complete (one with no string at all is not a hand-over).
        status_ = strings_.empty() ? refused : ended;
        break;
      }
      if (count > maxhandoverbytes || strings_.size() >= static_cast<std::size_t>(maxhandoverstrings)) {
        status_ = refused;
        break;
      }
      expected_ = count;
      buffer_.reserve(count);
    } else {
      const std::size_t n = std::min<std::size_t>(expected_ - buffer_.size(), size - at);
      buffer_.append(data + at, n);
      at += n;
      if (buffer_.size() < expected_) break;
      if (buffer_.find('\0') != std::string::npos) {
        status_ = refused;
        break;
      }
      expected_ = 0;
      strings_.push_back(std::move(buffer_));
      buffer_ = std::string();
      ++fed.strings;
    }
  }
  if (status_ == refused) {
    strings_.clear();
    buffer_.clear();
  }
  fed.status = status_;
  return fed;
}

std::vector<std::string> Thandoverdecoder::take() {
  if (status_ != ended) return {};
  return std::exchange(strings_, {});
}

// ---- Lock and slot -------------------------------------------------------------------------------------------

Tfilelock::Tfilelock(const std::string& path) {
  // Twice at most: once more after removing something that is not a regular file of the user's.
  for (int attempt = 0; attempt < 2 && fd_ < 0; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    struct stat st {};
    const bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid();
    if (!regular) {
      if (fd >= 0) ::close(fd);
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);  // inside the program's private folder
      continue;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);  // another process holds it
      return;
    }
    // For people looking at the folder: the holder's process id.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
      // Only informative: the lock holds whatever the file says.
    }
    fd_ = fd;
  }
}

Tfilelock::~Tfilelock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

Tinstancelock::Tinstancelock(const std::string& folder) {
  if (folder.empty()) return;
  lock_ = std::make_unique<Tfilelock>(folder + "instance.lock");
  if (!lock_->held()) lock_.reset();
}

Tinstancelock::~Tinstancelock() = default;

bool Tinstancelock::held() const { return lock_ && lock_->held(); }

Tinstanceslot::Tinstanceslot(const std::string& folder) {
  if (folder.empty()) return;
  for (int n = 0; n < maxinstanceslots; ++n) {
    auto lock = std::make_unique<Tfilelock>(folder + "slot" + std::to_string(n) + ".lock");
    if (lock->held()) {
      lock_ = std::move(lock);
      slot_ = n;
      return;
    }
  }
}

Tinstanceslot::~Tinstanceslot() = default;

// ---- Server --------------------------------------------------------------------------------------------------

// One hand-over connection: its socket, the bytes decoded so far and the idle clock. It deletes itself (with
// the socket) when the connection ends, whatever ends it.
class Tinstanceserver::Tconnection : public QObject {
 public:
  Tconnection(int fd, QObject* server) : QObject(server), fd_(fd), notifier_(fd, QSocketNotifier::Read, this) {
    idle_.setSingleShot(true);
    idle_.start(handoveridlems);
    // A connection that goes quiet, or closes, before its end frame queues nothing.
    connect(&idle_, &QTimer::timeout, this, [this] { end(); });
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { readable(); });
  }
  ~Tconnection() override {
    notifier_.setEnabled(false);
    platform::closelocal(fd_);
  }

 private:
  void end() {
    notifier_.setEnabled(false);
    idle_.stop();
    deleteLater();
  }

  // One answer byte (the peer reads it before it sees the close).
  void answer(char byte) { platform::sendlocal(fd_, &byte, 1, handoverwaitms); }

  void readable() {
    char chunk[4096];
    while (decoder_.status() == Thandoverdecoder::more) {
      const long n = platform::receivelocal(fd_, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EAGAIN) break;
      if (n <= 0) return end();  // closed by the peer, or broken
      const Thandoverdecoder::Tfed fed = decoder_.feed(chunk, static_cast<std::size_t>(n));
      for (int i = 0; i < fed.strings; ++i) answer(handoverack);
      if (fed.status == Thandoverdecoder::ended) {
        // All strings arrived: they are queued together, in order, for the sky view's idle pass.
        for (const std::string& text : decoder_.take()) pushcommand(text);
        invalidateview();
        answer(handoverack);
      } else if (fed.status == Thandoverdecoder::refused) {
        answer(handoverrefused);
      }
      if (fed.status != Thandoverdecoder::more) return end();
    }
    idle_.start(handoveridlems);
  }

  int fd_;
  QSocketNotifier notifier_;
  QTimer idle_;
  Thandoverdecoder decoder_;
};

Tinstanceserver::Tinstanceserver(const std::string& folder, QObject* parent)
    : QObject(parent), path_(folder.empty() ? std::string() : folder + "instance.sock") {}

Tinstanceserver::~Tinstanceserver() {
  delete notifier_;
  platform::closelocal(listener_);
}

bool Tinstanceserver::listen() {
  if (path_.empty()) return false;
  // Only the holder of the instance lock listens, so a socket file found here belongs to a process that died.
  ::unlink(path_.c_str());
  listener_ = platform::listenlocal(path_, maxhandoverconnections);
  if (listener_ < 0) {
    std::fprintf(stderr, "quilmar: cannot listen on %s: %s\n", path_.c_str(), std::strerror(errno));
    return false;
  }
  notifier_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &Tinstanceserver::accept);
  return true;
}

void Tinstanceserver::accept() {
  for (int fd; (fd = platform::acceptlocal(listener_)) >= 0;) {
    // Only this user's processes are served, and only so many at once.
    if (connections_ >= maxhandoverconnections || platform::localpeeruid(fd) != static_cast<long>(getuid())) {
      platform::closelocal(fd);
      continue;
    }
    ++connections_;
    connect(new Tconnection(fd, this), &QObject::destroyed, this, [this] { --connections_; });
  }
}

// ---- Client --------------------------------------------------------------------------------------------------

namespace {

// Waits for `count` answer bytes; true when they all came within handoverwaitms and were acknowledgements.
bool acknowledged(int fd, int count) {
  const std::int64_t until = platform::monotonicms() + handoverwaitms;
  for (int got = 0; got < count;) {
    const long left = static_cast<long>(until - platform::monotonicms());
    char answers[maxhandoverstrings + 1];
    const std::size_t want = std::min<std::size_t>(sizeof answers, static_cast<std::size_t>(count - got));
    const long n = left > 0 ? platform::receivelocal(fd, answers, want, static_cast<int>(left)) : -1;
    if (n <= 0) return false;
    for (long i = 0; i < n; ++i)
      if (answers[i] != handoverack) return false;
    got += static_cast<int>(n);
  }
  return true;
}

}  // namespace

Thandoverresult handoverto(const std::string& folder, const std::vector<std::string>& strings, int waitms) {
  if (folder.empty()) return Thandoverresult::noinstance;
  // Every string must be sendable: a hand-over that would lose one is not made at all (the running instance
  // would take the string after a lost file name for that file).
  std::string frames;
  for (const auto& text : strings) {
    const std::string frame = encodehandoverframe(text);
    if (frame.empty()) {
      std::fprintf(stderr, "quilmar: argument not handed over (empty, longer than %u bytes or not text): %.60s\n",
                   static_cast<unsigned>(maxhandoverbytes), text.c_str());
      return Thandoverresult::refused;
    }
    frames += frame;
  }
  const std::string path = folder + "instance.sock";
  const std::int64_t start = platform::monotonicms();
  int fd = -1;
  // The running instance may still be starting: look for it again and again until the time is up.
  while ((fd = platform::connectlocal(path, 200)) < 0) {
    if (platform::monotonicms() - start > waitms) return Thandoverresult::noinstance;
    usleep(50000);
  }
  // The strings, each acknowledged; then the end frame, whose answer says that they were queued.
  const std::string end = handoverendframe();
  const bool sent = platform::sendlocal(fd, frames.data(), frames.size(), handoverwaitms) &&
                    acknowledged(fd, static_cast<int>(strings.size())) &&
                    platform::sendlocal(fd, end.data(), end.size(), handoverwaitms) && acknowledged(fd, 1);
  platform::closelocal(fd);
  if (!sent) {
    std::fprintf(stderr, "quilmar: the running instance did not take the arguments\n");
    return Thandoverresult::refused;
  }
  return Thandoverresult::handedover;
}
