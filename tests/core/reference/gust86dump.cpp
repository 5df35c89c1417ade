// Throw-away driver for tests/core/reference/gust86_reference.sh: the GUST86 positions of the five Uranian
// satellites from Project Pluto's gust86.cpp (Debian source package pluto-lunar), built by the script and
// never linked into the program. Prints, for each Julian day (TT) given, one line per satellite in the
// order Miranda, Ariel, Umbriel, Titania, Oberon: "row JD index x y z", the offset from Uranus in km on the
// J2000 equator (gust86_posn's own rotation from Uranus's equator). gust86.cpp prints its own working lines
// too; the script keeps the "row" lines.
#include <cstdio>
#include <cstdlib>

#include "gust86.h"

int main(int argc, char** argv) {
  const double au_km = 149597870.0;  // the unit gust86_posn divides by
  const int order[5] = {GUST86_MIRANDA, GUST86_ARIEL, GUST86_UMBRIEL, GUST86_TITANIA, GUST86_OBERON};
  for (int a = 1; a < argc; ++a) {
    const double jd = std::atof(argv[a]);
    for (int k = 0; k < 5; ++k) {
      double r[6];
      gust86_posn(jd, order[k], r);
      std::printf("row %.4f %d %.6f %.6f %.6f\n", jd, k, r[0] * au_km, r[1] * au_km, r[2] * au_km);
    }
  }
  return 0;
}
