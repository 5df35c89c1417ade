// What the window libraries ask of the chart window above them. The chart's view widget, its repaint, the undo
// ring and the centring on an object (which moves the lock on an object and takes an undo snapshot) belong to the
// shell, the top layer, while the dialogs that change the chart lie below it: this is the one seam through which
// they reach it. The shell installs its implementation at start-up (setchartwindow); until then, and in tests
// that install none, every member does nothing (a centring reports failure).
#pragma once

#include <cstdint>

struct Tfound;

class Tchartwindow {
 public:
  // The chart is to be painted again at the next turn of the event loop (the caller sets view_dirty when the
  // view itself changed).
  virtual void invalidate() = 0;
  // An undo snapshot, before a change the user can take back.
  virtual void undosnapshot() = 0;
  // The keyboard goes back to the chart.
  virtual void focus() = 0;
  // Turns the chart to a J2000 right ascension and declination (after an undo snapshot), to one of date
  // (radians), to a star record (`end` the end of its copy, which carries its sector pair), to a found object
  // (the lock on an object moves to it; false when it cannot be reached, nothing changed). The caller repaints.
  virtual void centrej2000(double ra, double dec) = 0;
  virtual void centredate(double ra, double dec) = 0;
  virtual void centrestar(const std::uint8_t* record, const std::uint8_t* end) = 0;
  virtual bool centrefound(const Tfound& found) = 0;
  // The whole-sky overview was closed by its own close box (the menu item it belongs to is unchecked).
  virtual void overviewclosed() = 0;

 protected:
  ~Tchartwindow() = default;
};

// The installed chart window (not owned; null puts the one that does nothing back).
void setchartwindow(Tchartwindow* window);
Tchartwindow& chartwindow();
bool chartwindowinstalled();
