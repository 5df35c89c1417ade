// Night vision: the whole display of the program in red, to keep the observer's eyes dark-adapted.
//
// Switching on saves and replaces, inside the program's own windows only (never the desktop's): the colour
// ramp through which the windows present their pictures (red boosted, green and blue pushed as dark as the
// presentation accepts), the palette of the sky view, the program's 32 interface colours, its 14 cursors and the
// main window's icons; it sets `nightvision`, which the windows that paint themselves consult. Switching off
// restores all of it. The window layer does the work through `nightvisionhooks`; without hooks the state
// alone changes (the ramp is then taken as accepted whatever it is).
//
// Ramp: 3 x 256 16-bit entries (red, green, blue), entry i of the identity ramp = 256 i.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

using Tgammaramp = std::array<std::uint16_t, 768>;

// The interface colours of night vision, for elements 0..31 (0x00BBGGRR words, red in the low byte).
extern const std::array<std::uint32_t, 32> nightcolours;

// The 14 cursors: the cursor id of the window layer, the night and the standard resource, the name of the user's
// cursor setting.
struct Tnightcursor {
  int cursor;
  int nightresource;
  int standardresource;
  const char* setting;
};
extern const std::array<Tnightcursor, 14> nightcursors;

struct Tnightvisionhooks {
  // The presentation ramp: read it (false when there is none) and set it (false when refused).
  std::function<bool(Tgammaramp& ramp)> getramp;
  std::function<bool(const Tgammaramp& ramp)> setramp;
  // The sky view's palette: the night palette (raster/palette.h nightpalette) or the main one.
  std::function<void(bool night)> setpalette;
  // The 32 interface colours.
  std::function<void(std::array<std::uint32_t, 32>& colours)> getcolours;
  std::function<void(const std::array<std::uint32_t, 32>& colours)> setcolours;
  // The main window's icons (resources 32002/32003 at night, 32000/32001 by day).
  std::function<void(int big, int small)> seticons;
  // Installs a cursor resource of the program, or a cursor file, for one of the 14 cursors; false when nothing
  // could be loaded.
  std::function<bool(int cursor, int resource)> setcursorresource;
  std::function<bool(int cursor, const std::string& file)> setcursorfile;
  // The user's cursor setting of that name (empty when none).
  std::function<std::string(const char* setting)> usercursor;
  // The sky view's cursor refresh and redraw.
  std::function<void()> refresh;
};
extern Tnightvisionhooks nightvisionhooks;

struct Tnightvisionstate {
  int nightvision = 0;                           // 1 while the mode is on
  Tgammaramp savedgammaramp = identityramp();    // the ramp saved when switching on
  std::array<std::uint32_t, 32> savedcolours{};  // the interface colours saved when switching on
  Tgammaramp lastramp = identityramp();          // the last ramp set (the state of a window layer without hooks)
  static Tgammaramp identityramp();
  void reset() { *this = Tnightvisionstate{}; }
};
extern Tnightvisionstate nightvisionstate;

// Switches the mode (nothing when `on` is the current state): see the top of this file.
void setnightvision(bool on);
// Saves the current ramp and installs the night ramp: red (i / 255)^0.7 x 65280; green and blue darkened by the
// largest exponent up to 4 (in steps of 1 %) and then the lowest cap down to 16051 (in steps of 356) that the
// presentation accepts. Returns whether the last ramp set was accepted; false and nothing changed without a ramp.
bool buildnightramp();
// Puts the saved ramp back; false when there is no ramp.
bool restoregammaramp();
// The night cursors; the user's cursors (a setting naming a file that yields no cursor falls back to the
// program's standard resource).
void setnightcursors();
void restoreusercursors();
