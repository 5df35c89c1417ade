// Fuzz body of the optics databases ("dati\telescop.dat", "dati\eyepiece.dat", "dati\sensor.dat"): any bytes as
// a database file. The reader keeps at most opticsentriesmax entries, each name at most opticsnamemax characters
// without a NUL, and says why a file is not whole; what it read, written again and read back, is the same list,
// value for value (bit for bit: a NaN stays the NaN it was), and reads without a failure. Shared by the libFuzzer
// target and the replay test of the ordinary suite.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "telescope/optics.h"
#include "tests/fuzzcheck.h"

namespace opticsfuzz {

inline void optics(const std::uint8_t* data, std::size_t size) {
  std::vector<Toptics> list = {Toptics{"Definito dall'utente", 1000, 100}};
  const Tstatus read = readopticsfile(data, size, list);
  FUZZCHECK(read.ok() || read.code == optics_badcount || read.code == optics_short || read.code == optics_extra);
  FUZZCHECK(list.size() >= 1 && list.size() <= static_cast<std::size_t>(opticsentriesmax));
  if (read.code == optics_badcount) FUZZCHECK(list.size() == 1);
  for (std::size_t i = 1; i < list.size(); ++i) {
    FUZZCHECK(list[i].name.size() <= opticsnamemax);
    FUZZCHECK(list[i].name.find('\0') == std::string::npos);
  }
  // The round trip: what was read is what the next save writes, and it reads back whole.
  const std::vector<std::uint8_t> bytes = encodeopticsfile(list);
  std::vector<Toptics> back = {list[0]};
  FUZZCHECK(readopticsfile(bytes.data(), bytes.size(), back).ok());
  FUZZCHECK(back.size() == list.size());
  for (std::size_t i = 1; i < list.size() && i < back.size(); ++i) {
    FUZZCHECK(back[i].name == list[i].name);
    FUZZCHECK(std::bit_cast<std::uint64_t>(back[i].first) == std::bit_cast<std::uint64_t>(list[i].first));
    FUZZCHECK(std::bit_cast<std::uint64_t>(back[i].second) == std::bit_cast<std::uint64_t>(list[i].second));
  }
  // A whole file is written as it was read, unless names longer than opticsnamemax were cut (it is shorter then).
  if (read.ok()) FUZZCHECK(bytes.size() < size || (bytes.size() == size && std::memcmp(bytes.data(), data, size) == 0));
}

}  // namespace opticsfuzz
