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
// The status bars recomputed from windowstatusinputs; the toolbar repainted when the state it shows changed.
void refreshstatusbars();
// The toolbar's state (animation running, script playing) taken now and the toolbar repainted at once: the
// commands that start or stop either call it, so the buttons' faces change with the command, not a frame later.
void refreshtoolbarfaces();
