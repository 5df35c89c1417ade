// The display words of the chart: what the layers show and how.
//
// These are the persistent display settings that the chart layers read; each is a 4-byte word (a double takes
// two) of the configuration file and of every situation file, where the settings table (`config_table`) points
// at them. They live in one record, `displaywords`, with the defaults a fresh program starts with; the names
// below are references into it, so code reads `show_stars` as the settings table names it. Comments give the
// configuration word number.
//
// Display words that a lower layer reads live with that layer and are not repeated here: `star_limit_mag`,
// `show_deepsky`, `show_deepsky_symbols`, `use_usno_stars` (sky/visibility.h, sky/sectors.h);
// `show_asteroids`, `show_comets`, `show_satellites` (core/model/skymodel.h); `pointing_mode`, `orientation_mode`,
// `mirror_view` (core/model/view.h); `refraction_on`, `air_pressure`, `air_temperature` (core/base/refraction.h); the
// observer's words (core/solarsystem/observer.h); `show_star_colours`, `star_style` and the star brightness (raster/
// sprites.h); `font_size` (raster/fonts.h); the option words of colour items 0, 22, 23 (chart/view/colours.h).
//
// Everything runs on the user-interface thread.
#pragma once

#include <cstdint>

// The deep-sky catalogues selected at the first start, in the order of the selection words (Messier, NGC,
// IC, UGC, UGCA, MCG, PGC, Abell galaxy clusters, Abell planetaries, Sharpless, Barnard, van den Bergh,
// Perek-Kohoutek, Melotte, Collinder, IRAS): the catalogues of a wide-field chart, with the catalogue filter
// on; the galaxy surveys, the galaxy clusters and the infrared sources wait until the user selects them or
// turns the filter off.
inline constexpr std::int32_t firststartcatalogues[30] = {1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0};

struct Tdisplaywords {
  // Limits and offsets (1/100 mag).
  std::int32_t deepsky_limit_mag = 750;        // 4: deep-sky limit of the frame (the painter sets it)
  std::int32_t star_mag_offset = 0;            // 141: user offset of the star limit, -500..500; 0x80000000 unset
  std::int32_t deepsky_mag_offset = 0;         // 142: the same for deep-sky objects
  std::int32_t star_mag_daylight = 1;          // 39: with twilight simulation the star limit follows daylight
  std::int32_t deepsky_mag_option = 0;         // 40: deep-sky twin of 39 (older situation files only)
  std::int32_t asteroids_to_deepsky_mag = 0;   // 5: asteroids only down to the deep-sky limit
  std::int32_t comets_to_deepsky_mag = 0;      // 6: comets only down to the deep-sky limit
  std::int32_t planets_to_star_mag = 1;        // 34: planets only down to the star limit
  // Stars.
  std::int32_t show_stars = 1;                 // 9: stars master switch
  std::int32_t show_star_names = 0;            // 52
  std::int32_t show_bayer_letters = 0;         // 44
  std::int32_t show_flamsteed_numbers = 0;     // 45
  std::int32_t show_double_star_orbits = 1;    // 145
  std::int32_t star_twinkling = 0;             // 148: twinkling during animations
  std::int32_t hide_gsc_nonstellar = 1;        // 135
  // Deep sky.
  std::int32_t show_deepsky_images = 1;        // 21: pictures instead of symbols
  std::int32_t deepsky_by_size = 1;            // 41: objects drawn at their size
  std::int32_t deepsky_labels = 0;             // 53: bit 1 catalogue numbers, bit 2 names
  std::int32_t show_all_dark_nebulae = 0;      // 55
  std::int32_t show_unknown_mag_objects = 0;   // 56
  std::int32_t only_selected_catalogs = 1;     // 57: at the first start on, with firststartcatalogues
  std::int32_t only_selected_types = 0;        // 58
  std::int32_t deepsky_type_selected[26] = {};     // 59-84: one flag per object type
  std::int32_t deepsky_catalog_selected[30] = {    // 85-114: one flag per catalogue (16 in use)
      1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0};
  std::int32_t hide_big_clusters = 1;          // 115: clusters larger than 2 degrees hidden
  std::int32_t show_milky_way = 0;             // 22
  std::int32_t show_zodiacal_light = 0;        // 175: bit 1
  // Solar system.
  std::int32_t show_planets = 1;               // 35: planets master switch
  std::int32_t show_planet_terminator = 1;     // 24
  std::int32_t show_planet_limb = 1;           // 25
  std::int32_t show_planet_grid = 0;           // 26
  std::int32_t planet_option_27 = 1;           // 27: a planet also drawn as a star-like point
  std::int32_t planet_option_28 = 1;           // 28: planet discs drawn (the 3-D body pass)
  std::int32_t show_planet_names = 1;          // 29
  std::int32_t show_surface_names = 1;         // 117
  std::int32_t minor_body_flags = 0;           // 8: bit 1 comet pictures, 2 comet symbols and names, 4 asteroids'
  std::int32_t orbit_flags = 0;                // 146: bit 1 inner planets' orbits, bit 2 satellites' orbits
  std::int32_t show_outer_orbits = 0;          // 147
  std::int32_t enlarged_bodies = 0;            // 151: bit 1 planets, bit 2 the Moon enlarged
  std::int32_t show_sun_flare = 0;             // 152
  // Constellations.
  std::int32_t show_constellations = 1;        // 119: master switch
  std::int32_t show_constellation_figures = 0; // 11
  std::int32_t show_constellation_bounds = 0;  // 19
  std::int32_t constellation_names = 0;        // 51: 0 none, 1 Latin, 2 abbreviations, 3 Italian
  std::int32_t detach_conlines = 0;            // 158: figure lines stop short of the stars
  // Reference lines and marks.
  std::int32_t show_reference_lines = 1;       // 118: master switch
  std::int32_t equatorial_lines = 0;           // 12: bit 1 equatorial grid, bit 2 celestial equator
  std::int32_t show_ecliptic_grid = 0;         // 13
  std::int32_t show_altaz_grid = 0;            // 14: bit 1
  std::int32_t show_ecliptic = 1;              // 16
  std::int32_t show_galactic_equator = 0;      // 17
  std::int32_t show_meridian = 1;              // 18
  std::int32_t show_galactic_grid = 0;         // 173
  std::int32_t show_graduated_scales = 1;      // 174: labels along the grids ("Scale graduate")
  std::int32_t show_centre_cross = 1;          // 20
  std::int32_t sky_marks = 0;                  // 32: bit 1 compass, 2 zenith mark, 4 the Earth's shadow
  std::int32_t screen_overlays = 0;            // not stored: bit 1 scale bar (2 and 4 belong to the grids)
  // Horizon.
  std::int32_t show_horizon = 1;               // 15
  std::int32_t horizon_flags = 2;              // 144: bit 1 graduation, 2 cardinal points, 4 landscape
  // Projection and lines.
  std::int32_t projection_auto = 1;            // 33: the painter picks the projection from the field
  double view_field = 0.0;                     // 139-140: field of the longer screen side
  std::int32_t line_type = 0;                  // 156: 0 additive anti-aliased, 1 solid ("Sovrapposti")
  std::int32_t line_thickness = 1;             // 157: pixels
  // Animation.
  double anim_step = 1.0;                      // 121-122: seconds of simulated time per step
  double anim_wait = 1.0;                      // 123-124: seconds between steps
  std::int32_t anim_mode = 0;                  // 125: 0 fixed step, 1 continuous ("Moviola")
  std::int32_t anim_use_clock = 0;             // 126: follow the computer's clock
  // Sky light.
  std::int32_t sodium_light_pollution = 0;     // 149: 0..100
  std::int32_t mercury_light_pollution = 0;    // 150: 0..100
  // Developer tool.
  std::int32_t outline_edit_used = 0;          // 23: outline editing; 0 after the file is read

  void reset() { *this = Tdisplaywords{}; }
};
extern Tdisplaywords displaywords;
static_assert([] {
  const Tdisplaywords d;
  for (int i = 0; i < 30; ++i)
    if (d.deepsky_catalog_selected[i] != firststartcatalogues[i]) return false;
  return true;
}(), "the first-start catalogue selection is written twice: keep both the same");

// The words under their settings names.
inline std::int32_t& deepsky_limit_mag = displaywords.deepsky_limit_mag;
inline std::int32_t& star_mag_offset = displaywords.star_mag_offset;
inline std::int32_t& deepsky_mag_offset = displaywords.deepsky_mag_offset;
inline std::int32_t& star_mag_daylight = displaywords.star_mag_daylight;
inline std::int32_t& deepsky_mag_option = displaywords.deepsky_mag_option;
inline std::int32_t& asteroids_to_deepsky_mag = displaywords.asteroids_to_deepsky_mag;
inline std::int32_t& comets_to_deepsky_mag = displaywords.comets_to_deepsky_mag;
inline std::int32_t& planets_to_star_mag = displaywords.planets_to_star_mag;
inline std::int32_t& show_stars = displaywords.show_stars;
inline std::int32_t& show_star_names = displaywords.show_star_names;
inline std::int32_t& show_bayer_letters = displaywords.show_bayer_letters;
inline std::int32_t& show_flamsteed_numbers = displaywords.show_flamsteed_numbers;
inline std::int32_t& show_double_star_orbits = displaywords.show_double_star_orbits;
inline std::int32_t& star_twinkling = displaywords.star_twinkling;
inline std::int32_t& hide_gsc_nonstellar = displaywords.hide_gsc_nonstellar;
inline std::int32_t& show_deepsky_images = displaywords.show_deepsky_images;
inline std::int32_t& deepsky_by_size = displaywords.deepsky_by_size;
inline std::int32_t& deepsky_labels = displaywords.deepsky_labels;
inline std::int32_t& show_all_dark_nebulae = displaywords.show_all_dark_nebulae;
inline std::int32_t& show_unknown_mag_objects = displaywords.show_unknown_mag_objects;
inline std::int32_t& only_selected_catalogs = displaywords.only_selected_catalogs;
inline std::int32_t& only_selected_types = displaywords.only_selected_types;
inline std::int32_t (&deepsky_type_selected)[26] = displaywords.deepsky_type_selected;
inline std::int32_t (&deepsky_catalog_selected)[30] = displaywords.deepsky_catalog_selected;
inline std::int32_t& hide_big_clusters = displaywords.hide_big_clusters;
inline std::int32_t& show_milky_way = displaywords.show_milky_way;
inline std::int32_t& show_zodiacal_light = displaywords.show_zodiacal_light;
inline std::int32_t& show_planets = displaywords.show_planets;
inline std::int32_t& show_planet_terminator = displaywords.show_planet_terminator;
inline std::int32_t& show_planet_limb = displaywords.show_planet_limb;
inline std::int32_t& show_planet_grid = displaywords.show_planet_grid;
inline std::int32_t& planet_option_27 = displaywords.planet_option_27;
inline std::int32_t& planet_option_28 = displaywords.planet_option_28;
inline std::int32_t& show_planet_names = displaywords.show_planet_names;
inline std::int32_t& show_surface_names = displaywords.show_surface_names;
inline std::int32_t& minor_body_flags = displaywords.minor_body_flags;
inline std::int32_t& orbit_flags = displaywords.orbit_flags;
inline std::int32_t& show_outer_orbits = displaywords.show_outer_orbits;
inline std::int32_t& enlarged_bodies = displaywords.enlarged_bodies;
inline std::int32_t& show_sun_flare = displaywords.show_sun_flare;
inline std::int32_t& show_constellations = displaywords.show_constellations;
inline std::int32_t& show_constellation_figures = displaywords.show_constellation_figures;
inline std::int32_t& show_constellation_bounds = displaywords.show_constellation_bounds;
inline std::int32_t& constellation_names = displaywords.constellation_names;
inline std::int32_t& detach_conlines = displaywords.detach_conlines;
inline std::int32_t& show_reference_lines = displaywords.show_reference_lines;
inline std::int32_t& equatorial_lines = displaywords.equatorial_lines;
inline std::int32_t& show_ecliptic_grid = displaywords.show_ecliptic_grid;
inline std::int32_t& show_altaz_grid = displaywords.show_altaz_grid;
inline std::int32_t& show_ecliptic = displaywords.show_ecliptic;
inline std::int32_t& show_galactic_equator = displaywords.show_galactic_equator;
inline std::int32_t& show_meridian = displaywords.show_meridian;
inline std::int32_t& show_galactic_grid = displaywords.show_galactic_grid;
inline std::int32_t& show_graduated_scales = displaywords.show_graduated_scales;
// The name the grids use for it.
inline std::int32_t& show_grid_labels = displaywords.show_graduated_scales;
inline std::int32_t& show_centre_cross = displaywords.show_centre_cross;
inline std::int32_t& sky_marks = displaywords.sky_marks;
inline std::int32_t& screen_overlays = displaywords.screen_overlays;
inline std::int32_t& show_horizon = displaywords.show_horizon;
inline std::int32_t& horizon_flags = displaywords.horizon_flags;
inline std::int32_t& projection_auto = displaywords.projection_auto;
inline double& view_field = displaywords.view_field;
inline std::int32_t& line_type = displaywords.line_type;
inline std::int32_t& line_thickness = displaywords.line_thickness;
inline double& anim_step = displaywords.anim_step;
inline double& anim_wait = displaywords.anim_wait;
inline std::int32_t& anim_mode = displaywords.anim_mode;
inline std::int32_t& anim_use_clock = displaywords.anim_use_clock;
inline std::int32_t& sodium_light_pollution = displaywords.sodium_light_pollution;
inline std::int32_t& mercury_light_pollution = displaywords.mercury_light_pollution;
inline std::int32_t& outline_edit_used = displaywords.outline_edit_used;

// The names the chart layers use for some of them.
inline std::int32_t& horizon_options = displaywords.horizon_flags;      // bit 1 graduation, 2 cardinal, 4 panorama
inline std::int32_t& lightpollution_sodium = displaywords.sodium_light_pollution;
inline std::int32_t& lightpollution_mercury = displaywords.mercury_light_pollution;
inline std::int32_t& linetype = displaywords.line_type;                 // what every chart line passes on
inline std::int32_t& linethickness = displaywords.line_thickness;

// Flag values of the bit words.
enum : int {
  horizon_graduation = 1, horizon_cardinalpoints = 2, horizon_panorama = 4,  // horizon_flags
  skymark_compass = 1, skymark_zenith = 2, skymark_earthshadow = 4,          // sky_marks
  overlay_scalebar = 1, overlay_polargrid = 2, overlay_rectangulargrid = 4,  // screen_overlays
  altazgrid_shown = 1,                                                       // show_altaz_grid
};
