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
// not running. Whoever claims a job first runs it; the other leaves it. The jobs are cut into small shares
// that any thread claims in turn, so that a helper that loses its processor in the middle of a job holds up
// the frame's thread for one share at most.
//
// Helpers that begin late, or keep the frame's thread waiting for a share they hold, are left alone for a
// while (Tdrawgate): the frame's thread then draws by itself, as it does on one core, and tries the helpers
// again later. Helpers that begin in time may still not pay (a job too small for a thread's waking, shares
// that cost more than they save): each kind of work is shared only while the frame's thread has been measured
// faster with the helpers than alone (Tworkchoice).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Waiting for another thread's progress. The thread that makes progress another may wait for calls
// drawthreadprogress after it; the waiting thread spins a moment (the other thread is usually a few microseconds
// from done), then sleeps until some progress is made, so that a machine whose cores are all busy does not lend
// a processor to the waiting.
extern std::mutex drawthreadmutex;
extern std::condition_variable drawthreadwake;
extern std::atomic<int> drawthreadsleepers;
// drawthreadsignal wakes the sleeping threads; the caller has made its progress visible (a sequentially
// consistent fence after it), as drawthreadprogress does.
inline void drawthreadsignal() {
  if (drawthreadsleepers.load(std::memory_order_relaxed) > 0) {
    { const std::lock_guard<std::mutex> lock(drawthreadmutex); }
    drawthreadwake.notify_all();
  }
}
inline void drawthreadprogress() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  drawthreadsignal();
}
// The drawgate's clock (nanoseconds).
long long drawthreadnow();
// A test's own clock for the drawgate (nanoseconds), which stands still unless the test moves it; -1 (always in the
// program): the steady clock.
extern std::atomic<long long> drawgatetestclock;
// Sleeps until signalled, or for `ns` nanoseconds at most (the caller holding drawthreadmutex).
void drawthreadsleep(std::unique_lock<std::mutex>& lock, long long ns);
// Waits until `done()` holds; the nanoseconds waited by the drawgate's clock (0 when `done` held at once). With
// a `deadline` (by that clock) the sleeping ends then: `done` must hold once the deadline has passed.
template <class F>
long long drawthreadawait(const F& done, long long deadline = -1) {
  if (done()) return 0;
  const long long start = drawthreadnow();
  for (int k = 0; k < 256; ++k) {
    if (done()) return drawthreadnow() - start;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  {
    std::unique_lock<std::mutex> lock(drawthreadmutex);
    drawthreadsleepers.fetch_add(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    while (!done()) {
      if (deadline < 0) {
        drawthreadsleep(lock, -1);
        continue;
      }
      const long long left = deadline - drawthreadnow();
      if (left > 0) drawthreadsleep(lock, left);
    }
    drawthreadsleepers.fetch_sub(1, std::memory_order_relaxed);
  }
  return drawthreadnow() - start;
}

// The jobs a helper runs, each a function of the module that posts it.
enum class Tdrawjob : unsigned char {
  linerowsupper,   // the first helper's share of a line run (linerunhelper(0), raster/additive.cpp)
  linerowslower,   // the second helper's (linerunhelper(1))
  labelplacement,  // the second thread's half of a label placement (labelplacementhelper, raster/labels.cpp)
  labelrows,       // strips of rows of the labels' drawing (labelrowshelper)
};
void linerunhelper(int helper);
void labelplacementhelper();
void labelrowshelper(const void* rows);

// The kinds of work the frame's thread may share with the helpers.
enum class Tsharedwork : unsigned char {
  lineruns,        // a line run's lines (additive.h)
  labelplacement,  // a label placement
  labelrows,       // the labels' drawing
  count
};

// Whether sharing a kind of work with the helpers pays on this machine: the frame's thread's time per unit of the
// work (a line, a label) when shared and when alone, each over the latest jobs done that way (sums that lose a
// quarter of their weight with each job of that way). The work is shared unless the frame's thread alone has
// been measured faster. The way kept is measured with every job, so that it is left as soon as it becomes the
// slower; the other way is tried now and then, so that its figure follows the machine as its load changes: the
// 17th job first, then after twice as many jobs each time a trial leaves the choice as it was (at most
// `lasttrial`), after 17 again when a trial changes it. Helpers that wake too slowly for a job's size, or whose
// shares cost more than they save, then leave the work to the frame's thread, which is never slower than alone.
struct Tworkchoice {
  static constexpr int firsttrial = 17, lasttrial = 16 * firsttrial;
  // Whether the next job of this kind is shared (a job counted: call once per job).
  bool share();
  // A job's time on the frame's thread (ns) and its units of work, done shared or alone.
  void record(bool shared, long long ns, long long units);
  // Whether the frame's thread alone has been measured faster than shared.
  bool alonefaster() const;
  long long sharedns = 0, sharedunits = 0, alonens = 0, aloneunits = 0;
  int jobs = 0;                 // since the last trial of the other way
  int interval = firsttrial;    // jobs from one trial to the next
  bool trial = false;           // a trial is on, of the way `trialshared`, until a job of that way is recorded
  bool trialshared = false;
};

// Whether the helpers are worth posting jobs to: they are not for a while after a job whose helper began
// `startlimit` or more after the job was posted (or had still not begun that long after, when the frame's thread
// took it back), or kept the frame's thread waiting `heldlimit` or more for a share it had begun. That while is
// `firstbackoff` after a single late job and doubles with each late job that follows it (up to `lastbackoff`);
// each job on time halves it. The clock is the steady one (nanoseconds) unless a test sets drawgatetestclock.
struct Tdrawgate {
  static constexpr long long startlimit = 300'000, heldlimit = 500'000;
  static constexpr long long firstbackoff = 100'000'000, lastbackoff = 1'600'000'000;
  long long now() const;
  // Whether a job may be posted now.
  bool open() const { return now() >= closeduntil; }
  // A job has ended: late or on time.
  void judge(bool late);
  long long closeduntil = 0;
  long long backoff = 0;
  long long latejobs = 0;  // jobs judged late so far
  // Each kind of work's choice between sharing and the frame's thread alone.
  Tworkchoice choices[static_cast<int>(Tsharedwork::count)];
  Tworkchoice& choice(Tsharedwork work) { return choices[static_cast<int>(work)]; }
};
extern Tdrawgate drawgate;

class Tdrawthread {
 public:
  // A helper that runs only when the process may use at least `cores` processors at once.
  explicit Tdrawthread(unsigned cores) : cores_(cores) {}
  Tdrawthread(const Tdrawthread&) = delete;
  Tdrawthread& operator=(const Tdrawthread&) = delete;
  ~Tdrawthread();
  // Starts the thread when it is not running; false when it cannot run (too few cores, or no thread to be had)
  // or when the helpers are left alone for now (drawgate).
  bool ready();
  // Starts the job on the thread (which must be ready and idle).
  void run(Tdrawjob job, const void* context = nullptr);
  // The job posted last claimed for the caller (the frame's thread) when the helper has not begun it: true
  // when the helper will leave it, the caller then doing its work; false when the helper has it.
  bool take();
  // The frame's thread waits until `done` holds, `done` being the end of a share this helper has begun; the
  // time waited counts against the helper when the job is judged.
  template <class F>
  void await(const F& done, long long deadline = -1) {
    heldns_ += drawthreadawait(done, deadline);
  }
  // The time the frame's thread has waited for this job's shares so far.
  long long heldns() const { return heldns_; }
  // Waits until the job posted last has ended (a job the helper has not begun is run here instead), then judges
  // the job (drawgate).
  void wait();
  // Jobs taken back from the helper so far.
  long long taken() const { return taken_; }

  // Helpers that leave every job to the frame's thread, as a helper that is never given a processor does.
  static std::atomic<bool> held;
  // The tests' probe of the helper threads, empty in the program: called by a helper when it has claimed a job,
  // before its beginning is timed (begin: a test's helper that begins late), and by each thread as it begins a
  // share of a job (share, `helper` whether a helper or the frame's thread: a test's helper that loses its
  // processor while it holds a share).
  enum class Tprobepoint { begin, share };
  static inline std::function<void(Tprobepoint point, bool helper)> probe;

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
  // The timing of the job posted last: when it was posted, when the helper began it (-1: not yet), how long
  // the frame's thread has waited for shares the helper held.
  long long postedat_ = 0;
  std::atomic<long long> begunat_{-1};
  long long heldns_ = 0;
  bool late_ = false;   // taken back late
  bool fresh_ = false;  // the job posted last is the thread's first
};

// The first helper (two cores or more) and the second (three or more).
extern Tdrawthread drawthreads[2];
