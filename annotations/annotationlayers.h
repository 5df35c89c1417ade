// The annotation layers as the chart frame reaches them (painterclients.annotations, chart/frame/painter.h):
// object tracks, text labels and callouts. The shell installs them at start-up.
#pragma once

// Installs the layers into the chart frame (idempotent); removeannotationlayers takes them out again.
void installannotationlayers();
void removeannotationlayers();
