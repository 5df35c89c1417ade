// Platform seams: the few services of the operating system that the program needs below its window.
//
// Everything here is small and replaceable in tests: message boxes and questions go through handlers that
// the window layer installs (the defaults log to stderr and answer Cancel), folders follow the XDG rules and
// the environment at every call, and the clock and time-zone rules come from the C library.
//
// Text passed to messages is Windows-1252, the program's internal character set; the default handlers
// convert it to UTF-8 for the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The Windows SYSTEMTIME record: calendar fields of an instant, all 16-bit.
struct Tsystemtime {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;      // 1..12; 0 in a time-zone rule means "no rule"
  std::uint16_t wDayOfWeek = 0;  // 0 Sunday .. 6 Saturday
  std::uint16_t wDay = 0;        // 1..31; in a recurring time-zone rule the occurrence 1..5 (5 = last)
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;
};

// The Windows TIME_ZONE_INFORMATION fields the program uses. Biases in minutes, UTC = local time + bias.
// A transition rule with wYear 0 recurs every year: occurrence wDay (1..5, 5 = last) of weekday wDayOfWeek in
// month wMonth at wHour:wMinute local time (the start rule in standard time, the end rule in daylight time).
struct Ttimezoneinfo {
  std::int32_t Bias = 0;
  Tsystemtime StandardDate;  // end of daylight time
  std::int32_t StandardBias = 0;
  Tsystemtime DaylightDate;  // start of daylight time
  std::int32_t DaylightBias = 0;
};

// Posts a one-line notice (caption "Messaggio", status error) with platform::postnotice: every notice of the
// code below the window goes through here or through postnotice, and none of them waits for an answer.
void showmessage(const char* text);

namespace platform {

// The fuzz programs' mode (the libFuzzer convention's "unsafe for production" build, switched on at run time by
// each fuzz program before its first input, never by the program or the tests): checks and flushes that only
// slow a fuzz target down are skipped (PNG checksums, flushes to the disc) and pictures are held to 16 MiB.
inline bool& fuzzingmode() {
  static bool on = false;
  return on;
}

// ---- Frames -----------------------------------------------------------------------------------------------------
// The window sets this while it paints a frame of the chart. Inside a frame nothing may show a box, ask a
// question or run the event loop (under Qt that would re-enter it from inside paintEvent): notices wait in the
// queue below, and questions are answered Cancel without being asked.
void setframeinprogress(bool inframe);
bool frameinprogress();

// ---- Notices --------------------------------------------------------------------------------------------------
// A notice is a status and a text (Windows-1252) posted by code that may run inside a frame; posting never
// waits. Notices posted inside a frame, or while the window has opened the queue (setnoticequeue), wait in the
// queue until the window takes them after the frame (takenotices) and shows them. Any other notice goes at once
// to the message handler (below), which is the log (stderr) until the window installs its own.
enum class Tnoticestatus { information, warning, error };
struct Tnotice {
  Tnoticestatus status = Tnoticestatus::information;
  std::string text;
  std::string caption;
};
void postnotice(Tnoticestatus status, const std::string& text, const std::string& caption = "Messaggio");
void setnoticequeue(bool open);
// The waiting notices, oldest first; the queue is empty afterwards.
std::vector<Tnotice> takenotices();
std::size_t waitingnotices();
// While one lives on a thread that is not the window's, the notices and messages posted on that thread are kept
// in it, in order, instead of going to the queue or the handler (which belong to the window's thread), and the
// questions asked there are logged and answered Cancel; take() hands the kept notices to the window's thread,
// which posts them again.
class Tnoticehold {
 public:
  Tnoticehold();
  ~Tnoticehold();
  Tnoticehold(const Tnoticehold&) = delete;
  Tnoticehold& operator=(const Tnoticehold&) = delete;
  void keep(Tnotice notice) { kept_.push_back(std::move(notice)); }
  std::vector<Tnotice> take();

 private:
  Tnoticehold* outer_;
  std::vector<Tnotice> kept_;
};

// ---- Notices about files ---------------------------------------------------------------------------------------
// A file the program reads can fail the same way many times (every sector of a damaged star file, every
// frame): the user hears of each file and problem once per run. `file` names the file as the program does
// ("dati\deepsky.tab" or a path).
enum class Tfileproblem {
  missing,     // not found
  damaged,     // found, but short or holding what its format cannot hold
  notregular,  // a FIFO, a device, a folder or anything else that is not a regular file, or far too large
  notwritable, // a name to save under that is not a new file nor a regular file of the user's (safewrite.h)
  readonly,    // a name to save under that is a read-only file of the user's (safewrite.h)
};
// Posts a warning notice with `text` (postnotice) the first time this file and problem come up in the run;
// afterwards nothing is posted for them. True when the notice was posted.
bool postfilenotice(const std::string& file, Tfileproblem problem, const std::string& text);
// Forgets which file notices were posted (tests; a new run starts with none).
void resetfilenotices();

// ---- Messages and questions -------------------------------------------------------------------------------
// For the window's own commands and the program's top level, never for code that may run inside a frame.
// text and caption are Windows-1252.
using messagehandler = std::function<void(const std::string& text, const std::string& caption)>;
// Returns true for OK, false for Cancel.
using questionhandler = std::function<bool(const std::string& text, const std::string& caption)>;

// Install a handler; an empty function restores the default (stderr log, question answered Cancel).
void setmessagehandler(messagehandler handler);
void setquestionhandler(questionhandler handler);
// Whether a handler is installed (the defaults are not).
bool messagehandlerinstalled();
bool questionhandlerinstalled();

// A message box; inside a frame it is posted as a notice instead.
void message(const std::string& text, const std::string& caption);
// OK/Cancel question (task-modal in the window build); inside a frame it is logged and answered Cancel.
bool askokcancel(const std::string& text, const std::string& caption);

// ---- Character sets -----------------------------------------------------------------------------------------
std::string cp1252toutf8(const std::string& text);
// Characters outside Windows-1252 become '?'; malformed UTF-8 bytes are taken as Latin-1.
std::string utf8tocp1252(const std::string& text);
// Windows-1252 <-> UTF-16 (the text of automation strings). Characters outside Windows-1252 become '?'.
std::u16string cp1252toutf16(const std::string& text);
std::string utf16tocp1252(const std::u16string& text);

// ---- Memory ---------------------------------------------------------------------------------------------------
// Total physical memory in bytes (0 when the system does not tell).
std::uint64_t physicalmemorybytes();
// Physical memory available to programs without swapping, in bytes (0 when the system does not tell).
std::uint64_t availablememorybytes();

// ---- Processors -----------------------------------------------------------------------------------------------
// The processors this process may run on at once: those of its affinity mask (sched_getaffinity), fewer when
// its control group's CPU quota allows less (cgroup v2 "cpu.max" of its group and every group above it; v1
// "cpu.cfs_quota_us" over "cpu.cfs_period_us"), counted in whole processors. At least 1.
unsigned usableprocessors();

// Large blocks (a frame buffer is several megabytes): the alignment that lets the system back them with its large
// pages, and the request that it does (transparent huge pages, where the system grants them on request). The
// block then comes into memory in a few faults instead of one per small page; without large pages, or for a
// block that is not aligned or smaller than one, the request is without effect.
inline constexpr std::size_t largepagebytes = std::size_t{2} << 20;
void preferlargepages(void* block, std::size_t bytes);
// A block of `bytes` from the C allocator (freed by free), aligned to largeblockalignment(bytes): 64 bytes, or from
// one large page up to large pages, with its whole ones asked for as such. Null when the memory is not available.
inline constexpr std::size_t largeblockalignment(std::size_t bytes) {
  return bytes >= largepagebytes ? largepagebytes : 64;
}
void* allocatelargeblock(std::size_t bytes);
// The whole processors the CPU quota allows, read from the control-group files under `root` (the file-system
// root, "/" but for tests: `root`proc/self/cgroup names the group, `root`sys/fs/cgroup holds the files). 0 when
// no quota applies or none can be read; at least 1 otherwise.
unsigned cgroupprocessors(const std::string& root);

// ---- Folders (every folder text ends with '/') --------------------------------------------------------------------
// The folder of the executable. setprogramfolder overrides it (tests); an empty text restores the default.
std::string programfolder();
void setprogramfolder(const std::string& folder);

// Per-user writable folders: $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME when absolute (or their
// defaults under the home folder: $HOME when absolute, else the account's home from the user database, else
// a private folder /tmp/quilmar-<uid>) followed by "quilmar/". Read from the environment at every call; not
// created here.
std::string userconfigfolder();
std::string userdatafolder();
std::string usercachefolder();

// A file name as the user's system writes it, for the texts that show it: the program names its data files
// with a backslash between folders ("dati\\comet.tab"), the system with '/' ("dati/comet.tab").
std::string shownfilename(const std::string& name);

// Creates the folder and its parents; true when it exists afterwards.
bool makefolders(const std::string& folder);

// Mount points of removable media, in the order the system lists its mounts, at most `limit`: mounts under
// /media/, /run/media/ and /mnt/, and optical-disc file systems wherever they are mounted.
std::vector<std::string> removablemediafolders(std::size_t limit = 15);

// ---- Clock and time zone -------------------------------------------------------------------------------------------
// The system clock in UTC.
Tsystemtime systemutcnow();
// Milliseconds of the monotonic clock (never set back; its start is arbitrary), for pacing and animations.
std::int64_t monotonicms();

// The local time-zone rules in force in the given year, derived from the system time-zone database (honours
// $TZ). A zone without daylight time has StandardDate.wMonth == 0.
Ttimezoneinfo localtimezoneinfo(int year);

}  // namespace platform
