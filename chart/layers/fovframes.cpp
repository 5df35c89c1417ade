// The field-of-view frames on the chart (see chart/layers/fovframes.h).
//
// Sections: the list; orientation and outlines; drawing; the composite frame.
#include "chart/layers/fovframes.h"

#include <cmath>

#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/commandids.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "raster/additive.h"
#include "raster/labels.h"

Tfieldsofview fieldsofview;

// ---- The list ----------------------------------------------------------------------------------------------------

void addfield(int shape, int mode, double size1, double size2, double angle, const char* label, T3fvector direction) {
  fieldsofview.frames.emplace_back(shape, mode, size1, size2, angle, label, direction);
  fieldsofview.placing = static_cast<int>(fieldsofview.frames.size()) - 1;
  fieldsofview.compositeplacing = false;
  fieldsofview.beforecomposite.clear();
  fieldsofview.beforemove.clear();
}

void deletefield(int index) {
  std::vector<Tfield>& frames = fieldsofview.frames;
  if (index < 0 || static_cast<std::size_t>(index) >= frames.size()) return;
  frames.erase(frames.begin() + index);
  for (int* kept : {&fieldsofview.placing, &fieldsofview.highlighted}) {
    if (*kept == index)
      *kept = -1;
    else if (*kept > index)
      --*kept;
  }
}

void clearfields() {
  fieldsofview.frames.clear();
  fieldsofview.placing = -1;
  fieldsofview.highlighted = -1;
  fieldsofview.beforemove.clear();
}

void replacefields(std::vector<Tfield> frames) {
  clearfields();
  fieldsofview.frames = std::move(frames);
  fieldsofview.compositeplacing = false;
  fieldsofview.beforecomposite.clear();
}

Tfield* placedfield() {
  const int i = fieldsofview.placing;
  if (i < 0 || static_cast<std::size_t>(i) >= fieldsofview.frames.size()) return nullptr;
  return &fieldsofview.frames[static_cast<std::size_t>(i)];
}

// ---- Placing ---------------------------------------------------------------------------------------------------

void endfieldplacement(bool keep) {
  if (fieldsofview.placing < 0) return;
  if (keep) {
    fieldsofview.placing = -1;
  } else if (!fieldsofview.beforemove.empty()) {
    fieldsofview.frames[static_cast<std::size_t>(fieldsofview.placing)] = std::move(fieldsofview.beforemove.front());
    fieldsofview.placing = -1;
  } else if (fieldsofview.compositeplacing) {
    fieldsofview.frames = std::move(fieldsofview.beforecomposite);
    fieldsofview.placing = -1;
    fieldsofview.highlighted = -1;
  } else {
    deletefield(fieldsofview.placing);
    fieldsofview.placing = -1;
  }
  fieldsofview.compositeplacing = false;
  fieldsofview.beforecomposite.clear();
  fieldsofview.beforemove.clear();
  view_dirty = 1;
}

bool takeupfieldat(int index) {
  endfieldplacement(true);
  if (index < 0 || static_cast<std::size_t>(index) >= fieldsofview.frames.size()) return false;
  fieldsofview.placing = index;
  fieldsofview.beforemove.assign(1, fieldsofview.frames[static_cast<std::size_t>(index)]);
  view_dirty = 1;
  return true;
}

int fieldplacekey(int command) {
  Tfield* f = placedfield();
  if (!f) return command;
  constexpr double tendegrees = 0.17453292519943295, onedegree = 0.017453292519943295;
  switch (tocommand(command)) {
    case Tcommand::keypageup: f->angle += tendegrees; break;
    case Tcommand::keypagedown: f->angle -= tendegrees; break;
    case Tcommand::keyctrlpageup: f->angle += onedegree; break;
    case Tcommand::keyctrlpagedown: f->angle -= onedegree; break;
    case Tcommand::keyenter:
    case Tcommand::keyescape:
      endfieldplacement(tocommand(command) == Tcommand::keyenter);
      return 0;
    default: return command;
  }
  view_dirty = 1;
  return 0;
}

void followpointer(Tfield& f) {
  T3fvector d;
  screentodirection(d, mouseposition.x, mouseposition.y, j2000matrix);
  if (f.mode == fieldmode_horizon)
    d = horizonmatrix * d;  // scene coordinates into the horizon frame's
  else if (f.mode == fieldmode_view)
    d = d * skycamera.view;  // its components along the view's rows
  if (norm2(T3dvector(d)) > 0) f.direction = d;
}

Tcolourentry fadedcolour(const Tcolourentry& frame, const Tcolourentry& background, int index) {
  int c = index % 20;
  if (c > 10) c = 20 - c;
  const auto mix = [c](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((c * a + (10 - c) * b) / 10); };
  Tcolourentry out = frame;
  out.blue = mix(frame.blue, background.blue);
  out.green = mix(frame.green, background.green);
  out.red = mix(frame.red, background.red);
  return out;
}

// ---- Orientation and outlines ----------------------------------------------------------------------------------

void fieldorientation(const T3dvector& d, int mode, T3dvector basis[3]) {
  const T3dvector up(0, 1, 0);
  T3dvector e1 = d % up;
  if (norm2(e1) > 0)
    normalize(e1);
  else
    e1 = T3dvector(1, 0, 0);
  T3dvector e2 = e1 % d;
  normalize(e2);
  basis[0] = e1, basis[1] = e2, basis[2] = d;
  for (int i = 0; i < 3; ++i) {
    if (mode == fieldmode_horizon)
      basis[i] = basis[i] * horizonmatrix;  // horizon-frame components into the scene frame
    else if (mode == fieldmode_view)
      basis[i] = skycamera.view * basis[i];  // b.x right + b.y up + b.z forward (the view matrix's rows)
  }
}

namespace {

// The frame's basis in the scene frame, in its parent's basis when it has one.
void basisof(const Tfield& f, const T3dvector* parent, T3dvector basis[3]) {
  fieldorientation(T3dvector(f.direction), f.mode, basis);
  if (!parent) return;
  for (int i = 0; i < 3; ++i) {
    const T3dvector b = basis[i];
    basis[i] = b.x * parent[0] + b.y * parent[1] + b.z * parent[2];
  }
}

constexpr double degree = 0.017453292519943295;  // radians

}  // namespace

void fieldoutline(const Tfield& f, const T3dvector* parent, std::vector<std::vector<T3dvector>>& loops) {
  T3dvector e[3];
  basisof(f, parent, e);
  if (f.shape == fieldshape_circle) {
    T3x3matrix turn;
    turn.SetRotation(e[2], degree);
    std::vector<T3dvector> loop(361);
    T3dvector p = e[2] + f.size1 * e[1];
    for (T3dvector& point : loop) {
      point = p;
      p = p * turn;
    }
    loops.push_back(std::move(loop));
  } else if (f.shape == fieldshape_rectangle) {
    const double s = std::sin(f.angle), c = std::cos(f.angle);
    const T3dvector a = f.size1 * (s * e[0] + c * e[1]);
    const T3dvector b = f.size2 * (c * e[0] - s * e[1]);
    const T3dvector centre = e[2];
    // Each side from t = -1 to 1 in 60 steps: a corner, along the side, the next corner.
    const T3dvector starts[4] = {centre + a, centre + b, centre - a, centre - b};
    const T3dvector along[4] = {b, -a, -b, a};
    for (int side = 0; side < 4; ++side) {
      std::vector<T3dvector> loop(61);
      for (int i = 0; i <= 60; ++i) loop[static_cast<std::size_t>(i)] = starts[side] + ((i - 30) / 30.0) * along[side];
      loops.push_back(std::move(loop));
    }
  } else if (f.shape == fieldshape_composite) {
    for (const Tfield& member : f.children) fieldoutline(member, e, loops);
  }
}

// ---- Drawing -------------------------------------------------------------------------------------------------------

void drawfield(const Tfield& f, const T3dvector* parent, bool fading) {
  std::vector<std::vector<T3dvector>> loops;
  fieldoutline(f, parent, loops);
  // A group draws nothing of its own, and its members are drawn plain even while the group is placed.
  if (f.shape == fieldshape_composite) fading = false;
  const Tcolourentry plain = chartcolours[colour_fieldofview];
  Tcolourentry colour = plain;
  ChartCanvas* canvas = printmode ? painterstate.printcanvas : nullptr;
  if (printmode && !canvas) return;
  if (canvas) canvas->setpen(Tcanvaspen{colour.rgb(), 2});
  const unsigned width = static_cast<unsigned>(linethickness > 0 ? linethickness : 1);
  const T3x3matrix& view = skycamera.view;
  bool anyinfront = false;  // an earlier point of this frame was in front of the viewer
  double px = 0, py = 0;    // the current screen point
  for (const std::vector<T3dvector>& loop : loops) {
    int previouscode = 0;
    for (std::size_t k = 0; k < loop.size(); ++k) {
      const T3dvector& p = loop[k];
      const T3dvector apparent = p + length(p) * aberrationvector;
      const T3dvector v = apparent * view;
      int code = 0;
      clipcode(v, code);
      const int pointcode = code;
      const int pair = previouscode | pointcode;
      previouscode = pointcode;
      if (!infront(code) || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) continue;
      const Tpixeld s = projectd(v);
      const double x0 = px, y0 = py;
      px = s.x, py = s.y;
      const bool draw = k > 0 && anyinfront && pair == clipinside;
      anyinfront = true;
      if (!draw) continue;
      if (fading) {
        colour = fadedcolour(plain, chartcolours[colour_background], static_cast<int>(k));
        if (canvas) canvas->setpen(Tcanvaspen{colour.rgb(), 2});
      }
      if (canvas)
        canvas->line(std::trunc(static_cast<float>(x0)), std::trunc(static_cast<float>(y0)),
                     std::trunc(static_cast<float>(px)), std::trunc(static_cast<float>(py)));
      else
        drawlinefrgb(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(px), static_cast<float>(py),
                     colour.red, colour.green, colour.blue, 0, linetype, width);
    }
  }
}

void drawfields() {
  if (Tfield* f = placedfield()) followpointer(*f);
  for (std::size_t i = 0; i < fieldsofview.frames.size(); ++i) {
    const int index = static_cast<int>(i);
    drawfield(fieldsofview.frames[i], nullptr, index == fieldsofview.placing || index == fieldsofview.highlighted);
  }
}

// ---- The composite frame -------------------------------------------------------------------------------------------

namespace {

// Gives the frame, seen in the basis `from` of its old parent (null: none), the direction and angle that draw
// it at the same place in the basis `to` of its new parent; its members follow its own change of basis.
void rebase(Tfield& f, const T3dvector* from, const T3dvector* to) {
  T3dvector before[3];
  basisof(f, from, before);
  const T3dvector centre = before[2];
  f.direction = T3fvector(static_cast<float>(centre * to[0]), static_cast<float>(centre * to[1]),
                          static_cast<float>(centre * to[2]));
  f.mode = fieldmode_sky;
  T3dvector after[3];
  basisof(f, to, after);
  // A rectangle's half-size axis A = sin(angle) e1 + cos(angle) e2 keeps its direction. (A member's basis is
  // mirrored against that of a frame of its own, its parent's basis being left-handed; the mirrored B axis
  // gives the same sides.)
  if (f.shape == fieldshape_rectangle) {
    const T3dvector a = std::sin(f.angle) * before[0] + std::cos(f.angle) * before[1];
    f.angle = std::atan2(a * after[0], a * after[1]);
  }
  for (Tfield& member : f.children) rebase(member, before, after);
}

}  // namespace

void makecompositefield() {
  // A composite made while another is still being placed starts from the frames the first one was made of.
  if (!fieldsofview.compositeplacing) fieldsofview.beforecomposite = fieldsofview.frames;
  Tfield group(fieldshape_composite, fieldmode_view, 0, 0, 0, nullptr, T3fvector(0, 0, 1));
  T3dvector basis[3];
  basisof(group, nullptr, basis);
  for (Tfield& f : fieldsofview.frames) {
    rebase(f, nullptr, basis);
    group.children.push_back(std::move(f));
  }
  std::vector<Tfield> before = std::move(fieldsofview.beforecomposite);
  clearfields();
  fieldsofview.frames.push_back(std::move(group));
  fieldsofview.placing = 0;
  fieldsofview.compositeplacing = true;
  fieldsofview.beforemove.clear();
  fieldsofview.beforecomposite = std::move(before);
}
