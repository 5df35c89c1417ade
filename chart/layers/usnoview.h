// The USNO-A row of the stars layer: the field of faint stars (sky/usno.h) made to cover the current view.
#pragma once

#include <cstdint>
#include <span>

// The USNO-A stars for the view of the frame buffer: the directions of its four corners in the J2000 frame
// (j2000matrix) go to loadusnofield, which reloads the field only when the view has left it. Inside the
// window's frame (platform::frameinprogress) the field is not read: a view outside it is left in
// usnofield.wanted (loadwanted set) for the window to load after the frame, with progress and cancel. The
// 18-byte star heads held; the level is not used (the layer filters by magnitude). The folder and the catalogue
// version are the window's (usnofield.folder, selectusnodiscs), set before the frame.
std::span<const std::uint8_t> usnofieldforview(int level);
