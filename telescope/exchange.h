// Small exchange helpers of the serial drivers (inside the telescope module only).
#pragma once

#include <cstring>
#include <string>

#include "telescope/serial.h"

namespace exchange {

// The usual limit of one write or read of a serial driver, milliseconds.
inline constexpr int limitms = 5000;

// Opens the port with the line setting of every serial driver: 9600 baud, 8 data bits, no parity, one
// stop bit, a port time-out of 5 s.
inline bool openport(const char* portname) {
  return serialopen(portname, 9600, 8, serialparity_none, serialstopbits_one, limitms);
}

// Sends the text; true when every byte went out within limit.
inline bool send(const char* text, int limit = limitms) {
  return serialwritestring(text, limit) == static_cast<int>(std::strlen(text));
}

// Reads up to and including terminator, at most max bytes, within limit; the bytes read.
inline std::string readuntil(int max, int limit = limitms, unsigned char terminator = '#') {
  std::string reply(static_cast<std::size_t>(max > 0 ? max : 0), '\0');
  const int n = serialreaduntil(reinterpret_cast<unsigned char*>(reply.data()), terminator, max, limit);
  reply.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return reply;
}

// Reads one byte within limit.
inline bool readbyte(unsigned char* byte, int limit = limitms) { return serialread(byte, 1, limit) == 1; }

}  // namespace exchange
