// The tools' windows in the program: what the shell opens of them (the information window of a chosen object,
// the windows' refresh after every frame).
#pragma once

// Installs them (installcommandservices does it).
void installtoolsservices();
// After every chart frame: the open information windows follow the clock (from the event loop).
void refreshtoolwindowsafterframe();
