// Printing, print preview and vector export of the chart.
//
// The chart is printed by drawing it with the same frame painter (chart/frame/painter.h) into a canvas over the
// printer's QPainter (shell/printcanvas.h) instead of the back buffer. The page is laid out in tenths of a
// millimetre: the painter's window is the page's size in those units and its viewport the page in device
// pixels, so everything the chart draws on paper is measured in 0.1 mm whatever the printer's resolution.
// A strip 30 mm deep for the printed legend (shell/printlegend.h) is taken from the bottom of the page, or
// from its right side, when the page is long enough (130 mm) along that side.
//
// During a page the back buffer has the chart's size in those units (the painter takes the chart's geometry
// from it; nothing is drawn into its pixels while printmode is set) and afterwards the sky view rebuilds it at
// the window's size at its next paint (resize_pending). The camera, the zoom, the colour tables and the night
// mode are left as they were.
//
// The enhanced metafile of the Windows program becomes PDF (QPdfWriter) or SVG (QSvgGenerator) here: the page
// as printed, chart and legend, on the paper chosen in the page set-up, with the chart's background left
// unfilled. Files are written whole or not at all.
//
// Commands (rows of the command table, shell/dispatcher.h): print and printbutton run printchart, printpreview
// previewchart, exportvector exportvector, printersetup printersetup.
#pragma once

#include <string>

class QImage;
class QPainter;
class QPageLayout;
class QPrinter;
class QRect;
class QWidget;

// ---- Page geometry ---------------------------------------------------------------------------------------

// Windows' MulDiv: a * b / c rounded to the nearest integer (halves away from zero), in 64 bits; -1 when c is 0.
int muldiv(int a, int b, int c);

inline constexpr int legenddepth = 300;          // the legend strip, 0.1 mm
inline constexpr int legendminimumlength = 1300;  // the page length along the strip that has room for it

struct Tprintlayout {
  int width = 0, height = 0;            // the page, 0.1 mm
  int chartwidth = 0, chartheight = 0;  // the chart's part of it
  bool legend = false;                  // room for the legend was taken
  bool below = false;                   // the legend lies below the chart (else to its right)
};
// The page of horzres x vertres device pixels at dpix x dpiy pixels per inch: width = MulDiv(horzres, 254,
// dpix), height likewise. Portrait (w <= h): the legend goes below when w >= 1300, else to the right when
// h >= 1300. Landscape: to the right when w >= 1300. Otherwise no legend.
Tprintlayout printlayout(int horzres, int vertres, int dpix, int dpiy);

// ---- Pages -----------------------------------------------------------------------------------------------------

// Draws the page (chart, and the legend when it has room) with the painter, which is active on a device of
// horzres x vertres pixels at dpix x dpiy pixels per inch. grey: the device prints grey; metafile: a vector
// file (the chart's background is not filled). Loads the chart data first when they are not loaded. False
// when the chart cannot be drawn (no chart data, no memory for the page's buffer); nothing is drawn then.
bool drawprintpage(QPainter& painter, int horzres, int vertres, int dpix, int dpiy, bool grey, bool metafile);
// The layout of the last page drawn.
const Tprintlayout& lastprintlayout();

// The PDF or SVG file of the page on that paper, saved through replacefile: 0, or -1 when it cannot be written
// (nothing is left at the path then; an existing file stays as it was; a device, a FIFO or a link to one of
// them is never written).
enum class Tvectorformat { pdf, svg };
int writevectorfile(const std::string& path, Tvectorformat format, const QPageLayout& page);

// ---- Commands -------------------------------------------------------------------------------------------------

// The printer of the program: made on first use, kept for the run (so the printer and paper chosen stay).
QPrinter& programprinter();
// Print with the print dialog (one page, no page range).
void printchart(QWidget* window);
// The print preview: the page as the printer gets it, drawn into a picture at previewresolution dots per inch on
// the printer's paper and shown in a window of its own (modal; the sky view does not paint meanwhile; in night
// vision in red, through the window's ramp). Without a printer the print dialog is shown instead, to choose one.
inline constexpr int previewresolution = 150;
void previewchart(QWidget* window);
// "Imposta stampante": the page set-up of the program's printer (paper, orientation, margins), which printing,
// the preview and the PDF or SVG export then use. 1 when the user confirmed, 2 otherwise.
int printersetup(QWidget* window);
// The page on the printer's paper as a picture at dpi dots per inch (white paper); a null picture when it
// cannot be drawn.
QImage previewpage(const QPrinter& printer, int dpi);
// Where the preview window of clientwidth x clientheight pixels shows a page of pagewidth x pageheight device
// pixels: the client less 5 pixels on each side, one side shortened to the page's proportions (integer
// division), centred. Empty when nothing fits.
QRect previewpagerect(int clientwidth, int clientheight, int pagewidth, int pageheight);
// The page set-up, then the file: a PDF or SVG file of the page.
void exportvector(QWidget* window);
