// The configuration table: the persistent display settings of the chart, the observer's body and mode, the
// atmosphere, the animation and the time zone, and the configuration file "quilmar.cfg" made from them.
//
// Each setting is a plain 4-byte word (or half of a double, or two 16-bit fields) owned by the module that
// uses it; config_table lists them in file order, 176 entries. The same list defines the settings block of
// every situation file, so the situation reader and writer go through encodeconfiguration and
// decodeconfiguration below.
//
// The file is the raw image of the words in table order, 4 bytes each, little-endian, no header: 704 bytes.
// A double takes two words, low half first; a word of two 16-bit fields holds the first in its low half.
// An older, shorter file sets only its leading words (a 532-byte file sets words 0 to 132).
//
// The file lives in the per-user configuration folder (platform::userconfigfolder()). It is read once at
// start-up (settings/startup.h) and written when it is missing and on the user's "save configuration"
// command; saves are atomic (a temporary file renamed over the old one).
//
// Contents
//   1. The settings that no module owns yet (one record, named as the settings are named)
//   2. The table
//   3. The file and the settings block
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// ---- 1. Settings waiting for their owners -----------------------------------------------------------------
// The words whose module is not built yet live here, with their start-up defaults, until that module takes
// them over (it then defines the variable and the table entry points at it). The names below are the names
// the rest of the program uses; each group says who takes it over.
struct Tpendingsettings {
  // Reserved words: read and written, used by nobody (stay here).
  std::int32_t cfg_reserved_0 = 0, cfg_reserved_1 = 0, cfg_reserved_2 = 0, cfg_reserved_43 = 0,
               cfg_reserved_54 = 0;
  // Kept as they stood by the situation reader; no other reader (stays here).
  std::int32_t situation_flag_116 = 1;
  // 1: dialogs with a simplified template use it (the settings dialogs take it over).
  std::int32_t simplified_dialogs = 1;

  // ---- The chart painter (chart/) takes these over ----
  std::int32_t deepsky_limit_mag = 750;      // 1/100 mag, recomputed by the painter every frame
  std::int32_t asteroids_to_deepsky_mag = 0;
  std::int32_t comets_to_deepsky_mag = 0;
  std::int32_t minor_body_flags = 0;         // bit 1 comet pictures, bit 2 comet labels, bit 4 asteroid labels
  std::int32_t show_stars = 1;
  std::int32_t show_constellation_figures = 0;
  std::int32_t equatorial_lines = 0;         // bit 1 grid, bit 2 celestial equator
  std::int32_t show_ecliptic_grid = 0;
  std::int32_t show_altaz_grid = 0;
  std::int32_t show_horizon = 1;
  std::int32_t show_ecliptic = 1;
  std::int32_t show_galactic_equator = 0;
  std::int32_t show_meridian = 1;
  std::int32_t show_constellation_bounds = 0;
  std::int32_t show_centre_cross = 1;
  std::int32_t show_deepsky_images = 1;
  std::int32_t show_milky_way = 0;
  std::int32_t outline_edit_used = 0;        // always 0 once the file is read
  std::int32_t show_planet_terminator = 1;
  std::int32_t show_planet_limb = 1;
  std::int32_t show_planet_grid = 0;
  std::int32_t planet_option_27 = 1;         // planets also drawn as star-like points
  std::int32_t planet_option_28 = 1;         // planet discs drawn
  std::int32_t show_planet_names = 1;
  std::int32_t sky_marks = 0;                // bit 1 compass, bit 2 zenith, bit 4 Earth's shadow
  std::int32_t projection_auto = 1;
  std::int32_t planets_to_star_mag = 1;
  std::int32_t show_planets = 1;
  std::int32_t star_mag_daylight = 1;
  std::int32_t deepsky_mag_option = 0;
  std::int32_t deepsky_by_size = 1;
  std::int32_t show_bayer_letters = 0;
  std::int32_t show_flamsteed_numbers = 0;
  std::int32_t constellation_names = 0;      // 0 none, 1 Latin, 2 abbreviations, 3 Italian
  std::int32_t show_star_names = 0;
  std::int32_t deepsky_labels = 0;           // bit 1 catalogue numbers, bit 2 names
  std::int32_t show_all_dark_nebulae = 0;
  std::int32_t show_unknown_mag_objects = 0;
  std::int32_t only_selected_catalogs = 0;
  std::int32_t only_selected_types = 0;
  std::array<std::int32_t, 26> deepsky_type_selected{};     // one flag per deep-sky object type
  std::array<std::int32_t, 30> deepsky_catalog_selected{};  // one flag per catalogue; 16 in use
  std::int32_t hide_big_clusters = 1;
  std::int32_t show_surface_names = 1;
  std::int32_t show_reference_lines = 1;
  std::int32_t show_constellations = 1;
  double view_field = 0.0;                   // radians, field of the chart's longer side
  std::int32_t star_mag_offset = 0;          // 1/100 mag, -500..500
  std::int32_t deepsky_mag_offset = 0;       // 1/100 mag, -500..500
  std::int32_t horizon_flags = 2;            // bit 1 graduation, bit 2 cardinal points, bit 4 landscape
  std::int32_t show_double_star_orbits = 1;
  std::int32_t orbit_flags = 0;              // bit 1 inner planets, bit 2 satellites
  std::int32_t show_outer_orbits = 0;
  std::int32_t star_twinkling = 0;
  std::int32_t sodium_light_pollution = 0;   // 0..100
  std::int32_t mercury_light_pollution = 0;  // 0..100
  std::int32_t enlarged_bodies = 0;          // bit 1 planets, bit 2 the Moon
  std::int32_t show_sun_flare = 0;
  std::int32_t line_type = 0;                // 0 "Trasparenti", 1 "Sovrapposti"
  std::int32_t line_thickness = 1;           // pixels, 1..4
  std::int32_t detach_conlines = 0;
  std::int32_t show_galactic_grid = 0;
  std::int32_t show_graduated_scales = 1;
  std::int32_t show_zodiacal_light = 0;      // bit 1
  std::int32_t hide_gsc_nonstellar = 1;      // non-stellar objects of the GSC hidden
  // Option flags of the screen colour items 0 ("Simula crepuscolo"), 23 ("Orizzonte trasparente") and 22
  // ("Usa i colori reali"): the chart's screen colour table takes these three over.
  std::int32_t atmospheric_effects = 0;
  std::int32_t transparent_horizon = 0;
  std::int32_t vistane_real_colours = 1;

  // ---- The animation (the chart painter's clock and the animation settings) ----
  double anim_step = 1.0;                    // seconds, negative runs backwards
  double anim_wait = 1.0;                    // seconds between two steps
  std::int32_t anim_mode = 0;                // 0 fixed step, 1 "Moviola"
  std::int32_t anim_use_clock = 0;

  // ---- Annotations and slide shows ----
  std::int32_t textlabel_colour = 0x00FFFFFF;  // 0x00RRGGBB of new text labels
  std::int32_t script_anim_flag = 1;
};
extern Tpendingsettings pendingsettings;

// The names the rest of the program reads and writes.
inline std::int32_t& cfg_reserved_0 = pendingsettings.cfg_reserved_0;
inline std::int32_t& situation_flag_116 = pendingsettings.situation_flag_116;
inline std::int32_t& simplified_dialogs = pendingsettings.simplified_dialogs;
inline std::int32_t& deepsky_limit_mag = pendingsettings.deepsky_limit_mag;
inline std::int32_t& asteroids_to_deepsky_mag = pendingsettings.asteroids_to_deepsky_mag;
inline std::int32_t& comets_to_deepsky_mag = pendingsettings.comets_to_deepsky_mag;
inline std::int32_t& minor_body_flags = pendingsettings.minor_body_flags;
inline std::int32_t& show_stars = pendingsettings.show_stars;
inline std::int32_t& show_constellation_figures = pendingsettings.show_constellation_figures;
inline std::int32_t& equatorial_lines = pendingsettings.equatorial_lines;
inline std::int32_t& show_ecliptic_grid = pendingsettings.show_ecliptic_grid;
inline std::int32_t& show_altaz_grid = pendingsettings.show_altaz_grid;
inline std::int32_t& show_horizon = pendingsettings.show_horizon;
inline std::int32_t& show_ecliptic = pendingsettings.show_ecliptic;
inline std::int32_t& show_galactic_equator = pendingsettings.show_galactic_equator;
inline std::int32_t& show_meridian = pendingsettings.show_meridian;
inline std::int32_t& show_constellation_bounds = pendingsettings.show_constellation_bounds;
inline std::int32_t& show_centre_cross = pendingsettings.show_centre_cross;
inline std::int32_t& show_deepsky_images = pendingsettings.show_deepsky_images;
inline std::int32_t& show_milky_way = pendingsettings.show_milky_way;
inline std::int32_t& outline_edit_used = pendingsettings.outline_edit_used;
inline std::int32_t& show_planet_terminator = pendingsettings.show_planet_terminator;
inline std::int32_t& show_planet_limb = pendingsettings.show_planet_limb;
inline std::int32_t& show_planet_grid = pendingsettings.show_planet_grid;
inline std::int32_t& planet_option_27 = pendingsettings.planet_option_27;
inline std::int32_t& planet_option_28 = pendingsettings.planet_option_28;
inline std::int32_t& show_planet_names = pendingsettings.show_planet_names;
inline std::int32_t& sky_marks = pendingsettings.sky_marks;
inline std::int32_t& projection_auto = pendingsettings.projection_auto;
inline std::int32_t& planets_to_star_mag = pendingsettings.planets_to_star_mag;
inline std::int32_t& show_planets = pendingsettings.show_planets;
inline std::int32_t& star_mag_daylight = pendingsettings.star_mag_daylight;
inline std::int32_t& deepsky_mag_option = pendingsettings.deepsky_mag_option;
inline std::int32_t& deepsky_by_size = pendingsettings.deepsky_by_size;
inline std::int32_t& show_bayer_letters = pendingsettings.show_bayer_letters;
inline std::int32_t& show_flamsteed_numbers = pendingsettings.show_flamsteed_numbers;
inline std::int32_t& constellation_names = pendingsettings.constellation_names;
inline std::int32_t& show_star_names = pendingsettings.show_star_names;
inline std::int32_t& deepsky_labels = pendingsettings.deepsky_labels;
inline std::int32_t& show_all_dark_nebulae = pendingsettings.show_all_dark_nebulae;
inline std::int32_t& show_unknown_mag_objects = pendingsettings.show_unknown_mag_objects;
inline std::int32_t& only_selected_catalogs = pendingsettings.only_selected_catalogs;
inline std::int32_t& only_selected_types = pendingsettings.only_selected_types;
inline std::array<std::int32_t, 26>& deepsky_type_selected = pendingsettings.deepsky_type_selected;
inline std::array<std::int32_t, 30>& deepsky_catalog_selected = pendingsettings.deepsky_catalog_selected;
inline std::int32_t& hide_big_clusters = pendingsettings.hide_big_clusters;
inline std::int32_t& show_surface_names = pendingsettings.show_surface_names;
inline std::int32_t& show_reference_lines = pendingsettings.show_reference_lines;
inline std::int32_t& show_constellations = pendingsettings.show_constellations;
inline double& view_field = pendingsettings.view_field;
inline std::int32_t& star_mag_offset = pendingsettings.star_mag_offset;
inline std::int32_t& deepsky_mag_offset = pendingsettings.deepsky_mag_offset;
inline std::int32_t& horizon_flags = pendingsettings.horizon_flags;
inline std::int32_t& show_double_star_orbits = pendingsettings.show_double_star_orbits;
inline std::int32_t& orbit_flags = pendingsettings.orbit_flags;
inline std::int32_t& show_outer_orbits = pendingsettings.show_outer_orbits;
inline std::int32_t& star_twinkling = pendingsettings.star_twinkling;
inline std::int32_t& sodium_light_pollution = pendingsettings.sodium_light_pollution;
inline std::int32_t& mercury_light_pollution = pendingsettings.mercury_light_pollution;
inline std::int32_t& enlarged_bodies = pendingsettings.enlarged_bodies;
inline std::int32_t& show_sun_flare = pendingsettings.show_sun_flare;
inline std::int32_t& line_type = pendingsettings.line_type;
inline std::int32_t& line_thickness = pendingsettings.line_thickness;
inline std::int32_t& detach_conlines = pendingsettings.detach_conlines;
inline std::int32_t& show_galactic_grid = pendingsettings.show_galactic_grid;
inline std::int32_t& show_graduated_scales = pendingsettings.show_graduated_scales;
inline std::int32_t& show_zodiacal_light = pendingsettings.show_zodiacal_light;
inline std::int32_t& hide_gsc_nonstellar = pendingsettings.hide_gsc_nonstellar;
inline std::int32_t& atmospheric_effects = pendingsettings.atmospheric_effects;
inline std::int32_t& transparent_horizon = pendingsettings.transparent_horizon;
inline std::int32_t& vistane_real_colours = pendingsettings.vistane_real_colours;
inline double& anim_step = pendingsettings.anim_step;
inline double& anim_wait = pendingsettings.anim_wait;
inline std::int32_t& anim_mode = pendingsettings.anim_mode;
inline std::int32_t& anim_use_clock = pendingsettings.anim_use_clock;
inline std::int32_t& textlabel_colour = pendingsettings.textlabel_colour;
inline std::int32_t& script_anim_flag = pendingsettings.script_anim_flag;

// ---- 2. The table ----------------------------------------------------------------------------------------------
inline constexpr int configwordcount = 176;
inline constexpr std::size_t configfilebytes = 4 * configwordcount;  // 704
// The words of the older 133-word file (532 bytes).
inline constexpr int configwordcountold = 133;
// Value of star_mag_offset / deepsky_mag_offset that means "not set" (situation files only).
inline constexpr std::int32_t magoffsetunset = static_cast<std::int32_t>(0x80000000u);

// How an entry's 4 bytes map onto its variable.
enum class Tconfigkind : std::uint8_t {
  int32,       // a 32-bit integer
  float32,     // an IEEE single
  doublelow,   // bits 0-31 of an IEEE double (the next entry holds bits 32-63)
  doublehigh,  // bits 32-63 of the double of the entry before
  uint16pair,  // two 16-bit fields: `pointer` in the low half, `pointer2` in the high half
};

// One word of the table. Words with a range are checked when a file or situation block is read: a value
// outside [low, high] (or a double that is not finite) is not applied and the setting keeps its value.
struct Tconfigentry {
  int word;              // index in the file
  const char* name;      // the setting's name
  Tconfigkind kind;
  void* pointer;         // std::int32_t*, float*, double* (both halves) or std::uint16_t* (low half)
  std::uint16_t* pointer2;  // uint16pair: the high half
  bool ranged;           // low/high apply (for a double: on its low-half entry)
  double low, high;
  double defaultvalue;   // the start-up value (uint16pair: both halves 0)
  bool registry;         // also a registry value of the shell (read before the file)
};

// The table in file order; config_table[i].word == i.
extern const std::array<Tconfigentry, configwordcount> config_table;

// The 4 bytes of entry i as they stand in memory (the file's word).
std::uint32_t configword(int i);
// Puts every word back to its start-up default; the registry words (127, 153-158) too unless
// keepregistrywords is set.
void resetconfiguration(bool keepregistrywords = false);

// ---- 3. The file and the settings block ------------------------------------------------------------------------
// The 704 bytes of the current words in table order.
std::vector<std::uint8_t> encodeconfiguration();

// What reading a settings block did.
struct Tconfigread {
  int wordsread = 0;               // whole words found, at most 176 (later bytes are ignored)
  std::vector<int> rejected;       // words (low-half index for a double) out of range and not applied
};
// Applies a settings block: the words of the first size / 4 entries, each checked against its range; a
// double cut in half by the end of the block keeps its value, as do the words after the end.
Tconfigread decodeconfiguration(const std::uint8_t* bytes, std::size_t size);

// The configuration file: platform::userconfigfolder() + "quilmar.cfg".
std::string configurationpath();

// Reads the configuration file: 0 when it was found and read (fully or in part, the other words keep their
// values), -1 when it cannot be opened (nothing changes). Then a view locked on an object (pointing_mode 3)
// becomes pointing_mode 0, as nothing is locked yet, and outline_edit_used is cleared. `read` (may be null)
// receives what the reading did.
int loadconfiguration(Tconfigread* read = nullptr);
// Writes the configuration file whole or not at all (the old file stays when the write fails): 0, or -1.
int saveconfiguration();
// The user's "save configuration" command: saveconfiguration, and on failure the message "Errore durante
// la scrittura del file" through showmessage. Returns what saveconfiguration returned.
int saveconfigurationcommand();
