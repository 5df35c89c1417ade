// The artificial satellites layer: every loaded satellite (core/solarsystem/artsat.h, propagated to the
// chart's time by the sky update) as a small cross with its name. A satellite in the Earth's shadow gets only
// the four ends of the cross, so that it looks open in the middle. Satellites are drawn at their geometric
// place as seen from the observer (no aberration), and only when wholly inside the screen; a satellite whose
// elements are outdated at the chart's time (elementsoutdated) is not drawn, and the user is told once per run.
#pragma once

struct Tsatellite;

// The cross of one satellite at (x, y): sunlit a full cross of half-size 4, in shadow its outer ends
// (print: half-size 10, ends from 7 outwards).
void drawsatellitecross(int x, int y, bool inshadow);
void drawsatellites();
void satellitesstage(int pass);
