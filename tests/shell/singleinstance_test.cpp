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

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

TEST(Instance, NoRunningInstanceMeansNoHandover) {
  Tuserfolders folders;
  EXPECT_EQ(handoverto(instancefolder(), {"--activate"}, 300), Thandoverresult::noinstance);
  EXPECT_EQ(handoverto("", {"--activate"}, 300), Thandoverresult::noinstance);
}

}  // namespace
