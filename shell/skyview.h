// The sky view: the client window of the main frame and the only place where the chart becomes visible.
//
// It owns the back buffer (raster/framebuffer.h) into which the chart painter draws, shows it as a QImage in
// paintEvent (the image wraps the buffer's own memory: no copy beyond the one Qt makes to the screen), keeps
// the chart moving while an animation runs, executes the strings of the command queue, and turns the mouse
// into view changes: the right button drags the view (or centres it on a click), the wheel zooms, a left or
// middle drag over empty sky zooms to a rectangle, a left click on objects offers them in a menu.
//
// Idle work (a frame to draw, queued commands, the memory check) runs from one zero-time QTimer that is
// armed only when there is such work: whenever the event loop is about to wait, the view looks at its flags
// and arms the timer if needed; otherwise the program sleeps.
//
// Nothing inside paintEvent processes events or asks questions: notices raised during a frame are shown
// after it (widgets/windowservices.h), and work that must follow a frame is queued with afterframe.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "chart/frame/painter.h"
#include "chart/layers/objectsnear.h"
#include "core/model/view.h"
#include "shell/viewinput.h"

// ---- State of the sky view (module state, one window) ----------------------------------------------------
struct Tskyviewstate {
  int resize_pending = 1;      // the back buffer must be resized to the client area at the next paint
  bool paintbusy = false;      // re-entry guard of the paint
  std::string hovername;       // name of the object under the pointer (Windows-1252; empty when none)
  bool hovermany = false;      // more than one object under the pointer
  int cursorrefresh = 0;       // the cursor must be set again at the next paint
  Tdrag drag;                  // the right-button drag (drag.dragging: a drag turns the view)
  Trubberband rubberband;      // the zoom rectangle
  int wheelaccumulator = 0;    // wheel delta not yet turned into zoom steps
  std::vector<Tobjecthit> objectpicks;  // objects under the last left click (at most 16)
  bool clickonright = false;   // the last left click lay at or right of half the desktop width
  bool clickchose = false;     // the last left click chose an object (its window or the choice menu opened)
  int halfdesktopwidth = -1;   // computed on first use
  int pickmode = 0;            // the next object choice: 0 information, 1 lock on it, 2 track it
  int nightmode = 0;           // 1 while the night-vision (red) display is on
  bool directdraw = true;      // frames are shown straight from the frame buffer (off for good once switched off)
  bool displayinvalid = true;  // the converted display copy is out of date
  int lastdisplaydepth = 0;    // the depth the display copy was made for
  int lastconversion = 0;      // lowdepth_* or -1 for the night conversion
  int movesthisframe = 0;      // mouse moves handled since the last frame
  Tpoint mouse;                // the pointer in frame-buffer pixels (latchmouseposition copies it for the redraw)
  std::string fileoption;      // "--load_situation" or "--execute_script" waiting for its file name
  void reset() { *this = Tskyviewstate{}; }
};
extern Tskyviewstate skyviewstate;
inline int& resize_pending = skyviewstate.resize_pending;
inline int& pickmode = skyviewstate.pickmode;
inline int& nightmode = skyviewstate.nightmode;

// Cursor shapes of the sky view (night versions at id + 100).
inline constexpr int cursor_cross = 1501;
inline constexpr int cursor_one = 1502;
inline constexpr int cursor_drag = 1503;
inline constexpr int cursor_many = 1504;

// The UI texts of the unlock question.

class TClientWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TClientWindow(QWidget* parent = nullptr);
  ~TClientWindow() override;

  // The idle pass: asks for a frame while one is needed and executes the queued command strings.
  void IdleAction();
  // True while the idle timer waits to run.
  bool idlearmed() const { return idletimer_.isActive(); }
  // Arms the idle timer when there is work for it.
  void armidle();
  // Whether an idle pass has something to do now.
  bool idlework() const;

  // The image shown by the last paint (the frame buffer itself, or its converted copy).
  QImage lastshown() const { return shown_; }
  // The display depth used by the conversions (the window's depth; tests may impose one, 0 removes it).
  int displaydepth() const;
  void setdisplaydepth(int depth) { depthoverride_ = depth; }

  // Frames drawn by the painter since the window was made.
  int framecount() const { return frames_; }

  // What the start-up deferred (chart/startup/loader.h) is read at an idle pass once this holds: after the first
  // frame, when a frame has answered the user's first input, or when no input has come for
  // quietbeforedeferredms (after the first frame or the last input): the first key is not kept waiting by it.
  bool deferredreadingdue() const;
  static constexpr int quietbeforedeferredms = 2000;

  // Idle work waits until the start-up is over (the chart data loaded, the window shown).
  void setready(bool ready) { ready_ = ready; }
  bool ready() const { return ready_; }

  // The object choice: pick i of the objects near the click (the object menu's row i).
  void chooseobject(int pick);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  // The pointer comes over the view, also when the window appears under it: the status bar's place under the
  // pointer is where it is, before any move.
  void enterEvent(QEnterEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // The second click of a double click: nothing when the first one chose an object (its window is open), else a
  // click like any other.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void resizebackbuffer();
  // A new frame into the frame buffer (from the paint, or at the start after the window's first paint).
  void drawframe();
  void drawfirstframe();
  void present(QPainter& painter);
  void updatehover();
  void updatecursor(bool hadname, bool hadmany);
  // The name under the pointer, the status bars, the commands' state and (but during a drag) the cursor follow the
  // pointer's place and the frame.
  void followpointer();
  void setcursorshape(int id);
  void storepoint(const QPoint& point, bool latch);
  bool confirmunlock();
  void enddrag();
  void beginrubberband(int x, int y);
  void updaterubberband();
  void zoomtorectangle();
  void executecommand(const std::string& text);
  void memorycheck();

  QTimer idletimer_;
  QTimer quiettimer_;
  bool inputwaiting_ = false;     // the user's input came after the first frame and no frame has answered it yet
  bool deferredallowed_ = false;  // see deferredreadingdue
  bool firstimagesent_ = false;   // the start's first paint has sent the window's image before any frame
  QImage shown_;
  QImage displaycopy_;
  QImage expandedcopy_;    // the 32-bit pixels of an indexed displaycopy_, drawn in its place (null: none)
  QImage expandedbuffer_;  // the memory of expandedcopy_, kept from frame to frame
  bool updaterequested_ = false;
  bool ready_ = false;
  int depthoverride_ = 0;
  int frames_ = 0;
  long long lastmemorycheckms_ = -1000000;
};

// The one sky view (null before the main frame exists).
extern TClientWindow* skyview;

// Makes the top-level window, unseen, at `geometry` with its native window and the image Qt shows it from (its
// backing store), and has a helper thread bring the image's pages in: a window made so at the size it will keep,
// before the chart's data are loaded, is shown from that image, its pages in memory by the first frame. The sky
// view asks for the pages again at each frame, of the image Qt makes when the window's size has changed; once
// for each image.
void makewindowimage(QWidget* window, const QRect& geometry);
// The helper on the window's image again, once the window has been shown: showing it resizes it (to the same size
// when nothing else decides it), which stops the helper in case the image goes.
void prefaultwindowimage(QWidget* window);
// How many images have had their pages brought in so far, and whether the last one's are all in.
int windowimageprefaults();
bool windowimageprefaulted();

// Asks for a new frame: view_dirty = 1 and a repaint of the sky view.
void invalidateview();
// Copies the pointer (skyviewstate.mouse) into mouseposition (core/model/view.h), the position the next redraw
// uses.
void latchmouseposition();

// Night vision on or off: the display copy, the cursors and a new frame follow; nothing when unchanged.
void setnightmode(int on);

// Runs `work` after the current frame (at once when no frame is being drawn), from the event loop.
void afterframe(std::function<void()> work);
// Runs the work and shows the notices left by the last frame (the sky view calls it from the event loop).
void runafterframe();
