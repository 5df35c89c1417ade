// The link: a serial driver's exchanges run on the link's thread and never block the poster, even with a
// silent mount; results come back through deliver() in order; ending a link interrupts its exchange and the
// next link waits for the port; the proxy serialises calls with the jobs.
#include <atomic>
#include <condition_variable>

#include "telescope/link.h"
#include "telescope/lx200.h"
#include "telescopetestsupport.h"

namespace {

// Delivers a link's results on the test's thread, as the panel's event loop does.
class Tpump {
 public:
  explicit Tpump(Ttelescopelink& link) : link_(link) {
    link.setnotify([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++ready_;
      wake_.notify_all();
    });
  }
  // Delivers until `until` holds or `seconds` pass; whether it held.
  bool until(const std::function<bool()>& done, double seconds = 5) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      link_.deliver();
      if (done()) return true;
      if (secondssince(start) > seconds) return false;
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(20), [&] { return ready_ > 0; });
      ready_ = 0;
    }
  }

 private:
  Ttelescopelink& link_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int ready_ = 0;
};

class Link : public Tmountfixture {
 protected:
  void TearDown() override {
    waitforretiredlinks();
    Tmountfixture::TearDown();
  }
  // A threaded link on an LX200 on COM9, opened.
  std::unique_ptr<Ttelescopelink> openedlink(double scale = 0.05) {
    usemount(Tprotocol::lx200, scale);
    auto link = std::make_unique<Ttelescopelink>(maketelescope(telescopetype_lx200), true);
    Tpump pump(*link);
    int opened = -1;
    link->post([&](TTelescope& d) { opened = d.Open("COM9"); }, [] {});
    EXPECT_TRUE(pump.until([&] { return link->pending() == 0; }));
    EXPECT_EQ(opened, 1);
    link->setcapabilities(0x207FF);
    return link;
  }
};

TEST_F(Link, JobsRunOnTheLinksThreadAndTheirResultsComeBackInOrder) {
  auto link = openedlink();
  mount->state([](Tmountstate& s) {
    s.ra = 5.5 * hour;
    s.dec = -5.4 * degree;
  });
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id worker;
  std::vector<int> order;
  double ra = 0, dec = 0;
  bool ok = false;
  Tpump pump(*link);
  link->post([&](TTelescope& d) {
    worker = std::this_thread::get_id();
    ok = d.GetPosition(&ra, &dec);
  }, [&] { order.push_back(1); });
  link->post([](TTelescope& d) { d.Abort(); }, [&] { order.push_back(2); });
  link->post([](TTelescope&) {}, [&] { order.push_back(3); });
  ASSERT_TRUE(pump.until([&] { return order.size() == 3; }));
  EXPECT_NE(worker, caller);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(ok);
  EXPECT_NEAR(ra, 5.5 * hour, 1 * arcsecond);
  EXPECT_NEAR(dec, -5.4 * degree, 1 * arcsecond);
  link->finish(true);
}

TEST_F(Link, ASilentMountNeverBlocksThePosterAndEndingInterruptsTheExchange) {
  auto link = openedlink(1.0);  // the mount's own 5 s limits
  mount->queuefaults(std::vector<Tmountfault>(50, Tmountfault::timeout));  // the mount falls silent
  double longest = 0;
  std::atomic<int> failed{0};
  for (int i = 0; i < 20; ++i) {
    const auto start = std::chrono::steady_clock::now();
    link->post([&](TTelescope& d) {
      double r, de;
      if (!d.GetPosition(&r, &de)) ++failed;
    });
    longest = std::max(longest, secondssince(start));
  }
  EXPECT_LT(longest, 0.05);  // a post never waits for the mount
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_GT(link->pending(), 0);  // the first read is still waiting for its reply
  const auto start = std::chrono::steady_clock::now();
  link->finish(true);
  EXPECT_LT(secondssince(start), 0.05);  // ending does not wait either
  waitforretiredlinks();
  EXPECT_LT(secondssince(start), 1.0);  // the read was interrupted, not waited out; the rest were dropped
  EXPECT_EQ(failed.load(), 1);
  EXPECT_FALSE(serialisopen());
  serialinterrupt(false);
}

TEST_F(Link, TheNextLinkWaitsForThePortOfTheLastOne) {
  auto first = openedlink(1.0);
  mount->queuefaults({Tmountfault::timeout});
  first->post([](TTelescope& d) {
    double r, de;
    d.GetPosition(&r, &de);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  first->finish(true);
  // The same port at once: the new link's exchanges start after the old link has closed it.
  auto second = std::make_unique<Ttelescopelink>(maketelescope(telescopetype_lx200), true);
  Tpump pump(*second);
  int opened = -1;
  second->post([&](TTelescope& d) { opened = d.Open("COM9"); }, [] {});
  ASSERT_TRUE(pump.until([&] { return second->pending() == 0; }, 10));
  EXPECT_EQ(opened, 1);
  second->finish(true);
}

TEST_F(Link, TheProxyForwardsOneCallAtATimeAndAnswersTheMaskAtOnce) {
  auto link = openedlink();
  std::unique_ptr<TTelescope> proxy = link->makeproxy();
  EXPECT_EQ(proxy->GetCapabilities(), 0x207FF);
  mount->state([](Tmountstate& s) {
    s.ra = 1 * hour;
    s.dec = 2 * degree;
  });
  // A job holds the driver for a while; the proxy's call waits for it, then runs.
  std::atomic<bool> jobrunning{false};
  link->post([&](TTelescope&) {
    jobrunning = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  });
  while (!jobrunning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto start = std::chrono::steady_clock::now();
  double ra = 0, dec = 0;
  EXPECT_TRUE(proxy->GetPosition(&ra, &dec));
  EXPECT_GE(secondssince(start), 0.08);
  EXPECT_NEAR(ra, 1 * hour, 1 * arcsecond);
  EXPECT_NEAR(dec, 2 * degree, 1 * arcsecond);
  EXPECT_TRUE(proxy->GoTo(3 * hour, 4 * degree));
  EXPECT_EQ(proxy->GetRateNames(), (std::vector<std::string>{"Guide", "Centre", "Find", "Slew"}));
  EXPECT_EQ(proxy->Open("COM9"), 0);  // the proxy never opens or closes the driver
  EXPECT_FALSE(proxy->Close());
  // After the link has ended every call has the base answer.
  link->finish(true);
  waitforretiredlinks();
  EXPECT_FALSE(proxy->GetPosition(&ra, &dec));
  EXPECT_FALSE(proxy->GoTo(0, 0));
  EXPECT_EQ(proxy->GetCapabilities(), 0);
}

TEST_F(Link, AProxyGoToOfADriverWithoutPositionShowsTheTarget) {
  usemount(Tprotocol::lx200);
  Ttelescopelink link(maketelescope(telescopetype_lx200comp), true);
  Tpump pump(link);
  int opened = -1;
  link.post([&](TTelescope& d) { opened = d.Open("COM9"); }, [] {});
  ASSERT_TRUE(pump.until([&] { return link.pending() == 0; }));
  ASSERT_EQ(opened, 1);
  link.setcapabilities(0x1C);
  const std::unique_ptr<TTelescope> proxy = link.makeproxy();
  EXPECT_TRUE(proxy->GoTo(3.25 * hour, -12.5 * degree));
  EXPECT_EQ(telescopestate.telescopera, 3.25 * hour);
  EXPECT_EQ(telescopestate.telescopedec, -12.5 * degree);
  link.finish(true);
}

// A driver without a port whose calls are counted.
class Tcountingdriver : public TTelescope {
 public:
  explicit Tcountingdriver(std::atomic<int>* closes) : closes_(closes) {}
  bool UsesSerialPort() override { return false; }
  int Open(const char*) override { return 1; }
  bool Close() override {
    ++*closes_;
    return true;
  }
  bool Abort() override {
    ++aborts;
    return true;
  }
  int GetCapabilities() override { return 0x218; }
  int aborts = 0;

 private:
  std::atomic<int>* closes_;
};

TEST(InlineLink, JobsRunAtOnceAndTheirResultsWaitForDeliver) {
  std::atomic<int> closes{0};
  auto driver = std::make_unique<Tcountingdriver>(&closes);
  Tcountingdriver* d = driver.get();
  Ttelescopelink link(std::move(driver), false);
  int notified = 0;
  link.setnotify([&] { ++notified; });
  std::vector<int> done;
  link.post([](TTelescope& t) { t.Abort(); }, [&] { done.push_back(d->aborts); });
  EXPECT_EQ(d->aborts, 1);  // at once
  EXPECT_TRUE(done.empty());  // the result waits for the owner
  EXPECT_EQ(notified, 1);
  link.deliver();
  EXPECT_EQ(done, (std::vector<int>{1}));
  // A done may end the link: what follows it is dropped.
  link.post([](TTelescope& t) { t.Abort(); }, [&] {
    done.push_back(d->aborts);
    link.finish(true);
  });
  link.post([](TTelescope&) {}, [&] { done.push_back(-1); });
  link.deliver();
  EXPECT_EQ(done, (std::vector<int>{1, 2}));
  EXPECT_EQ(closes.load(), 1);  // closed and deleted at the end, at once
  link.post([&](TTelescope&) { ADD_FAILURE() << "a job after the end"; });
  link.finish(true);
  EXPECT_EQ(closes.load(), 1);
}

}  // namespace
