// The user horizon's line as the horizon editor edits it, and horizon files (".ori").
//
// Points are the chart's Thorizonpoint (chart/layers/horizon.h) in the editor panel's logical space of
// 3600 x 1800 units: x the azimuth in tenths of a degree (0 at the left edge), y = 900 - 10 x altitude in
// degrees (0 the zenith, 900 the horizon, 1800 the nadir). The editor keeps them in ascending x with no two of
// the same x.
//
// Horizon file, little-endian, no padding: the 9 ASCII bytes "ORIZZONTE" (no terminator), int32 N, then N
// points of int32 x and int32 y.
//
// No Qt; the editor window is annotations/windows/horizoneditor.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/layers/horizon.h"

inline constexpr int horizonpanelwidth = 3600;   // logical units across the panel
inline constexpr int horizonpanelheight = 1800;  // logical units down the panel
// The most points a horizon file may hold (two points per tenth of a degree is more than any line needs).
inline constexpr std::int32_t horizonfilemaxpoints = 65536;

// ---- Editing ----------------------------------------------------------------------------------------------------

// A left click at panel point (x, y): the point of that x takes the y, otherwise a point is added and the line
// sorted by x.
void horizonclick(std::vector<Thorizonpoint>& points, int x, int y);
// A right click at screen pixel (px, py) of a panel w x h pixels: the nearest point in screen pixels (the first
// of equally near ones) is deleted when it lies within 3 pixels. True when one was deleted.
bool horizondelete(std::vector<Thorizonpoint>& points, int px, int py, int w, int h);
// Brings every point into the panel as the chart's profile takes it (x modulo 3600, y clamped to 0..1800), sorts
// by x and keeps the first point of each x.
void normalisehorizonline(std::vector<Thorizonpoint>& points);
// Panel coordinates of screen pixel (px, py) of a panel w x h pixels, and back (integer division).
inline int horizonpanelx(int px, int w) { return w > 0 ? px * horizonpanelwidth / w : 0; }
inline int horizonpanely(int py, int h) { return h > 0 ? py * horizonpanelheight / h : 0; }

// The polyline the editor draws for a line in panel coordinates: no points, the 0-degree line; one point, a
// horizontal line at its y; several, from (x_last - 3600, y_last) through every point to (x_first + 3600,
// y_first), so that the line wraps at both edges.
std::vector<Thorizonpoint> horizonpolyline(const std::vector<Thorizonpoint>& points);

// ---- Horizon files --------------------------------------------------------------------------------------------------

// refused: the name was refused for a save and the user has been told why (replacefile).
enum class Thorizonfileerror { none, cannotopen, nottag, damaged, cannotwrite, refused };

// The bytes of a file.
std::vector<std::uint8_t> encodehorizonfile(const std::vector<Thorizonpoint>& points);
// Decodes a file: the tag, a count of 0..horizonfilemaxpoints that the bytes hold, the points; the points are
// then normalised (normalisehorizonline). On an error `points` is left as it was.
Thorizonfileerror decodehorizonfile(const std::uint8_t* bytes, std::size_t size, std::vector<Thorizonpoint>& points);
// Reads and writes a file (the write through a temporary file renamed over the target).
Thorizonfileerror readhorizonfile(const std::string& path, std::vector<Thorizonpoint>& points);
Thorizonfileerror writehorizonfile(const std::string& path, const std::vector<Thorizonpoint>& points);

// ---- Panorama preview ---------------------------------------------------------------------------------------------

inline constexpr int horizonpreviewwidth = 1024;
inline constexpr int horizonpreviewheight = 512;
// One preview pixel from a panorama texel (blue, green, red, alpha bytes): with a = alpha and c = 255 - a,
// red (red c) >> 8, green (64 a + green c) >> 8, blue (128 a + blue c) >> 8, alpha unchanged: the transparent
// sky of the panorama shows as the panel's navy.
std::uint32_t horizonpreviewpixel(std::uint32_t texel);
// The 1024 x 512 preview of a texture tw x th (32-bit pixels, `pitch` pixels a row): pixel (j, i) from texel
// (j tw / 1024, i th / 512). Empty when the texture is.
std::vector<std::uint32_t> buildhorizonpreview(const std::uint32_t* texels, int tw, int th, int pitch);
// The preview of the panorama texture (loaded when it is not); empty when there is no picture.
std::vector<std::uint32_t> horizonpanoramapreview();

// ---- The user horizon of situation files ---------------------------------------------------------------------------

// The name of the picture the panorama was last made from (UTF-8; empty when not known): the full path the
// horizon editor's file chooser gave, or a data-file name ("dati\horizon.png.orig") that situation files use.
extern std::string horizonpanoramasource;

// The block's points (n x (int32 x, int32 y), at most horizonfilemaxpoints, normalised as a file's) into the
// chart's user horizon, and the chart's back into bytes.
void loadhorizonpoints(std::int32_t count, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> horizonpointbytes();
