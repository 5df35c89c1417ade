// The helper threads of a frame's drawing.
#include "raster/drawthread.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "platform/platform.h"

std::atomic<bool> Tdrawthread::held{false};
std::mutex drawthreadmutex;
std::condition_variable drawthreadwake;
std::atomic<int> drawthreadsleepers{0};
Tdrawgate drawgate;

std::atomic<long long> drawgatetestclock{-1};

long long Tdrawgate::now() const {
  const long long test = drawgatetestclock.load(std::memory_order_relaxed);
  if (test >= 0) return test;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

long long drawthreadnow() { return drawgate.now(); }

void drawthreadsleep(std::unique_lock<std::mutex>& lock, long long ns) {
  if (ns < 0)
    drawthreadwake.wait(lock);
  else if (ns > 0)
    drawthreadwake.wait_for(lock, std::chrono::nanoseconds(ns));
}

void Tdrawgate::judge(bool late) {
  if (!late) {
    backoff /= 2;
    if (backoff < firstbackoff) backoff = 0;
    return;
  }
  ++latejobs;
  backoff = backoff ? std::min(2 * backoff, lastbackoff) : firstbackoff;
  closeduntil = now() + backoff;
}

bool Tworkchoice::alonefaster() const {
  return sharedunits > 0 && aloneunits > 0 &&
         static_cast<double>(alonens) * static_cast<double>(sharedunits) <
             static_cast<double>(sharedns) * static_cast<double>(aloneunits);
}

bool Tworkchoice::share() {
  const bool best = !alonefaster();
  if (++jobs < interval) return best;
  jobs = 0;
  trial = true;
  trialshared = !best;
  return !best;
}

void Tworkchoice::record(bool shared, long long ns, long long units) {
  if (units <= 0) return;
  long long& time = shared ? sharedns : alonens;
  long long& count = shared ? sharedunits : aloneunits;
  time += std::max(0LL, ns) - time / 4;
  count += units - count / 4;
  if (trial && shared == trialshared) {
    trial = false;
    // The way tried is still the slower: tried again after twice as many jobs; else soon again.
    interval = alonefaster() == trialshared ? std::min(2 * interval, lasttrial) : firsttrial;
  }
}

Tdrawthread::~Tdrawthread() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

bool Tdrawthread::ready() {
  if (!drawgate.open()) return false;
  if (thread_.joinable()) return true;
  if (failed_) return false;
  // Too few processors of this process's own (its affinity mask and CPU quota): a helper would take turns with
  // the frame's thread on one core.
  if (platform::usableprocessors() < cores_) {
    failed_ = true;
    return false;
  }
  try {
    thread_ = std::thread([this] { loop(); });
    fresh_ = true;
  } catch (const std::exception&) {
    failed_ = true;
  }
  return thread_.joinable();
}

void Tdrawthread::run(Tdrawjob job, const void* context) {
  job_ = job;
  context_ = context;
  heldns_ = 0;
  late_ = false;
  begunat_.store(-1, std::memory_order_relaxed);
  postedat_ = drawgate.now();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    posted_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_one();
}

bool Tdrawthread::take() {
  const unsigned posted = posted_.load(std::memory_order_relaxed);
  unsigned before = posted - 1;
  if (!claimed_.compare_exchange_strong(before, posted, std::memory_order_acq_rel)) return false;
  ++taken_;
  // Still not begun this long after it was posted: late (taken back at once, it only says the frame's thread
  // was quick).
  late_ = drawgate.now() - postedat_ >= Tdrawgate::startlimit;
  done_.store(posted, std::memory_order_release);
  return true;
}

void Tdrawthread::runjob() {
  switch (job_) {
    case Tdrawjob::linerowsupper: linerunhelper(0); break;
    case Tdrawjob::linerowslower: linerunhelper(1); break;
    case Tdrawjob::labelplacement: labelplacementhelper(); break;
    case Tdrawjob::labelrows: labelrowshelper(context_); break;
  }
}

void Tdrawthread::wait() {
  const unsigned posted = posted_.load(std::memory_order_relaxed);
  if (done_.load(std::memory_order_acquire) != posted) {
    if (take()) {
      runjob();
    } else {
      await([&] { return done_.load(std::memory_order_acquire) == posted; });
    }
  }
  const long long begun = begunat_.load(std::memory_order_acquire);
  // A thread's first job waits for the thread to be made: its beginning says nothing of the machine's load.
  if (fresh_) {
    fresh_ = false;
    drawgate.judge(heldns_ >= Tdrawgate::heldlimit);
    return;
  }
  drawgate.judge(late_ || heldns_ >= Tdrawgate::heldlimit || (begun >= 0 && begun - postedat_ >= Tdrawgate::startlimit));
}

void Tdrawthread::loop() {
  unsigned seen = 0;
  for (;;) {
    // A moment of spinning, then sleep until the next job or the end.
    for (int k = 0; k < 256 && posted_.load(std::memory_order_acquire) == seen; ++k) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (posted_.load(std::memory_order_acquire) == seen) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || posted_.load(std::memory_order_acquire) != seen; });
      if (quit_) return;
    }
    seen = posted_.load(std::memory_order_acquire);
    if (held.load(std::memory_order_relaxed)) continue;
    unsigned before = seen - 1;
    if (!claimed_.compare_exchange_strong(before, seen, std::memory_order_acq_rel)) continue;  // taken back
    if (probe) probe(Tprobepoint::begin, true);
    begunat_.store(drawgate.now(), std::memory_order_release);
    runjob();
    done_.store(seen, std::memory_order_release);
    drawthreadprogress();
  }
}

Tdrawthread drawthreads[2] = {Tdrawthread{2}, Tdrawthread{3}};
