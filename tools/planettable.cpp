// The planet table.
#include "tools/planettable.h"

#include "core/base/uistrings.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/base/datafiles.h"
#include "core/base/frames.h"
#include "core/base/timescales.h"
#include "core/base/wholefile.h"
#include "core/model/risings.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "tools/almanac.h"

namespace {

// Builds the whole month as one text by moving the shared sky model through time, and writes the
// file last. For each body and day the model is set to local midnight for the position, size,
// magnitude and elongation, then to noon to search the three events. Everything read from the
// model belongs to the latest recomputation, so the order of reading and recomputing matters. The
// chart's own time is put back before the file is written.
constexpr double pi = std::numbers::pi;

// The body's apparent direction from the observer (aberration applied).
T3dvector apparentdirection(int body) {
  T3dvector p = *bodytable[body].position - skycamera.position;
  p += aberrationvector * length(p);
  return p;
}

}  // namespace

std::string planettablerow(const Tplanetrow& r) {
  // Counts tenths of a minute, 600 to the hour: 5.513 h gives 3308, printed as 05h 30.8m. A value
  // that rounds up to 24 h wraps to zero.
  long t = static_cast<long>(r.rahours * 600 + 0.5);
  if (t >= 14400) t -= 14400;
  // Rounds halves away from zero on both sides. The sign is kept apart because the degrees alone
  // can lose it: -0.5 degrees is -30 minutes, printed as -00 and 30.
  long a = r.decdegrees > 0 ? static_cast<long>(r.decdegrees * 60 + 0.5) : static_cast<long>(r.decdegrees * 60 - 0.5);
  const char* sign = a < 0 ? "-" : " ";
  if (a < 0) a = -a;
  char line[256];
  std::snprintf(line, sizeof line,
                ";            %02d/%02d/%4d; %02ldh %02ld.%01ldm; %s%02ld\xB0 %02ld'; %s%02dh %02dm;%s%02dh %02dm;%s%02dh "
                "%02dm; %5.1f; %6.1f\"; ",
                r.day, r.month, r.year, t / 600, (t / 10) % 60, t % 10, sign, a / 60, a % 60,
                r.daylight[0] ? "e" : " ", r.hour[0], r.minute[0], r.daylight[1] ? "e" : " ", r.hour[1], r.minute[1],
                r.daylight[2] ? "e" : " ", r.hour[2], r.minute[2], r.magnitude, r.diameter);
  std::string out = line;
  // Six blanks take the place of the elongation, which prints six characters for two digits.
  if (r.sun) {
    out += "      \n";
  } else {
    std::snprintf(line, sizeof line, " %2.0f\xB0  \n", r.elongation);
    out += line;
  }
  return out;
}

Tstatus writeplanetstable(const std::string& path) {
  std::string text = "--Pianeta--- ---data---  --A.R.---  --Dec.--  -Sorge-- -Culm.-- -Tram.--  -Mv--  -Diam.-  elong.\n";
  const double start = currentjd;
  Tdatetime today;
  int daylight = 0;
  jdtolocaldate(today, start, daylight);
  const int days = daysinmonth(today.year, today.month);
  static constexpr int bodies[9] = {bodysun, bodymercury, bodyvenus, bodymars, bodyjupiter,
                                    bodysaturn, bodyuranus, bodyneptune, bodypluto};
  for (const int body : bodies) {
    char name[64];
    std::snprintf(name, sizeof name, "%12s \n", bodytable[body].name ? bodytable[body].name : "");
    text += name;
    for (int d = 1; d <= days; ++d) {
      Tplanetrow row;
      row.day = d, row.month = today.month, row.year = today.year;
      // The vectors, magnitude and elongation below belong to this midnight and must be read
      // before the model moves to noon.
      recomputeat(localdaytojd(today.year, today.month, d, 0, 0, daylight));
      const T3dvector P = apparentdirection(body);
      const T3dvector Q = precessionmatrix * P;
      double ra = (Q.x == 0 && Q.z == 0) ? 0 : std::atan2(Q.z, Q.x) * 12 / pi;
      if (ra < 0) ra += 24;
      row.rahours = ra;
      row.decdegrees = std::atan2(Q.y, std::hypot(Q.x, Q.z)) * 180 / pi;
      // The factor is twice the 206264.8 arc seconds of a radian, turning a radius into a
      // diameter. The Sun, 6.96e8 m at 1.496e11 m, gives about 1919.
      row.diameter = 412529.6124941927 * bodytable[body].radius[0] / length(Q);
      row.sun = body == bodysun;
      if (!row.sun) {
        const T3dvector s = apparentdirection(bodysun);
        // Cross and dot product together give 0 to 180 degrees and stay precise near both ends.
        row.elongation = std::atan2(length(s % P), s * P) * 180 / pi;
      }
      row.magnitude = bodytable[body].magnitude / 100.0;
      // The events nearest to local noon of the day; one that falls on another day is sought again from the
      // time reflected about noon.
      const double noon = currentjd + 0.5;
      recomputeat(noon);
      static constexpr int kinds[3] = {0, 1, 2};
      for (int k = 0; k < 3; ++k) {
        double event = noon;
        double offset = 0;
        // Without an event, the time stays at noon.
        if (eventtimeoffset(kinds[k], tofloat(apparentdirection(body)), offset) == eventdone) event += offset;
        Tdatetime local;
        int dst = 0;
        // Half a second more keeps a time just below a full minute from showing the minute before.
        jdtolocaldate(local, event + 0.5 / 86400, dst);
        if (local.day != d) {
          // An event 0.52 days before noon falls on the previous day; the new search starts 0.52
          // days after noon, close to the next event of that kind.
          const double reflected = 2 * noon - event;
          recomputeat(reflected);
          offset = 0;
          if (eventtimeoffset(kinds[k], tofloat(apparentdirection(body)), offset) == eventdone)
            event = reflected + offset;
          jdtolocaldate(local, event + 0.5 / 86400, dst);
          // The next kind reads its direction from the model, so noon has to be restored first.
          recomputeat(noon);
        }
        row.hour[k] = local.hour;
        row.minute[k] = local.minute;
        row.daylight[k] = dst;
      }
      text += planettablerow(row);
    }
  }
  recomputeat(start);
  const int written = replacefile(path, [&](std::FILE* f) { return text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size(); });
  if (written != 0) return Tstatus::failure(written, path + ": " + uistring(ui::mb_formatcannotwrite));
  return Tstatus::success();
}
