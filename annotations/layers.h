// The annotation layers the chart painter draws (chart/frame/painter.h, Tannotationlayers): the text labels of
// annotations/textlabels.h. The tracks and callouts stages draw nothing here yet.
#pragma once

class Tannotationlayers;

// The painter's client object (lives for the whole run).
Tannotationlayers& annotationlayers();
// Installs it as the painter's annotation client.
void installannotationlayers();
