// The chart in the window: the frame the sky view paints, the chart's start-up loader (with the settings' share
// of the start-up and the splash window's steps) and the chart's clients in the window.
#pragma once

#include <memory>

class Tloaderclient;

// Installs the chart's clients of the window: the telescope marker, the annotation layers, the splash's pump.
void installchartservices();
// One chart frame into the back buffer (the sky view's paint): the preferences the layers read, the painter
// (which clears view_dirty), then afterchartframe.
void paintchartframe();
// Loads the chart data (steps reported through the splash window). Sky data on a disc that is not there are
// asked for until the user gives up. 0, or the exit code of a fatal failure (its message already shown).
int loadchartdata();
// The chart data loaded on a thread of their own while the window starts: the splash window, the main window and
// its bars are made meanwhile. The thread's steps and notes reach the splash window and its log in the loader's
// order whenever the window's thread looks (waitconfigured, finish); the notices the load raises are kept on the
// thread and posted by the window's thread afterwards; the start's situations, which reach the windows, are
// loaded by the window's thread once the loader has come to them (answersituation, finish), the loading thread
// waiting. While the thread loads, the actions and the status bars leave the chart's state alone (chartloading).
class Tchartload {
 public:
  Tchartload();
  ~Tchartload();  // waits for the thread (answering its situation step)
  Tchartload(const Tchartload&) = delete;
  Tchartload& operator=(const Tchartload&) = delete;
  void start();
  // The largest client area the sky view may have (the screen's): once loaded, the thread makes a back buffer for
  // it, whose memory the view's first size takes. Told before the load ends, or nothing is made.
  void expectview(int width, int height);
  // Reports the steps until the configuration has been read: the main window's menus and bars follow its words.
  void waitconfigured();
  // Loads the start's situations now if the thread has come to them (its steps are reported later, in their
  // order): the window's thread looks between the parts of the window it makes, so that the load goes on
  // meanwhile. Whether it did; finish answers otherwise.
  bool answersituation();
  // Reports the steps until the load ends and posts the kept notices; then sky data on a disc that is not there
  // are asked for and loaded again on this thread until the user gives up. 0, or the exit code of a fatal
  // failure (its message shown). After a load that went well the thread goes on making what the first frame
  // would otherwise make first (chart/startup/loader.h, prepareforfirstframe) while the window shows itself.
  int finish();
  // Waits for the thread's work for the first frame and posts its notices: before the window's event loop runs,
  // where anything may draw the chart.
  void settle();
  // What the two threads share.
  struct Tshared;

 private:
  // Reports what the thread has sent until the configuration (when `configured`) or the end has come.
  void report(bool configured);
  std::unique_ptr<Tshared> shared_;
};
// Whether a Tchartload's thread is loading the chart data.
bool chartloading();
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
