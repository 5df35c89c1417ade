// What the chart's own keys and commands do to the chart: the keyboard steering of the view (turn, tilt, roll,
// zoom), the star and deep-sky limit offsets, the time keys, the animation's step and its start and stop, the
// developer editors' modes.
//
// The window's command table (shell/dispatcher.h) calls these from its rows, after the questions and the undo
// snapshot that belong to the row: nothing here asks, shows or remembers anything for undo. The ids and keys
// are the table's:
//   1101 Z, 1102 Shift+Z, 1161 Ctrl+Z, 1162 Ctrl+Shift+Z           zoomby +-10, +-1 steps
//   1103 S, 1104 Shift+S, 1143 Ctrl+S, 1144 Ctrl+Shift+S           stepstarlimit +-50, +-10 (1/100 mag)
//   1170 O, 1171 Shift+O, 1191 Ctrl+O, 1192 Ctrl+Shift+O           stepdeepskylimit +-50, +-10
//   2019-2022 arrows, 2176-2179 Ctrl+arrows                        tiltbykey, panbykey 0.1 / 0.01
//   2141 Insert, 2142 Delete, 2186 Ctrl+Insert, 2187 Ctrl+Delete   rollbykey 0.05 / 0.01 rad
//   1133 T, 1134 Shift+T, 1135 Ctrl+T, 1136 Ctrl+Shift+T           steptime by +-1, +-0.1 animation step
//   1183 keypad +, 1182 keypad -, 1181 keypad *, 1180 keypad /    movetime +-1 hour, +-1 day
//   2085 Ctrl+keypad +, 2025 Ctrl+keypad -, 2026 Ctrl+I             animationfaster, animationslower, timestepnegate
//   2084 A                                                         startanimation, stopanimation
//   1109, 1110                                                     startpictureeditor, startoutlineeditor
//
// User-interface thread only.
#pragma once

#include <string>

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

// The zoom step moves by delta within the zoom table.
void zoomby(int delta);
// The star or deep-sky limit offset moves by delta (1/100 mag) within +-5 mag; an offset a situation left
// unset counts as 0.
void stepstarlimit(int delta);
void stepdeepskylimit(int delta);

// The arrow keys: the view tilts by share of its vertical half extent, or pans by share of its horizontal half
// extent (the other way when the chart is mirrored), times the arrow keys' speed factor (1, 4 or 10).
void tiltbykey(double share);
void panbykey(double share);
// Insert and Delete: the view rolls by the angle (radians; the other way when the chart is mirrored).
void rollbykey(double angle);

// The clock moves by a share of the animation step (1 one step forward, -0.1 a tenth back), or by days.
void steptime(double share);
void movetime(double days);

// The animation step grows, shrinks in magnitude, or reverses (anim_step_text and anim_step follow). The
// reversal turns "5 min" and "+5 min" into "-5 min" and "-5 min" into "5 min"; a step of 0 stays.
void timestepup();
void timestepdown();
void timestepnegate();
// Ctrl+keypad + and -: the step grows or shrinks in magnitude, keeping its sign.
void animationfaster();
void animationslower();

// The animation starts; it stops together with a flight and a slide's interpolation.
void startanimation();
void stopanimation();

// The developer editors: the picture registration or the outline editor takes the keys.
void startpictureeditor();
void startoutlineeditor();
