// The program's commands in the window: the dispatcher with its table, the chart's own commands and their
// questions, the situation files, the undo ring and the simulation clock's tick source and pacing timer,
// installed into the hooks of the libraries below the window.
#pragma once

#include <string>

// Installs them (once, at start-up, before the main frame is built).
void installcommandservices();
// The start-up's situations (the chart loader's last step, chart/startup/loader.h): the default situation of the
// program folder (without one that can be read, the first view and a note: 1), then the computer's time and the
// situation of the last exit when the preferences ask for them. 0 when the default situation was read.
int loadstartsituation(std::string& note);
// At exit: the run's undo folder is removed.
void removecommandservices();
