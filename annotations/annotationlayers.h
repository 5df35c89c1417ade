// The annotation layers that the chart painter draws (chart/frame/painter.h, Tannotationlayers): the object
// tracks (annotations/tracks.h), the text labels (annotations/textlabels.h) and the slide callouts
// (annotations/callouts.h). The shell installs them at start-up with installannotationlayers.
#pragma once

// Fills painterclients.annotations.
void installannotationlayers();
// Takes them away again when they are the installed ones (the end of a run that drew without them).
void removeannotationlayers();
