// The program window as the eclipse windows' host (eclipses/windows/eclipsehost.h): their nested dialogs run
// modally, a press on a map takes an undo snapshot of the chart, their pictures are drawn through the chart's
// canvas over Qt (shell/printcanvas.h) and printed on the program's printer (shell/printing.h).
#pragma once

#include <QSize>

#include <functional>

class ChartCanvas;
class QPainter;
class Teclipsehost;

// The host the dispatcher hands to the eclipse searches.
Teclipsehost& programeclipsehost();

// Draws a picture of `picture` pixels (drawn from (0, 0) by `draw` through the chart's canvas) fitted to a page
// of `page` device pixels with its proportions kept, from the page's top-left corner; nothing when either is
// empty.
void drawpicturepage(QPainter& painter, QSize page, QSize picture, const std::function<void(ChartCanvas&)>& draw);
