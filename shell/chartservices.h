// The chart in the window: the frame the sky view paints, the chart's start-up loader (with the settings' share
// of the start-up and the splash window's steps) and the loader's and the layers' hooks of the window.
#pragma once

// Installs the loader's hooks of the settings and the splash window and the layers' hooks of the window.
void installchartservices();
// One chart frame into the back buffer (the sky view's paint): the preferences the layers read, the painter
// (which clears view_dirty), then afterchartframe.
void paintchartframe();
// Loads the chart data (steps reported through the splash window). Sky data on a disc that is not there are
// asked for until the user gives up. 0, or the exit code of a fatal failure (its message already shown).
int loadchartdata();
// What the window does after every chart frame it had drawn: the quick location pad, the whole-sky overview and
// the legend follow the chart (not during a drag), the information windows follow the clock, and the questions
// a layer raised inside the frame (the too-many-stars question) are asked from the event loop afterwards.
void afterchartframe();
