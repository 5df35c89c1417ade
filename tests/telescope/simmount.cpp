/*
 * Plays the far end of a serial line: it opens a pseudo-terminal, and a thread reads what the
 * driver writes, assembles commands byte by byte and answers in the chosen protocol. Bytes go from
 * run() to feed(), for LX200 on to command(), and answers mostly leave through reply(), where a
 * fault may replace them, and then send(). Answers due later wait in delayed_ until run() finds
 * their time has come. The worker holds mutex_ while it handles bytes, so feed(), command(),
 * reply() and the senders expect it locked and must not lock it again.
 */
#include "simmount.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double pi = 3.14159265358979323846;

// Seconds on the steady clock, so a change of the system time can't shift the due times in
// delayed_.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::string format(const char* f, int a, int b, int c) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, f, a, b, c);
  return buffer;
}

std::string formatsigned(const char* f, char sign, int a, int b, int c) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, f, sign, a, b, c);
  return buffer;
}

// fmod keeps the sign of its argument, so a negative remainder gets one turn added: -pi/2 becomes
// 3*pi/2.
double wrapturn(double a) {
  a = std::fmod(a, 2 * pi);
  return a < 0 ? a + 2 * pi : a;
}

// LX200 texts of a position.
std::string rareply(double ra, bool longformat) {
  // Rounding to whole seconds comes before the split, so no field can show 60. The modulo turns
  // 23:59:59.7 into 00:00:00 rather than 24:00:00.
  const double hours = wrapturn(ra) * 12 / pi;
  if (longformat) {
    const long s = std::lround(hours * 3600) % 86400;
    return format("%02d:%02d:%02d#", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  }
  // Counts tenths of a minute, 600 to the hour: 12.575 h gives 7545, sent as "12:34.5#".
  const long t = std::lround(hours * 600) % 14400;
  return format("%02d:%02d.%01d#", static_cast<int>(t / 600), static_cast<int>(t / 10 % 60), static_cast<int>(t % 10));
}

std::string decreply(double dec, bool longformat) {
  const double degrees = dec * 180 / pi;
  // The sign is taken before the magnitude is rounded and split, because whole degrees of 0 can't
  // carry it: -0.5 degrees gives "-00*30:00#".
  const char sign = degrees < 0 ? '-' : '+';
  if (longformat) {
    const long s = std::lround(std::fabs(degrees) * 3600);
    return formatsigned("%c%02d*%02d:%02d#", sign, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                        static_cast<int>(s % 60));
  }
  const long m = std::lround(std::fabs(degrees) * 60);
  return formatsigned("%c%02d*%02d#", sign, static_cast<int>(m / 60), static_cast<int>(m % 60), 0);
}

// Numbers of "12:34:56", "12:34.5", "+12\xDF34:56" ... : the digit runs in order, and the sign.
std::vector<int> digitruns(const std::string& text, bool* negative) {
  // A value of -1 means no run is open, which keeps a run of "0" apart from no digits at all.
  // "-05*30:15" gives 5, 30, 15 and a negative sign.
  std::vector<int> runs;
  *negative = text.find('-') != std::string::npos;
  int value = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else if (value >= 0) {
      runs.push_back(value);
      value = -1;
    }
  }
  // A run that reaches the end of the text has no following character to close it.
  if (value >= 0) runs.push_back(value);
  return runs;
}

// 16-bit angle codes as a mount makes them (rounded).
unsigned racode(double ra) { return static_cast<unsigned>(std::lround(wrapturn(ra) / (2 * pi) * 65536)) & 0xFFFF; }
// The mask leaves a negative angle in two's complement: -90 degrees is -16384, sent as 0xC000.
// Readers get the sign back through int16_t.
unsigned deccode(double dec) { return static_cast<unsigned>(std::lround(dec / (2 * pi) * 65536)) & 0xFFFF; }

}  // namespace

Tsimmount::Tsimmount(Tprotocol protocol) : protocol_(protocol), random_(12345) {
  char name[256] = {0};
  // The slave end stays open for the life of the object, so the master sees no hangup when the
  // driver closes its own descriptor and opens the path again.
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    master_ = slave_ = -1;
    return;
  }
  path_ = name;
  termios t{};
  tcgetattr(slave_, &t);
  // Without raw mode the terminal would echo the replies back to the mount as input, hold them
  // until a newline and translate carriage returns.
  cfmakeraw(&t);
  tcsetattr(slave_, TCSANOW, &t);
  // send() writes with mutex_ held. A blocking write to a full terminal would stall the thread,
  // every caller waiting for the lock, and the join in the destructor.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Started last, when the descriptors and all members it uses are ready.
  thread_ = std::thread([this] { run(); });
}

// The thread must end before the descriptors close, since it polls and writes to them. It sees
// stop_ after one short wait. There is no thread to join if openpty failed, and master_ is already
// -1 after a disconnect fault.
Tsimmount::~Tsimmount() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

// The mutex is not recursive: fn must not call commands(), queuefaults() or randomfaults(), or it
// deadlocks. The reference must not be kept after fn returns.
void Tsimmount::state(const std::function<void(Tmountstate&)>& fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  fn(state_);
}

// Returns a copy, because the thread may append to the list as soon as the lock is released.
std::vector<std::string> Tsimmount::commands() {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_.commands;
}

void Tsimmount::queuefaults(std::vector<Tmountfault> faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  queued_.insert(queued_.end(), faults.begin(), faults.end());
}

// Reseeding makes the draws repeat for the same series of replies. A probability of 0 turns random
// faults off, while queued ones still apply.
void Tsimmount::randomfaults(double probability, std::uint32_t seed) {
  std::lock_guard<std::mutex> lock(mutex_);
  probability_ = probability;
  random_.seed(seed);
}

void Tsimmount::run() {
  unsigned char chunk[256];
  while (!stop_) {
    int fd;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fd = master_;
    }
    // After a disconnect the thread idles here until the destructor stops it.
    if (fd < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    // The 2 ms limit keeps delayed bytes nearly on time and lets stop_ be noticed on a silent
    // line.
    if (poll(&p, 1, 2) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      std::lock_guard<std::mutex> lock(mutex_);
      // A command in this chunk may hang up, which drops the bytes after it. A failed read gives n
      // = -1 and feeds nothing.
      for (ssize_t i = 0; i < n && master_ >= 0; ++i) feed(chunk[i]);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const double t = now();
    // The index moves on only when nothing was erased, as erasing shifts the next entry into its
    // place. Entries due in the same pass go out in the order they were queued.
    for (std::size_t i = 0; i < delayed_.size();) {
      if (delayed_[i].due <= t) {
        const std::string bytes = delayed_[i].bytes;
        delayed_.erase(delayed_.begin() + static_cast<long>(i));
        send(bytes);
      } else {
        ++i;
      }
    }
  }
}

void Tsimmount::send(const std::string& bytes) {
  if (master_ < 0 || bytes.empty()) return;
  // A full terminal buffer drops the rest, as a line without flow control would.
  const ssize_t n = write(master_, bytes.data(), bytes.size());
  (void)n;
}

void Tsimmount::sendlater(const std::string& bytes, double seconds) { delayed_.push_back({bytes, now() + seconds}); }

void Tsimmount::reply(const std::string& text) {
  Tmountfault fault = Tmountfault::none;
  // Queued faults go before random ones. A queued none is used up too: it gives one clean reply
  // without a random draw, and is not counted.
  if (!queued_.empty()) {
    fault = queued_.front();
    queued_.pop_front();
  } else if (probability_ > 0 && std::uniform_real_distribution<double>(0, 1)(random_) < probability_) {
    fault = static_cast<Tmountfault>(std::uniform_int_distribution<int>(1, mountfaultkinds - 1)(random_));
  }
  if (fault != Tmountfault::none) {
    ++injected_;
    ++kinds_[static_cast<int>(fault)];
  }
  auto randombytes = [this](std::size_t n, bool noterminator) {
    std::string s(n, '\0');
    for (char& c : s) {
      c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random_));
      if (noterminator && c == '#') c = 'x';
    }
    return s;
  };
  switch (fault) {
    case Tmountfault::none: send(text); break;
    case Tmountfault::timeout: break;
    case Tmountfault::garbage: send(randombytes(std::uniform_int_distribution<std::size_t>(1, 300)(random_), false)); break;
    case Tmountfault::shortreply:
      // The cut always loses at least one byte. A one-byte reply such as "1" therefore sends
      // nothing, though the fault is counted.
      if (text.size() > 1) send(text.substr(0, std::uniform_int_distribution<std::size_t>(1, text.size() - 1)(random_)));
      break;
    case Tmountfault::disconnect:
      // run() copies master_ afresh on each pass, and send() checks it, so -1 keeps the closed
      // descriptor from being used again.
      close(master_);
      master_ = -1;
      hungup_ = true;
      delayed_.clear();
      break;
    case Tmountfault::wrongecho: {
      std::string t = text.empty() ? std::string("?") : text;
      // Flipping the lowest bit always changes the byte: '#' becomes '"', and the "0" that accepts
      // a slew becomes "1".
      t[0] = static_cast<char>(t[0] ^ 0x01);
      send(t);
      break;
    }
    case Tmountfault::dribble: {
      // The pauses add up, so due times rise along the text and the bytes keep their order.
      double at = 0;
      for (char c : text) {
        at += std::uniform_int_distribution<int>(5, 40)(random_) / 1000.0;
        sendlater(std::string(1, c), at);
      }
      break;
    }
    case Tmountfault::flood:
      // 30 blocks of 64 bytes, 5 ms apart, the last due at 145 ms. Any '#' is replaced, so a
      // reader waiting for one finds no end.
      for (int i = 0; i < 30; ++i) sendlater(randombytes(64, true), i * 0.005);
      break;
  }
}

void Tsimmount::feed(unsigned char byte) {
  buffer_ += static_cast<char>(byte);
  Tmountstate& s = state_;
  switch (protocol_) {
    case Tprotocol::lx200: {
      // Commands run from ':' to '#'; anything outside (the leading '#') is dropped.
      const std::size_t start = buffer_.find(':');
      if (start == std::string::npos) {
        buffer_.clear();
        return;
      }
      if (byte != '#') {
        if (buffer_.size() > 256) buffer_.clear();
        return;
      }
      // Takes what lies between ':' and '#': for ":GR#" the size is 4 and start is 0, which leaves
      // the 2 characters "GR".
      const std::string text = buffer_.substr(start + 1, buffer_.size() - start - 2);
      buffer_.clear();
      s.commands.push_back(text);
      command(text);
      return;
    }
    case Tprotocol::nexstar: {
      const char c = buffer_[0];
      if (c == '?') {
        buffer_.clear();
        s.commands.push_back("?");
        reply("#");
      } else if (c == 'E') {
        buffer_.clear();
        s.commands.push_back("E");
        // Two 16-bit codes, high byte first. The braced list sets the length to 4, so zero bytes
        // are sent like any others.
        const unsigned r = racode(s.ra);
        const unsigned d = deccode(s.dec);
        reply(std::string{static_cast<char>(r >> 8), static_cast<char>(r & 0xFF), static_cast<char>(d >> 8),
                          static_cast<char>(d & 0xFF)});
      } else if (c == 'R') {
        // Waits for the letter and four data bytes. The buffer keeps the part received until then.
        if (buffer_.size() < 5) return;
        const auto b = [this](int i) { return static_cast<unsigned>(static_cast<unsigned char>(buffer_[i])); };
        s.commands.push_back("R");
        // 0x4000 is a quarter turn, pi/2. The declination goes through int16_t, so 0xC000 reads as
        // -pi/2.
        s.ra = (b(1) << 8 | b(2)) * 2 * pi / 65536;
        s.dec = static_cast<std::int16_t>(b(3) << 8 | b(4)) * 2 * pi / 65536;
        buffer_.clear();
        if (s.slewseconds > 0) {
          // This answer bypasses reply(): no fault touches it, and none is taken from the queue.
          sendlater("@", s.slewseconds);
        } else {
          reply("@");
        }
      } else {
        buffer_.clear();
      }
      return;
    }
    case Tprotocol::nexstar11:
    case Tprotocol::ultima: {
      const bool ultima = protocol_ == Tprotocol::ultima;
      std::string text;
      if (ultima) {
        if (byte != '\r') {
          if (buffer_.size() > 64) buffer_.clear();
          return;
        }
        // Drops the carriage return that ends a command. A lone one leaves an empty text, which is
        // recorded and gets no answer.
        text = buffer_.substr(0, buffer_.size() - 1);
      } else {
        const char c = buffer_[0];
        // These commands have no terminator, so the first letter sets the length: 'R' takes 10, as
        // in "R4000,c000". 0 marks an unknown letter, which is dropped.
        const std::size_t need = c == 'K' ? 2 : c == 'R' ? 10 : (c == 'E' || c == 'M') ? 1 : 0;
        if (need == 0) {
          buffer_.clear();
          return;
        }
        if (buffer_.size() < need) return;
        text = buffer_;
      }
      buffer_.clear();
      s.commands.push_back(text);
      if (text == "Ka") {
        reply(ultima ? "Ka#" : "a#");
      } else if (text == "E") {
        char r[32];
        std::snprintf(r, sizeof r, "%s%04x,%04x#", s.leadingcr ? "\r" : "", racode(s.ra), deccode(s.dec));
        reply(r);
      } else if ((text[0] == 'R' || (ultima && text[0] == 'F')) && text.size() == 10) {
        unsigned r = 0;
        unsigned d = 0;
        // Text that doesn't parse leaves the position alone but is still answered with "#".
        if (std::sscanf(text.c_str() + 1, "%4x,%4x", &r, &d) == 2) {
          s.ra = r * 2 * pi / 65536;
          s.dec = static_cast<std::int16_t>(d) * 2 * pi / 65536;
        }
        reply("#");
      } else if (text == "M") {
        reply("#");
      }
      return;
    }
  }
}

// Commands that match no branch get no answer, and neither do ":U#", the moves, the stops and the
// rates; a driver that waits for one would time out.
void Tsimmount::command(const std::string& text) {
  Tmountstate& s = state_;
  auto starts = [&text](const char* prefix) { return text.rfind(prefix, 0) == 0; };
  bool negative = false;
  if (text == "GR") {
    reply(rareply(s.ra, s.longformat));
  } else if (text == "GD") {
    reply(!s.declinationreply.empty() ? s.declinationreply : decreply(s.dec, s.longformat));
  } else if (text == "U") {
    if (s.formattoggles) s.longformat = !s.longformat;
  } else if (starts("Sr")) {
    const std::vector<int> v = digitruns(text.substr(2), &negative);
    if (v.size() == 3) {
      // After a point the third number is tenths of a minute: "12:34.5" is 12 + 34/60 + 5/600 =
      // 12.575 hours. A text without three numbers keeps the old target, yet is answered "1".
      const bool tenths = text.find('.') != std::string::npos;
      s.targetra = (v[0] + v[1] / 60.0 + (tenths ? v[2] / 600.0 : v[2] / 3600.0)) * pi / 12;
    }
    reply("1");
  } else if (starts("Sd")) {
    const std::vector<int> v = digitruns(text.substr(2), &negative);
    if (v.size() >= 2) {
      const double degrees = v[0] + v[1] / 60.0 + (v.size() > 2 ? v[2] / 3600.0 : 0);
      // The sign is applied to the sum, so "-00*30" gives -0.5 degrees.
      s.targetdec = (negative ? -degrees : degrees) * pi / 180;
    }
    reply("1");
  } else if (text == "CM") {
    s.ra = s.targetra;
    s.dec = s.targetdec;
    reply(" M31 EX GAL MAG 3.5 SZ178.0'#");
  } else if (text == "MS") {
    if (s.refuseslew) {
      reply("1Object Below Horizon#");
    } else {
      s.ra = s.targetra;
      s.dec = s.targetdec;
      reply("0");
    }
  } else if (text == "Q") {
    s.moving.clear();
  } else if (text.size() == 2 && text[0] == 'M' && std::string("nsew").find(text[1]) != std::string::npos) {
    // Each direction is held once, so a repeated start still needs only one stop.
    if (s.moving.find(text[1]) == std::string::npos) s.moving += text[1];
  } else if (text.size() == 2 && text[0] == 'Q') {
    const std::size_t at = s.moving.find(text[1]);
    if (at != std::string::npos) s.moving.erase(at, 1);
  } else if (text == "RG" || text == "RC" || text == "RM" || text == "RS") {
    // The place of the letter in "GCMS" is the rate: 'G' gives 0, 'C' 1, 'M' 2 and 'S' 3.
    s.rate = std::string("GCMS").find(text[1]) == std::string::npos ? 3 : static_cast<int>(std::string("GCMS").find(text[1]));
  } else if (text == "GL") {
    reply(s.localtime + "#");
  } else if (text == "GC") {
    reply(s.date + "#");
  } else if (text == "GG") {
    reply(s.utcoffset + "#");
  } else if (starts("SL")) {
    const std::vector<int> v = digitruns(text.substr(2), &negative);
    if (v.size() == 3) s.localtime = format("%02d:%02d:%02d", v[0], v[1], v[2]);
    reply("1");
  } else if (starts("SC")) {
    const std::vector<int> v = digitruns(text.substr(2), &negative);
    if (v.size() == 3) s.date = format("%02d/%02d/%02d", v[0], v[1], v[2]);
    // Two texts, each with its own '#'. A driver that reads only the first finds the second in
    // front of its next reply.
    reply("1Updating        planetary data#                              #");
  } else if (text == "Gg") {
    reply(s.longitude + "#");
  } else if (text == "Gt") {
    reply(s.latitude + "#");
  } else if (starts("Sg")) {
    const std::vector<int> v = digitruns(text.substr(2), &negative);
    if (v.size() == 2) s.longitude = formatsigned("%c%03d*%02d", '+', v[0], v[1], 0);
    reply("1");
  } else if (starts("St")) {
    const std::vector<int> v = digitruns(text.substr(2), &negative);
    if (v.size() == 2) s.latitude = formatsigned("%c%02d*%02d", negative ? '-' : '+', v[0], v[1], 0);
    reply("1");
  }
}
