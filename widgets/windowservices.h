// The window services: every question, notice, line of text, file, colour and font the program asks of the user
// goes through the one object `windowservices`, each with its owner window. Every window library reaches it
// directly; the shell sets the owners of the start-up and of the main window, the folder of the file dialogs and
// the frame flag.
//
// What shows the boxes and dialogs is the answerer: Qt's boxes and dialogs in the program, the log answerer in
// runs watched by a program (QUILMAR_NOTICE_LOG), a scripted answerer in the tests.
//
// Texts are Windows-1252 (the program's own character set); paths UTF-8.
//
// Nothing asks from inside a frame: while the sky view paints (`paintinprogress`), a notice is kept and shown
// right after the frame, and a question is answered as its Esc key would at once (and logged): the callers that
// may run inside a frame defer their questions themselves. The dialogs (text, files, colours, fonts) are shown
// as asked: a key handled while a frame pumps the event loop opens them.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

enum class Tbuttons { ok, okcancel, yesno, yesnocancel };
enum class Tanswer { ok, cancel, yes, no };

struct Tquestion {
  std::string text;     // may hold line breaks
  std::string caption;
  Tbuttons buttons = Tbuttons::ok;
};

// A line of text from the user.
struct Ttextrequest {
  std::string title;
  std::string prompt;
  std::string text;    // the text proposed; receives the answer
  int maxlength = 0;   // the most characters the field takes (0: 511, the program's longest line)
};

// An item chosen from a list.
struct Titemrequest {
  std::string title;
  std::string prompt;
  std::vector<std::string> items;
  int index = 0;  // the item proposed; receives the one chosen
};

// A file dialog. Filters are the program's filter texts: pairs of a description and a pattern list, each ended by
// '|' ("File JPEG|*.jpg;*.jpeg|File BMP|*.bmp|").
struct Tfilerequest {
  bool save = true;                  // a "save as" dialog (asks before overwriting), else "open"
  std::string title;
  std::string filters;
  int filterindex = 1;               // the filter shown first, 1-based
  std::string defaultextension;      // added to a name typed without one (no dot)
  std::string folder;                // where the dialog opens (UTF-8)
  std::string file;                  // the name proposed, a full path that wins over folder (UTF-8); may be empty
};

struct Tfilechoice {
  std::string path;     // UTF-8, with the default extension added when the name had none
  int filterindex = 1;  // the filter in force when the file was chosen, 1-based
};

// What shows the boxes and dialogs. Each member shows Qt's own (the program's answerer); a test's answerer
// overrides those it scripts. `owner` is the window that owns the box; null only where no window exists.
class Tanswerer {
 public:
  virtual ~Tanswerer() = default;
  // The answer; a box closed without a button gives the answer of its Esc key (Cancel, No for yes/no, OK for a
  // notice).
  virtual Tanswer ask(const Tquestion& question, QWidget* owner);
  // False when cancelled; otherwise request.text holds the answer (at most maxlength characters).
  virtual bool asktext(Ttextrequest& request, QWidget* owner);
  // False when cancelled or when the list is empty; otherwise request.index is the item chosen.
  virtual bool chooseitem(Titemrequest& request, QWidget* owner);
  // False when cancelled.
  virtual bool choosefile(const Tfilerequest& request, QWidget* owner, Tfilechoice& choice);
  // A folder (UTF-8, `folder` the one proposed and the answer); false when cancelled.
  virtual bool choosefolder(const std::string& title, std::string& folder, QWidget* owner);
  // Starts at `colour` with `custom` (Windows colour words, red in the lowest byte) as the custom colours, which
  // it updates; false (colour unchanged) when cancelled.
  virtual bool choosecolour(QColor& colour, std::array<std::uint32_t, 16>& custom, QWidget* owner);
  // Starts at `font`; false (font unchanged) when cancelled.
  virtual bool choosefont(QFont& font, QWidget* owner);
};

// The answerer of runs that are watched by a program rather than a person: no box is shown; every notice and
// question is appended to the file as one line "<buttons>\t<caption>\t<text>" (UTF-8; line ends, carriage
// returns and tabs inside the texts written as \n, \r and \t; buttons: ok, okcancel, yesno, yesnocancel) and
// answered as the box's Esc key would (OK for a notice, Cancel or No for a question). The program installs it
// when the environment variable noticelogvariable names a file.
class Tloganswerer : public Tanswerer {
 public:
  explicit Tloganswerer(std::string path);
  Tanswer ask(const Tquestion& question, QWidget* owner) override;

 private:
  std::string path_;
};
inline constexpr const char* noticelogvariable = "QUILMAR_NOTICE_LOG";

class Twindowservices {
 public:
  // ---- Set by the shell ----
  // The splash window while it exists: it owns the questions and notices of the start-up that have no owner.
  QPointer<QWidget> startupwindow;
  // The main window: the owner of a question that names none once the start-up is over.
  QPointer<QWidget> mainwindow;
  // The caption of notices raised while the splash window exists (the program's full path).
  std::string startupcaption;
  // Where file dialogs open: the preference "DefaultSaveDir" (Windows-1252) the shell points at (until then a
  // text of this object): "saved" (its default) stands for the program's own SAVED folder; any other text is a
  // folder path. Each dialog that ends with a file moves it there.
  std::string* savedir = nullptr;

  // The 16 custom colours of the colour chooser, shared by every colour choice of the run, as Windows colour
  // words (red in the lowest byte); each starts as 0x010000FF.
  std::array<std::uint32_t, 16> customcolours;

  Twindowservices();

  // Installs the answerer (not owned; null puts the program's own back) and routes the platform's notices and
  // OK/Cancel questions (platform.h) through the services.
  void setanswerer(Tanswerer* answerer);
  Tanswerer& answerer();

  // The owner given, else the splash window while it exists, else the main window.
  QWidget* owner(QWidget* given) const;

  // ---- Questions and notices ----
  // A question or notice (owner as owner()). Inside a frame: the Esc answer without asking.
  Tanswer ask(QWidget* owner, const std::string& text, const std::string& caption, Tbuttons buttons);
  bool askyes(QWidget* owner, const std::string& text, const std::string& caption) {
    return ask(owner, text, caption, Tbuttons::yesno) == Tanswer::yes;
  }
  bool askokcancel(QWidget* owner, const std::string& text, const std::string& caption) {
    return ask(owner, text, caption, Tbuttons::okcancel) == Tanswer::ok;
  }
  // A notice with an OK button and the caption given (owner as owner()).
  void notice(QWidget* owner, const std::string& text, const std::string& caption);
  // The one-line notice: an OK box. While the splash window exists it is owned by it and carries
  // startupcaption; otherwise it is unowned with the caption "Messaggio". Inside a frame it is shown after the
  // frame. Returns the box's answer (OK; OK also when deferred).
  Tanswer notice(const std::string& text);
  // Shows the notices kept during the last frame, with those the code below the window posted (the sky view
  // calls this after every frame).
  void shownotices();
  int pendingnotices() const;

  // ---- A line of text ----
  // The text dialog; `text` holds the proposal and receives the answer. False when cancelled.
  bool asktext(QWidget* owner, const std::string& title, const std::string& prompt, std::string& text,
               int maxlength = 0);

  // ---- An item of a list ----
  // The list dialog; `index` holds the item proposed and receives the one chosen. False when cancelled.
  bool chooseitem(QWidget* owner, const std::string& title, const std::string& prompt,
                  const std::vector<std::string>& items, int& index);

  // ---- Files ----
  bool choosefile(QWidget* owner, const Tfilerequest& request, Tfilechoice& choice);
  // The folder where file dialogs open (UTF-8, ending in '/').
  std::string savefolder() const;
  // Remembers the folder of the file chosen as the folder of the next dialog.
  void setsavedir(const std::string& path);
  // A request for a dialog opening in savefolder(), with its title, filters and default extension.
  Tfilerequest savefolderrequest(bool save, const std::string& title, const std::string& filters,
                                 const std::string& extension) const;
  // Asks for a file through such a dialog; the folder of the file chosen becomes the next dialog's folder.
  // False when cancelled.
  bool choosesavefolderfile(QWidget* owner, bool save, const std::string& title, const std::string& filters,
                            const std::string& extension, std::string& path);

  // A folder; `folder` (UTF-8) holds the proposal and receives the answer. False when cancelled.
  bool choosefolder(QWidget* owner, const std::string& title, std::string& folder);

  // ---- Colours and fonts ----
  // The colour chooser with the custom colours: starts at rgb (0xRRGGBB); false (rgb unchanged) when cancelled.
  bool choosecolour(QWidget* owner, std::uint32_t& rgb);
  bool choosefont(QWidget* owner, QFont& font);

  // ---- The end of the session ----
  // The desktop session has ended (SIGTERM, SIGINT): nothing may hold the program any more. The modal boxes and
  // dialogs open now are closed as their Esc key would close them, except the progress windows, whose work goes
  // on to its end; from now on the program's own answerer shows nothing: each notice and question is written to
  // the log (stderr) and answered as its Esc key would, each dialog is cancelled. An answerer installed with
  // setanswerer (the notice log, a test's) goes on answering.
  void endsession();
  bool sessionended() const { return sessionended_; }
  // Back to a session that goes on (the start's state; a test's end).
  void resetsession() { sessionended_ = false; }

 private:
  bool sessionended_ = false;
  Tanswerer* installed = nullptr;
  std::string ownsavedir = "saved";
  std::deque<std::string> deferred;  // notices raised inside a frame
};
extern Twindowservices windowservices;

// True while the sky view is inside a frame (set and cleared by the sky view).
extern bool paintinprogress;

// The program's plain question and notice, owned as Twindowservices::owner(nullptr).
Tanswer ask(const std::string& text, const std::string& caption, Tbuttons buttons);
inline Tanswer shownotice(const std::string& text) { return windowservices.notice(text); }

// The pairs (description, patterns) of a filter text; a trailing description without patterns is dropped.
std::vector<std::pair<std::string, std::string>> splitfilters(const std::string& filters);
// The extension of the first pattern of filter `index` (1-based), without the dot: "jpg" for "*.jpg;*.jpeg";
// empty when there is none.
std::string filterextension(const std::string& filters, int index);
// The path with ".extension" added when its file name has no extension of its own.
std::string withextension(const std::string& path, const std::string& extension);
