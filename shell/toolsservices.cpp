// The tools' windows in the program (see shell/toolsservices.h).
#include "shell/toolsservices.h"

#include "chart/frame/painter.h"
#include "shell/mainframe.h"
#include "shell/skyview.h"
#include "tools/windows/minorbodywindows.h"
#include "tools/windows/objectinfowindow.h"

void installtoolsservices() {
}

void refreshtoolwindowsafterframe() {
  // Never inside the paint: the windows read the chart's clock after the frame.
  if (!openobjectdialogs().empty()) afterframe(refreshobjectdialogs);
}
