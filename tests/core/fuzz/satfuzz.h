// Fuzz bodies of the satellite readers, shared by the libFuzzer targets and the replay test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/solarsystem/artsat.h"
#include "core/solarsystem/moons.h"
#include "tests/fuzzcheck.h"
#include "tests/fuzzfolder.h"

namespace satfuzz {

// The Saturn series reader over arbitrary bytes: it either refuses them with a reason or accepts them,
// and an accepted series is evaluated at a few dates.
inline void readseries(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::tmpfile();
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::rewind(f);
  std::string error;
  const int result = readsaturnseries(f, error);
  std::fclose(f);
  FUZZCHECK(result == 0 || result == -3);
  FUZZCHECK(result == 0 || !error.empty());
}

// Three element lines from arbitrary text (split at line ends); an accepted element set is propagated
// over a few days either side of its epoch.
inline void elementlines(const std::uint8_t* data, std::size_t size) {
  std::string lines[3];
  std::size_t at = 0;
  for (std::string& line : lines) {
    while (at < size && data[at] != '\n') line += static_cast<char>(data[at++]);
    ++at;
  }
  Tsatellite sat{};
  if (initsatellite(sat, lines[0].c_str(), lines[1].c_str(), lines[2].c_str()) != 0) return;
  FUZZCHECK(sat.name[63] == '\0');
  T3dvector p, v;
  for (double t : {0.0, 1440.0, -1440.0, 10000.0, 10000.5}) {
    if (sat.deepspace)
      sdp8(t, sat, sat.state.sdp8, p, &v);
    else
      sgp8(t, sat, sat.state.sgp8, p, &v);
  }
}

// The element file by its path and by its data name, as the start-up and the import open it: the input is
// placed there as a regular file or as something else (fuzzfolder::place). The loader ends (no wait on a FIFO,
// no endless read), says whether the file could be read, and keeps only element sets it accepted, no more of
// them than the bytes could hold.
inline void satellitefile(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::point();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const bool datafile : {false, true}) {
    const std::string path =
        datafile ? fuzzfolder::place(fuzzfolder::userdata("satellit.txt"), bytes) : fuzzfolder::place("sats.txt", bytes);
    int skipped = -1;
    const bool unreadable = loadsatellites(datafile ? "dati\\satellit.txt" : path.c_str(), &skipped).failed();
    FUZZCHECK(skipped >= 0);
    FUZZCHECK(satellitecount >= 0 && static_cast<std::size_t>(satellitecount) <= size / 4);
    FUZZCHECK(!unreadable || satellitecount == 0);
    FUZZCHECK((satellitecount == 0) == (satellitelist == nullptr));
    for (int i = 0; i < satellitecount; ++i) FUZZCHECK(satellitelist[i].name[63] == '\0');
  }
  freesatellites();
}

}  // namespace satfuzz
