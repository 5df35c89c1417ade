// The field-of-view frames on the chart: the list of frames, their orientation, their outlines and the layer
// that draws them (the painter's "fields" stage). The frame value and its stream form are in sky/fovframes.h;
// situation files store `fieldsofview.frames` through appendfieldlist / readfieldlist.
//
// Orientation. A frame's direction is given in the frame of its mode: 0 the J2000 scene frame (the frame keeps
// to the sky), 1 the observer's horizon frame (to the horizon), 2 the camera's view frame (to the screen).
// Its basis (e1, e2, e3) in the scene frame (fieldorientation): with Y = (0, 1, 0) of the mode's frame (the
// celestial pole, the zenith, the top of the screen), e1 = d x Y normalised ((1, 0, 0) when d is along Y),
// e2 = e1 x d normalised, e3 = d; then each is turned from the mode's frame into the scene frame. A member
// of a composite frame is oriented in its parent's basis: each of its vectors b becomes b.x p1 + b.y p2 +
// b.z p3.
//
// Outlines (not of unit length; sizes are tangent-plane offsets at unit distance):
//   circle     361 points, e3 + size1 e2 turned about e3 by 1 degree per step, closed;
//   rectangle  A = size1 (sin t e1 + cos t e2), B = size2 (cos t e1 - sin t e2), C = e3 (t the angle), four
//              sides of 61 points each (i = 0..60, u = (i - 30) / 30): C + A + u B, C + B - u A, C - A - u B,
//              C - B + u A, each drawn on its own;
//   composite  nothing of its own; its members in its basis.
// Every point P is drawn at P + |P| aberrationvector (the apparent direction), in the camera's view frame;
// a point behind the viewer is skipped and keeps the previous screen point, and a segment is drawn when
// either of its end points is inside the screen (clip code 31).
//
// Not here yet: placing a frame with the mouse and the fading outline of the frame being placed.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/vecmath.h"
#include "sky/fovframes.h"

struct Tfieldsofview {
  std::vector<Tfield> frames;  // in creation order, which is the drawing order
  void reset() { *this = Tfieldsofview{}; }
};
extern Tfieldsofview fieldsofview;

// Appends a frame (its direction normalised, the label copied; a null label is none).
void addfield(int shape, int mode, double size1, double size2, double angle, const char* label, T3fvector direction);
// Removes the frame at `index` (later ones move up); an index outside the list does nothing.
void deletefield(int index);
void clearfields();

// The basis (e1, e2, e3) in the scene frame of a frame with direction d (components in the mode's frame).
// A mode other than 1 and 2 is treated as 0.
void fieldorientation(const T3dvector& d, int mode, T3dvector basis[3]);

// The outline of a frame in the scene frame, as loops of points drawn one by one (a circle one loop, a
// rectangle four sides, a composite the loops of its members in order). `parent` is the basis of a composite
// frame the frame belongs to, or null.
void fieldoutline(const Tfield& f, const T3dvector* parent, std::vector<std::vector<T3dvector>>& loops);

// Draws one frame (into the frame buffer, or in print mode through the print canvas) in the colour of
// "Campo oculare/fotocamera/CCD".
void drawfield(const Tfield& f, const T3dvector* parent);
// The layer: every frame of the list in order.
void drawfields();

// "Crea campo composito": merges every frame of the list into one composite frame fixed to the screen, placed
// at the centre of the view (direction (0, 0, 1) of the view frame). Each frame is re-expressed in the
// composite's basis (its centre as components along that basis, its mode 0, a rectangle's angle turned by the
// change of its basis, the members of a composite likewise in their parent's new basis), so that every
// outline stays where it was on the sky. With no frames the composite is empty and draws nothing.
void makecompositefield();
