// The link to the connected mount: the control panel's one driver and the thread its exchanges run on.
//
// A serial driver blocks for as long as its mount takes to answer (5 s per reply of a silent mount, three
// minutes for the end of a NexStar slew), and the panel must stay responsive meanwhile. So the exchanges of
// a serial driver run one after the other on a worker thread of the link: the owner (the panel, on the
// user-interface thread) posts jobs and gets their results back on its own thread. The automation driver
// runs each job at once on the owner's thread instead: its automation objects, its chooser dialog and its
// error window belong to the user-interface thread, and its calls return at once.
//
// A job is work(TTelescope&), run with the driver, and done(), run afterwards on the owner's thread from
// deliver(). When a done is ready the link calls notify (on the worker thread, or at once); the owner then
// arranges a call of deliver() on its own thread (the panel queues one through its event loop). Jobs run in
// the order posted; an urgent job (STOP) goes before those still waiting.
//
// Ending: finish() drops the jobs not started and their dones, interrupts an exchange in progress
// (serialinterrupt), and leaves the worker to close the driver (when asked) and delete it; it returns at
// once. The worker of the next link waits for the worker of the last one before its first exchange, so
// that only one thread ever uses the serial port; waitforretiredlinks() waits for every worker (the
// program's exit, tests).
//
// Other parts of the program (the object information window: go-to and sync) use the driver through the
// proxy of the link (makeproxy): a TTelescope whose every call waits for the job in progress and then runs
// on the caller's thread, so that calls never overlap. The proxy answers GetCapabilities at once from the
// mask the link keeps. After finish() the proxy answers every call like the base driver (false, 0, empty).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "telescope/telescope.h"

// The state a link shares with its worker thread and its proxies.
struct Tlinkcore {
  struct Tjob {
    std::function<void(TTelescope&)> work;
    std::function<void()> done;
  };

  std::recursive_mutex drivermutex;             // held while the driver is used, by a job or a proxy call
  std::unique_ptr<TTelescope> driver;  // null once the link has ended
  std::atomic<int> capabilities{0};    // the mask, set by the owner after Open

  std::mutex queuemutex;               // guards the members below
  std::condition_variable wake;        // a job was posted, or the link ends
  std::deque<Tjob> jobs;               // waiting
  std::deque<std::function<void()>> completed;  // dones ready for deliver()
  std::function<void()> notify;        // called, under queuemutex, when a done is ready
  int running = 0;                     // 1 while a job runs
  bool finishing = false;              // finish() was called
  bool closeonfinish = false;          // Close the driver before it is deleted
};

class Ttelescopelink {
 public:
  // threaded: the exchanges run on a worker thread (serial drivers); otherwise at once.
  Ttelescopelink(std::unique_ptr<TTelescope> driver, bool threaded);
  // finish(false) when the owner has not finished the link.
  ~Ttelescopelink();
  Ttelescopelink(const Ttelescopelink&) = delete;
  Ttelescopelink& operator=(const Ttelescopelink&) = delete;

  bool threaded() const { return threaded_; }
  // Posts a job (nothing after finish()).
  void post(std::function<void(TTelescope&)> work, std::function<void()> done = {}, bool urgent = false);
  // Runs the dones that are ready, in order (owner's thread). A done may post, finish the link or delete it.
  void deliver();
  // Called when a done is ready, from the worker thread or from post(); empty: nobody is told.
  void setnotify(std::function<void()> notify);
  // Jobs waiting or running, and dones not yet delivered.
  int pending() const;

  // The capability mask the proxy answers (the owner sets it once Open has answered).
  void setcapabilities(int mask) { core_->capabilities = mask; }
  int capabilities() const { return core_->capabilities; }

  // Ends the link; close: Close the driver before deleting it (mask 0x10). Returns at once.
  void finish(bool close);
  bool finished() const;

  // A driver that forwards every call to this link's driver (see above).
  std::unique_ptr<TTelescope> makeproxy() const;

 private:
  std::shared_ptr<Tlinkcore> core_;
  bool threaded_;
  std::thread worker_;  // handed to the retired workers by finish()
};

// Waits until the worker of every link that has ended is done (its driver closed and deleted).
void waitforretiredlinks();
