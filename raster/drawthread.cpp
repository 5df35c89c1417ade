// The helper threads of a frame's drawing.
#include "raster/drawthread.h"

#include <chrono>
#include <exception>

#include "platform/platform.h"

std::atomic<bool> Tdrawthread::held{false};

void drawthreadsleep() { std::this_thread::sleep_for(std::chrono::microseconds(20)); }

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
  } catch (const std::exception&) {
    failed_ = true;
  }
  return thread_.joinable();
}

void Tdrawthread::run(Tdrawjob job, const void* context) {
  job_ = job;
  context_ = context;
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
  if (done_.load(std::memory_order_acquire) == posted) return;
  if (take()) {
    runjob();
    return;
  }
  // The helper has the job: a short spin, then sleep until it says the job is done.
  for (int k = 0; k < 256; ++k) {
    if (done_.load(std::memory_order_acquire) == posted) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  for (unsigned d = done_.load(std::memory_order_acquire); d != posted; d = done_.load(std::memory_order_acquire))
    done_.wait(d, std::memory_order_acquire);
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
    runjob();
    done_.store(seen, std::memory_order_release);
    done_.notify_all();
  }
}

Tdrawthread drawthreads[2] = {Tdrawthread{2}, Tdrawthread{3}};
