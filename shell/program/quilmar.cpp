// Quilmar, the desktop planetarium.
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/orbits.h"
#include "shell/chartservices.h"
#include "shell/commandservices.h"
#include "shell/startup.h"

// Under the leak checker of the test builds: the system libraries below Qt keep some allocations until exit.
extern "C" const char* __lsan_default_suppressions() {
  // PulseAudio (under the media back end) keeps its context when no sound server answers.
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\nleak:libglib-2.0.so\n"
         "leak:libpulse.so\n";
}

int main(int argc, char** argv) {
  installchartservices();
  installcommandservices();
  // The asteroid and comet databases are read when a search or a window first needs them.
  asteroidtableloader = loadasteroidtable;
  comettableloader = loadcomettable;
  const int status = quilmarmain(argc, argv);
  removecommandservices();
  return status;
}
