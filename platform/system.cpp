// Memory size, folders and removable media.
#include "platform/platform.h"
#include "platform/pages.h"

#include <pwd.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace platform {
namespace {

std::string& programfolderoverride() {
  static std::string folder;
  return folder;
}

std::string withslash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The user's home folder: $HOME when absolute, else the account's home from the user database. Without
// either, a folder of this user's own under /tmp, made here with no access for others and used only when it
// is a real folder owned by this user and closed to others; when it is not (another user made it first),
// a path that cannot exist, so that nothing is read from or written to a place someone else controls.
std::string homefolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  const std::string own = "/tmp/quilmar-" + std::to_string(::getuid());
  ::mkdir(own.c_str(), 0700);
  struct stat info {};
  if (::lstat(own.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
      (info.st_mode & 077) == 0)
    return own;
  static bool told = false;
  if (!told) {
    told = true;
    postnotice(Tnoticestatus::error,
               "Nessuna cartella personale (HOME): i file dell'utente non sono letti n\xe9 scritti");
  }
  return "/dev/null/quilmar-no-home";
}

// $var when set and absolute, else the home folder + fallback; then "quilmar/". A relative $var is ignored,
// as the XDG base-directory rules ask.
std::string xdgfolder(const char* var, const char* fallback) {
  const char* value = std::getenv(var);
  std::string base;
  if (value && value[0] == '/')
    base = value;
  else
    base = homefolder() + "/" + fallback;
  return withslash(base) + "quilmar/";
}

// /proc/mounts escapes blanks and a few other bytes as \ooo.
std::string unescapemount(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool startswith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::uint64_t physicalmemorybytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pagesize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pagesize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pagesize);
}

namespace {

// The first line of a small text file; empty when it cannot be read.
std::string firstline(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  return line;
}

// A whole decimal number filling the text; false otherwise (or when it is not below 2^62).
bool wholenumber(const std::string& text, long long& value) {
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Whole processors of a quota per period: at least 1; 0 when either is not a positive number.
unsigned quotaprocessors(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  const long long whole = quota / period;
  return whole < 1 ? 1u : whole > 65536 ? 65536u : static_cast<unsigned>(whole);
}

// The smallest quota over the group folder and the folders above it up to `top`, read by `quota` from each
// folder (0: none there); 0 when none applies.
template <class Read>
unsigned smallestquota(std::string folder, const std::string& top, Read quota) {
  unsigned least = 0;
  for (int depth = 0; depth < 64; ++depth) {
    const unsigned here = quota(folder);
    if (here > 0 && (least == 0 || here < least)) least = here;
    if (folder.size() <= top.size()) break;
    folder.erase(folder.rfind('/'));
    if (folder.size() < top.size()) folder = top;
  }
  return least;
}

}  // namespace

unsigned cgroupprocessors(const std::string& root) {
  const std::string top = root + "sys/fs/cgroup";
  std::ifstream groups(root + "proc/self/cgroup");
  std::string line;
  unsigned least = 0;
  const auto take = [&](unsigned n) {
    if (n > 0 && (least == 0 || n < least)) least = n;
  };
  for (int lines = 0; lines < 256 && std::getline(groups, line); ++lines) {
    // "hierarchy-id:controllers:path"; the unified hierarchy (v2) is "0::path".
    const std::size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string id = line.substr(0, a), controllers = line.substr(a + 1, b - a - 1);
    std::string path = line.substr(b + 1);
    if (path.empty() || path[0] != '/' || path.find("/..") != std::string::npos) continue;
    if (path == "/") path.clear();
    if (id == "0" && controllers.empty()) {
      // cpu.max: "max PERIOD" (no quota) or "QUOTA PERIOD", in microseconds.
      take(smallestquota(top + path, top, [](const std::string& folder) {
        const std::string text = firstline(folder + "/cpu.max");
        const std::size_t space = text.find(' ');
        long long quota = 0, period = 0;
        if (space == std::string::npos || !wholenumber(text.substr(0, space), quota) ||
            !wholenumber(text.substr(space + 1), period))
          return 0u;
        return quotaprocessors(quota, period);
      }));
      continue;
    }
    bool cpu = false;
    for (std::size_t at = 0; at <= controllers.size();) {
      const std::size_t comma = std::min(controllers.find(',', at), controllers.size());
      cpu |= controllers.compare(at, comma - at, "cpu") == 0;
      at = comma + 1;
    }
    if (!cpu) continue;
    // v1: cpu.cfs_quota_us (-1: none) over cpu.cfs_period_us, in the cpu controller's hierarchy.
    for (const std::string& mount : {top + "/" + controllers, top + "/cpu"}) {
      std::error_code ec;
      if (!std::filesystem::is_directory(mount, ec)) continue;
      take(smallestquota(mount + path, mount, [](const std::string& folder) {
        long long quota = 0, period = 0;
        if (!wholenumber(firstline(folder + "/cpu.cfs_quota_us"), quota) ||
            !wholenumber(firstline(folder + "/cpu.cfs_period_us"), period))
          return 0u;
        return quotaprocessors(quota, period);
      }));
      break;
    }
  }
  return least;
}

void preferlargepages(void* block, std::size_t bytes) {
  if (!block || bytes < largepagebytes || reinterpret_cast<std::uintptr_t>(block) % largepagebytes != 0) return;
  ::madvise(block, bytes / largepagebytes * largepagebytes, MADV_HUGEPAGE);
}

void* allocatelargeblock(std::size_t bytes) {
  void* block = nullptr;
  if (::posix_memalign(&block, largeblockalignment(bytes), bytes == 0 ? 1 : bytes) != 0) return nullptr;
  preferlargepages(block, bytes);
  return block;
}

void* allocatewholelargepages(std::size_t bytes) {
  if (bytes < largepagebytes / 2) return allocatelargeblock(bytes);
  const std::size_t whole = (bytes - 1) / largepagebytes + 1;
  if (whole > std::numeric_limits<std::size_t>::max() / largepagebytes) return nullptr;
  return allocatelargeblock(whole * largepagebytes);
}

bool prefaultpages(const void* block, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(block);
  if (!block || page == 0 || bytes == 0 || begin > UINTPTR_MAX - bytes) return false;
  const std::uintptr_t first = (begin + page - 1) / page * page, last = (begin + bytes) / page * page;
  if (last <= first) return false;
  // The system brings the pages in for the whole range in one request (MADV_POPULATE_WRITE, which holds the
  // process's memory map while it runs: callers ask for a few hundred kilobytes at a time), without a fault per
  // page; then one write on each page, adding nothing, atomic (a thread writing the same byte meanwhile keeps its
  // value): under a hypervisor that keeps its own copy of the page tables a page's first write through this
  // mapping costs again, and a system without the request brings the pages in here. Both together cost some
  // 9 microseconds a page against 15 for the writes alone (a fresh 8 MB image shared with the display server,
  // on such a hypervisor).
  (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
  for (std::uintptr_t p = first; p < last; p += page)
    __atomic_fetch_add(reinterpret_cast<unsigned char*>(p), static_cast<unsigned char>(0), __ATOMIC_RELAXED);
  return true;
}

unsigned usableprocessors() {
  unsigned count = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) count = static_cast<unsigned>(CPU_COUNT(&set));
  if (count == 0) count = std::thread::hardware_concurrency();
  const unsigned quota = cgroupprocessors("/");
  if (quota > 0 && (count == 0 || quota < count)) count = quota;
  return count > 0 ? count : 1;
}

std::uint64_t availablememorybytes() {
  // "MemAvailable:  123456 kB" in /proc/meminfo.
  std::ifstream meminfo("/proc/meminfo");
  std::string key, unit;
  std::uint64_t value = 0;
  while (meminfo >> key >> value >> unit) {
    if (key == "MemAvailable:") return value * 1024;
  }
  return 0;
}

std::string programfolder() {
  if (!programfolderoverride().empty()) return programfolderoverride();
  // The executable's folder does not change while it runs: read once (every data-file look-up asks).
  static const std::string folder = [] {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("./") : withslash(exe.parent_path().string());
  }();
  return folder;
}

void setprogramfolder(const std::string& folder) {
  programfolderoverride() = folder.empty() ? std::string() : withslash(folder);
}

std::string userconfigfolder() { return xdgfolder("XDG_CONFIG_HOME", ".config"); }
std::string userdatafolder() { return xdgfolder("XDG_DATA_HOME", ".local/share"); }
std::string usercachefolder() { return xdgfolder("XDG_CACHE_HOME", ".cache"); }

std::string shownfilename(const std::string& name) {
  std::string shown = name;
  for (char& c : shown)
    if (c == '\\') c = '/';
  return shown;
}

bool makefolders(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

std::vector<std::string> removablemediafolders(std::size_t limit) {
  std::vector<std::string> folders;
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (folders.size() < limit && std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, mountpoint, fstype;
    if (!(fields >> device >> mountpoint >> fstype)) continue;
    mountpoint = unescapemount(mountpoint);
    const bool optical = fstype == "iso9660" || fstype == "udf";
    if (optical || startswith(mountpoint, "/media/") || startswith(mountpoint, "/run/media/") ||
        startswith(mountpoint, "/mnt/"))
      folders.push_back(withslash(mountpoint));
  }
  return folders;
}

}  // namespace platform
