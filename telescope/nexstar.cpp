/*
 * Drives three kinds of mount over the serial port, with both angles passed as 16-bit fractions of
 * a turn. TNexStar sends and receives raw bytes after a '?' and '#' handshake, while TNexStar11
 * and TUltima2000 exchange hexadecimal text whose replies end in '#'. Targets pass through
 * encodeangles16 on the way out, and positions through decodera16 and decodedec16 on the way back.
 * Each Open asks the mount something and closes the port again when the answer does not fit. The
 * serial calls take no handle, so an exchange has to finish before the next begins.
 */
#include "telescope/nexstar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "telescope/exchange.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double twopi = 2 * pi;

using exchange::readuntil;
using exchange::send;

// Purges after opening, so that the answer Open waits for is not mixed with bytes already in the
// input.
bool openport(const char* portname) {
  if (!exchange::openport(portname)) return false;
  serialpurge();
  return true;
}

// Four hexadecimal digits at text[pos]: their value, or -1.
long hex4(const std::string& text, std::size_t pos) {
  if (pos + 4 > text.size()) return -1;
  long v = 0;
  for (std::size_t i = pos; i < pos + 4; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return -1;
    v = v * 16 + digit;
  }
  return v;
}

// A position reply "rrrr,dddd#" of the text protocols (four hexadecimal digits each), after any line feeds
// and carriage returns. A reply of another form is a failed read: nothing is written.
bool parsehexposition(const std::string& reply, double* ra, double* dec) {
  std::size_t i = 0;
  while (i < reply.size() && (reply[i] == '\n' || reply[i] == '\r')) ++i;
  // The length is tested first: it keeps the index of the comma inside the text, and an empty
  // reply never reaches back().
  if (reply.size() - i != 10 || reply[i + 4] != ',' || reply.back() != '#') return false;
  const long racode = hex4(reply, i);
  const long deccode = hex4(reply, i + 5);
  // Both codes are checked before either output is written, so a bad declination cannot leave a
  // new right ascension beside an old declination.
  if (racode < 0 || deccode < 0) return false;
  if (ra) *ra = decodera16(static_cast<std::uint16_t>(racode));
  if (dec) *dec = decodedec16(static_cast<std::uint16_t>(deccode));
  return true;
}

// Sends a text command with two angles ("R%04x,%04x", "F%04x,%04x\r") and reads the reply up to '#'.
bool sendangles(const char* format, double ra, double dec) {
  std::uint16_t r = 0;
  std::uint16_t d = 0;
  // A target that is not finite stops here, before anything is sent.
  if (!encodeangles16(ra, dec, &r, &d)) return false;
  char command[32];
  std::snprintf(command, sizeof command, format, static_cast<unsigned>(r), static_cast<unsigned>(d));
  // Success means that some reply came; its text is not compared with anything.
  return send(command) && !readuntil(256).empty();
}

}  // namespace

bool nexstardecodehexposition(const std::string& reply, double* ra, double* dec) {
  return parsehexposition(reply, ra, dec);
}

bool encodeangles16(double ra, double dec, std::uint16_t* racode, std::uint16_t* deccode) {
  if (!std::isfinite(ra) || !std::isfinite(dec)) return false;
  // Whole turns away; the remainders are then within one turn of the spans the mount takes.
  ra -= twopi * std::floor(ra / twopi);
  // A tiny negative angle such as -1e-20 becomes exactly 2 pi when the turn is added, which is
  // outside the half-open range.
  if (ra >= twopi) ra -= twopi;
  // Whole turns away, then the poles bound what is left (a declination beyond them has no code).
  dec -= twopi * std::round(dec / twopi);
  dec = std::clamp(dec, -pi / 2, pi / 2);
  // Just below a full turn the rounding can reach 65536, for example from 65535.7; the mask below
  // turns that into code 0, the same direction.
  const long long r = static_cast<long long>(ra * 65536 / twopi + 0.5);
  const long long d = static_cast<long long>(dec * 65536 / twopi + 0.5);
  if (racode) *racode = static_cast<std::uint16_t>(static_cast<unsigned long long>(r) & 0xFFFFu);
  if (deccode) *deccode = static_cast<std::uint16_t>(static_cast<unsigned long long>(d) & 0xFFFFu);
  return true;
}

double decodera16(std::uint16_t code) { return code * twopi / 65536; }

// The code is read as signed: 0x2000 is 8192, or +45 degrees, and 0xE000 is -8192, or -45 degrees.
double decodedec16(std::uint16_t code) { return static_cast<std::int16_t>(code) * twopi / 65536; }

// ---- TNexStar ---------------------------------------------------------------------------------------------------

bool TNexStar::Echo() {
  const unsigned char question = '?';
  unsigned char answer = 0;
  return serialwaitwrite(&question, 2000) && serialwaitread(&answer, 2000) && answer == '#';
}

int TNexStar::Open(const char* portname) {
  if (!openport(portname)) return 0;
  double ra = 0;
  double dec = 0;
  // The position itself is dropped; reading it shows that a mount answers this protocol.
  if (GetPosition(&ra, &dec)) return 1;
  serialclose();
  return 0;
}

bool TNexStar::Close() { return serialclose(); }

bool TNexStar::GetPosition(double* ra, double* dec) {
  serialpurge();
  if (!Echo()) return false;
  const unsigned char command = 'E';
  if (!serialwaitwrite(&command, 1000)) return false;
  // The binary reply has no terminator, so exactly four bytes are read: right ascension, then
  // declination, high byte first. 0x40 0x00 is 16384, a quarter turn or 6 h.
  unsigned char reply[4];
  for (unsigned char& b : reply)
    if (!serialwaitread(&b, 2000)) return false;
  if (ra) *ra = decodera16(static_cast<std::uint16_t>(reply[0] << 8 | reply[1]));
  if (dec) *dec = decodedec16(static_cast<std::uint16_t>(reply[2] << 8 | reply[3]));
  return true;
}

bool TNexStar::GoTo(double ra, double dec) {
  std::uint16_t r = 0;
  std::uint16_t d = 0;
  // Encoding comes before the handshake, so a refused target leaves the port untouched.
  if (!encodeangles16(ra, dec, &r, &d)) return false;
  serialpurge();
  if (!Echo()) return false;
  const unsigned char command = 'R';
  if (!serialwaitwrite(&command, 1000)) return false;
  const unsigned char bytes[4] = {static_cast<unsigned char>(r >> 8), static_cast<unsigned char>(r & 0xFF),
                                  static_cast<unsigned char>(d >> 8), static_cast<unsigned char>(d & 0xFF)};
  for (const unsigned char& b : bytes)
    if (!serialwaitwrite(&b, 1000)) return false;
  unsigned char done = 0;
  // The call blocks until the mount sends '@' or the read fails, so a caller is held up meanwhile.
  return serialwaitread(&done, 180000) && done == '@';
}

int TNexStar::GetCapabilities() { return 0x1D; }

// ---- TNexStar11 -------------------------------------------------------------------------------------------------

int TNexStar11::Open(const char* portname) {
  if (!openport(portname)) return 0;
  if (send("Ka") && readuntil(256) == "a#") return 1;
  serialclose();
  return 0;
}

bool TNexStar11::Close() { return serialclose(); }

bool TNexStar11::GetPosition(double* ra, double* dec) {
  serialpurge();
  // The purge before this keeps leftovers of an earlier exchange from being parsed as the
  // position.
  return send("E") && parsehexposition(readuntil(256), ra, dec);
}

bool TNexStar11::GoTo(double ra, double dec) { return sendangles("R%04x,%04x", ra, dec); }

bool TNexStar11::Abort() { return send("M") && !readuntil(256).empty(); }

int TNexStar11::GetCapabilities() { return 0x21D; }

// ---- TUltima2000 -------------------------------------------------------------------------------------------------

int TUltima2000::Open(const char* portname) {
  if (!openport(portname)) return 0;
  if (send("Ka\r")) {
    // The first byte is not examined.
    const std::string reply = readuntil(256);
    // The size test also guards the two indexed reads.
    if (reply.size() == 3 && reply[1] == 'a' && reply[2] == '#') return 1;
  }
  serialclose();
  return 0;
}

bool TUltima2000::Close() { return serialclose(); }

bool TUltima2000::GetPosition(double* ra, double* dec) {
  serialpurge();
  return send("E\r") && parsehexposition(readuntil(256), ra, dec);
}

// Differs from GoTo only in the command letter; both send the same encoded angles.
bool TUltima2000::Sync(double ra, double dec) { return sendangles("F%04x,%04x\r", ra, dec); }

bool TUltima2000::GoTo(double ra, double dec) { return sendangles("R%04x,%04x\r", ra, dec); }

bool TUltima2000::Abort() { return send("M\r") && !readuntil(256).empty(); }

int TUltima2000::GetCapabilities() { return 0x21F; }
