// The tools' windows in the program: what they ask of the shell (tools/windows/toolshooks.h: centring, questions,
// texts, colours, the telescope options) and the windows' refresh after every frame.
#pragma once

// Installs them (installcommandservices does it).
void installtoolsservices();
// After every chart frame: the open information windows follow the clock (from the event loop).
void refreshtoolwindowsafterframe();
