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
// handoverrefused and the connection is closed. Nothing is queued before the end frame, so a connection that
// closes before it queues nothing: the client may then try again, and only then (never once its end frame went
// out, so that no string is ever queued twice).
//
// Serving is bounded, so that other processes of the user can never keep a second start out: a connection is
// closed when it stays silent for handoveridlems, or when it is still open handoverlifems after its accept
// however often it sends; at most maxhandoverconnections are held at once, and a new one beyond them makes the
// one silent the longest give way (after what it already sent is read). At most maxhandoverstrings strings per
// connection.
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
inline constexpr int handoveridlems = 2000;     // a connection silent this long is closed
inline constexpr int handoverlifems = 5000;     // the longest a connection is served, from its accept
inline constexpr int handoverwaitms = 5000;     // how long a second start looks for the running instance
inline constexpr int handoveranswerms = 5000;   // how long it waits on one connection for the answers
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
// How long and how many connections the server serves (the program's are the constants above; tests shorten
// the times).
struct Thandoverlimits {
  int idlems = handoveridlems;
  int lifems = handoverlifems;
  int connections = maxhandoverconnections;
};

class Tinstanceserver : public QObject {
  Q_OBJECT
 public:
  // The strings of every hand-over that ended go into the command queue (commandline.h), in order, on the
  // user-interface thread, and the sky view is asked for an idle pass.
  explicit Tinstanceserver(const std::string& folder, QObject* parent = nullptr, Thandoverlimits limits = {});
  ~Tinstanceserver() override;
  // Removes a socket left by a process that died and listens. False when it cannot listen.
  bool listen();
  // Path of the socket.
  std::string socketpath() const { return path_; }
  // The connections being served now.
  int connections() const;

 private:
  class Tconnection;
  void accept();
  std::string path_;
  Thandoverlimits limits_;
  int listener_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::vector<Tconnection*> connections_;  // in the order of their accept; each removes itself when it dies
};

// ---- The client (second start) ----------------------------------------------------------------------------
// Connects to the running instance's socket in `folder` and sends the strings (each acknowledged) and the end
// frame. Works without an event loop. Ends within about waitms + answerms:
// - `handedover` when the end frame was acknowledged: every string is queued, once;
// - `noinstance` when no connection could be made within `waitms` (the instance is still starting, or none
//   runs): nothing is queued, and the start goes on with its own window;
// - `refused` (the reason on stderr) when a string cannot be sent (empty, longer than maxhandoverbytes,
//   holding a NUL), when the instance refuses them, when it does not answer within `answerms` on a connection
//   (its thread busy or stopped), when every connection until `waitms` was closed before the end frame, or when
//   the connection closed before the end frame's answer. No string is queued then, unless the instance took
//   the end frame but its answer was lost.
// A connection closed before the end frame went out (the instance busy with other peers, or dropping this one
// for a newer one) has queued nothing: the client connects again while `waitms` lasts. It never sends the
// strings again once the end frame went out.
Thandoverresult handoverto(const std::string& folder, const std::vector<std::string>& strings,
                           int waitms = handoverwaitms, int answerms = handoveranswerms);
