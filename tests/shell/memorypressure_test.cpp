// The memory-pressure watch: a source that never stops sending is heard once per gap, not once per write.
#include "shell/memorypressure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

// Lets the event loop run `rounds` times, each time with something new in the source.
void flood(int fd, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    const char bytes[64] = "some 1 1";
    ASSERT_GT(::write(fd, bytes, sizeof bytes), 0);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

bool spinuntil(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

class Memorypressure : public ::testing::Test {
 protected:
  void SetUp() override {
    testapplication();
    ASSERT_TRUE(folder.isValid());
  }
  void TearDown() override { ::unsetenv(memorypressurewatchvariable); }
  std::string path(const char* name) const { return (fs::path(folder.path().toStdString()) / name).string(); }
  QTemporaryDir folder;
};

// The sources the service manager may name, each flooded with a report at every turn of the event loop.
TEST_F(Memorypressure, AFloodingSourceIsHeardOncePerGap) {
  enum Tsource { fifo, socket };
  for (const Tsource source : {fifo, socket}) {
    SCOPED_TRACE(source == fifo ? "FIFO" : "socket");
    const std::string name = path(source == fifo ? "pressure.fifo" : "pressure.socket");
    int writer = -1, listener = -1;
    if (source == fifo) {
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    } else {
      listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
      ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      ASSERT_EQ(::listen(listener, 1), 0);
    }
    ::setenv(memorypressurewatchvariable, name.c_str(), 1);
    {
      // A gap far longer than the test: only the first report may come.
      Tmemorypressure watch(nullptr, 3600 * 1000);
      ASSERT_TRUE(watch.watching());
      writer = source == fifo ? ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)
                              : ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      ASSERT_GE(writer, 0);
      flood(writer, 200);
      EXPECT_EQ(watch.reports(), 1);
      ::close(writer);
    }
    {
      // A short gap: the reports go on after it, still far fewer than the writes.
      Tmemorypressure watch(nullptr, 50);
      ASSERT_TRUE(watch.watching());
      writer = source == fifo ? ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)
                              : ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      ASSERT_GE(writer, 0);
      flood(writer, 1);
      EXPECT_EQ(watch.reports(), 1);
      const char bytes[8] = "some";
      EXPECT_TRUE(spinuntil([&] {
        if (::write(writer, bytes, sizeof bytes) <= 0) return false;
        return watch.reports() >= 2;
      }));
      ::close(writer);
    }
    if (listener >= 0) ::close(listener);
  }
}

// Only a pressure file of the kernel, a FIFO or a socket is written into: any other file the variable names is
// left as it is, not watched, and the start-up log says why.
TEST_F(Memorypressure, AnOrdinaryFileIsNeverWrittenInto) {
  struct Tcase {
    const char* what;
    std::string name;
  } cases[] = {
      {"a file of the user's", path("notes.txt")},
      {"a file named as a control group's", path("memory.pressure")},
      {"a link to a file of the user's", path("link")},
      {"a folder", path("")},
  };
  const std::string text = "the user's own words\n";
  for (const char* name : {"notes.txt", "memory.pressure"}) {
    FILE* f = std::fopen(path(name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  ASSERT_EQ(::symlink(path("notes.txt").c_str(), path("link").c_str()), 0);
  ::setenv(memorypressurewritevariable, "c29tZSAxIDE=", 1);  // "some 1 1"
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    ::setenv(memorypressurewatchvariable, c.name.c_str(), 1);
    Tmemorypressure watch(nullptr, 50);
    EXPECT_FALSE(watch.watching());
    EXPECT_NE(watch.ignored().find("ignorato"), std::string::npos) << watch.ignored();
  }
  ::unsetenv(memorypressurewritevariable);
  for (const char* name : {"notes.txt", "memory.pressure"}) {
    char read[64] = {};
    FILE* f = std::fopen(path(name).c_str(), "r");
    ASSERT_NE(f, nullptr);
    const std::size_t got = std::fread(read, 1, sizeof read - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(read, got), text) << name;
  }
}

}  // namespace
