// The guide-star search: stars near the centre of the chart within a magnitude range and a ring of
// distances, for an observer who guides a long exposure on one of them.
//
// Options (kept for the run, not saved): the faintest magnitude and the brightest one in tenths of a
// magnitude (-1: no bright limit), the largest and the smallest distance from the chart's centre in
// arcminutes (smallest 0: none), and the order of the results.
//
// The search marks the sky sectors that meet the cone of the largest distance around the chart's view
// direction (to the depth the faint limit needs), walks their stars from bright to faint (each sector up to
// the first star fainter than the limit), takes each star's apparent direction as the chart draws it (its
// position at the chart's date minus the camera position, plus the aberration of the observer's motion),
// and keeps the 15 stars nearest to the centre that lie in the ring and the magnitude range. Each result
// holds its own copy of the star's record. The results come sorted by distance or by magnitude. The sector
// marks of the chart's view are put back afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Tguideoptions {
  int maglimit = 90;        // `guidemaglimit`: faintest magnitude, tenths
  int magmin = -1;          // `guidemagmin`: brightest magnitude, tenths; -1 none
  int maxdist = 180;        // `guidemaxdist`: arcminutes
  int mindist = 0;          // `guidemindist`: arcminutes; 0 none
  int sortbydistance = 0;   // `guidesortbydistance`: 1 by distance, 0 by magnitude
  void reset() { *this = Tguideoptions{}; }
};
extern Tguideoptions guideoptions;

inline constexpr int guidestarmax = 15;

// ---- The option texts -----------------------------------------------------------------------------------------
// A magnitude edit read as the C library reads a number (an empty text is 0): tenths, trunc(value * 10 +
// 0.001). With `optional` (the brightest magnitude) a value of 0 whose text begins neither with "0" nor with
// "." is -1: no limit ("" is none, "0" is 0.0 mag).
int guidemagnitude(const std::string& text, bool optional);
// The text of a magnitude in tenths: "%.1f"; empty for a negative one.
std::string guidemagnitudetext(int tenths);
// A distance edit: its decimal value (an empty text is 0).
int guidedistance(const std::string& text);
// The spin buttons: one line up (+1) or down (-1) of a magnitude edit (at least 0, or at least -1 for the
// optional one, which then shows empty) and of a distance edit (0 to 999); the new text.
std::string spinmagnitude(const std::string& text, bool optional, int step);
std::string spindistance(const std::string& text, int step);
// OK of the options: reads the four texts and the order into `options`, the limits swapped when given the
// wrong way round.
void readguideoptions(const std::string& maglimit, const std::string& magmin, const std::string& maxdist,
                      const std::string& mindist, bool sortbydistance, Tguideoptions& options);

// ---- The search -----------------------------------------------------------------------------------------------
struct Tguidestar {
  std::vector<std::uint8_t> record;  // copy of the star record with its (sector, offset) pair behind it
  int distance = 0;                  // arcminutes from the chart's centre, truncated
  int magnitude = 0;                 // the record's magnitude, 1/100 mag
  double cosine = 0;                 // cosine of the exact distance (the nearest have the largest)
};

// Whether a star at cosine k of the distance from the centre lies in the ring of the options (the smallest
// distance 0 takes the centre itself).
bool guidering(double k, const Tguideoptions& options);
// The search around the chart's view direction (skycamera) at the chart's date; at most 15 stars, sorted.
std::vector<Tguidestar> searchguidestars(const Tguideoptions& options);
// Keeps the 15 nearest of the candidates (largest cosine; the brighter first at equal distance), then sorts
// them by distance or by magnitude, the other as the tie-break.
void keepnearestguidestars(std::vector<Tguidestar>& stars, bool sortbydistance);
// The line of the result list: UI 40220 ("dist. %3d'     Mv %5.2f     ") with the distance and the magnitude,
// then the star's chart label. Windows-1252.
std::string guidestarline(const Tguidestar& star);
