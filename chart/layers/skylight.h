// The Sun, the Moon and the light of a chart frame.
//
// Before anything is drawn the painter works out how the Sun lights the scene as the observer sees it
// (stage_skylight): where the Sun, the Moon and the zenith lie in view coordinates, how high the Sun stands,
// how much of the solar disc the Moon covers, and from these the light level of the sky, the colour of the
// light on the landscape and on the solid bodies, and how far the star limit falls in daylight. Later in the
// frame the same values drive the corona around the Sun (stage_corona) and the flare of a Sun in view
// (stage_sunflare). The atmosphere layer (chart/layers/atmosphere.h) and the 3-D body renderer read the values.
//
// View coordinates are the components along the three rows of the camera's view matrix (screen x, screen
// y, view direction). The Sun is at the scene origin; positions are metres.
//
// Everything runs on the user-interface thread; the state is rewritten every frame.
#pragma once

#include <cstdint>

#include "chart/layers/charttextures.h"
#include "core/base/vecmath.h"
#include "raster/texture.h"

// ---- Per-frame state ------------------------------------------------------------------------------------------

// The Sun and the Moon as the observer sees them (`sunmoonview`).
struct Tsunmoonview {
  float sunaltitude = 0.0f;  // sine of the Sun's altitude: zenith . Sun
  float chord = 0.0f;        // |Moon x Sun|: sine of the Sun-Moon separation
  float cosine = 1.0f;       // Sun . Moon: cosine of the separation
  float moonradius = 0.0f;   // radians: 1737974 m / distance from the camera to the Moon
  float sunradius = 0.0f;    // radians: 696000000 m / distance from the camera to the Sun
  T3fvector sun{0.0f, 0.0f, 1.0f};     // unit direction from the camera to the Sun, view coordinates
  T3fvector zenith{0.0f, 1.0f, 0.0f};  // unit zenith (second column of horizonmatrix), view coordinates
  T3fvector moon{0.0f, 0.0f, 1.0f};    // unit direction from the camera to the Moon, view coordinates
};

// The terms the polygon rasteriser of the 3-D bodies adds to the channels of the Moon's pixels: two 16-bit
// words (s - 3072 and 3072 - s, modulo 65536, s growing as the camera looks at the Moon's lit face from near
// the Sun's direction) and the 16-bit angle of the sub-solar direction about the Moon's pole.
struct Tmoontint {
  std::uint16_t up = static_cast<std::uint16_t>(-3072);
  std::uint16_t down = 3072;
  std::uint16_t angle = 0;
};

struct Tskylightstate {
  Tsunmoonview sunmoonview;
  Tmoontint moontint;
  float eclipsefraction = 0.0f;  // 0..1: fraction of the solar disc's area covered by the Moon
  float moonlight = 1.0f;        // 0..1: the sunlight on the Moon's face, 1 outside the Earth's shadow (moonsunlight)
  float nightfraction = 0.0f;    // 0..1: 0 with the Sun up, 1 from about 5.7 degrees below the horizon
  int skylightlevel = 128;       // 16..128: the sky's light for the vertex lighting of the body renderer
  std::uint32_t landscapelight = 0xFFFFFF;  // light on the landscape and the bodies, 0xRRGGBB
  int starlimitreduction = 0;    // 1/100 mag taken off star_limit_mag and deepsky_limit_mag by daylight in this frame

  void reset() { *this = Tskylightstate{}; }
};
extern Tskylightstate skylightstate;
inline Tsunmoonview& sunmoonview = skylightstate.sunmoonview;
inline float& eclipsefraction = skylightstate.eclipsefraction;
inline float& moonlight = skylightstate.moonlight;
inline float& nightfraction = skylightstate.nightfraction;
inline int& skylightlevel = skylightstate.skylightlevel;
inline std::uint32_t& landscapelight = skylightstate.landscapelight;

// ---- Constants ---------------------------------------------------------------------------------------------------

inline constexpr double sunradiusmetres = 696000000.0;  // the radius the light model gives the Sun
inline constexpr double moonradiusmetres = 1737974.0;   // the radius the light model gives the Moon

// ---- Geometry ------------------------------------------------------------------------------------------------------

// Fills sunmoonview, eclipsefraction and moonlight from the camera, the body table and horizonmatrix.
void calcsunmoongeometry();

// What the Moon's light is worth while the Earth's shadow lies on it: the share of the full sunlight that
// falls on the Moon's face seen from `camera` (scene positions of the Sun, the Earth, the Moon and the camera,
// metres). Averaged over 19 points spread evenly over the face, each lit by the part of the solar disc the
// Earth (its radius enlarged by the air, as the shadow the chart draws) leaves uncovered as seen from it; a
// point in the umbra still gets moonumbralight, the sunlight the air bends into the shadow, so that a Moon
// wholly in the umbra is some 10 magnitudes fainter than a full Moon. 1 outside the penumbra, and for
// positions that do not make a shadow (non-finite, or a body inside another).
double moonsunlight(const T3dvector& sun, const T3dvector& earth, const T3dvector& moon, const T3dvector& camera);
inline constexpr double moonumbralight = 1e-4;
// The share of the solar disc's area that a point at scene position `point` (metres) sees past the Earth (its
// radius enlarged by the air), 0 in the umbra; 1 for a point that makes no shadow (non-finite, or inside
// the Sun or the Earth).
double earthshadowsunlight(const T3dvector& sun, const T3dvector& earth, const T3dvector& point);
// The Moon's magnitude (1/100 mag) with the Earth's shadow on it: its magnitude in full sunlight, `magnitude`,
// less 2.5 log10 of the share `light` of that sunlight it gets (moonsunlight, moonlight of the frame), rounded.
// The light reflected is proportional to the light received, so a Moon wholly in the umbra (moonumbralight) is
// 10 magnitudes fainter: a full Moon of -12.7 becomes -2.7, within the -3.5 .. +2 that totally eclipsed Moons
// are measured at. Shares of 1 or more, values that are not finite and the markers of magnitudes.h (9998,
// 9999) leave the magnitude as it is.
int eclipsedmoonmagnitude(int magnitude, double light);

// The fraction of the area of a disc of radius rs covered by a disc of radius rm whose centre lies at
// distance d (any consistent unit; here the sines of angles): 0 when the discs do not meet, 1 when the
// covering disc holds the whole covered one, (rm / rs)^2 when it lies wholly inside it, otherwise the lens
// of the two circular segments. Any input gives a value in 0..1: equal concentric discs cover fully, zero or
// negative radii and non-finite values cover nothing.
double discoverlapfraction(double rs, double rm, double d);

// The Moon tint of a Moon at scene position `moon` (the Sun at the origin) with orientation matrix
// `orientation` (body-fixed -> scene, v * orientation) seen from `camera`. A Moon at the Sun or at the camera
// gets the neutral tint (s = 0) with angle 0.
Tmoontint moontintof(const T3dvector& moon, const T3x3matrix& orientation, const T3dvector& camera);

// ---- Light terms ---------------------------------------------------------------------------------------------------

// What the light terms read besides sunmoonview and eclipsefraction.
struct Tskylightinputs {
  bool twilight = false;            // the background's option "Simula crepuscolo"
  bool daylightlimit = false;       // star_mag_daylight
  int sodium = 0, mercury = 0;      // light pollution, 0..100
  double airpressure = 1013.0;      // hPa at the site
  double surfacepressure = 1013.0;  // hPa at the surface of the observer's body (0: no atmosphere)
  int observerbody = 3;             // bodytable index
  std::uint32_t nightlight = 0;     // colour item 43 "Illuminazione paesaggio notturno", 0xRRGGBB
};

// clamp(-10 sunaltitude, 0, 1).
float nightfractionof(float sunaltitude);
// Hundredths of a magnitude that daylight takes off the star limit (0 or more). eclipse is the eclipse
// fraction; when it is above 0.5 it is scaled down for a low Sun and the scaled value is written back.
int daylightreduction(const Tskylightinputs& in, float sunaltitude, float& eclipse, float night);
// 128 when the Sun's altitude sine is above 0.05, 16 below -0.15, a ramp between.
int skylightlevelof(float sunaltitude);
// The light on the landscape, 0xRRGGBB.
std::uint32_t landscapelightof(const Tskylightinputs& in, float sunaltitude, float eclipse, float night);

// The stage of the frame: the geometry, then the light terms from the settings of the frame, the daylight
// reduction of star_limit_mag and deepsky_limit_mag included.
void skylightstage(int pass);

// ---- Corona and flare --------------------------------------------------------------------------------------------

// A flat textured square fixed on the sky, for the textured fill: four corners in the J2000 frame (metres
// from the camera), the texture, its colour mode (2: the texture's own colours; bit 24 plus 0xRRGGBB: the
// texture tinted by that colour) and the alpha of its vertices.
struct Tskyquad {
  T3fvector corner[4];
  const Ttexture* texture = nullptr;
  const std::uint8_t* palette = nullptr;  // the texture's palette (1024 bytes)
  std::int32_t colourmode = 2;
  std::int32_t alpha = 127;
};

// Brightness 0..127 of the corona, on the screen and on paper alike, with or without the twilight simulation:
// under air it shows only near totality, by the air pressure (hPa): 127 clamp(1 + (eclipse - 1) 20
// clamp(pressure / 100, 0, 1)) (nothing below 95 % of the disc covered at sea level); without air always.
int coronabrightness(double airpressure, float eclipse);
// Fills a sky-fixed square with the textured-polygon filler (chart/layers/texturedpoly.h) in the j2000matrix
// frame: the texture stretched over the corners, texture coordinates (0, 0), (w 256 - 1, 0), (w 256 - 1,
// h 256 - 257), (0, h 256 - 257) with w = pitch - 1 and h the height, in the quad's colour mode and alpha. The
// number of vertices drawn (0: nothing, or no texture).
int drawskyquad(const Tskyquad& quad);
// The corona's square about the Sun seen from `camera` (scene metres): 10 solar radii from its centre to
// the middle of each side, turned so that no corner lies along the reference axis.
void coronaquad(const T3dvector& camera, Tskyquad& quad);
void coronastage(int pass);
// The corona's palette for paper: every colour channel c of the 256 entries becomes 255 (c / 255)^2 (the fourth
// byte stays), so that the printed corona is graded from the Sun out to nothing, with no edge.
Ttexturepalette softcoronapalette(const Ttexturepalette& palette);

// The flare's strength 0..1 for a Sun of `sunpixels` pixels radius seen from `distance` metres and the
// eclipse fraction: 5e11 / distance, less for a large disc, dimmed near totality.
double flarestrength(double sunpixels, double distance, float eclipse);
void sunflarestage(int pass);
