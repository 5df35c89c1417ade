// The chart's own commands and keys: the keyboard steering of the view (turn, tilt, roll, zoom), the star and
// deep-sky limit offsets, the time-step keys, a few display toggles, the jump to rising, transit and setting,
// the default situation, the legend and the almanac windows.
//
// The window's command dispatcher passes every id it does not carry out itself to skyviewcommand. Questions,
// undo snapshots and the windows around the chart are reached through hooks (chartcommandhooks), so that the
// chart asks nothing and shows nothing by itself; an empty hook is skipped (a question then counts as No).
//
// Ids and keys (the window's accelerator table sends them):
//   1101 Z, 1102 Shift+Z, 1161 Ctrl+Z, 1162 Ctrl+Shift+Z           zoom +-10, +-1 steps
//   1103 S, 1104 Shift+S, 1143 Ctrl+S, 1144 Ctrl+Shift+S           star limit offset +-0.50, +-0.10 mag
//   1170 O, 1171 Shift+O, 1191 Ctrl+O, 1192 Ctrl+Shift+O           deep-sky limit offset +-0.50, +-0.10 mag
//   1113 B, 1114 Shift+B                                           an undo snapshot only
//   1115 V                                                         night vision on/off
//   1121 N, 1117 C, 1118 Shift+C, 1123 M                           star names, figures, boundaries, names cycle
//   2019-2022 arrows, 2176-2179 Ctrl+arrows                        tilt and pan by 0.1 / 0.01 of the half extent
//   2141 Insert, 2142 Delete, 2186 Ctrl+Insert, 2187 Ctrl+Delete   roll by 0.05 / 0.01 rad
//   1133 T, 1134 Shift+T, 1135 Ctrl+T, 1136 Ctrl+Shift+T           one time step forward/back, a tenth of it
//   1183 keypad +, 1182 keypad -, 1181 keypad *, 1180 keypad /    one hour, one day
//   2085 Ctrl+keypad +, 2025 Ctrl+keypad -, 2026 Ctrl+I             the animation step grows, shrinks, reverses
//   2084 A                                                         animation on/off
//   2040, 2041, 2042                                               rising, transit, setting of the centre
//   1185 F12                                                       the default situation
//   1145 Ctrl+D, 1146 Ctrl+Shift+D                                 frame to TGA; reload corrections (developer)
//   1109, 1110                                                     developer editors
//   1201-1207, 2804                                                almanac windows and the legend
//
// User-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "chart/view/commandids.h"

// ---- Animation step texts (the texts beside anim_step and anim_wait) --------------------------------------------
struct Tchartcommandstate {
  std::string animsteptext = "1 s";  // `anim_step_text`, at most 255 characters
  std::string animwaittext = "1 s";  // `anim_wait_text`
  int arrow_key_speed = 0;           // 0 factor 1, 1 factor 4, other factor 10
  void reset() { *this = Tchartcommandstate{}; }
};
extern Tchartcommandstate chartcommandstate;
inline std::string& anim_step_text = chartcommandstate.animsteptext;
inline std::string& anim_wait_text = chartcommandstate.animwaittext;
inline int& arrow_key_speed = chartcommandstate.arrow_key_speed;

// What the chart commands ask of the window. UI texts are indices of uistring (id - 40000).
struct Tchartcommandhooks {
  std::function<bool(int text, int caption)> askyes;  // a Yes/No question; true for Yes
  std::function<void(int text)> notice;
  std::function<void()> undosnapshot;
  std::function<void()> undodrop;
  std::function<void()> togglenightmode;
  std::function<void()> loaddefaultsituation;
  std::function<void(Tcommand id)> openwindow;        // 1201-1207 and the legend 2804
  std::function<void(Tcommand id)> other;             // 1145, 1146: frame export, corrections
  // An annotation being placed may take the id (returns it, or Tcommand::none when it took it).
  std::function<Tcommand(Tcommand id)> placementkey;
  std::function<void()> unlockobject;            // frees the locked object's record
  void reset() { *this = Tchartcommandhooks{}; }
};
extern Tchartcommandhooks chartcommandhooks;

// Carries out a chart command; ids it does not know change nothing. Always 1.
int skyviewcommand(Tcommand id);
// When the view is locked on an object, asks whether to point elsewhere; true to go on.
bool confirmunlockview();
// Ends the lock on an object (pointing_mode 3 -> 0).
void unlockview();

// The animation step grows, shrinks in magnitude, or reverses (anim_step_text and anim_step follow).
void timestepup();
void timestepdown();
void timestepnegate();
