// One instance per user: lock, slot, socket server and client.
#include "shell/singleinstance.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

}  // namespace

std::string instancefolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder;
  if (runtime && runtime[0] == '/') {
    folder = std::string(runtime) + "/quilmar";
  } else {
    folder = "/tmp/quilmar-" + std::to_string(getuid());
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (!safefolder(folder)) {
    std::fprintf(stderr, "quilmar: %s is not a private folder; single-instance hand-over disabled\n",
                 folder.c_str());
    return {};
  }
  return folder + "/";
}

// ---- Frames ---------------------------------------------------------------------------------------------------

std::string encodehandoverframe(const std::string& text) {
  if (text.empty() || text.size() > maxhandoverbytes || text.find('\0') != std::string::npos) return {};
  const auto n = static_cast<std::uint32_t>(text.size());
  std::string frame;
  frame.reserve(4 + text.size());
  for (int i = 0; i < 4; ++i) frame += static_cast<char>((n >> (8 * i)) & 0xFF);
  frame += text;
  return frame;
}

Thandoverdecoder::Tstatus Thandoverdecoder::feed(const char* data, std::size_t size,
                                                 const std::function<void(std::string)>& take) {
  std::size_t at = 0;
  while (!refused_ && at < size) {
    if (expected_ == 0) {
      // Reading the 4-byte count.
      const std::size_t need = 4 - buffer_.size();
      const std::size_t n = std::min(need, size - at);
      buffer_.append(data + at, n);
      at += n;
      if (buffer_.size() < 4) break;
      std::uint32_t count = 0;
      for (int i = 0; i < 4; ++i) count |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer_[i])) << (8 * i);
      buffer_.clear();
      if (count == 0 || count > maxhandoverbytes || strings_ >= maxhandoverstrings) {
        refused_ = true;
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
        refused_ = true;
        break;
      }
      ++strings_;
      expected_ = 0;
      std::string text;
      text.swap(buffer_);
      take(std::move(text));
    }
  }
  return refused_ ? refused : more;
}

// ---- Lock and slot -------------------------------------------------------------------------------------------

Tinstancelock::Tinstancelock(const std::string& folder) {
  if (folder.empty()) return;
  lock_ = std::make_unique<QLockFile>(qpath(folder + "instance.lock"));
  // Never stale by age: only a lock whose process is gone is taken over.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) lock_.reset();
}

Tinstancelock::~Tinstancelock() = default;

bool Tinstancelock::held() const { return lock_ && lock_->isLocked(); }

Tinstanceslot::Tinstanceslot(const std::string& folder) {
  if (folder.empty()) return;
  for (int n = 0; n < maxinstanceslots; ++n) {
    auto lock = std::make_unique<QLockFile>(qpath(folder + "slot" + std::to_string(n) + ".lock"));
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
      lock_ = std::move(lock);
      slot_ = n;
      return;
    }
  }
}

Tinstanceslot::~Tinstanceslot() = default;

// ---- Server --------------------------------------------------------------------------------------------------

Tinstanceserver::Tinstanceserver(const std::string& folder, std::function<void(const std::string&)> received,
                                 QObject* parent)
    : QObject(parent), path_(folder.empty() ? std::string() : folder + "instance.sock"),
      received_(std::move(received)) {}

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
    connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      --connections_;
      socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, decoder, idle] {
      char chunk[4096];
      while (socket->bytesAvailable() > 0) {
        const qint64 n = socket->read(chunk, sizeof chunk);
        if (n <= 0) break;
        const auto status = decoder->feed(chunk, static_cast<std::size_t>(n), [&](std::string text) {
          received_(text);
          socket->write(&handoverack, 1);
        });
        if (status == Thandoverdecoder::refused) {
          socket->write(&handoverrefused, 1);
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

bool handoverto(const std::string& folder, const std::vector<std::string>& strings, int waitms) {
  if (folder.empty()) return false;
  const QString path = qpath(folder + "instance.sock");
  QElapsedTimer clock;
  clock.start();
  QLocalSocket socket;
  // The running instance may still be starting: look for it again and again until the time is up.
  for (;;) {
    socket.connectToServer(path);
    if (socket.waitForConnected(200)) break;
    socket.abort();
    if (clock.elapsed() > waitms) return false;
    QThread::msleep(50);
  }
  for (const auto& text : strings) {
    const std::string frame = encodehandoverframe(text);
    if (frame.empty()) {
      std::fprintf(stderr, "quilmar: argument not handed over (empty, too long or not text): %.60s\n", text.c_str());
      continue;
    }
    socket.write(frame.data(), static_cast<qint64>(frame.size()));
    char answer = 0;
    bool answered = socket.waitForBytesWritten(handoverwaitms);
    while (answered && socket.bytesAvailable() < 1) answered = socket.waitForReadyRead(handoverwaitms);
    if (!answered || socket.read(&answer, 1) != 1 || answer != handoverack) {
      std::fprintf(stderr, "quilmar: the running instance refused the argument: %.60s\n", text.c_str());
      break;
    }
  }
  socket.disconnectFromServer();
  return true;
}
