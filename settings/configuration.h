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

#include "chart/view/colours.h"
#include "chart/view/display.h"

// ---- 1. Settings waiting for their owners -----------------------------------------------------------------
// The chart's display words, the animation words and the option flags of the screen colour items are the
// chart's (chart/view/display.h, chart/view/colours.h); the table points at them there.
// The words whose module is not built yet live here, with their start-up defaults, until that module takes
// them over (it then defines the variable and the table entry points at it). The names below are the names
// the rest of the program uses; each group says who takes it over.
struct Tpendingsettings {
  // Reserved words: read and written, used by nobody (stay here).
  std::int32_t cfg_reserved_0 = 0, cfg_reserved_1 = 0, cfg_reserved_2 = 0, cfg_reserved_54 = 0;
  // Kept as they stood by the situation reader; no other reader (stays here).
  std::int32_t situation_flag_116 = 1;
  // 1: dialogs with a simplified template use it (the settings dialogs take it over).
  std::int32_t simplified_dialogs = 1;

  // ---- Annotations and slide shows ----
  std::int32_t textlabel_colour = 0x00FFFFFF;  // 0x00RRGGBB of new text labels
  std::int32_t script_anim_flag = 1;
};
extern Tpendingsettings pendingsettings;

// The names the rest of the program reads and writes.
inline std::int32_t& cfg_reserved_0 = pendingsettings.cfg_reserved_0;
inline std::int32_t& situation_flag_116 = pendingsettings.situation_flag_116;
inline std::int32_t& simplified_dialogs = pendingsettings.simplified_dialogs;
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
