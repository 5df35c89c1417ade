// The chart's services for the window: the painter, the chart's start-up loader (with the settings' share of
// the start-up and the splash window's steps) and the zoom, installed into `services` by the program.
#pragma once

class Tloaderclient;

// Installs the chart into `services` (its start-up tells the splash window and asks the settings and the
// situations through the window's loader client).
void installchartservices();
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
