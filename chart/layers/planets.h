// The solar-system bodies layer: the Sun, the planets, the Moon and the planetary satellites on the chart.
//
// The shaded discs of large bodies come from the 3-D body pass earlier in the frame; this layer adds what
// goes with them: a star-like point image or a symbol for a body whose disc is small, and over a disc large
// enough the terminator, the limb, a latitude and longitude grid (Jupiter's in System II) and the names of
// surface features; then the body's name. It first draws the orbits (chart/layers/orbits.h) when any orbit switch
// is on, so that the orbits lie under everything else of the layer.
//
// Positions: p = body position - camera position, with the observer's aberration p + |p| aberrationvector,
// in view coordinates. A body's orientation matrix O turns body-fixed coordinates into scene coordinates
// (v * O); O * v takes a scene vector into the body's axes.
//
// Everything runs on the user-interface thread; the layer keeps no state between frames.
#pragma once

#include <cstdint>

#include "core/base/vecmath.h"

struct Tbody;

// Below this many pixels of disc radius a body is a point image (print: device units, twice the print
// image's divisor).
inline constexpr float pointthresholdscreen = 5.0f;
inline constexpr float pointthresholdprint = 8.0f;
// On paper the Sun and the Moon keep their outlines down to this radius (device units, 0.2 mm): as points the
// Sun would print as a blot of ink and the Moon before it as another, where a partial eclipse shows two rims.
inline constexpr float outlinethresholdprint = 2.0f;

// The closed curves of the disc overlays: the points for angle k = 0..360 degrees of the circle of body-fixed
// unit vectors perpendicular to `toward` (body axes, any length) on the ellipsoid of radii a, b, c, i.e.
// the ellipsoid's outline as seen from `toward` (limb) or lit from it (terminator). out[k] are body-fixed
// points (metres). A zero `toward` gives the equator.
void outlinecurve(const T3dvector& toward, double a, double b, double c, T3dvector out[361]);

// The brightness row of a point image for magnitude m at star limit `limit` (both 1/100 mag): 1 + 5 t (2 +
// t / 2) with t = (limit - m) 0.006; 0 fainter than the limit.
int pointbrightness(int m, int limit);
// The colour of a body's point image: the body's colour weights scaled so that the largest is 255 when
// `realcolours`, else `fallback` (0xRRGGBB).
std::uint32_t bodypointcolour(const Tbody& body, bool realcolours, std::uint32_t fallback);
// The level of surface features labelled on a disc of radius rx pixels: 0 below 40 pixels, else
// trunc(rx / 150 + 1).
int surfacelevel(double rx);
// Surface features are named only in daylight (the Sun's own always): those of body `index`, its centre at
// `relative` from the camera (scene metres) and its disc rx pixels in radius, when the lit part of the disc
// seen from here is at least 10 pixels wide (a thinner crescent shows none); one feature, its body-fixed vector
// turned into the scene (`turned`, from the body's centre), when the Sun stands above its horizon.
bool surfacefeaturesnamed(int index, const T3dvector& relative, double rx);
bool surfacefeaturelit(int index, const T3dvector& relative, const T3dvector& turned);

// The layer.
void drawplanets();
void planetsstage(int pass);
