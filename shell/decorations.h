// The main frame's decorations: the toolbar and the three status bars (widgets), and what the window gives
// them: the status texts and the toolbar's state (the sky view refreshes them after every paint and mouse move).
#pragma once

struct Tstatusinputs;
class TDecoratedFrame2;

// Installs the decorations' sources (called once at start-up, before the main frame is built).
void installdecorations();
// Puts the toolbar and the status bars into the new main frame.
void decorateframe(TDecoratedFrame2* frame);

// The status bars' inputs as the window has them now: the computation's clock, bodies and observer, the
// object and the pointer position of the sky view, the site and the display settings.
void windowstatusinputs(Tstatusinputs& inputs);
// The status bars recomputed from windowstatusinputs; the toolbar's repaint asked for when the state it shows
// changed. The bars and the toolbar paint at the window's next paint: this runs inside the sky view's paint.
void refreshstatusbars();
// The toolbar's state (animation running, script playing) taken now and its repaint asked for: the commands
// that start or stop either call it, so the buttons' faces change with the command's own paint.
void refreshtoolbarfaces();
