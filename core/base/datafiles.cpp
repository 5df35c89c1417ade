// The data-file locator and the memory budgets.
#include "core/base/datafiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <new>
#include <system_error>

#include "core/base/filenotices.h"
#include "core/base/uistrings.h"
#include "core/base/wholefile.h"
#include "platform/platform.h"

constinit Tdatafilestate datafilestate;

namespace {

constexpr std::size_t kMaxCdFolders = 15;

std::vector<std::string> components(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A folder's entries as last listed, keyed by their lower-case names (the first in sorted order for each), with
// what the folder's inode said then: a folder whose entries change gets a new change time (which, unlike the
// modification time, nobody can set back), and is listed again at its next look-up. Data files are looked for
// hundreds of times at a start, in a few folders.
struct Tlisting {
  bool reusable = false;
  dev_t device = 0;
  ino_t inode = 0;
  timespec changed{};
  std::map<std::string, std::string> names;
};

bool samefolder(const Tlisting& listing, const struct stat& st) {
  return listing.reusable && listing.device == st.st_dev && listing.inode == st.st_ino &&
         listing.changed.tv_sec == st.st_ctim.tv_sec && listing.changed.tv_nsec == st.st_ctim.tv_nsec;
}

// Whether a folder changed so recently that a further change could carry the same time (the system stamps
// changes with a clock that advances in ticks of a few milliseconds): such a listing is not kept.
bool changedjustnow(const timespec& changed) {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return true;
  const long long ms = (static_cast<long long>(now.tv_sec) - changed.tv_sec) * 1000 +
                       (static_cast<long long>(now.tv_nsec) - changed.tv_nsec) / 1000000;
  return ms < 50;
}

// The listings, shared by every thread that looks for files (their mutex held while one is read or made).
std::mutex listingsmutex;

const Tlisting* listfolder(const std::string& dir) {
  static std::map<std::string, Tlisting> listings;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    listings.erase(dir);
    return nullptr;
  }
  Tlisting& listing = listings[dir];
  if (samefolder(listing, st)) return &listing;
  // The folder's entries by their plain names (no path object per entry: a data folder holds hundreds).
  listing = Tlisting{};
  DIR* folder = ::opendir(dir.c_str());
  if (!folder) {
    listings.erase(dir);
    return nullptr;
  }
  while (const dirent* entry = ::readdir(folder)) {
    std::string name(entry->d_name);
    auto [at, added] = listing.names.try_emplace(lowercase(name), name);
    if (!added && name < at->second) at->second = std::move(name);
  }
  ::closedir(folder);
  // Stamped with the state before the listing: a change while it was read shows at the next look-up.
  listing.reusable = !changedjustnow(st.st_ctim);
  listing.device = st.st_dev;
  listing.inode = st.st_ino;
  listing.changed = st.st_ctim;
  return &listing;
}

// The entry of `dir` named `part`: the exact name when it exists, else the first entry equal without
// regard to case (in sorted order, so the choice does not depend on the directory's order). Empty if none.
std::string matchentry(const std::string& dir, const std::string& part) {
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += part;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return part;
  const std::lock_guard lock(listingsmutex);
  const Tlisting* listing = listfolder(dir);
  if (!listing) return {};
  const auto found = listing->names.find(lowercase(part));
  return found == listing->names.end() ? std::string() : found->second;
}

// Writes by the program into its folders, counted for datafolderstamp.
std::atomic<std::uint64_t> folderwrites{0};

bool writemode(const char* mode) {
  return std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+');
}

// Reading opens regular files only: a FIFO, a device or a folder under a data file's name is not there.
std::FILE* openat(const std::string& folder, const char* name, const char* mode) {
  const std::string path = findpath(folder, name);
  if (path.empty()) return nullptr;
  return writemode(mode) ? std::fopen(path.c_str(), mode) : openregularfile(path);
}

// Opens in a per-user folder: existing paths as found, new ones created for write modes. A write goes only
// to a new file or an existing regular one (through a link only to a regular file of the user's).
std::FILE* openinuserfolder(const std::string& folder, const char* name, const char* mode) {
  if (!writemode(mode)) return openat(folder, name, mode);
  const std::string path = makepath(folder, name);
  const auto slash = path.rfind('/');
  if (slash != std::string::npos && !platform::makefolders(path.substr(0, slash))) return nullptr;
  if (!wholefile::writablepath(path)) return nullptr;
  ++folderwrites;
  return std::fopen(path.c_str(), mode);
}

// Per-user data folder, then program folder.
std::FILE* openinstalled(const char* name, const char* mode) {
  if (std::FILE* f = openat(platform::userdatafolder(), name, mode)) return f;
  return openat(platform::programfolder(), name, mode);
}

}  // namespace

std::string findpath(const std::string& folder, const std::string& name) {
  std::string path = folder;
  const auto parts = components(name);
  if (parts.empty()) return {};
  // Names come from the program and from files (an index naming its pictures, a list naming its shapes): a name
  // stays inside its folder, so "." and ".." name nothing.
  for (const std::string& part : parts)
    if (part == "." || part == "..") return {};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string entry = matchentry(path.empty() ? "." : path, parts[i]);
    if (entry.empty()) return {};
    path += entry;
    if (i + 1 < parts.size()) path += '/';
  }
  return path;
}

std::string makepath(const std::string& folder, const std::string& name) {
  std::string path = folder;
  const auto parts = components(name);
  bool existing = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string entry = existing ? matchentry(path.empty() ? "." : path, parts[i]) : std::string();
    if (entry.empty()) {
      existing = false;
      entry = parts[i];
    }
    path += entry;
    if (i + 1 < parts.size()) path += '/';
  }
  return path;
}

std::uint64_t datafolderstamp() {
  // The folders as last seen; a change of any of them counts as a change of the files.
  static std::string program, userdata;
  static std::vector<std::string> cds;
  static int searching = -1;
  static std::uint64_t changes = 0, writes = 0;
  std::string p = platform::programfolder(), u = platform::userdatafolder();
  if (p != program || u != userdata || cdfolders != cds || cdsearch != searching || folderwrites != writes) {
    program = std::move(p);
    userdata = std::move(u);
    cds = cdfolders;
    searching = cdsearch;
    writes = folderwrites;
    ++changes;
  }
  return changes;
}

int replacefile(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  ++folderwrites;
  return tellsaveresult(path, writefileatomically(path, write));
}

void scancdfolders() { cdfolders = platform::removablemediafolders(kMaxCdFolders); }

void addnewcdfolders() {
  for (const auto& folder : platform::removablemediafolders(kMaxCdFolders)) {
    if (cdfolders.size() >= kMaxCdFolders) break;
    if (std::find(cdfolders.begin(), cdfolders.end(), folder) == cdfolders.end()) cdfolders.push_back(folder);
  }
}

std::FILE* openfromcd(const char* name, const char* mode) {
  for (const auto& folder : cdfolders)
    if (std::FILE* f = openat(folder, name, mode)) return f;
  return nullptr;
}

namespace {
thread_local bool nodiscsearch = false;
}  // namespace

Tnodiscsearch::Tnodiscsearch() : saved_(nodiscsearch) { nodiscsearch = true; }
Tnodiscsearch::~Tnodiscsearch() { nodiscsearch = saved_; }

std::FILE* opendatafileat(const char* name, const char* mode, int* fromcd, int* index, Tstatus* status) {
  if (status) *status = Tstatus::success();
  if (writemode(mode)) {
    if (fromcd) *fromcd = 0;
    return openindatafolder(name, mode);
  }
  int scratch = -1;
  int& remembered = index ? *index : scratch;
  // The disc folders are read only by a look-up that may use them (a thread's look-up without the discs from
  // the installed folders never touches the list, which the start-up's drive scan may be making meanwhile).
  const bool searchdiscs = cdsearch && !nodiscsearch;
  const auto cdcount = [] { return static_cast<int>(std::min(cdfolders.size(), kMaxCdFolders)); };

  // The folder that worked last time first.
  if (remembered == -1) {
    if (std::FILE* f = openinstalled(name, mode)) {
      if (fromcd) *fromcd = 0;
      return f;
    }
  } else if (remembered >= 0 && remembered < cdcount()) {
    if (std::FILE* f = openat(cdfolders[static_cast<std::size_t>(remembered)], name, mode)) {
      if (fromcd) *fromcd = 1;
      return f;
    }
  }

  if (fromcd) *fromcd = 0;
  if (std::FILE* f = openinstalled(name, mode)) {
    remembered = -1;
    return f;
  }

  // Then the discs.
  std::FILE* found = nullptr;
  if (searchdiscs) {
    for (int k = 0, count = cdcount(); k < count && !found; ++k) {
      found = openat(cdfolders[static_cast<std::size_t>(k)], name, mode);
      if (found) remembered = k;
    }
  }
  if (fromcd) *fromcd = 1;
  if (!found && status)
    *status = searchdiscs ? Tstatus::failure(datafilemedianeeded, uistring(ui::insertcd))
                       : Tstatus::failure(datafilenotfound, std::string(uistring(ui::cannotopenfile)) + " " + name);
  return found;
}

std::FILE* openoptionaldatafile(const char* name) {
  const Tnodiscsearch nodiscs;
  return opendatafile(name, "rb");
}

std::FILE* opendatafile(const char* name, const char* mode, int* fromcd) {
  int index = -1;
  return opendatafileat(name, mode, fromcd, &index);
}

bool readdatafilebytes(const char* name, std::vector<std::uint8_t>& out, std::size_t limit) {
  out.clear();
  std::FILE* f = opendatafile(name, "rb");
  if (f == nullptr) return false;
  bool ok = true;
  std::uint8_t chunk[1 << 15];
  try {
    for (std::size_t n; ok && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
      ok = out.size() + n <= limit;
      if (ok) out.insert(out.end(), chunk, chunk + n);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (std::ferror(f) != 0) ok = false;
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
}

int datafileproblem(const char* name, std::size_t limit) {
  for (const std::string& folder : {platform::userdatafolder(), platform::programfolder()}) {
    const std::string path = findpath(folder, name);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode)) return datafilenotregular;
    return static_cast<std::uint64_t>(st.st_size) > limit ? datafiletoolarge : datafileunreadable;
  }
  return datafilenotfound;
}

namespace {

Tdatafilestamp stampof(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

bool datafilestamp(const char* name, Tdatafilestamp& stamp) {
  const auto found = [&](const std::string& folder) {
    const std::string path = findpath(folder, name);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp = stampof(st);
    return true;
  };
  if (found(platform::userdatafolder()) || found(platform::programfolder())) return true;
  if (!cdsearch || nodiscsearch) return false;
  for (std::size_t k = 0; k < std::min(cdfolders.size(), kMaxCdFolders); ++k)
    if (found(cdfolders[k])) return true;
  return false;
}

bool openfilestamp(std::FILE* file, Tdatafilestamp& stamp) {
  struct stat st {};
  if (!file || fstat(fileno(file), &st) != 0) return false;
  stamp = stampof(st);
  return true;
}

std::FILE* openindatafolder(const char* name, const char* mode) {
  return openinuserfolder(platform::userdatafolder(), name, mode);
}

std::FILE* openincachefolder(const char* name, const char* mode) {
  return openinuserfolder(platform::usercachefolder(), name, mode);
}

Tmemorybudgets memorybudgetsfor(std::uint64_t physicalbytes) {
  constexpr std::uint64_t MB = 1048576;
  const auto clamp = [](std::uint64_t value, std::uint64_t low, std::uint64_t high) {
    return static_cast<std::uint32_t>(std::clamp(value, low, high));
  };
  const std::uint64_t sixteenth = physicalbytes / 16;
  return {clamp(sixteenth + 2 * MB, 4 * MB, 12 * MB), clamp(sixteenth + 2 * MB, 4 * MB, 12 * MB),
          clamp(sixteenth + 4 * MB, 6 * MB, 32 * MB)};
}

void setmemorybudgets() { memorybudgets = memorybudgetsfor(platform::physicalmemorybytes()); }
