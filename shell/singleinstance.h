// One instance per user: the instance lock, the hand-over socket and the per-instance slot.
//
// Folder: the user's runtime folder, $XDG_RUNTIME_DIR/quilmar/ when $XDG_RUNTIME_DIR is a private folder of the
// user's (as the session makes it), else a private folder of this machine in the user's cache folder
// ($XDG_CACHE_HOME/quilmar/runtime-HOST/: never one in /tmp that other users could make first). The folder is
// created with user-only permissions and refused unless it is a real folder owned by the user with no access for
// group or others; a refused folder means no single instance (each start opens its own window). Nothing here
// works outside that folder.
//
// - "instance.lock": held by the first instance for its whole run; a start that cannot take it knows that
//   another instance runs. The lock is a lock of the open file (flock), which the system drops when its process
//   ends however it ends: what the file holds (the holder's process id, for people) never matters, so a lock
//   left by a process that died, or a damaged file, is simply taken.
// - "instance.sock": the local socket on which the first instance receives the strings of later starts. Only
//   processes of the same user are served (socket permissions and the peer's credentials).
// - "slotN.lock": every instance, forced new ones included, holds the lowest free slot N (0..maxinstanceslots-1);
//   files that must not be shared between two running instances (start log, undo files) carry it in their name.
//
// Hand-over protocol, one connection per second start, all or nothing: the client sends frames, each a 32-bit
// little-endian byte count n (1..maxhandoverbytes) followed by n bytes of text (no NUL), and the server answers
// each with handoverack; once every string is acknowledged the client sends the end frame (a count of 0) and the
// server queues the strings, in order, and answers handoverack. A frame out of bounds is answered with
// handoverrefused and the connection is closed; a connection that closes, or stays idle for handoveridlems,
// before its end frame queues nothing. At most maxhandoverstrings strings per connection and
// maxhandoverconnections connections at once.
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/commandline.h"  // Thandoverresult

class QSocketNotifier;

inline constexpr std::uint32_t maxhandoverbytes = 32768;
inline constexpr int maxhandoverstrings = 64;
inline constexpr int maxhandoverconnections = 8;
inline constexpr int handoveridlems = 5000;
inline constexpr int handoverwaitms = 5000;  // how long a second start looks for the running instance
inline constexpr char handoverack = 0x06;
inline constexpr char handoverrefused = 0x15;
inline constexpr int maxinstanceslots = 16;

// The runtime folder (ending in '/'), created when missing; empty when no safe folder can be had (the reason on
// stderr).
std::string instancefolder();
// True when $XDG_RUNTIME_DIR names a private folder of the user's (absolute, a real folder, owned, no access for
// group or others): the session's runtime folder.
bool sessionruntimefolder();

// ---- Frames ---------------------------------------------------------------------------------------------
// The frame of one string (empty when the string cannot be sent: empty, too long or holding a NUL).
std::string encodehandoverframe(const std::string& text);
// The end frame: the count 0.
std::string handoverendframe();

// Splits the byte stream of one connection into strings. Feed it what arrives: it keeps each whole string and,
// at the end frame, hands them all over at once. It stops for good at the end frame or at the first frame it
// refuses (a count above maxhandoverbytes, a NUL in the text, more than maxhandoverstrings strings, an end frame
// before any string); later bytes are ignored. It never holds more than one frame's bytes besides the strings.
class Thandoverdecoder {
 public:
  enum Tstatus { more, ended, refused };
  struct Tfed {
    Tstatus status = more;
    int strings = 0;  // string frames completed by this call (each is acknowledged)
  };
  // Appends bytes.
  Tfed feed(const char* data, std::size_t size);
  // The strings of a hand-over that ended, in order (empty before the end frame); taking them empties the list.
  std::vector<std::string> take();
  Tstatus status() const { return status_; }
  int count() const { return static_cast<int>(strings_.size()); }

 private:
  std::string buffer_;
  std::uint32_t expected_ = 0;  // byte count of the frame being read; 0 while reading a count
  Tstatus status_ = more;
  std::vector<std::string> strings_;
};

// ---- The instance lock and the slot ----------------------------------------------------------------------
// A lock of the open file `path` in the runtime folder (flock, never waiting), held until the object dies or the
// process ends. Whatever the file holds does not matter; a name taken by something other than a regular file of
// the user's (a folder, a link, a FIFO) is removed first, the folder being the program's own.
class Tfilelock {
 public:
  explicit Tfilelock(const std::string& path);
  ~Tfilelock();
  Tfilelock(const Tfilelock&) = delete;
  Tfilelock& operator=(const Tfilelock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

class Tinstancelock {
 public:
  // Takes the instance lock when it is free (no wait). `folder` is instancefolder() (tests pass their own); an
  // empty folder gives a lock that is never held.
  explicit Tinstancelock(const std::string& folder);
  ~Tinstancelock();
  // True when this process holds the lock (it is the first instance).
  bool held() const;

 private:
  std::unique_ptr<Tfilelock> lock_;
};

// The lowest free slot 0..maxinstanceslots-1, held until the object dies; -1 when none is free (or no folder).
class Tinstanceslot {
 public:
  explicit Tinstanceslot(const std::string& folder);
  ~Tinstanceslot();
  int slot() const { return slot_; }

 private:
  std::unique_ptr<Tfilelock> lock_;
  int slot_ = -1;
};

// ---- The server (first instance) --------------------------------------------------------------------------
class Tinstanceserver : public QObject {
  Q_OBJECT
 public:
  // The strings of every hand-over that ended go into the command queue (commandline.h), in order, on the
  // user-interface thread, and the sky view is asked for an idle pass.
  explicit Tinstanceserver(const std::string& folder, QObject* parent = nullptr);
  ~Tinstanceserver() override;
  // Removes a socket left by a process that died and listens. False when it cannot listen.
  bool listen();
  // Path of the socket.
  std::string socketpath() const { return path_; }

 private:
  class Tconnection;
  void accept();
  std::string path_;
  int listener_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  int connections_ = 0;
};

// ---- The client (second start) ----------------------------------------------------------------------------
// Connects to the running instance's socket in `folder`, trying again until `waitms` have passed, and sends
// the strings (each acknowledged) and the end frame. Works without an event loop. A string that cannot be sent
// (empty, longer than maxhandoverbytes, holding a NUL), a refusal, a connection closed before the last answer or
// an answer that does not come within handoverwaitms gives `refused` (the reason on stderr); no string is then
// queued by the running instance, unless it was too slow to answer the end frame itself.
Thandoverresult handoverto(const std::string& folder, const std::vector<std::string>& strings,
                           int waitms = handoverwaitms);
