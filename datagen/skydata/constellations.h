// The constellation files of the data folder: the figures ("dati\conlines.tab"), the name labels
// ("dati\connames.tab") and the boundaries ("dati\bounds.dat"), from public sources:
//   - figures: the western sky culture of the sky package ("constellationship.fab": per constellation its
//     segments as pairs of Hipparcos numbers), written as pairs of SAO numbers through the built sky's own
//     cross-identifications (see completefiguresao for the stars that have none);
//   - boundaries: the sky package's "constellation_boundaries.dat" (the IAU boundaries of Roman 1987,
//     precessed to J2000 and densified to points at most 1 degree apart), one segment per pair of
//     neighbouring points;
//   - labels: the western anchors of the second package's "cnames.dat" (89: Serpens has one for each part).
//     An anchor outside its own constellation (the boundaries of the program decide) is moved to the
//     nearest point that lies at least half a degree inside it.
//
// File forms (little-endian), as the chart reads them:
//   conlines.tab  int32 n, then n pairs of int32 SAO numbers (end A, end B);
//   connames.tab  int32 n, then n records of 20 bytes: float32 x, y, z (unit direction, J2000 scene frame),
//                 int32 sector of depth 0 holding the point, int32 constellation 0..87;
//   bounds.dat    int32 n, then n records of 48 bytes: float64 x, y, z of end A, then of end B (unit
//                 directions, J2000 scene frame).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datagen/skydata/skybuilder.h"

// One figure of the source: the constellation (0..87) and its segments as Hipparcos pairs.
struct Tfiguresource {
  int constellation = -1;
  std::vector<std::array<std::int32_t, 2>> segments;
};
// "constellationship.fab": white-space separated abbreviation, segment count N, 2N Hipparcos numbers.
// 0, or -1 with a sentence in `error` (missing file, unknown abbreviation, a count that the numbers do not
// fill, a Hipparcos number outside 1..999999).
int readfigures(const std::string& path, std::vector<Tfiguresource>& out, std::string& error);

// One boundary line of the source: its points (J2000 right ascension and declination, radians) and the
// constellations (0..87) on its two sides.
struct Tboundarysource {
  std::vector<std::array<double, 2>> points;
  int sides[2] = {-1, -1};
};
// "constellation_boundaries.dat": a stream of records, each a point count n, n pairs (hours, degrees), the
// number 2 and two abbreviations (Serpens as SER1 and SER2). 0, or -1 with a sentence in `error`.
int readboundaries(const std::string& path, std::vector<Tboundarysource>& out, std::string& error);

// One label anchor: J2000 right ascension and declination (radians) and the constellation (0..87).
struct Tlabelsource {
  double rightascension = 0, declination = 0;
  int constellation = -1;
};
// The first (western) section of "cnames.dat": lines "HHMMSS+DDMMSSAbb NAME"; the two parts of Serpens are
// "SCp" and "SCd". 0, or -1 with a sentence in `error`.
int readlabels(const std::string& path, std::vector<Tlabelsource>& out, std::string& error);

// Every constellation index of the label anchors, parsed from its abbreviation ("SCp" and "SCd" give
// Serpens); -1 when unknown.
int labelconstellation(std::string_view abbreviation);

// The Hipparcos numbers of every figure star.
std::vector<std::int32_t> figurestars(const std::vector<Tfiguresource>& figures);

// What the constellation step did.
struct Tconstellationreport {
  int figures = 0, segments = 0, labels = 0, boundarysegments = 0;
  int saofromcomponent = 0;  // figure stars whose SAO number came from another component of the same HIP
  int saofromsystem = 0;     // figure stars given the SAO number of their whole system (table below)
  int labelsmoved = 0;       // anchors moved inside their constellation
  std::vector<std::string> warnings;  // segments left out and why, one sentence each
};

// Gives every figure star of the built sky an SAO number where it has none, so that the figures can be
// written as SAO pairs. The star meant is the primary record of the Hipparcos number (the one the HIP index
// leads to). Without an SAO number of its own it takes, in this order:
//   1. the SAO number of another component of the same Hipparcos number (a few arcseconds away), when that
//      number leads to no other star;
//   2. the SAO number of the whole system where the SAO catalogue lists a close double as one star and the
//      cross-identifications give it to neither component: alpha Psc (HIP 9487, SAO 110291), gamma Vir
//      (HIP 61941, SAO 138917) and alpha Cen (HIP 71683, SAO 252838); the number is added to the record
//      (and so to the SAO index) when no other star carries it.
// A figure star still without a number keeps none: its segments are left out when the files are written.
void completefiguresao(const std::vector<Tfiguresource>& figures, Tbuiltsky& sky, Tconstellationreport& report);

// The label point of an anchor: the anchor itself when it lies inside its constellation and at least
// `margin` radians from every other one; else the nearest such point, searched on rings of 0.25 degree
// around the anchor out to 10 degrees (the anchor itself when none is found, with a warning).
std::array<double, 2> labelpoint(const Tlabelsource& anchor, double margin, bool& moved);

// Writes "conlines.tab", "connames.tab" and "bounds.dat" into `folder` (ending in '/'). A segment is written
// only when both its stars have an SAO number that leads to that very star (the lowest-ranked record
// carrying it, as the SAO index is written); the others are left out with a warning. 0, or -1 with a
// sentence in `error` when a file cannot be written.
int writeconstellationfiles(const std::string& folder, const std::vector<Tfiguresource>& figures,
                            const std::vector<Tboundarysource>& boundaries, const std::vector<Tlabelsource>& labels,
                            const Tbuiltsky& sky, Tconstellationreport& report, std::string& error);
