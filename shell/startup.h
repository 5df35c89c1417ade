// The program's start and end: what runs before the window (floating point, single instance, command line,
// memory budgets, folders), the window's start-up in its fixed order (preferences, file associations on
// request, splash, main frame, chart data, first frame), the event loop and the shut-down.
//
// Exit codes, decided only here: 0 after a normal run; 3 when the arguments went to a running instance; 4 for a
// bad command line; 5 after "--associate_files"; 6 when a running instance was reached but did not take the
// arguments (none of them is queued; the reason on stderr); 1, 2 or 4 when the chart data cannot be loaded (the
// loader shows why).
//
// Files are written only under the user's folders: the data folder (home of the program's own files), the
// runtime folder (single instance) and the cache; nothing beside the executable, and the current folder is
// never changed.
#pragma once

#include <string>
#include <vector>

// The program's folders, each ending in '/' except the data folder.
struct Tapppaths {
  std::string executable;  // the running executable's full path
  std::string home;        // the user's folder of the program's files ($XDG_DATA_HOME/quilmar/)
  std::string script;      // home + "SCRIPT/": the working folder of slide-show scripts
  std::string temp;        // home + "TEMP/": made at each start and kept empty (the undo ring is in the cache)
  std::string dati;        // the installed data folder (beside the executable), no trailing '/'
  std::string color;       // home + "COLOR/": colour schemes
  std::string saved;       // home + "SAVED/": where saved situations go first
  std::string startlog;    // the start-up log of this instance (home + "start.log", "start-N.log" for slot N > 0)
  void reset() { *this = Tapppaths{}; }
};
extern Tapppaths apppaths;

// Product name, version and legal notice, as the splash window shows them (Windows-1252).
extern std::string versiontext;
std::string buildversiontext();

// Fills apppaths for the instance slot (0 when there is none; it names the start-up log) and creates SCRIPT, TEMP
// and SAVED (failures are no errors); nothing is made inside them. DATI and COLOR are not created.
void buildapppaths(int slot);

// Qt's own texts (file choosers, print and page set-up dialogs, standard buttons) in Italian: loads Qt's Italian
// translation of its base module from Qt's translations folder into the running application. False when it
// is not installed (Qt's texts then stay English).
bool installqttranslations();

// The whole program: returns the process exit code.
int quilmarmain(int argc, char** argv);
