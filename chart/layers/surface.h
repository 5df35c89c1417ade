// Named features on the surfaces of the planets and moons: craters, maria, mountains and the like.
//
// The chart's start-up loader has "dati\surface.dat" read at the features' first use or right after the first
// frame (defersurfacefeatures, ensuresurfacefeatures), whichever comes first; the bodies layer labels
// the features of a body whose disc is large enough (chart/layers/planets.h); object references of kind 8 point at
// these records.
//
// File "dati\surface.dat": text, lines of at most 511 characters, a sequence of blocks.
//   Header line: the body-table index and the feature count, each a decimal token ended by a comma (the
//   count also by the end of the line). Accepted when 0 <= body < 64 and 0 < count < 4096; a rejected
//   header line is skipped and the next line read as a header again. A missing token ends the file.
//   Then `count` feature lines: level, latitude and longitude, each ended by a comma, then the name (the
//   rest of the line without its line end; it may hold commas). Level is a decimal integer, latitude and
//   longitude are degrees, longitude counted positive to the WEST (as the site longitudes: east negative).
//   Within a block the features come by ascending level, so that the layer can stop at the first one whose
//   level is too high. A later block for the same body replaces the earlier one.
//
// A feature of level L is labelled when the body's disc radius is at least 40 pixels and L <= 1 + radius /
// 150. Text is Windows-1252.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "core/base/vecmath.h"

inline constexpr int surfacebodies = 64;        // body indexes a file may name
inline constexpr int maxsurfacefeatures = 4095;  // features per block

struct Tsurfacefeature {
  std::int32_t level = 0;
  // Body-fixed position on the reference ellipsoid, metres: (a cos phi cos lambda, b sin phi,
  // -c cos phi sin lambda) with a, b, c the body's radii, phi the latitude and lambda the west longitude.
  T3fvector position{0.0f, 0.0f, 0.0f};
  T3dvector skyposition{0.0, 0.0, 0.0};  // scene position, filled when the feature is picked or centred
  std::int32_t body = 0;                 // body-table index of the block
  std::string name;
};

struct Tsurfacestate {
  std::vector<Tsurfacefeature> features[surfacebodies];  // per body-table index, in file order
  bool deferred = false;  // the file is to be read at the features' first use
  void reset() {
    for (auto& f : features) f.clear();
    deferred = false;
  }
};
extern Tsurfacestate surfacestate;
inline std::vector<Tsurfacefeature> (&surfacefeatures)[surfacebodies] = surfacestate.features;

// The body-fixed position of latitude and west longitude (radians) on an ellipsoid of radii a, b, c.
T3fvector surfaceposition(double a, double b, double c, double latitude, double westlongitude);

// Reads the blocks of a surface file into surfacefeatures (positions with the radii of bodytable; a body
// outside the table gets zero radii). 0 when the text was read to its end, 1 when it ends inside a block
// (the features read so far stay). Feature lines without a name or with a field that is not a number are
// skipped.
int readsurfacefeatures(std::istream& in);
// Reads "dati\surface.dat". 0 when read to its end; 1 when the file cannot be opened (or is no regular file, or
// is larger than maxsurfacefilebytes: nothing is read then) or ends inside a block.
inline constexpr std::size_t maxsurfacefilebytes = std::size_t{32} << 20;
int loadsurfacefeatures();
// Frees every feature (and forgets a deferred reading).
void freesurfacefeatures();
// Frees every feature and has "dati\surface.dat" read at the next ensuresurfacefeatures: the first frames that
// label no feature then do not wait for the file. Every reader of surfacefeatures calls ensuresurfacefeatures
// first.
void defersurfacefeatures();
// Reads the file when its reading was deferred (what loadsurfacefeatures returns), else 0; a file it cannot read
// is told once as damaged (it was there when the reading was deferred).
int ensuresurfacefeatures();
