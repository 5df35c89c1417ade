// The companion media layer: video windows over the sky view and sounds for the slide-show scripts.
//
// The program runs without it: when no media back end is built in, a null layer keeps the forms' names and
// places (so placing a video form in a script still works) and plays nothing. A back end that cannot start
// falls back to the null layer; nothing here ends the program.
//
// Positions and sizes are in the script's reference coordinates; the layer scales them to the view.
#pragma once

#include <memory>
#include <string>

class QWidget;

class Tmedialayer {
 public:
  virtual ~Tmedialayer() = default;
  // Shows the video file over the sky view at (x, y); starttime: milliseconds into the script. Returns the
  // form's id (positive), or 0 when nothing could be shown.
  virtual int showaviform(QWidget* frame, QWidget* view, const std::string& path, int x, int y, int viewwidth,
                          int referencewidth, int starttimems) = 0;
  virtual void deleteaviforms() = 0;
  // The sky view's drawing area in its parent's client coordinates.
  virtual void setclipping(int left, int top, int right, int bottom) = 0;
  virtual void moveaviform(int id, int x, int y) = 0;
  virtual void scaleaviforms(int viewwidth, int referencewidth) = 0;
  // The form's file name, and its place; empty and 0 for an unknown id.
  virtual std::string aviformname(int id) = 0;
  virtual int aviformx(int id) = 0;
  virtual int aviformy(int id) = 0;
  virtual bool aviformplaying(int id) = 0;
  virtual void playmp3(const std::string& path, int starttimems) = 0;
  virtual void stopallsounds() = 0;
  virtual void setavitime(int timems) = 0;
};

// The form of `id` in a layer's map of forms by id, or null.
template <class Tforms>
auto* findform(Tforms& forms, int id) {
  const auto it = forms.find(id);
  return it == forms.end() ? nullptr : &it->second;
}

// The layer without a back end.
std::unique_ptr<Tmedialayer> makenullmedialayer();

// The layer in use (the null one until another is installed).
Tmedialayer& medialayer();
void setmedialayer(std::unique_ptr<Tmedialayer> layer);

// Set while a film of the chart is being rendered: no video form is shown and no sound played then.
extern bool avirecording;

// The shell's wrappers: a form over the sky view (0 while a film is rendered), and closing every form and
// sound (on every stop, restart or change of slide and on a right button press in the sky view).
int showaviform(QWidget* frame, QWidget* view, const std::string& path, int x, int y, int viewwidth,
                int referencewidth, int starttimems);
void closeaviforms();

// The back end through Qt Multimedia: video forms are frameless child windows over the sky view that follow the
// script clock, sounds play through the default audio output. It lives in a module of its own, mediamodulename
// in `folder` (default: the executable's folder, where the build and the installation put it), loaded at the
// first clip or sound: a start that plays nothing loads no multimedia library. A module that cannot be loaded
// is told once (a notice); when the module loads but Qt Multimedia cannot start on this machine (no plug-in),
// the layer behaves as the null one. Null when this build has no Qt Multimedia.
inline constexpr const char* mediamodulename = "quilmarmedia.so";
std::unique_ptr<Tmedialayer> makeqtmedialayer(const std::string& folder = std::string());
// Installs that back end at start-up (the null layer stays in a build without it).
void installmediabackend();

// Placing a video form in the script editor: the id of the form being placed (-1 none).
struct Taviplacement {
  int formid = -1;
  void reset() { *this = Taviplacement{}; }
};
extern Taviplacement aviplacement;
// The sky view's key commands while a form is placed: 1303 (Enter) is the script editor's OK (the form stays
// where it is), 1304 (Esc) its Cancel (the form goes), and both are consumed (0); any other command, or any
// command when no form is placed, comes back unchanged.
int diaplacementkey(int command);
