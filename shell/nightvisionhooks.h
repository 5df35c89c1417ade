// Night vision over Qt: the hooks of raster/nightvision.h for the program's own windows.
//
//   presentation ramp   the shell's own colour ramp, through which the sky view and the picture windows pass what
//                       they show (identity by day); the mode's search for the darkest accepted ramp always
//                       succeeds here, since nothing outside the program is touched
//   interface colours   the application palette (the elements below mapped to its roles)
//   icons               the windows' icon: the emblem, in red at night
//   cursors             the arrow over the program's windows (the sky view keeps its own red cursors)
//
// Elements of the 32 interface colours read and written (0x00BBGGRR words): 4 menu, 5 window (edit fields and
// lists), 7 menu text, 8 window text, 13 highlight, 14 highlighted text, 15 button face (dialogs and bars),
// 16 button shadow, 17 grey text, 18 button text, 20 button highlight, 21 dark shadow, 22 light, 23 tooltip
// text, 24 tooltip background; the others are left as they are.
#pragma once

#include <QRgb>

#include <functional>

#include "raster/nightvision.h"

// The ramp the program's windows present through.
const Tgammaramp& presentationramp();
// A colour passed through it.
QRgb throughramp(QRgb colour);

// Installs nightvisionhooks; `refresh` redraws the sky view. Removing them (`removenightvisionhooks`) also puts
// the identity ramp back.
void installnightvisionhooks(std::function<void()> refresh);
void removenightvisionhooks();
