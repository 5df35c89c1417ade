// A private scratch folder for the fuzz bodies that read files through paths or the data-file locator,
// shared by the libFuzzer targets and the replay tests of the ordinary suite.
//
// fuzzfolder::point() makes the folder once per process (mkdtemp: a name of its own, mode 0700), removes it
// when the process ends, and points the per-user data and cache folders and the program folder into it, with
// the CD search off, so that a body reads only what it wrote there; the readers' notices and messages go
// nowhere. Call it at the start of each body (the replay tests put the environment back after every test).
// Making it first removes the folders of earlier processes that died before their clean-up (sweep).
#pragma once

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "core/base/datafiles.h"
#include "platform/platform.h"

namespace fuzzfolder {

// Scratch folders are named "quilmar-fuzz-<pid>-XXXXXX" in the temporary folder.
inline const char* const prefix = "quilmar-fuzz-";

// Removes the scratch folders in `temp` left by processes that are gone: a crash, a libFuzzer timeout or a
// kill ends a process without its clean-up at exit. Only real folders (no links) of this user whose process
// no longer exists; a folder of a running process, or one whose name carries no process id, stays.
inline void sweep(const std::filesystem::path& temp) {
  const std::string start = prefix;
  std::error_code error;
  std::filesystem::directory_iterator entries(temp, error);
  if (error) return;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, start.size(), start) != 0) continue;
    std::size_t end = start.size();
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])) != 0) ++end;
    if (end == start.size() || end - start.size() > 9 || end >= name.size() || name[end] != '-') continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name.substr(start.size(), end - start.size())));
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;  // running, or not ours to judge
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

inline const std::string& root() {
  // Never destroyed: the clean-up at exit runs after the destructors of function statics made before it.
  static const std::string* const folder = [] {
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    sweep(temp);
    auto* name = new std::string((temp / (prefix + std::to_string(::getpid()) + "-XXXXXX")).string());
    if (::mkdtemp(name->data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(root(), ignored);
    });
    return name;
  }();
  return *folder;
}

inline void point() {
  const std::string& r = root();
  setenv("XDG_DATA_HOME", (r + "/user").c_str(), 1);
  setenv("XDG_CACHE_HOME", (r + "/cache").c_str(), 1);
  platform::setprogramfolder(r + "/prog");
  platform::setmessagehandler([](const std::string&, const std::string&) {});
  cdsearch = 0;
}

// Puts back what point() changed but the environment (the replay tests' tear-down).
inline void release() {
  platform::setmessagehandler({});
  platform::setprogramfolder("");
  cdsearch = 1;
}

// root()/relative; the folders on the way are made.
inline std::string path(const std::string& relative) {
  const std::filesystem::path p = std::filesystem::path(root()) / relative;
  std::error_code ignored;
  std::filesystem::create_directories(p.parent_path(), ignored);
  return p.string();
}

// Writes the bytes as root()/relative (whole, replacing what was there); the path.
inline std::string write(const std::string& relative, const std::uint8_t* data, std::size_t size) {
  const std::string p = path(relative);
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return p;
}

inline void remove(const std::string& relative) {
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::path(root()) / relative, ignored);
}

// ---- Files as the program meets them -------------------------------------------------------------------------
// The readers that open files by name meet more than regular files: `place` puts at root()/relative what the
// first byte of `bytes` chooses, so that a fuzz body covers the opening too, not only the decoding:
//   0 a FIFO (no writer), 1 a folder, 2 a link to /dev/zero, 3 a link to /dev/null, 4 a dangling link, 5 nothing;
//   any other first byte a regular file holding the bytes after it (seeds start with 'F').
// Whatever stood there before is removed first. Returns the path.
inline std::string place(const std::string& relative, const std::string& bytes) {
  const std::string p = path(relative);
  std::error_code ignored;
  std::filesystem::remove_all(p, ignored);
  const int kind = bytes.empty() ? 6 : static_cast<unsigned char>(bytes[0]);
  switch (kind) {
    case 0: ::mkfifo(p.c_str(), 0600); break;
    case 1: std::filesystem::create_directories(p + "/inside", ignored); break;
    case 2: ::symlink("/dev/zero", p.c_str()); break;
    case 3: ::symlink("/dev/null", p.c_str()); break;
    case 4: ::symlink((p + ".nowhere/at/all").c_str(), p.c_str()); break;
    case 5: break;
    default: write(relative, reinterpret_cast<const std::uint8_t*>(bytes.data()) + (bytes.empty() ? 0 : 1),
                   bytes.empty() ? 0 : bytes.size() - 1);
  }
  return p;
}

// Splits an input into `n` parts: each part but the last is preceded by its length as a little-endian 16-bit
// number (cut to what is left); the last part is the rest.
inline std::vector<std::string> split(const std::uint8_t* data, std::size_t size, int n) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (int i = 0; i + 1 < n; ++i) {
    std::size_t length = 0;
    if (at + 2 <= size) length = data[at] | (static_cast<std::size_t>(data[at + 1]) << 8);
    at = std::min(size, at + 2);
    length = std::min(length, size - at);
    parts.emplace_back(reinterpret_cast<const char*>(data) + at, length);
    at += length;
  }
  parts.emplace_back(reinterpret_cast<const char*>(data) + at, size - at);
  return parts;
}

// The bytes of `parts` as split reads them back (seed making).
inline std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i + 1 < parts.size()) {
      out += static_cast<char>(parts[i].size() & 0xFF);
      out += static_cast<char>((parts[i].size() >> 8) & 0xFF);
    }
    out += parts[i];
  }
  return out;
}

// The data file "dati\<name>" of the per-user data folder.
inline std::string userdata(const std::string& name) { return "user/quilmar/dati/" + name; }
inline std::string cache(const std::string& name) { return "cache/quilmar/dati/" + name; }

}  // namespace fuzzfolder
