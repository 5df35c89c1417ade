// The printed legend and footer: a strip 30 mm deep along the bottom edge of a printed chart, or along its
// right edge, with the symbols of the chart's object classes and their captions, a scale of star discs by
// magnitude and, on pages long enough along the strip, the observing circumstances (date and time, place,
// centre of the view, limiting magnitude) and the program's logo.
//
// It is drawn through the chart's canvas right after the chart, in the same units (0.1 mm, y downwards) and
// with the print colour table in force. The chart occupies (0, 0) to (width, height); the strip is (0, height)
// to (width, height + 300) below it, or (width, 0) to (width + 300, height) to its right.
//
// Texts are Windows-1252 and built whole; the site's line is fitted to the strip where it is drawn.
#pragma once

#include <QImage>

#include <functional>
#include <string>
#include <vector>

#include "core/base/calendar.h"

class ChartCanvas;

// Draws the strip. Recomputes currenttt, currentutc, currentlocal and currentdst from currentjd for the footer.
void printlegend(ChartCanvas& canvas, int width, int height, bool below);

// The key of the sky's grids the chart shows, which paper tells apart by their line patterns: a framed box in the
// lower right corner of the chart's area (width x height), one row per grid with a piece of its line and its
// colour item's caption (a grid's equator or meridian line alone gets a row too). Nothing when no grid's
// meridians and parallels are shown, or on a chart too small for the box.
void printgridkey(ChartCanvas& canvas, int width, int height);

// ---- Footer texts ----------------------------------------------------------------------------------------------
// The date of a local date record: "15/Gen/2025 "; years 0 and below print as 1 - year with " aC"
// (year 0 "01/Gen/1 aC", year -99 "... /100 aC").
std::string legenddate(const Tdatetime& local);
// The time: "21:05:09.250 " and "(OE)" in daylight time.
std::string legendtime(const Tdatetime& local, bool daylight);
// "Mag. limite 6.5" of a limit in 1/100 mag, truncated to tenths toward zero: 650 "6.5", -150 "-1.5",
// -50 "-0.5".
std::string legendlimittext(int limit);
// The observer's place: "Località: <site>, <body>" on a chosen site, "Località: <body>" otherwise.
std::string legendplace(bool compact);
// The text broken at blanks into at most `lines` lines each no wider than `width` by `measure` (a text's width
// in the legend's units): what the last line cannot hold is cut, and "\x85" (Windows-1252 ellipsis) ends it,
// so that a long site name neither runs past the paper's edge nor is cut there. A word wider than a line is cut
// likewise. At least one line, empty for an empty text.
std::vector<std::string> fitlegendtext(const std::string& text, int width, int lines,
                                       const std::function<int(const std::string&)>& measure);
// How the chart is seen from a body's centre: "Vista eliocentrica", "Vista geocentrica",
// "Vista planetocentrica (<body>)".
std::string legendviewline(int body);
// The right ascension and declination of the view's centre (the camera's forward row), ICRS.
std::string legendrightascension();
std::string legenddeclination();

// ---- The logo ------------------------------------------------------------------------------------------------
// The program's logo picture, 740 x 372 pixels, in colour or in grey; the legend shows its part from
// (16, 16), 708 x 340 pixels.
const QImage& legendlogo(bool grey);
