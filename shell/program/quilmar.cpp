// Quilmar, the desktop planetarium.
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/orbits.h"
#include "shell/chartservices.h"
#include "shell/commandservices.h"
#include "shell/startup.h"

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
