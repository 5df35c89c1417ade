// File choosers: every "open" and "save as" of the program goes through one chooser, a Qt file dialog in the
// program and a scripted answerer in the tests (like the questions of shell/prompter.h).
//
// Filters are given as the program's filter texts: pairs of a description and a pattern list, each ended by
// '|' ("File JPEG|*.jpg;*.jpeg|File BMP|*.bmp|"). Paths are UTF-8; titles and descriptions Windows-1252.
//
// The folder in which every file dialog opens is the preference "DefaultSaveDir" (shell/preferences.h):
// "saved" (its default) stands for the program's own SAVED folder; any other text is a folder path. Each
// dialog that ends with a file moves it to that file's folder (setsavedir).
#pragma once

#include <string>
#include <utility>
#include <vector>

class QWidget;

struct Tfilerequest {
  bool save = true;                  // a "save as" dialog (asks before overwriting), else "open"
  std::string title;                 // Windows-1252
  std::string filters;               // the filter text, "description|patterns|..." (Windows-1252)
  int filterindex = 1;               // the filter shown first, 1-based
  std::string defaultextension;      // added to a name typed without one (no dot)
  std::string folder;                // where the dialog opens (UTF-8)
  std::string file;                  // the name proposed, a full path that wins over folder (UTF-8); may be empty
};

struct Tfilechoice {
  std::string path;     // UTF-8, with the default extension added when the name had none
  int filterindex = 1;  // the filter in force when the file was chosen, 1-based
};

class Tfilechooser {
 public:
  virtual ~Tfilechooser() = default;
  // Asks for a file; false when the user cancels.
  virtual bool choose(const Tfilerequest& request, QWidget* owner, Tfilechoice& choice) = 0;
};

// The Qt file dialog.
class Tdialogfilechooser : public Tfilechooser {
 public:
  bool choose(const Tfilerequest& request, QWidget* owner, Tfilechoice& choice) override;
};

// Installs the chooser (not owned; null puts the dialog chooser back).
void setfilechooser(Tfilechooser* chooser);
Tfilechooser& currentfilechooser();
// Asks through the current chooser.
bool choosefile(const Tfilerequest& request, QWidget* owner, Tfilechoice& choice);

// The pairs (description, patterns) of a filter text; a trailing description without patterns is dropped.
std::vector<std::pair<std::string, std::string>> splitfilters(const std::string& filters);
// The extension of the first pattern of filter `index` (1-based), without the dot: "jpg" for "*.jpg;*.jpeg";
// empty when there is none.
std::string filterextension(const std::string& filters, int index);
// The path with ".extension" added when its file name has no extension of its own.
std::string withextension(const std::string& path, const std::string& extension);

// The folder where file dialogs open (UTF-8, ending in '/').
std::string savefolder();
// Remembers the folder of the file chosen as the folder of the next dialog.
void setsavedir(const std::string& path);

// A request for a dialog opening in savefolder(), with its title, filters and default extension.
Tfilerequest savefolderrequest(bool save, const std::string& title, const std::string& filters,
                               const std::string& extension);
// Asks for a file through such a dialog; the folder of the file chosen becomes the next dialog's folder.
// False when cancelled.
bool choosesavefolderfile(QWidget* owner, bool save, const std::string& title, const std::string& filters,
                          const std::string& extension, std::string& path);
