// One instance per user: the instance lock, the hand-over socket and the per-instance slot.
//
// Folder: the user's runtime folder ($XDG_RUNTIME_DIR/quilmar/, or /tmp/quilmar-UID/ when the variable is not
// set), created with user-only permissions and refused unless it is a real folder owned by the user with no
// access for group or others. Nothing here works outside that folder.
//
// - "instance.lock": held by the first instance for its whole run; a start that cannot take it knows that
//   another instance runs. A lock left by a process that died is taken over.
// - "instance.sock": the local socket on which the first instance receives the strings of later starts. Only
//   processes of the same user are served (socket permissions and the peer's credentials).
// - "slotN.lock": every instance, forced new ones included, holds the lowest free slot N (0..maxinstanceslots-1);
//   files that must not be shared between two running instances (start log, undo files) carry it in their name.
//
// Hand-over protocol, one connection per second start: the client sends frames, each a 32-bit little-endian
// byte count n (1..maxhandoverbytes) followed by n bytes of text (no NUL); the server answers every frame with
// one byte, handoverack when the text is queued or handoverrefused (and then closes the connection). At most
// maxhandoverstrings frames per connection and maxhandoverconnections connections at once; a connection idle
// for handoveridlems is closed.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QLockFile;

inline constexpr std::uint32_t maxhandoverbytes = 32768;
inline constexpr int maxhandoverstrings = 64;
inline constexpr int maxhandoverconnections = 8;
inline constexpr int handoveridlems = 5000;
inline constexpr int handoverwaitms = 5000;  // how long a second start looks for the running instance
inline constexpr char handoverack = 0x06;
inline constexpr char handoverrefused = 0x15;
inline constexpr int maxinstanceslots = 16;

// The runtime folder (ending in '/'), created when missing; empty when no safe folder can be had.
std::string instancefolder();

// ---- Frames ---------------------------------------------------------------------------------------------
// The frame of one string (empty when the string cannot be sent: empty, too long or holding a NUL).
std::string encodehandoverframe(const std::string& text);

// Splits the byte stream of one connection into strings. Feed it what arrives; it reports each whole string
// and stops for good at the first frame it refuses (a count of 0 or above maxhandoverbytes, a NUL in the text,
// more than maxhandoverstrings frames). It never holds more than one frame's bytes.
class Thandoverdecoder {
 public:
  enum Tstatus { more, refused };
  // Appends bytes; calls `take` for every complete string. Returns `refused` once a frame was refused
  // (later bytes are ignored).
  Tstatus feed(const char* data, std::size_t size, const std::function<void(std::string)>& take);
  int count() const { return strings_; }

 private:
  std::string buffer_;
  std::uint32_t expected_ = 0;  // byte count of the frame being read; 0 while reading a count
  bool refused_ = false;
  int strings_ = 0;
};

// ---- The instance lock and the slot ----------------------------------------------------------------------
class Tinstancelock {
 public:
  // Takes the instance lock when it is free (tryLock, no wait). `folder` is instancefolder() (tests pass their
  // own); an empty folder gives a lock that is never held.
  explicit Tinstancelock(const std::string& folder);
  ~Tinstancelock();
  // True when this process holds the lock (it is the first instance).
  bool held() const;

 private:
  std::unique_ptr<QLockFile> lock_;
};

// The lowest free slot 0..maxinstanceslots-1, held until the object dies; -1 when none is free (or no folder).
class Tinstanceslot {
 public:
  explicit Tinstanceslot(const std::string& folder);
  ~Tinstanceslot();
  int slot() const { return slot_; }

 private:
  std::unique_ptr<QLockFile> lock_;
  int slot_ = -1;
};

// ---- The server (first instance) --------------------------------------------------------------------------
class Tinstanceserver : public QObject {
  Q_OBJECT
 public:
  // `received` is called, on the user-interface thread, for every string in arrival order.
  Tinstanceserver(const std::string& folder, std::function<void(const std::string&)> received,
                  QObject* parent = nullptr);
  ~Tinstanceserver() override;
  // Removes a socket left by a process that died and listens. False when it cannot listen.
  bool listen();
  // Path of the socket.
  std::string socketpath() const { return path_; }

 private:
  void accept();
  std::string path_;
  std::function<void(const std::string&)> received_;
  QLocalServer* server_ = nullptr;
  int connections_ = 0;
};

// ---- The client (second start) ----------------------------------------------------------------------------
// Connects to the running instance's socket in `folder`, trying again until `waitms` have passed, and sends
// the strings in order, each waiting for its answer. Works without an event loop. Returns true when a
// running instance answered (even if it refused a string: the refusal is reported on stderr), false when no
// instance could be reached within the time.
bool handoverto(const std::string& folder, const std::vector<std::string>& strings, int waitms = handoverwaitms);
