// The data-file locator and the memory budgets of the caches.
//
// Data files are named as the program names them, with their sub-folder and a backslash ("dati\utc.dat");
// '\' and '/' both separate folders and every name component matches without regard to case.
//
// Where files are looked for, in order:
//   1. the per-user data folder (platform::userdatafolder()), where the program writes its own files;
//   2. the program folder (the executable's folder), where the installed data live;
//   3. the CD folders (mount points of removable media), when `cdsearch` is set.
// The locator never asks anything: when the file is in none of them and the discs are searched, it reports
// that a disc may be missing (datafilemedianeeded), and the window asks the user to insert it and tries
// again (shell/discprompt.h).
// Derived files that can be rebuilt at any time (caches) live in the per-user cache folder instead; their
// readers open them with openincachefolder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/base/filenotices.h"
#include "platform/status.h"


// Fills cdfolders from the mounted removable media (the start-up drive scan).
void scancdfolders();
// Appends the removable media mounted since, keeping the folders already listed (and their indexes).
void addnewcdfolders();

// Why a file was not found (the codes of *status below).
inline constexpr int datafilenotfound = -1;    // in none of the folders
inline constexpr int datafilemedianeeded = -2;  // in none of them, and a disc that holds it may be missing

// Opens `name` for reading (only a regular file counts as found: a FIFO, a device or a folder of that name is
// passed over). *index (owned by the caller) remembers where the file was found last:
// -1 the installed folders (per-user data, then program folder), 0..14 a CD folder, which is then tried
// first. *fromcd (may be null) tells whether the file came from a CD folder. Null when the file is not
// found; *status (may be null) then says datafilemedianeeded while `cdsearch` is set, else
// datafilenotfound (success when the file opened). A write mode ("w", "a" or "+") opens the file in the
// per-user data folder instead, as openindatafolder does. The caller closes the file.
std::FILE* opendatafileat(const char* name, const char* mode, int* fromcd, int* index, Tstatus* status = nullptr);
// While one lives, the look-ups of its thread leave the discs out, whatever `cdsearch` says (a file that can be
// rebuilt or done without is never worth a disc); the other threads' look-ups are unchanged.
class Tnodiscsearch {
 public:
  Tnodiscsearch();
  ~Tnodiscsearch();
  Tnodiscsearch(const Tnodiscsearch&) = delete;
  Tnodiscsearch& operator=(const Tnodiscsearch&) = delete;

 private:
  bool saved_;
};
// opendatafileat with a fresh index of -1.
std::FILE* opendatafile(const char* name, const char* mode, int* fromcd = nullptr);
// Opens an optional data file for binary reading without looking on the discs: a file the program can do
// without is never worth the question for a disc. Null when it is not found.
std::FILE* openoptionaldatafile(const char* name);
// The whole data file as bytes (opendatafile, read-only); false and `out` empty when it cannot be opened or read
// or holds more than `limit` bytes.
inline constexpr std::size_t datafilebyteslimit = std::size_t{256} << 20;
bool readdatafilebytes(const char* name, std::vector<std::uint8_t>& out, std::size_t limit = datafilebyteslimit);
// Why readdatafilebytes failed: datafilenotfound when nothing of that name is in the per-user data folder or the
// program folder; datafilenotregular when something is, but no regular file (a FIFO, a device, a folder); else
// datafiletoolarge for a file of more than `limit` bytes (or more than memory holds) and datafileunreadable
// when it cannot be read. Looks without opening anything, so a FIFO never blocks it.
inline constexpr int datafilenotregular = -3;
inline constexpr int datafiletoolarge = -4;
inline constexpr int datafileunreadable = -5;
int datafileproblem(const char* name, std::size_t limit = datafilebyteslimit);
// The size and last change (nanoseconds since 1970) of the regular file that opendatafile(name, "rb") would open,
// found in the same folders in the same order without opening it (the discs only while they are searched); false
// when there is none. For a reader that keeps what it made of a file by these and needs the file itself only when
// they differ.
struct Tdatafilestamp {
  std::uint64_t size = 0;
  std::int64_t changed = 0;
  friend bool operator==(const Tdatafilestamp&, const Tdatafilestamp&) = default;
};
bool datafilestamp(const char* name, Tdatafilestamp& stamp);
// The same of a file already open; false when the system cannot tell.
bool openfilestamp(std::FILE* file, Tdatafilestamp& stamp);
// Opens per-user data folder + name in that mode and nothing else; folders are created for write modes. A write
// mode opens only a new file or an existing regular one (a link only when it leads to a regular file of the
// user's). Used for the files the program writes.
std::FILE* openindatafolder(const char* name, const char* mode);
// Opens per-user cache folder + name in that mode; folders are created for write modes.
std::FILE* openincachefolder(const char* name, const char* mode);
// The first CD folder where `name` opens in that mode, or null. No prompt.
std::FILE* openfromcd(const char* name, const char* mode);

// A number that changes whenever the files the locator can find may have changed: the program writes into
// its per-user folders (openindatafolder, openincachefolder or replacefile), the program or per-user data
// folder is another, or the CD folders or cdsearch change. No file-system access: a caller that found a
// file missing remembers the stamp and looks again only once it differs.
std::uint64_t datafolderstamp();

// Writes the file at `path` (a full path) whole or not at all: `write` fills a temporary file with a unique
// name in the same folder, which is flushed to the disc and renamed over the path (the program's one writer,
// platform/safewrite.h). When write returns false, the stream reports an error, or the file does not flush,
// close or rename, the temporary file is removed and the old file stays as it was. A name that is not a new
// file nor a regular file of the user's (a device, a FIFO, a folder, a link to one of them), or a read-only one,
// is never written: the user is told why, once a run (tellsaveresult). 0; savetold when the user has been told
// (the caller adds nothing); saveuntold (-1) on any other failure.
int replacefile(const std::string& path, const std::function<bool(std::FILE*)>& write);

// The existing file or folder folder + name, components matched without regard to case; empty when
// there is none, and for a name with a "." or ".." component (a name never leads out of its folder). `folder`
// must end with '/' and is taken as it is.
std::string findpath(const std::string& folder, const std::string& name);
// folder + name with existing components matched without regard to case and missing ones as given
// (backslashes turned into '/'). Used to create files.
std::string makepath(const std::string& folder, const std::string& name);

// Byte budgets of the caches, set once at start-up from the physical memory.
struct Tmemorybudgets {
  std::uint32_t images;    // background images and slide shows
  std::uint32_t textures;  // planet textures
  std::uint32_t sectors;   // star sector cache
};

// The locator's state: one record with its defaults; reset() puts them back. The names below it are
// references into it.
struct Tdatafilestate {
  // Root folders of the removable media found at start-up, at most 15, each ending in '/'.
  std::vector<std::string> cdfolders;
  // 1: search the CD folders and prompt for the disc. Cleared when the user cancels the prompt.
  int cdsearch = 1;
  Tmemorybudgets memorybudgets = {4u << 20, 4u << 20, 6u << 20};

  void reset() { *this = Tdatafilestate{}; }
};
extern Tdatafilestate datafilestate;
inline std::vector<std::string>& cdfolders = datafilestate.cdfolders;
inline int& cdsearch = datafilestate.cdsearch;
inline Tmemorybudgets& memorybudgets = datafilestate.memorybudgets;
// The sector store's name for memorybudgets.sectors.
inline std::uint32_t& sectormemorybudget = datafilestate.memorybudgets.sectors;

// Sets memorybudgets from the machine's physical memory.
void setmemorybudgets();
// The budgets for a machine with the given physical memory in bytes (computed in 64 bits).
Tmemorybudgets memorybudgetsfor(std::uint64_t physicalbytes);
