#include "telescope/link.h"

#include <vector>

#include "telescope/serial.h"

namespace {

// Workers of links that have ended and that nobody has waited for yet. A program that ends without waiting
// for them (waitforretiredlinks) still ends them: their exchanges are interrupted and they are waited for
// when this list goes.
struct Tretired : std::vector<std::thread> {
  ~Tretired() {
    serialinterrupt(true);
    for (std::thread& t : *this)
      if (t.joinable()) t.join();
  }
};
std::mutex retiredmutex;
Tretired retired;

// Waits for the workers of the links that ended before (called by a new worker, and at exit).
void joinretired() {
  for (;;) {
    std::vector<std::thread> waiting;
    {
      std::lock_guard<std::mutex> lock(retiredmutex);
      waiting.swap(static_cast<std::vector<std::thread>&>(retired));
    }
    if (waiting.empty()) return;
    for (std::thread& t : waiting) t.join();
  }
}

// Runs one job with the driver: the driver's lock is held for the whole job.
void runjob(Tlinkcore& core, Tlinkcore::Tjob& job) {
  std::lock_guard<std::recursive_mutex> lock(core.drivermutex);
  if (core.driver && job.work) job.work(*core.driver);
}

// Hands a done to deliver() and tells the owner (under the queue lock, so that finish() cannot overlap).
void complete(Tlinkcore& core, std::function<void()> done) {
  std::lock_guard<std::mutex> lock(core.queuemutex);
  core.running = 0;
  if (core.finishing || !done) return;
  core.completed.push_back(std::move(done));
  if (core.notify) core.notify();
}

// Deletes the driver at the end of the link, closing it first when asked.
void enddriver(Tlinkcore& core) {
  std::lock_guard<std::recursive_mutex> lock(core.drivermutex);
  if (!core.driver) return;
  if (core.closeonfinish) core.driver->Close();
  core.driver.reset();
}

void worker(std::shared_ptr<Tlinkcore> core) {
  // The port is the last link's until its worker has closed it.
  joinretired();
  {
    std::lock_guard<std::mutex> lock(core->queuemutex);
    // An interrupt of the last link's exchange ends here; one of this link (already finishing) stays.
    if (!core->finishing) serialinterrupt(false);
  }
  for (;;) {
    Tlinkcore::Tjob job;
    {
      std::unique_lock<std::mutex> lock(core->queuemutex);
      core->wake.wait(lock, [&] { return !core->jobs.empty() || core->finishing; });
      if (core->finishing) break;
      job = std::move(core->jobs.front());
      core->jobs.pop_front();
      core->running = 1;
    }
    runjob(*core, job);
    complete(*core, std::move(job.done));
  }
  enddriver(*core);
}

// Forwards every call to the link's driver, one call at a time with the link's jobs.
class Tlinkproxy : public TTelescope {
 public:
  explicit Tlinkproxy(std::shared_ptr<Tlinkcore> core) : core_(std::move(core)) {}

  bool UsesSerialPort() override { return call(&TTelescope::UsesSerialPort, false); }
  bool GetPosition(double* ra, double* dec) override { return call(&TTelescope::GetPosition, false, ra, dec); }
  bool Sync(double ra, double dec) override { return call(&TTelescope::Sync, false, ra, dec); }
  bool GoTo(double ra, double dec) override {
    const bool ok = call(&TTelescope::GoTo, false, ra, dec);
    // A driver that cannot read its position shows its last target (the caller's thread is the owner's).
    if (ok && !(core_->capabilities & telescopecap_position)) {
      telescopestate.telescopera = ra;
      telescopestate.telescopedec = dec;
    }
    return ok;
  }
  // The link opened the driver; the proxy never opens or closes it.
  int Open(const char*) override { return 0; }
  bool Close() override { return false; }
  bool GetDateTime(double* jd) override { return call(&TTelescope::GetDateTime, false, jd); }
  bool SetDateTime(double jd) override { return call(&TTelescope::SetDateTime, false, jd); }
  bool GetSite(double* latitude, double* longitude, double* height) override {
    return call(&TTelescope::GetSite, false, latitude, longitude, height);
  }
  bool SetSite(double latitude, double longitude, double height) override {
    return call(&TTelescope::SetSite, false, latitude, longitude, height);
  }
  bool Abort() override { return call(&TTelescope::Abort, false); }
  bool StartMoveNorth(int rate) override { return call(&TTelescope::StartMoveNorth, false, rate); }
  bool StartMoveSouth(int rate) override { return call(&TTelescope::StartMoveSouth, false, rate); }
  bool StartMoveEast(int rate) override { return call(&TTelescope::StartMoveEast, false, rate); }
  bool StartMoveWest(int rate) override { return call(&TTelescope::StartMoveWest, false, rate); }
  bool StopMoveNorth() override { return call(&TTelescope::StopMoveNorth, false); }
  bool StopMoveSouth() override { return call(&TTelescope::StopMoveSouth, false); }
  bool StopMoveEast() override { return call(&TTelescope::StopMoveEast, false); }
  bool StopMoveWest() override { return call(&TTelescope::StopMoveWest, false); }
  std::vector<std::string> GetRateNames() override {
    return call(&TTelescope::GetRateNames, std::vector<std::string>());
  }
  bool MoveBy(double dra, double ddec) override { return call(&TTelescope::MoveBy, false, dra, ddec); }
  int GetAlignmentStars(int* count, Talignmentpair* pairs) override {
    return call(&TTelescope::GetAlignmentStars, 0, count, pairs);
  }
  bool AlignFirstStar(double ra, double dec) override { return call(&TTelescope::AlignFirstStar, false, ra, dec); }
  bool AlignSecondStar(double ra, double dec) override { return call(&TTelescope::AlignSecondStar, false, ra, dec); }
  void ResetAlignment() override {
    std::lock_guard<std::recursive_mutex> lock(core_->drivermutex);
    if (core_->driver) core_->driver->ResetAlignment();
  }
  bool IsAligned() override { return call(&TTelescope::IsAligned, false); }
  int GetCapabilities() override { return core_->driver ? core_->capabilities.load() : 0; }

 private:
  template <typename R, typename... P, typename... A>
  R call(R (TTelescope::*op)(P...), R none, A... args) {
    std::lock_guard<std::recursive_mutex> lock(core_->drivermutex);
    if (!core_->driver) return none;
    return ((*core_->driver).*op)(args...);
  }

  std::shared_ptr<Tlinkcore> core_;
};

}  // namespace

Ttelescopelink::Ttelescopelink(std::unique_ptr<TTelescope> driver, bool threaded)
    : core_(std::make_shared<Tlinkcore>()), threaded_(threaded) {
  core_->driver = std::move(driver);
  if (threaded_) worker_ = std::thread(worker, core_);
}

Ttelescopelink::~Ttelescopelink() {
  if (!finished()) finish(false);
}

void Ttelescopelink::post(std::function<void(TTelescope&)> work, std::function<void()> done, bool urgent) {
  if (!threaded_) {
    {
      std::lock_guard<std::mutex> lock(core_->queuemutex);
      if (core_->finishing) return;
      core_->running = 1;
    }
    Tlinkcore::Tjob job{std::move(work), std::move(done)};
    runjob(*core_, job);
    complete(*core_, std::move(job.done));
    return;
  }
  std::lock_guard<std::mutex> lock(core_->queuemutex);
  if (core_->finishing) return;
  Tlinkcore::Tjob job{std::move(work), std::move(done)};
  if (urgent)
    core_->jobs.push_front(std::move(job));
  else
    core_->jobs.push_back(std::move(job));
  core_->wake.notify_one();
}

void Ttelescopelink::deliver() {
  const std::shared_ptr<Tlinkcore> core = core_;  // the link may be deleted by a done
  std::deque<std::function<void()>> ready;
  {
    std::lock_guard<std::mutex> lock(core->queuemutex);
    ready.swap(core->completed);
  }
  while (!ready.empty()) {
    {
      std::lock_guard<std::mutex> lock(core->queuemutex);
      if (core->finishing) return;
    }
    std::function<void()> done = std::move(ready.front());
    ready.pop_front();
    done();
  }
}

void Ttelescopelink::setnotify(std::function<void()> notify) {
  std::lock_guard<std::mutex> lock(core_->queuemutex);
  if (!core_->finishing) core_->notify = std::move(notify);
}

int Ttelescopelink::pending() const {
  std::lock_guard<std::mutex> lock(core_->queuemutex);
  return static_cast<int>(core_->jobs.size() + core_->completed.size()) + core_->running;
}

void Ttelescopelink::finish(bool close) {
  {
    std::lock_guard<std::mutex> lock(core_->queuemutex);
    if (core_->finishing) return;
    core_->finishing = true;
    core_->closeonfinish = close;
    core_->jobs.clear();
    core_->completed.clear();
    core_->notify = nullptr;
    // An exchange in progress ends at once; the worker then closes the port.
    if (threaded_ && core_->running) serialinterrupt(true);
    core_->wake.notify_all();
  }
  if (!threaded_) {
    enddriver(*core_);
    return;
  }
  // The next link's worker (or waitforretiredlinks) waits for this one.
  std::lock_guard<std::mutex> lock(retiredmutex);
  retired.push_back(std::move(worker_));
}

bool Ttelescopelink::finished() const {
  std::lock_guard<std::mutex> lock(core_->queuemutex);
  return core_->finishing;
}

std::unique_ptr<TTelescope> Ttelescopelink::makeproxy() const { return std::make_unique<Tlinkproxy>(core_); }

void waitforretiredlinks() { joinretired(); }
