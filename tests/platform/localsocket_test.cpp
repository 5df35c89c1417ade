// Local stream sockets: the listening socket's file is the user's alone, a connection carries bytes both ways
// and names its peer, and the waits end (nothing listening, nothing arriving, a peer gone).
#include "platform/localsocket.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

class LocalSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qlsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/s.sock";
  }
  void TearDown() override {
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
  }
  std::string folder_, path_;
};

TEST_F(LocalSocket, ServerAndClientExchangeBytesAndTheServerKnowsItsPeer) {
  const int listener = platform::listenlocal(path_, 4);
  ASSERT_GE(listener, 0);
  struct stat st {};
  ASSERT_EQ(lstat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(platform::acceptlocal(listener), -1);  // nobody waits yet

  const int client = platform::connectlocal(path_, 200);
  ASSERT_GE(client, 0);
  const int server = platform::acceptlocal(listener);
  ASSERT_GE(server, 0);
  EXPECT_EQ(platform::localpeeruid(server), static_cast<long>(getuid()));
  EXPECT_EQ(platform::localpeeruid(client), static_cast<long>(getuid()));

  ASSERT_TRUE(platform::sendlocal(client, "abc", 3, 200));
  char buffer[16] = {};
  ASSERT_EQ(platform::receivelocal(server, buffer, sizeof buffer, 1000), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  // Nothing more has come: no wait gives -1 at once, a short wait -1 when it ends.
  EXPECT_EQ(platform::receivelocal(server, buffer, sizeof buffer, 0), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(platform::receivelocal(server, buffer, sizeof buffer, 20), -1);
  ASSERT_TRUE(platform::sendlocal(server, "\x06", 1, 200));
  ASSERT_EQ(platform::receivelocal(client, buffer, 1, 1000), 1);
  EXPECT_EQ(buffer[0], '\x06');

  // The client goes: the server reads the end, and its writes fail without a signal.
  platform::closelocal(client);
  EXPECT_EQ(platform::receivelocal(server, buffer, sizeof buffer, 1000), 0);
  EXPECT_FALSE(platform::sendlocal(server, "x", 1, 200));
  platform::closelocal(server);
  platform::closelocal(listener);
}

TEST_F(LocalSocket, NothingListeningATakenNameOrALongPathFail) {
  EXPECT_EQ(platform::connectlocal(path_, 50), -1);
  const int listener = platform::listenlocal(path_, 4);
  ASSERT_GE(listener, 0);
  EXPECT_EQ(platform::listenlocal(path_, 4), -1);  // the name is taken
  EXPECT_EQ(errno, EADDRINUSE);
  platform::closelocal(listener);
  // The socket file stays when its server is gone: nobody answers there.
  EXPECT_EQ(platform::connectlocal(path_, 50), -1);
  const std::string deep = folder_ + "/" + std::string(120, 'x');
  EXPECT_EQ(platform::listenlocal(deep, 4), -1);
  EXPECT_EQ(platform::connectlocal(deep, 50), -1);
}

}  // namespace
