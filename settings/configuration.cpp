// The configuration table and the configuration file (see settings/configuration.h).
#include "settings/configuration.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "core/base/projection.h"
#include "core/solarsystem/observer.h"
#include "core/base/refraction.h"
#include "core/model/skymodel.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/view.h"
#include "core/base/wholefile.h"
#include "platform/platform.h"
#include "raster/fonts.h"
#include "raster/sprites.h"
#include "sky/sectors.h"
#include "sky/visibility.h"

// Keeps the program's settings as a fixed sequence of 32-bit words and moves them between the live
// variables and a file. One table, built at compile time, ties each word to a variable's address,
// a storage kind, a default and, for some, a range; resetting, encoding and decoding all walk it,
// so the three agree on the layout. Saving encodes the variables as they stand and writes the
// block. Loading decodes straight into the variables, so words that the file lacks or that are
// refused keep their earlier values, and a caller wanting defaults there has to reset first.
constinit Tpendingsettings pendingsettings;

namespace {

// A word holds an int or a float bit for bit and a double fills exactly two, which is true only
// with these sizes.
static_assert(sizeof(int) == 4 && sizeof(float) == 4 && sizeof(double) == 8, "the words are 4 bytes");

constexpr double kAny = std::numeric_limits<double>::infinity();
constexpr int kBodies = 34;                // entries of the body table
constexpr double kMaxPressure_hPa = 1e6;   // above any surface of the body table (Venus: 92,000 hPa)
constexpr double kMaxBias_min = 24 * 60;   // a time-zone bias of a day either way

// ---- The table, built once at compile time ---------------------------------------------------------------------
// Rows are added in file order; the builder checks that every word is filled exactly once.
struct Tbuilder {
  // The rows added so far; `next` is both their count and the word number the following row must
  // carry.
  std::array<Tconfigentry, configwordcount> table{};
  int next = 0;

  // Runs during constant evaluation, where reaching a throw is a compile error. A forgotten or
  // repeated word therefore stops the build: with row 54 left out, adding 55 finds `next` still at
  // 54.
  constexpr void add(Tconfigentry e) {
    if (e.word != next) throw "configuration words out of order";
    table[static_cast<std::size_t>(next++)] = e;
  }
  // A 32-bit integer word without a range.
  constexpr void word(int w, const char* name, std::int32_t* p, double def, bool registry = false) {
    add({w, name, Tconfigkind::int32, p, nullptr, false, 0, 0, def, registry});
  }
  // An enumerated or bounded integer word: values outside [low, high] are not applied.
  constexpr void ranged(int w, const char* name, std::int32_t* p, double def, double low, double high,
                        bool registry = false) {
    add({w, name, Tconfigkind::int32, p, nullptr, true, low, high, def, registry});
  }
  // The infinite limits are not what guards a float word: decodeconfiguration tests isfinite
  // instead, which turns down NaN and both infinities.
  constexpr void single(int w, const char* name, float* p, double def, bool registry) {
    add({w, name, Tconfigkind::float32, p, nullptr, true, -kAny, kAny, def, registry});
  }
  // A double over two words; only finite values within [low, high] are applied.
  constexpr void twowords(int w, const char* name, double* p, double def, double low, double high) {
    // The low row speaks for the whole double: its range, default and pointer are the ones used on
    // reset and decoding. For anim_step, 1.0 is stored as word 121 = 0 and word 122 = 0x3FF00000.
    add({w, name, Tconfigkind::doublelow, p, nullptr, true, low, high, def, false});
    // The high row holds the second slot, so that the numbering stays whole and configword can
    // deliver the upper half. It needs the pointer, but its default is not applied.
    add({w + 1, name, Tconfigkind::doublehigh, p, nullptr, false, 0, 0, def, false});
  }
  // The first variable takes bits 0 to 15 of the word, the second bits 16 to 31. There is no
  // range, and a reset sets both to 0.
  constexpr void pair(int w, const char* name, std::uint16_t* lowhalf, std::uint16_t* highhalf) {
    add({w, name, Tconfigkind::uint16pair, lowhalf, highhalf, false, 0, 0, 0, false});
  }
  // The four words of a time-zone rule (SYSTEMTIME fields in pairs).
  constexpr void rule(int w, const char* name, Tsystemtime& t) {
    // Uses words w to w + 3, so the rule begun at 163 ends at 166 and the next row is 167.
    pair(w, name, &t.wYear, &t.wMonth);
    pair(w + 1, name, &t.wDayOfWeek, &t.wDay);
    pair(w + 2, name, &t.wHour, &t.wMinute);
    pair(w + 3, name, &t.wSecond, &t.wMilliseconds);
  }
};

// A word's number is its place in the file, so inserting or removing a row in the middle would
// make existing files load into the wrong variables. A new word belongs at the end, with
// configwordcount raised to match. The rows hold the addresses of the settings, not copies, so
// later changes to the variables are seen by every walk of the table.
constexpr std::array<Tconfigentry, configwordcount> buildtable() {
  Tpendingsettings& s = pendingsettings;
  Tdisplaywords& d = displaywords;  // the chart's display words
  Tbuilder b;
  // Owners of the words that point outside this module: chart/ (the display words, the animation and the
  // option flags of the screen colours), sky/ (star limit, USNO, deep-sky switches), raster/ (star colours and
  // sprites, fonts), core/ (minor bodies, view, refraction, observer, time zone).
  b.word(0, "cfg_reserved_0", &s.cfg_reserved_0, 0);
  b.word(1, "cfg_reserved_1", &s.cfg_reserved_1, 0);
  b.word(2, "cfg_reserved_2", &s.cfg_reserved_2, 0);
  b.word(3, "star_limit_mag", &star_limit_mag, 700);
  b.word(4, "deepsky_limit_mag", &d.deepsky_limit_mag, 750);
  b.word(5, "asteroids_to_deepsky_mag", &d.asteroids_to_deepsky_mag, 0);
  b.word(6, "comets_to_deepsky_mag", &d.comets_to_deepsky_mag, 0);
  b.word(7, "use_usno_stars", &use_usno_stars, 0);
  b.word(8, "minor_body_flags", &d.minor_body_flags, 0);
  b.word(9, "show_stars", &d.show_stars, 1);
  b.word(10, "show_deepsky_symbols", &show_deepsky_symbols, 1);
  b.word(11, "show_constellation_figures", &d.show_constellation_figures, 0);
  b.word(12, "equatorial_lines", &d.equatorial_lines, 0);
  b.word(13, "show_ecliptic_grid", &d.show_ecliptic_grid, 0);
  b.word(14, "show_altaz_grid", &d.show_altaz_grid, 0);
  b.word(15, "show_horizon", &d.show_horizon, 1);
  b.word(16, "show_ecliptic", &d.show_ecliptic, 1);
  b.word(17, "show_galactic_equator", &d.show_galactic_equator, 0);
  b.word(18, "show_meridian", &d.show_meridian, 1);
  b.word(19, "show_constellation_bounds", &d.show_constellation_bounds, 0);
  b.word(20, "show_centre_cross", &d.show_centre_cross, 1);
  b.word(21, "show_deepsky_images", &d.show_deepsky_images, 1);
  b.word(22, "show_milky_way", &d.show_milky_way, 0);
  b.word(23, "outline_edit_used", &d.outline_edit_used, 0);
  b.word(24, "show_planet_terminator", &d.show_planet_terminator, 1);
  b.word(25, "show_planet_limb", &d.show_planet_limb, 1);
  b.word(26, "show_planet_grid", &d.show_planet_grid, 0);
  b.word(27, "planet_option_27", &d.planet_option_27, 1);
  b.word(28, "planet_option_28", &d.planet_option_28, 1);
  b.word(29, "show_planet_names", &d.show_planet_names, 1);
  b.word(30, "show_star_colours", &show_star_colours, 0);
  b.word(31, "show_satellites", &show_satellites, 0);
  b.word(32, "sky_marks", &d.sky_marks, 0);
  b.word(33, "projection_auto", &d.projection_auto, 1);
  b.word(34, "planets_to_star_mag", &d.planets_to_star_mag, 1);
  b.word(35, "show_planets", &d.show_planets, 1);
  b.word(36, "show_asteroids", &show_asteroids, 0);
  b.word(37, "show_comets", &show_comets, 0);
  b.word(38, "mirror_view", &mirror_view, 0);
  b.word(39, "star_mag_daylight", &d.star_mag_daylight, 1);
  b.word(40, "deepsky_mag_option", &d.deepsky_mag_option, 0);
  b.word(41, "deepsky_by_size", &d.deepsky_by_size, 1);
  b.word(42, "refraction_on", &refraction_on, 1);
  // The projection in force (core/base/projection.h), so that one chosen in "Impostazioni mappa" (automatic
  // projection off) comes back with the situation and the next start; under automatic projection the painter
  // picks it from the field anyway.
  b.ranged(43, "projectionkind", &projectionkind, 0, 0, 3);
  b.word(44, "show_bayer_letters", &d.show_bayer_letters, 0);
  b.word(45, "show_flamsteed_numbers", &d.show_flamsteed_numbers, 0);
  // Mode 3 is within the range, so decoding accepts it without listing it as rejected;
  // loadconfiguration then turns it into 0.
  b.ranged(46, "pointing_mode", &pointing_mode, 2, 0, 3);
  b.ranged(47, "orientation_mode", &orientation_mode, 1, 0, 5);
  b.word(48, "observer_near_flag", &observer_near_flag, 1);
  b.word(49, "observer_at_centre", &observer_at_centre, 0);
  // The highest body accepted is 33, the last index of a table of 34 entries.
  b.ranged(50, "observer_body", &observer_body, 3, 0, kBodies - 1);
  b.ranged(51, "constellation_names", &d.constellation_names, 0, 0, 3);
  b.word(52, "show_star_names", &d.show_star_names, 0);
  b.word(53, "deepsky_labels", &d.deepsky_labels, 0);
  b.word(54, "cfg_reserved_54", &s.cfg_reserved_54, 0);
  b.word(55, "show_all_dark_nebulae", &d.show_all_dark_nebulae, 0);
  b.word(56, "show_unknown_mag_objects", &d.show_unknown_mag_objects, 0);
  b.word(57, "only_selected_catalogs", &d.only_selected_catalogs, 1);
  b.word(58, "only_selected_types", &d.only_selected_types, 0);
  // Fills words 59 to 84. The rows share one name, so the word number, not the name, tells them
  // apart.
  for (int i = 0; i < 26; ++i) b.word(59 + i, "deepsky_type_selected", &d.deepsky_type_selected[i], 0);
  // Fills words 85 to 114, each with its own default from firststartcatalogues, which must have at
  // least 30 entries.
  for (int i = 0; i < 30; ++i)
    b.word(85 + i, "deepsky_catalog_selected", &d.deepsky_catalog_selected[i], firststartcatalogues[i]);
  b.word(115, "hide_big_clusters", &d.hide_big_clusters, 1);
  b.word(116, "situation_flag_116", &s.situation_flag_116, 1);
  b.word(117, "show_surface_names", &d.show_surface_names, 1);
  b.word(118, "show_reference_lines", &d.show_reference_lines, 1);
  b.word(119, "show_constellations", &d.show_constellations, 1);
  b.word(120, "show_deepsky", &show_deepsky, 1);
  b.twowords(121, "anim_step", &d.anim_step, 1.0, -1e15, 1e15);
  b.twowords(123, "anim_wait", &d.anim_wait, 1.0, 0, 1e15);
  b.ranged(125, "anim_mode", &d.anim_mode, 0, 0, 1);
  b.word(126, "anim_use_clock", &d.anim_use_clock, 0);
  b.word(127, "textlabel_colour", &s.textlabel_colour, 0x00FFFFFF, true);
  b.word(128, "simplified_dialogs", &s.simplified_dialogs, 1);
  b.twowords(129, "air_pressure", &air_pressure, 1013.0, 0, kMaxPressure_hPa);
  b.twowords(131, "air_temperature", &air_temperature, 10.0, -272, 1e4);
  // Words 133, 137 and 138 are option flags of screen colour items 0, 23 and 22; they name the screen table
  // whichever table is painted with.
  b.word(133, "atmospheric_effects", &chartcolourstate.screen[colour_background].option, 0);
  b.word(134, "script_anim_flag", &s.script_anim_flag, 1);
  b.word(135, "hide_gsc_nonstellar", &d.hide_gsc_nonstellar, 1);
  b.word(136, "observer_absolute", &observer_absolute, 0);
  b.word(137, "transparent_horizon", &chartcolourstate.screen[colour_horizon].option, 0);
  b.word(138, "vistane_real_colours", &chartcolourstate.screen[colour_vistane].option, 1);
  b.twowords(139, "view_field", &d.view_field, 0.0, 0, 10);
  b.ranged(141, "star_mag_offset", &d.star_mag_offset, 0, -500, 500);
  b.ranged(142, "deepsky_mag_offset", &d.deepsky_mag_offset, 0, -500, 500);
  b.ranged(143, "star_style", &star_style, 0, 0, 2);
  b.word(144, "horizon_flags", &d.horizon_flags, 2);
  b.word(145, "show_double_star_orbits", &d.show_double_star_orbits, 1);
  b.word(146, "orbit_flags", &d.orbit_flags, 0);
  b.word(147, "show_outer_orbits", &d.show_outer_orbits, 0);
  b.word(148, "star_twinkling", &d.star_twinkling, 0);
  b.ranged(149, "sodium_light_pollution", &d.sodium_light_pollution, 0, 0, 100);
  b.ranged(150, "mercury_light_pollution", &d.mercury_light_pollution, 0, 0, 100);
  b.word(151, "enlarged_bodies", &d.enlarged_bodies, 0);
  b.word(152, "show_sun_flare", &d.show_sun_flare, 0);
  // The trailing true marks a registry word, which resetconfiguration can be told to leave alone.
  b.single(153, "starbrightness A", &starbrightnessscale, 1.0, true);
  b.single(154, "starbrightness B", &starbrightnessoffset, 0.0, true);
  b.ranged(155, "font_size", &font_size, 0, -1, 4, true);
  b.ranged(156, "line_type", &d.line_type, 0, 0, 1, true);
  b.ranged(157, "line_thickness", &d.line_thickness, 1, 1, 4, true);
  b.word(158, "detach_conlines", &d.detach_conlines, 0, true);
  b.twowords(159, "sea_level_pressure", &sea_level_pressure, 1013.0, 0, kMaxPressure_hPa);
  b.word(161, "use_system_timezone", &usesystemdst, 1);
  b.ranged(162, "timezoneinfo.Bias", &timezoneinfo.Bias, 0, -kMaxBias_min, kMaxBias_min);
  b.rule(163, "timezoneinfo.StandardDate", timezoneinfo.StandardDate);
  b.ranged(167, "timezoneinfo.StandardBias", &timezoneinfo.StandardBias, 0, -kMaxBias_min, kMaxBias_min);
  b.rule(168, "timezoneinfo.DaylightDate", timezoneinfo.DaylightDate);
  b.ranged(172, "timezoneinfo.DaylightBias", &timezoneinfo.DaylightBias, 0, -kMaxBias_min, kMaxBias_min);
  b.word(173, "show_galactic_grid", &d.show_galactic_grid, 0);
  b.word(174, "show_graduated_scales", &d.show_graduated_scales, 1);
  b.word(175, "show_zodiacal_light", &d.show_zodiacal_light, 0);
  // The check in add finds gaps and repeats but not a table that stops early; this one does. With
  // 175 as the last word, configwordcount has to be 176.
  if (b.next != configwordcount) throw "configuration table incomplete";
  return b.table;
}

// Only for the two double kinds: the pointer is cast without a check, and any other row would be
// read as the wrong type.
std::uint64_t doublebits(const Tconfigentry& e) { return std::bit_cast<std::uint64_t>(*static_cast<double*>(e.pointer)); }

// Both limits are included, so font_size takes -1 and 4 but not 5. A NaN fails both comparisons
// and is refused by a ranged row.
bool inrange(const Tconfigentry& e, double v) { return !e.ranged || (v >= e.low && v <= e.high); }

}  // namespace

// constinit makes the compiler prove that the table needs no start-up code, so other static
// initialisers may use it whatever their order.
constinit const std::array<Tconfigentry, configwordcount> config_table = buildtable();

// Gives the current value of word i as it would stand in the file. The index is not checked and
// must lie in 0..175.
std::uint32_t configword(int i) {
  const Tconfigentry& e = config_table[static_cast<std::size_t>(i)];
  switch (e.kind) {
    case Tconfigkind::int32:
      return static_cast<std::uint32_t>(*static_cast<std::int32_t*>(e.pointer));
    case Tconfigkind::float32:
      // The bit pattern is kept rather than the number converted: 1.0 gives 0x3F800000, not 1.
      return std::bit_cast<std::uint32_t>(*static_cast<float*>(e.pointer));
    case Tconfigkind::doublelow:
      // The cast drops the upper 32 bits, which the following word of the table supplies.
      return static_cast<std::uint32_t>(doublebits(e));
    case Tconfigkind::doublehigh:
      return static_cast<std::uint32_t>(doublebits(e) >> 32);
    case Tconfigkind::uint16pair:
      // With wYear 0 and wMonth 10, the word is 0x000A0000.
      return *static_cast<std::uint16_t*>(e.pointer) | (static_cast<std::uint32_t>(*e.pointer2) << 16);
  }
  return 0;
}

// Writes the defaults into the live variables; no file is touched. With keepregistrywords the rows
// marked registry keep their present values.
void resetconfiguration(bool keepregistrywords) {
  for (const Tconfigentry& e : config_table) {
    if (keepregistrywords && e.registry) continue;
    switch (e.kind) {
      case Tconfigkind::int32:
        *static_cast<std::int32_t*>(e.pointer) = static_cast<std::int32_t>(e.defaultvalue);
        break;
      case Tconfigkind::float32:
        *static_cast<float*>(e.pointer) = static_cast<float>(e.defaultvalue);
        break;
      case Tconfigkind::doublelow:
        *static_cast<double*>(e.pointer) = e.defaultvalue;
        break;
      // The low row has already written all eight bytes.
      case Tconfigkind::doublehigh:
        break;
      // Pairs have no default of their own in the table, so both halves are cleared.
      case Tconfigkind::uint16pair:
        *static_cast<std::uint16_t*>(e.pointer) = 0;
        *e.pointer2 = 0;
        break;
    }
  }
}

// Word i lands at byte 4 * i, the place decodeconfiguration reads it from, so the loop must follow
// the table order and leave no word out.
std::vector<std::uint8_t> encodeconfiguration() {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(configfilebytes);
  for (int i = 0; i < configwordcount; ++i) appendu32le(bytes, configword(i));
  return bytes;
}

// Applies each accepted word at once, with no way back if a later one is refused. A refused word
// leaves its variable unchanged and its number goes into `rejected`; for a double that is the
// number of the low word.
Tconfigread decodeconfiguration(const std::uint8_t* bytes, std::size_t size) {
  Tconfigread read;
  // Rounds down to whole words and stops at the table's end: 10 bytes give 2 words, and the last 2
  // bytes are ignored.
  read.wordsread = static_cast<int>(std::min<std::size_t>(size / 4, configwordcount));
  for (int i = 0; i < read.wordsread; ++i) {
    const Tconfigentry& e = config_table[static_cast<std::size_t>(i)];
    const std::uint32_t w = loadu32le(bytes + 4 * i);
    switch (e.kind) {
      case Tconfigkind::int32: {
        // The word is reinterpreted as signed, so 0xFFFFFFFF is -1, which matters for ranges
        // reaching below 0.
        const auto v = static_cast<std::int32_t>(w);
        if (inrange(e, v))
          *static_cast<std::int32_t*>(e.pointer) = v;
        else
          read.rejected.push_back(i);
        break;
      }
      case Tconfigkind::float32: {
        const float v = std::bit_cast<float>(w);
        if (std::isfinite(v))
          *static_cast<float*>(e.pointer) = v;
        else
          read.rejected.push_back(i);
        break;
      }
      case Tconfigkind::doublelow: {
        // Both halves or nothing: a block that ends between them leaves the double as it was.
        if (i + 1 >= read.wordsread) break;
        // The halves are joined before any test, because neither means anything alone; the range
        // applies to the whole number.
        const double v = std::bit_cast<double>(w | (static_cast<std::uint64_t>(loadu32le(bytes + 4 * i + 4)) << 32));
        if (std::isfinite(v) && inrange(e, v))
          *static_cast<double*>(e.pointer) = v;
        else
          read.rejected.push_back(i);
        // Done for a refused double too, otherwise the next turn would land on its high row.
        ++i;  // the high half is taken
        break;
      }
      case Tconfigkind::doublehigh:  // only reached when the table is malformed
        break;
      // Any 16-bit values are accepted here, so a damaged time-zone rule is not reported in
      // `rejected`.
      case Tconfigkind::uint16pair:
        *static_cast<std::uint16_t*>(e.pointer) = static_cast<std::uint16_t>(w);
        *e.pointer2 = static_cast<std::uint16_t>(w >> 16);
        break;
    }
  }
  return read;
}

std::string configurationpath() { return platform::userconfigfolder() + "quilmar.cfg"; }

// Returns -1 when the file cannot be opened, leaving the settings and `read` untouched. A short or
// partly refused file still returns 0; only `read`, which may be null, tells how much was applied.
int loadconfiguration(Tconfigread* read) {
  std::FILE* f = openregularfile(configurationpath());
  if (!f) return -1;
  // Bytes beyond the table are ignored, so no more than the table is read.
  std::uint8_t bytes[configfilebytes];
  // A short count is no error here, since decoding takes whatever whole words arrived.
  const std::size_t size = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  // Must come before the corrections below, which override what the file has just set.
  Tconfigread result = decodeconfiguration(bytes, size);
  // Nothing is locked yet; the outline editor is a developer tool that never starts switched on.
  if (pointing_mode == 3) pointing_mode = 0;
  outline_edit_used = 0;
  if (read) *read = std::move(result);
  return 0;
}

// Returns -1 when the folder cannot be made, otherwise the result of replacefile.
int saveconfiguration() {
  if (!platform::makefolders(platform::userconfigfolder())) return -1;
  // The block is complete before the file is written, and the callback reports success only if
  // every byte of it was accepted.
  const std::vector<std::uint8_t> bytes = encodeconfiguration();
  return replacefile(configurationpath(),
                     [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); });
}

// Saves and also tells the user of a failure, when untoldsavefailure says a message is due. The
// result goes back to the caller either way.
int saveconfigurationcommand() {
  const int result = saveconfiguration();
  if (untoldsavefailure(result)) showmessage(uistring(ui::writeerror));
  return result;
}
