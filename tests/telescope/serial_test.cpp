// The serial link: port names, opening and closing, time limits, reads up to a terminator, hang-ups.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "telescopetestsupport.h"

namespace {

// A pseudo-terminal whose other end the test drives by hand, on COM9.
class Tbarepty {
 public:
  Tbarepty() {
    char name[256] = {0};
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    serialconfig.portpaths[9] = path;
  }
  ~Tbarepty() {
    serialclose();
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
    resetserialconfig();
  }
  void put(const std::string& bytes) const { ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  std::string take() const {
    std::string out;
    char buffer[256];
    for (int i = 0; i < 20; ++i) {  // what the driver wrote, within 200 ms
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return out;
  }
  void hangup() {
    close(master);
    master = -1;
  }
  int master = -1;
  int slave = -1;
  std::string path;
};

bool open9600() { return serialopen("COM9", 9600, 8, serialparity_none, serialstopbits_one, 5000); }

// Waits a little so that bytes written at the other end have crossed the terminal.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

TEST(SerialPorts, ComNamesMapToConfiguredPathsThenToTheDevicesFoundInOrder) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quilmar_dev_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const char* name : {"ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "ttyS0", "ttyXYZ", "tty5", "ttyUSBx"})
    std::ofstream(dir / name) << "";
  serialconfig.devicefolder = dir.string() + "/";
  const std::string d = serialconfig.devicefolder;
  EXPECT_EQ(serialdevices(), (std::vector<std::string>{d + "ttyS0", d + "ttyS2", d + "ttyS10", d + "ttyUSB0", d + "ttyACM1"}));
  struct Tcase {
    const char* name;
    std::string path;
  } cases[] = {
      {"COM1", d + "ttyS0"}, {"com3", d + "ttyS10"}, {"COM4", d + "ttyUSB0"}, {"COM5", d + "ttyACM1"},
      {"COM6", ""},          {"COM0", ""},           {"COM", ""},             {"LPT1", ""},
      {"COM1x", ""},         {"COM-1", ""},          {"", ""},
  };
  for (const Tcase& c : cases) EXPECT_EQ(serialportpath(c.name), c.path) << c.name;
  serialconfig.portpaths[4] = "/dev/ttyAMA0";
  EXPECT_EQ(serialportpath("COM4"), "/dev/ttyAMA0");
  resetserialconfig();
  std::filesystem::remove_all(dir);
}

TEST(SerialPorts, AFailedOpenLeavesNoDescriptorOpen) {
  const std::string file = std::filesystem::temp_directory_path() / ("quilmar_notatty_" + std::to_string(getpid()));
  std::ofstream(file) << "x";
  const int before = opendescriptors();
  serialconfig.portpaths[9] = "/nonexistent/ttyS0";
  EXPECT_FALSE(open9600());
  serialconfig.portpaths[9] = file;  // not a terminal
  EXPECT_FALSE(open9600());
  EXPECT_FALSE(serialopen("COM8", 9600, 8, 0, 0, 5000));  // no such port
  EXPECT_EQ(opendescriptors(), before);
  EXPECT_FALSE(serialisopen());
  EXPECT_TRUE(serialclose());  // harmless after a failed open
  std::remove(file.c_str());
  resetserialconfig();
}

TEST(SerialPorts, RefusedLineSettingsLeaveNoDescriptorOpen) {
  Tbarepty pty;
  const int before = opendescriptors();
  EXPECT_FALSE(serialopen("COM9", 12345, 8, 0, 0, 5000));
  EXPECT_FALSE(serialopen("COM9", 9600, 9, 0, 0, 5000));
  EXPECT_FALSE(serialopen("COM9", 9600, 8, 3, 0, 5000));
  EXPECT_FALSE(serialopen("COM9", 9600, 8, 0, 1, 5000));
  EXPECT_EQ(opendescriptors(), before);
}

TEST(SerialPorts, ThePortIsHeldExclusively) {
  Tbarepty pty;
  // Another program holding the port: the open fails and leaves nothing open.
  const int other = open(pty.path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  const int before = opendescriptors();
  EXPECT_FALSE(open9600());
  EXPECT_EQ(opendescriptors(), before);
  close(other);
  // Our port: another program cannot take it.
  ASSERT_TRUE(open9600());
  const int third = open(pty.path.c_str(), O_RDWR | O_NOCTTY);
  if (third >= 0) {  // as root TIOCEXCL lets the open through; the lock still holds
    EXPECT_NE(flock(third, LOCK_EX | LOCK_NB), 0);
    close(third);
  }
  // A second open does not leak the first port.
  const int during = opendescriptors();
  ASSERT_TRUE(open9600());
  EXPECT_EQ(opendescriptors(), during);
}

TEST(SerialPorts, OpenSetsRaw9600EightNoneOneAndCloseRestores) {
  Tbarepty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  ASSERT_TRUE(open9600());
  termios t{};
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  ASSERT_TRUE(serialclose());
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&before));
  EXPECT_EQ(t.c_lflag, before.c_lflag);
}

TEST(SerialPorts, BinaryBytesPassUnchanged) {
  Tbarepty pty;
  ASSERT_TRUE(open9600());
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(serialwrite(reinterpret_cast<const unsigned char*>(all.data()), 256, 1000), 256);
  EXPECT_EQ(pty.take(), all);
  pty.put(all);
  unsigned char back[256];
  EXPECT_EQ(serialread(back, 256, 1000), 256);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 256), all);
}

TEST(SerialReads, UntilTheTerminatorOrTheMaximum) {
  Tbarepty pty;
  ASSERT_TRUE(open9600());
  unsigned char buffer[16];
  pty.put("#rest");
  settle();
  EXPECT_EQ(serialreaduntil(buffer, '#', 16, 500), 1);  // a terminator first counts 1
  serialpurge();
  pty.put("0123456789ABCDEFGHIJ");  // longer than max and no terminator
  settle();
  EXPECT_EQ(serialreaduntil(buffer, '#', 8, 500), 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "01234567");
  EXPECT_EQ(serialreaduntil(buffer, '#', 4, 500), 4);  // the rest was left unread
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "89AB");
  EXPECT_TRUE(serialpurge());  // ... until a purge discards it
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(serialreaduntil(buffer, '#', 16, 100), 0);
  EXPECT_GE(secondssince(start), 0.095);
}

TEST(SerialReads, AShortReplyReturnsWhatCameAfterTheLimitAndNoLater) {
  Tbarepty pty;
  ASSERT_TRUE(open9600());
  pty.put("x");
  unsigned char buffer[3];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(serialread(buffer, 3, 300), 1);
  const double took = secondssince(start);
  EXPECT_GE(took, 0.295);
  EXPECT_LT(took, 1.5);  // not extended by a port time-out (5 s) per missing byte
}

TEST(SerialReads, TimeLimitsFollowTheConfiguredScale) {
  Tbarepty pty;
  serialconfig.timescale = 0.01;
  ASSERT_TRUE(open9600());
  unsigned char b;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(serialwaitread(&b, 5000));  // 50 ms
  double took = secondssince(start);
  EXPECT_GE(took, 0.045);
  EXPECT_LT(took, 0.6);
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(serialreadbyte(&b));  // the port time-out, 5000 ms scaled
  took = secondssince(start);
  EXPECT_GE(took, 0.045);
  EXPECT_LT(took, 0.6);
}

TEST(SerialReads, AHungUpPortFailsAtOnce) {
  Tbarepty pty;
  ASSERT_TRUE(open9600());
  pty.hangup();
  unsigned char buffer[8] = {'a', 'b', 'c', 0};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(serialwaitread(buffer, 5000));
  EXPECT_EQ(serialreaduntil(buffer, '#', 8, 5000), 0);
  EXPECT_LT(serialwritestring("#:GR#", 5000), 5);
  EXPECT_LT(secondssince(start), 1.0);
  EXPECT_TRUE(serialclose());
  EXPECT_FALSE(serialisopen());
}

TEST(SerialWrites, TextsArriveWithoutTheirNul) {
  Tbarepty pty;
  ASSERT_TRUE(open9600());
  EXPECT_EQ(serialwritestring("#:GR#", 1000), 5);
  const unsigned char degree = 0xDF;
  EXPECT_TRUE(serialwaitwrite(&degree, 1000));
  EXPECT_EQ(pty.take(), "#:GR#\xDF");
}

TEST(SerialWrites, NothingOpenMovesNothing) {
  unsigned char b = 'x';
  EXPECT_FALSE(serialwaitwrite(&b, 10));
  EXPECT_FALSE(serialwaitread(&b, 10));
  EXPECT_EQ(serialwritestring("abc", 10), 0);
  EXPECT_FALSE(serialpurge());
}

}  // namespace

namespace {

TEST(SerialPorts, AvailabilityListsFreePortsOnly) {
  Tbarepty pty;
  EXPECT_TRUE(serialportavailable("COM9"));
  EXPECT_FALSE(serialportavailable("COM0"));
  EXPECT_FALSE(serialportavailable("LPT1"));
  serialconfig.portpaths[8] = "/nonexistent/tty";
  EXPECT_FALSE(serialportavailable("COM8"));
  // Held by another program.
  const int other = open(pty.path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(serialportavailable("COM9"));
  close(other);
  // Held by this program's open port; asking leaves that port open and usable.
  ASSERT_TRUE(open9600());
  const int descriptors = opendescriptors();
  EXPECT_FALSE(serialportavailable("COM9"));
  EXPECT_EQ(opendescriptors(), descriptors);
  EXPECT_TRUE(serialisopen());
  EXPECT_EQ(serialwritestring("ok", 1000), 2);
  EXPECT_EQ(pty.take(), "ok");
}

TEST(SerialReads, AnInterruptEndsAWaitingReadFromAnotherThreadAndHoldsUntilCleared) {
  Tbarepty pty;
  ASSERT_TRUE(open9600());
  unsigned char buffer[8];
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    serialinterrupt(true);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(serialreaduntil(buffer, '#', 8, 5000), 0);
  const double took = secondssince(start);
  stopper.join();
  EXPECT_GE(took, 0.09);
  EXPECT_LT(took, 1.0);  // not the 5 s limit
  // While set, transfers fail at once even with data waiting.
  pty.put("abc#");
  settle();
  EXPECT_EQ(serialreaduntil(buffer, '#', 8, 5000), 0);
  EXPECT_TRUE(serialinterrupted());
  // A command is never cut in two: what the port takes at once still goes out.
  EXPECT_EQ(serialwritestring("#:GR#", 5000), 5);
  EXPECT_EQ(pty.take(), "#:GR#");
  serialinterrupt(false);
  EXPECT_EQ(serialreaduntil(buffer, '#', 8, 5000), 4);
}

}  // namespace
