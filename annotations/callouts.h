// The callouts a slide-show script lays over the chart: boxes with a text in a chosen font and colours, or a
// JPEG picture, optionally joined by a reference line to an anchor point. The CALLOUT and SHOWJPG lines create
// them, DELCALLOUT removes one, a new slide and the DELETECALLOUTS options clear them. They are not part of
// situation files.
//
// This is the list as the script model and the player keep it; measuring and drawing a callout (its font,
// picture and extent) belong to the chart's callout drawing, which reads the list.
//
// Chart units: a point (u, v) lies at pixel (centre x + u * pixels per unit in x, centre y + v * pixels per unit
// in y) of the chart view, so callouts move with the zoom and the window size but not with the view direction.
// Colours are 0x00RRGGBB with flag bits: background bit 31 = fill drawn; border bit 31 = outline drawn (text
// kind), bit 30 = reference line drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "annotations/script.h"

struct Tcallout {
  int kind = 0;                 // 0 text, 1 picture
  double boxx = 0, boxy = 0;    // top-left corner of the box, chart units
  double width = 0, height = 0;  // box size in pixels (set by the drawing's measurement)
  double anchorx = 0, anchory = 0;  // anchor of the reference line, chart units
  std::uint32_t textcolour = 0;
  std::uint32_t backgroundcolour = 0;
  std::uint32_t bordercolour = 0;
  std::string text;             // the text with real line breaks (Windows-1252), or the picture's full path (UTF-8)
  Tlogfont font;                // text kind: the font record as the line carries it
};

// The callouts on screen, drawn in index order.
extern std::vector<Tcallout> callouts;

// Appends a callout; returns its index.
int addcallout(const std::string& text, const Tlogfont* font, double boxx, double boxy, double anchorx, double anchory,
               std::uint32_t textcolour, std::uint32_t backgroundcolour, std::uint32_t bordercolour, int kind);
// Removes the first callout whose text equals `text` exactly; 1 when one was removed, else 0.
int deletecallout(const std::string& text);
// Empties the list.
void clearcallouts();
