// The chart's services for the window: the painter, the chart's start-up loader (with the settings' share of
// the start-up and the splash window's steps) and the zoom, installed into `services` by the program.
#pragma once

// Installs the chart into `services` and the loader's hooks of the settings and the splash window.
void installchartservices();
// What the window does after every chart frame it had drawn: the quick location pad, the whole-sky overview and
// the legend follow the chart (not during a drag), the information windows follow the clock, and the questions a layer raised inside the frame (the too-many-stars question) are asked
// from the event loop afterwards.
void afterchartframe();
