// A simulated mount on a pseudo-terminal for the serial driver tests: it speaks the LX200/Autostar
// language, the NexStar 5/8 byte protocol, or the NexStar 11 and Ultima 2000 hexadecimal protocols, keeps a
// position, a site and a clock, and can be told to misbehave (faults) on its replies.
//
// The drivers open its terminal through a configured COM name (serialconfig.portpaths). The mount runs in
// a thread of its own; its state is read and changed under a lock through state().
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

enum class Tprotocol { lx200, nexstar, nexstar11, ultima };

// What the mount does instead of its next reply.
enum class Tmountfault {
  none,
  timeout,     // says nothing
  garbage,     // random bytes (any value, '#' and NUL included), up to 300 of them
  shortreply,  // only the first part of the reply
  disconnect,  // hangs up: closes its side of the terminal
  wrongecho,   // the reply with its first byte changed
  dribble,     // the reply byte by byte with pauses of up to 40 ms
  flood,       // a stream of bytes without terminator for about 150 ms
};
inline constexpr int mountfaultkinds = 8;

struct Tmountstate {
  // Position of date in radians; a slew or a sync moves it at once.
  double ra = 0;
  double dec = 0;
  double targetra = 0;
  double targetdec = 0;
  // LX200.
  bool longformat = true;      // answers "HH:MM:SS#" and "sDD*MM:SS#"
  bool formattoggles = true;   // ":U#" switches the format
  bool refuseslew = false;     // ":MS#" answers "1" and a reason
  int rate = 3;                // 0 guide .. 3 slew
  std::string moving;          // directions moving ("n", "s", "e", "w")
  std::string localtime = "20:15:30";  // "#:GL#" (HH:MM:SS)
  std::string date = "03/21/24";       // "#:GC#" (MM/DD/YY)
  std::string utcoffset = "-05.0";     // "#:GG#" (hours to add to local time for UT)
  std::string longitude = "-009*11";   // "#:Gg#" (sDDD*MM, west positive)
  std::string latitude = "+45*28";     // "#:Gt#" (sDD*MM)
  std::string declinationreply;        // when set, "#:GD#" answers this text instead of the position
  // NexStar: seconds before the slew is reported done with "@".
  double slewseconds = 0;
  // Text protocols: a carriage return before the position reply.
  bool leadingcr = false;

  std::vector<std::string> commands;  // every command received, in order (LX200 without ':' and '#')
};

class Tsimmount {
 public:
  explicit Tsimmount(Tprotocol protocol);
  ~Tsimmount();
  Tsimmount(const Tsimmount&) = delete;
  Tsimmount& operator=(const Tsimmount&) = delete;

  // The terminal the driver opens.
  const std::string& path() const { return path_; }
  // True when the pseudo-terminal could be made.
  bool ok() const { return master_ >= 0; }
  // The mount's own descriptor of the terminal (to look at the line settings the driver made).
  int slavefd() const { return slave_; }

  // Runs fn on the state under the lock.
  void state(const std::function<void(Tmountstate&)>& fn);
  std::vector<std::string> commands();

  // Faults for the next replies, in order.
  void queuefaults(std::vector<Tmountfault> faults);
  // From now on each reply meets a fault with this probability (random kind, seeded).
  void randomfaults(double probability, std::uint32_t seed);
  // Faults applied so far.
  int faultsinjected() const { return injected_.load(); }
  int faultsinjected(Tmountfault kind) const { return kinds_[static_cast<int>(kind)].load(); }
  // True after a disconnect fault.
  bool hungup() const { return hungup_.load(); }

 private:
  void run();
  void feed(unsigned char byte);
  void command(const std::string& text);   // LX200
  void reply(const std::string& text);     // applies a fault, then sends
  void send(const std::string& bytes);
  void sendlater(const std::string& bytes, double seconds);

  Tprotocol protocol_;
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> hungup_{false};
  std::atomic<int> injected_{0};
  std::atomic<int> kinds_[mountfaultkinds] = {};

  std::mutex mutex_;
  Tmountstate state_;
  std::deque<Tmountfault> queued_;
  double probability_ = 0;
  std::mt19937 random_;
  std::string buffer_;  // bytes of a command not yet complete
  struct Tdelayed {
    std::string bytes;
    double due;
  };
  std::vector<Tdelayed> delayed_;
};
