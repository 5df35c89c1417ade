// Drivers for mounts that exchange positions as 16-bit fractions of a turn (9600 baud, 8N1).
//
// - TNexStar (type 4): raw bytes; position and slew.
// - TNexStar11 (type 5): the same angles as hexadecimal text; position, slew and abort.
// - TUltima2000 (type 3): hexadecimal text with a carriage return after each command; position,
//   synchronise, slew and abort.
//
// A 16-bit angle is a unit of 2 pi / 65536 (about 19.8"). Read: right ascension = the unsigned value,
// declination = the value as a signed 16-bit number (0x8000 and up are southern). Written: the right
// ascension is brought into [0, 2 pi) by whole turns, the declination into [-pi/2, pi/2] (whole turns, then
// the poles); each times
// 65536 / 2 pi plus 0.5, truncated towards zero, low 16 bits.
//
// A position reply of the text protocols must be "rrrr,dddd#" (four hexadecimal digits each, after any line
// feeds and carriage returns); any other reply is a failed read, never a position of 0 h, 0 degrees.
#pragma once

#include <cstdint>
#include <string>

#include "telescope/telescope.h"

class TNexStar : public TTelescope {
 public:
  int Open(const char* portname) override;
  bool Close() override;
  bool GetPosition(double* ra, double* dec) override;
  // Waits up to three minutes for the mount to report the end of the slew.
  bool GoTo(double ra, double dec) override;
  int GetCapabilities() override;

  // The link test: "?" answered by "#".
  bool Echo();
};

class TNexStar11 : public TTelescope {
 public:
  int Open(const char* portname) override;
  bool Close() override;
  bool GetPosition(double* ra, double* dec) override;
  bool GoTo(double ra, double dec) override;
  bool Abort() override;
  int GetCapabilities() override;
};

class TUltima2000 : public TTelescope {
 public:
  int Open(const char* portname) override;
  bool Close() override;
  bool GetPosition(double* ra, double* dec) override;
  bool Sync(double ra, double dec) override;
  bool GoTo(double ra, double dec) override;
  bool Abort() override;
  int GetCapabilities() override;
};

// The 16-bit codes of a right ascension and a declination (radians); false when either is not finite.
bool encodeangles16(double ra, double dec, std::uint16_t* racode, std::uint16_t* deccode);
// A position reply "rrrr,dddd#" of the text protocols (NexStar 11, Ultima 2000): four hexadecimal digits each,
// after any line feeds and carriage returns. Radians as decodera16 and decodedec16 give them; false (nothing
// written) for a reply of another form.
bool nexstardecodehexposition(const std::string& reply, double* ra, double* dec);
// Radians of 16-bit codes: right ascension unsigned, declination signed.
double decodera16(std::uint16_t code);
double decodedec16(std::uint16_t code);
