// Body of the fuzz target of core's data-table readers, shared by the libFuzzer executable and the replay test
// of the ordinary suite. The first byte chooses the file the rest of the input becomes in a private data
// folder (tests/fuzzfolder.h): "dati\utc.dat", "dati\deltat.dat", "dati\satrot94.txt", "dati\satellit.txt",
// "dati\asteroid.tab", "dati\comet.tab" or an element column-format file; then the program's reader runs and
// what it accepted is used. Invariants are checked with FUZZCHECK (tests/fuzzcheck.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/base/calendar.h"
#include "core/base/timescales.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/columns.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/mpcimport.h"
#include "core/solarsystem/orbits.h"
#include "platform/platform.h"
#include "tests/fuzzcheck.h"
#include "tests/fuzzfolder.h"

namespace datatablesfuzz {

inline constexpr int kinds = 7;
inline const char* const filenames[kinds] = {"utc.dat",      "deltat.dat", "satrot94.txt", "satellit.txt",
                                             "asteroid.tab", "comet.tab",  "format.fmt"};

inline bool finite(const T3x3matrix& m) {
  for (double v : m.m)
    if (!std::isfinite(v)) return false;
  return true;
}

// The time scales from the tables read: Delta T stays finite, TT - UTC within what the row checks allow (an
// offset up to 1000 s and a drift up to 0.01 s a day from MJD 0), and UTC -> TT -> UTC comes back.
inline void checktimescales() {
  for (double year : {-4000.0, -500.0, 1620.0, 1900.0, 1972.5, 2000.0, 2020.42, 2050.0, 2500.0}) {
    const double dt = deltat(year);
    FUZZCHECK(std::isfinite(dt));
  }
  for (int year : {1961, 1972, 1999, 2017, 2020, 2099}) {
    Tdatetime utc{}, tt{}, back{};
    utc.year = static_cast<std::int16_t>(year);
    utc.month = 6;
    utc.day = 1;
    utc.hour = 12;
    utctott(tt, utc);
    tttoutc(back, tt);
    const double offset = (datetojd(tt) - datetojd(utc)) * 86400.0;
    FUZZCHECK(std::isfinite(offset) && std::fabs(offset) < 32.184 + 1000 + 0.01 * 100000);
    FUZZCHECK(std::fabs(datetojd(back) - datetojd(utc)) * 86400.0 < 2.0);
  }
}

inline void datatables(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::point();
  if (size == 0) return;
  const int kind = data[0] % kinds;
  for (const char* name : filenames) fuzzfolder::remove(fuzzfolder::userdata(name));
  const std::string path = fuzzfolder::write(fuzzfolder::userdata(filenames[kind]), data + 1, size - 1);

  switch (kind) {
    case 0:
    case 1:
      (void)loadtimescales();
      checktimescales();
      resettimescales();
      break;
    case 2: {
      const Tstatus status = loadrotationterms();
      FUZZCHECK(status.ok() == (rotationtermsloaded() == 1) || !status.ok());
      const double jd = 2451545.0 + 3652.5 * (data[size - 1] - 128) / 128.0;
      rotategalileans(jd);
      rotatesaturnmoons(jd);
      rotateuranusmoons(jd);
      rotatemarsmoons(jd);
      rotateneptunemoons(jd);
      for (int row = 12; row < bodycount; ++row)
        if (bodytable[row].orientation != nullptr) FUZZCHECK(finite(*bodytable[row].orientation));
      freebodytable();
      break;
    }
    case 3: {
      int skipped = 0;
      (void)loadsatellites("dati\\satellit.txt", &skipped);
      FUZZCHECK(skipped >= 0);
      FUZZCHECK((satellitecount == 0) == (satellitelist == nullptr) || satellitecount == 0);
      for (int i = 0; i < satellitecount; ++i) {
        const Tsatellite& sat = satellitelist[i];
        FUZZCHECK(std::memchr(sat.name, 0, sizeof sat.name) != nullptr);
        FUZZCHECK(std::isfinite(sat.xno) && std::isfinite(sat.eo) && std::isfinite(sat.epoch));
      }
      freesatellites();
      break;
    }
    case 4:
    case 5: {
      const int result = kind == 4 ? loadasteroidtable() : loadcomettable();
      const Tminorbodylist& list = kind == 4 ? asteroidlist : cometlist;
      FUZZCHECK(result == 0 || list.records.empty());
      FUZZCHECK(list.records.size() * minorbodytablerecordbytes <= size);
      // Every accepted orbit is usable: its elements are finite and the position it gives is finite.
      for (Tminorbody body : list.records) {
        FUZZCHECK(std::memchr(body.name, 0, sizeof body.name) != nullptr);
        FUZZCHECK(std::isfinite(body.distance) && std::isfinite(body.eccentricity) && std::isfinite(body.inclination) &&
                  std::isfinite(body.meananomaly) && std::isfinite(body.epoch));
        minorbodyposition(body, 2460000.5);
        FUZZCHECK(std::isfinite(body.position.x) && std::isfinite(body.position.y) && std::isfinite(body.position.z));
      }
      freeminorbodies();
      break;
    }
    default: {
      for (bool comet : {false, true}) {
        Tcolumnformat format;
        unsigned char before[columnformatbytes], after[columnformatbytes];
        encodecolumnformat(format, before);
        const int result = readcolumnformatfile(path.c_str(), comet, format);
        FUZZCHECK(result == 0 || result == columnformatwrongtag || result == columnformatcut ||
                  result == columnformatinvalid);
        if (result != 0) {
          encodecolumnformat(format, after);
          FUZZCHECK(std::memcmp(before, after, sizeof before) == 0);  // a refused file changes nothing
          continue;
        }
        preparecolumnformat(format);
        FUZZCHECK(format.name.width <= 63 && format.number.width <= 63);
      }
    }
  }
}

}  // namespace datatablesfuzz
