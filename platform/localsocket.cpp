// Local stream sockets (see platform/localsocket.h).
#include "platform/localsocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// The address of `path`; false when the path does not fit.
bool localaddress(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool setnonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Waits until `fd` can be read (POLLIN) or written (POLLOUT); false when the time is up (errno EAGAIN).
bool waitfor(int fd, short events, int waitms) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = poll(&p, 1, waitms < 0 ? 0 : waitms);
    if (n > 0) return true;
    if (n == 0) {
      errno = EAGAIN;
      return false;
    }
    if (errno != EINTR) return false;
  }
}

// Closes a socket whose setting up failed, keeping the failure's errno: -1.
int closefailed(int fd) {
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

int listenlocal(const std::string& path, int backlog) {
  sockaddr_un address;
  if (!localaddress(path, address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || listen(fd, backlog) != 0) {
    return closefailed(fd);
  }
  return fd;
}

int acceptlocal(int listener) {
  for (;;) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

int connectlocal(const std::string& path, int waitms) {
  sockaddr_un address;
  if (!localaddress(path, address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A local connection completes at once unless the server's queue is full: the wait for room there is the
  // socket's send time-out.
  timeval limit{};
  limit.tv_sec = waitms / 1000;
  limit.tv_usec = (waitms % 1000) * 1000;
  int status = setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (status == 0) {
    do status = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (status != 0 && errno == EINTR);
  }
  if (status != 0 || !setnonblocking(fd)) {
    return closefailed(fd);
  }
  return fd;
}

long localpeeruid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return -1;
  return static_cast<long>(credentials.uid);
}

bool sendlocal(int fd, const char* data, std::size_t size, int waitms) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitfor(fd, POLLOUT, waitms)) continue;
    return false;
  }
  return true;
}

long receivelocal(int fd, char* data, std::size_t size, int waitms) {
  for (;;) {
    const ssize_t n = recv(fd, data, size, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitms > 0 && waitfor(fd, POLLIN, waitms)) {
      waitms = 0;  // once readable, the next read does not wait
      continue;
    }
    return -1;
  }
}

void closelocal(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace platform
