// The pictures of the three star styles of the star settings (201 "Diffuse", 202 "Nette", 203 "A croce"):
// a few stars of several brightnesses and colours on the night sky, 63 x 41 pixels, made with the chart's own
// star sprites of each style (raster/sprites.h). Registered once, on first use.
#pragma once

inline constexpr int starstylepicture = 201;  // + the style 0..2
inline constexpr int starstylepicturewidth = 63, starstylepictureheight = 41;

void registerstarstylepictures();
