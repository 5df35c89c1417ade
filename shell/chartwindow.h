// The shell's side of the chart window seam (widgets/chartwindow.h).
#pragma once

// Installs the sky view as the chart window of the window libraries.
void installchartwindow();
