// The lock and track placement popups: a small window with an instruction and "Annulla" that stays open
// while the user clicks an object in the sky view, and never takes the keyboard or the activation from it.
// pickmode (shell/skyview.h) routes the next object choice: 1 locks the view on it, 2 starts its track.
//
// The popups are owned by Qt and deleted when they close; the program keeps guarded pointers, so a popup
// closed by its own button or close box (which also ends the pick) never leaves a pointer behind.
#pragma once

class QWidget;

// Opens the lock (mode 1) or track (mode 2) popup over `owner` and sets pickmode. Nothing when a pick is
// already pending.
void openpickpopup(int mode, QWidget* owner);
// Closes the open popup, if any, and sets pickmode to 0.
void closepickpopup();
// The open popup (null when none): for tests.
QWidget* pickpopup();
