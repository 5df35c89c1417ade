// What the script model and the player ask of the program around them: the one seam between the slide show
// (below the window) and the shell (situation files, the media layer, the window). The shell installs its host
// at start-up; tests install a fake and put the quiet host back when they end. Nothing else crosses.
//
//   ticks                 the chart clock's tick source: milliseconds, monotonic, 64-bit (the painter ends the
//                         player's timed actions on the same clock)
//   loadsituation         reads and applies a situation file (UTF-8 path): 0, or non-zero when nothing was
//                         applied (the shell reports its own errors)
//   savesituation         writes the chart's situation with the horizon panorama embedded: 0 or -1
//   filmrecording         a film of the chart is being rendered: no sounds, no clips, no backward jumps
//   playsound             a sound file starts and plays on by itself; scriptms: the script clock at its line
//   showclip              a clip window opens over the chart at (x, y) in pixels of the reference width, scaled
//                         to the chart's width, and plays on by itself
//   setcliptime           playing clips follow the script clock
//   closemedia            every clip window closed, every sound stopped
//   refreshtoolbar        the toolbar's buttons follow the script state
//   leavefullscreen       the main window leaves full screen (the script stops)
//   invalidate            the chart must be drawn again
//   askyes                a Yes/No question (Windows-1252); false for No
//   notice                a one-line notice (Windows-1252)
//
// and what the slide editor and the script bar (annotations/windows) ask of it, each with a default that does
// nothing:
//   showclipform          a clip window (UTF-8 path) opens at (0, 0) and follows the mouse until
//                         placeclipform(-1): its id (> 0), or 0 or -1 when none could be shown
//   clipformplace         the file and place (pixels of the reference width) of a clip window; false when gone
//   placeclipform         the clip window that follows the mouse and takes Enter and Esc on the chart (-1 none)
//   updatecaption         the main window's caption follows the script's name and state
//   endscript             the script stops (in presentation mode the program ends); default: stopscript
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

class Tscripthost {
 public:
  virtual ~Tscripthost() = default;
  virtual std::int64_t ticks() = 0;
  virtual int loadsituation(const std::string& path) = 0;
  virtual int savesituation(const std::string& path) = 0;
  virtual bool filmrecording() = 0;
  virtual void playsound(const std::string& path, int scriptms) = 0;
  virtual void showclip(const std::string& path, int x, int y, int referencewidth, int scriptms) = 0;
  virtual void setcliptime(int scriptms) = 0;
  virtual void closemedia() = 0;
  virtual void refreshtoolbar() = 0;
  virtual void leavefullscreen() = 0;
  virtual void invalidate() = 0;
  virtual bool askyes(const std::string& text, const std::string& caption) = 0;
  virtual void notice(const std::string& text) = 0;
  virtual int showclipform(const std::string&) { return -1; }
  virtual bool clipformplace(int, std::string&, int&, int&) { return false; }
  virtual void placeclipform(int) {}
  virtual void updatecaption() {}
  virtual void endscript();
};

// The host without a window: a steady clock, no situation files (load and save fail), no media, every
// question answered No, notices through showmessage (platform/platform.h).
Tscripthost& quietscripthost();

// The host in use; setscripthost(nullptr) puts the quiet host back. Not owned.
Tscripthost& scripthost();
void setscripthost(Tscripthost* host);
// Whether a host is installed (the quiet host is not).
bool scripthostinstalled();
