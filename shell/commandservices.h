// The program's commands in the window: the dispatcher with its table, the chart's own commands and their
// questions, the situation files, the undo ring and the simulation clock's tick source and pacing timer,
// installed into the hooks of the libraries below the window.
#pragma once

// Installs them (once, at start-up, before the main frame is built).
void installcommandservices();
// At exit: the run's undo folder is removed.
void removecommandservices();
