// The script player: runs the lines of the script (annotations/script.h) on the user-interface thread.
//
// playscript runs the lines of the current slide from the next-action index until one that takes time or
// waits (MOVIE, PAUSE, INTERPOLATE, WAITKEY) and returns. A timed action sets the chart's animation and the
// chart clock's slide record (chart/view/clock.h: running, and moveview for an interpolation) with a start and
// an end tick; the frame whose clock reaches the end tick calls scripttimedactionended, which clears the flags
// and plays on. A key in the sky view, the control bar's play button or the shell's play command end a wait.
// Every call of playscript first rebuilds the current slide exactly (replayslide): the slide file is loaded
// again and the lines run so far are replayed without timing, so the state after them is the same whatever
// the animation did in real time.
//
// The script clock (scriptclockms) is the sum of the nominal durations of the lines before the next action;
// sounds and clips are started with it and follow it.
//
// Everything outside the chart's own state goes through the script host (annotations/scripthost.h): the
// clock's ticks, situation files, sounds and clips, the toolbar, full screen and the redraw.
#pragma once

// Performs one line (by index into scriptactions). Returns 0.
int executescriptaction(int index);
// Applies the end effect of one line without timing. Returns 0.
int replayscriptaction(int index);
// Rebuilds the state of the current slide at the next-action index (unless the editor suppresses replaying):
// clears the callouts and replays the lines from the current slide line up to the next action.
void replayslide();
// Runs the script from the next-action index; -1 when there was nothing left to run at the call, else 0. A
// call made while another runs (a nested event loop) returns 0 at once and does nothing.
int playscript();
// Starts the script at slide 1 (not yet playing): -1 for an empty script. With `show` the slide is rebuilt at
// once; a caller that plays right away passes false (playscript rebuilds it, and the slide file is read once).
int startscript(bool show = true);
// Stops the script: no wait, not running, no timed action, out of full screen, no callouts, no clips or
// sounds. Returns 0.
int stopscript();
// Slide navigation; each returns 0, or -1 when it did not move.
int nextslide();
int previousslide();
int gotoslide(int n);
int restartslide();
// Hands the script clock to the playing clips.
void syncavitime();

// Whether a timed action (MOVIE, PAUSE, INTERPOLATE) runs, and whether it is an interpolation; the
// milliseconds until its end tick (0 when none runs).
bool scripttimedaction();
bool scriptinterpolating();
double scripttimedactionremainingms();

// The chart frame whose clock reached the end tick of the timed action: the animation, the timed-action and
// interpolating flags are clear (the clock cleared its own), and the script plays on. The painter's clock
// calls it (its playscript hook, filled by the shell).
void scripttimedactionended();

// Ends a timed action at once: no animation, no timed action, no interpolation.
void endtimedaction();
