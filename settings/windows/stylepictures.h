// The pictures of the three star styles of the star settings (201 "Diffuse", 202 "Nette", 203 "A croce"):
// a few stars of several brightnesses and colours on the night sky, 63 x 41 pixels, made with the chart's own
// star sprites of each style (raster/sprites.h). Registered once, on first use.
#pragma once

// The pictures of the styles, by star_style (0 "Diffuse", 1 "Nette", 2 "A croce").
enum : int { starstylediffusepicture = 201, starstylesharppicture = 202, starstylecrosspicture = 203 };
inline constexpr int starstylepictures[3] = {starstylediffusepicture, starstylesharppicture, starstylecrosspicture};
inline constexpr int starstylepicturewidth = 63, starstylepictureheight = 41;

void registerstarstylepictures();
