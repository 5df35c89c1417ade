// The chart in the window: the frame the sky view paints, the chart's start-up loader (with the settings' share
// of the start-up and the splash window's steps) and the chart's clients in the window.
#pragma once

class Tloaderclient;

// Installs the chart's clients of the window: the telescope marker, the annotation layers, the splash's pump.
void installchartservices();
// One chart frame into the back buffer (the sky view's paint): the preferences the layers read, the painter
// (which clears view_dirty), then afterchartframe.
void paintchartframe();
// Loads the chart data (steps reported through the splash window). Sky data on a disc that is not there are
// asked for until the user gives up. 0, or the exit code of a fatal failure (its message already shown).
int loadchartdata();
// The window's side of the chart's start-up (chart/startup/loader.h): the steps and notes go to the splash window
// and its start-up log, the configuration step reads the configuration file, the time zone and the sites, the
// situation step loads the start's situations (shell/commandservices.h).
Tloaderclient& startupclient();
// What the window does after every chart frame it had drawn: the popups of placements that ended close; the
// quick location pad, the whole-sky overview and the legend follow the chart (not during a drag); the
// information windows follow the clock; and the questions a layer raised inside the frame (the too-many-stars
// question) are asked from the event loop afterwards.
void afterchartframe();
// The picture editor's R (chart/editors/backgroundeditor.h): the TGA file to insert, chosen by the user (no choice
// when the set is full), goes to the editor.
void insertbackgroundpicture();
