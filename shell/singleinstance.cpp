// One instance per user: lock, slot, socket server and client.
#include "shell/singleinstance.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/platform.h"
#include "shell/skyview.h"

namespace {

// A folder we may trust: a real folder (not a link), ours, no access for group or others.
bool safefolder(const std::string& folder) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

QString qpath(const std::string& path) { return QString::fromLocal8Bit(path.c_str()); }

// The uid of the process at the other end of a connected local socket; -1 when it cannot be read.
long peeruid(qintptr descriptor) {
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return -1;
  return static_cast<long>(credentials.uid);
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

Tinstanceserver::Tinstanceserver(const std::string& folder, QObject* parent)
    : QObject(parent), path_(folder.empty() ? std::string() : folder + "instance.sock") {}

Tinstanceserver::~Tinstanceserver() {
  if (server_) server_->close();
}

bool Tinstanceserver::listen() {
  if (path_.empty()) return false;
  // Only the holder of the instance lock listens, so a socket file found here belongs to a process that died.
  QLocalServer::removeServer(qpath(path_));
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->setMaxPendingConnections(maxhandoverconnections);
  connect(server_, &QLocalServer::newConnection, this, &Tinstanceserver::accept);
  if (!server_->listen(qpath(path_))) {
    std::fprintf(stderr, "quilmar: cannot listen on %s: %s\n", path_.c_str(),
                 server_->errorString().toLocal8Bit().constData());
    return false;
  }
  return true;
}

void Tinstanceserver::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (connections_ >= maxhandoverconnections || peeruid(socket->socketDescriptor()) != static_cast<long>(getuid())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++connections_;
    auto decoder = std::make_shared<Thandoverdecoder>();
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->start(handoveridlems);
    // A connection that goes quiet, or closes, before its end frame queues nothing.
    connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      --connections_;
      socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [socket, decoder, idle] {
      char chunk[4096];
      while (socket->bytesAvailable() > 0 && decoder->status() == Thandoverdecoder::more) {
        const qint64 n = socket->read(chunk, sizeof chunk);
        if (n <= 0) break;
        const Thandoverdecoder::Tfed fed = decoder->feed(chunk, static_cast<std::size_t>(n));
        for (int i = 0; i < fed.strings; ++i) socket->write(&handoverack, 1);
        if (fed.status == Thandoverdecoder::ended) {
          // All strings arrived: they are queued together, in order, for the sky view's idle pass.
          for (const std::string& text : decoder->take()) pushcommand(text);
          invalidateview();
          socket->write(&handoverack, 1);
        } else if (fed.status == Thandoverdecoder::refused) {
          socket->write(&handoverrefused, 1);
        }
        if (fed.status != Thandoverdecoder::more) {
          idle->stop();
          socket->flush();
          socket->disconnectFromServer();
          return;
        }
      }
      idle->start(handoveridlems);
    });
  }
}

// ---- Client --------------------------------------------------------------------------------------------------

namespace {

// Writes the bytes and waits until they are out.
bool sendbytes(QLocalSocket& socket, const std::string& bytes) {
  if (socket.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) return false;
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(handoverwaitms)) return false;
  return true;
}

// Waits for `count` answer bytes; true when they all came and were acknowledgements.
bool acknowledged(QLocalSocket& socket, int count) {
  QElapsedTimer clock;
  clock.start();
  for (int got = 0; got < count;) {
    if (socket.bytesAvailable() < 1) {
      const int left = handoverwaitms - static_cast<int>(clock.elapsed());
      if (left <= 0 || !socket.waitForReadyRead(left)) return false;
      continue;
    }
    char answer = 0;
    if (socket.read(&answer, 1) != 1 || answer != handoverack) return false;
    ++got;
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
  const QString path = qpath(folder + "instance.sock");
  QElapsedTimer clock;
  clock.start();
  QLocalSocket socket;
  // The running instance may still be starting: look for it again and again until the time is up.
  for (;;) {
    socket.connectToServer(path);
    if (socket.waitForConnected(200)) break;
    socket.abort();
    if (clock.elapsed() > waitms) return Thandoverresult::noinstance;
    QThread::msleep(50);
  }
  // The strings, each acknowledged; then the end frame, whose answer says that they were queued.
  const std::string end = handoverendframe();
  const bool sent = sendbytes(socket, frames) && acknowledged(socket, static_cast<int>(strings.size())) &&
                    sendbytes(socket, end) && acknowledged(socket, 1);
  socket.abort();
  if (!sent) {
    std::fprintf(stderr, "quilmar: the running instance did not take the arguments\n");
    return Thandoverresult::refused;
  }
  return Thandoverresult::handedover;
}
