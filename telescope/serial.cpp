#include "telescope/serial.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

Tserialconfig serialconfig;

void resetserialconfig() { serialconfig = Tserialconfig{}; }

namespace {

// Set by serialinterrupt: waits end at once and transfers fail.
std::atomic<bool> interrupted{false};

// Longest single poll: a wait that serialinterrupt should end notices it within this.
constexpr long long pollslicems = 20;

// The open port. Module state: one port, one caller thread at a time.
struct Tseriallink {
  int handle = -1;               // descriptor of the open port, -1 when none
  termios saved{};               // the port's settings before serialopen, put back by serialclose
  int porttimeoutms = 5000;      // longest wait of one byte transfer (already scaled)
  bool broken = false;           // the port hung up or failed: every transfer fails at once until close
};
Tseriallink port;

using Tclock = std::chrono::steady_clock;

// Milliseconds since start.
long long elapsedms(Tclock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Tclock::now() - start).count();
}

// A limit in milliseconds after the configured scale; never negative.
long long scaled(long long ms) {
  const double s = serialconfig.timescale;
  if (!(s > 0) || ms <= 0) return 0;
  const double v = std::ceil(static_cast<double>(ms) * s);
  return v > 1e9 ? 1000000000LL : static_cast<long long>(v);
}

// Waits until the descriptor is ready for events or waitms passes. 1 ready, 0 time out, -1 failure or
// hang-up (marks the link broken).
int waitready(short events, long long waitms) {
  const auto start = Tclock::now();
  for (;;) {
    if (interrupted.load()) return 0;
    long long left = waitms - elapsedms(start);
    if (left < 0) left = 0;
    pollfd p{port.handle, events, 0};
    const int r = poll(&p, 1, static_cast<int>(std::min(left, pollslicems)));
    if (r < 0) {
      if (errno == EINTR) continue;
      port.broken = true;
      return -1;
    }
    if (r == 0) {
      if (left <= pollslicems) return 0;
      continue;
    }
    if (p.revents & events) return 1;
    port.broken = true;  // POLLHUP, POLLERR or POLLNVAL without the wanted event
    return -1;
  }
}

// One byte in or out, waiting at most waitms for the port to be ready.
bool transferbyte(unsigned char* byte, bool reading, long long waitms) {
  // An interrupt ends waiting, and reading; a byte that can go out at once still goes, so that a command is
  // never cut in two (the mount would read the next one as part of it).
  if (port.handle < 0 || port.broken || (reading && interrupted.load())) return false;
  const auto start = Tclock::now();
  for (;;) {
    const ssize_t n = reading ? read(port.handle, byte, 1) : write(port.handle, byte, 1);
    if (n == 1) return true;
    if (n == 0 && reading) {  // end of file: the other side hung up
      port.broken = true;
      return false;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      port.broken = true;
      return false;
    }
    long long left = waitms - elapsedms(start);
    if (left <= 0) return false;
    if (waitready(reading ? POLLIN : POLLOUT, left) <= 0) return false;
  }
}

// One byte within limitms: tries of at most the port time-out each, at least one try; once the limit is
// used up a try only takes a byte that is already there.
bool waittransfer(unsigned char* byte, bool reading, long long limitms) {
  const auto start = Tclock::now();
  for (;;) {
    long long left = limitms - elapsedms(start);
    if (left < 0) left = 0;
    const long long wait = left > 0 ? std::max<long long>(1, std::min<long long>(left, port.porttimeoutms)) : 0;
    if (transferbyte(byte, reading, wait)) return true;
    if (port.handle < 0 || port.broken || interrupted.load() || elapsedms(start) >= limitms) return false;
  }
}

// n bytes within limitms, stopping at the first that fails (or after the terminator when one is given).
int transfer(unsigned char* buffer, int n, long long limitms, bool reading, int terminator) {
  if (buffer == nullptr || n <= 0) return 0;
  const auto start = Tclock::now();
  int done = 0;
  while (done < n) {
    long long left = limitms - elapsedms(start);
    if (left < 0) left = 0;
    if (!waittransfer(buffer + done, reading, left)) break;
    ++done;
    if (terminator >= 0 && buffer[done - 1] == terminator) break;
  }
  return done;
}

speed_t speedcode(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return 0;
  }
}

// Serial device names in COM order: ttyS, then ttyUSB, then ttyACM, each by number.
int devicekind(const std::string& name, long* number) {
  static const char* const prefixes[] = {"ttyS", "ttyUSB", "ttyACM"};
  for (int k = 0; k < 3; ++k) {
    const std::size_t len = std::strlen(prefixes[k]);
    if (name.size() <= len || name.size() > len + 6 || name.compare(0, len, prefixes[k]) != 0) continue;
    if (!std::all_of(name.begin() + static_cast<long>(len), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    *number = std::stol(name.substr(len));
    return k;
  }
  return -1;
}

void closehandle() {
  if (port.handle >= 0) {
    ioctl(port.handle, TIOCNXCL);
    close(port.handle);  // also releases the flock
  }
  port.handle = -1;
  port.broken = false;
}

}  // namespace

std::vector<std::string> serialdevices() {
  struct Tentry {
    int kind;
    long number;
    std::string name;
  };
  std::vector<Tentry> found;
  if (DIR* dir = opendir(serialconfig.devicefolder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      long number = 0;
      const std::string name = e->d_name;
      const int kind = devicekind(name, &number);
      if (kind >= 0) found.push_back({kind, number, name});
    }
    closedir(dir);
  }
  std::sort(found.begin(), found.end(), [](const Tentry& a, const Tentry& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
  });
  std::vector<std::string> paths;
  paths.reserve(found.size());
  for (const Tentry& e : found) paths.push_back(serialconfig.devicefolder + e.name);
  return paths;
}

std::string serialportpath(const std::string& name) {
  if (name.size() < 4 || name.size() > 6) return {};
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return {};
  int n = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return {};
    n = n * 10 + (name[i] - '0');
  }
  if (n < 1) return {};
  if (const auto it = serialconfig.portpaths.find(n); it != serialconfig.portpaths.end()) return it->second;
  const std::vector<std::string> devices = serialdevices();
  return static_cast<std::size_t>(n) <= devices.size() ? devices[static_cast<std::size_t>(n) - 1] : std::string();
}

bool serialopen(const char* name, int baud, int bytesize, int parity, int stopbits, int timeoutms) {
  closehandle();  // one port at a time: a second open must not leak the first
  if (name == nullptr) return false;
  const std::string path = serialportpath(name);
  const speed_t speed = speedcode(baud);
  if (path.empty() || speed == 0 || bytesize < 5 || bytesize > 8 || parity < 0 || parity > 2 ||
      (stopbits != serialstopbits_one && stopbits != serialstopbits_two) || timeoutms < 0)
    return false;

  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios saved{};
  if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0 || tcgetattr(fd, &saved) != 0) {
    close(fd);
    return false;
  }
  termios t = saved;
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= sizes[bytesize - 5] | CREAD | CLOCAL;
  if (parity != serialparity_none) t.c_cflag |= PARENB | (parity == serialparity_odd ? PARODD : 0);
  if (stopbits == serialstopbits_two) t.c_cflag |= CSTOPB;
  // With a non-blocking descriptor, VMIN 1 makes an empty read answer EAGAIN, so that 0 means a hang-up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0 || tcsetattr(fd, TCSANOW, &t) != 0) {
    ioctl(fd, TIOCNXCL);
    close(fd);
    return false;
  }
  port.handle = fd;
  port.saved = saved;
  port.porttimeoutms = static_cast<int>(std::min<long long>(scaled(timeoutms), 1000000000LL));
  port.broken = false;
  return true;
}

bool serialclose() {
  if (port.handle >= 0) {
    tcsetattr(port.handle, TCSANOW, &port.saved);
    tcflush(port.handle, TCIFLUSH);
  }
  closehandle();
  return true;
}

bool serialpurge() { return port.handle >= 0 && tcflush(port.handle, TCIFLUSH) == 0; }

bool serialisopen() { return port.handle >= 0; }

bool serialportavailable(const std::string& name) {
  const std::string path = serialportpath(name);
  if (path.empty()) return false;
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // A port in use holds the lock (this program's own open port too) or is in exclusive mode (open fails).
  const bool free = isatty(fd) && flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);  // also releases the lock
  return free;
}

void serialinterrupt(bool on) { interrupted.store(on); }

bool serialinterrupted() { return interrupted.load(); }

bool serialreadbyte(unsigned char* byte) { return byte != nullptr && transferbyte(byte, true, port.porttimeoutms); }

bool serialwritebyte(const unsigned char* byte) {
  if (byte == nullptr) return false;
  unsigned char b = *byte;
  return transferbyte(&b, false, port.porttimeoutms);
}

bool serialwaitread(unsigned char* byte, int limitms) {
  return byte != nullptr && waittransfer(byte, true, scaled(limitms));
}

bool serialwaitwrite(const unsigned char* byte, int limitms) {
  if (byte == nullptr) return false;
  unsigned char b = *byte;
  return waittransfer(&b, false, scaled(limitms));
}

int serialread(unsigned char* buffer, int count, int limitms) {
  return transfer(buffer, count, scaled(limitms), true, -1);
}

int serialwrite(const unsigned char* buffer, int count, int limitms) {
  // transfer writes through a non-const pointer only when reading.
  return transfer(const_cast<unsigned char*>(buffer), count, scaled(limitms), false, -1);
}

int serialreaduntil(unsigned char* buffer, unsigned char terminator, int max, int limitms) {
  return transfer(buffer, max, scaled(limitms), true, terminator);
}

int serialwritestring(const char* text, int limitms) {
  if (text == nullptr) return 0;
  const std::size_t n = std::strlen(text);
  return serialwrite(reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::min<std::size_t>(n, 1 << 20)),
                     limitms);
}
