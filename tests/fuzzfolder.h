// A private scratch folder for the fuzz bodies that read files through paths or the data-file locator,
// shared by the libFuzzer targets and the replay tests of the ordinary suite.
//
// fuzzfolder::point() makes the folder once per process (mkdtemp: a name of its own, mode 0700), removes it
// when the process ends, and points the per-user data and cache folders and the program folder into it, with
// the CD search off, so that a body reads only what it wrote there; the readers' notices and messages go
// nowhere. Call it at the start of each body (the replay tests put the environment back after every test).
// Making it first removes the folders of earlier processes that died before their clean-up (sweep).
#pragma once

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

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

// The data file "dati\<name>" of the per-user data folder.
inline std::string userdata(const std::string& name) { return "user/quilmar/dati/" + name; }
inline std::string cache(const std::string& name) { return "cache/quilmar/dati/" + name; }

}  // namespace fuzzfolder
