// The helper threads of a frame's drawing.
//
// The frame's own thread hands a helper one job at a time (run) and waits for the job's end (wait); between
// jobs the helper spins a moment, then sleeps. The label placement and drawing share their work with the
// first helper, and the lines of a line run (additive.h) are drawn by the helpers while the frame's thread
// goes on computing. Only the frame's thread posts jobs; a job must be awaited before the next is posted.
//
// A helper that has not begun its job when the frame's thread comes to need it (a machine whose other cores
// are busy may not run the helper for milliseconds) does not get it: the frame's thread takes the job back
// (take) and does that share itself, so that a frame on three threads is never held up by a thread that is
// not running. Whoever claims a job first runs it; the other leaves it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A pause while a thread waits for the other (the `k`th of this wait): a short spin, for the other thread is
// usually a few microseconds from done; then the thread sleeps a moment each pass, so that a machine whose
// cores are all busy does not lend a processor to the waiting.
void drawthreadsleep();
inline void drawthreadspin(int& k) {
  if (++k > 256) {
    drawthreadsleep();
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The jobs a helper runs, each a function of the module that posts it.
enum class Tdrawjob : unsigned char {
  linerowsupper,   // the first helper's rows of a line run (linerunhelper(0), raster/additive.cpp)
  linerowslower,   // the second helper's (linerunhelper(1))
  labelplacement,  // the second thread's half of a label placement (labelplacementhelper, raster/labels.cpp)
  labelrows,       // the upper rows of the labels' drawing (labelrowshelper, the context being the rows)
};
void linerunhelper(int helper);
void labelplacementhelper();
void labelrowshelper(const void* rows);

class Tdrawthread {
 public:
  // A helper that runs only when the process may use at least `cores` processors at once.
  explicit Tdrawthread(unsigned cores) : cores_(cores) {}
  Tdrawthread(const Tdrawthread&) = delete;
  Tdrawthread& operator=(const Tdrawthread&) = delete;
  ~Tdrawthread();
  // Starts the thread when it is not running; false when it cannot run (too few cores, or no thread to be had).
  bool ready();
  // Starts the job on the thread (which must be ready and idle).
  void run(Tdrawjob job, const void* context = nullptr);
  // The job posted last claimed for the caller (the frame's thread) when the helper has not begun it: true
  // when the helper will leave it, the caller then doing its work; false when the helper has it.
  bool take();
  // Waits until the job posted last has ended; a job the helper has not begun is run here instead.
  void wait();
  // Jobs taken back from the helper so far.
  long long taken() const { return taken_; }

  // Helpers that leave every job to the frame's thread, as a helper that is never given a processor does.
  static std::atomic<bool> held;

 private:
  void loop();
  void runjob();
  unsigned cores_;
  std::thread thread_;
  bool failed_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  std::atomic<unsigned> posted_{0}, claimed_{0}, done_{0};
  long long taken_ = 0;
  Tdrawjob job_ = Tdrawjob::linerowsupper;
  const void* context_ = nullptr;
};

// The first helper (two cores or more) and the second (three or more).
extern Tdrawthread drawthreads[2];
