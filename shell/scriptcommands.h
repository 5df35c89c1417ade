// The slide-show script in the window: the script host of the player (the chart clock's ticks, the situation
// files, the media layer, the toolbar, full screen, the questions), the script commands of the Script menu, the
// toolbar's script button and its popup and the keys, the main window's caption, and the command line's
// "--execute_script" and "--show_script_interface".
//
// Commands (the dispatcher's rows call them):
//   2131 newscriptcommand    the save question, a new empty script
//   2139 openscriptcommand   the save question, a package chosen and read ("Carica script")
//   2137 editscript          the script editor on the script in memory (annotations/windows/scripteditor.h)
//   2138 savescriptcommand   a package written ("Salva script"); a failed write is deleted and reported
//   2132 runscriptcommand    starts the script at slide 1, or stops it when it runs
//   2092 scriptbuttoncommand the toolbar's script button: start and play, play on after a wait, or stop
//   2093, 2190 runfromslide  the slide chooser, then the chosen slide (2093 also plays)
//   2133 PageUp, 2134 PageDown, 2135 and Esc: back to the slide's start, play on, stop
//
// In presentation mode (the control bar was shown, annotations/windows/scriptwindows.h) the end of the script
// closes the main window without the exit question.
//
// User-interface thread only.
#pragma once

#include <string>

class QWidget;

// Installs the host, the chart clock's hook, the media back end and the per-user
// working folder "SCRIPT" (once, after the application object exists).
void installscriptcommands();
// At exit: the control bar goes, media stop, the quiet host and the null media layer come back.
void removescriptcommands();

// The main window's caption: the product name, or the script's name and whether it runs.
std::string scriptcaption();
void updatecaption();

void runscript();
void endscript();
int savescriptcommand(QWidget* owner);
void openscriptcommand(QWidget* owner);
void newscriptcommand(QWidget* owner);
void editscript(QWidget* owner);
// The script editor is open as a window (the commands that run the script or film it are greyed meanwhile).
bool scripteditoropen();
void runscriptcommand();
void scriptbuttoncommand();
void runfromslide(bool play);
void scriptpageup();
void scriptpagedown();
void scriptescape();
// Reads the package and starts it in full screen, playing ("--execute_script FILE").
void executescriptfile(const std::string& path);
