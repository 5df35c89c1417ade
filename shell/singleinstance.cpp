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
    // For people looking at the folder: the holder's process id, written over the last holder's and cut to its
    // length (emptying the file first would give its block back to the disc and take a new one at every start,
    // a synchronous discard on some file systems).
    const std::string pid = std::to_string(getpid()) + "\n";
    if (::pwrite(fd, pid.data(), pid.size(), 0) < 0 || ftruncate(fd, static_cast<off_t>(pid.size())) != 0) {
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

// One hand-over connection: its socket, the bytes decoded so far and its two clocks. It deletes itself (with the
// socket) when the connection ends, whatever ends it.
class Tinstanceserver::Tconnection : public QObject {
 public:
  Tconnection(int fd, const Thandoverlimits& limits, QObject* server)
      : QObject(server), fd_(fd), idlems_(limits.idlems), notifier_(fd, QSocketNotifier::Read, this) {
    lastheard_ = platform::monotonicms();
    // A connection that goes quiet, or closes, before its end frame queues nothing; nor does one that is still
    // at it when its time is up, however often it sends a byte.
    idle_.setSingleShot(true);
    idle_.start(idlems_);
    life_.setSingleShot(true);
    life_.start(limits.lifems);
    connect(&idle_, &QTimer::timeout, this, [this] { end(); });
    connect(&life_, &QTimer::timeout, this, [this] { end(); });
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { readable(); });
  }
  ~Tconnection() override {
    notifier_.setEnabled(false);
    platform::closelocal(fd_);
  }

  bool ended() const { return ended_; }
  // When a byte last came (monotonic ms; the accept before the first).
  std::int64_t lastheard() const { return lastheard_; }

  // Gives the connection's place to a newer one: what the peer already sent is read first (a second start
  // whose end frame waits is served), then the connection closes, queueing nothing more.
  void giveway() {
    readable();
    end();
  }

 private:
  void end() {
    if (ended_) return;
    ended_ = true;
    notifier_.setEnabled(false);
    idle_.stop();
    life_.stop();
    deleteLater();
  }

  // One answer byte (the peer reads it before it sees the close). Never waits: a peer that does not read its
  // answers loses them, and never holds the window up.
  void answer(char byte) { platform::sendlocal(fd_, &byte, 1, 0); }

  void readable() {
    if (ended_) return;
    char chunk[4096];
    while (decoder_.status() == Thandoverdecoder::more) {
      const long n = platform::receivelocal(fd_, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EAGAIN) break;
      if (n <= 0) return end();  // closed by the peer, or broken
      lastheard_ = platform::monotonicms();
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
    idle_.start(idlems_);
  }

  int fd_;
  int idlems_;
  QSocketNotifier notifier_;
  QTimer idle_;  // restarted by every byte
  QTimer life_;  // from the accept, never restarted
  std::int64_t lastheard_ = 0;
  Thandoverdecoder decoder_;
  bool ended_ = false;
};

Tinstanceserver::Tinstanceserver(const std::string& folder, QObject* parent, Thandoverlimits limits)
    : QObject(parent), path_(folder.empty() ? std::string() : folder + "instance.sock"), limits_(limits) {}

Tinstanceserver::~Tinstanceserver() {
  delete notifier_;
  platform::closelocal(listener_);
  // The connections die with this object (their parent); they must not look for it then.
  for (Tconnection* connection : connections_) disconnect(connection, nullptr, this, nullptr);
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

int Tinstanceserver::connections() const {
  return static_cast<int>(std::count_if(connections_.begin(), connections_.end(),
                                        [](const Tconnection* c) { return !c->ended(); }));
}

void Tinstanceserver::accept() {
  for (int fd; (fd = platform::acceptlocal(listener_)) >= 0;) {
    // Only this user's processes are served.
    if (platform::localpeeruid(fd) != static_cast<long>(getuid())) {
      platform::closelocal(fd);
      continue;
    }
    // So many at once: the one silent the longest gives way to the newest. A second start sends everything at
    // once and is done within moments, so peers that connect and stay, or trickle, can never keep it out.
    while (connections() >= std::max(1, limits_.connections)) {
      Tconnection* oldest = nullptr;
      for (Tconnection* c : connections_)
        if (!c->ended() && (!oldest || c->lastheard() < oldest->lastheard())) oldest = c;
      oldest->giveway();
    }
    auto* connection = new Tconnection(fd, limits_, this);
    connections_.push_back(connection);
    connect(connection, &QObject::destroyed, this, [this, connection] {
      connections_.erase(std::remove(connections_.begin(), connections_.end(), connection), connections_.end());
    });
  }
}

// ---- Client --------------------------------------------------------------------------------------------------

namespace {

// How the answers to a part of a hand-over came.
enum class Tanswers {
  acknowledged,  // every one an acknowledgement
  refused,       // the running instance refused the strings
  closed,        // the connection closed (or broke) first
  silent,        // the time was up first
};

// Waits until `until` (monotonic ms) for `count` answer bytes.
Tanswers answers(int fd, int count, std::int64_t until) {
  for (int got = 0; got < count;) {
    const long left = static_cast<long>(until - platform::monotonicms());
    if (left <= 0) return Tanswers::silent;
    char bytes[maxhandoverstrings + 1];
    const std::size_t want = std::min<std::size_t>(sizeof bytes, static_cast<std::size_t>(count - got));
    const long n = platform::receivelocal(fd, bytes, want, static_cast<int>(left));
    if (n < 0 && errno == EAGAIN) return Tanswers::silent;
    if (n <= 0) return Tanswers::closed;
    for (long i = 0; i < n; ++i)
      if (bytes[i] != handoverack) return Tanswers::refused;
    got += static_cast<int>(n);
  }
  return Tanswers::acknowledged;
}

// How one connection's hand-over ended.
enum class Tattempt {
  handedover,   // the end frame was acknowledged: every string is queued
  refused,      // the running instance refused them: none is queued
  dropped,      // closed before the end frame went out: none is queued, another try is safe
  silent,       // no answer in time before the end frame went out: none is queued
  unconfirmed,  // the end frame went out but its answer did not come: not to be sent again
};

// One connection: the strings, each acknowledged, then the end frame, whose answer says that they were queued;
// everything within `answerms`.
Tattempt handoveronce(int fd, const std::string& frames, int strings, int answerms) {
  const std::int64_t until = platform::monotonicms() + answerms;
  const auto left = [&] { return static_cast<int>(std::max<std::int64_t>(0, until - platform::monotonicms())); };
  const auto failedsend = [] { return errno == EAGAIN ? Tattempt::silent : Tattempt::dropped; };
  if (!platform::sendlocal(fd, frames.data(), frames.size(), left())) return failedsend();
  switch (answers(fd, strings, until)) {
    case Tanswers::acknowledged: break;
    case Tanswers::refused: return Tattempt::refused;
    case Tanswers::closed: return Tattempt::dropped;
    case Tanswers::silent: return Tattempt::silent;
  }
  // The 4 bytes of the end frame go out whole or not at all (the socket has room for far more).
  const std::string end = handoverendframe();
  if (!platform::sendlocal(fd, end.data(), end.size(), left())) return failedsend();
  switch (answers(fd, 1, until)) {
    case Tanswers::acknowledged: return Tattempt::handedover;
    case Tanswers::refused: return Tattempt::refused;
    case Tanswers::closed:
    case Tanswers::silent: break;
  }
  return Tattempt::unconfirmed;
}

}  // namespace

Thandoverresult handoverto(const std::string& folder, const std::vector<std::string>& strings, int waitms,
                           int answerms) {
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
  const std::int64_t deadline = platform::monotonicms() + waitms;
  // The running instance may still be starting, or busy with other peers: look for it again and again until
  // the time is up. A try that ended before its end frame went out queued nothing, so another one is safe.
  bool reached = false;
  for (;;) {
    const int fd = platform::connectlocal(path, 200);
    if (fd >= 0) {
      reached = true;
      const Tattempt attempt = handoveronce(fd, frames, static_cast<int>(strings.size()), answerms);
      platform::closelocal(fd);
      switch (attempt) {
        case Tattempt::handedover: return Thandoverresult::handedover;
        case Tattempt::refused:
          std::fprintf(stderr, "quilmar: the running instance refused the arguments\n");
          return Thandoverresult::refused;
        case Tattempt::silent:
          std::fprintf(stderr, "quilmar: the running instance did not answer within %d ms\n", answerms);
          return Thandoverresult::refused;
        case Tattempt::unconfirmed:
          std::fprintf(stderr, "quilmar: the running instance did not confirm that it took the arguments\n");
          return Thandoverresult::refused;
        case Tattempt::dropped: break;
      }
    }
    if (platform::monotonicms() >= deadline) break;
    usleep(50000);
  }
  if (!reached) return Thandoverresult::noinstance;
  std::fprintf(stderr, "quilmar: the running instance closed every connection within %d ms; arguments not handed over\n",
               waitms);
  return Thandoverresult::refused;
}
