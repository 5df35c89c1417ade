// The slide-show script: an ordered list of text lines, one action per line, and the state that the editor,
// the player (annotations/scriptplayer.h), the package file (annotations/scriptpackage.h), the slide chooser
// and the shell's script commands share.
//
// A slide is a NEWDIA line and the lines after it up to the next NEWDIA; slides are numbered from 1 in list
// order. The NEWDIA line names a situation file of the shell's format in the script working folder; the lines
// of the slide are its timed actions (animations, pauses, waits for a key, callouts, jumps, interpolations,
// sounds, pictures and clips).
//
// Contents
//   1. Lines: the action record, the keywords and the field reader
//   2. The script and its state
//   3. Queries (nothing changes)
//   4. Editing operations and the builders of the script editor
//
// Line syntax. The keyword is the text before the first space or comma (any case). Fields follow, separated by
// commas; a run of commas counts as one separator, so a field is never empty. Where a line ends with a text or
// a file name, that last field is the whole rest of the line and may hold commas. Time spans are texts such as
// "15 s" (parsetimespan, core/base/angletext.h); the builders turn their ',' into '.'. Texts of callouts stay
// on one line: a line feed is stored as byte 0xFF, a carriage return as 0xFE. "%10e" numbers are doubles,
// "%x" words hexadecimal 32-bit, "%d" decimal.
//
//   NEWDIA "SS000000.SIT",Y,802         slide file; Y (untitled) or the title in quotes; chart width in pixels
//   MOVIE CONT,1 s,0,10 s,SIMTIME,PRESERVECALLOUTS,SINGLE
//                                       CONT|STEP, step, wait, duration, REALTIME|SIMTIME,
//                                       DELETECALLOUTS|PRESERVECALLOUTS, CYCLE|SINGLE
//   WAITKEY
//   PAUSE 5 s                           duration
//   CALLOUT bx,by,ax,ay,c1,c2,c3,f1..f15,text
//                                       box and anchor (chart units), text, background and border colours,
//                                       the fifteen words of the font record, the text
//   DELCALLOUT text                     removes the first callout with that text
//   TIMEJUMP                            (no builder; does nothing)
//   JUMP 3                              target slide number, 1-based
//   INTERPOLATE 15 s,PRESERVECALLOUTS,NONLINEAR
//                                       duration, DELETECALLOUTS|PRESERVECALLOUTS, NONLINEAR|LINEAR
//   STARTSOUND name.wav                 sound file in the working folder
//   SHOWJPG bx,by,ax,ay,border,name.jpg picture callout
//   STARTAVI x,y,0,0,0,name.avi         clip at (x, y) in pixels of the reference width
//
// Text inside is Windows-1252, as everywhere in the program; file names in lines are bare names in
// Windows-1252, turned into UTF-8 paths of the working folder where a file is opened (scriptfilepath).
//
// Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// ---- 1. Lines ---------------------------------------------------------------------------------------------------

// One action: its line (Windows-1252, no line break).
struct TSingleAction {
  std::string text;
};

// The keywords.
enum class Tscriptkeyword {
  other,
  newdia,
  movie,
  waitkey,
  pause,
  callout,
  delcallout,
  timejump,
  jump,
  interpolate,
  startsound,
  showjpg,
  startavi,
};
// The keyword of a line (the text before the first space or comma, any case).
Tscriptkeyword scriptkeyword(const std::string& line);

// The fields after the keyword. With `last` > 0, field number `last` (1-based) is the whole rest of the line
// (a text or a file name); fewer fields come back when the line has fewer. Empty fields never occur (a run of
// commas is one separator).
std::vector<std::string> scriptfields(const std::string& line, int last = 0);

// Callout texts on one line: line feed <-> 0xFF, carriage return <-> 0xFE.
std::string encodescripttext(const std::string& text);
std::string decodescripttext(const std::string& text);

// The font record of a text callout: the fifteen 32-bit words of a Windows LOGFONT in memory order (height,
// width, escapement, orientation, weight, then the eight style bytes, then 32 bytes of face name). The
// callout's drawing turns it into a font.
struct Tlogfont {
  std::array<std::uint32_t, 15> words{};
  std::int32_t height() const { return static_cast<std::int32_t>(words[0]); }
  std::int32_t width() const { return static_cast<std::int32_t>(words[1]); }
};

// A MOVIE line as the player and the script editor both read it: the word fields ("STEP", "SIMTIME",
// "DELETECALLOUTS", "CYCLE") compared without case; a missing field reads as CONT, REALTIME,
// PRESERVECALLOUTS and SINGLE, a missing time span as an empty text.
struct Tmovieline {
  bool continuous = true;
  std::string step, wait, duration;
  bool realtime = true;
  bool deletecallouts = false;
  bool cycle = false;
};
Tmovieline readmovieline(const std::string& line);

// NEWDIA lines: the slide file (between the first pair of quotes; empty when there is none), the title
// (between the quotes of the second field, 0xFF turned back into '"'; empty for Y), and the chart width for
// which the slide was made (-1 for a line that is not a NEWDIA or has none).
std::string slidefilename(const std::string& line);
std::string slidetitle(const std::string& line);
int scriptreferencewidth(const std::string& line);
inline int scriptreferencewidth(const TSingleAction& action) { return scriptreferencewidth(action.text); }

// The file a line names (NEWDIA: the slide file; STARTSOUND: the rest of the line; SHOWJPG and STARTAVI: the
// rest after the fifth field), or an empty text.
std::string scriptlinefile(const std::string& line);

// Whether a bare file name may stand in a line and in the working folder: not empty, at most 255 bytes (240 in
// the UTF-8 form the disc stores), no '/' or '\\', not "." and no "..", no control character. Names from packages and from
// lines are checked with it before a file is opened or created.
bool safescriptfilename(const std::string& name);

// ---- 2. The script and its state ---------------------------------------------------------------------------------

// The script: index 0 first.
extern std::vector<TSingleAction> scriptactions;

struct Tscriptstate {
  std::string path;            // the package last written or read (UTF-8); empty when untitled
  bool untitled = true;        // set at start-up and by newscript; cleared by a package written or read
  int currentslide = -1;       // index of the NEWDIA line of the current slide; -1 none
  int nextaction = 0;          // the next action the player executes, and where the builders insert
  bool waitingforkey = false;  // a WAITKEY is pending
  bool running = false;        // the script is being played
  bool modified = false;       // the list changed since the last save or load (the callers clear it)
  int referencewidth = 802;    // chart width in pixels for which the current slide was made
  // The script working folder (UTF-8, ending in '/'): the per-user "SCRIPT" folder, set at start-up. Every
  // slide file and every medium of the script in memory lies there, named by bare file name.
  std::string folder;
  // Set by the script editor while it edits without replaying (replayslide then only moves the position).
  bool suppressreplay = false;
  // The lines of the slide the script editor keeps for pasting (its NEWDIA and its actions); emptied by
  // newscript and by reading a package (resetscriptclipboards).
  std::vector<std::string> clipboard;
  // The one action line the script editor keeps for pasting; empty for none.
  std::string actionclipboard;
  // The timed-action and interpolating flags of the player live with the chart clock, whose frames end them:
  // simulationclock.slide.running and .moveview (chart/view/clock.h); see scripttimedaction().
  void reset() { *this = Tscriptstate{}; }
};
extern Tscriptstate scriptstate;

// Another script takes the place of the one in memory: the slide clipboard is emptied, and the action
// clipboard keeps only a MOVIE, PAUSE, WAITKEY, CALLOUT, DELCALLOUT, TIMEJUMP or INTERPOLATE line (the others
// name slides or media files of the old script).
void resetscriptclipboards();

// Puts the script and its state back to the start-up state (empty list; the folder stays).
void resetscript();

// The UTF-8 path of a bare file name (Windows-1252) in the working folder.
std::string scriptfilepath(const std::string& name);

// ---- 3. Queries --------------------------------------------------------------------------------------------------

bool isnewdia(const TSingleAction& action);
// MOVIE, WAITKEY, PAUSE and INTERPOLATE: the player stops after executing one of them.
bool isblockingaction(const TSingleAction& action);
int scriptactioncount();
int slidecount();
// Index of the NEWDIA line of slide n (1-based); -1 when there is none.
int slideindex(int n);
// The number of the current slide (NEWDIA lines up to the current slide line); -1 when the script is empty
// or there is no current slide.
int currentslidenumber();
// Adds `delta` to the target of every JUMP line whose target is slide `first` or later (a slide put in or
// taken out before them).
void renumberjumps(long first, long delta);
// The one-line text by which the editor's lists and the slide chooser show a line (Windows-1252).
std::string describescriptaction(const TSingleAction& action);
// Duration of one line in units of 1/x second: MOVIE (its duration), PAUSE and INTERPOLATE give the smallest
// integer not below x times the seconds (clamped to what an int holds); NEWDIA, WAITKEY, CALLOUT,
// DELCALLOUT, SHOWJPG and STARTAVI give 1; the others 0.
int actionduration(const TSingleAction& action, int x);
// The sum of actionduration over the lines from index `from` to the end (clamped to what an int holds). With
// x = 1000 it is the script clock in milliseconds; the film export passes its frame rate and gets frames.
int scriptduration(int from, int x);
// The script clock: the nominal milliseconds of the lines before the next action.
int scriptclockms();
// A JUMP at an index i >= from whose target NEWDIA lies at an index <= i, or does not exist.
bool scripthasbackjumps(int from);
// A STARTSOUND at or after index `from`.
bool scripthassounds(int from);
// Every line followed by a line break (the developer's list of the actions).
std::string scriptactionstext();
// Shows scriptactionstext in one notice (through the script host).
void showscriptactions();

// ---- 4. Editing ---------------------------------------------------------------------------------------------------
// Insertions and deletions set the modified flag; setslidetitle and replaceslidesituation do not.

// Inserts a copy of the text at the next-action index and advances it; -1 when that index lies outside the
// list.
int insertscriptaction(const std::string& text);

// The builders of the script editor: each refuses with -1, silently, when there is no current slide, inserts
// its line through insertscriptaction and shows its message when that fails. Texts are Windows-1252; paths
// UTF-8.
int addmovieaction(bool continuous, const std::string& step, const std::string& wait, const std::string& duration,
                   bool realtime, bool deletecallouts, bool cycle);
int addwaitkeyaction();
int addpauseaction(const std::string& duration);
int addinterpolateaction(const std::string& duration, bool eased, bool deletecallouts);
int addcalloutaction(const std::string& text, const Tlogfont& font, double boxx, double boxy, double anchorx,
                     double anchory, std::uint32_t textcolour, std::uint32_t backgroundcolour,
                     std::uint32_t bordercolour);
// The picture kind: the picture is copied into the working folder first.
int addpicturecalloutaction(const std::string& picturepath, double boxx, double boxy, double anchorx, double anchory,
                            std::uint32_t bordercolour);
int adddelcalloutaction(const std::string& text);
int addjumpaction(int slide);
int addsoundaction(const std::string& soundpath);
int addaviaction(const std::string& clippath, int x, int y);

// Copies a media file into the working folder without overwriting: under its own name, or, when that is
// taken, "1_name", "2_name" ... `name` receives the bare name (Windows-1252). 0, or -1 after the message
// "Impossibile copiare il file".
int copyscriptmedia(std::string& name, const std::string& sourcepath);

// Writes the chart's situation to a path with the horizon panorama embedded (through the script host).
int saveslidesituation(const std::string& path);

// "Fissa nuova diapositiva": saves the chart into the first free slide file and inserts its NEWDIA after the
// current slide (first of all at position 0); jumps to later slides are renumbered; the texts shown at the
// end of the previous slide may be carried over (a question). 0, or -1 after the message.
int addslide();
// "Sostituisci situazione iniziale": the current slide gets a new slide file with the chart's situation (the
// old file stays, unreferenced); its title is kept. 0 or -1.
int replaceslidesituation();
// Sets the title of a NEWDIA line ('"' stored as 0xFF); other lines are left alone.
void setslidetitle(TSingleAction& action, const std::string& title);
// Deletes the line at the next-action index (not a NEWDIA) and replays the current slide. 0 or -1.
int deletescriptaction();
// Deletes the current slide with its lines; jumps to later slides are renumbered. 0 or -1.
int deleteslide();
// Empties the script: deletes the files the script owns in the working folder (its slide files and media, the
// slide files "SS%06d.SIT" and "temp.sit"; never another file), resets the position, the editor's pasting
// lines and the reference width, and sets the untitled flag. The modified flag is the caller's.
void newscript();
