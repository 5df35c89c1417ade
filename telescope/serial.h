// Serial link to a telescope mount over a POSIX terminal device.
//
// One port is open at a time (the control panel keeps one driver). The drivers open it with a line
// setting and a port time-out, discard pending input before each exchange, move single bytes and short
// messages with time limits, read replies up to a terminator byte, and close it. Every call blocks its
// caller until it has finished or its time limit has passed; no call waits longer than its limit (a try
// made after the limit is used up only takes what has already arrived). Results are counts and booleans;
// nothing is reported otherwise. One thread at a time uses the open port (serialinterrupt and
// serialportavailable excepted).
//
// Port names are "COMn" (n >= 1, case-insensitive): a path configured for n in serialconfig, else the n-th
// serial device found (/dev/ttyS*, then ttyUSB*, then ttyACM*, each by number). The control panel takes the
// configured paths from the group "SerialPorts" of the preferences file ("COM9=/dev/pts/3").
//
// Opening: O_NOCTTY, non-blocking descriptor, exclusive use (TIOCEXCL and an advisory flock, which also
// holds against a process running as root), raw mode with the requested speed, data bits, parity and stop
// bits, no software flow control (the binary protocols carry any byte), hardware flow control as the port
// had it. The port's former settings are put back on close. A failed open leaves nothing open.
#pragma once

#include <map>
#include <string>
#include <vector>

// Parity and stop-bit codes of serialopen.
inline constexpr int serialparity_none = 0;
inline constexpr int serialparity_odd = 1;
inline constexpr int serialparity_even = 2;
inline constexpr int serialstopbits_one = 0;
inline constexpr int serialstopbits_two = 2;

// Settings of the serial layer.
struct Tserialconfig {
  std::map<int, std::string> portpaths;  // "COMn" -> device path, taking precedence over the devices found
  std::string devicefolder = "/dev/";    // where the serial devices are looked for (ends with '/')
  double timescale = 1.0;                // every time limit and the port time-out are multiplied by this
};
extern Tserialconfig serialconfig;
void resetserialconfig();

// The serial devices found in devicefolder, in the order of their COM numbers (element 0 is COM1).
std::vector<std::string> serialdevices();
// The device path of "COMn", or empty when the name is no COM name or no device has that number.
std::string serialportpath(const std::string& name);

// Opens and sets up the port. baud: 1200..230400; bytesize 5..8; parity and stopbits: the codes above;
// timeoutms: the port time-out, the longest a single byte transfer waits.
bool serialopen(const char* name, int baud, int bytesize, int parity, int stopbits, int timeoutms);
// Puts the port's former settings back, discards its input and closes it; true, also when nothing is open.
bool serialclose();
// Discards unread input (output is left alone); false when no port is open or the system refuses.
bool serialpurge();
// One transfer of one byte, waiting up to the port time-out.
bool serialreadbyte(unsigned char* byte);
bool serialwritebyte(const unsigned char* byte);
// One byte within limitms (at least one try is made).
bool serialwaitread(unsigned char* byte, int limitms);
bool serialwaitwrite(const unsigned char* byte, int limitms);
// Up to count bytes within limitms; the number moved (stops at the first byte that fails).
int serialread(unsigned char* buffer, int count, int limitms);
int serialwrite(const unsigned char* buffer, int count, int limitms);
// Bytes up to and including terminator, at most max, within limitms; the number stored. The buffer is not
// NUL-terminated.
int serialreaduntil(unsigned char* buffer, unsigned char terminator, int max, int limitms);
// The text's bytes without its NUL; the number written (complete when equal to the text's length).
int serialwritestring(const char* text, int limitms);

// True while a port is open.
bool serialisopen();

// Whether the port of a COM name could be opened now: its device exists, is a terminal and is not held by
// another program (or by this one). Opens and closes it at once and touches nothing else of this module, so
// it may be called while another thread uses the open port. The port dialog lists the ports that pass.
bool serialportavailable(const std::string& name);

// While set, every wait of a transfer ends at once and every read fails; a write goes on only as far as the
// port takes its bytes without waiting, so that a command already begun is not cut in two. A caller on another
// thread stops a blocked exchange with it (the telescope link does, when the control panel closes). Any thread
// may set or clear it; it stays set until cleared.
void serialinterrupt(bool on);
bool serialinterrupted();
