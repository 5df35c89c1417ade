// The splash window and the start-up log.
//
// While the program starts, a frameless picture window in the middle of the screen shows the version text, the
// step being carried out and a progress bar with its percentage. Each step is also written, with its UTC time,
// to the start-up log of this instance in the per-user folder (startlogpath). The start-up creates the window
// and reports the first steps, the chart loader the others; the window is destroyed after the first complete
// chart frame, which also closes the log. While it exists, notices are owned by it (widgets/windowservices.h).
#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

#include <cstdio>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "raster/fonts.h"

// The number of steps of a complete start-up: 3 of the window's start-up and 29 of the chart loader.
inline constexpr int startupsteptotal = 32;

// The start-up log: for each step a line "hh:mm:ss.mmm" (UTC) and a line with the step's text (UTF-8); with
// the developer switch a third line "heap check result: N".
class Tstartlog {
 public:
  Tstartlog() = default;
  ~Tstartlog();
  Tstartlog(const Tstartlog&) = delete;
  Tstartlog& operator=(const Tstartlog&) = delete;
  // Takes the other's open file over (the other is left closed).
  Tstartlog(Tstartlog&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
  // Opens (replacing) the file; false when it cannot be created or its name is taken by something that is not a
  // regular file of the user's (wholefile::writablepath; steps are then not logged).
  bool open(const std::string& path);
  void close();
  bool isopen() const { return file_ != nullptr; }
  // Writes one step (text in Windows-1252) at its time (now when null).
  void write(const std::string& text, bool developer, const Tsystemtime* at = nullptr);

 private:
  std::FILE* file_ = nullptr;
};

// The heap's consistency as far as the C library can tell while the program runs: 0 (the library checks its
// structures on every call and ends the process on damage, so a running process has a consistent heap).
int checkheap();

// The splash window's glyphs: the version text's bold ones and the other texts', installed with the data (built
// from the system font with the data folder) or from the per-user cache, built and saved there when the system
// font is another (some 20 ms: the start reads or builds them on a thread of their own while Qt starts). Without them (`ok` false: no system font) the texts are drawn with Qt's fonts.
struct Tsplashglyphs {
  Tbitmapfont bold;
  Tbitmapfont text;
  bool ok = false;
};
Tsplashglyphs loadsplashglyphs();

class TStartupWindow : public QWidget {
  Q_OBJECT
 public:
  // logpath: the start-up log of this instance (empty: no log). The window is shown centred on the screen.
  TStartupWindow(const std::string& versiontext, const std::string& logpath, Tsplashglyphs glyphs);
  ~TStartupWindow() override;

  // Reports one step (text in Windows-1252): shows it at once and logs it with its time (now when null: a step
  // of another thread comes with the time it began).
  void Step(const std::string& text, const Tsystemtime* at = nullptr);
  // A step that another thread has already gone past, with the time it began: counted and logged, and shown only
  // with the next step.
  void Passedstep(const std::string& text, const Tsystemtime& at);
  // Writes a line to the log without a step, with its time (now when null).
  void logline(const std::string& text, const Tsystemtime* at = nullptr);
  // Takes the log out of the window (the window logs nothing more): its last line may come after the window.
  Tstartlog takelog() { return std::move(log_); }

  int stepcount() const { return count_; }
  const std::string& steptext() const { return text_; }
  // The window's picture as drawn now (tests).
  QImage render();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void draw(QPainter& painter);
  // The picture with the texts, the bar and the percentage drawn in the splash's own glyphs, in frame_ (made
  // once, from the picture itself: a new image at every step would fault in fresh memory at every repaint);
  // each step draws the rows it changes again from the ground up.
  const QImage& compose();
  QImage frame_;
  std::string version_;
  std::string text_;
  int count_ = 0;
  QImage picture_;
  bool ownpicture_ = false;  // the splash picture was made (it is the frame's ground)
  // The texts' glyphs: the window needs no Qt font, whose database is the costliest part of a start.
  Tsplashglyphs glyphs_;
  Tstartlog log_;
};

// The splash window while it exists (null otherwise).
extern TStartupWindow* startupwindow;

// Set while the start-up runs before the main window is shown: each step then lets the waiting events through
// (user input excluded) so that the splash window shows it.
extern bool loadpumping;

// The picture behind the splash texts (359 x 297, drawn here: the emblem on a pale ground).
QImage splashpicture();
// The program's emblem, a night sky over a horizon in a disc, drawn over `image` in the square of side `size`
// with its top left corner at `at` (an image in another format than RGB32 or premultiplied ARGB32 is converted
// to the latter first); and as a square icon image, transparent outside the disc.
void drawemblem(QImage& image, QPoint at, int size);
QImage programicon(int size);

// The filled width of the progress bar and the percentage for `count` of `total` steps, as integers.
int progressfill(int innerwidth, int count, int total);
int progresspercent(int count, int total);

// The log's last line, written when the first complete chart frame ends the splash window: with the first line's
// time it gives the start-up time.
inline constexpr const char* firstframelogline = "Primo disegno del cielo completato";

// Destroys the splash window and closes the log.
void closestartupwindow();
