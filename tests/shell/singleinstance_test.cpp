// One instance per user: frames, the decoder's limits, the lock and slots, and the hand-over between two real
// processes (the program itself as the second start).
#include "shell/singleinstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/localsocket.h"
#include "platform/platform.h"
#include "testsupport.h"

namespace {

using Tstrings = std::vector<std::string>;

// Runs the event loop until `done` holds or the time is up.
bool spinuntil(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(Handover, FrameLayout) {
  EXPECT_EQ(encodehandoverframe("ab"), std::string("\x02\x00\x00\x00" "ab", 6));
  EXPECT_EQ(encodehandoverframe(""), "");
  EXPECT_EQ(encodehandoverframe(std::string("a\0b", 3)), "");
  EXPECT_EQ(encodehandoverframe(std::string(maxhandoverbytes + 1, 'x')), "");
  EXPECT_EQ(encodehandoverframe(std::string(maxhandoverbytes, 'x')).size(), maxhandoverbytes + 4);
}

TEST(Handover, DecoderJoinsSplitFramesAndHandsThemOverAtTheEnd) {
  const std::string stream =
      encodehandoverframe("--activate") + encodehandoverframe("/tmp/a b.vsit") + handoverendframe();
  // Byte by byte and all at once give the same strings, and none before the end frame.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, stream.size()}) {
    SCOPED_TRACE(chunk);
    Thandoverdecoder decoder;
    int strings = 0;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      const std::size_t n = std::min(chunk, stream.size() - at);
      const Thandoverdecoder::Tfed fed = decoder.feed(stream.data() + at, n);
      strings += fed.strings;
      EXPECT_EQ(fed.status, at + n == stream.size() ? Thandoverdecoder::ended : Thandoverdecoder::more);
      if (at + n < stream.size()) {
        EXPECT_TRUE(decoder.take().empty());
      }
    }
    EXPECT_EQ(strings, 2);
    EXPECT_EQ(decoder.take(), (Tstrings{"--activate", "/tmp/a b.vsit"}));
    EXPECT_TRUE(decoder.take().empty());
  }
}

TEST(Handover, DecoderRefusesWhatIsOutOfBounds) {
  struct Tcase {
    const char* name;
    std::string stream;
    int acknowledged;  // strings acknowledged before the refusal (none of them is handed over)
  };
  const auto count = [](std::uint32_t n) {
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                       static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
  };
  std::string many;
  for (int i = 0; i <= maxhandoverstrings; ++i) many += encodehandoverframe("x");
  const Tcase cases[] = {
      {"end frame before any string", count(0) + "abc", 0},
      {"count above the limit", count(maxhandoverbytes + 1), 0},
      {"a huge count", count(0xFFFFFFFFu), 0},
      {"NUL inside", encodehandoverframe("ok") + count(3) + std::string("a\0b", 3) + count(0), 1},
      {"too many strings", many + count(0), maxhandoverstrings},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Thandoverdecoder decoder;
    const Thandoverdecoder::Tfed fed = decoder.feed(c.stream.data(), c.stream.size());
    EXPECT_EQ(fed.status, Thandoverdecoder::refused);
    EXPECT_EQ(fed.strings, c.acknowledged);
    EXPECT_TRUE(decoder.take().empty());
    // Refused for good.
    const std::string more = encodehandoverframe("late") + count(0);
    EXPECT_EQ(decoder.feed(more.data(), more.size()).status, Thandoverdecoder::refused);
    EXPECT_TRUE(decoder.take().empty());
  }
}

TEST(Instance, LockAndSlots) {
  Tuserfolders folders;
  const std::string folder = instancefolder();
  ASSERT_FALSE(folder.empty());
  {
    Tinstancelock first(folder);
    Tinstancelock second(folder);
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(second.held());
    Tinstanceslot a(folder), b(folder);
    EXPECT_EQ(a.slot(), 0);
    EXPECT_EQ(b.slot(), 1);
  }
  // Released at the end of their lives.
  Tinstancelock again(folder);
  EXPECT_TRUE(again.held());
  Tinstanceslot slot(folder);
  EXPECT_EQ(slot.slot(), 0);
}

// The lock file tells the holder's process id and nothing of an earlier holder's, even a longer one.
TEST(Instance, TheLockFileHoldsTheHoldersIdAlone) {
  Tuserfolders folders;
  const std::string path = folders.root() + "holder.lock";
  for (const std::string& before : {std::string(), std::string("4194304999\nleft by an older holder\n"), std::string("1\n")}) {
    {
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fputs(before.c_str(), f);
      std::fclose(f);
    }
    Tfilelock lock(path);
    ASSERT_TRUE(lock.held());
    std::ifstream in(path, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, std::to_string(::getpid()) + "\n") << "before: " << before;
  }
}

TEST(Instance, RefusesAFolderOthersCanEnter) {
  Tuserfolders folders;
  const std::string mine = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/quilmar";
  std::filesystem::create_directories(mine);
  chmod(mine.c_str(), 0755);
  EXPECT_EQ(instancefolder(), "");
  chmod(mine.c_str(), 0700);
  EXPECT_EQ(instancefolder(), mine + "/");
  EXPECT_FALSE(Tinstancelock("").held());
}

TEST(Instance, SecondProcessHandsItsArgumentsOver) {
  Tuserfolders folders;
  const std::string folder = instancefolder();
  Tinstancelock lock(folder);
  ASSERT_TRUE(lock.held());
  commandqueue.reset();
  Tinstanceserver server(folder);
  ASSERT_TRUE(server.listen());

  // The real program, started a second time: it must hand over and end with 3, without a window.
  QProcess second;
  second.setProgram(QStringLiteral(QUILMAR_BIN_DIR "/quilmar"));
  second.setArguments({"--activate", "--load_situation", "/tmp/a b.vsit"});
  second.start();
  ASSERT_TRUE(spinuntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 3) << second.readAllStandardError().toStdString();
  // The strings wait in this instance's command queue for the sky view, in order.
  EXPECT_EQ(commandqueue.strings, (std::deque<std::string>{"--activate", "--load_situation", "/tmp/a b.vsit", "--activate"}));
  commandqueue.reset();
}

TEST(Instance, ServerRefusesOversizedInputAndQueuesNothing) {
  Tuserfolders folders;
  const std::string folder = instancefolder();
  commandqueue.reset();
  Tinstanceserver server(folder);
  ASSERT_TRUE(server.listen());

  QLocalSocket client;
  client.connectToServer(QString::fromStdString(server.socketpath()));
  ASSERT_TRUE(spinuntil([&] { return client.state() == QLocalSocket::ConnectedState; }));
  // One good string, then a count above the limit.
  client.write(QByteArray::fromStdString(encodehandoverframe("--activate")));
  const std::uint32_t n = maxhandoverbytes + 1;
  const char count[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                         static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
  client.write(count, 4);
  client.write(QByteArray(64, 'x'));
  ASSERT_TRUE(spinuntil([&] { return client.bytesAvailable() >= 2 || client.state() == QLocalSocket::UnconnectedState; }));
  const QByteArray answers = client.readAll();
  ASSERT_GE(answers.size(), 2);
  EXPECT_EQ(answers[0], handoverack);
  EXPECT_EQ(answers[1], handoverrefused);
  EXPECT_TRUE(spinuntil([&] { return client.state() == QLocalSocket::UnconnectedState; }));
  // All or nothing: the string acknowledged before the refusal is not queued either.
  EXPECT_TRUE(commandqueue.strings.empty());
}

// ---- Peers that hold the door, and the second start's tries ------------------------------------------------

// A second start run on a thread of its own (it waits without an event loop) while this thread serves.
Thandoverresult secondstart(const std::string& folder, const Tstrings& strings, int waitms, int answerms) {
  auto second = std::async(std::launch::async, [&] { return handoverto(folder, strings, waitms, answerms); });
  const bool ended = spinuntil([&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000);
  EXPECT_TRUE(ended) << "the second start did not end";
  return second.get();
}

// True once the server has closed the peer's end: its next read sees the end (or a reset).
bool closedbyserver(int fd) {
  char byte = 0;
  for (;;) {
    const long n = platform::receivelocal(fd, &byte, 1, 0);
    if (n > 0) continue;  // an answer the peer never read
    return n == 0 || errno != EAGAIN;
  }
}

// Other processes of the user that connect and stay, or trickle a byte now and then, or send a string and
// never end, never keep a second start out however many they are: every second start was refused at once
// while eight of them held the door. The connections are served for a whole minute here, so only the giving
// way of the one silent the longest lets the second start in.
TEST(Instance, PeersThatHoldTheDoorNeverKeepASecondStartOut) {
  Tuserfolders folders;
  const std::string folder = instancefolder();
  commandqueue.reset();
  Tinstanceserver server(folder, nullptr, Thandoverlimits{60000, 60000, maxhandoverconnections});
  ASSERT_TRUE(server.listen());
  enum Tpeer { stays, trickles, neverends };
  const struct {
    const char* name;
    Tpeer peer;
    int peers;
  } cases[] = {{"8 that stay", stays, 8},
               {"as many as are served, staying", stays, maxhandoverconnections},
               {"twice as many, staying", stays, 2 * maxhandoverconnections},
               {"8 that trickle", trickles, 8},
               {"twice as many, trickling", trickles, 2 * maxhandoverconnections},
               {"8 that send a string and never end", neverends, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> peers;
    for (int i = 0; i < c.peers; ++i) {
      const int fd = platform::connectlocal(server.socketpath(), 2000);
      ASSERT_GE(fd, 0);
      peers.push_back(fd);
      // Accepted; with more peers than are served, the oldest (all of them silent so far) gave way.
      ASSERT_TRUE(spinuntil([&] {
        return i < maxhandoverconnections ? server.connections() == i + 1 : closedbyserver(peers[i - maxhandoverconnections]);
      }));
    }
    // A trickler starts a frame of the largest size and sends its text a byte at a time: it never ends.
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
      const char byte = 'x';
      for (int fd : peers) platform::sendlocal(fd, &byte, 1, 0);
    });
    // What each peer sends first (the peers that gave way are closed: only the held ones must take it).
    std::string first;
    if (c.peer == trickles) first = encodehandoverframe(std::string(maxhandoverbytes, 'x')).substr(0, 4);
    if (c.peer == neverends) first = encodehandoverframe("--activate");
    for (std::size_t i = 0; i < peers.size() && !first.empty(); ++i) {
      const bool sent = platform::sendlocal(peers[i], first.data(), first.size(), 1000);
      if (i + maxhandoverconnections >= peers.size()) {
        ASSERT_TRUE(sent);
      }
    }
    if (c.peer == trickles) trickle.start(50);
    spinuntil([] { return false; }, 200);  // the peers' bytes are read
    EXPECT_EQ(secondstart(folder, {"--load_situation", "/tmp/x.vsit", "--activate"}, 5000, 5000),
              Thandoverresult::handedover);
    // Queued once, alone: nothing of the peers' strings.
    EXPECT_EQ(commandqueue.strings, (std::deque<std::string>{"--load_situation", "/tmp/x.vsit", "--activate"}));
    EXPECT_LE(server.connections(), maxhandoverconnections);
    commandqueue.reset();
    trickle.stop();
    for (int fd : peers) platform::closelocal(fd);
    ASSERT_TRUE(spinuntil([&] { return server.connections() == 0; }));
  }
}

// A connection is served for a bounded time whatever the peer does: one that stays silent and one that sends
// a byte far more often than the idle time are both closed (the trickler was served without end).
TEST(Instance, AConnectionIsServedForABoundedTimeHoweverItTrickles) {
  Tuserfolders folders;
  const std::string folder = instancefolder();
  commandqueue.reset();
  // Idle for 200 ms, served for 400 ms at most (the program's: handoveridlems, handoverlifems).
  Tinstanceserver server(folder, nullptr, Thandoverlimits{200, 400, maxhandoverconnections});
  ASSERT_TRUE(server.listen());
  const int silent = platform::connectlocal(server.socketpath(), 2000);
  const int trickler = platform::connectlocal(server.socketpath(), 2000);
  ASSERT_GE(silent, 0);
  ASSERT_GE(trickler, 0);
  const std::string count = encodehandoverframe(std::string(maxhandoverbytes, 'x')).substr(0, 4);
  ASSERT_TRUE(platform::sendlocal(trickler, count.data(), count.size(), 1000));
  // A byte every 20 ms, each one well within the idle time, until the server closes the connection.
  QTimer trickle;
  QObject::connect(&trickle, &QTimer::timeout, [&] {
    const char byte = 'x';
    platform::sendlocal(trickler, &byte, 1, 0);
  });
  trickle.start(20);
  EXPECT_TRUE(spinuntil([&] { return closedbyserver(silent); }, 20000)) << "the silent peer";
  EXPECT_TRUE(spinuntil([&] { return closedbyserver(trickler); }, 20000)) << "the trickling peer";
  trickle.stop();
  EXPECT_TRUE(spinuntil([&] { return server.connections() == 0; }));
  EXPECT_TRUE(commandqueue.strings.empty());
  platform::closelocal(silent);
  platform::closelocal(trickler);
}

// A stand-in for the running instance, on a thread of its own, that treats each connection as its case says:
// what the second start then does, how many connections it made, and what was queued (each hand-over whose end
// frame was read, acknowledged or not).
class Tstandin {
 public:
  enum Tway {
    closeatonce,     // accepted and closed before reading anything (a door full of peers, or closing)
    closebeforeall,  // the first string acknowledged, then closed: the end frame never went out
    closeafterend,   // the end frame read, then closed without its answer
    refuse,          // the strings answered with a refusal
    silent,          // accepted and never answered (a window stopped or busy)
    serve,           // served as the program serves
  };
  Tstandin(const std::string& path, std::vector<Tway> ways) : ways_(std::move(ways)) {
    listener_ = platform::listenlocal(path, 16);
    if (listener_ >= 0) thread_ = std::thread([this] { run(); });
  }
  ~Tstandin() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : held_) platform::closelocal(fd);
    platform::closelocal(listener_);
  }
  bool listening() const { return listener_ >= 0; }
  // Stops taking connections (after those that wait) and tells what came.
  void finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int connections() const { return connections_; }
  std::vector<Tstrings> queued() const { return queued_; }

 private:
  void run() {
    for (;;) {
      const int fd = platform::acceptlocal(listener_);
      if (fd < 0) {
        if (stop_) return;  // nothing waits any more
        usleep(5000);
        continue;
      }
      const Tway way = ways_[std::min<std::size_t>(connections_, ways_.size() - 1)];
      ++connections_;
      talk(fd, way);
    }
  }

  void talk(int fd, Tway way) {
    if (way == closeatonce) return platform::closelocal(fd);
    if (way == silent) return held_.push_back(fd);
    Thandoverdecoder decoder;
    int strings = 0;
    char chunk[4096];
    for (;;) {
      const long n = platform::receivelocal(fd, chunk, sizeof chunk, 5000);
      if (n <= 0) break;
      const Thandoverdecoder::Tfed fed = decoder.feed(chunk, static_cast<std::size_t>(n));
      for (int i = 0; i < fed.strings; ++i) {
        ++strings;
        if (way == refuse) return answerandclose(fd, handoverrefused);
        // The first string answered, the others not: the client waits for them and never sends its end frame.
        if (way == closebeforeall && strings > 1) return platform::closelocal(fd);
        answer(fd, handoverack);
      }
      if (fed.status == Thandoverdecoder::ended) {
        queued_.push_back(decoder.take());
        if (way == serve) answer(fd, handoverack);
        break;
      }
      if (fed.status == Thandoverdecoder::refused) break;
    }
    platform::closelocal(fd);
  }
  static void answer(int fd, char byte) { platform::sendlocal(fd, &byte, 1, 1000); }
  static void answerandclose(int fd, char byte) {
    answer(fd, byte);
    platform::closelocal(fd);
  }

  std::vector<Tway> ways_;
  int listener_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::vector<int> held_;
  std::vector<Tstrings> queued_;
};

// The second start tries again only while nothing was delivered: after a connection closed before its end
// frame went out (it gave up at once before), never after the end frame went out (the strings would be queued
// twice); a refusal or a silence ends it at once; and its whole wait is bounded.
TEST(Instance, ASecondStartTriesAgainOnlyWhileNothingWasDelivered) {
  using S = Tstandin;
  const Tstrings strings = {"--load_situation", "/tmp/x.vsit", "--activate"};
  const struct {
    const char* name;
    std::vector<S::Tway> ways;  // one per connection, the last one for every later connection
    Thandoverresult result;
    int connections;  // -1: any number
    int queued;       // hand-overs the stand-in read to their end
  } cases[] = {
      {"served", {S::serve}, Thandoverresult::handedover, 1, 1},
      {"closed at once, then served", {S::closeatonce, S::serve}, Thandoverresult::handedover, 2, 1},
      {"closed twice, then served", {S::closeatonce, S::closeatonce, S::serve}, Thandoverresult::handedover, 3, 1},
      {"closed before every string was answered, then served", {S::closebeforeall, S::serve},
       Thandoverresult::handedover, 2, 1},
      {"closed after the end frame", {S::closeafterend, S::serve}, Thandoverresult::refused, 1, 1},
      {"refused", {S::refuse, S::serve}, Thandoverresult::refused, 1, 0},
      {"silent", {S::silent, S::serve}, Thandoverresult::refused, 1, 0},
      {"closed every time", {S::closeatonce}, Thandoverresult::refused, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tuserfolders folders;
    const std::string folder = instancefolder();
    Tstandin standin(folder + "instance.sock", c.ways);
    ASSERT_TRUE(standin.listening());
    // Three seconds to find the window, two for the answers on one connection (the program: 5 s each): the
    // whole wait of a window that closes every connection, or of one that is silent.
    EXPECT_EQ(handoverto(folder, strings, 3000, 2000), c.result);
    standin.finish();
    if (c.connections >= 0) {
      EXPECT_EQ(standin.connections(), c.connections);
    }
    ASSERT_EQ(standin.queued().size(), static_cast<std::size_t>(c.queued));
    for (const Tstrings& queued : standin.queued()) EXPECT_EQ(queued, strings);
  }
}

TEST(Instance, NoRunningInstanceMeansNoHandover) {
  Tuserfolders folders;
  EXPECT_EQ(handoverto(instancefolder(), {"--activate"}, 300), Thandoverresult::noinstance);
  EXPECT_EQ(handoverto("", {"--activate"}, 300), Thandoverresult::noinstance);
}

}  // namespace
