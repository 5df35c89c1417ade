// The annotation layers that the chart painter draws (chart/frame/painter.h, Tannotationlayers): the object
// tracks (annotations/tracks.h); text labels and callouts draw nothing here yet. The shell installs them at
// start-up with installannotationlayers.
#pragma once

// Fills painterclients.annotations.
void installannotationlayers();
